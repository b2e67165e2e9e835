/*
 * Checks ThreadSafeNavigationState, a record of the navigation state, the route, the turns and an
 * instruction text that a legend shows. Each of SetState, SetRoute, SetTurn and SetTurnInstruction
 * moves Serial on by one, while RouteSerial moves only with SetRoute. Get returns the content as a
 * LegendNavigationState. Copy assignment takes the content but leaves the copy with counters at
 * zero, and two records copied into each other on two threads must end with the same instruction
 * text.
 */
#include "framework/legend_navigation_state.h"

#include <gtest/gtest.h>

#include <thread>

#include "routing/route.h"

using namespace HalvorineCore;

TEST(ThreadSafeNavigationState, CountsChangesOfWhatALegendShows)
    {
    ThreadSafeNavigationState record;
    // The turn panel shows its diagram only while the route is followed, so a change of state
    // alone must make it be drawn again.
    record.SetState(NavigationState::KOnRoute);
    EXPECT_EQ(record.Serial(), 1u);
    // A change of state is not a change of route, so RouteSerial stays at zero.
    EXPECT_EQ(record.RouteSerial(), 0u);
    EXPECT_EQ(record.Get().state, NavigationState::KOnRoute);

    auto route = std::make_shared<Route>(RouteProfile(RouteProfileType::KCar), nullptr);
    record.SetRoute(route);
    EXPECT_EQ(record.Serial(), 2u);
    EXPECT_EQ(record.RouteSerial(), 1u);
    EXPECT_EQ(record.Get().route, route);

    NavigatorTurn first;
    first.toName = String("High Street");
    NavigatorTurn second;
    second.turnType = 3;
    // The same turn is passed as both the second and the continuation turn; 1200 and 90 become the
    // distance and the time.
    record.SetTurn(first, &second, &second, 1200, 90);
    EXPECT_EQ(record.Serial(), 3u);
    EXPECT_EQ(record.RouteSerial(), 1u);
    LegendNavigationState content = record.Get();
    EXPECT_EQ(content.firstTurn.toName, String("High Street"));
    EXPECT_EQ(content.secondTurn.turnType, 3);
    EXPECT_EQ(content.continuationTurn.turnType, 3);
    EXPECT_EQ(content.distance, 1200);
    EXPECT_EQ(content.time, 90);

    // Missing turns are stored as empty ones, replacing those there were.
    record.SetTurn(first, nullptr, nullptr, 10, 1);
    content = record.Get();
    // The test expects a missing turn to read back with turnType 0, isContinue set and index -1.
    EXPECT_EQ(content.secondTurn.turnType, 0);
    EXPECT_TRUE(content.secondTurn.isContinue);
    EXPECT_EQ(content.continuationTurn.index, -1);

    record.SetTurnInstruction(String("follow the signs"));
    // The two SetTurn calls brought Serial to 4, so the instruction makes it 5.
    EXPECT_EQ(record.Serial(), 5u);
    EXPECT_EQ(record.TurnInstruction(), String("follow the signs"));
    record.SetTurnInstruction(String());
    EXPECT_EQ(record.TurnInstruction().Length(), 0u);
    EXPECT_EQ(record.RouteSerial(), 1u);
    }

TEST(ThreadSafeNavigationState, ACopyTakesTheContentButNotTheCounters)
    {
    ThreadSafeNavigationState source;
    for (int i = 0; i < 4; i++)
        source.SetTurnInstruction(String("x"));
    source.SetRoute(nullptr);
    // Four instructions and one SetRoute give 5; a null route still moves RouteSerial on.
    ASSERT_EQ(source.Serial(), 5u);
    ASSERT_EQ(source.RouteSerial(), 1u);
    source.SetState(NavigationState::KArrived);

    ThreadSafeNavigationState copy;
    // The source's counters are 6 and 1 by now, but the copy starts both at zero.
    copy = source;
    EXPECT_EQ(copy.Serial(), 0u);
    EXPECT_EQ(copy.RouteSerial(), 0u);
    EXPECT_EQ(copy.Get().state, NavigationState::KArrived);
    EXPECT_EQ(copy.TurnInstruction(), String("x"));
    const ThreadSafeNavigationState& itself = copy;
    // Assigning a record to itself must leave its content as it was.
    copy = itself;
    EXPECT_EQ(copy.TurnInstruction(), String("x"));
    }

TEST(ThreadSafeNavigationStateThreads, RecordsCopiedIntoEachOtherOnTwoThreads)
    {
    ThreadSafeNavigationState a;
    ThreadSafeNavigationState b;
    a.SetTurnInstruction(String("a"));
    b.SetTurnInstruction(String("b"));
    // Each thread assigns in the opposite direction, so each read of one record can meet a write
    // from the other thread; the test requires both threads to finish and the two texts to end
    // equal.
    std::thread one([&] { for (int i = 0; i < 2000; i++) a = b; });
    std::thread two([&] { for (int i = 0; i < 2000; i++) { b = a; b.SetState(NavigationState::KOnRoute); } });
    one.join();
    two.join();
    EXPECT_EQ(a.TurnInstruction(), b.TurnInstruction());
    }
