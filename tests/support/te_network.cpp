/*
 * Builds, once per process, a turn-expanded road graph from the OpenStreetMap ways, and a map file
 * that carries it as route table 18. TeBuildNetwork first counts how often each exact degree point
 * occurs across the line ways. It then cuts each way into roads at points used more than once,
 * projects their points with WebMercator and measures geodesic lengths, collecting the road ends
 * found at each point. Last, it joins the ends met at each point into arcs, marking turns against
 * one-way ways. TeRoadTypes turns route words into deduplicated pairs of a type and its reverse.
 */
#include "support/te_network.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <utility>

#include "geometry/projection.h"
#include "geometry/spherical.h"
#include "mapdata/feature_info.h"
#include "support/osm_network.h"
#include "support/projections.h"

namespace HalvorineTest {

namespace {

using namespace HalvorineCore;

/** A point of the file in degrees, exactly as given: the ways meet where these are equal. */
using TePointKey = std::pair<double, double>;

struct TePointKeyHash
    {
    // Points equal in both coordinates hash equal, which is all the maps need; unequal points may
    // collide.
    size_t operator()(const TePointKey& aKey) const { return std::hash<double>()(aKey.first) * 31 + std::hash<double>()(aKey.second); }
    };

/** One end of a road at a point: its road, and whether travel along the road starts there. */
struct TeRoadEnd
    {
    uint32_t road = 0;
    bool start = false;
    };

/** Road types as pairs of a route word and its reverse, each type named once, as route data keeps them. */
class TeRoadTypes
    {
    public:
    // Returns the type index of aWord, creating its pair on first sight. The first new word W,
    // whose reverse R differs from it, becomes types 0 = W and 1 = R, each naming the other as its
    // reverse.
    uint32_t Add(uint32_t aWord)
        {
        const auto found = m_index.find(aWord);
        if (found != m_index.end())
            return found->second;
        const uint32_t reverse = FeatureInfo::FromWord(aWord).ArcRouteInfo(false).Word();
        const auto reverseFound = m_index.find(reverse);
        // When only aWord's reverse is known, the answer is the reverse partner of that reverse's
        // type.
        if (reverseFound != m_index.end())
            return m_types[reverseFound->second].reverse;
        const uint32_t index = uint32_t(m_types.size());
        m_index[aWord] = index;
        m_types.push_back({ aWord, index, { }, 0 });
        // A word that is its own reverse gets a single type whose reverse is itself.
        if (reverse != aWord)
            {
            m_types.back().reverse = index + 1;
            m_index[reverse] = index + 1;
            m_types.push_back({ reverse, index, { }, 0 });
            }
        return index;
        }
    // Moves the types out; call it once, after every Add.
    std::vector<TeRoadType> Take() { return std::move(m_types); }

