// Route tables 10 and 12: read from real map files whose table bytes come from the independent
// encoder of tests/support (astar_table_bytes.h), and written by the engine and read back, down to
// the OpenStreetMap roads of Gothenburg.
#include "routing/algorithms/astar_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <queue>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "mapdata/feature_info.h"
#include "mapdata/database/writable_database_param.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "mapdata/writable/memory_map_database.h"
#include "routing/profile_internal.h"
#include "routing/road_type.h"
#include "routing/route_profile.h"
#include "support/astar_table_bytes.h"
#include "support/astar_table_database.h"
#include "support/map_file_writer.h"
#include "support/osm_network.h"
#include "support/projections.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineCore::AStar;
using namespace HalvorineTest;

namespace {

const uint32_t KResidential = FeatureInfo(FeatureType(10)).Word();
const uint32_t KOneWayMotorway = FeatureInfo(FeatureType(0)).Word() | FeatureInfo::KOneWayFlag;
const uint32_t KTrafficSignals = FeatureInfo(LetterFeatureType("trf")).Word();

// Every test that reads stored tables builds its network here, passing true as the third argument.
// The Gothenburg tests build from plain roads and pass false there.
std::unique_ptr<CRouteInfo> ReadNetwork(CMapDataBase& aDataBase)
    {
    return std::make_unique<CRouteInfo>(nullptr, std::vector<CMapDataBase*> { &aDataBase }, true, false, nullptr, nullptr);
    }

/**
A binary map file with route tables made once the ids of its objects are known: the file is
written twice, and the route tables, laid out after the layers, leave the ids where they were.
*/
class TableMap
    {
    public:
    // Writes a draft of the file so that aTables can look object ids up in its layout. It then
    // encodes the tables with the independent encoder, writes the file again with those bytes and
    // checks that every layer kept its ids. Finally it opens the result as a type 1 database
    // reading from memory.
    TableMap(MapFileDescription aMap, const std::function<AStarTables(const MapFileLayout&)>& aTables, bool aWithTable12)
        {
        if (!aMap.projection)
            aMap.projection = MapFileProjection();
        // The draft carries the route tables it will have, still empty, so that its layout matches
        // the final file everywhere but in the table bytes.
        aMap.routeTables = { MapFileRouteTable(10) };
        if (aWithTable12)
            aMap.routeTables.emplace_back(12);
        const MapFile draft = WriteMapFile(aMap);
        // Callers that refer to real roads take their ids from this layout with
        // MapFileObjectRef::InLayer.
        const AStarTables tables = aTables(draft.layout);
        aMap.routeTables[0].bytes = AStarTableBytes::Table10(tables);
        if (aWithTable12)
            aMap.routeTables[1].bytes = AStarTableBytes::Table12(tables);
        MapFile file = WriteMapFile(aMap);
        // If an id moved, any arc naming its road by id would point at the wrong object or none,
        // so each layer's full id list is compared.
        for (size_t layer = 0; layer < draft.layout.layers.size(); layer++)
            EXPECT_EQ(file.layout.layers[layer].full.ids, draft.layout.layers[layer].full.ids);
        // The stream reads straight from m_bytes, so the buffer is kept as a member. Moving a
        // vector keeps its heap storage, so data() is taken after the move.
        m_bytes = std::move(file.bytes);
        db = std::make_unique<CType1MapDataBase>(std::make_unique<MemoryInputStream>(m_bytes.data(), int64_t(m_bytes.size())));
        }
    // For tables that name no real object; the lambda holds aTables by reference, which is safe
    // because the delegated constructor calls it before returning.
    TableMap(MapFileDescription aMap, const AStarTables& aTables, bool aWithTable12):
        TableMap(std::move(aMap), [&](const MapFileLayout&) { return aTables; }, aWithTable12) { }

    // Opened over m_bytes.
    std::unique_ptr<CType1MapDataBase> db;

