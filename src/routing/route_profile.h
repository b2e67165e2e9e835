// Route profiles: a vehicle with its speeds, bonuses and restrictions by road type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"

namespace HalvorineCore {

class InputStream;
class OutputStream;

/** The built-in profiles; any other value means the car. */
enum class RouteProfileType: int32_t
    {
    KCar = 0,
    KWalk = 1,
    KCycle = 2,
    KHike = 3,
    KSki = 4
    };

/**
The traveller: the classes of vehicle it belongs to, and its size and load in the units of the
restriction values the map data gives roads; 0 means unknown or no limit.
*/
class VehicleType
    {
    public:
    /**
    Bit 26: one-way restrictions are obeyed. Bits 27-31: pedestrian, bicycle, motor vehicle,
    emergency vehicle, other; they line up with the access bits of a route FeatureInfo. Bit 31 is
    also set whenever the vehicle has a dimension or carries hazardous materials.
    */
    uint32_t accessFlags = 0;
    double weight = 0;
    double axleLoad = 0;
    double doubleAxleLoad = 0;
    double tripleAxleLoad = 0;
    double height = 0;
    double width = 0;
    double length = 0;
    bool hazMat = false;

    static constexpr uint32_t KObeysOneWay = 0x04000000;
    static constexpr uint32_t KPedestrian = 0x08000000;
    static constexpr uint32_t KBicycle = 0x10000000;
    static constexpr uint32_t KMotorVehicle = 0x20000000;
    static constexpr uint32_t KEmergencyVehicle = 0x40000000;
    static constexpr uint32_t KOther = 0x80000000;

    /** Any dimension above 0, or hazardous materials: the vehicle falls under the 'other' rules. */
    bool HasDimensionsOrHazMat() const noexcept;
    /** Doubles compare with ==, so a NaN makes two vehicles unequal. */
    bool operator==(const VehicleType&) const = default;
    };

/**
How one kind of traveller uses the road network. Road types index speed, bonus,
restrictionOverride and the bits of gradientFlags: 0-31 the route type of a route FeatureInfo,
32-63 custom road types 0-31. Gradient classes 0-3 are uphill of increasing steepness, 4-7
downhill. Speeds and bonuses are in km/h; a bonus counts when choosing a route, not when timing it.
*/
class RouteProfile
    {
    public:
    static constexpr unsigned KRoadTypeCount = 64;
    static constexpr unsigned KGradientCount = 8;

    /** The built-in profile of the type: "car", "walk", "cycle", "hike" or "ski". */
    explicit RouteProfile(RouteProfileType aType);
    /** Reads route-profile XML; throws the Result of a failure. */
    explicit RouteProfile(InputStream& aStream);

    /** Replaces the profile by one read from route-profile XML; on failure it is left as it was. */
    Result ReadFromXml(InputStream& aStream) noexcept;
    Result WriteAsXml(OutputStream& aStream) const noexcept;
    /** Gives road type aTo the speed, bonus, restriction override and gradient flag of aFrom. */
    Result CopyWeights(unsigned aFromRoadType, unsigned aToRoadType) noexcept;

    /** Every field equal; doubles compare with ==, so a NaN anywhere makes two profiles unequal. */
    bool operator==(const RouteProfile&) const = default;

    /** UTF-8. */
    std::string name;
    VehicleType vehicleType;
    std::vector<double> speed;
    std::vector<double> bonus;
    /**
    A set bit among 26-31 switches the matching restriction off for the road type: bit 26 one-way
    restrictions, bits 27-31 the access restriction of that vehicle class.
    */
    std::vector<uint32_t> restrictionOverride;
    /** Seconds charged for a turn, a U-turn, a turn across oncoming traffic and a traffic light. */
    int32_t turnTime = 4;
    int32_t uTurnTime = 300;
    int32_t crossTrafficTurnTime = 12;
    int32_t trafficLightTime = 10;
    bool shortest = false;
    /** With shortest: the route shortest in time, bonuses left out. */
    bool shortestByTime = false;
    /** 0 to 1: the fraction by which toll roads are made less attractive. */
    double tollPenalty = 0;
    /** Added to speed and bonus on roads of each gradient class. */
    std::vector<double> gradientSpeed;
    std::vector<double> gradientBonus;
    /** Bit i set: gradients apply to road type i. */
    uint64_t gradientFlags = 0;

    private:
    /** What route-profile XML starts from: a car's vehicle classes, no road type filled. */
    RouteProfile();
    /** Reads the profile a route carries as route-profile XML reads a profile. */
    friend class RouteHandler;
    };

} // namespace HalvorineCore
