// The turn-expanded graph built from the roads of a map: its nodes, the turns at each junction
// with their flags and restriction masks, and the progress it logs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "routing/algorithms/turn_expanded_router.h"
#include "routing/profile_internal.h"
#include "routing/route_profile.h"
#include "astar_test_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Restriction 5: kind 0 on the road turned from, kind 2 on the road turned into.
constexpr uint32_t KFrom = (5 << 3) | 0;
constexpr uint32_t KInto = (5 << 3) | 2;
constexpr uint32_t KAgainstOneWay = 0x04000000;
constexpr uint32_t KRestrictedTurn = 0x20000000;

// Three roads meet at B; A, C and D are dead ends.
constexpr char KTee[] =
    "A....B....C\n"
    "...........\n"
    ".....D.....\n";

class TeBuild
    {
    public:
    explicit TeBuild(const char* aDrawing): map(aDrawing) { }

    void Build(const Router::TProfileInternal* aProfile = nullptr)
        {
        router = std::make_unique<CTurnExpandedRouter>(nullptr, map.DataBases(), aProfile, false, nullptr);
        }

    /** The node that starts at one letter and whose other direction starts at the other. */
    uint32_t Node(char aFrom, char aTo) const
        {
        const std::vector<CRoadNode>& nodes = *router->nodes;
        for (uint32_t n = 0; n < nodes.size(); n++)
            if (nodes[n].position == map.At(aFrom) && nodes[n ^ 1].position == map.At(aTo))
                return n;
        ADD_FAILURE() << "no node " << aFrom << aTo;
        return 0;
        }

    /** The turn from node "ab" onto node "cd"; null when there is none. */
    const CTurnArc* Turn(const char* aIn, const char* aOut) const
        {
        const CRoadNode& node = (*router->nodes)[Node(aIn[0], aIn[1])];
        const uint32_t target = Node(aOut[0], aOut[1]);
        for (size_t i = 0; i < node.outArcs.size(); i++)
            if (router->turnArcs[node.outArcs[i]].toNode == target)
                return &router->turnArcs[node.outArcs[i]];
        return nullptr;
        }

    size_t TurnCount(const char* aIn) const { return (*router->nodes)[Node(aIn[0], aIn[1])].outArcs.size(); }

    AStarTestMap map;
    std::unique_ptr<CTurnExpandedRouter> router;
    };

} // namespace

TEST(TurnExpandedBuild, StretchesBecomeNodePairsAndJunctionsTurns)
    {
    TeBuild build(KTee);
    // One object A-B-C, split at B where B-D joins it.
    build.map.AddRoad(7, "BD");
    build.map.AddRoad(3, "ABC");
    build.Build();
    const std::vector<CRoadNode>& nodes = *build.router->nodes;
    ASSERT_EQ(nodes.size(), 6u);
    EXPECT_EQ(build.router->labels.size(), 6u);
    EXPECT_GE(nodes.capacity(), 6u + 10000);
    // Pairs in ascending id order, the even node along the object's points.
    const uint32_t ab = build.Node('A', 'B');
    const uint32_t bc = build.Node('B', 'C');
    EXPECT_EQ(build.Node('B', 'D') / 2, 2u);
    EXPECT_EQ(ab % 2, 0u);
    EXPECT_EQ(bc % 2, 0u);
    for (const uint32_t n: { ab, ab + 1, bc, bc + 1 })
        {
        EXPECT_EQ(nodes[n].mapObjectId, 3u);
        EXPECT_EQ(nodes[n].arcHandle, n + 1);
        // 50 projected metres, about 27 on the ground at Gothenburg's latitude.
        EXPECT_EQ(nodes[n].length, 27u);
        EXPECT_EQ(nodes[n].dataBase, build.map.database.get());
        EXPECT_EQ(nodes[n].cost, 0u);
        }
    EXPECT_EQ(nodes[ab].firstPoint, 0);
    EXPECT_EQ(nodes[ab + 1].lastPoint, 1);
    EXPECT_EQ(nodes[bc].firstPoint, 1);
    EXPECT_EQ(nodes[bc].lastPoint, 2);
    const Point2<double> b = build.map.database->MapCoordinatesToDegrees(Point2<double>(build.map.At('B').x, build.map.At('B').y));
    EXPECT_NEAR(nodes[bc].longitude, b.x, 1e-6);
    EXPECT_NEAR(nodes[bc].latitude, b.y, 1e-5);
    EXPECT_EQ(build.router->roadTypes, build.router->RoadTypeArray());
    EXPECT_EQ((*build.router->roadTypes)[nodes[ab].roadTypeIndex].reverseIndex, nodes[ab + 1].roadTypeIndex);

    // Every node arriving at B turns onto the two other roads, never back; dead ends give none.
    for (const char* in: { "AB", "CB", "DB" })
        EXPECT_EQ(build.TurnCount(in), 2u) << in;
    for (const char* in: { "BA", "BC", "BD" })
        EXPECT_EQ(build.TurnCount(in), 0u) << in;
    const CTurnArc* turn = build.Turn("AB", "BD");
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->fromNode, ab);
    EXPECT_NE(turn->turnFlags.bits & Router::TTurnFlags::KRealJunctionFlag, 0);
    EXPECT_EQ(turn->flags, 0u);
    EXPECT_EQ(turn->cost, 0u);
    EXPECT_FALSE(build.Turn("AB", "BA"));
    }

