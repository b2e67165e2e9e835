// Route points between the nodes of a stored contraction hierarchy: which arc a point is matched
// to, how it is split, what the approach arcs cost for a point with a heading, and what damaged
// tables give.
#include "routing/algorithms/ch_router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "routing/profile_internal.h"
#include "routing/route.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"
#include "routing/route_server.h"
#include "routing/routing_view.h"
#include "support/ch_contractor.h"
#include "support/ch_writer.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;
using namespace HalvorineTest;

namespace {

// Map units: 32 to the metre.
constexpr int32_t KX = 200000;
constexpr int32_t KY = 300000;
constexpr int32_t KKilometre = 32000;

const uint32_t KResidential = FeatureInfo(FeatureType(10)).Word();

/** A route point in map units, with a heading vector when one is given. */
RoutePointInternal PointAt(int32_t aX, int32_t aY, int32_t aHeadingX = 0, int32_t aHeadingY = 0)
    {
    RoutePointInternal point;
    point.point = Point(aX, aY);
    point.headingVector = Point(aHeadingX, aHeadingY);
    return point;
    }

/**
A road from A through B to C, a kilometre between nodes, running east; AB has a point halfway.
AB's line may be stored from B to A, and AB may be one-way from A to B.
*/
ChGraph Road(bool aReversedLine = false, uint32_t aWordAB = KResidential)
    {
    ChGraph graph;
    graph.nodes = { { KX, KY, 0 }, { KX + KKilometre, KY, 0 }, { KX + 2 * KKilometre, KY, 0 } };
    ChArc ab;
    ab.start = 0;
    ab.end = 1;
    ab.length = 1000;
    ab.featureWord = aWordAB;
    ab.geometry = { { KX, KY }, { KX + KKilometre / 2, KY }, { KX + KKilometre, KY } };
    if (aReversedLine)
        ab.geometry = { ab.geometry.rbegin(), ab.geometry.rend() };
    ChArc bc = ab;
    bc.start = 1;
    bc.end = 2;
    bc.featureWord = KResidential;
    bc.geometry = { { KX + KKilometre, KY }, { KX + 2 * KKilometre, KY } };
    graph.arcs = { ab, bc };
    return graph;
    }

/** A map of the graph's real arcs as roads named "road <index>", with the projection that lengths along the ground need. */
MapFileDescription RoadMap(const ChGraph& aGraph)
    {
    MapFileDescription map;
    map.projection = MapFileProjection();
    MapFileLayer& roads = map.layers.emplace_back("road");
    for (size_t i = 0; i < aGraph.arcs.size(); i++)
        if (!aGraph.arcs[i].shortcut)
            {
            MapFileObject& road = roads.full.objects.emplace_back(MapFileObject::Line(aGraph.arcs[i].geometry));
            road.featureInfo = aGraph.arcs[i].featureWord;
            road.attributes = "road " + std::to_string(i);
            }
    return map;
    }

ChSection CarSection(const ChGraph& aGraph)
    {
    ChSection section;
    section.profileXml = ChProfileXml(RouteProfile(RouteProfileType::KCar));
    section.hierarchy = ChContract(aGraph, TProfileInternal(RouteProfile(RouteProfileType::KCar), nullptr, nullptr));
    return section;
    }

/** Table 14 of a graph, open, with its router. */
class ChRoad
    {
    public:
    explicit ChRoad(const ChGraph& aGraph, std::vector<std::vector<uint32_t>> aRestrictionLists = { })
        {
        ChSection section = CarSection(aGraph);
        section.restrictionLists = std::move(aRestrictionLists);
        Open(section);
        }
    explicit ChRoad(const ChSection& aSection) { Open(aSection); }

    CContractionHierarchyRouterForProfile& Router() { return router->ActiveRouter(); }
    int64_t NodeId(uint32_t aNode) const { return int64_t(file.sections[0].nodeIds[aNode]); }
    uint32_t ArcCost(uint32_t aArc) const { return costs[aArc]; }
    uint64_t Route(const RoutePointInternal& aStart, const RoutePointInternal& aEnd)
        {
        uint64_t cost = 0;
        const uint32_t error = ResultOf([&] { Router().CalculateRoute(aStart, aEnd, false, &cost, nullptr); });
        if (error != KErrorNone)
            throw Result(error);
        return cost;
        }

    ChMapFile file;
    std::unique_ptr<CType1MapDataBase> dataBase;
    std::unique_ptr<CContractionHierarchyRouter> router;
    std::vector<uint32_t> costs;

