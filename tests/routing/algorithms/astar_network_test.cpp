#include "routing/algorithms/astar_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <tuple>
#include <vector>

#include "core/stream.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/database/map_database.h"
#include "routing/algorithms/astar_test_map.h"
#include "routing/dynamic_routing_info.h"
#include "routing/road_type.h"
#include "routing/route_profile.h"
#include "mapdata/writable/memory_map_database.h"
#include "support/osm_network.h"
#include "support/result_of.h"
#include "support/test_database.h"

using namespace HalvorineCore;
using namespace HalvorineCore::AStar;
using namespace HalvorineTest;

namespace {

std::unique_ptr<CRouteInfo> Build(const std::vector<CMapDataBase*>& aDataBases, const Rect* aClip = nullptr)
    {
    return std::make_unique<CRouteInfo>(nullptr, aDataBases, false, false, aClip, nullptr);
    }

const CNode* NodeAt(const CRouteInfo& aNetwork, const Point& aPosition)
    {
    for (const CNode& node: aNetwork.Nodes())
        if (node.position == aPosition)
            return &node;
    return nullptr;
    }

std::vector<const TArc*> ArcsOf(const CRouteInfo& aNetwork, uint64_t aId)
    {
    std::vector<const TArc*> arcs;
    for (const TArc& arc: aNetwork.Arcs())
        if (arc.id == aId)
            arcs.push_back(&arc);
    return arcs;
    }

const std::vector<uint32_t>& RestrictionsOf(const CRouteInfo& aNetwork, const TArc& aArc)
    {
    static const std::vector<uint32_t> none;
    return aArc.restrictionIndex ? aNetwork.Restrictions()[aArc.restrictionIndex - 1] : none;
    }

FeatureInfo RoadTypeInfo(const CRouteInfo& aNetwork, const TArc& aArc)
    {
    return (*aNetwork.RoadTypes())[aArc.roadValue].routeInfo;
    }

/**
Terrain heights: one 16-bit raster a height, each a single pixel 100 map units square centred on
its point. Array objects cannot be copied, so the cursor makes each anew.
*/
class HeightTiles: public CMapDataBase
    {
    public:
    struct Tile
        {
        Point centre;
        int height;
        };

    explicit HeightTiles(std::vector<Tile> aTiles): m_tiles(std::move(aTiles))
        {
        m_projection = WebMercator();
        m_layers.emplace_back("terrain-height-metres");
        for (const Tile& tile: m_tiles)
            m_extent.Combine(Box(tile));
        }

    class Context: public CMapDataContext
        {
        public:
        explicit Context(const HeightTiles& aTiles): m_owner(aTiles) { }
        bool OnSearch() override
            {
            m_next = m_param.layer == String("terrain-height-metres") ? 0 : m_owner.m_tiles.size();
            return true;
            }
        std::unique_ptr<MapObject> Next() override
            {
            while (m_next < m_owner.m_tiles.size())
                {
                const Tile& tile = m_owner.m_tiles[m_next++];
                if (m_param.clip.Bounds().IsEmpty() || m_param.clip.Bounds().Intersects(Box(tile)))
                    return Make(tile, m_next);
                }
            return nullptr;
            }

        private:
        const HeightTiles& m_owner;
        size_t m_next = 0;
        };

    std::unique_ptr<CMapDataContext> NewContext() override { return std::make_unique<Context>(*this); }

    private:
    static Rect Box(const Tile& aTile)
        {
        return Rect(aTile.centre.x - 50, aTile.centre.y - 50, aTile.centre.x + 51, aTile.centre.y + 51);
        }

    static std::unique_ptr<MapObject> Make(const Tile& aTile, uint64_t aId)
        {
        auto raster = NewArrayMapObject(RefCountedString("terrain-height-metres"), WebMercator(), aId, UserData());
        Bitmap& bitmap = raster->WritableBitmap();
        bitmap = Bitmap(K16BitMonoBitmap, 1, 1, 0, nullptr);
        bitmap.Data()[0] = uint8_t(uint16_t(aTile.height) >> 8);
        bitmap.Data()[1] = uint8_t(aTile.height);
        const Rect box(aTile.centre.x - 50, aTile.centre.y - 50, aTile.centre.x + 50, aTile.centre.y + 50);
        raster->WritableBitmapTransform() = AffineTransform(100, 0, 0, 100, box.min.x, box.min.y);
        Contour& contour = raster->AppendContour();
        contour.SetClosed(true);
        for (const Point& p: { box.min, Point(box.max.x, box.min.y), box.max, Point(box.min.x, box.max.y) })
            contour.AppendPoint(OutlinePoint(p));
        return raster;
        }

