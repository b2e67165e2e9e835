/*
 * Tests how junctions are priced and worded. TJunctionInfo, built from the arcs that meet at a
 * junction with the in-arc first and the out-arc second, gives turn flags, cost, time and counts
 * of other ways out. CRouter::CreateTurn measures a turn from geometry, and Route words a drive as
 * instructions. JunctionMap turns a character drawing into roads in a test database, drives
 * through its letters to build a Route one segment at a time, and words each turn with
 * CTurnInstructionBuilder. TJunctionRoadIndex is checked against testing every road, and the last
 * test shows that a map change makes the router drop junction tiles it kept.
 */
#include "routing/junction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "framework/framework_engine.h"
#include "geometry/projection.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "routing/navigator_turn.h"
#include "routing/profile_internal.h"
#include "routing/road_map.h"
#include "routing/route.h"
#include "routing/route_builder.h"
#include "routing/test_router.h"
#include "routing/turn_instructions.h"
#include "support/osm_network.h"
#include "support/projections.h"
#include "support/test_database.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;
using HalvorineTest::RoadMap;

namespace {

constexpr double KPi = std::numbers::pi;
// Flags that RouteWord ORs into a feature's packed word.
constexpr uint32_t KOneWay = FeatureInfo::KOneWayFlag;
constexpr uint32_t KRoundabout = FeatureInfo::KRoundaboutFlag;
constexpr uint32_t KDriveOnLeft = FeatureInfo::KDriveOnLeftFlag;

FeatureInfo RouteWord(unsigned aType, uint32_t aFlags = 0)
    {
    // Adds aFlags to the packed word of a type aType feature and unpacks it, so any mix of flags
    // can be set in one call.
    return FeatureInfo::FromWord(FeatureInfo(FeatureType(aType)).Word() | aFlags);
    }

// An arc leaving the junction in a compass direction (degrees clockwise from north).
TRoadArcInfo Arc(double aHeading, FeatureInfo aInfo, uint32_t aRestriction = 0)
    {
    // Turns a compass heading into radians anticlockwise from east: north (0) becomes pi/2, east
    // (90) becomes 0, south (180) becomes -pi/2.
    return TRoadArcInfo { (90 - aHeading) * KPi / 180, TExtendedRoadType(aInfo), aRestriction };
    }

const TProfileInternal& Car()
    {
    // Built on first use and shared by every test that prices car turns.
    static const TProfileInternal car(RouteProfile(RouteProfileType::KCar), nullptr, nullptr);
    return car;
    }

} // namespace