    private:
    std::vector<uint8_t> m_bytes;
    };

// One "road" layer holding one line from (0, 0) to (3200, 0), the span of the first two nodes of
// the table sets below; tables that need a real road id use InLayer(0, 0).
MapFileDescription MapOfVersion(uint16_t aMajor, uint16_t aMinor)
    {
    MapFileDescription map;
    map.majorVersion = aMajor;
    map.minorVersion = aMinor;
    map.layers.emplace_back("road").full.objects.push_back(MapFileObject::Line({ { 0, 0 }, { 3200, 0 } }));
    return map;
    }

/**
Three nodes. Node 0 stores an arc to node 1 (id 30) that node 1 stores again, and an arc to node 2
(id 10) that node 2 stores again; node 1 stores a loop (id 20). Node 1 has a traffic light; the
arc to node 1 is a one-way road whose type has a weight limit.
*/
AStarTables ThreeNodes()
    {
    AStarTables tables;
    // Arc fields, in the order the first test's Expected table confirms: other node, length,
    // feature word, id, first point, point count, start angle, end angle, restriction index.
    const AStarTableArc toOne { 1, 100, KResidential | FeatureInfo::KOneWayFlag, 30, 0, 2, 0.0f, 0.25f, 1 };
    const AStarTableArc toTwo { 2, 150, KResidential, 10, 3, 5, 0.5f, 1.5f, 0 };
    // Both ends store the arcs to nodes 1 and 2, giving five records for three arcs; the reader
    // makes one arc of each pair.
    AStarTableArc atOne = toOne;
    atOne.otherNode = 0;
    AStarTableArc atTwo = toTwo;
    atTwo.otherNode = 0;
    // The loop's other node is its own node, and it is stored only once.
    const AStarTableArc loop { 1, 40, KResidential, 20, 0, 4, 1.0f, -2.0f, 0 };
    tables.nodes = { { 0, 0, { toOne, toTwo } }, { 3200, 0, { atOne, loop } }, { 3200, 3200, { atTwo } } };
    // A restriction code carries an id above its three low bits; here id 7 with kind 1. With this
    // single list, the restriction index 1 of toOne is accepted, while 2 is refused in
    // DamagedTablesAreRefused.
    tables.restrictions = { { (7 << 3) | 1 } };
    tables.trafficLights = { 1 };
    // Counts arcs, not records: 3 although five records are stored.
    tables.arcCount = 3;
    tables.withRoadTypes = true;
    // Types 1 and 2 name each other as reverse, differing only in the backward flag, while type 0
    // is its own reverse. StoredArcs relies on these pairs when it turns arcs round.
    AStarTableRoadType limited { KResidential | FeatureInfo::KOneWayFlag, 2, { 7.5f }, 0 };
    AStarTableRoadType reverse { KResidential | FeatureInfo::KOneWayFlag | FeatureInfo::KBackwardFlag, 1, { 7.5f }, 0 };
    tables.roadTypes = { { KResidential, 0, { }, 0 }, limited, reverse };
    // Given in the order arcs first appear in table 10, not by id. toOne, stored first, gets type
    // 1, which the first test expects on arc 30 even though the network sorts it last.
    tables.arcRoadTypes = { 1, 0, 0 };
    return tables;
    }

/** Two nodes, one restriction list, one arc along road 5, a light at node 1, one road type. */
AStarTables TwoNodes()
    {
    // Arc id 5 runs from node 0 to node 1 with restriction index 1. TableWithoutAKnownEnd adds a
    // road with id 5 so this arc has a road to find.
    AStarTables tables;
    tables.nodes = { { 0, 0, { { 1, 100, KResidential, 5, 0, 2, 0.0f, 0.0f, 1 } } }, { 3200, 0, { } } };
    tables.restrictions = { { (3 << 3) | 1 } };
    tables.trafficLights = { 1 };
    tables.arcCount = 1;
    tables.withRoadTypes = true;
    tables.roadTypes = { { KResidential, 0 } };
    tables.arcRoadTypes = { 0 };
    return tables;
    }

// Throws rather than returning end(), so a missing id fails the test at once; gtest reports the
// exception instead of the test dereferencing end().
const TArc& ArcWithId(const CRouteInfo& aNetwork, uint64_t aId)
    {
    const auto found = std::find_if(aNetwork.Arcs().begin(), aNetwork.Arcs().end(), [&](const TArc& arc) { return arc.id == aId; });
    if (found == aNetwork.Arcs().end())
        throw std::out_of_range("no arc with that id");
    return *found;
    }

// One entry per node, in node order, masked to the light bit so that other node flags never make
// two networks differ.
std::vector<uint8_t> LightFlags(const CRouteInfo& aNetwork)
    {
    std::vector<uint8_t> flags;
    for (const CNode& node: aNetwork.Nodes())
        flags.push_back(node.flags & CNode::KTrafficLight);
    return flags;
    }

// Points the angle the other way while staying within plus or minus pi. For example, 0.25 becomes
// 0.25 − π ≈ −2.89 and −2.0 becomes −2.0 + π ≈ 1.14.
float TurnedRound(float aAngle)
    {
    return float(aAngle < 0 ? aAngle + std::numbers::pi : aAngle - std::numbers::pi);
    }

using ArcKey = std::tuple<uint64_t, uint32_t, uint32_t, size_t, size_t, uint32_t, uint32_t, uint32_t, float, float>;

/**
The arcs as stored tables give them back: each from the lower index of its nodes, turned round
with the reverse road type where it started at the higher one.
*/
std::vector<ArcKey> StoredArcs(const CRouteInfo& aNetwork, size_t* aReversed = nullptr)
    {
    // Node indexes come from pointer differences into each network's own node array, so two
    // networks compare by index and not by address.
    std::vector<ArcKey> keys;
    const CNode* nodes = aNetwork.Nodes().data();
    for (const TArc& arc: aNetwork.Arcs())
        {
        const size_t start = size_t(arc.startNode - nodes);
        const size_t end = size_t(arc.endNode - nodes);
        // Loops, where start equals end, stay as they are.
        if (start <= end)
            keys.emplace_back(arc.id, arc.firstPoint, arc.pointCount, start, end, arc.length, arc.restrictionIndex, arc.roadValue,
                              arc.startAngle, arc.endAngle);
        else
            {
            // An arc from node 5 to node 2 with angles (0.25, −2.0) becomes 2→5 with angles (1.14,
            // −2.89), and its road value becomes its type's reverse index.
            keys.emplace_back(arc.id, arc.firstPoint, arc.pointCount, end, start, arc.length, arc.restrictionIndex,
                              (*aNetwork.RoadTypes())[arc.roadValue].reverseIndex, TurnedRound(arc.endAngle),
                              TurnedRound(arc.startAngle));
            if (aReversed)
                ++*aReversed;
            }
        }
    // Sorting makes the comparison ignore arc order, which the writer and the reader need not
    // keep.
    std::sort(keys.begin(), keys.end());
    return keys;
    }

/** What reading the engine's tables must give back of the network they were written from. */
void ExpectReadAsWritten(const CRouteInfo& aWritten, const CRouteInfo& aRead)
    {
    // Positions are asserted, not expected, because once one node is off, every later index
    // comparison is meaningless.
    ASSERT_EQ(aRead.Nodes().size(), aWritten.Nodes().size());
    for (size_t i = 0; i < aRead.Nodes().size(); i++)
        {
        const CNode& read = aRead.Nodes()[i];
        const CNode& written = aWritten.Nodes()[i];
        ASSERT_EQ(read.position, written.position) << i;
        EXPECT_EQ(read.longitude, written.longitude) << i;
        EXPECT_EQ(read.latitude, written.latitude) << i;
        // Only the number of arcs per node is compared here; which arcs they are is checked
        // through StoredArcs.
        EXPECT_EQ(read.arcs.size(), written.arcs.size()) << i;
        }
    EXPECT_EQ(LightFlags(aRead), LightFlags(aWritten));
    ASSERT_TRUE(aRead.RoadTypes() && aWritten.RoadTypes());
    ASSERT_EQ(aRead.RoadTypes()->size(), aWritten.RoadTypes()->size());
    for (size_t k = 0; k < aRead.RoadTypes()->size(); k++)
        {
        EXPECT_TRUE((*aRead.RoadTypes())[k] == (*aWritten.RoadTypes())[k]) << k;
        // reverseIndex is compared on its own because StoredArcs depends on it to match turned
        // arcs.
        EXPECT_EQ((*aRead.RoadTypes())[k].reverseIndex, (*aWritten.RoadTypes())[k].reverseIndex) << k;
        }
    EXPECT_EQ(StoredArcs(aRead), StoredArcs(aWritten));
    // The lists come back as written; the sharp-turn rule may append to them once more.
    ASSERT_GE(aRead.Restrictions().size(), aWritten.Restrictions().size());
    // Each written list must be a prefix of the read list at the same index. std::equal over the
    // written range is in bounds because the read size was asserted first, and read lists beyond
    // the written count go unchecked.
    for (size_t k = 0; k < aWritten.Restrictions().size(); k++)
        {
        const std::vector<uint32_t>& read = aRead.Restrictions()[k];
        const std::vector<uint32_t>& written = aWritten.Restrictions()[k];
        ASSERT_GE(read.size(), written.size()) << k;
        EXPECT_TRUE(std::equal(written.begin(), written.end(), read.begin())) << k;
        }
    }

} // namespace

