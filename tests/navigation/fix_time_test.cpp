#include "navigation/fix_time.h"

#include <ctime>

#include <gtest/gtest.h>

#include "navigation/navigator_drive_support.h"
#include "support/time_zone.h"

using namespace HalvorineCore;
using HalvorineTest::TimeZone;

// A fix without a time is timed in seconds since 1970 began in the local zone: the zone's offset
// of January 1970 and nothing else, whatever summer time holds on the day.
TEST(FixTime, SecondsSinceTheLocalEpochTakeTheOffsetOf1970)
    {
    constexpr std::time_t KWinter = 1765800000;  // 2025-12-15 12:00 UTC
    constexpr std::time_t KSummer = 1752580800;  // 2025-07-15 12:00 UTC
    struct Case { const char* zone; double offset; };
    const Case cases[] = { { "UTC", 0 }, { "Europe/Berlin", 3600 }, { "America/New_York", -18000 } };
    for (const Case& c: cases)
        {
        TimeZone zone(c.zone);
        EXPECT_EQ(SecondsSinceLocalEpoch(KWinter), double(KWinter) + c.offset) << c.zone;
        EXPECT_EQ(SecondsSinceLocalEpoch(KSummer), double(KSummer) + c.offset) << c.zone;
        }
    }

TEST(FixTime, AFixWithoutATimeIsGivenTheLocalTimeNow)
    {
    HalvorineTest::Drive drive;
    drive.Start({ HalvorineTest::Gothenburg::KAvenyn, HalvorineTest::Gothenburg::KJarntorget });
    NavigationData fix = drive.Fix(0, 100);
    fix.validity &= ~NavigationData::KTimeValid;
    const double before = LocalTimeNow();
    EXPECT_TRUE(drive.Feed(fix));
    NavigationData stored;
    double angle = 0;
    drive.navigator->GetNavigationData(stored, angle);
    EXPECT_TRUE(stored.validity & NavigationData::KTimeValid);
    EXPECT_GE(stored.time, before);
    EXPECT_LE(stored.time, LocalTimeNow());
    EXPECT_NEAR(LocalTimeNow(), SecondsSinceLocalEpoch(std::time(nullptr)), 2);
    }