TEST(TJunctionInfo, PricesTurnsByTheirShapeAndTheRoadsThatMeet)
    {
    struct Case
        {
        const char* what;
        std::vector<TRoadArcInfo> arcs;     // the in-arc first, the out-arc second
        bool trafficLight;
        uint8_t flags;
        uint32_t cost;
        uint32_t time;
        };
    using F = TTurnFlags;
    // Arcs are given by the compass heading in which they leave the junction, so an in-arc at 180
    // means arriving from the south. Higher type numbers are the lesser roads here: 4 is primary
    // and 10 residential. Where a case has a cost, it is 569 times the time in seconds, for
    // example 2276 = 4 × 569 and 5690 = 10 × 569. A traffic light adds 6 seconds to a plain turn
    // but nothing to a U-turn, which costs 300 either way. The motorway case turns back sharply
    // onto a one-way link and gets the prohibitive cost with a time of 4.
    const Case cases[] =
        {
        { "straight on, no other road", { Arc(180, RouteWord(10)), Arc(0, RouteWord(10)) }, false, F::KBendFlag, 0, 0 },
        { "right at a residential T", { Arc(180, RouteWord(10)), Arc(90, RouteWord(10)), Arc(0, RouteWord(10)) }, false,
          F::KRealJunctionFlag | F::KSignificantJunctionFlag, 2276, 4 },
        { "the same at a traffic light", { Arc(180, RouteWord(10)), Arc(90, RouteWord(10)), Arc(0, RouteWord(10)) }, true,
          F::KRealJunctionFlag | F::KSignificantJunctionFlag | F::KTrafficLightFlag, 5690, 10 },
        { "bend where a lesser road joins", { Arc(180, RouteWord(6)), Arc(30, RouteWord(6)), Arc(270, RouteWord(10)) }, false,
          F::KBendFlag | F::KRealJunctionFlag, 0, 0 },
        { "turning round at a junction", { Arc(180, RouteWord(10)), Arc(170, RouteWord(10)), Arc(0, RouteWord(10)) }, false,
          F::KRealJunctionFlag | F::KSignificantJunctionFlag | F::KUTurnFlag, 300 * 569, 300 },
        { "turning round at a traffic light", { Arc(180, RouteWord(10)), Arc(170, RouteWord(10)), Arc(0, RouteWord(10)) }, true,
          F::KRealJunctionFlag | F::KSignificantJunctionFlag | F::KUTurnFlag | F::KTrafficLightFlag, 300 * 569, 300 },
        { "left off a primary road, right-hand traffic", { Arc(180, RouteWord(4)), Arc(270, RouteWord(10)), Arc(0, RouteWord(4)) }, false,
          F::KRealJunctionFlag | F::KSignificantJunctionFlag | F::KCrossingTrafficFlag, 12 * 569, 12 },
        { "right off a primary road, right-hand traffic", { Arc(180, RouteWord(4)), Arc(90, RouteWord(10)), Arc(0, RouteWord(4)) }, false,
          F::KRealJunctionFlag | F::KSignificantJunctionFlag, 4 * 569, 4 },
        { "right off a primary road, left-hand traffic", { Arc(180, RouteWord(4, KDriveOnLeft)), Arc(90, RouteWord(10, KDriveOnLeft)),
          Arc(0, RouteWord(4, KDriveOnLeft)) }, false, F::KRealJunctionFlag | F::KSignificantJunctionFlag | F::KCrossingTrafficFlag, 12 * 569, 12 },
        { "motorway back onto a link", { Arc(180, RouteWord(0, KOneWay | FeatureInfo::KBackwardFlag)), Arc(200, RouteWord(1, KOneWay)),
          Arc(90, RouteWord(10)) }, false,
          F::KRealJunctionFlag | F::KProhibitiveFlag, TTurnFlags::KProhibitiveCost, 4 }
        };
    for (const Case& c: cases)
        {
        // 0 and 1 pick the in-arc and the out-arc by their places in the list; a null restriction
        // list means no restriction can match.
        const TJunctionInfo junction(Car(), nullptr, c.arcs.data(), uint32_t(c.arcs.size()), 0, 1, c.trafficLight);
        EXPECT_EQ(junction.TurnFlags().bits, c.flags) << c.what;
        EXPECT_EQ(junction.cost, c.cost) << c.what;
        EXPECT_EQ(junction.time, c.time) << c.what;
        }
    }