    std::vector<Tile> m_tiles;
    };

// Four roads or two that meet at X.
constexpr const char* KCross =
    "..C..\n"
    ".....\n"
    "A.X.B\n"
    ".....\n"
    "..D..\n";

} // namespace

TEST(AStarNetwork, AnEmptyDataBaseListIsRefused)
    {
    EXPECT_EQ(ResultOf([] { Build({ }); }), KErrorInvalidParameter);
    EXPECT_EQ(ResultOf([] { Build({ nullptr }); }), KErrorInvalidParameter);
    }

// A map whose stored route tables are not wanted: the network is built from its roads without
// the tables being looked at.
TEST(AStarNetwork, StoredTablesAreLeftAloneWhenNotWanted)
    {
    class WithTables: public CMemoryMapDataBase
        {
        public:
        using CMemoryMapDataBase::CMemoryMapDataBase;
        InputStream* RouteInfoStream(int aTableId) override
            {
            asked.push_back(aTableId);
            return &stream;
            }
        MemoryInputStream stream { nullptr, 0 };
        std::vector<int> asked;
        };
    CWritableDataBaseParam param;
    param.projection = WebMercator();
    WithTables database(param);
    OnCurveContour road;
    road.AppendPointEvenIfSame(Point(AStarTestMap::KOriginX, AStarTestMap::KOriginY));
    road.AppendPointEvenIfSame(Point(AStarTestMap::KOriginX + 1000, AStarTestMap::KOriginY));
    uint64_t id = 1;
    database.InsertMapObject(MapObjectType::KLine, String("road/test"), road, String(), RoadInfo(10), id, true);
    for (const auto& [useStoredTables, forceBuild]: { std::pair { false, false }, std::pair { true, true } })
        {
        const CRouteInfo network(nullptr, { &database }, useStoredTables, forceBuild, nullptr, nullptr);
        EXPECT_EQ(network.Arcs().size(), 1u);
        EXPECT_TRUE(database.asked.empty());
        }
    }

// Two roads crossing at a shared point: one node there, and each road cut into two arcs.
TEST(AStarNetwork, CrossingRoadsMeetAtOneNode)
    {
    AStarTestMap map(KCross);
    map.AddRoad(20, "AXB");
    map.AddRoad(10, "CXD");
    const auto network = Build(map.DataBases());
    ASSERT_EQ(network->Nodes().size(), 5u);
    ASSERT_EQ(network->Arcs().size(), 4u);
    const CNode* x = NodeAt(*network, map.At('X'));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->arcs.size(), 4u);
    // Sorted by road id, each road's arcs in the order of its points.
    const std::vector<TArc>& arcs = network->Arcs();
    EXPECT_EQ(arcs[0].id, 10u);
    EXPECT_EQ(arcs[0].startNode, NodeAt(*network, map.At('C')));
    EXPECT_EQ(arcs[0].endNode, x);
    EXPECT_EQ(arcs[1].id, 10u);
    EXPECT_EQ(arcs[1].startNode, x);
    EXPECT_EQ(arcs[1].firstPoint, 1u);
    EXPECT_EQ(arcs[2].id, 20u);
    EXPECT_EQ(arcs[3].id, 20u);
    for (const TArc& arc: arcs)
        {
        EXPECT_EQ(arc.pointCount, 2u);
        EXPECT_EQ(arc.dataBase, map.database.get());
        EXPECT_EQ(RoadTypeInfo(*network, arc), RoadInfo(10));
        }
    // The builder leaves each node's index in its cost word.
    for (size_t i = 0; i < network->Nodes().size(); i++)
        EXPECT_EQ(network->Nodes()[i].cost, i);
    EXPECT_FALSE(network->HasGradients());
    EXPECT_FALSE(network->LoadedArea().IsEmpty());
    }

