// Reading route table 18, and what precedes every search on it: the road nearest a route point
// and whether a road meets a polygon.
#include "routing/algorithms/compact_route_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/clip_region.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/map_table_type.h"
#include "routing/algorithms/astar_network.h"
#include "routing/algorithms/compact_route_calculation.h"
#include "routing/algorithms/detail/arc_box.h"
#include "routing/algorithms/detail/route_table_reader.h"
#include "routing/location_match_param.h"
#include "routing/profile_internal.h"
#include "routing/road_distance_rating.h"
#include "routing/route_param.h"
#include "routing/router.h"

namespace HalvorineCore::Compact {

using Router::Detail::TRouteTableReader;

namespace {

// The fewest bytes a record can take: a node (x, y, arc count), an arc (mask, target, flags), a
// road type with its reverse index (two varints, seven floats, the flags byte).
constexpr unsigned KMinCompactNodeBytes = 3;
// At least one byte each for the restriction mask and the target varints, plus the turn-flags
// byte: 1 + 1 + 1 = 3.
constexpr unsigned KMinCompactArcBytes = 3;
// Each of the two varints takes at least one byte, the seven floats take 4 bytes each, and the
// flags byte takes one: 2 + 7 × 4 + 1 = 31.
constexpr unsigned KMinCompactRoadTypeBytes = 31;
// The header length counts the version word that is read after it, so the smallest accepted value,
// 8, still leaves 4 bytes for Skip(headerLength - 4).
constexpr uint32_t KMinCompactHeaderLength = 8;
// A route point at least this far from its road (metres) is taken to approach it across.
constexpr double KCompactApproachDistance = 10;

// True only for a road type marked as a route whose type is one of the two ferry kinds. Usable
// relies on it so that route points are never matched to a ferry.
bool Ferry(const Router::TExtendedRoadType& aType)
    {
    const FeatureInfo info = aType.routeInfo;
    return info.Route() && (info.Type() == Router::KVehicularFerry || info.Type() == Router::KPassengerFerry);
    }

} // namespace

// Haversine formula on degrees converted to radians. Rounding can push h slightly outside 0 to 1,
// which would make sqrt or asin return NaN, so it is clamped. For example, one degree of latitude
// at the same longitude gives s ≈ 0.0087265 and h ≈ 7.615e-5, so the result is 2 × 6378137 ×
// asin(0.0087265) ≈ 111319 m.
double GreatCircleDistance(double aLongitude1, double aLatitude1, double aLongitude2, double aLatitude2)
    {
    constexpr double KRadius = 6378137;
    constexpr double KRadians = std::numbers::pi / 180;
    const double s = std::sin((aLatitude2 - aLatitude1) * KRadians / 2);
    const double t = std::sin((aLongitude2 - aLongitude1) * KRadians / 2);
    const double h = s * s + std::cos(aLatitude1 * KRadians) * std::cos(aLatitude2 * KRadians) * t * t;
    return 2 * KRadius * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
    }

// The steps run in this order because each needs the previous one. Reading fills m_nodes, m_roads
// and m_arcs. IndexRoads then sorts roads by the ids just read. MeasureTurns needs the nodes, the
// arcs and the road lengths. Data in whole metres is rejected before any stream is opened.
CRouteGraph::CRouteGraph(CMapDataBase& aDataBase, const String& aName): m_dataBase(aDataBase), m_name(aName)
    {
    const int table = int(MapTableType::KRouteTableTurnExpandedCompact);
    InputStream* stream = aDataBase.FileDataIsFullMeters() ? nullptr : aDataBase.RouteInfoStream(table);
    if (!stream)
        throw Result(KErrorUnimplemented);
    TRouteTableReader reader(*stream, aDataBase.TableInfo(table).end);
    Router::Detail::ReadRouteTable([&] { ReadTurnExpandedData(reader); });
    IndexRoads();
    MeasureTurns();
    }

CRouteGraph::~CRouteGraph() = default;

void CRouteGraph::ReadTurnExpandedData(TRouteTableReader& aTable)
    {
    // Road ids are stored relative to this position, and ReadNode adds it back.
    const uint64_t start = uint64_t(aTable.Stream().Position());
    const uint32_t headerLength = aTable.Uint32();
    if (headerLength < KMinCompactHeaderLength || aTable.Uint32() != 0)
        throw Result(KErrorUnknownDataFormat);
    aTable.Skip(headerLength - 4);

    // Nothing is sized before the count is known to fit the table, so a damaged count cannot
    // make the reader allocate more than the table's own size allows.
    const uint64_t nodeCount = aTable.Count(KMinCompactNodeBytes);
    // The limit keeps N + 2 at or below 0xFFFFFFFE. The calculation's pseudo-nodes N + 1 and N + 2
    // therefore never equal its KNone marker, 0xFFFFFFFF, and the sizes of n + 2 nodes still fit
    // in 32 bits.
    if (nodeCount > 0xFFFFFFFF - 3)
        throw Result(KErrorCorrupt);
    const uint32_t n = uint32_t(nodeCount);
    // The first pass only counts arcs so that m_arcs can be reserved exactly. The stream is then
    // rewound to the first node record for the real read.
    const int64_t records = aTable.Stream().Position();
    uint64_t arcCount = 0;
    for (uint32_t i = 0; i < n; i++)
        arcCount += CountNodeArcs(aTable, i);
    aTable.Stream().Seek(records);

    // n + 2 entries: index n holds the end marker for the arcs of node n - 1, and index n + 1
    // stays all zero.
    m_nodes.assign(size_t(n) + 2, TNode());
    // One road per node pair, plus one. For n = 4, roads 0 and 1 are used and road 2 is a spare
    // all-zero entry. For n = 5, road 2 belongs to the lone forward node 4.
    m_roads.assign(size_t(n / 2) + 1, TRoad());
    m_arcs.reserve(size_t(arcCount));
    for (uint32_t i = 0; i < n; i++)
        ReadNode(aTable, start, i);
    // The arcs of a node run up to the next node's firstArc. Setting this marker gives the last
    // stored node its end too, which MeasureTurns relies on when it reads m_nodes[from + 1].
    m_nodes[n].firstArc = uint32_t(m_arcs.size());

    const uint64_t typeCount = aTable.Count(KMinCompactRoadTypeBytes);
    m_roadTypes = std::make_shared<std::vector<Router::TExtendedRoadType>>();
    m_roadTypes->reserve(aTable.Reserve(typeCount));
    for (uint64_t i = 0; i < typeCount; i++)
        {
        m_roadTypes->emplace_back(aTable.Stream(), true, m_dataBase.FileVersion());
        aTable.CheckInside();
        }
    // Runs before IndexRoads and MeasureTurns, which look up road types and roads through these
    // indexes.
    CheckRoadTypes();
    }

// Skips exactly the fields ReadNode reads, in the same order, including the three road fields on
// even indexes. If one of the two functions changes, the other must change with it, or the second
// pass reads out of step.
uint64_t CRouteGraph::CountNodeArcs(TRouteTableReader& aTable, uint32_t aIndex)
    {
    aTable.Zigzag();
    aTable.Zigzag();
    if ((aIndex & 1) == 0)
        {
        aTable.Varint();
        aTable.Varint();
        aTable.Varint64();
        }
    const uint64_t count = aTable.Count(KMinCompactArcBytes);
    for (uint64_t i = 0; i < count; i++)
        {
        aTable.Varint();
        aTable.Varint64();
        aTable.Byte();
        }
    return count;
    }

void CRouteGraph::ReadNode(TRouteTableReader& aTable, uint64_t aTableStart, uint32_t aIndex)
    {
    TNode& node = m_nodes[aIndex];
    node.x = aTable.Zigzag();
    node.y = aTable.Zigzag();
    // Degrees are kept as floats beside the map coordinates, for the great-circle distances in
    // MeasureTurns and the search's estimate.
    const Point2<double> degrees = m_dataBase.MapCoordinatesToDegrees(Point2<double>(node.x, node.y));
    node.longitude = float(degrees.x);
    node.latitude = float(degrees.y);
    if ((aIndex & 1) == 0)
        {
        TRoad& road = m_roads[aIndex / 2];
        road.length = aTable.Varint();
        road.roadTypeIndex = aTable.Varint();
        // The addition wraps modulo 2^64, matching how the table stores the offset.
        road.id = aTableStart + aTable.Varint64();
        }
    // This equals the number of arcs read so far, so each node's arcs are contiguous and ordered
    // by node.
    node.firstArc = uint32_t(m_arcs.size());
    const uint64_t count = aTable.Count(KMinCompactArcBytes);
    // m_nodes was sized to n + 2 before this pass, so this is the stored node count.
    const uint64_t nodeCount = m_nodes.size() - 2;
    for (uint64_t i = 0; i < count; i++)
        {
        TTurnArc& arc = m_arcs.emplace_back();
        arc.restrictionMask = aTable.Varint();
        const uint64_t target = aTable.Varint64();
        if (target > 0xFFFFFFFF)
            throw Result(KErrorOverflow);
        // A turn into a node that is not stored would lead the search outside its arrays.
        if (target >= nodeCount)
            throw Result(KErrorCorrupt);
        arc.target = uint32_t(target);
        arc.turnFlags = Router::TTurnFlags(aTable.Byte());
        }
    }

void CRouteGraph::CheckRoadTypes() const
    {
    const size_t count = m_roadTypes->size();
    // RoadTypeIndex follows reverseIndex for backward nodes, so every reverseIndex must itself be
    // a valid index.
    for (const Router::TExtendedRoadType& type: *m_roadTypes)
        if (type.reverseIndex >= count)
            throw Result(KErrorCorrupt);
    // With an odd node count the last entry is the lone forward node's road, not the spare one.
    for (size_t k = 0; k < (NodeCount() + 1) / 2; k++)
        if (m_roads[k].roadTypeIndex >= count)
            throw Result(KErrorCorrupt);
    }

void CRouteGraph::IndexRoads()
    {
    // Every road but the all-zero entry at the end, whatever order the table stored them in.
    const uint32_t roads = uint32_t((NodeCount() + 1) / 2);
    // (N + 1) / 2 leaves out the spare entry for an even N; for an odd N no road is left out. With
    // a stable sort, roads sharing an id stay in index order, so a lower_bound search finds the
    // first of them.
    m_roadsById.resize(roads);
    for (uint32_t k = 0; k < roads; k++)
        m_roadsById[k] = k;
    std::stable_sort(m_roadsById.begin(), m_roadsById.end(), [this](uint32_t a, uint32_t b) { return m_roads[a].id < m_roads[b].id; });
    }

/*
The search's estimate must never exceed the cost still to come, or it may settle a node on a dearer
route. A node's cost includes its whole road, so the estimate starts where the node ends; it must
not count on a road being longer than the distance it bridges, so the graph measures, over every
turn, how much road a metre of distance buys at the least.
*/
void CRouteGraph::MeasureTurns()
    {
    double ratio = std::numeric_limits<double>::infinity();
    double gap = 0;
    const uint32_t n = NodeCount();
    for (uint32_t from = 0; from < n; from++)
        {
        // A node ends where its other direction starts. A lone forward node with no backward node
        // is treated as ending at its own position.
        const TNode& end = m_nodes[(from ^ 1) < n ? from ^ 1 : from];
        for (uint32_t a = m_nodes[from].firstArc; a < m_nodes[from + 1].firstArc; a++)
            {
            const uint32_t to = m_arcs[a].target;
            const TNode& toStart = m_nodes[to];
            const TNode& toEnd = m_nodes[(to ^ 1) < n ? to ^ 1 : to];
            // gap is the distance from the end of one node to the start of the node a turn
            // reaches.
            gap = std::max(gap, GreatCircleDistance(end.longitude, end.latitude, toStart.longitude, toStart.latitude));
            // ratio divides the target road's length by the distance from this node's end to the
            // target's end. A road of 150 m spanning 100 m gives 1.5. A zero distance is skipped
            // so that nothing is divided by zero.
            const double distance = GreatCircleDistance(end.longitude, end.latitude, toEnd.longitude, toEnd.latitude);
            if (distance > 0)
                ratio = std::min(ratio, RoadOfNode(to).length / distance);
            }
        }
    // When no arc spans a positive distance, the ratio stays infinite and is stored as 0 instead.
    m_lengthPerDistance = std::isfinite(ratio) ? ratio : 0;
    m_largestTurnGap = gap;
    }

uint32_t CRouteGraph::RoadTypeIndex(uint32_t aNode) const
    {
    const uint32_t forward = RoadOfNode(aNode).roadTypeIndex;
    // Backward nodes (odd numbers) take the reverse type of their road's forward type.
    return (aNode & 1) ? (*m_roadTypes)[forward].reverseIndex : forward;
    }

uint32_t CRouteGraph::NodeIndexForMapObject(uint64_t aId) const
    {
    // Compares ids through m_roadsById, so the first road with that id is found. A road index k
    // gives its forward node 2k.
    const auto found = std::lower_bound(m_roadsById.begin(), m_roadsById.end(), aId,
                                        [this](uint32_t aRoad, uint64_t aValue) { return m_roads[aRoad].id < aValue; });
    if (found == m_roadsById.end() || m_roads[*found].id != aId)
        return 0xFFFFFFFF;
    return *found * 2;
    }

CRouteGraph::TNearestNodeInfo CRouteGraph::NearestNode(const Router::TProfileInternal& aProfile, const RoutePointInternal& aPoint,
                                                       bool aStart) const
    {
    LocationMatchParam match = aPoint.locationMatchParam;
    match.Normalize();
    // The half-side of the search square is derived from the normalised match distance, and each
    // edge is clamped by ClampArcBound.
    const int64_t r = int64_t(match.maxRoadDistanceInMeters * 32);
    const Point& p = aPoint.point;
    const Rect area(Router::Detail::ClampArcBound(p.x - r), Router::Detail::ClampArcBound(p.y - r),
                    Router::Detail::ClampArcBound(p.x + r), Router::Detail::ClampArcBound(p.y + r));
    std::vector<std::unique_ptr<MapObject>> objects;
    m_dataBase.FindInLayer(m_name, ClipRegion(area), objects, nullptr);

    auto usable = [&](uint32_t aNode) { return Usable(aProfile, aNode); };
    double best = std::numeric_limits<double>::max();
    const MapObject* chosen = nullptr;
    uint32_t chosenNode = 0;
    for (const std::unique_ptr<MapObject>& object: objects)
        {
        const uint32_t node = NodeIndexForMapObject(object->Id());
        if (node == 0xFFFFFFFF)
            throw Result(KErrorCorrupt);
        // A road is skipped if it has no contour or if either direction is unusable. A lone
        // forward node has no node + 1, so only the node itself is checked.
        if (object->Contours() == 0 || !usable(node) || (node + 1 < NodeCount() && !usable(node + 1)))
            continue;
        const double rating = Router::RoadDistanceRating(aPoint, object->ContourByIndex(0), nullptr, nullptr, nullptr);
        // On equal ratings the later object wins.
        if (rating <= best && rating < std::numeric_limits<double>::max())
            {
            best = rating;
            chosen = object.get();
            chosenNode = node;
            }
        }
    if (!chosen)
        throw Result(aStart ? KErrorNoRoadsNearStartOfRoute : KErrorNoRoadsNearEndOfRoute);

    const ContourView view = chosen->ContourByIndex(0);
    Contour road(view.Closed());
    road.AppendContour(view);
    Point2<double> nearest;
    bool left = false;
    unsigned segment = 0;
    view.DistanceFromPoint(Point2<double>(p.x, p.y), &nearest, nullptr, &left, &segment, nullptr, true);

    TNearestNodeInfo info;
    info.node = chosenNode;
    info.nearestX = nearest.x;
    info.nearestY = nearest.y;
    info.leftSide = left;
    // The access leg runs from the route point to the nearest point rounded to whole map
    // coordinates. It is measured in metres by ArcDistance.
    const Point access[2] = { p, Point(int32_t(std::round(nearest.x)), int32_t(std::round(nearest.y))) };
    info.distance = Router::ArcDistance(m_dataBase, access, access + 2);
    const std::shared_ptr<Projection> projection = m_dataBase.Projection();
    // The heading uses the direction of the segment that holds the nearest point, moved so it
    // starts at that point. This needs a following point, so the segment is not the last one.
    if (projection && segment + 1 < view.Points())
        {
        const OutlinePoint a = view.Point(segment);
        const OutlinePoint b = view.Point(segment + 1);
        info.roadHeading = Router::HeadingInDegrees(*projection, nearest.x, nearest.y, nearest.x + (double(b.x) - a.x),
                                                    nearest.y + (double(b.y) - a.y), CoordType::KMap);
        }
    const OutlinePoint* points = road.PointVector().data();
    const double whole = Router::ArcDistance(m_dataBase, points, points + road.Points());
    const Contour part = road.SubContourBetweenNearestPoints(nullptr, &nearest);
    const double along = Router::ArcDistance(m_dataBase, part.PointVector().data(), part.PointVector().data() + part.Points());
    // A point at the road's far end lies at fraction 1, not back at its start.
    info.fraction = whole > 0 ? std::min(along / whole, 1.0) : 0;

    // A point 10 m or more from its road is taken to approach it across. headingDifference is then
    // 90 and heading points from the route point to the road, and any given heading vector is
    // ignored.
    if (info.distance >= KCompactApproachDistance)
        {
        info.headingDifference = 90;
        if (projection)
            info.heading = Router::HeadingInDegrees(*projection, p.x, p.y, nearest.x, nearest.y, CoordType::KMap);
        }
    else if (aPoint.headingVector != Point(0, 0) && projection)
        {
        info.heading = Router::HeadingInDegrees(*projection, p.x, p.y, double(p.x) + aPoint.headingVector.x,
                                                double(p.y) + aPoint.headingVector.y, CoordType::KMap);
        // The difference is brought into the range -180 to 180 before its absolute value is taken.
        // For a road heading of 350 and a point heading of 10, fmod gives 340, which becomes -20
        // and then 20. Without a heading vector, headingDifference stays at -1.
        double difference = std::fmod(info.roadHeading - info.heading, 360.0);
        if (difference > 180)
            difference -= 360;
        else if (difference < -180)
            difference += 360;
        info.headingDifference = std::fabs(difference);
        }
    return info;
    }

bool CRouteGraph::Usable(const Router::TProfileInternal& aProfile, uint32_t aNode) const
    {
    const Router::TExtendedRoadType type = RoadType(aNode);
    // The node's road type for its direction is looked up in the profile's weights. A weight of
    // KImpassable makes the node unusable even when it is not a ferry.
    return !Ferry(type) && aProfile.weights[type.WeightIndex()].weight != Router::KImpassable;
    }

void CRouteGraph::NodesAt(const Router::TProfileInternal& aProfile, const Point& aPoint, std::vector<uint32_t>& aLeaving,
                          std::vector<uint32_t>& aArriving) const
    {
    std::vector<std::unique_ptr<MapObject>> objects;
    // Only objects in a square of half-side 1 around the point are examined, and a node counts
    // only if its coordinates match the point exactly.
    m_dataBase.FindInLayer(m_name, ClipRegion(Router::SquareAround(aPoint, 1)), objects, nullptr);
    auto at = [&](uint32_t aNode) { return m_nodes[aNode].x == aPoint.x && m_nodes[aNode].y == aPoint.y; };
    auto add = [](std::vector<uint32_t>& aList, uint32_t aNode)
        {
        if (std::find(aList.begin(), aList.end(), aNode) == aList.end())
            aList.push_back(aNode);
        };
    for (const std::unique_ptr<MapObject>& object: objects)
        {
        const uint64_t id = object->Id();
        auto road = std::lower_bound(m_roadsById.begin(), m_roadsById.end(), id,
                                     [this](uint32_t aRoad, uint64_t aValue) { return m_roads[aRoad].id < aValue; });
        // Every road that shares the object's id is visited, not only the first.
        for (; road != m_roadsById.end() && m_roads[*road].id == id; ++road)
            for (const uint32_t node: { *road * 2, *road * 2 + 1 })
                {
                // A node runs from its position to its other direction's.
                const uint32_t other = node ^ 1;
                // A lone forward node has no other direction and so no known end, which is why it
                // is skipped along with unusable nodes.
                if (node >= NodeCount() || other >= NodeCount() || !Usable(aProfile, node))
                    continue;
                // A node whose start lies on the point leaves it, and a node whose other direction
                // starts there ends there and arrives at it. The add step lists each node at most
                // once.
                if (at(node))
                    add(aLeaving, node);
                if (at(other))
                    add(aArriving, node);
                }
        }
    }

std::vector<Router::TArcAndDirection> CRouteGraph::NearestArcs(const Router::TProfileInternal& aProfile,
                                                               const RoutePointInternal& aPoint) const
    {
    const TNearestNodeInfo info = NearestNode(aProfile, aPoint, true);
    // info.node is always the forward node of its road, so node + 1 is the backward node.
    return { { ArcHandle(info.node), true }, { ArcHandle(info.node + 1), false } };
    }

bool CRouteGraph::ArcIntersects(const void* aArc, const Router::CPolygonSpeedLimit& aLimit) const
    {
    // A null handle decodes to 0xFFFFFFFF. That value, like any other handle that is not a stored
    // node, fails the range check and returns false.
    const uint32_t node = NodeOfArcHandle(aArc);
    return node < NodeCount() && NodeIntersects(node, aLimit);
    }

bool CRouteGraph::NodeIntersects(uint32_t aNode, const Router::CPolygonSpeedLimit& aLimit) const
    {
    const TNode& a = m_nodes[aNode];
    // A lone forward node uses its own position as the far end, so its box starts as a single
    // point.
    const TNode& b = m_nodes[(aNode ^ 1) < NodeCount() ? aNode ^ 1 : aNode];
    Rect box(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    // The box of the two ends says nothing about whether the road between them meets a polygon
    // that is not a rectangle: only the box that the road's length can reach rules it out.
    const int64_t reach = int64_t(RoadOfNode(aNode).length) * 32;
    // The box of the two ends is widened on every side by an amount derived from the road's
    // length. The test then agrees with the limit's bounds before any object is loaded.
    Router::Detail::WidenArcBox(box.min.x, box.max.x, reach);
    Router::Detail::WidenArcBox(box.min.y, box.max.y, reach);
    if (!Router::Detail::ArcBoxesMeet(box, aLimit.bounds))
        return false;
    // Only a road whose widened box meets the bounds is loaded. It counts as meeting the polygon
    // when its distance from the polygon is 0 or less. An object that cannot be loaded counts as
    // not meeting it.
    const std::unique_ptr<MapObject> road = m_dataBase.LoadObjectById(RoadOfNode(aNode).id);
    return road && aLimit.polygon.DistanceFrom(*road, nullptr, nullptr, nullptr) <= 0;
    }

} // namespace HalvorineCore::Compact