TEST(TJunctionInfo, CountsChoicesSidesAndRestrictions)
    {
    // From the south onto the east arm of a crossing: north is ahead, on the left, west beyond it.
    const std::vector<TRoadArcInfo> crossing =
        { Arc(180, RouteWord(10)), Arc(90, RouteWord(10)), Arc(0, RouteWord(10)), Arc(270, RouteWord(10, KOneWay | FeatureInfo::KBackwardFlag)) };
    const TJunctionInfo right(Car(), nullptr, crossing.data(), 4, 0, 1, false);
    EXPECT_EQ(right.choices, 2);        // the one-way west arm runs towards the junction
    // North and west both lie left of a right turn and are counted even though west cannot be
    // entered; nothing lies to the right.
    EXPECT_EQ(right.leftAlternatives, 2);
    EXPECT_EQ(right.rightAlternatives, 0);
    EXPECT_TRUE(right.twoWayAlternative);
    // A right turn of 90 degrees comes out as +pi/2, so turns to the right have positive angles.
    EXPECT_NEAR(right.turnAngle, KPi / 2, 1e-9);
    // The lowest type among the arms other than the in-arc and out-arc; all of them are 10 here.
    EXPECT_EQ(right.minOtherRoadType, 10);

    const std::vector<TRoadArcInfo> fork = { Arc(270, RouteWord(10)), Arc(80, RouteWord(10)), Arc(100, RouteWord(10)) };
    // Arriving from the west, the out-arcs at 80 and 100 are only 20 degrees apart, so the other
    // one counts as a near alternative.
    EXPECT_TRUE(TJunctionInfo(Car(), nullptr, fork.data(), 3, 0, 1, false).nearAlternative);

    // A restriction from the in-arc onto the out-arc binds drivers and cyclists, not walkers.
    const std::vector<std::vector<uint32_t>> lists = { { 8 | 1 }, { 8 | 2 } };
    const std::vector<TRoadArcInfo> restricted = { Arc(180, RouteWord(10), 1), Arc(90, RouteWord(10), 2), Arc(0, RouteWord(10)) };
    // The in-arc's restriction 1 picks the first list and the out-arc's 2 picks the second;
    // together they bar the turn.
    EXPECT_EQ(TJunctionInfo(Car(), &lists, restricted.data(), 3, 0, 1, false).cost, KImpassable);
    const TProfileInternal cycle(RouteProfile(RouteProfileType::KCycle), nullptr, nullptr);
    EXPECT_EQ(TJunctionInfo(cycle, &lists, restricted.data(), 3, 0, 1, false).cost, KImpassable);
    const TProfileInternal walk(RouteProfile(RouteProfileType::KWalk), nullptr, nullptr);
    // Walkers are not bound, so they pay only the profile's plain turn cost.
    EXPECT_EQ(TJunctionInfo(walk, &lists, restricted.data(), 3, 0, 1, false).cost, uint32_t(walk.turnCost));
    const std::vector<std::vector<uint32_t>> other = { { 8 | 1 }, { 16 | 2 } };
    // With 16 in place of 8 in the out-arc's entry, the two lists no longer match and the turn
    // stays passable.
    EXPECT_NE(TJunctionInfo(Car(), &other, restricted.data(), 3, 0, 1, false).cost, KImpassable);

    RouteProfile shortest(RouteProfileType::KCar);
    shortest.shortest = true;
    // Even on a shortest-route profile, a prohibitive turn keeps KProhibitiveCost as the first
    // value of the cost and time pair.
    EXPECT_EQ(TTurnFlags(TTurnFlags::KProhibitiveFlag | TTurnFlags::KRealJunctionFlag | TTurnFlags::KUTurnFlag)
                  .CostAndTime(TProfileInternal(shortest, nullptr, nullptr)).first, TTurnFlags::KProhibitiveCost);
    EXPECT_EQ(TTurnFlags(TTurnFlags::KRestrictedFlag).Cost(Car()), KImpassable);
    // No flags cost 2276, the same as the residential T in the first test, while a bare bend costs
    // nothing.
    EXPECT_EQ(TTurnFlags(0).Cost(Car()), 2276u);
    EXPECT_EQ(TTurnFlags(TTurnFlags::KBendFlag).Cost(Car()), 0u);
    }

TEST(TJunctionInfo, TheTurnTypeBoundaries)
    {
    struct Case { double angle; int32_t type; };
    // Each angle is checked just either side of a boundary between turn types: 15 and 120 degrees
    // on the right, -45 on the left, plus -150.
    const Case cases[] = { { 0, 1 }, { 14.99, 1 }, { 15.01, 2 }, { -44.99, 8 }, { -45.01, 7 }, { 119.99, 3 }, { 120.01, 4 }, { -150, 6 } };
    for (const Case& c: cases)
        {
        // From the south: an out-arc heading c.angle degrees right of north is a turn of c.angle.
        const Point junction(100000, 100000);
        const double radians = (90 - c.angle) * KPi / 180;
        OnCurveContour in;
        in.AppendPoint(OutlinePoint(junction.x, junction.y - 10000));
        in.AppendPoint(OutlinePoint(junction));
        OnCurveContour out;
        out.AppendPoint(OutlinePoint(junction));
        // The out-arc ends 1e6 units from the junction along the heading, rounded to whole units,
        // so the measured angle stays within 1e-4 degree.
        out.AppendPoint(OutlinePoint(junction.x + int32_t(std::lround(std::cos(radians) * 1e6)), junction.y + int32_t(std::lround(std::sin(radians) * 1e6))));
        auto engine = std::make_shared<FrameworkEngine>(String());
        // The test database is empty, so only the two given arcs meet and choices comes out as 1.
        auto map = std::make_shared<CMap>(std::make_shared<FrameworkMapDataSet>(engine, std::make_unique<HalvorineTest::TestDataBase>()));
        HalvorineTest::TestRouter router(map);
        Turn turn;
        TJunctionInfo info;
        const ContourView inView = in.ContourByIndex(0);
        router.CreateTurn(turn, info, junction, &inView, out.ContourByIndex(0), nullptr, nullptr, nullptr);
        EXPECT_EQ(turn.turnType, c.type) << c.angle;
        EXPECT_NEAR(turn.turnAngle, c.angle, 1e-4) << c.angle;
        EXPECT_EQ(info.choices, 1) << c.angle;
        }
    }