// How nodes fall along one road: a table of roads, each by itself, with the arcs expected as
// point ranges.
TEST(AStarNetwork, NodesAtEndsRepeatedPointsAndReturns)
    {
    struct Case
        {
        const char* name;
        const char* letters;
        /** first point, point count, loop */
        std::vector<std::array<unsigned, 3>> arcs;
        };
    const Case cases[] = {
        { "interior point shared with nothing", "AEB", { { 0, 3, 0 } } },
        { "two identical points", "AEEB", { { 0, 2, 0 }, { 2, 2, 0 } } },
        { "a return to an earlier point", "ABCDBE", { { 0, 2, 0 }, { 1, 4, 1 }, { 4, 2, 0 } } },
        { "a closed ring", "ABCDA", { { 0, 5, 1 } } },
    };
    for (const Case& c: cases)
        {
        AStarTestMap map(
            "A.B.C\n"
            "....D\n"
            "E....\n");
        map.AddRoad(1, c.letters);
        const auto network = Build(map.DataBases());
        ASSERT_EQ(network->Arcs().size(), c.arcs.size()) << c.name;
        for (size_t i = 0; i < c.arcs.size(); i++)
            {
            const TArc& arc = network->Arcs()[i];
            EXPECT_EQ(arc.firstPoint, c.arcs[i][0]) << c.name << " " << i;
            EXPECT_EQ(arc.pointCount, c.arcs[i][1]) << c.name << " " << i;
            EXPECT_EQ(arc.startNode == arc.endNode, c.arcs[i][2] == 1) << c.name << " " << i;
            EXPECT_GT(arc.length, 0u) << c.name << " " << i;
            }
        // A loop stands once in its node's list.
        size_t listed = 0;
        for (const CNode& node: network->Nodes())
            listed += node.arcs.size();
        size_t loops = 0;
        for (const TArc& arc: network->Arcs())
            loops += arc.startNode == arc.endNode;
        EXPECT_EQ(listed, 2 * network->Arcs().size() - loops) << c.name;
        }
    }

// With terrain heights, an interior point higher or lower than both its neighbours is a node.
TEST(AStarNetwork, HeightsMakeNodesAtHighAndLowPoints)
    {
    constexpr int KUnknown = -32768;
    struct Case
        {
        int before;
        int middle;
        int after;
        bool node;
        };
    const Case cases[] = {
        { 100, 120, 110, true },
        { 100, 90, 110, true },
        { 100, 105, 110, false },
        { 100, 110, 110, false },
        { KUnknown, 120, 110, false },
        { 100, KUnknown, 110, false },
        { 100, 120, KUnknown, false },
    };
    AStarTestMap map;
    std::vector<HeightTiles::Tile> tiles;
    const int32_t x = AStarTestMap::KOriginX;
    for (size_t i = 0; i < std::size(cases); i++)
        {
        const int32_t y = AStarTestMap::KOriginY + int32_t(i) * 1000;
        const std::vector<Point> points = { Point(x, y), Point(x + 18000, y), Point(x + 36000, y) };
        map.AddRoad(i + 1, points, RoadInfo(10));
        const int heights[] = { cases[i].before, cases[i].middle, cases[i].after };
        for (size_t j = 0; j < 3; j++)
            if (heights[j] != KUnknown)
                tiles.push_back({ points[j], heights[j] });
        }
    HeightTiles heights(tiles);
    const auto network = Build({ map.database.get(), &heights });
    EXPECT_TRUE(network->HasGradients());
    for (size_t i = 0; i < std::size(cases); i++)
        {
        const Case& c = cases[i];
        const std::vector<const TArc*> arcs = ArcsOf(*network, i + 1);
        ASSERT_EQ(arcs.size(), c.node ? 2u : 1u) << c.before << " " << c.middle << " " << c.after;
        // About 300 m on the ground between neighbours: 20 m up is code 2, 10 m down code 5, and
        // 10 m up over the whole road code 1.
        if (c.node)
            {
            EXPECT_EQ(RoadTypeInfo(*network, *arcs[0]).Gradient(), c.middle > c.before ? 2u : 5u);
            EXPECT_EQ(RoadTypeInfo(*network, *arcs[1]).Gradient(), c.after > c.middle ? 2u : 5u);
            }
        else if (c.before != KUnknown && c.after != KUnknown)
            EXPECT_EQ(RoadTypeInfo(*network, *arcs[0]).Gradient(), 1u) << c.middle;
        else
            EXPECT_EQ(RoadTypeInfo(*network, *arcs[0]).Gradient(), 0u) << c.middle;
        }
    }

