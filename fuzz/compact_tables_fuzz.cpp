// Reads fuzzed bytes as a map file with the compact turn-expanded route table (18), makes its
// router and routes across the map: reading may fail only as damaged data does, and routing,
// assembly and ranges only as damaged data or points without roads do.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/mapfile/map_table_type.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "routing/algorithms/compact_route_calculation.h"
#include "routing/algorithms/turn_expanded_compact_router.h"
#include "routing/route.h"
#include "routing/route_param.h"
#include "support/result_of.h"
#include "support/wire_format_fuzz.h"
#include "route_table_fuzz_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A point the map's own projection cannot take to degrees (a heading is measured there) fails as the projection does. */
bool IsDataFailure(uint32_t aCode)
    {
    return aCode == KErrorEndOfData || aCode == KErrorNotFound || aCode == KErrorCorrupt || aCode == KErrorUnknownDataFormat ||
           aCode == KErrorOverflow || aCode == KErrorNoProjection || aCode == KErrorProjectionOverflow || aCode == KErrorProj4;
    }

/** A route's geometry comes from whatever object its road ids name: one of a kind the map-file reader does not know gives 7. */
bool IsRouteFailure(uint32_t aCode)
    {
    return IsDataFailure(aCode) || aCode == KErrorUnimplemented || aCode == KErrorNoRoadsNearStartOfRoute ||
           aCode == KErrorNoRoadsNearEndOfRoute || aCode == KErrorRouteStartAndEndNotConnected || aCode == KErrorInvalidOutline;
    }

RoutePointInternal PointAt(int64_t aX, int64_t aY)
    {
    RoutePointInternal point;
    point.point = Point(int32_t(aX), int32_t(aY));
    return point;
    }

/** A route found runs from the start pseudo-node to the destination pseudo-node over stored nodes. */
void CheckRoute(CTurnExpandedCompactRouter& aRouter)
    {
    const Compact::CRouteCalculation& calculation = *aRouter.Graph().Calculation();
    const std::vector<uint32_t>& nodes = calculation.RouteNodes();
    Check(nodes.size() >= 3 && nodes.front() == calculation.StartPseudoNode() && nodes.back() == calculation.DestinationPseudoNode());
    for (size_t i = 1; i + 1 < nodes.size(); i++)
        Check(nodes[i] < aRouter.Graph().NodeCount());
    }

void RouteAcross(CTurnExpandedCompactRouter& aRouter, const Rect& aExtent)
    {
    const int64_t midX = (int64_t(aExtent.min.x) + aExtent.max.x) / 2;
    const int64_t midY = (int64_t(aExtent.min.y) + aExtent.max.y) / 2;
    const RoutePointInternal points[] = { PointAt(aExtent.min.x, aExtent.min.y), PointAt(midX, midY), PointAt(aExtent.max.x, aExtent.max.y) };
    for (size_t i = 0; i + 1 < std::size(points); i++)
        {
        const uint32_t code = ResultOf([&] { aRouter.CalculateRoute(points[i], points[i + 1], i == 1, nullptr, nullptr); });
        Check(code == KErrorNone || IsRouteFailure(code));
        if (code != KErrorNone)
            continue;
        CheckRoute(aRouter);
        Route route(aRouter.profile, nullptr);
        const uint32_t appended = ResultOf([&] { aRouter.AppendRoute(route); });
        Check(appended == KErrorNone || IsRouteFailure(appended));
        Contour line;
        std::vector<Router::TArcAndDirection> arcs;
        const uint32_t geometry = ResultOf([&] { aRouter.AppendRouteGeometry(line, &arcs, nullptr); });
        Check(geometry == KErrorNone || IsRouteFailure(geometry));
        }
    const uint32_t range = ResultOf([&] { aRouter.Range(Point(int32_t(midX), int32_t(midY)), 20000); });
    Check(range == KErrorNone || IsRouteFailure(range));
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
    {
    const HalvorineFuzz::FuzzedMapFile file = HalvorineFuzz::OpenFuzzedMapFile(aData, aSize);
    if (!file.dataBase)
        return 0;
    CType1MapDataBase* dataBase = file.dataBase.get();
    if (!dataBase->RouteInfoStream(int(MapTableType::KRouteTableTurnExpandedCompact)))
        return 0;
    std::unique_ptr<CTurnExpandedCompactRouter> router;
    const uint32_t code = ResultOf([&] { router = std::make_unique<CTurnExpandedCompactRouter>(nullptr, *dataBase); });
    // A map whose data is in whole metres has no compact graph: 7.
    Check(code == KErrorNone || IsDataFailure(code) || code == KErrorUnimplemented);
    if (router)
        RouteAcross(*router, dataBase->Extent());
    return 0;
    }