TEST(AStarTables, BothTablesGiveNodesLightsRoadTypesAndArcs)
    {
    MapFileDescription map = MapOfVersion(8, 4);
    // Flag bit 2 here is the one HasGradients reports below.
    map.flags = 2;  // route data has gradients
    const TableMap file(map, ThreeNodes(), true);
    const std::unique_ptr<CRouteInfo> network = ReadNetwork(*file.db);

    ASSERT_EQ(network->Nodes().size(), 3u);
    const std::vector<Point> positions { { 0, 0 }, { 3200, 0 }, { 3200, 3200 } };
    for (size_t i = 0; i < 3; i++)
        {
        const CNode& node = network->Nodes()[i];
        EXPECT_EQ(node.position, positions[i]);
        // The reader must give exactly the float narrowing of the database's own conversion, not
        // merely something close to it.
        const Point2<double> degrees = file.db->MapCoordinatesToDegrees(Point2<double>(positions[i].x, positions[i].y));
        EXPECT_EQ(node.longitude, float(degrees.x));
        EXPECT_EQ(node.latitude, float(degrees.y));
        }
    EXPECT_EQ(LightFlags(*network), (std::vector<uint8_t> { 0, CNode::KTrafficLight, 0 }));
    EXPECT_TRUE(network->HasGradients());

    // One arc per stored pair of records, from the lower-index node; the loop once; sorted by id.
    ASSERT_EQ(network->Arcs().size(), 3u);
    EXPECT_EQ(network->Arcs()[0].id, 10u);
    EXPECT_EQ(network->Arcs()[1].id, 20u);
    EXPECT_EQ(network->Arcs()[2].id, 30u);
    const CNode* nodes = network->Nodes().data();
    // One row per arc; start and end are node indexes, and roadType is the road value that indexes
    // RoadTypes().
    struct Expected { uint64_t id; size_t start; size_t end; uint32_t length; uint32_t roadType; uint32_t first; uint32_t count;
                      float startAngle; float endAngle; uint32_t restriction; };
    const Expected expected[] =
        {
        { 10, 0, 2, 150, 0, 3, 5, 0.5f, 1.5f, 0 },
        { 20, 1, 1, 40, 0, 0, 4, 1.0f, -2.0f, 0 },
        { 30, 0, 1, 100, 1, 0, 2, 0.0f, 0.25f, 1 },
        };
    for (const Expected& e: expected)
        {
        const TArc& arc = ArcWithId(*network, e.id);
        EXPECT_EQ(arc.startNode, nodes + e.start) << e.id;
        EXPECT_EQ(arc.endNode, nodes + e.end) << e.id;
        EXPECT_EQ(std::make_tuple(arc.length, arc.roadValue, arc.firstPoint, arc.pointCount, arc.startAngle, arc.endAngle,
                                  arc.restrictionIndex),
                  std::make_tuple(e.length, e.roadType, e.first, e.count, e.startAngle, e.endAngle, e.restriction)) << e.id;
        // Each arc refers to the database it was read from, with no temporary contour.
        EXPECT_EQ(arc.dataBase, file.db.get()) << e.id;
        EXPECT_EQ(arc.temporaryContour, nullptr) << e.id;
        }
    // Node 1 lists the arc from node 0 and the loop once each, giving 2; node 2 lists only the arc
    // from node 0.
    EXPECT_EQ(nodes[0].arcs.size(), 2u);
    EXPECT_EQ(nodes[1].arcs.size(), 2u);
    EXPECT_EQ(nodes[2].arcs.size(), 1u);

    ASSERT_TRUE(network->RoadTypes());
    ASSERT_EQ(network->RoadTypes()->size(), 3u);
    const Router::TExtendedRoadType& limited = (*network->RoadTypes())[1];
    EXPECT_EQ(limited.routeInfo.Word(), KResidential | FeatureInfo::KOneWayFlag);
    EXPECT_EQ(limited.reverseIndex, 2u);
    EXPECT_EQ(limited.maxWeight, 7.5f);
    // Compared in full here, unlike ExpectReadAsWritten, so nothing may have been appended to
    // these lists.
    EXPECT_EQ(network->Restrictions(), (std::vector<std::vector<uint32_t>> { { (7 << 3) | 1 } }));
    }