TEST(AStarNetwork, TrafficLightsMarkNodesAtExactlyTheirPosition)
    {
    AStarTestMap map(KCross);
    map.AddRoad(1, "AXB");
    map.AddRoad(2, "CXD");
    const Point x = map.At('X');
    const Point a = map.At('A');
    map.AddTrafficLight(100, x);
    map.AddTrafficLight(101, x);                           // a second at the same node
    map.AddTrafficLight(102, Point(a.x + 1, a.y));         // one unit off
    map.AddTrafficLight(103, Point((a.x + x.x) / 2, a.y)); // on the road, where there is no node
    const auto network = Build(map.DataBases());
    ASSERT_EQ(network->Nodes().size(), 5u);
    for (const CNode& node: network->Nodes())
        EXPECT_EQ(node.flags, node.position == x ? CNode::KTrafficLight : 0) << node.position.x << "," << node.position.y;
    }

// Restriction codes come from "_R" two code units each; a mandatory turn (kinds 4 and 6) becomes
// the prohibition of every other turn from its arc (kinds 0 and 2).
TEST(AStarNetwork, MandatoryTurnsBecomeProhibitions)
    {
    AStarTestMap map(KCross);
    map.AddRoad(1, "AX", RoadInfo(10), RestrictionAttribute({ (5 << 3) | 4, 0x59 }));
    map.AddRoad(2, "XB", RoadInfo(10), RestrictionAttribute({ (5 << 3) | 6 }));
    map.AddRoad(3, "CX");
    map.AddRoad(4, "XD", RoadInfo(10), RestrictionAttribute({ (9 << 3) | 1 }));
    const auto network = Build(map.DataBases());
    const TArc& a = *ArcsOf(*network, 1).at(0);
    const TArc& b = *ArcsOf(*network, 2).at(0);
    const TArc& c = *ArcsOf(*network, 3).at(0);
    const TArc& d = *ArcsOf(*network, 4).at(0);
    EXPECT_EQ(RestrictionsOf(*network, a), (std::vector<uint32_t> { 5 << 3, 0x59 }));
    EXPECT_EQ(b.restrictionIndex, 0u);
    EXPECT_EQ(network->Restrictions()[1], std::vector<uint32_t> { 0 });   // the list B had, left holding 0
    EXPECT_EQ(RestrictionsOf(*network, c), (std::vector<uint32_t> { (5 << 3) | 2 }));
    EXPECT_EQ(RestrictionsOf(*network, d), (std::vector<uint32_t> { (9 << 3) | 1, (5 << 3) | 2 }));
    }

// The sharp-turn rule between one-way motorways and links, at a node where A arrives heading east
// and B leaves it at some angle. New ids start above every id of the data: the data's id 11
// (code 0x59) is never taken again.
TEST(AStarNetwork, SharpTurnsBetweenOneWayFastRoadsAreRestricted)
    {
    struct Case
        {
        unsigned typeB;
        bool oneWayB;
        double angleB;
        unsigned shared;
        };
    const Case cases[] = {
        { 1, true, 2.0, 2 },     // the pair both ways round
        { 1, true, 1.0, 0 },
        { 1, true, -2.0, 2 },
        { 0, true, 2.0, 2 },
        { 3, true, 2.0, 2 },
        { 5, true, 2.0, 2 },
        { 1, false, 2.0, 0 },
        { 2, true, 2.0, 0 },     // a trunk road itself is not one of them
        { 7, true, 2.0, 0 },
    };
    for (const Case& k: cases)
        {
        AStarTestMap map;
        const Point x(AStarTestMap::KOriginX, AStarTestMap::KOriginY);
        const Point west(x.x - 3200, x.y);
        const Point b(x.x + int32_t(std::lround(3200 * std::cos(k.angleB))), x.y + int32_t(std::lround(3200 * std::sin(k.angleB))));
        map.AddRoad(1, { west, x }, RoadInfo(0, true));
        map.AddRoad(2, { x, b }, RoadInfo(k.typeB, k.oneWayB));
        map.AddRoad(3, { Point(x.x, x.y + 90000), Point(x.x + 100, x.y + 90000) }, RoadInfo(10), RestrictionAttribute({ 0x59 }));
        const auto network = Build(map.DataBases());
        const std::vector<uint32_t>& listA = RestrictionsOf(*network, *ArcsOf(*network, 1).at(0));
        const std::vector<uint32_t>& listB = RestrictionsOf(*network, *ArcsOf(*network, 2).at(0));
        unsigned shared = 0;
        for (const uint32_t code: listA)
            {
            EXPECT_EQ(code & 7, 3u);
            EXPECT_GT(code >> 3, 11u);
            shared += unsigned(std::count(listB.begin(), listB.end(), code));
            }
        EXPECT_EQ(shared, k.shared) << k.typeB << " " << k.angleB;
        // A's pairing with itself at each of its two nodes, each id twice.
        std::map<uint32_t, int> counts;
        for (const uint32_t code: listA)
            counts[code]++;
        int twice = 0;
        for (const auto& [code, count]: counts)
            twice += count == 2;
        EXPECT_EQ(twice, 2) << k.typeB << " " << k.angleB;
        }
    }

