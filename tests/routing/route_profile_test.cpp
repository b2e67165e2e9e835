/*
 * Checks each built-in routing profile against a table of its fields. Any type outside the five
 * known ones gives the car profile. CopyWeights moves one road type's weights and gradient flag to
 * another and refuses indexes of 64 or more. Equality compares every field. The road-type arrays
 * have 64 entries and gradientFlags holds one bit per road type, which Bits turns into a list of
 * indexes so it can be compared with Range.
 */
#include "routing/route_profile.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

using namespace HalvorineCore;

namespace {

/** The road types whose bits are set. */
std::vector<unsigned> Bits(uint64_t aFlags)
    {
    // Each of the 64 bits is tested from the low end, so the list comes out in ascending order;
    // for example, 0x3FF gives 0 to 9.
    std::vector<unsigned> bits;
    for (unsigned i = 0; i < 64; i++)
        if ((aFlags >> i) & 1)
            bits.push_back(i);
    return bits;
    }

std::vector<unsigned> Range(std::initializer_list<std::pair<unsigned, unsigned>> aRuns)
    {
    // Runs are inclusive at both ends: {{2, 4}} gives 2, 3, 4.
    std::vector<unsigned> values;
    for (const auto& [first, last]: aRuns)
        for (unsigned i = first; i <= last; i++)
            values.push_back(i);
    return values;
    }

} // namespace

TEST(RouteProfile, BuiltInProfiles)
    {
    struct Case
        {
        int type;
        const char* name;
        uint32_t access;
        int32_t times[4];
        std::vector<unsigned> graded;
        double speeds[3];       // motorway, vehicular ferry, steps
        double bonuses[3];
        double up3;
        double down3;
        };
    // Each row gives the access flags, the four times in the order compared below, the graded road
    // types, the speed and bonus at three road types, and two gradient speeds.
    const Case cases[] =
        {
        { 0, "car", 0x24000000, { 4, 300, 12, 10 }, Range({ { 0, 9 } }), { 100, 30, 0 }, { 30, 0, 0 }, -12, 0 },
        { 1, "walk", 0x08000000, { 2, 0, 4, 5 }, Range({ { 2, 13 }, { 16, 20 }, { 22, 23 } }), { 0, 30, 2 }, { 0, -29, 0 }, -1.5, 1 },
        { 2, "cycle", 0x14000000, { 4, 2, 12, 10 }, Range({ { 2, 13 }, { 16, 20 }, { 22, 22 } }), { 0, 30, 1 }, { 0, -25, 0 }, -9, 6 },
        { 3, "hike", 0x08000000, { 2, 0, 4, 5 }, Range({ { 2, 13 }, { 16, 20 }, { 22, 23 } }), { 0, 30, 2 }, { 0, -29, 1 }, -1.5, 1 },
        { 4, "ski", 0x0C000000, { 0, 0, 12, 10 }, { }, { 0, 30, 2 }, { 0, -29, -1 }, -12, 0 },
        };
    for (const Case& c: cases)
        {
        // Built from the raw integer, so the table also checks which number maps to which profile.
        const RouteProfile p { RouteProfileType(c.type) };
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.vehicleType.accessFlags, c.access) << c.name;
        EXPECT_EQ((std::vector<int32_t> { p.turnTime, p.uTurnTime, p.crossTrafficTurnTime, p.trafficLightTime }),
                  std::vector<int32_t>(std::begin(c.times), std::end(c.times))) << c.name;
        EXPECT_EQ(Bits(p.gradientFlags), c.graded) << c.name;
        EXPECT_EQ((std::vector<double> { p.speed[0], p.speed[14], p.speed[21] }), std::vector<double>(std::begin(c.speeds), std::end(c.speeds))) << c.name;
        EXPECT_EQ((std::vector<double> { p.bonus[0], p.bonus[14], p.bonus[21] }), std::vector<double>(std::begin(c.bonuses), std::end(c.bonuses))) << c.name;
        EXPECT_EQ(p.gradientSpeed[3], c.up3) << c.name;
        EXPECT_EQ(p.gradientSpeed[7], c.down3) << c.name;
        EXPECT_EQ(p.gradientBonus, std::vector<double>(8, 0.0)) << c.name;
        EXPECT_EQ(p.restrictionOverride, std::vector<uint32_t>(64, 0)) << c.name;
        ASSERT_EQ(p.speed.size(), 64u);
        // No built-in profile uses road types 32 to 63: for each of them speed plus bonus is zero.
        for (unsigned i = 32; i < 64; i++)
            EXPECT_EQ(p.speed[i] + p.bonus[i], 0.0) << c.name << " " << i;
        EXPECT_FALSE(p.shortest || p.shortestByTime || p.vehicleType.hazMat || p.vehicleType.weight || p.tollPenalty) << c.name;
        }
    // Bits 0 to 9, the same as the car's graded list above, written as a single value.
    EXPECT_EQ(RouteProfile(RouteProfileType::KCar).gradientFlags, 0x3FFu);
    // Ski routes over light railways, aerial ways and downhill runs, which no other profile does.
    const RouteProfile ski(RouteProfileType::KSki);
    EXPECT_EQ((std::vector<double> { ski.speed[25], ski.speed[27], ski.speed[28], ski.bonus[28] }), (std::vector<double> { 20, 20, 30, 15 }));
    const RouteProfile walk(RouteProfileType::KWalk);
    EXPECT_EQ((std::vector<double> { walk.speed[15], walk.bonus[15] }), (std::vector<double> { 30, -29 }));
    }