// Each case: the roads at B, the profile the graph is built for, and the restriction mask and
// restricted turn-flag bit of the turn from A-B onto B-C.
TEST(TurnExpandedBuild, TurnsCarryOneWayAndRestrictionBits)
    {
    const Router::TProfileInternal walk(RouteProfile(RouteProfileType::KWalk), nullptr, nullptr);
    struct Case
        {
        const char* what;
        const char* ab;
        bool abOneWay;
        const char* bc;
        bool bcOneWay;
        bool restricted;
        const Router::TProfileInternal* profile;
        uint32_t mask;
        bool restrictedBit;
        };
    const Case cases[] = {
        { "two-way roads", "AB", false, "BC", false, false, nullptr, 0, false },
        { "into a one-way road along it", "AB", false, "BC", true, false, nullptr, 0, false },
        { "into a one-way road against it", "AB", false, "CB", true, false, nullptr, KAgainstOneWay, false },
        { "from a one-way road travelled against it", "BA", true, "BC", false, false, nullptr, 0, false },
        { "a restricted turn for a car", "AB", false, "BC", false, true, nullptr, KRestrictedTurn, true },
        { "a restricted turn arriving against a one-way road", "BA", true, "BC", false, true, nullptr, KRestrictedTurn | KAgainstOneWay, true },
        { "a restricted turn for a pedestrian", "AB", false, "BC", false, true, &walk, 0, false },
    };
    for (const Case& c: cases)
        {
        TeBuild build(KTee);
        build.map.AddRoad(1, c.ab, RoadInfo(10, c.abOneWay), c.restricted ? RestrictionAttribute({ KFrom }) : String());
        build.map.AddRoad(2, c.bc, RoadInfo(10, c.bcOneWay), c.restricted ? RestrictionAttribute({ KInto }) : String());
        build.map.AddRoad(3, "BD");
        build.Build(c.profile);
        const CTurnArc* turn = build.Turn("AB", "BC");
        ASSERT_TRUE(turn) << c.what;
        EXPECT_EQ(turn->flags, c.mask) << c.what;
        EXPECT_EQ((turn->turnFlags.bits & Router::TTurnFlags::KRestrictedFlag) != 0, c.restrictedBit) << c.what;
        // The turn the other way round is never restricted by a restriction from A-B into B-C.
        const CTurnArc* back = build.Turn("CB", "BA");
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(back->turnFlags.bits & Router::TTurnFlags::KRestrictedFlag, 0) << c.what;
        }
    }