// "_R" holds two code units a code, fifteen bits in each above a lowest bit that is not used.
TEST(AStarNetwork, RestrictionCodesAreDecodedFromPairsOfCodeUnits)
    {
    struct Case
        {
        std::u16string units;
        std::vector<uint32_t> codes;
        };
    const Case cases[] = {
        { u"\u0001\u00B3", { 0x59 } },                   // id 11, kind 1
        { u"\u0001\u00B2", { 0x59 } },
        { u"\u0003\u0001", { 0x8000 } },
        { u"\uFFFF\uFFFF", { 0x3FFFFFFF } },
        { u"\u0101\u0203\u0405", { 0x400101 } },        // a lone last unit is left out
        { u"\u0001", { } },
        { u"", { } },
    };
    AStarTestMap map("A.B\n");
    map.AddRoad(1, "AB");
    auto network = Build(map.DataBases());
    for (const Case& c: cases)
        {
        CBasicMapObject road(RefCountedString("road/test"), MapObjectType::KLine, WebMercator(), 1, 0);
        road.SetStringAttribute(String("_R"), String(c.units.c_str(), unsigned(c.units.size())));
        const uint32_t index = network->RestrictionIndex(road);
        if (c.codes.empty())
            {
            EXPECT_EQ(index, 0u);
            continue;
            }
        ASSERT_EQ(index, network->Restrictions().size());
        EXPECT_EQ(network->Restrictions().back(), c.codes) << c.codes[0];
        }
    }

// Restrictions added, changed and deleted one arc at a time.
TEST(AStarNetwork, RestrictionListsChangeArcByArc)
    {
    AStarTestMap map("A.B\n");
    map.AddRoad(1, "AB");
    auto network = Build(map.DataBases());
    TArc& arc = network->Arcs().at(0);
    ASSERT_EQ(arc.restrictionIndex, 0u);
    network->DeleteRestriction(arc, 0x10);   // no list: nothing happens
    network->ChangeRestriction(arc, 0x10, 0x18);
    EXPECT_TRUE(network->Restrictions().empty());
    network->AddRestriction(arc, 0x10);
    network->AddRestriction(arc, 0x21);
    ASSERT_EQ(arc.restrictionIndex, 1u);
    network->ChangeRestriction(arc, 0x10, 0x18);
    network->ChangeRestriction(arc, 0x77, 0x18);
    EXPECT_EQ(RestrictionsOf(*network, arc), (std::vector<uint32_t> { 0x18, 0x21 }));
    network->DeleteRestriction(arc, 0x77);
    network->DeleteRestriction(arc, 0x18);
    EXPECT_EQ(RestrictionsOf(*network, arc), std::vector<uint32_t> { 0x21 });
    network->DeleteRestriction(arc, 0x21);
    EXPECT_EQ(arc.restrictionIndex, 0u);
    EXPECT_EQ(network->Restrictions()[0], std::vector<uint32_t> { 0 });
    network->AddRestriction(arc, 0x30);
    EXPECT_EQ(arc.restrictionIndex, 2u);
    }

