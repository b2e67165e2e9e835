/*
 * Tests NavigatorTurn in four ways: building a turn from a route segment and the segment before
 * it, deciding with CanMerge whether two close turns are told as one, folding them with
 * MergeIfPossible and Merge, and writing spoken text with CreateInstructions and SetInstructions.
 * The helpers Segment, TurnOf and AheadWithNothingLeft set only the fields each case needs, so
 * every expectation follows from fields set in the test. TurnOf makes each turn's time a tenth of
 * its distance, and the merge checks rely on this when they add times.
 */
#include "routing/navigator_turn.h"

#include <gtest/gtest.h>

#include "geometry/path.h"

using namespace HalvorineCore;

namespace {

// Builds a segment with an empty path, section 0 and a fixed destination and text, so only type,
// name, ref, distance, time and turn vary between callers.
RouteSegment Segment(FeatureType aType, const char* aName, const char* aRef, double aDistance, double aTime, Turn aTurn = Turn())
    {
    OnCurveContour path;
    return RouteSegment(FeatureInfo(aType), String(aName), String(aRef), String("To Town"), aDistance, aTime, 0, path, 0, aTurn,
                        String("online text"));
    }

} // namespace

TEST(NavigatorTurn, FromRouteSegments)
    {
    Turn turn;
    turn.turnType = 3;
    turn.isContinue = false;
    turn.roundaboutState = 3;
    turn.exitNumber = 2;
    turn.inDirection = 10;
    turn.outDirection = 100;
    turn.turnOffMajorRoad = true;
    turn.junctionName = String("Cross");
    turn.junctionRef = String("J5");
    const RouteSegment previous = Segment(0, "Old Road", "M1", 1200, 60);
    const RouteSegment current = Segment(10, "New Street", "B2", 300, 40, turn);

    // The index is copied as given. Passing -1 for distance and time takes the previous segment's
    // 1200 m and 60 s. The from name, ref and type come from previous, while the to fields,
    // destination and turn fields come from current.
    const NavigatorTurn t(4, &previous, current, -1, -1);
    EXPECT_EQ(t.index, 4);
    EXPECT_EQ((std::vector<double> { t.distance, t.time }), (std::vector<double> { 1200, 60 }));
    EXPECT_EQ(t.turnType, 3);
    EXPECT_FALSE(t.isContinue);
    EXPECT_EQ((std::vector<int32_t> { t.roundaboutState, t.exitNumber }), (std::vector<int32_t> { 3, 2 }));
    EXPECT_EQ((std::vector<double> { t.inDirection, t.outDirection }), (std::vector<double> { 10, 100 }));
    EXPECT_TRUE(t.turnOffMajorRoad);
    EXPECT_EQ(t.junctionName, String("Cross"));
    EXPECT_EQ(t.junctionRef, String("J5"));
    EXPECT_EQ(t.fromName, String("Old Road"));
    EXPECT_EQ(t.fromRef, String("M1"));
    EXPECT_EQ(t.fromRouteInfo, FeatureInfo(FeatureType(0)));
    EXPECT_EQ(t.toName, String("New Street"));
    EXPECT_EQ(t.toRef, String("B2"));
    EXPECT_EQ(t.destination, String("To Town"));
    EXPECT_EQ(t.toRouteInfo, FeatureInfo(FeatureType(10)));
    // Instructions start empty even though the segment carries a text.
    EXPECT_EQ(t.instructions.Length(), 0u);

    // Given distance and time win; without a previous segment the from road is unknown.
    const NavigatorTurn first(0, nullptr, current, 25, 0);
    EXPECT_EQ((std::vector<double> { first.distance, first.time }), (std::vector<double> { 25, 0 }));
    EXPECT_EQ(first.fromName.Length() + first.fromRef.Length(), 0u);
    EXPECT_EQ(first.fromRouteInfo, FeatureInfo(KUnknownRouteType));
    // Each value falls back on its own: the given distance 5 is kept, while the negative time -0.5
    // is replaced by the previous segment's 60.
    const NavigatorTurn mixed(1, &previous, current, 5, -0.5);
    EXPECT_EQ((std::vector<double> { mixed.distance, mixed.time }), (std::vector<double> { 5, 60 }));
    }