// Without road types in table 12 every arc's road is loaded to find its type, and without table
// 12 at all the traffic lights are the signals standing exactly on nodes.
TEST(AStarTables, RoadTypesFromRoadsAndLightsFromSignalsWithoutTheirTable)
    {
    MapFileDescription map = MapOfVersion(8, 4);
    // Layer 0 then holds the two roads, whose ids the tables refer to, and layer 1 holds the
    // signals.
    map.layers.clear();
    MapFileLayer& roads = map.layers.emplace_back("road/residential");
    MapFileObject& limited = roads.full.objects.emplace_back(MapFileObject::Line({ { 0, 0 }, { 3200, 0 } }));
    limited.featureInfo = KResidential | FeatureInfo::KOtherAccessRestrictedFlag;
    // The explicit length of 27 covers the whole literal, including the part after the embedded
    // NUL that a plain const char* would cut off; the 7.5 expected as maxWeight comes from here.
    limited.attributes = std::string("Weak Bridge\0_maxweight=7.5", 27);
    roads.full.objects.emplace_back(MapFileObject::Line({ { 0, 0 }, { 0, 3200 } })).featureInfo = KResidential;
    MapFileLayer& signals = map.layers.emplace_back("amenity/minor");
    signals.full.objects.emplace_back(MapFileObject::Point(3200, 0)).featureInfo = KTrafficSignals;
    // One unit off node 2 at (0, 3200), so an inexact match would wrongly light node 2.
    signals.full.objects.emplace_back(MapFileObject::Point(1, 3200)).featureInfo = KTrafficSignals;

    // Gives arcs no road types and puts the stored light on node 2, where no signal stands
    // exactly, so each case shows which source supplied the light.
    auto tables = [](const MapFileLayout& aLayout)
        {
        AStarTables t;
        const uint64_t a = aLayout.Id(MapFileObjectRef::InLayer(0, 0));
        const uint64_t b = aLayout.Id(MapFileObjectRef::InLayer(0, 1));
        t.nodes = { { 0, 0, { { 1, 100, KResidential | FeatureInfo::KOtherAccessRestrictedFlag, a, 0, 2 }, { 2, 100, KResidential, b, 0, 2 } } },
                    { 3200, 0, { } }, { 0, 3200, { } } };
        t.trafficLights = { 2 };
        t.arcCount = 2;
        return t;
        };
    struct Case { bool table12; std::vector<uint8_t> lights; };
    const Case cases[] =
        {
        { false, { 0, CNode::KTrafficLight, 0 } },      // the signal on node 1; the one a unit off node 2 counts for nothing
        { true, { 0, 0, CNode::KTrafficLight } },       // table 12 ends after its lights
        };
    for (const Case& c: cases)
        {
        const TableMap file(map, tables, c.table12);
        const std::unique_ptr<CRouteInfo> network = ReadNetwork(*file.db);
        EXPECT_EQ(LightFlags(*network), c.lights) << c.table12;
        ASSERT_EQ(network->Arcs().size(), 2u);
        for (const TArc& arc: network->Arcs())
            {
            const Router::TExtendedRoadType& type = (*network->RoadTypes())[arc.roadValue];
            // Road a, the one carrying the weight limit, is the only arc ending at node 1.
            const bool isLimited = arc.endNode == &network->Nodes()[1];
            EXPECT_EQ(type.routeInfo.Word(), isLimited ? KResidential | FeatureInfo::KOtherAccessRestrictedFlag : KResidential);
            EXPECT_EQ(type.maxWeight, isLimited ? 7.5f : 0.0f) << c.table12;
            }
        }
    }