    private:
    std::map<uint32_t, uint32_t> m_index;
    std::vector<TeRoadType> m_types;
    };

// Sums ellipsoidal great-circle distances over consecutive degree points from aFirst to aLast;
// gives 0 when they are equal.
double TeGeodesicMetres(const std::vector<Point2<double>>& aPoints, size_t aFirst, size_t aLast)
    {
    double metres = 0;
    for (size_t i = aFirst; i < aLast; i++)
        metres += GreatCircleDistanceInMetersUsingEllipsoid(aPoints[i].x, aPoints[i].y, aPoints[i + 1].x, aPoints[i + 1].y);
    return metres;
    }

// oneway is signed: positive for one-way along the points, negative for against them, 0 for both
// ways.
uint32_t TeOneWayWord(const OsmWay& aWay)
    {
    uint32_t word = OsmFeatureInfo(aWay).Word();
    if (aWay.oneway != 0)
        word |= FeatureInfo::KOneWayFlag;
    // Travel along the points of a way whose one-way direction is against them is the backward case.
    if (aWay.oneway < 0)
        word |= FeatureInfo::KBackwardFlag;
    return word;
    }

TeNetwork TeBuildNetwork()
    {
    std::vector<const OsmWay*> lines;
    // Only non-area ways whose first ring has at least two points become roads; further rings are
    // not read.
    for (const OsmWay& way: OsmNetworkWays())
        if (!way.area && !way.rings.empty() && way.rings[0].size() >= 2)
            lines.push_back(&way);
    // A point counted twice, by two ways or by one way passing it twice, will cut a road. The
    // bucket count is only a starting size.
    std::unordered_map<TePointKey, unsigned, TePointKeyHash> uses(1 << 18);
    for (const OsmWay* way: lines)
        for (const Point2<double>& point: way->rings[0])
            uses[{ point.x, point.y }]++;

    TeNetwork network;
    TeGraph& graph = network.graph;
    TeRoadTypes types;
    std::vector<int> oneway;
    // Road ends by point, in the order the roads were made, so that the arcs come out the same every run.
    std::unordered_map<TePointKey, std::vector<TeRoadEnd>, TePointKeyHash> ends(1 << 16);
    std::vector<TePointKey> endOrder;
    const auto addEnd = [&](const Point2<double>& aPoint, TeRoadEnd aEnd)
        {
        std::vector<TeRoadEnd>& here = ends[{ aPoint.x, aPoint.y }];
        if (here.empty())
            endOrder.emplace_back(aPoint.x, aPoint.y);
        here.push_back(aEnd);
        };
    const Projection& projection = *WebMercator();
    for (const OsmWay* way: lines)
        {
        const std::vector<Point2<double>>& points = way->rings[0];
        const uint32_t word = TeOneWayWord(*way);
        const uint32_t type = types.Add(word);
        size_t first = 0;
        for (size_t i = 1; i < points.size(); i++)
            {
            // Interior points used once do not cut, and a way's last point always ends a road: for
            // A-B-C-D with only C shared, the roads are A..C and C..D.
            if (i + 1 < points.size() && uses[{ points[i].x, points[i].y }] < 2)
                continue;
            const uint32_t index = uint32_t(graph.roads.size());
            TeRoad& road = graph.roads.emplace_back();
            for (size_t j = first; j <= i; j++)
                {
                const Point2<double> p = projection.Project(points[j]);
                road.points.push_back({ int32_t(std::lround(p.x)), int32_t(std::lround(p.y)) });
                }
            // The length comes from the unprojected degree points and is never below 1 metre.
            road.length = uint32_t(std::max(1L, std::lround(TeGeodesicMetres(points, first, i))));
            road.roadType = type;
            road.featureInfo = word;
            // ways and oneway run parallel to graph.roads, by road index.
            network.ways.push_back(way->id);
            oneway.push_back(way->oneway);
            addEnd(points[first], { index, true });
            addEnd(points[i], { index, false });
            first = i;
            }
        }
    graph.roadTypes = types.Take();

    // Two nodes per road, so no backward node is left out.
    graph.arcs.assign(2 * graph.roads.size(), { });
    for (const TePointKey& point: endOrder)
        {
        const std::vector<TeRoadEnd>& here = ends[point];
        // Counts road ends, not roads: a road that loops back to its own start puts two ends at
        // that point.
        const uint8_t flags = here.size() >= 3 ? KTeJunctionTurn : 0;
        for (const TeRoadEnd& in: here)
            {
            // Travel along a road arrives at its end, travel against it at its start.
            const uint32_t arriving = 2 * in.road + (in.start ? 1 : 0);
            for (const TeRoadEnd& out: here)
                {
                // Leaving at a road's start is travel along it (even node); leaving at its end is
                // travel against it (odd node).
                const uint32_t leaving = 2 * out.road + (out.start ? 0 : 1);
                // No turn back onto the arriving road's other direction, except where that end
                // meets nothing else: road 3 ending alone gives the arc from node 6 to node 7.
                if (leaving == (arriving ^ 1) && here.size() > 1)
                    continue;
                // Positive oneway forbids the odd node, negative oneway forbids the even one; the
                // arc is still made, only marked.
                const bool against = (oneway[out.road] > 0 && leaving % 2 == 1) || (oneway[out.road] < 0 && leaving % 2 == 0);
                graph.arcs[arriving].push_back({ leaving, against ? KTeAgainstOneWay : 0, flags });
                }
            }
        }
    return network;
    }

} // namespace

const TeNetwork& TeOsmNetwork()
    {
    // A function-local static: built on the first call, and its initialisation is thread-safe.
    static const TeNetwork network = TeBuildNetwork();
    return network;
    }

MapFileDescription TeOsmNetworkMap()
    {
    MapFileDescription map;
    map.global.dataSetName = "Gothenburg roads (OpenStreetMap)";
    map.global.copyright = "© OpenStreetMap contributors, ODbL";
    // Only the projection is set; WriteTable18MapFile adds the route table and its layer.
    map.projection.emplace();
    map.projection->type = KProjectionTypeMercator;
    map.projection->centralLongitude = 0;
    return map;
    }

const TeMapFile& TeOsmNetworkFile()
    {
    // Uses the same cached network as TeOsmNetwork.
    static const TeMapFile file = WriteTable18MapFile(TeOsmNetworkMap(), TeOsmNetwork().graph);
    return file;
    }

} // namespace HalvorineTest
