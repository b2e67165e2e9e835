// A route profile compiled into integer tables that a search consults for every arc it relaxes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "routing/road_type.h"
#include "routing/route_profile.h"

namespace HalvorineCore {

namespace Router {

class CDynamicRoutingInfo;
class TArcAndDirection;

/**
Route costs: one metre at v km/h costs 2048 / v, so a second of travel costs 569.
KImpassable marks an arc or turn that cannot be used.
*/
using TRouteCost = uint32_t;
constexpr TRouteCost KImpassable = 0xFFFFFFFF;
constexpr int32_t KCostPerSecond = 569;
/** The FeatureInfo bits 26-31 that say which kinds of vehicle a road or a limit concerns. */
constexpr uint32_t KVehicleTypeBits = 0xFC000000;
/** The time of an impassable arc, in seconds. */
constexpr double KImpassableTime = 2147483647;

/**
A RouteProfile as integer tables: a 1024-row weight table indexed by road type + 64 x gradient +
512 x toll, a weight for each road type of the router's data, the turn costs and the lowest cost
per metre. Every compilation takes a new process-unique id; routers compare ids to know whether
what they cached is still valid.
*/
class TProfileInternal
    {
    public:
    /** One row of the weight table. */
    class TWeight
        {
        public:
        /** Cost per metre at the row's speed; KImpassable for a row that cannot be used. */
        uint32_t weight = 0;
        /** Cost per metre at speed plus bonus; KImpassable when that is not positive (the row is then usable only where restricted roads are). */
        uint32_t bonusWeight = 0;
        /** Bits 26-31: the restrictions that hold on the road type; a profile's override clears them. */
        uint32_t accessMask = 0xFC000000;
        /** (speed + bonus) / speed in 256ths, scaling speed limits where the bonus weight is used. */
        int32_t bonusRatio = 256;
        /** km/h with the gradient speed and without the toll factor. */
        double speed = 0;
        };

    /** The weight of one entry of the router's road-type array. */
    class TWeightForRoadTypeIndex
        {
        public:
        uint32_t weight = 0;
        /** Usable only where restricted roads are allowed (near the ends of a route). */
        bool restricted = false;
        };

    static constexpr unsigned KWeightRows = 1024;

    /** A car with nothing compiled: id 0, default rows, minWeight 1. */
    TProfileInternal();
    /** Compiles; the dynamic information is shared only when it holds a limit. */
    TProfileInternal(const RouteProfile& aProfile, std::shared_ptr<CDynamicRoutingInfo> aDynamicRoutingInfo,
                     std::shared_ptr<std::vector<TExtendedRoadType>> aRoadTypes);

    /** Takes a new id unless both the old and the new information are null. */
    void SetDynamicRoutingInfo(std::shared_ptr<CDynamicRoutingInfo> aDynamicRoutingInfo);
    void ChangeId();
    /** Limits set on an arc follow its pieces when a router splits it. */
    void CopySpeedLimits(TArcAndDirection aFrom, TArcAndDirection aTo);
    void DeleteSpeedLimits(TArcAndDirection aArc);

    /**
    The cost of an arc of aLength metres travelled in the direction aForward, with the dynamic
    limits of aArc (null: none); KImpassable when it cannot be used. One-way roads are closed
    against their direction only to vehicles that obey one-way restrictions on that road type; the
    direction of a type whose bit 26 is set is allowed at the restricted weight.
    */
    TRouteCost ArcCost(const void* aArc, const TExtendedRoadType& aType, uint32_t aLength, bool aAllowRestricted, bool aForward) const;
    /** Seconds; KImpassableTime for an arc that cannot be used. */
    double ArcTime(const void* aArc, const TExtendedRoadType& aType, int32_t aLength, bool aForward) const;
    /** Whether the arc with that index into the road types is usable only where restricted roads are. */
    bool ArcRestrictedForIndex(const void* aArc, uint32_t aRoadTypeIndex, bool aForward) const;

    /** Exactly KWeightRows rows. */
    std::vector<TWeight> weights;
    /** One per entry of roadTypes, in the same order. */
    std::vector<TWeightForRoadTypeIndex> roadTypeWeights;
    int32_t id = 0;
    /** The profile's vehicle, bit 31 set exactly when it has a dimension or hazardous materials; no negative dimensions. */
    VehicleType vehicle;
    /** The lowest cost per metre anywhere: the factor of the A* distance estimate. */
    uint32_t minWeight = 1;
    int32_t turnCost = 0;
    int32_t uTurnCost = 0;
    int32_t crossTrafficTurnCost = 0;
    int32_t trafficLightCost = 0;
    /** 256ths: the factor that toll roads' speeds are scaled by. */
    uint32_t tollFactor = 256;
    /** 0 fastest, 1 shortest by distance, 2 shortest by time without bonuses. */
    int32_t shortestMode = 0;
    std::shared_ptr<CDynamicRoutingInfo> dynamicRoutingInfo;
    std::shared_ptr<std::vector<TExtendedRoadType>> roadTypes;

    private:
    void CompileRows(const RouteProfile& aProfile, double aTollScale);
    void CompileRoadTypes();
    /** Whether the vehicle obeys one-way restrictions on roads of the row. */
    bool ObeysOneWay(const TWeight& aRow) const noexcept;
    };

} // namespace Router

} // namespace HalvorineCore
