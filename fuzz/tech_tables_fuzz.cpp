// Reads fuzzed bytes as a map file with a TECH route table (15 or 17), makes its router, routes
// across the map with each stored profile, assembles the route and answers a matrix from the hub
// labels: each may fail only as damaged data or points without roads do.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/mapfile/map_table_type.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "routing/location_match_param.h"
#include "routing/algorithms/tech_router.h"
#include "routing/route.h"
#include "routing/route_param.h"
#include "routing/routing_view.h"
#include "support/result_of.h"
#include "support/wire_format_fuzz.h"
#include "route_table_fuzz_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

bool IsDataFailure(uint32_t aCode)
    {
    return aCode == KErrorEndOfData || aCode == KErrorNotFound || aCode == KErrorCorrupt || aCode == KErrorUnknownDataFormat ||
           aCode == KErrorUnknownVersion || aCode == KErrorNoProjection || aCode == KErrorOverflow;
    }

/** A route's geometry is whatever object its nodes name: one of a kind the map-file reader does not know gives 7. */
bool IsRouteFailure(uint32_t aCode)
    {
    return IsDataFailure(aCode) || aCode == KErrorUnimplemented || aCode == KErrorNoRoadsNearStartOfRoute || aCode == KErrorNoRoadsNearEndOfRoute ||
           aCode == KErrorRouteStartAndEndNotConnected || aCode == KErrorInvalidOutline;
    }

RoutePointInternal PointAt(int64_t aX, int64_t aY)
    {
    RoutePointInternal point;
    point.point = Point(int32_t(aX), int32_t(aY));
    return point;
    }

void RouteAcross(CTECHRouter& aRouter, const Rect& aExtent)
    {
    const int64_t midX = (int64_t(aExtent.min.x) + aExtent.max.x) / 2;
    const int64_t midY = (int64_t(aExtent.min.y) + aExtent.max.y) / 2;
    const RoutePointInternal points[] = { PointAt(aExtent.min.x, aExtent.min.y), PointAt(midX, midY), PointAt(aExtent.max.x, aExtent.max.y) };
    std::vector<Point> matrixPoints;
    for (size_t i = 0; i + 1 < std::size(points); i++)
        {
        matrixPoints.push_back(points[i].point);
        uint64_t cost = 0;
        const uint32_t code = ResultOf([&] { aRouter.CalculateRoute(points[i], points[i + 1], false, &cost, nullptr); });
        Check(code == KErrorNone || IsRouteFailure(code));
        if (code != KErrorNone)
            continue;
        // The nodes of a route that is found are all read.
        for (const CTECHRouterForProfile::TNodeRef& node: aRouter.ActiveRouter().RouteNodes())
            Check(node != nullptr && node->id > 0);
        Route route(aRouter.profile, nullptr);
        const uint32_t appended = ResultOf([&] { aRouter.AppendRoute(route); });
        Check(appended == KErrorNone || IsRouteFailure(appended));
        }
    std::vector<uint32_t> matrix;
    const uint32_t code = ResultOf([&] { matrix = aRouter.TimeAndDistanceMatrix(matrixPoints, matrixPoints, LocationMatchParam(), nullptr); });
    Check(code == KErrorNone || IsDataFailure(code));
    Check(code != KErrorNone || matrix.size() == matrixPoints.size() * matrixPoints.size() * 2);
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
    {
    HalvorineFuzz::FuzzedMapFile file = HalvorineFuzz::OpenFuzzedMapFile(aData, aSize);
    if (!file.dataBase)
        return 0;
    CType1MapDataBase* dataBase = file.dataBase.get();
    // Assembly and matrices measure lengths through the map's main database.
    RoutingView view(std::move(file.dataBase));
    for (const MapTableType table: { MapTableType::KRouteTableTECH, MapTableType::KRouteTableTECHTiled })
        {
        if (!dataBase->RouteInfoStream(int(table)))
            continue;
        std::unique_ptr<CTECHRouter> router;
        std::vector<CMapDataBase*> dataBases { dataBase };
        const uint32_t code = ResultOf([&] { router = std::make_unique<CTECHRouter>(view.map, dataBases, int(table)); });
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