    private:
    void Open(const ChSection& aSection)
        {
        costs = aSection.hierarchy.costs;
        file = WriteChMapFile(RoadMap(aSection.hierarchy.graph), 14, { aSection });
        dataBase = std::make_unique<CType1MapDataBase>(
            std::make_unique<MemoryInputStream>(file.file.bytes.data(), int64_t(file.file.bytes.size())));
        router = std::make_unique<CContractionHierarchyRouter>(nullptr, std::vector<CMapDataBase*> { dataBase.get() }, 14);
        }
    };

/** The ids of the route's arcs in travel order. */
std::vector<int64_t> RouteArcIds(const CContractionHierarchyRouterForProfile& aRouter)
    {
    std::vector<int64_t> ids;
    for (const auto& routeArc: aRouter.RouteArcs())
        ids.push_back(routeArc.arc->id);
    return ids;
    }

TEST(ChMatching, PointsWithoutHeadingNearANodeStartThere)
    {
    ChRoad road(Road());
    CContractionHierarchyRouterForProfile& router = road.Router();
    // 3 m from B: the search starts at B, with nothing made for the point.
    EXPECT_EQ(road.Route(PointAt(KX + KKilometre, KY + 96), PointAt(KX + 2 * KKilometre, KY)), road.ArcCost(1));
    EXPECT_EQ(router.StartArcId(), 0);
    EXPECT_EQ(router.TemporaryNode(4), nullptr);
    EXPECT_EQ(router.TemporaryArc(7), nullptr);
    ASSERT_EQ(router.RouteArcs().size(), 1u);
    EXPECT_EQ(router.RouteArcs()[0].from->id, road.NodeId(1));

    // With a heading the point is split, however near the node.
    EXPECT_EQ(road.Route(PointAt(KX + KKilometre - 32, KY + 96, 1024, 0), PointAt(KX + 2 * KKilometre, KY)),
              road.ArcCost(0) + road.ArcCost(1));
    EXPECT_NE(router.StartArcId(), 0);
    ASSERT_NE(router.TemporaryNode(4), nullptr);
    EXPECT_EQ(router.SplitPoints().size(), 1u);

    // Start and end at one node: the searches meet at once and there is nothing to travel.
    EXPECT_EQ(road.Route(PointAt(KX + KKilometre, KY), PointAt(KX + KKilometre + 64, KY)), 0u);
    EXPECT_TRUE(router.RouteArcs().empty());
    }

TEST(ChMatching, ApproachArcsFromPointsOffTheRoad)
    {
    ChRoad road(Road());
    CContractionHierarchyRouterForProfile& router = road.Router();
    const int32_t x = KX + KKilometre / 4;
    // 25 m away: approached from the point itself, at no cost, whatever the heading.
    EXPECT_EQ(road.Route(PointAt(x, KY + 800, -1024, 0), PointAt(KX + 2 * KKilometre, KY)), road.ArcCost(0) + road.ArcCost(1));
    ASSERT_NE(router.TemporaryNode(4), nullptr);
    EXPECT_EQ(router.TemporaryNode(4)->x, x);
    EXPECT_EQ(router.TemporaryNode(4)->y, KY + 800);
    for (int64_t id: { 7, 8 })
        {
        const auto& arc = router.TemporaryArc(id);
        ASSERT_NE(arc, nullptr);
        EXPECT_EQ(arc->cost, 0u);
        EXPECT_NEAR(arc->length, 25, 1);
        const Contour contour = arc->GetContour(router);
        ASSERT_EQ(contour.Points(), 2u);
        EXPECT_EQ(contour.Point(0).ToPoint(), Point(x, KY + 800));
        EXPECT_EQ(contour.Point(1).ToPoint(), Point(x, KY));
        }
    // The parts keep the whole arc's cost, whichever end they lead to.
    EXPECT_EQ(router.TemporaryArc(5)->cost, road.ArcCost(0));
    EXPECT_EQ(router.TemporaryArc(6)->cost, road.ArcCost(0));

    // Exactly 10 m away with a heading east: the approach point stays at the route point, laid a metre back along the road.
    road.Route(PointAt(x, KY + 320, 1024, 0), PointAt(KX + 2 * KKilometre, KY));
    EXPECT_EQ(router.TemporaryNode(4)->x, x - 32);
    EXPECT_EQ(router.TemporaryNode(4)->y, KY + 320);
    }

/** A two-way shortcut from A to C over arcs aFirst and aSecond. */
ChArc ShortcutAToC(uint32_t aFirst, uint32_t aSecond, uint32_t aCost)
    {
    ChArc shortcut;
    shortcut.start = 0;
    shortcut.end = 2;
    shortcut.length = 2000;
    shortcut.featureWord = FeatureInfo::KRouteClassMask;
    shortcut.shortcut = true;
    shortcut.first = aFirst;
    shortcut.second = aSecond;
    shortcut.cost = aCost;
    return shortcut;
    }

/** The road's hierarchy with B contracted first: A and C above it, joined by a shortcut over AB and BC. */
ChSection BelowAAndC(const ChGraph& aGraph)
    {
    ChSection section = CarSection(aGraph);
    ChHierarchy& hierarchy = section.hierarchy;
    hierarchy.graph.arcs.resize(2);
    hierarchy.costs.resize(2);
    const ChArc shortcut = ShortcutAToC(0, 1, hierarchy.costs[0] + hierarchy.costs[1]);
    hierarchy.graph.arcs.push_back(shortcut);
    hierarchy.costs.push_back(shortcut.cost);
    hierarchy.rank = { 1, 0, 2 };
    hierarchy.lists = { { 2 }, { 0, 1 }, { } };
    return section;
    }

TEST(ChMatching, SettingOffAgainstTheHeadingCostsAUTurn)
    {
    struct Case { bool reversedLine; int32_t headingX; bool shortcut; };
    // A line stored against its arc is split the same way, and its parts lead where they did.
    const Case cases[] =
        {
        { false, 1024, false }, { false, -1024, false }, { true, 1024, false }, { true, -1024, false },
        { false, 1024, true }, { false, -1024, true }, { true, -1024, true },
        };
    for (const Case& c: cases)
        {
        SCOPED_TRACE(std::string(c.reversedLine ? "reversed" : "stored") + " line, heading " + std::to_string(c.headingX) +
                     (c.shortcut ? ", shortcut A to C" : ""));
        const ChSection section = c.shortcut ? BelowAAndC(Road(c.reversedLine)) : CarSection(Road(c.reversedLine));
        ChRoad road(section);
        CContractionHierarchyRouterForProfile& router = road.Router();
        const auto uTurn = uint64_t(router.profileInternal.uTurnCost);
        ASSERT_GT(uTurn, 0u);
        // 4 m north of the road, a quarter of the way along AB, going to C.
        const uint64_t cost = road.Route(PointAt(KX + KKilometre / 4, KY + 128, c.headingX, 0), PointAt(KX + 2 * KKilometre, KY));
        // The approach arc onto the part that leads back to A costs a U-turn when heading east, the other one when heading west.
        const bool part5ToA = router.TemporaryArc(5)->startNode == road.NodeId(0);
        const bool eastward = c.headingX > 0;
        EXPECT_EQ(router.TemporaryArc(7)->cost, part5ToA == eastward ? uTurn : 0);
        EXPECT_EQ(router.TemporaryArc(8)->cost, part5ToA == eastward ? 0 : uTurn);
        // The approach arcs have no length: the point lies within 10 m of the road.
        for (int64_t id: { 7, 8 })
            EXPECT_EQ(router.TemporaryArc(id)->length, 0u);
        // Heading west, the route turns round, unless going back to A and along the whole of AB
        // costs less, which the part towards A charges in full. The split arc itself is never
        // travelled, so that way leads on only over a shortcut that stands for AB and BC, which
        // the contractor makes only when it contracts B before A or C.
        const uint64_t direct = road.ArcCost(0) + road.ArcCost(1);
        const bool viaA = section.hierarchy.graph.arcs.size() > 2;
        const uint64_t west = viaA ? std::min(direct + uTurn, road.ArcCost(0) + direct) : direct + uTurn;
        EXPECT_EQ(cost, eastward ? direct : west);
        }
    }

TEST(ChMatching, OneWayArcsKeepTheirDirectionWhenSplit)
    {
    for (bool reversedLine: { false, true })
        {
        SCOPED_TRACE(reversedLine ? "reversed line" : "stored line");
        ChRoad road(Road(reversedLine, KResidential | FeatureInfo::KOneWayFlag));
        const RoutePointInternal middle = PointAt(KX + KKilometre / 2 + 640, KY + 64);
        EXPECT_EQ(road.Route(middle, PointAt(KX + 2 * KKilometre, KY)), road.ArcCost(0) + road.ArcCost(1));
        EXPECT_EQ(ResultOf([&] { road.Route(middle, PointAt(KX, KY)); }), KErrorRouteStartAndEndNotConnected);
        }
    }

TEST(ChMatching, BothPointsOnOneArc)
    {
    ChRoad road(Road());
    CContractionHierarchyRouterForProfile& router = road.Router();
    const uint64_t cost = road.Route(PointAt(KX + KKilometre / 4, KY + 64), PointAt(KX + 3 * KKilometre / 4, KY + 64));
    // The end point is matched to the start point's part that runs on to B, and split again.
    EXPECT_EQ(router.EndArcId(), 6);
    const std::vector<int64_t> ids = RouteArcIds(router);
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_TRUE(ids[0] == 7 || ids[0] == 8);
    EXPECT_TRUE(ids[1] == 1 || ids[1] == 2);
    EXPECT_TRUE(ids[2] == 3 || ids[2] == 4);
    // The part carries the whole arc's cost.
    EXPECT_EQ(cost, road.ArcCost(0));
    }

TEST(ChMatching, DamagedTablesFailWithCorruptData)
    {
    // A restriction list the section does not have.
    ChGraph restricted = Road();
    restricted.arcs[1].restrictionList = 2;
    ChRoad listed(restricted, { { (5 << 3) | 1 } });
    EXPECT_EQ(ResultOf([&] { listed.Route(PointAt(KX, KY), PointAt(KX + 2 * KKilometre, KY)); }), KErrorCorrupt);

    // Ids are positions, never negative.
    ChRoad road(Road());
    EXPECT_EQ(ResultOf([&] { road.Router().Node(-1, true); }), KErrorCorrupt);
    EXPECT_EQ(ResultOf([&] { road.Router().Arc(-3, true); }), KErrorCorrupt);
    EXPECT_EQ(road.Router().Node(5, true), nullptr);
    EXPECT_EQ(road.Router().Arc(8, true), nullptr);

    // A shortcut made of itself.
    ChSection looped = CarSection(Road());
    ChHierarchy& hierarchy = looped.hierarchy;
    const ChArc shortcut = ShortcutAToC(uint32_t(hierarchy.graph.arcs.size()), 1, 1);
    hierarchy.graph.arcs.push_back(shortcut);
    hierarchy.costs.push_back(1);
    hierarchy.lists = { { shortcut.first }, { }, { } };
    ChRoad loop(looped);
    EXPECT_EQ(ResultOf([&] { loop.Route(PointAt(KX, KY), PointAt(KX + 2 * KKilometre, KY)); }), KErrorCorrupt);
    }

TEST(ChMatching, TurnRestrictionsPairEntriesByNumber)
    {
    // From an entry of kind 0 or 1 without the flag, onto an entry of kind 1 or 2 of the same number.
    struct Case { uint32_t from; uint32_t to; bool forbidden; };
    const Case cases[] =
        {
        { (5 << 3) | 0, (5 << 3) | 2, true }, { (5 << 3) | 1, (5 << 3) | 1, true }, { (5 << 3) | 2, (5 << 3) | 2, false },
        { (5 << 3) | 4, (5 << 3) | 2, false }, { (5 << 3) | 0, (5 << 3) | 0, false }, { (5 << 3) | 0, (6 << 3) | 2, false },
        { (5 << 3) | 1, (5 << 3) | 6, true },
        };
    for (const Case& c: cases)
        {
        const std::vector<uint32_t> fromList { 99 << 3, c.from };
        const std::vector<uint32_t> toList { c.to };
        CContractionHierarchyRouterForProfile::TArc from;
        CContractionHierarchyRouterForProfile::TArc to;
        from.restrictionList = &fromList;
        EXPECT_FALSE(to.Restricted(from));
        to.restrictionList = &toList;
        EXPECT_EQ(to.Restricted(from), c.forbidden) << c.from << " onto " << c.to;
        }
    }

// The route server makes the hierarchy's router for a map with table 14 and builds routes with it:
// a segment for each arc travelled, named after its road, the approach arcs of points off the road
// included.
TEST(ChRoute, TheRouteServerRoutesOverTheHierarchy)
    {
    const ChMapFile file = WriteChMapFile(RoadMap(Road()), 14, { CarSection(Road()) });
    RoutingView view(std::make_unique<CType1MapDataBase>(
        std::make_unique<MemoryInputStream>(file.file.bytes.data(), int64_t(file.file.bytes.size()))));
    RouteServer server(view.map, HalvorineCore::RouterType::KContractionHierarchy);
    RouteParam param;
    param.routePoints = { PointAt(KX + KKilometre / 4, KY + 800), PointAt(KX + 7 * KKilometre / 4, KY - 800) };
    RouteCreationData data;
    const std::unique_ptr<Route> route = server.CreateRoute(param, &data);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(server.RouterType(), HalvorineCore::RouterType::KContractionHierarchy);
    ASSERT_EQ(route->Segments().size(), 4u);
    const double want[] = { 25, 750, 750, 25 };
    const char* names[] = { "", "road 0", "road 1", "" };
    for (size_t i = 0; i < 4; i++)
        {
        const RouteSegment& segment = *route->Segments()[i];
        EXPECT_NEAR(segment.distance, want[i], 1.5) << i;
        if (*names[i])
            EXPECT_EQ(segment.name.CreateUtf8String(), names[i]) << i;
        EXPECT_GT(segment.time, 0) << i;
        }
    EXPECT_EQ(route->Segments()[1]->path.Point(0).ToPoint(), Point(KX + KKilometre / 4, KY));
    EXPECT_EQ(route->Segments()[2]->path.Point(route->Segments()[2]->path.Points() - 1).ToPoint(), Point(KX + 7 * KKilometre / 4, KY));
    EXPECT_GT(server.RouteCalculationCost(), 0);
    }

} // namespace