// SQLite maps and GPX hand out on-curve points in the form that may hold curves: their roads build
// the network that the same roads of plain points build, repeated points and point indexes kept.
TEST(AStarNetwork, OnCurvePointsInTheFormOfCurvesBuildAsPlainPoints)
    {
    const Point o(AStarTestMap::KOriginX, AStarTestMap::KOriginY);
    const std::vector<std::vector<Point>> roads { { o, Point(o.x + 3200, o.y), Point(o.x + 3200, o.y), Point(o.x + 3200, o.y + 3200) },
                                                  { Point(o.x + 3200, o.y - 3200), Point(o.x + 3200, o.y) } };
    AStarTestMap plain;
    TestDataBase curveForm;
    for (size_t i = 0; i < roads.size(); i++)
        {
        plain.AddRoad(i + 1, roads[i], RoadInfo(10));
        auto road = std::make_unique<CBasicMapObject>(RefCountedString("road/test"), MapObjectType::KLine, WebMercator(), i + 1, 0);
        Contour& contour = road->AppendContour();
        for (const Point& p: roads[i])
            contour.AppendPointEvenIfSame(OutlinePoint(p));
        road->SetFeatureInfo(RoadInfo(10));
        curveForm.Add(std::move(road));
        }
    const auto expected = Build(plain.DataBases());
    const auto network = Build({ &curveForm });
    ASSERT_EQ(network->Arcs().size(), expected->Arcs().size());
    EXPECT_EQ(network->Arcs().size(), 3u);
    for (size_t i = 0; i < expected->Arcs().size(); i++)
        {
        const TArc& arc = network->Arcs()[i];
        const TArc& want = expected->Arcs()[i];
        EXPECT_EQ(std::tuple(arc.id, arc.firstPoint, arc.pointCount, arc.length, arc.startNode->position, arc.endNode->position),
                  std::tuple(want.id, want.firstPoint, want.pointCount, want.length, want.startNode->position, want.endNode->position)) << i;
        }
    }

TEST(AStarNetwork, ARoadOfCurvesIsAnInvalidOutline)
    {
    AStarTestMap map;
    Contour curve;
    const Point o(AStarTestMap::KOriginX, AStarTestMap::KOriginY);
    curve.AppendPoint(OutlinePoint(o));
    curve.AppendPoint(OutlinePoint(o.x + 100, o.y + 100, PointType::KQuadraticControl));
    curve.AppendPoint(OutlinePoint(o.x + 200, o.y));
    uint64_t id = 1;
    map.database->InsertMapObject(MapObjectType::KLine, String("road/test"), curve, String(), RoadInfo(10), id, true);
    EXPECT_EQ(ResultOf([&] { Build(map.DataBases()); }), KErrorInvalidOutline);
    }

// A clip outside every road leaves the network empty, not the whole map loaded.
TEST(AStarNetwork, TheClipLimitsTheRoads)
    {
    AStarTestMap map(
        "A.B\n"
        "...\n"
        "C.D\n");
    map.AddRoad(1, "AB");
    map.AddRoad(2, "CD");
    const Rect top(map.At('A').x - 10, map.At('A').y - 10, map.At('B').x + 10, map.At('B').y + 10);
    EXPECT_EQ(Build(map.DataBases(), &top)->Arcs().size(), 1u);
    const Rect away(0, 0, 100, 100);
    const auto empty = Build(map.DataBases(), &away);
    EXPECT_TRUE(empty->Nodes().empty());
    EXPECT_TRUE(empty->Arcs().empty());
    EXPECT_EQ(Build(map.DataBases())->Arcs().size(), 2u);
    }