namespace {

RouteProfile Profile(RouteProfileType aType)
    {
    return RouteProfile(aType);
    }

/** A turn of the type and angle, aDistance metres after the one before it. */
NavigatorTurn TurnOf(int32_t aType, double aAngle, double aDistance)
    {
    NavigatorTurn turn;
    turn.turnType = aType;
    turn.isContinue = false;
    turn.turnAngle = aAngle;
    turn.inDirection = 0;
    turn.outDirection = aAngle;
    turn.distance = aDistance;
    // Time is distance / 10, so a 100 m turn takes 10 s; the merge test expects 10 + 3 = 13 s.
    turn.time = aDistance / 10;
    return turn;
    }

/** Going ahead at a junction with one way on, none of it to the left. */
NavigatorTurn AheadWithNothingLeft(double aDistance)
    {
    NavigatorTurn turn = TurnOf(1, 0, aDistance);
    // The only alternative is on the right, so a left turn soon after can be folded in while a
    // right turn cannot, as the CanMerge cases show.
    turn.choices = 1;
    turn.rightAlternatives = 1;
    // Merging replaces the junction point and index with the later turn's, and the merge test
    // checks against these values.
    turn.junctionPoint = Point(100, 100);
    turn.index = 3;
    return turn;
    }

} // namespace

TEST(NavigatorTurn, CanMergeTellsCloseTurnsAsOne)
    {
    const RouteProfile car = Profile(RouteProfileType::KCar);
    const RouteProfile bicycle = Profile(RouteProfileType::KCycle);
    const RouteProfile walk = Profile(RouteProfileType::KWalk);
    NavigatorTurn continuing = TurnOf(1, 0, 200);
    continuing.isContinue = true;
    NavigatorTurn enter = TurnOf(3, 60, 100);
    enter.roundaboutState = 1;
    enter.exitNumber = 2;
    NavigatorTurn exit = TurnOf(3, 40, 80);
    exit.roundaboutState = 3;

    struct Case { const char* what; NavigatorTurn first; NavigatorTurn next; const RouteProfile* profile; bool want; };
    // Each distance is the second turn's distance from the first. For a car going ahead, a left 30
    // m on folds in and one 60 m on does not; a bicycle folds in neither; walking folds in at 4 m.
    // Any turn within 9 m folds in except going ahead, anything folds in after a continuing road,
    // and a roundabout entry folds in only with its exit.
    const Case cases[] =
        {
        { "ahead then left 30 m on, car", AheadWithNothingLeft(100), TurnOf(7, -90, 30), &car, true },
        { "ahead then left 60 m on, car", AheadWithNothingLeft(100), TurnOf(7, -90, 60), &car, false },
        { "ahead then left 30 m on, bicycle", AheadWithNothingLeft(100), TurnOf(7, -90, 30), &bicycle, false },
        { "ahead then left 60 m on, bicycle", AheadWithNothingLeft(100), TurnOf(7, -90, 60), &bicycle, false },
        { "ahead then left 4 m on, walking", AheadWithNothingLeft(100), TurnOf(7, -90, 4), &walk, true },
        { "ahead then right, a way off to the right", AheadWithNothingLeft(100), TurnOf(3, 90, 30), &car, false },
        { "any turn 9 m on", TurnOf(3, 90, 100), TurnOf(7, -90, 9), &car, true },
        { "ahead 9 m on is no turn to fold in", TurnOf(3, 90, 100), TurnOf(1, 0, 9), &car, false },
        { "after a continuing road anything", continuing, TurnOf(7, -90, 400), &car, true },
        { "into a roundabout, then out", enter, exit, &car, true },
        { "into a roundabout, then a plain turn", enter, TurnOf(7, -90, 5), &car, false },
        { "a plain turn, then a roundabout exit", TurnOf(3, 90, 100), exit, &car, false },
        };
    for (const Case& c: cases)
        EXPECT_EQ(c.first.CanMerge(c.next, *c.profile), c.want) << c.what;
    }