TEST(AStarTables, NodePositionsOfWholeMetreData)
    {
    // Point format 8 keeps the stored values, while 2 multiplies them by 32: 10 becomes 320 and −3
    // becomes −96. −2^26·32 is exactly INT32_MIN and (2^26−1)·32 is INT32_MAX−31, but 2^26·32 =
    // 2^31 does not fit, so it is refused.
    struct Case { uint8_t pointFormat; int64_t x; int64_t y; uint32_t code; Point want; };
    const Case cases[] =
        {
        { 8, 10, -3, KErrorNone, { 10, -3 } },
        { 2, 10, -3, KErrorNone, { 320, -96 } },
        { 2, -(int64_t(1) << 26), (int64_t(1) << 26) - 1, KErrorNone, { INT32_MIN, INT32_MAX - 31 } },
        { 2, int64_t(1) << 26, 0, KErrorCorrupt, { } },   // beyond 32 bits in 32nds of a metre
        };
    for (const Case& c: cases)
        {
        MapFileDescription map = MapOfVersion(8, 4);
        map.global.pointFormat = c.pointFormat;
        AStarTables tables;
        tables.nodes = { { c.x, c.y, { } } };
        const TableMap file(map, tables, true);
        std::unique_ptr<CRouteInfo> network;
        // network stays null when reading fails, which is why only successful cases check the
        // node.
        EXPECT_EQ(ResultOf([&] { network = ReadNetwork(*file.db); }), c.code) << c.x;
        if (network)
            {
            ASSERT_EQ(network->Nodes().size(), 1u);
            EXPECT_EQ(network->Nodes()[0].position, c.want) << c.x;
            }
        }
    }

// Before 7.1 a map file's pedestrian bit stood for any public mode barred; before 8 the word is
// packed arc flags (route type in bits 0-4, pedestrians bit 29, cycles 21, motor vehicles 22-28 with 30).
TEST(AStarTables, OldMapFilesBarPedestriansOnlyWhereEveryPublicModeIsBarred)
    {
    const uint32_t pedestrians = 1u << 29;
    // Pedestrians, cycles and the motor-vehicle bits of the comment above: every public mode at
    // once.
    const uint32_t allModes = pedestrians | (1u << 21) | 0x5FC00000;
    const uint32_t allBits = KResidential | FeatureInfo::KPedestriansRestrictedFlag | FeatureInfo::KCyclesRestrictedFlag |
                             FeatureInfo::KMotorVehiclesRestrictedFlag | FeatureInfo::KEmergencyVehiclesRestrictedFlag;
    struct Case { uint16_t major; uint16_t minor; uint32_t stored; uint32_t want; };
    // Route type 10 is stored in the low bits and must come out as KResidential. Versions 7.0 and
    // 6.2 drop a lone pedestrian bit but turn all modes into all four restricted flags, 7.1 keeps
    // the pedestrian bit, and 8.0 takes the word as stored.
    const Case cases[] =
        {
        { 7, 0, 10 | pedestrians, KResidential },
        { 7, 0, 10 | allModes, allBits },
        { 7, 1, 10 | pedestrians, KResidential | FeatureInfo::KPedestriansRestrictedFlag },
        { 6, 2, 10 | pedestrians, KResidential },
        { 8, 0, KResidential | FeatureInfo::KPedestriansRestrictedFlag, KResidential | FeatureInfo::KPedestriansRestrictedFlag },
        };
    for (const Case& c: cases)
        {
        auto tables = [&](const MapFileLayout& aLayout)
            {
            AStarTables t;
            // Without table 12, the arc's type comes from the stored word, so that word is the
            // only thing the cases vary.
            t.nodes = { { 0, 0, { { 1, 100, c.stored, aLayout.Id(MapFileObjectRef::InLayer(0, 0)), 0, 2 } } }, { 3200, 0, { } } };
            return t;
            };
        const TableMap file(MapOfVersion(c.major, c.minor), tables, false);
        const std::unique_ptr<CRouteInfo> network = ReadNetwork(*file.db);
        ASSERT_EQ(network->Arcs().size(), 1u);
        EXPECT_EQ((*network->RoadTypes())[network->Arcs()[0].roadValue].routeInfo.Word(), c.want) << c.major << "." << c.minor;
        }
    }

// The sharp-turn rule gives every one-way motorway arc restrictions of its own; their ids must not
// be one that the stored lists already use for another restriction.
TEST(AStarTables, NewRestrictionIdsStartAboveTheStoredOnes)
    {
    AStarTables tables;
    // One one-way motorway arc with restriction index 1, pointing at the single stored list.
    tables.nodes = { { 0, 0, { { 1, 100, KOneWayMotorway, 1, 0, 2, 0.0f, 0.0f, 1 } } }, { 3200, 0, { } } };
    // Stored ids 2 and 40 of kind 1; 40 is the highest, so every added id must lie above it.
    tables.restrictions = { { (2 << 3) | 1, (40 << 3) | 1 } };
    tables.arcCount = 1;
    tables.withRoadTypes = true;
    tables.roadTypes = { { KOneWayMotorway, 1 }, { KOneWayMotorway | FeatureInfo::KBackwardFlag, 0 } };
    tables.arcRoadTypes = { 0 };
    const TableMap file(MapOfVersion(8, 4), tables, true);
    const std::unique_ptr<CRouteInfo> network = ReadNetwork(*file.db);
    std::vector<uint32_t> sharpTurnIds;
    for (const std::vector<uint32_t>& list: network->Restrictions())
        for (const uint32_t code: list)
            if ((code & 7) == 3)
                sharpTurnIds.push_back(code >> 3);
    ASSERT_FALSE(sharpTurnIds.empty());
    for (const uint32_t id: sharpTurnIds)
        EXPECT_GT(id, 40u);
    }

