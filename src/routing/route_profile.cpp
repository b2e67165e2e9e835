#include "routing/route_profile.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace HalvorineCore {

namespace {

struct TSpeedAndBonus
    {
    int32_t speed;
    int32_t bonus;
    };

/** Speed and bonus in km/h of route types 0-31, by profile: car, walk, hike, cycle, ski. */
constexpr TSpeedAndBonus KBuiltInWeights[32][5] =
    {
    { { 100, 30 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },            // motorway
    { { 80, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },              // motorway link
    { { 80, 20 }, { 5, -2 }, { 5, -2 }, { 15, -6 }, { 0, 0 } },         // trunk road
    { { 70, 0 }, { 5, -2 }, { 5, -2 }, { 15, -6 }, { 0, 0 } },          // trunk road link
    { { 80, 10 }, { 5, -1 }, { 5, -1 }, { 15, -5 }, { 0, 0 } },         // primary road
    { { 60, 0 }, { 5, -1 }, { 5, -1 }, { 15, -5 }, { 0, 0 } },          // primary road link
    { { 70, 0 }, { 5, 0 }, { 5, 0 }, { 15, 0 }, { 0, 0 } },             // secondary road
    { { 50, 0 }, { 5, 0 }, { 5, 0 }, { 15, 0 }, { 0, 0 } },             // secondary road link
    { { 50, -10 }, { 5, 0 }, { 5, 0 }, { 15, 0 }, { 0, 0 } },           // tertiary road
    { { 50, -20 }, { 5, 0 }, { 5, 1 }, { 15, 2 }, { 2, -1 } },          // unclassified road
    { { 40, -20 }, { 5, 0 }, { 5, 1 }, { 15, 2 }, { 2, -1 } },          // residential road
    { { 30, -30 }, { 5, 0 }, { 5, 1 }, { 15, -2 }, { 2, -1 } },         // track
    { { 30, -20 }, { 5, 0 }, { 5, 1 }, { 15, 2 }, { 2, -1 } },          // service road
    { { 20, -20 }, { 5, 0 }, { 5, 2 }, { 15, 0 }, { 2, -1 } },          // pedestrian road
    { { 30, 0 }, { 30, -29 }, { 30, -29 }, { 30, -25 }, { 30, -29 } },  // vehicular ferry
    { { 0, 0 }, { 30, -29 }, { 30, -29 }, { 30, -25 }, { 30, -29 } },   // passenger ferry
    { { 10, 0 }, { 5, 0 }, { 5, 2 }, { 15, 2 }, { 2, -1 } },            // living street
    { { 0, 0 }, { 5, -4 }, { 5, -4 }, { 15, 4 }, { 2, -1 } },           // cycleway
    { { 0, 0 }, { 5, 0 }, { 5, 3 }, { 15, 0 }, { 2, -1 } },             // path
    { { 0, 0 }, { 5, 0 }, { 5, 3 }, { 15, -10 }, { 2, -1 } },           // footway
    { { 0, 0 }, { 5, 0 }, { 5, 3 }, { 15, -4 }, { 2, -1 } },            // bridleway
    { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 0 }, { 2, -1 } },              // steps
    { { 40, 0 }, { 5, 0 }, { 5, 0 }, { 15, 0 }, { 2, -1 } },            // road
    { { 30, -30 }, { 5, 0 }, { 5, 0 }, { 10, 0 }, { 2, -1 } },          // unpaved road
    { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },               // railway
    { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 20, -10 } },            // light railway
    { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },               // subway
    { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 20, -10 } },            // aerial way
    { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 30, 15 } },             // ski downhill
    { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },               // ski nordic
    { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },               // waterway
    { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 } },               // unknown route
    };

struct TBuiltInProfile
    {
    const char* name;
    /** The column of KBuiltInWeights. */
    unsigned column;
    uint32_t accessFlags;
    int32_t turnTime;
    int32_t uTurnTime;
    int32_t crossTrafficTurnTime;
    int32_t trafficLightTime;
    /** Road types 0 to this, exclusive, take their weights from the table. */
    unsigned roadTypesFilled;
    /** Gradients apply to road types at least this fast (km/h). */
    double gradientThreshold;
    double gradientSpeed[RouteProfile::KGradientCount];
    };