TEST(NavigatorTurn, MergeMakesOneJunctionOfTwo)
    {
    const RouteProfile car = Profile(RouteProfileType::KCar);
    // Ahead, then left 30 m on: a left turn at the second junction, over both distances.
    NavigatorTurn ahead = AheadWithNothingLeft(100);
    ahead.fromName = String("Kungsgatan");
    NavigatorTurn left = TurnOf(7, -90, 30);
    left.inDirection = 10;
    left.outDirection = 280;
    left.fromName = String("Kungsgatan");
    left.toName = String("Vallgatan");
    left.junctionPoint = Point(300, 400);
    left.index = 4;
    // The later turn's type, angle, junction, index and to name win, while distances and times
    // add: 100 + 30 = 130 m and 10 + 3 = 13 s. The from name stays the first turn's.
    ASSERT_TRUE(ahead.MergeIfPossible(left, car));
    EXPECT_EQ(ahead.turnType, 7);
    EXPECT_DOUBLE_EQ(ahead.turnAngle, -90);
    EXPECT_DOUBLE_EQ(ahead.distance, 130);
    EXPECT_DOUBLE_EQ(ahead.time, 13);
    EXPECT_EQ(ahead.junctionPoint, Point(300, 400));
    EXPECT_EQ(ahead.index, 4);
    EXPECT_EQ(ahead.toName, String("Vallgatan"));
    EXPECT_EQ(ahead.fromName, String("Kungsgatan"));

    // Into a roundabout and out of it: the entry's roundabout state and exit, the exit's way out.
    NavigatorTurn enter = TurnOf(3, 60, 100);
    enter.roundaboutState = 1;
    enter.exitNumber = 2;
    enter.inDirection = 350;
    enter.outDirection = 50;
    enter.choices = 2;
    NavigatorTurn exit = TurnOf(3, 40, 80);
    exit.roundaboutState = 3;
    exit.exitNumber = 0;
    exit.inDirection = 200;
    exit.outDirection = 80;
    exit.choices = 3;
    exit.fromName = String("Ring");
    // The entry keeps its roundabout state, exit number and in direction, and takes the exit's out
    // direction. The angle becomes 80 - 350 = -270, which is 90 once a full turn is added, and
    // choices add, 2 + 3 = 5.
    ASSERT_TRUE(enter.MergeIfPossible(exit, car));
    EXPECT_EQ(enter.roundaboutState, 1);
    EXPECT_EQ(enter.exitNumber, 2);
    EXPECT_DOUBLE_EQ(enter.inDirection, 350);
    EXPECT_DOUBLE_EQ(enter.outDirection, 80);
    EXPECT_DOUBLE_EQ(enter.turnAngle, 90);
    EXPECT_EQ(enter.turnType, 3);
    EXPECT_EQ(enter.choices, 5);
    // 80 m on, the roundabout's name is not the road the driver came by.
    EXPECT_EQ(enter.fromName.Length(), 0u);

    // Ahead in all but name after a turn of no type stays no turn; ahead beside a near road says which side to keep.
    NavigatorTurn none = TurnOf(0, 0, 100);
    NavigatorTurn straight = TurnOf(1, 5, 5);
    // Merge folds the turns without asking CanMerge first; a 5 degree bend after a turn of type 0
    // leaves the type at 0.
    none.Merge(straight, car);
    EXPECT_EQ(none.turnType, 0);
    NavigatorTurn fork = TurnOf(1, 0, 100);
    fork.choices = 1;
    NavigatorTurn near = TurnOf(1, 3, 5);
    near.choices = 1;
    near.leftAlternatives = 1;
    near.nearAlternative = true;
    // With a near alternative on the left, going ahead becomes type 2, unlike the plain ahead case
    // above.
    fork.Merge(near, car);
    EXPECT_EQ(fork.turnType, 2);
    }