TEST(AStarTables, DamagedTablesAreRefused)
    {
    using B = AStarTableBytes;
    const AStarTables base = TwoNodes();

    struct Case { const char* what; std::vector<uint8_t> table10; std::optional<std::vector<uint8_t>> table12; };
    std::vector<Case> cases;
    // Damages a copy of the good tables and encodes both, so only the one changed field is wrong.
    auto changed = [&](const char* aWhat, const std::function<void(AStarTables&)>& aChange)
        {
        AStarTables tables = base;
        aChange(tables);
        cases.push_back({ aWhat, B::Table10(tables), B::Table12(tables) });
        };
    // Writes table 10 by hand with the encoder's primitives and gives no table 12. As the names of
    // the cases show, table 10 opens with the node count, and after zero nodes it goes on with the
    // restriction lists.
    auto raw = [&](const char* aWhat, const std::function<void(std::vector<uint8_t>&)>& aWrite)
        {
        std::vector<uint8_t> bytes;
        aWrite(bytes);
        cases.push_back({ aWhat, bytes, std::nullopt });
        };

    raw("empty table 10", [](auto&) { });
    raw("node count of 2^40", [](auto& t) { B::Varint(t, uint64_t(1) << 40); });
    raw("node count beyond the table", [](auto& t) { B::Varint(t, 3); B::Zigzag(t, 0); B::Zigzag(t, 0); B::Varint(t, 0); B::Varint(t, 0); });
    raw("varint of six bytes", [](auto& t) { t = { 0x80, 0x80, 0x80, 0x80, 0x80, 0x00 }; });
    raw("five-byte varint beyond 32 bits", [](auto& t) { B::Varint(t, 0); B::Varint(t, 1); B::Varint(t, 1); B::Varint(t, uint64_t(1) << 32); });
    // 2^31 does not fit a signed 32-bit coordinate.
    raw("zigzag beyond 32 bits", [](auto& t) { B::Varint(t, 1); B::Zigzag(t, int64_t(1) << 31); B::Zigzag(t, 0); B::Varint(t, 0); B::Varint(t, 0); });
    raw("restriction list count beyond the table", [](auto& t) { B::Varint(t, 0); B::Varint(t, 1000); });
    raw("restriction list longer than the table", [](auto& t) { B::Varint(t, 0); B::Varint(t, 1); B::Varint(t, 1000); B::Varint(t, 1); });
    raw("arc count beyond the table", [](auto& t) { B::Varint(t, 1); B::Zigzag(t, 0); B::Zigzag(t, 0); B::Varint(t, 0); B::Varint(t, 1000); });
    raw("cut inside a node", [](auto& t) { B::Varint(t, 1); B::Zigzag(t, 7); });
    // Without its last byte the arc would take its restriction index from table 12.
    changed("table 10 cut before its last byte", [](AStarTables&) { });
    cases.back().table10.pop_back();
    // With two nodes, index 2 is one past the last node.
    changed("other node index equal to the node count", [](AStarTables& t) { t.nodes[0].arcs[0].otherNode = 2; });
    // The value 2^32 + 1 would land on node 1 if cut to 32 bits, so it must be refused instead.
    changed("other node index of 2^32 + 1", [](AStarTables& t) { t.nodes[0].arcs[0].otherNode = (uint64_t(1) << 32) + 1; });
    changed("restriction index beyond the lists", [](AStarTables& t) { t.nodes[0].arcs[0].restrictionIndex = 2; });
    changed("first point beyond 16 bits", [](AStarTables& t) { t.nodes[0].arcs[0].firstPoint = 65536; });
    changed("point count beyond 16 bits", [](AStarTables& t) { t.nodes[0].arcs[0].pointCount = 65536; });
    // Table 12 states an arc count that table 10, with its single arc, cannot match.
    changed("arc count of table 12 beyond table 10", [](AStarTables& t) { t.arcCount = uint64_t(1) << 40; });
    changed("traffic light at the node count", [](AStarTables& t) { t.trafficLights = { 2 }; });
    // 2^32 wraps to 0 in 32 bits, which would put the second light back on node 0 instead of
    // failing.
    changed("traffic-light gaps that wrap in 32 bits", [](AStarTables& t) { t.trafficLights = { 0, uint64_t(1) << 32 }; });
    changed("traffic-light count beyond the table", [](AStarTables& t) { t.trafficLights.assign(40, 0); t.withRoadTypes = false; });
    // Cut to 8 bytes, table 12 can no longer hold the 40 lights it announces.
    cases.back().table12->resize(8);
    changed("road-type marker 0", [](AStarTables& t) { t.marker = 0; });
    changed("road-type count beyond the table", [](AStarTables& t) { t.roadTypes.assign(2, t.roadTypes[0]); });
    // Cutting bytes from the end leaves the stated count of two road types without room for both.
    cases.back().table12->resize(cases.back().table12->size() - 31);
    // With one road type, index 1 is out of range.
    changed("reverse index beyond the road types", [](AStarTables& t) { t.roadTypes[0].reverseIndex = 1; });
    changed("reverse index of 2^32", [](AStarTables& t) { t.roadTypes[0].reverseIndex = uint64_t(1) << 32; });
    changed("road-type FeatureInfo beyond 32 bits", [](AStarTables& t) { t.roadTypes[0].featureInfo |= uint64_t(1) << 32; });
    // The arc names type 1 when only type 0 exists.
    changed("road-type index beyond the road types", [](AStarTables& t) { t.arcRoadTypes = { 1 }; });
    changed("road-type indexes missing", [](AStarTables& t) { t.arcRoadTypes.clear(); });
    changed("cut inside a road type", [](AStarTables&) { });
    cases.back().table12->resize(cases.back().table12->size() - 4);

    // The undamaged tables read, so that every case fails for its own damage.
    const TableMap good(MapOfVersion(8, 4), base, true);
    // The same network is reused for every case, which also checks that a failed ReadSerialized
    // clears what an earlier successful read left behind.
    std::unique_ptr<CRouteInfo> network = ReadNetwork(*good.db);
    ASSERT_EQ(network->Arcs().size(), 1u);

    for (const Case& c: cases)
        {
        MapFileDescription map = MapOfVersion(8, 4);
        // Written directly, without TableMap's draft, since no damaged table names a real object.
        map.routeTables = { MapFileRouteTable(10, c.table10) };
        if (c.table12)
            map.routeTables.emplace_back(12, *c.table12);
        map.projection = MapFileProjection();
        const MapFile file = WriteMapFile(map);
        CType1MapDataBase db(std::make_unique<MemoryInputStream>(file.bytes.data(), int64_t(file.bytes.size())));
        EXPECT_EQ(ResultOf([&] { network->ReadSerialized(db); }), KErrorCorrupt) << c.what;
        // Nothing of a refused reading is left.
        EXPECT_TRUE(network->Nodes().empty() && network->Arcs().empty() && network->Restrictions().empty()) << c.what;
        }

    TestDataBase withoutTables;
    // A database with no tables at all gives a different code from damaged ones.
    EXPECT_EQ(ResultOf([&] { network->ReadSerialized(withoutTables); }), KErrorInvalidParameter);
    }