constexpr uint32_t KCarAccess = VehicleType::KMotorVehicle | VehicleType::KObeysOneWay;
constexpr uint32_t KCycleAccess = VehicleType::KBicycle | VehicleType::KObeysOneWay;
constexpr uint32_t KSkiAccess = VehicleType::KPedestrian | VehicleType::KObeysOneWay;

/** In RouteProfileType order. */
constexpr TBuiltInProfile KBuiltInProfiles[] =
    {
    { "car", 0, KCarAccess, 4, 300, 12, 10, 24, 50, { 0, -4, -8, -12, 0, 0, 0, 0 } },
    { "walk", 1, VehicleType::KPedestrian, 2, 0, 4, 5, 24, 5, { 0, -0.5, -1, -1.5, 0, 0.5, 1, 1 } },
    { "cycle", 3, KCycleAccess, 4, 2, 12, 10, 24, 15, { 0, -3, -6, -9, 0, 2, 4, 6 } },
    { "hike", 2, VehicleType::KPedestrian, 2, 0, 4, 5, 24, 5, { 0, -0.5, -1, -1.5, 0, 0.5, 1, 1 } },
    { "ski", 4, KSkiAccess, 0, 0, 12, 10, 32, 50, { 0, -4, -8, -12, 0, 0, 0, 0 } },
    };

// Ferries and steps are never graded, however fast.
constexpr uint64_t KUngradedRoadTypes = (uint64_t(1) << 14) | (uint64_t(1) << 15) | (uint64_t(1) << 21);

} // namespace

bool VehicleType::HasDimensionsOrHazMat() const noexcept
    {
    return weight > 0 || axleLoad > 0 || doubleAxleLoad > 0 || tripleAxleLoad > 0 || height > 0 || width > 0 ||
           length > 0 || hazMat;
    }

RouteProfile::RouteProfile():
    speed(KRoadTypeCount, 0.0),
    bonus(KRoadTypeCount, 0.0),
    restrictionOverride(KRoadTypeCount, 0),
    gradientSpeed(KGradientCount, 0.0),
    gradientBonus(KGradientCount, 0.0),
    gradientFlags(~KUngradedRoadTypes)
    {
    vehicleType.accessFlags = KCarAccess;
    }

RouteProfile::RouteProfile(RouteProfileType aType):
    RouteProfile()
    {
    const int32_t index = int32_t(aType);
    const TBuiltInProfile& p = KBuiltInProfiles[index >= 0 && size_t(index) < std::size(KBuiltInProfiles) ? index : 0];
    name = p.name;
    vehicleType.accessFlags = p.accessFlags;
    turnTime = p.turnTime;
    uTurnTime = p.uTurnTime;
    crossTrafficTurnTime = p.crossTrafficTurnTime;
    trafficLightTime = p.trafficLightTime;
    for (unsigned i = 0; i < p.roadTypesFilled; i++)
        {
        speed[i] = KBuiltInWeights[i][p.column].speed;
        bonus[i] = KBuiltInWeights[i][p.column].bonus;
        }
    gradientSpeed.assign(std::begin(p.gradientSpeed), std::end(p.gradientSpeed));
    gradientFlags = 0;
    for (unsigned i = 0; i < KRoadTypeCount; i++)
        if (speed[i] >= p.gradientThreshold)
            gradientFlags |= uint64_t(1) << i;
    gradientFlags &= ~KUngradedRoadTypes;
    }

Result RouteProfile::CopyWeights(unsigned aFromRoadType, unsigned aToRoadType) noexcept
    {
    // The vectors are public: one shortened by its owner holds fewer road types.
    const size_t count = std::min({ size_t(KRoadTypeCount), speed.size(), bonus.size(), restrictionOverride.size() });
    if (aFromRoadType >= count || aToRoadType >= count)
        return KErrorInvalidParameter;
    speed[aToRoadType] = speed[aFromRoadType];
    bonus[aToRoadType] = bonus[aFromRoadType];
    restrictionOverride[aToRoadType] = restrictionOverride[aFromRoadType];
    const uint64_t to = uint64_t(1) << aToRoadType;
    gradientFlags = (gradientFlags & ~to) | (((gradientFlags >> aFromRoadType) & 1) << aToRoadType);
    return KErrorNone;
    }

} // namespace HalvorineCore