TEST(NavigatorTurn, InstructionsByDistanceAndState)
    {
    const RouteProfile car = Profile(RouteProfileType::KCar);
    // Builds a right turn from Linnégatan onto Övre Husargatan; the from road type chooses the
    // distance bands.
    auto onto = [](double aDistance, FeatureType aFrom)
        {
        NavigatorTurn turn = TurnOf(3, 90, aDistance);
        turn.fromRouteInfo = FeatureInfo(aFrom);
        turn.fromName = String("Linnégatan");
        turn.toName = String("Övre Husargatan");
        return turn;
        };
    constexpr FeatureType KResidential = 10;
    constexpr FeatureType KMotorway = 0;
    struct Case { double distance; FeatureType from; NavigationState state; int level; const char* text; };
    // Levels follow distance bands that depend on road type. On a residential road, 40 m gives 2,
    // 400 m gives 1, and 600 m gives 0 with a stay-on text. From a motorway, 2000 m still gives 1
    // and 3500 m gives 0. Every state other than on route gives level 0 and either a fixed text or
    // none.
    const Case cases[] =
        {
        { 400, KResidential, NavigationState::KOnRoute, 1, "After 400 metres turn right on to Övre Husargatan." },
        { 600, KResidential, NavigationState::KOnRoute, 0, "Stay on Linnégatan for 600 metres." },
        { 40, KResidential, NavigationState::KOnRoute, 2, "Turn right on to Övre Husargatan." },
        { 2000, KMotorway, NavigationState::KOnRoute, 1, "After 2 kilometres turn right on to Övre Husargatan." },
        { 3500, KMotorway, NavigationState::KOnRoute, 0, "Stay on Linnégatan for 3.5 kilometres." },
        { 40, KResidential, NavigationState::KArrived, 0, "You have arrived." },
        { 40, KResidential, NavigationState::KTurnRound, 0, "Turn around where possible." },
        { 40, KResidential, NavigationState::KReRouting, 0, "Rerouting..." },
        { 40, KResidential, NavigationState::KNoRoute, 0, "" },
        { 40, KResidential, NavigationState::KNoPosition, 0, "" },
        };
    for (const Case& c: cases)
        {
        int level = -1;
        // There is no next turn and the remaining distance and time are zero, so the text has no
        // second line.
        const String text = onto(c.distance, c.from).CreateInstructions(nullptr, car, "en", true, false, &level, c.state, nullptr, 0, 0);
        EXPECT_EQ(text.CreateUtf8String(), c.text) << c.distance << " " << int(c.state);
        EXPECT_EQ(level, c.level) << c.distance << " " << int(c.state);
        }

    // A turn just after, and the way left to the end on a line of its own.
    NavigatorTurn first = onto(40, KResidential);
    NavigatorTurn then = TurnOf(7, -90, 20);
    then.toName = String("Vallgatan");
    // The next turn 20 m on is joined with then. On a new line, the remaining 1234 m shows as 1.2
    // kilometres and 150 s as 2 minutes 30 seconds.
    EXPECT_EQ(first.CreateInstructions(nullptr, car, "en", true, false, nullptr, NavigationState::KOnRoute, &then, 1234, 150)
                  .CreateUtf8String(),
              "Turn right on to Övre Husargatan then turn left on to Vallgatan.\n[1.2 kilometres; 2 minutes 30 seconds]");
    // At 30 m the next turn is no longer joined, and zero remaining distance and time add no
    // second line.
    then.distance = 30;
    EXPECT_EQ(first.CreateInstructions(nullptr, car, "en", true, false, nullptr, NavigationState::KOnRoute, &then, 0, 0)
                  .CreateUtf8String(),
              "Turn right on to Övre Husargatan.");
    // Less than a second to go has no time to tell.
    EXPECT_EQ(first.CreateInstructions(nullptr, car, "en", true, false, nullptr, NavigationState::KOnRoute, nullptr, 6, 0.5)
                  .CreateUtf8String(),
              "Turn right on to Övre Husargatan.\n[6 metres]");
    // SetInstructions stores the text in instructions rather than returning it; only the first
    // letter of the Swedish arrival text is checked.
    first.SetInstructions(nullptr, car, "sv", true, false, nullptr, NavigationState::KArrived);
    EXPECT_EQ(first.instructions.CreateUtf8String().substr(0, 1), "D");
    }