// OpenStreetMap's roads of Gothenburg: nodes exactly where roads end or share a point, every arc
// on both its nodes' lists, arcs in id order, every road covered end to end by its own arcs, whose
// lengths add up to the road's length on the ellipsoid, and turn restrictions (the data has none
// of its own) only on one-way motorways and fast links, which the sharp-turn rule gives one at
// least for each of their ends.
TEST(AStarNetwork, GothenburgRoadsMakeAConsistentNetwork)
    {
    const std::unique_ptr<CMemoryMapDataBase> map = OsmNetworkMemoryMap();
    const auto network = Build({ map.get() });
    const std::vector<std::unique_ptr<MapObject>> roads = OsmNetworkObjects(WebMercator());

    std::map<Point, int, bool (*)(const Point&, const Point&)> uses([](const Point& aA, const Point& aB)
        {
        return aA.x < aB.x || (aA.x == aB.x && aA.y < aB.y);
        });
    size_t lines = 0;
    for (const std::unique_ptr<MapObject>& road: roads)
        {
        if (road->Type() != MapObjectType::KLine)
            continue;
        lines++;
        const ContourView points = road->ContourByIndex(0);
        for (unsigned i = 0; i < points.Points(); i++)
            uses[points.Point(i).ToPoint()] += i == 0 || i + 1 == points.Points() ? 2 : 1;
        }
    std::set<Point, decltype(uses.key_comp())> nodePositions(uses.key_comp());
    for (const auto& [position, count]: uses)
        if (count > 1)
            nodePositions.insert(position);
    ASSERT_EQ(network->Nodes().size(), nodePositions.size());
    for (const CNode& node: network->Nodes())
        EXPECT_EQ(nodePositions.count(node.position), 1u);
    EXPECT_GT(network->Arcs().size(), lines);

    const std::vector<TArc>& arcs = network->Arcs();
    EXPECT_TRUE(std::is_sorted(arcs.begin(), arcs.end(), [](const TArc& aA, const TArc& aB) { return aA.id < aB.id; }));
    size_t listed = 0;
    for (const CNode& node: network->Nodes())
        {
        listed += node.arcs.size();
        for (size_t i = 0; i < node.arcs.size(); i++)
            ASSERT_TRUE(node.arcs[i]->startNode == &node || node.arcs[i]->endNode == &node);
        }
    size_t loops = 0;
    for (const TArc& arc: arcs)
        {
        loops += arc.startNode == arc.endNode;
        for (const CNode* end: { arc.startNode, arc.endNode })
            {
            unsigned found = 0;
            for (size_t i = 0; i < end->arcs.size(); i++)
                found += end->arcs[i] == &arc;
            ASSERT_EQ(found, 1u);
            }
        }
    EXPECT_EQ(listed, 2 * arcs.size() - loops);

    size_t fastOneWays = 0;
    for (const TArc& arc: arcs)
        {
        const FeatureInfo info = RoadTypeInfo(*network, arc);
        const unsigned type = unsigned(info.Type());
        const bool fastOneWay = info.Route() && info.OneWay() && (type == 0 || type == 1 || type == 3 || type == 5);
        fastOneWays += fastOneWay;
        const std::vector<uint32_t>& codes = RestrictionsOf(*network, arc);
        EXPECT_EQ(codes.size() >= 2, fastOneWay) << arc.id;
        for (const uint32_t code: codes)
            EXPECT_EQ(code & 7, 3u) << arc.id;
        }
    EXPECT_GT(fastOneWays, 100u);

    for (const std::unique_ptr<MapObject>& road: roads)
        {
        if (road->Type() != MapObjectType::KLine)
            continue;
        const ContourView points = road->ContourByIndex(0);
        const auto first = std::lower_bound(arcs.begin(), arcs.end(), road->Id(), [](const TArc& aArc, uint64_t aId) { return aArc.id < aId; });
        ASSERT_TRUE(first != arcs.end() && first->id == road->Id()) << road->Id();
        // The arcs of a road run along its points in order, each from where the last ended (or
        // from the next point when the two are equal), from its first point to its last.
        unsigned next = 0;
        double length = 0;
        unsigned count = 0;
        for (auto arc = first; arc != arcs.end() && arc->id == road->Id(); ++arc)
            {
            if (arc->firstPoint != next)
                {
                ASSERT_EQ(arc->firstPoint, next + 1) << road->Id();
                ASSERT_EQ(points.Point(next), points.Point(next + 1)) << road->Id();
                }
            ASSERT_GE(arc->pointCount, 2u);
            next = arc->firstPoint + arc->pointCount - 1;
            EXPECT_EQ(arc->startNode->position, points.Point(arc->firstPoint).ToPoint());
            EXPECT_EQ(arc->endNode->position, points.Point(next).ToPoint());
            length += arc->length;
            count++;
            }
        ASSERT_EQ(next, points.Points() - 1) << road->Id();
        // Each arc's length is rounded to the metre.
        double want = 0;
        road->GetSphericalAreaAndLength(*WebMercator(), nullptr, &want);
        EXPECT_LE(std::abs(length - want), 0.5 * count + 1e-6) << road->Id();
        }
    }

