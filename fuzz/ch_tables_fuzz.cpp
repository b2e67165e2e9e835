// Reads fuzzed bytes as a map file with a contraction-hierarchy route table (11, 14 or 16) and
// routes over it with each stored profile. Making the router and routing may fail only as damaged
// data or points without roads do; a route that is found holds only real and temporary arcs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/mapfile/map_table_type.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "routing/algorithms/ch_router.h"
#include "routing/route_param.h"
#include "support/result_of.h"
#include "support/wire_format_fuzz.h"
#include "route_table_fuzz_support.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;
using namespace HalvorineTest;

namespace {

bool IsDataFailure(uint32_t aCode)
    {
    return aCode == KErrorEndOfData || aCode == KErrorNotFound || aCode == KErrorCorrupt || aCode == KErrorUnknownDataFormat ||
           aCode == KErrorNoProjection;
    }

/** A route's geometry is whatever object its arcs name: one of a kind the map-file reader does not know gives 7. */
bool IsRouteFailure(uint32_t aCode)
    {
    return IsDataFailure(aCode) || aCode == KErrorUnimplemented || aCode == KErrorNoRoadsNearStartOfRoute || aCode == KErrorNoRoadsNearEndOfRoute ||
           aCode == KErrorRouteStartAndEndNotConnected;
    }

RoutePointInternal PointAt(int64_t aX, int64_t aY)
    {
    RoutePointInternal point;
    point.point = Point(int32_t(aX), int32_t(aY));
    return point;
    }

/** Damaged shortcuts may unpack into arcs that do not join up; whatever the route holds is real or temporary. */
void CheckRoute(const CContractionHierarchyRouterForProfile& aRouter)
    {
    for (const CContractionHierarchyRouterForProfile::CRouteArc& routeArc: aRouter.RouteArcs())
        Check(routeArc.arc && routeArc.from && !routeArc.arc->Shortcut());
    }

void RouteAcross(CContractionHierarchyRouter& aRouter, const Rect& aExtent)
    {
    const int64_t midX = (int64_t(aExtent.min.x) + aExtent.max.x) / 2;
    const int64_t midY = (int64_t(aExtent.min.y) + aExtent.max.y) / 2;
    const RoutePointInternal points[] = { PointAt(aExtent.min.x, aExtent.min.y), PointAt(midX, midY), PointAt(aExtent.max.x, aExtent.max.y) };
    for (size_t i = 0; i + 1 < std::size(points); i++)
        {
        uint64_t cost = 0;
        const uint32_t code = ResultOf([&] { aRouter.CalculateRoute(points[i], points[i + 1], false, &cost, nullptr); });
        Check(code == KErrorNone || IsRouteFailure(code));
        if (code == KErrorNone)
            CheckRoute(aRouter.ActiveRouter());
        }
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
    {
    const HalvorineFuzz::FuzzedMapFile file = HalvorineFuzz::OpenFuzzedMapFile(aData, aSize);
    if (!file.dataBase)
        return 0;
    CType1MapDataBase* dataBase = file.dataBase.get();
    for (const MapTableType table: { MapTableType::KRouteTableCH, MapTableType::KRouteTableCHStandAlone, MapTableType::KRouteTableCHTiled })
        {
        if (!dataBase->RouteInfoStream(int(table)))
            continue;
        std::unique_ptr<CContractionHierarchyRouter> router;
        const uint32_t code = ResultOf([&] {
            router = std::make_unique<CContractionHierarchyRouter>(nullptr, std::vector<CMapDataBase*> { dataBase }, int(table)); });
        // A map whose data is in whole metres has no hierarchy the router reads: 7.
        Check(code == KErrorNone || IsDataFailure(code) || code == KErrorUnimplemented);
        if (!router)
            continue;
        for (unsigned profile = 0; profile < router->BuiltInProfileCount() && profile < 3; profile++)
            {
            const uint32_t selected = ResultOf([&] { router->SetBuiltInProfile(profile); });
            Check(selected == KErrorNone || IsDataFailure(selected));
            if (selected == KErrorNone)
                RouteAcross(*router, dataBase->Extent());
            }
        }
    return 0;
    }