TEST(GetArcAngles, TakesDirectionsFarEnoughFromTheEnds)
    {
    const Point line[] = { Point(10, 0), Point(20, 0) };
    float start = 1;
    float end = 1;
    // start and end begin at 1 so the checks show that both are written; a straight line east
    // gives 0 at each end.
    GetArcAngles(line, line + 2, true, 102400, start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
    const Point bent[] = { Point(0, 0), Point(0, 100), Point(1000, 1000) };
    GetArcAngles(bent, bent + 3, true, 102400, start, end);
    // The threshold acts as a squared distance: 102400 is 320², and (0, 100) lies only 100 from
    // the start, so the direction runs on to (1000, 1000) at 45 degrees.
    EXPECT_FLOAT_EQ(start, float(std::atan2(1000.0, 1000.0)));
    GetArcAngles(bent, bent + 3, true, 10000, start, end);
    // With 10000, which is 100², the point (0, 100) is far enough and the start direction is due
    // north.
    EXPECT_FLOAT_EQ(start, float(KPi / 2));
    GetArcAngles(bent, bent + 3, false, 10000, start, end);
    // false reverses the arc, so start is taken at (1000, 1000), looking back towards (0, 100).
    EXPECT_FLOAT_EQ(start, float(std::atan2(-900.0, -1000.0)));
    }

namespace {

// One road for JunctionMap: the drawing letters it runs through in order, its feature info and its
// label.
class TRoad
    {
    public:
    const char* letters;
    FeatureInfo info;
    const char* name;
    };

/**
A map of roads between the letters of a drawing (10 m a character, north up), with a junction
object where the case names one, and the turn instructions of a drive along it.
*/
class JunctionMap
    {
    public:
    // Each road becomes a line object through the drawing positions of its letters. Ids count up
    // from 1 across roads, the junction and pushpins, so every object gets its own id. A junction
    // letter adds a point of the jct type that carries the name and, in the _jr attribute, the
    // junction reference; a letter of 0 adds none.
    JunctionMap(const char* aDrawing, const std::vector<TRoad>& aRoads, char aJunction, const char* aJunctionName, const char* aJunctionRef,
                const std::vector<std::pair<char, const char*>>& aPushpins = { }):
        m_drawing(aDrawing)
        {
        auto database = std::make_unique<HalvorineTest::TestDataBase>();
        uint64_t id = 1;
        for (const TRoad& road: aRoads)
            {
            auto object = std::make_unique<CBasicMapObject>(RefCountedString("road"), MapObjectType::KLine, HalvorineTest::WebMercator(), id++, 0);
            Contour& contour = object->AppendContour();
            for (const char* letter = road.letters; *letter; letter++)
                contour.AppendPointEvenIfSame(OutlinePoint(m_drawing.At(*letter)));
            object->SetFeatureInfo(road.info);
            object->SetLabel(String(road.name));
            database->Add(std::move(object));
            }
        if (aJunction)
            {
            auto junction = HalvorineTest::NewObject(MapObjectType::KPoint, "amenity/minor", id++, { m_drawing.At(aJunction) }, aJunctionName);
            junction->SetFeatureInfo(FeatureInfo(LetterFeatureType("jct")));
            junction->SetStringAttribute(String("_jr"), String(aJunctionRef));
            database->Add(std::move(junction));
            }
        for (const auto& [letter, name]: aPushpins)
            database->Add(HalvorineTest::NewObject(MapObjectType::KPoint, "pushpin", id++, { m_drawing.At(letter) }, name));
        auto engine = std::make_shared<FrameworkEngine>(String());
        // The map takes ownership of the database, and m_map keeps it alive for every DriveRoute.
        m_map = std::make_shared<CMap>(std::make_shared<FrameworkMapDataSet>(engine, std::move(database)));
        }

    CMap& Map() { return *m_map; }

    /** A drive through the letters at 10 m/s unless told, as a router builds it, its turns analysed at each letter. */
    Route DriveRoute(const char* aLetters, double aSecondsPerMetre = 0.1)
        {
        // Each pair of neighbouring letters is one stretch. CreateTurn gets the previous stretch
        // as its in-arc, except at the first letter where it gets null, and the stretch becomes
        // one route segment.
        HalvorineTest::TestRouter router(m_map);
        Route route(router.profile, HalvorineTest::WebMercator());
        Contour previous;
        for (const char* letter = aLetters; letter[1]; letter++)
            {
            const Contour stretch = m_drawing.Road(std::string_view(letter, 2));
            Turn turn;
            TJunctionInfo junction;
            // CreateTurn may set this to the map road it matched; if it stays null, the segment
            // gets no label and a default feature info.
            const MapObject* road = nullptr;
            const ContourView in = previous.ContourByIndex(0);
            router.CreateTurn(turn, junction, m_drawing.At(*letter), letter == aLetters ? nullptr : &in, stretch.ContourByIndex(0), &road,
                              nullptr, nullptr);
            // At 32 map units to the metre, a stretch of two drawing rows such as SX in the
            // crossing is 20 metres.
            const double metres = stretch.Length() / 32;
            RouteBuilder(route).AppendSegment(junction, turn.junctionName, turn.junctionRef, stretch, road ? String(road->Label()) : String(),
                                              String(), String(), road ? road->FeatureInfo() : FeatureInfo(), metres,
                                              metres * aSecondsPerMetre, 0);
            previous = stretch;
            }
        return route;
        }

    /** The instructions after the start of a drive through the letters, as a route's instruction list words them. */
    std::string Drive(const char* aLetters)
        {
        const Route route = DriveRoute(aLetters);
        std::string text;
        unsigned index = 0;
        // index changes nowhere else, so the loop advances only through MergeRouteSegments.
        while (index < route.Segments().size())
            {
            const RouteSegment* from = index ? route.Segments()[index - 1].get() : nullptr;
            const RouteSegment merged = RouteSegment::MergeRouteSegments(route, index);
            // The first merged run has no segment before it, so the start is left out of the text;
            // each later run is worded as a turn from the segment before it, joined by "; ".
            if (!from)
                continue;
            const NavigatorTurn turn(0, from, merged, merged.distance, merged.time);
            CTurnInstructionBuilder builder(nullptr, "en", true, false);
            builder.AppendTurnInstruction(turn);
            text += (text.empty() ? "" : "; ") + builder.Text().CreateUtf8String();
            }
        return text;
        }

    private:
    RoadMap m_drawing;
    std::shared_ptr<CMap> m_map;
    };

// X is two rows from N and S, which makes those arms 20 metres, and four columns from W and E,
// which makes those arms 40 metres.
const char* const KCrossing =
    "    N\n"
    "     \n"
    "W   X   E\n"
    "         \n"
    "    S\n";

std::vector<TRoad> CrossingRoads()
    {
    // High Street is primary (type 4) and Mill Lane residential (type 10), so turns off High
    // Street are priced as turns off a primary road.
    return { { "SXN", RouteWord(4), "High Street" }, { "WXE", RouteWord(10), "Mill Lane" } };
    }

} // namespace

TEST(CRouter, CreateTurnWordsJunctionsOfRoadMaps)
    {
    const char* crossing = KCrossing;
    const std::vector<TRoad> crossingRoads = CrossingRoads();
    const char* fork =
        "            L\n"
        "S    X\n"
        "            R\n";
    const std::vector<TRoad> forkRoads = { { "SX", RouteWord(6), "Fork Road" }, { "XL", RouteWord(6), "Left Road" }, { "XR", RouteWord(6), "Right Road" } };
    const char* roundabout =
        "      N\n"
        "       \n"
        "      B\n"
        "W   A   C   E\n"
        "      D\n"
        "       \n"
        "      S\n";
    const std::vector<TRoad> roundaboutRoads =
        {
        { "DCBAD", RouteWord(10, KOneWay | KRoundabout), "" }, { "SD", RouteWord(10), "South Road" }, { "CE", RouteWord(10), "East Road" },
        { "BN", RouteWord(10), "North Road" }, { "AW", RouteWord(10), "West Road" }
        };
    const char* motorway =
        "A       X       B\n"
        "                 \n"
        "           E\n";
    const std::vector<TRoad> motorwayRoads = { { "AXB", RouteWord(0, KOneWay), "" }, { "XE", RouteWord(1, KOneWay), "" } };

    struct Case
        {
        const char* drawing;
        const std::vector<TRoad>& roads;
        const char* drive;
        const char* instructions;
        };
    const Case cases[] =
        {
        { crossing, crossingRoads, "SXE", "turn right on to Mill Lane" },
        { crossing, crossingRoads, "SXW", "turn left on to Mill Lane" },
        { crossing, crossingRoads, "EXN", "turn right on to High Street" },
        { crossing, crossingRoads, "SXN", "" },
        { fork, forkRoads, "SXR", "turn slightly right on to Right Road" },
        { fork, forkRoads, "SXL", "turn slightly left on to Left Road" },
        { roundabout, roundaboutRoads, "SDCBN", "enter the roundabout and take the second exit" },
        { roundabout, roundaboutRoads, "SDCE", "enter the roundabout and take the first exit" },
        { roundabout, roundaboutRoads, "SDCBAW", "enter the roundabout and take the third exit" },
        { motorway, motorwayRoads, "AXE", "exit at junction 12, Airport" },
        { motorway, motorwayRoads, "AXB", "" }
        };
    for (const Case& c: cases)
        {
        // Comparing pointers with motorway gives only that drawing a junction object at X, named
        // Airport with reference 12; straight on there has no instruction.
        JunctionMap map(c.drawing, c.roads, c.drawing == motorway ? 'X' : 0, "Airport", "12");
        EXPECT_EQ(map.Drive(c.drive), c.instructions) << c.drive << "\n" << c.drawing;
        }
    }

TEST(Route, InstructionsListTheTurnsOfTheRoute)
    {
    JunctionMap map(KCrossing, CrossingRoads(), 0, "", "", { { 'S', "Home" }, { 'E', "Work" } });
    const Route route = map.DriveRoute("SXE");
    // The totals are 20 + 40 metres and 2 + 8 seconds. The 8 seconds on Mill Lane are its 4
    // seconds of driving plus the 4-second right turn off a primary road from the first test,
    // hence 18 km/h.
    EXPECT_EQ(route.Instructions(map.Map(), "en", true, false).CreateUtf8String(),
              "Home => Work\n"
              "60 metres (10 seconds)\n"
              "\n[00:00:00] Drive north on High Street. (20 metres; 2 seconds; 36 km/h)"
              "\n[00:00:02] Turn right on to Mill Lane. (40 metres; 8 seconds; 18 km/h)");
    // The nearest pushpin within 25 m names an end.
    EXPECT_EQ(map.DriveRoute("EX").Instructions(map.Map(), "de", true, false).CreateUtf8String(),
              "Work => Home\n40 m (4 Sekunden)\n\n[00:00:00] Fahren Sie nach Westen auf Mill Lane. (40 m; 4 Sekunden; 36 km/h)");
    // A route with no segments words nothing at all, not even a header.
    EXPECT_EQ(Route(RouteProfile(RouteProfileType::KCar), nullptr).Instructions(map.Map(), "en", true, false).Length(), 0u);
    }

// A step of less than a second has no time in whole seconds: its speed still says how fast it is
// driven, and a step of no time gives only its length.
TEST(Route, InstructionsLeaveOutTimesOfLessThanASecond)
    {
    // A pushpin at X makes the single-stretch drive SX run from Home to Corner.
    JunctionMap map(KCrossing, CrossingRoads(), 0, "", "", { { 'S', "Home" }, { 'X', "Corner" } });
    struct Case
        {
        double secondsPerMetre;
        const char* text;
        };
    const Case cases[] =
        {
        { 0.04, "Home => Corner\n20 metres\n\n[00:00:00] Drive north on High Street. (20 metres; 90 km/h)" },
        { 0, "Home => Corner\n20 metres\n\n[00:00:00] Drive north on High Street. (20 metres)" },
        };
    for (const Case& c: cases)
        EXPECT_EQ(map.DriveRoute("SX", c.secondsPerMetre).Instructions(map.Map(), "en", true, false).CreateUtf8String(), c.text)
            << c.secondsPerMetre;
    }

TEST(Route, InstructionsNameEndsWithoutAPushpinByTheirAddress)
    {
    JunctionMap map(KCrossing, CrossingRoads(), 0, "", "");
    const std::string text = map.DriveRoute("SXE").Instructions(map.Map(), "en", true, false).CreateUtf8String();
    // With no pushpins, each end is named by its road: High Street at S and Mill Lane at E.
    EXPECT_EQ(text.substr(0, text.find('\n')), "High Street => Mill Lane");
    }

// The index of a junction tile against testing every road: on Gothenburg's ways around a tile of
// the city centre, with a pedestrian square that covers the whole tile (a rectangle deep inside
// meets it though no edge comes near) and a straight road across the tile's diagonal, for small
// and large rectangles inside, across the edges and outside the tile.
TEST(TJunctionRoadIndex, FindsEveryRoadThatMeetsARectangle)
    {
    const std::shared_ptr<Projection> mercator = HalvorineTest::WebMercator();
    const Point2<double> centre = mercator->Project(Point2<double>(11.9700, 57.7050));
    constexpr int32_t KTile = 65536;
    // The tile is 65536 units wide, and flooring finds the one that holds the projected centre.
    const Point corner(int32_t(std::floor(centre.x / KTile)) * KTile, int32_t(std::floor(centre.y / KTile)) * KTile);
    const Rect tile(corner.x, corner.y, corner.x + KTile, corner.y + KTile);

    std::vector<std::unique_ptr<MapObject>> roads;
    for (std::unique_ptr<MapObject>& object: HalvorineTest::OsmNetworkObjects(mercator))
        if (object->CBox().Intersects(Rect(tile.min.x - 1000, tile.min.y - 1000, tile.max.x + 1000, tile.max.y + 1000)))
            roads.push_back(std::move(object));
    ASSERT_GT(roads.size(), 500u);
    // The square and the diagonal reach 5000 units past the tile on every side, projected back to
    // longitude and latitude for OsmWay.
    const Point2<double> west = mercator->Inverse(Point2<double>(tile.min.x - 5000, tile.min.y - 5000));
    const Point2<double> east = mercator->Inverse(Point2<double>(tile.max.x + 5000, tile.max.y + 5000));
    HalvorineTest::OsmWay square;
    square.highway = "pedestrian";
    square.area = true;
    square.rings = { { west, { east.x, west.y }, east, { west.x, east.y }, west } };
    roads.push_back(HalvorineTest::OsmMapObject(square, mercator));
    HalvorineTest::OsmWay diagonal;
    diagonal.highway = "residential";
    diagonal.rings = { { west, east } };
    roads.push_back(HalvorineTest::OsmMapObject(diagonal, mercator));

    TJunctionRoadIndex index;
    index.Build(corner, roads);
    // A fixed seed keeps the rectangles the same from run to run.
    std::mt19937 random(108);
    // Centres fall up to 3000 units beyond each edge, so some rectangles cross edges or lie
    // outside the tile.
    std::uniform_int_distribution<int32_t> offset(-3000, KTile + 3000);
    std::vector<uint32_t> candidates;
    size_t met = 0;
    for (int i = 0; i < 300; i++)
        for (const int32_t half: { 1, 40, 2500 })
            {
            const Point p(corner.x + offset(random), corner.y + offset(random));
            // Rectangles are 2 × half + 1 units wide: 3, 81 and 5001.
            const Rect area(p.x - half, p.y - half, p.x + half + 1, p.y + half + 1);
            index.Candidates(area, candidates);
            // Candidates must be sorted and free of duplicates; binary_search below depends on
            // that.
            ASSERT_TRUE(std::is_sorted(candidates.begin(), candidates.end()));
            ASSERT_EQ(std::adjacent_find(candidates.begin(), candidates.end()), candidates.end());
            // Every road that truly meets the rectangle must be a candidate; extra candidates are
            // allowed.
            for (uint32_t r = 0; r < roads.size(); r++)
                if (roads[r]->Intersects(area))
                    {
                    met++;
                    ASSERT_TRUE(std::binary_search(candidates.begin(), candidates.end(), r)) << "road " << r << " at " << p.x << "," << p.y;
                    }
            }
    // Every rectangle inside the tile meets the square; most also meet streets.
    EXPECT_GT(met, 900u);

    // A rectangle far from the diagonal and the edges of the square gets few candidates.
    index.Candidates(Rect(corner.x + 60000, corner.y + 1000, corner.x + 60003, corner.y + 1003), candidates);
    EXPECT_LT(candidates.size(), roads.size() / 10);
    }

// A router takes back the roads of a junction tile it left only while the map's data is as it was:
// a road added at a junction of a tile left before takes part in the next turn there.
TEST(CRouter, KeptJunctionTilesGoWhenTheMapChanges)
    {
    auto owned = std::make_unique<HalvorineTest::TestDataBase>();
    // The reference stays usable after ownership moves to the map, so roads can be added later.
    HalvorineTest::TestDataBase& database = *owned;
    uint64_t id = 1;
    auto addRoad = [&](const Point& aFrom, const Point& aTo)
        {
        auto road = std::make_unique<CBasicMapObject>(RefCountedString("road"), MapObjectType::KLine, HalvorineTest::WebMercator(), id++, 0);
        Contour& contour = road->AppendContour();
        contour.AppendPointEvenIfSame(OutlinePoint(aFrom));
        contour.AppendPointEvenIfSame(OutlinePoint(aTo));
        road->SetFeatureInfo(RouteWord(10));
        database.Add(std::move(road));
        };
    // Straight on through two points 3 km apart, in different 2 km tiles.
    const Point first(10000, 10000);
    const Point second(110000, 10000);
    for (const Point& junction: { first, second })
        {
        // Each junction has one road in from the south and one out to the north, each 3200 units,
        // or 100 metres, long.
        addRoad(Point(junction.x, junction.y - 3200), junction);
        addRoad(junction, Point(junction.x, junction.y + 3200));
        }
    auto engine = std::make_shared<FrameworkEngine>(String());
    HalvorineTest::TestRouter router(std::make_shared<CMap>(std::make_shared<FrameworkMapDataSet>(engine, std::move(owned))));

    // Drives north through aJunction along its two roads and returns how many choices CreateTurn
    // finds there.
    auto choicesAt = [&](const Point& aJunction)
        {
        Contour in;
        in.AppendPointEvenIfSame(OutlinePoint(aJunction.x, aJunction.y - 3200));
        in.AppendPointEvenIfSame(OutlinePoint(aJunction));
        Contour out;
        out.AppendPointEvenIfSame(OutlinePoint(aJunction));
        out.AppendPointEvenIfSame(OutlinePoint(aJunction.x, aJunction.y + 3200));
        Turn turn;
        TJunctionInfo junction;
        const ContourView inView = in.ContourByIndex(0);
        router.CreateTurn(turn, junction, aJunction, &inView, out.ContourByIndex(0), nullptr, nullptr, nullptr);
        return turn.choices;
        };
    EXPECT_EQ(choicesAt(first), 1);
    EXPECT_EQ(choicesAt(second), 1);
    // Switching between the two junctions makes the router leave each tile and come back to it.
    EXPECT_EQ(choicesAt(first), 1);
    EXPECT_EQ(choicesAt(second), 1);
    // A side road at the first junction, added while the router is in the second tile.
    addRoad(first, Point(first.x + 3200, first.y));
    // Raising the change count marks the kept tiles as stale, so the side road is found and there
    // are two choices.
    database.IncrementChangeCount();
    EXPECT_EQ(choicesAt(first), 2);
    }