// The cost of an arc: the weight of its road type for its direction times its length, agreeing
// with the profile's full cost function, impassable where that is closed.
TEST(AStarNetwork, AddArcCostPricesEachDirection)
    {
    AStarTestMap map("A...B...C...D\n");
    map.AddRoad(1, "AB");
    map.AddRoad(2, "BC", RoadInfo(10, true));
    map.AddRoad(3, "CD", FeatureInfo::FromWord(RoadInfo(10).Word() | FeatureInfo::KMotorVehiclesRestrictedFlag));
    const auto network = Build(map.DataBases());
    const Router::TProfileInternal profile(RouteProfile(RouteProfileType::KCar), nullptr, network->RoadTypes());
    const TArc& ab = *ArcsOf(*network, 1).at(0);
    const TArc& bc = *ArcsOf(*network, 2).at(0);
    const TArc& cd = *ArcsOf(*network, 3).at(0);
    const auto& types = *network->RoadTypes();
    auto full = [&](const TArc& aArc, const CNode* aFrom, bool aAllowRestricted)
        {
        return profile.ArcCost(nullptr, types[network->RoadTypeIndex(aArc, aFrom)], aArc.length, aAllowRestricted, true);
        };
    EXPECT_NE(network->RoadTypeIndex(bc, bc.endNode), bc.roadValue);
    EXPECT_EQ(network->RoadTypeIndex(bc, bc.endNode), types[bc.roadValue].reverseIndex);

    constexpr Router::TRouteCost KNone = Router::KImpassable;
    struct Case
        {
        const TArc* arc;
        bool forward;
        bool allowRestricted;
        Router::TRouteCost start;
        bool passable;
        };
    const Case cases[] = {
        { &ab, true, false, 0, true },
        { &ab, false, false, 1000, true },
        { &bc, true, false, 0, true },
        { &bc, false, false, 0, false },       // against the one-way
        { &cd, true, false, 0, false },        // closed to cars unless the far node is authorised
        { &ab, true, false, KNone - 5, false }, // the sum overflows
        };
    for (const Case& k: cases)
        {
        const CNode* from = k.forward ? k.arc->startNode : k.arc->endNode;
        Router::TRouteCost cost = k.start;
        network->AddArcCost(cost, profile, *k.arc, from, k.allowRestricted);
        if (!k.passable)
            {
            EXPECT_EQ(cost, KNone) << k.arc->id << " " << k.forward;
            continue;
            }
        const Router::TRouteCost want = full(*k.arc, from, k.allowRestricted);
        ASSERT_NE(want, KNone);
        EXPECT_GT(want, 0u);
        EXPECT_EQ(cost, k.start + want) << k.arc->id << " " << k.forward;
        }
    // Where it may be used, the restricted road costs what the same road does without the restriction.
    Router::TRouteCost restricted = 0;
    network->AddArcCost(restricted, profile, cd, cd.startNode, true);
    Router::TRouteCost plain = 0;
    network->AddArcCost(plain, profile, ab, ab.startNode, false);
    ASSERT_EQ(cd.length, ab.length);
    EXPECT_EQ(restricted, plain);

    // Limits set while the program runs: a closure of one direction, and a lower speed.
    auto dynamic = std::make_shared<Router::CDynamicRoutingInfo>(nullptr);
    dynamic->AddSpeedLimit(1, std::vector<Router::TArcAndDirection> { { &ab, true } }, 0, 0);
    dynamic->AddSpeedLimit(2, std::vector<Router::TArcAndDirection> { { &bc, true } }, 5, 0);
    const Router::TProfileInternal limited(RouteProfile(RouteProfileType::KCar), dynamic, network->RoadTypes());
    Router::TRouteCost closed = 0;
    network->AddArcCost(closed, limited, ab, ab.startNode, false);
    EXPECT_EQ(closed, KNone);
    Router::TRouteCost open = 0;
    network->AddArcCost(open, limited, ab, ab.endNode, false);
    EXPECT_EQ(open, full(ab, ab.endNode, false));
    Router::TRouteCost slow = 0;
    network->AddArcCost(slow, limited, bc, bc.startNode, false);
    EXPECT_NE(slow, KNone);
    EXPECT_GT(slow, full(bc, bc.startNode, false));
    }