// A database that cannot tell where its tables end: table 10 runs to the end of its stream.
TEST(AStarTables, TableWithoutAKnownEnd)
    {
    const std::vector<uint8_t> table10 = AStarTableBytes::Table10(TwoNodes());
    struct Case { size_t cut; uint32_t code; };
    // The full table reads; without its last byte it must still be refused, even though the only
    // end the reader has is the end of the stream.
    for (const Case& c: { Case { 0, KErrorNone }, Case { 1, KErrorCorrupt } })
        {
        // No table 12, so the arc's road type comes from road 5, added below.
        AStarTableDataBase tables(std::vector<uint8_t>(table10.begin(), table10.end() - int64_t(c.cut)), std::nullopt);
        tables.tellsTableEnds = false;
        tables.AddRoad(NewObject(MapObjectType::KLine, "road", 5, { { 0, 0 }, { 3200, 0 } }));
        std::unique_ptr<CRouteInfo> network;
        EXPECT_EQ(ResultOf([&] { network = ReadNetwork(tables); }), c.code) << c.cut;
        if (network)
            {
            EXPECT_EQ(network->Arcs().size(), 1u);
            }
        }
    }

TEST(AStarTables, WrittenTablesReadBackAlike)
    {
    const TableMap file(MapOfVersion(8, 4), ThreeNodes(), true);
    const std::unique_ptr<CRouteInfo> network = ReadNetwork(*file.db);
    const WrittenAStarTables written = WriteAStarTables(*network);
    // Writing leaves each node's cost set to its own index.
    for (size_t i = 0; i < network->Nodes().size(); i++)
        EXPECT_EQ(network->Nodes()[i].cost, i);
    AStarTableDataBase tables(written.table10, written.table12);
    const std::unique_ptr<CRouteInfo> read = ReadNetwork(tables);
    ExpectReadAsWritten(*network, *read);
    EXPECT_EQ(read->Arcs().size(), 3u);
    }

// Point fields are 16 bits wide in table 10: a network whose arcs exceed them writes nothing.
TEST(AStarTables, WriterRefusesPointFieldsBeyondSixteenBits)
    {
    struct Case { uint32_t firstPoint; uint32_t pointCount; uint32_t code; };
    // 65535 is the largest value a 16-bit field holds; 65536 must be refused in either field.
    const Case cases[] = { { 65535, 65535, KErrorNone }, { 65536, 2, KErrorCorrupt }, { 0, 65536, KErrorCorrupt } };
    const TableMap file(MapOfVersion(8, 4), ThreeNodes(), true);
    for (const Case& c: cases)
        {
        // Read afresh for each case, since the case changes an arc of the network.
        const std::unique_ptr<CRouteInfo> network = ReadNetwork(*file.db);
        TArc& arc = network->Arcs()[0];
        arc.firstPoint = c.firstPoint;
        arc.pointCount = c.pointCount;
        WrittenAStarTables written;
        EXPECT_EQ(ResultOf([&] { written = WriteAStarTables(*network); }), c.code) << c.firstPoint << " " << c.pointCount;
        if (c.code != KErrorNone)
            continue;
        AStarTableDataBase tables(written.table10, written.table12);
        const std::unique_ptr<CRouteInfo> read = ReadNetwork(tables);
        // Looked up by id because the read network sorts its arcs and need not keep the index used
        // above.
        EXPECT_EQ(ArcWithId(*read, arc.id).firstPoint, c.firstPoint);
        EXPECT_EQ(ArcWithId(*read, arc.id).pointCount, c.pointCount);
        }
    }