// A turn below 67.5 degrees is a bend; one of 168.75 degrees or more is a U-turn.
TEST(TurnExpandedBuild, TurnAnglesSetBendAndUTurnBits)
    {
    struct Case
        {
        double degrees;
        bool bend;
        bool uTurn;
        };
    const Case cases[] = { { 0, true, false }, { 67.4, true, false }, { 67.6, false, false }, { 120, false, false },
                           { 168.7, false, false }, { 168.8, false, true }, { -168.8, false, true }, { -67.4, true, false } };
    for (const Case& c: cases)
        {
        TeBuild build("");
        const Point b(AStarTestMap::KOriginX, AStarTestMap::KOriginY);
        const double radians = c.degrees * std::numbers::pi / 180;
        const Point x(b.x + int32_t(std::lround(32000 * std::cos(radians))), b.y + int32_t(std::lround(32000 * std::sin(radians))));
        build.map.AddRoad(1, { Point(b.x - 3200, b.y), b }, RoadInfo(10));
        build.map.AddRoad(2, { b, x }, RoadInfo(10));
        build.Build();
        const CRoadNode& in = (*build.router->nodes)[0];
        ASSERT_EQ(in.outArcs.size(), 1u) << c.degrees;
        const uint8_t bits = build.router->turnArcs[in.outArcs[0]].turnFlags.bits;
        EXPECT_EQ((bits & Router::TTurnFlags::KBendFlag) != 0, c.bend) << c.degrees;
        EXPECT_EQ((bits & Router::TTurnFlags::KUTurnFlag) != 0, c.uTurn) << c.degrees;
        }
    }

TEST(TurnExpandedBuild, LogsProgressEveryTenThousandStretches)
    {
    AStarTestMap map;
    for (int32_t i = 0; i < 25000; i++)
        map.AddRoad(uint64_t(i + 1), { Point(AStarTestMap::KOriginX + i * 320, AStarTestMap::KOriginY),
                                       Point(AStarTestMap::KOriginX + i * 320 + 320, AStarTestMap::KOriginY) }, RoadInfo(10));
    std::vector<std::string> messages;
    auto log = [&](int aLevel, int aResult, const char* aFormat, char* aArguments)
        {
        char text[200];
        std::vsnprintf(text, sizeof(text), aFormat, *reinterpret_cast<va_list*>(aArguments));
        messages.push_back(std::to_string(aLevel) + " " + std::to_string(aResult) + " " + text);
        };
    const CTurnExpandedRouter router(nullptr, map.DataBases(), nullptr, true, log);
    EXPECT_EQ(router.nodes->size(), 50000u);
    EXPECT_EQ(messages, (std::vector<std::string> { "6 49 creating the turn-expanded router: 10000 arcs processed out of 25000",
                                                    "6 49 creating the turn-expanded router: 20000 arcs processed out of 25000" }));
    }

// A loop that starts and ends at B meets B twice: the road from A turns onto it both ways round,
// and coming round the loop one can go on round again or leave for A, but not turn back.
TEST(TurnExpandedBuild, ALoopIsEnteredBothWaysRound)
    {
    TeBuild build(
        "A....B....E\n"
        "...........\n"
        ".....F.....\n");
    build.map.AddRoad(3, "AB");
    build.map.AddRoad(5, "BEFB");
    build.Build();
    const std::vector<CRoadNode>& nodes = *build.router->nodes;
    ASSERT_EQ(nodes.size(), 4u);
    uint32_t along = 0;
    while (along < nodes.size() && nodes[along].mapObjectId != 5)
        along++;
    ASSERT_EQ(along % 2, 0u);
    const uint32_t against = along + 1;
    auto turns = [&](uint32_t aFrom, uint32_t aTo)
        {
        int count = 0;
        for (size_t i = 0; i < nodes[aFrom].outArcs.size(); i++)
            count += build.router->turnArcs[nodes[aFrom].outArcs[i]].toNode == aTo;
        return count;
        };
    const uint32_t ab = build.Node('A', 'B');
    EXPECT_EQ(turns(ab, along), 1);
    EXPECT_EQ(turns(ab, against), 1);
    EXPECT_EQ(turns(along, along), 1);
    EXPECT_EQ(turns(along, against), 0);
    EXPECT_EQ(turns(along, ab ^ 1), 1);
    EXPECT_EQ(turns(against, against), 1);
    EXPECT_EQ(turns(against, along), 0);
    EXPECT_EQ(turns(against, ab ^ 1), 1);
    }
