// Reads fuzzed bytes as a map file with the turn-expanded route table (13), makes its router and
// uses the graph: reading may fail only as damaged data does; what is read holds only nodes, turns
// and road types in range, and writing, routing, connectivity and a matrix fail only as damaged
// data or points without roads do.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/mapfile/map_table_type.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "routing/location_match_param.h"
#include "routing/algorithms/turn_expanded_router.h"
#include "routing/route_param.h"
#include "support/result_of.h"
#include "support/wire_format_fuzz.h"
#include "route_table_fuzz_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// The result codes that damaged or unreadable map data may raise while the router reads its
// tables. Any other code from construction traps the fuzzer.
bool IsReadFailure(uint32_t aCode)
    {
    return aCode == KErrorEndOfData || aCode == KErrorCorrupt || aCode == KErrorUnknownVersion || aCode == KErrorOverflow ||
           aCode == KErrorNoProjection || aCode == KErrorProjectionOverflow;
    }

// Every read failure, plus the codes that using a well-read graph may still raise. These cover
// points far from roads, ends that are not connected, an unsupported format, an invalid outline
// and a refused parameter.
bool IsUseFailure(uint32_t aCode)
    {
    return IsReadFailure(aCode) || aCode == KErrorNotFound || aCode == KErrorUnimplemented || aCode == KErrorUnknownDataFormat ||
           aCode == KErrorNoRoadsNearStartOfRoute || aCode == KErrorNoRoadsNearEndOfRoute || aCode == KErrorRouteStartAndEndNotConnected ||
           aCode == KErrorInvalidOutline || aCode == KErrorInvalidParameter;
    }

// The invariants checked right after construction and again after all use. They are one label per
// node; each node's road type indexing roadTypes; arcHandle equal to the node's index plus one;
// and every out-arc indexing turnArcs with an arc that leaves this very node for a node in range.
void CheckGraph(const CTurnExpandedRouter& aRouter)
    {
    const std::vector<CRoadNode>& nodes = *aRouter.nodes;
    Check(aRouter.labels.size() == nodes.size());
    for (size_t n = 0; n < nodes.size(); n++)
        {
        Check(nodes[n].roadTypeIndex < aRouter.roadTypes->size() && nodes[n].arcHandle == n + 1);
        for (size_t i = 0; i < nodes[n].outArcs.size(); i++)
            {
            Check(nodes[n].outArcs[i] < aRouter.turnArcs.size());
            const CTurnArc& arc = aRouter.turnArcs[nodes[n].outArcs[i]];
            Check(arc.fromNode == n && arc.toNode < nodes.size());
            }
        }
    }

// A route point at the coordinates narrowed to 32 bits. Every other field keeps its default.
RoutePointInternal PointAt(int64_t aX, int64_t aY)
    {
    RoutePointInternal point;
    point.point = Point(int32_t(aX), int32_t(aY));
    return point;
    }

// Table 13 must always write. Table 18 may be refused with KErrorInvalidParameter but nothing
// else. Both go into the same stream.
void UseGraph(CTurnExpandedRouter& aRouter, const Rect& aExtent)
    {
    MemoryOutputStream out;
    for (const uint16_t table: { uint16_t(13), uint16_t(18) })
        {
        const uint32_t written = ResultOf([&] { aRouter.WriteSerialized(out, table, 0, 0); });
        Check(written == KErrorNone || (table == 18 && written == KErrorInvalidParameter));
        }
    // Summed in 64 bits: min.x and max.x both at 2000000000 add up to 4000000000, past the 32-bit
    // range, and halve back to 2000000000, which fits.
    const int64_t midX = (int64_t(aExtent.min.x) + aExtent.max.x) / 2;
    const int64_t midY = (int64_t(aExtent.min.y) + aExtent.max.y) / 2;
    const RoutePointInternal start = PointAt(aExtent.min.x, aExtent.min.y);
    const RoutePointInternal end = PointAt(aExtent.max.x, aExtent.max.y);
    // From the extent's minimum corner to its maximum corner, so the points lie on the map's
    // bounds but need not lie near a road.
    const uint32_t route = ResultOf([&] { aRouter.CalculateRoute(start, end, false, nullptr, nullptr); });
    Check(route == KErrorNone || IsUseFailure(route));
    const uint32_t mutual = ResultOf([&] { aRouter.MutuallyAccessible({ start, end }, nullptr); });
    Check(mutual == KErrorNone || IsUseFailure(mutual));
    const uint32_t range = ResultOf([&] { aRouter.Range(Point(int32_t(midX), int32_t(midY)), 20000); });
    Check(range == KErrorNone || IsUseFailure(range));
    std::vector<uint32_t> cells;
    // Two origins by one destination. On success exactly four cells must come back, as the next
    // check demands.
    const uint32_t matrix = ResultOf([&] { cells = aRouter.TimeAndDistanceMatrix({ start.point, end.point }, { end.point }, LocationMatchParam(), nullptr); });
    Check(matrix == KErrorNone || IsUseFailure(matrix));
    Check(matrix != KErrorNone || cells.size() == 4);
    // Routing and searching must leave the graph's invariants as they were.
    CheckGraph(aRouter);
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
    {
    // A null database means the bytes did not open as a map file at all.
    const HalvorineFuzz::FuzzedMapFile file = HalvorineFuzz::OpenFuzzedMapFile(aData, aSize);
    if (!file.dataBase)
        return 0;
    CType1MapDataBase* dataBase = file.dataBase.get();
    // Files without the turn-expanded route table are of no use to this router.
    if (!dataBase->RouteInfoStream(int(MapTableType::KRouteTableTurnExpanded)))
        return 0;
    std::unique_ptr<CTurnExpandedRouter> router;
    // ResultOf turns a thrown Result into its code, KErrorNone when nothing was thrown. The router
    // is built over this one database alone.
    const uint32_t code = ResultOf([&] { router = std::make_unique<CTurnExpandedRouter>(nullptr, std::vector<CMapDataBase*> { dataBase }, nullptr, true, nullptr); });
    Check(code == KErrorNone || IsReadFailure(code));
    // Construction that threw leaves the pointer null.
    if (!router)
        return 0;
    CheckGraph(*router);
    // The database's extent gives the corners and the midpoint the routing uses.
    UseGraph(*router, dataBase->Extent());
    return 0;
    }
