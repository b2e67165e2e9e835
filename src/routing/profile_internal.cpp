/*
 * Compiles a RouteProfile into the integer tables the routers price arcs with, and answers arc
 * cost, time and restriction queries from them. The constructor clamps vehicle dimensions, sets
 * the other-vehicle bit, fills a weight row for each road type, gradient and toll combination,
 * then derives an entry for each of the database's extended road types from those rows. ArcCost,
 * ArcTime and ArcRestrictedForIndex first let the dynamic routing info close an arc or change its
 * feature info, then read the row of the resulting type. Each compiled profile takes a new id from
 * a shared atomic counter, renewed when the dynamic info changes.
 */
#include "routing/profile_internal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>

#include "routing/dynamic_routing_info.h"
#include "routing/road_type.h"

namespace HalvorineCore::Router {

namespace {

constexpr uint32_t KObeysOneWayBit = 0x04000000;
constexpr uint32_t KOtherVehicleBit = 0x80000000;
// The restriction bits that make a road restricted rather than closed: one-way and the four classes.
constexpr uint32_t KRestrictionBits = 0x7C000000;

std::atomic<int32_t> TheProfileId { 0 };

// The counter is shared by all profiles; if it wraps to 0, the next value is taken, so a compiled
// profile's id is never 0.
int32_t NewProfileId()
    {
    int32_t id = ++TheProfileId;
    if (id == 0)
        id = ++TheProfileId;
    return id;
    }

// Cost per metre at a speed in km/h, between 1 and 2048.
uint32_t WeightForSpeed(double aSpeed)
    {
    // E.g. 50 km/h gives 2048 / 50 = 40.96, rounded to 41; speeds above 2048 km/h clamp to 1 and
    // below 1 km/h to 2048.
    return uint32_t(std::floor(std::clamp(2048 / aSpeed, 1.0, 2048.0) + 0.5));
    }

double At(const std::vector<double>& aValues, unsigned aIndex)
    {
    // Missing entries read as 0, which CompileRows treats as no speed and so impassable.
    return aIndex < aValues.size() ? aValues[aIndex] : 0;
    }

// Seconds as a cost; a time too long for 32 bits costs the most there is.
int32_t TurnCost(int32_t aSeconds)
    {
    // Multiplied in 64 bits so that large times cannot overflow before the clamp; negative times
    // cost 0.
    const int64_t cost = int64_t(aSeconds) * KCostPerSecond;
    return cost <= 0 ? 0 : int32_t(std::min<int64_t>(cost, std::numeric_limits<int32_t>::max()));
    }

uint32_t TopBits(FeatureInfo aInfo)
    {
    // Only route features carry restriction bits; other features have none.
    return aInfo.Route() ? aInfo.Word() & KVehicleTypeBits : 0;
    }

} // namespace

TProfileInternal::TProfileInternal():
    weights(KWeightRows)
    {
    // A default profile is a motor vehicle obeying one-way rules, with default rows.
    vehicle.accessFlags = VehicleType::KMotorVehicle | VehicleType::KObeysOneWay;
    }

TProfileInternal::TProfileInternal(const RouteProfile& aProfile, std::shared_ptr<CDynamicRoutingInfo> aDynamicRoutingInfo,
                                   std::shared_ptr<std::vector<TExtendedRoadType>> aRoadTypes):
    id(NewProfileId()),
    vehicle(aProfile.vehicleType),
    minWeight(aProfile.shortest ? 1 : 16),
    turnCost(TurnCost(aProfile.turnTime)),
    uTurnCost(TurnCost(aProfile.uTurnTime)),
    crossTrafficTurnCost(TurnCost(aProfile.crossTrafficTurnTime)),
    trafficLightCost(TurnCost(aProfile.trafficLightTime)),
    shortestMode(aProfile.shortest ? (aProfile.shortestByTime ? 2 : 1) : 0),
    roadTypes(std::move(aRoadTypes))
    {
    if (aDynamicRoutingInfo && !aDynamicRoutingInfo->Empty())
        dynamicRoutingInfo = std::move(aDynamicRoutingInfo);
    // Negative vehicle dimensions count as none.
    for (double VehicleType::*dimension: { &VehicleType::weight, &VehicleType::axleLoad, &VehicleType::doubleAxleLoad,
                                           &VehicleType::tripleAxleLoad, &VehicleType::height, &VehicleType::width, &VehicleType::length })
        vehicle.*dimension = std::max(vehicle.*dimension, 0.0);
    // The other-vehicle bit makes CompileRoadTypes check size and hazardous-goods limits only for
    // vehicles that have any.
    if (vehicle.HasDimensionsOrHazMat())
        vehicle.accessFlags |= KOtherVehicleBit;
    else
        vehicle.accessFlags &= ~KOtherVehicleBit;
    weights.resize(KWeightRows);
    double tollScale = 1;
    if (shortestMode == 0)
        {
        // A NaN penalty leaves toll roads as they are.
        tollScale = std::isnan(aProfile.tollPenalty) ? 1 : std::clamp(1 - aProfile.tollPenalty, 0.0, 1.0);
        // E.g. a penalty of 0.25 gives a scale of 0.75 and a factor of 192 in 1/256 units;
        // shortest modes leave the factor as it was and the scale at 1.
        tollFactor = uint32_t(std::floor(256 * tollScale + 0.5));
        }
    // Rows first, because CompileRoadTypes reads them.
    CompileRows(aProfile, tollScale);
    CompileRoadTypes();
    }

void TProfileInternal::CompileRows(const RouteProfile& aProfile, double aTollScale)
    {
    for (unsigned roadType = 0; roadType < RouteProfile::KRoadTypeCount; roadType++)
        {
        const double givenSpeed = At(aProfile.speed, roadType);
        const double givenBonus = At(aProfile.bonus, roadType);
        const bool gradients = (aProfile.gradientFlags >> roadType) & 1;
        const uint32_t override = roadType < aProfile.restrictionOverride.size() ? aProfile.restrictionOverride[roadType] : 0;
        for (unsigned gradient = 0; gradient < RouteProfile::KGradientCount; gradient++)
            for (unsigned toll = 0; toll < 2; toll++)
                {
                // Rows step by 64 per gradient and 512 for toll, so all toll rows follow all rows
                // without toll.
                TWeight& row = weights[roadType + 64 * gradient + 512 * toll];
                double v = givenSpeed;
                double b = givenBonus;
                // Written negated so NaN also fails: a negative, NaN or zero speed, or a bonus
                // that drives the sum negative, zeroes both.
                if (!(v + b >= 0) || !(v > 0))
                    v = b = 0;
                // Gradient speed adjusts only passable roads.
                if (gradients && v > 0)
                    v += At(aProfile.gradientSpeed, gradient);
                row.speed = v;
                double s = v;
                if (v > 0)
                    {
                    s = toll ? aTollScale * v : v;
                    if (gradients)
                        b += At(aProfile.gradientBonus, gradient);
                    }
                // A bonus that cancels the speed leaves the road usable, at walking pace, only where restricted roads are.
                const bool cancelled = givenSpeed + givenBonus == 0 && givenSpeed > 0;
                if (cancelled)
                    s = 1;
                const double bonus = cancelled ? -1 : b;
                if (!(s > 0))
                    {
                    row.weight = KImpassable;
                    row.bonusRatio = 0;
                    }
                else
                    {
                    row.weight = WeightForSpeed(s);
                    // The ratio of bonus-adjusted to plain speed in 1/256 units, rounded half away
                    // from zero; e.g. speed 50 with bonus 10 gives 307.2, so 307.
                    const double ratio = 256 * (s + bonus) / s;
                    row.bonusRatio = int32_t(ratio < 0 ? ratio - 0.5 : ratio + 0.5);
                    }
                const double c = (s + bonus) * (toll ? aTollScale : 1);
                row.bonusWeight = c > 0 ? WeightForSpeed(c) : KImpassable;
                if (row.bonusWeight != KImpassable)
                    {
                    // Mode 2 drops the bonus and uses the plain weight; mode 1 prices every
                    // passable metre at 1.
                    if (shortestMode == 2)
                        row.bonusWeight = row.weight;
                    else if (shortestMode == 1)
                        row.bonusWeight = 1;
                    minWeight = std::min(minWeight, row.bonusWeight);
                    }
                // Bits set in the override are cleared from the mask, so those restrictions no
                // longer apply to the road type.
                row.accessMask = ~override & KVehicleTypeBits;
                }
        }
    }

void TProfileInternal::CompileRoadTypes()
    {
    // Without road types there are no entries.
    if (!roadTypes)
        return;
    roadTypeWeights.assign(roadTypes->size(), TWeightForRoadTypeIndex());
    const uint32_t v = vehicle.accessFlags;
    for (size_t i = 0; i < roadTypes->size(); i++)
        {
        const TExtendedRoadType& type = (*roadTypes)[i];
        TWeightForRoadTypeIndex& entry = roadTypeWeights[i];
        const FeatureInfo info = type.routeInfo;
        // Only restrictions that both the vehicle and the road carry count.
        const uint32_t restrictions = v & TopBits(info);
        if (restrictions & KOtherVehicleBit)
            {
            const std::array<float, 7> limits = type.Limits();
            const double sizes[7] = { vehicle.weight, vehicle.axleLoad, vehicle.doubleAxleLoad, vehicle.tripleAxleLoad,
                                      vehicle.height, vehicle.width, vehicle.length };
            bool shutOut = type.HazMatForbidden() && vehicle.hazMat;
            // A limit of 0 means none; exceeding any one shuts the vehicle out.
            for (unsigned k = 0; k < 7; k++)
                shutOut |= limits[k] > 0 && sizes[k] > limits[k];
            // A vehicle within the limits is priced as on any other road.
            if (shutOut)
                {
                entry.weight = KImpassable;
                continue;
                }
            }
        const TWeight& row = weights[type.WeightIndex()];
        // A one-way restriction the profile does not override, or an impassable row, closes the
        // whole road type.
        if ((restrictions & row.accessMask & KObeysOneWayBit) || row.weight == KImpassable)
            {
            entry.weight = KImpassable;
            continue;
            }
        // Without a usable bonus the plain weight stands and the road counts as restricted.
        if (row.bonusWeight == KImpassable)
            {
            entry.weight = row.weight;
            entry.restricted = true;
            continue;
            }
        entry.weight = row.bonusWeight;
        if (v & row.accessMask & TopBits(info) & KRestrictionBits)
            entry.restricted = true;
        if (shortestMode == 1)
            entry.weight = 1;
        else if (const uint32_t limit = info.SpeedLimit(); limit > 0)
            {
            // The speed limit caps the speed, scaled by the bonus ratio and toll factor; e.g.
            // limit 50, ratio 307 gives 59, toll factor 192 gives 44, so the weight is at least
            // 2048 / 44 = 46.
            uint32_t l = uint32_t((uint64_t(limit) * uint32_t(std::max(row.bonusRatio, 0))) >> 8);
            if (info.Toll())
                l = l * tollFactor / 256;
            l = std::max(l, 1u);
            entry.weight = std::max(entry.weight, 2048 / l);
            }
        }
    }

void TProfileInternal::SetDynamicRoutingInfo(std::shared_ptr<CDynamicRoutingInfo> aDynamicRoutingInfo)
    {
    // Nothing to clear and nothing set keeps the id; any other call renews it.
    if (!aDynamicRoutingInfo && !dynamicRoutingInfo)
        return;
    dynamicRoutingInfo = std::move(aDynamicRoutingInfo);
    ChangeId();
    }

void TProfileInternal::ChangeId()
    {
    id = NewProfileId();
    }

void TProfileInternal::CopySpeedLimits(TArcAndDirection aFrom, TArcAndDirection aTo)
    {
    // Without dynamic info there are no speed limits to copy or delete.
    if (dynamicRoutingInfo)
        dynamicRoutingInfo->CopySpeedLimits(aFrom, aTo);
    }

void TProfileInternal::DeleteSpeedLimits(TArcAndDirection aArc)
    {
    if (dynamicRoutingInfo)
        dynamicRoutingInfo->DeleteSpeedLimits(aArc);
    }

bool TProfileInternal::ObeysOneWay(const TWeight& aRow) const noexcept
    {
    return (vehicle.accessFlags & aRow.accessMask & KObeysOneWayBit) != 0;
    }

TRouteCost TProfileInternal::ArcCost(const void* aArc, const TExtendedRoadType& aType, uint32_t aLength, bool aAllowRestricted,
                                     bool aForward) const
    {
    if (aArc && dynamicRoutingInfo)
        {
        FeatureInfo info = aType.routeInfo;
        // Apply returning true closes the arc; otherwise it may rewrite the feature info.
        if (dynamicRoutingInfo->Apply(TArcAndDirection { aArc, aForward }, vehicle.accessFlags, info))
            return KImpassable;
        if (info != aType.routeInfo)
            {
            TExtendedRoadType changed = aType;
            changed.routeInfo = info;
            // Priced again with a null arc so the dynamic info is not applied twice.
            return ArcCost(nullptr, changed, aLength, aAllowRestricted, aForward);
            }
        }
    const FeatureInfo info = aType.routeInfo;
    const TWeight& row = weights[aType.WeightIndex()];
    if (row.weight == KImpassable)
        return KImpassable;
    const uint32_t restrictions = row.accessMask & vehicle.accessFlags & TopBits(info);
    // Walkers, and vehicles whose profile lifts one-way restrictions on the road type, use one-way
    // roads in both directions.
    if (info.OneWay() && ObeysOneWay(row) && aForward != ((restrictions & KObeysOneWayBit) == 0))
        return KImpassable;
    // The bonus applies only to arcs with no active restriction; restricted arcs are priced at the
    // plain weight, or refused unless aAllowRestricted.
    const bool useBonus = restrictions == 0 && row.bonusWeight != KImpassable;
    if (!useBonus && !aAllowRestricted)
        return KImpassable;
    uint32_t c = useBonus ? row.bonusWeight : row.weight;
    // Shortest distance costs exactly the length.
    if (shortestMode == 1)
        return aLength;
    if (const uint32_t limit = info.SpeedLimit(); limit > 0)
        {
        uint32_t l = limit;
        // Unlike CompileRoadTypes, the bonus ratio scales the limit only when the bonus is used.
        if (useBonus)
            l = uint32_t((uint64_t(l) * uint32_t(std::max(row.bonusRatio, 0))) >> 8);
        if (info.Toll())
            l = l * tollFactor / 256;
        l = std::max(l, 1u);
        c = std::max(c, 2048 / l);
        }
    // An arc too long for 32 bits stays passable at the highest cost there is.
    const uint64_t cost = uint64_t(aLength) * c;
    return cost >= KImpassable ? KImpassable - 1 : TRouteCost(cost);
    }

double TProfileInternal::ArcTime(const void* aArc, const TExtendedRoadType& aType, int32_t aLength, bool aForward) const
    {
    // Arcs of zero or negative length take no time.
    if (aLength <= 0)
        return 0;
    FeatureInfo info = aType.routeInfo;
    if (aArc && dynamicRoutingInfo && dynamicRoutingInfo->Apply(TArcAndDirection { aArc, aForward }, vehicle.accessFlags, info))
        return KImpassableTime;
    TExtendedRoadType changed = aType;
    changed.routeInfo = info;
    double speed = weights[changed.WeightIndex()].speed;
    if (!(speed > 0))
        return KImpassableTime;
    if (const unsigned limit = info.SpeedLimit(); limit > 0)
        speed = std::min(speed, double(limit));
    // Speed in km/h to m/s: 36 km/h is 10 m/s, so 100 m takes 10 s.
    return aLength / (speed * 0.2777777777777778);
    }

bool TProfileInternal::ArcRestrictedForIndex(const void* aArc, uint32_t aRoadTypeIndex, bool aForward) const
    {
    // An unknown road type index counts as restricted.
    if (aRoadTypeIndex >= roadTypeWeights.size())
        return true;
    // Without an arc, dynamic info or road types the compiled flag answers.
    if (!aArc || !dynamicRoutingInfo || !roadTypes)
        return roadTypeWeights[aRoadTypeIndex].restricted;
    const TExtendedRoadType& type = (*roadTypes)[aRoadTypeIndex];
    FeatureInfo info = type.routeInfo;
    if (dynamicRoutingInfo->Apply(TArcAndDirection { aArc, aForward }, vehicle.accessFlags, info))
        return true;
    if (info == type.routeInfo)
        return roadTypeWeights[aRoadTypeIndex].restricted;
    TExtendedRoadType changed = type;
    changed.routeInfo = info;
    const TWeight& row = weights[changed.WeightIndex()];
    if (row.bonusWeight == KImpassable)
        return true;
    // With changed info, restricted when the row has no usable bonus or any restriction bit
    // applies.
    return (TopBits(info) & row.accessMask & vehicle.accessFlags) != 0;
    }

} // namespace HalvorineCore::Router