// The network built from the roads of Gothenburg, written and read back: the same nodes in the
// same order and the same arcs, those that left from their higher-index node turned round.
TEST(AStarTables, GothenburgRoadsWrittenAndReadBack)
    {
    const std::unique_ptr<CMemoryMapDataBase> roads = OsmNetworkMemoryMap();
    CRouteInfo built(nullptr, { roads.get() }, false, false, nullptr, nullptr);
    // Makes sure the map data actually gave a network large enough to mean something.
    ASSERT_GT(built.Arcs().size(), 10000u);
    const WrittenAStarTables written = WriteAStarTables(built);
    AStarTableDataBase tables(written.table10, written.table12);
    const std::unique_ptr<CRouteInfo> read = ReadNetwork(tables);
    ExpectReadAsWritten(built, *read);
    size_t reversed = 0;
    // Counts only; a count above 0 shows the turning-round branch of StoredArcs was exercised by
    // the comparison above.
    StoredArcs(built, &reversed);
    EXPECT_GT(reversed, 0u);
    }

namespace {

/** The cost of the cheapest way from aSource to every node, by each arc's cost in each direction under aProfile. */
std::vector<uint64_t> CostsFrom(const CRouteInfo& aNetwork, const Router::TProfileInternal& aProfile, size_t aSource)
    {
    // Dijkstra's algorithm with a min-heap. Entries are never removed, so stale ones are skipped
    // when popped. UINT64_MAX marks nodes never reached.
    const CNode* nodes = aNetwork.Nodes().data();
    std::vector<uint64_t> cost(aNetwork.Nodes().size(), UINT64_MAX);
    using TEntry = std::pair<uint64_t, size_t>;
    std::priority_queue<TEntry, std::vector<TEntry>, std::greater<>> queue;
    cost[aSource] = 0;
    queue.emplace(0, aSource);
    while (!queue.empty())
        {
        const auto [c, n] = queue.top();
        queue.pop();
        // A later, cheaper entry for n has already been handled, so this one is out of date.
        if (c != cost[n])
            continue;
        const CNode& node = nodes[n];
        for (size_t i = 0; i < node.arcs.size(); i++)
            {
            const TArc& arc = *node.arcs[i];
            Router::TRouteCost arcCost = 0;
            // The cost is taken leaving from node, so a one-way arc entered against its direction
            // gives KImpassable and is skipped.
            aNetwork.AddArcCost(arcCost, aProfile, arc, &node, false);
            if (arcCost == Router::KImpassable)
                continue;
            // A loop leads back to n itself at a cost no lower than c, so it never updates
            // anything.
            const size_t m = size_t(arc.OtherNode(&node) - nodes);
            if (c + arcCost < cost[m])
                {
                cost[m] = c + arcCost;
                queue.emplace(cost[m], m);
                }
            }
        }
    return cost;
    }

} // namespace

// Routes over the tables read back cost what they cost over the network built from the roads:
// an arc written from its other end must come back with the road type of its own direction. Every
// fifth way is made one-way, every tenth against its geometry, so that the two directions differ.
TEST(AStarTables, GothenburgRoutesOverTheTablesCostAsOverTheRoads)
    {
    CWritableDataBaseParam param;
    param.projection = WebMercator();
    const auto roads = std::make_unique<CMemoryMapDataBase>(param);
    unsigned count = 0;
    for (const std::unique_ptr<MapObject>& object: OsmNetworkObjects(param.projection))
        {
        uint32_t word = object->FeatureInfo().Word();
        // count starts at 1, so objects 5, 15, 25 and so on become one-way along their geometry,
        // and 10, 20 and so on one-way against it.
        if (++count % 5 == 0)
            word |= FeatureInfo::KOneWayFlag | (count % 10 == 0 ? FeatureInfo::KBackwardFlag : 0);
        uint64_t id = object->Id();
        roads->InsertMapObject(object->Type(), *object->LayerName(), *object, object->StringAttributes(), FeatureInfo::FromWord(word),
                               id, false);
        }
    CRouteInfo built(nullptr, { roads.get() }, false, false, nullptr, nullptr);
    const WrittenAStarTables written = WriteAStarTables(built);
    AStarTableDataBase tables(written.table10, written.table12);
    const std::unique_ptr<CRouteInfo> read = ReadNetwork(tables);
    ASSERT_EQ(read->Nodes().size(), built.Nodes().size());
    // Each profile is built over its own network's road types, because road values index the table
    // of the network they belong to.
    const Router::TProfileInternal builtCar(RouteProfile(RouteProfileType::KCar), nullptr, built.RoadTypes());
    const Router::TProfileInternal readCar(RouteProfile(RouteProfileType::KCar), nullptr, read->RoadTypes());
    // A fixed seed keeps the five sources the same from run to run.
    std::mt19937 random(38);
    std::uniform_int_distribution<size_t> pick(0, built.Nodes().size() - 1);
    size_t reached = 0;
    for (int i = 0; i < 5; i++)
        {
        const size_t source = pick(random);
        const std::vector<uint64_t> expected = CostsFrom(built, builtCar, source);
        EXPECT_EQ(CostsFrom(*read, readCar, source), expected);
        // Over the five sources, the reached nodes must total more than one network's worth. With
        // 1000 nodes, the searches must reach over 1000 in all, so the equal costs cannot come
        // only from sources that reach almost nothing.
        reached += size_t(std::count_if(expected.begin(), expected.end(), [](uint64_t c) { return c != UINT64_MAX; }));
        }
    EXPECT_GT(reached, built.Nodes().size());
    }