TEST(RouteProfile, AnyOtherTypeIsTheCar)
    {
    for (int type: { -1, 5, 7, 1000 })
        {
        const RouteProfile profile { RouteProfileType(type) };
        EXPECT_EQ(profile.name, "car") << type;
        EXPECT_EQ(profile, RouteProfile(RouteProfileType::KCar)) << type;
        }
    }

TEST(RouteProfile, CopyWeights)
    {
    const RouteProfile car(RouteProfileType::KCar);
    RouteProfile profile = car;
    profile.restrictionOverride[0] = VehicleType::KPedestrian;
    // Copying type 0 to type 40 carries over the speed, the bonus and the restriction override,
    // and sets bit 40 of gradientFlags because type 0 is graded.
    EXPECT_EQ(profile.CopyWeights(0, 40), KErrorNone);
    EXPECT_EQ(profile.speed[40], 100);
    EXPECT_EQ(profile.bonus[40], 30);
    EXPECT_EQ(profile.restrictionOverride[40], VehicleType::KPedestrian);
    EXPECT_EQ(profile.gradientFlags, 0x3FFu | (uint64_t(1) << 40));
    // Copying an ungraded, empty road type clears the destination's flag and weights.
    EXPECT_EQ(profile.CopyWeights(31, 3), KErrorNone);
    EXPECT_EQ(profile.speed[3] + profile.bonus[3], 0);
    // Bit 3 is cleared, so 0x3FF becomes 0x3F7, while bit 40 from the first copy stays set.
    EXPECT_EQ(profile.gradientFlags, 0x3F7u | (uint64_t(1) << 40));

    for (const auto& [from, to]: { std::pair(64u, 0u), std::pair(0u, 64u), std::pair(0xFFFFFFFFu, 1u) })
        {
        RouteProfile unchanged = car;
        // An index of 64 or more on either side is refused, and the profile must still equal the
        // car profile afterwards.
        EXPECT_EQ(unchanged.CopyWeights(from, to), KErrorInvalidParameter) << from << " " << to;
        EXPECT_EQ(unchanged, car);
        }
    }

TEST(RouteProfile, EqualityComparesEveryField)
    {
    const RouteProfile car(RouteProfileType::KCar);
    const std::function<void(RouteProfile&)> changes[] =
        {
        [](RouteProfile& p) { p.name = "Car"; },
        [](RouteProfile& p) { p.vehicleType.weight = 3.5; },
        [](RouteProfile& p) { p.vehicleType.hazMat = true; },
        [](RouteProfile& p) { p.vehicleType.accessFlags |= VehicleType::KBicycle; },
        [](RouteProfile& p) { p.speed[63] = 1; },
        [](RouteProfile& p) { p.bonus.push_back(0); },
        [](RouteProfile& p) { p.restrictionOverride[5] = VehicleType::KObeysOneWay; },
        [](RouteProfile& p) { p.trafficLightTime = 11; },
        [](RouteProfile& p) { p.shortestByTime = true; },
        [](RouteProfile& p) { p.tollPenalty = 0.5; },
        [](RouteProfile& p) { p.gradientSpeed[0] = 1; },
        [](RouteProfile& p) { p.gradientBonus[7] = -1; },
        [](RouteProfile& p) { p.gradientFlags ^= 1; },
        };
    for (size_t i = 0; i < std::size(changes); i++)
        {
        RouteProfile changed = car;
        changes[i](changed);
        // Each change on its own, even one extra bonus entry, must break equality.
        EXPECT_FALSE(changed == car) << i;
        }
    RouteProfile nan = car;
    nan.speed[0] = std::nan("");
    // Doubles are compared by value, so a NaN speed makes a profile unequal even to itself.
    EXPECT_FALSE(nan == nan);
    EXPECT_EQ(RouteProfile(car), car);
    }
