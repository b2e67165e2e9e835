/*
 * Holds one router's run-time speed limits and closures in two stores: polygon limits kept in
 * ascending speed and tested against an arc through the router's geometry, and arc limits in a
 * multimap keyed by arc and direction. Apply runs the polygon limits, then the key's arc limits,
 * lowering the route word in place and returning true at the first closure that covers the
 * vehicle; a limit speed of 0 closes.
 */
#include "routing/dynamic_routing_info.h"

#include <algorithm>
#include <cmath>

#include "routing/road_type.h"
#include "routing/router.h"

namespace HalvorineCore::Router {

namespace {

// Pedestrians, bicycles, motor vehicles and emergency vehicles.
constexpr uint32_t KDefaultVehicleTypes = 0x78000000;
constexpr unsigned KSpeedLimitShift = 15;

} // namespace

uint32_t LimitVehicleTypes(uint32_t aVehicleTypes) noexcept
    {
    // A mask with none of the kept bits gets the default rather than 0, which would match no
    // vehicle.
    return (aVehicleTypes & KVehicleTypeBits) ? aVehicleTypes & KVehicleTypeBits : KDefaultVehicleTypes;
    }

uint32_t LimitSpeed(double aSpeed) noexcept
    {
    // The negated test also sends NaN to 0. Examples: 47.5 gives 48, 300 gives 255, -5 gives 0,
    // and 0.4 rounds to 0 as well.
    if (!(aSpeed > 0))
        return 0;
    return uint32_t(std::floor(std::min(aSpeed, 255.0) + 0.5));
    }

FeatureInfo LoweredSpeedLimit(FeatureInfo aInfo, uint32_t aSpeed) noexcept
    {
    if (!aInfo.Route())
        return aInfo;
    const unsigned limit = aInfo.SpeedLimit();
    // An existing limit at or below aSpeed stays: against 80, a limit of 50 is kept, while none
    // (0) or 90 becomes 80.
    if (limit != 0 && limit <= aSpeed)
        return aInfo;
    return FeatureInfo::FromWord((aInfo.Word() & ~FeatureInfo::KSpeedLimitMask) | ((aSpeed << KSpeedLimitShift) & FeatureInfo::KSpeedLimitMask));
    }

CPolygonSpeedLimit::CPolygonSpeedLimit(uint64_t aId, const MPath& aPolygon, double aSpeed, uint32_t aVehicleTypes):
    id(aId),
    vehicleTypes(LimitVehicleTypes(aVehicleTypes)),
    speed(LimitSpeed(aSpeed)),
    polygon(aPolygon),
    bounds(aPolygon.CBox())
    {
    for (unsigned i = 0; i < polygon.Contours(); i++)
        polygon.ContourAt(i).SetClosed(true);
    }

bool CPolygonSpeedLimit::Apply(const CRouter& aRouter, const void* aArc, uint32_t aVehicleFlags, FeatureInfo& aInfo) const
    {
    if (!(vehicleTypes & aVehicleFlags))
        return false;
    if (speed == 0)
        return aRouter.ArcIntersects(aArc, *this);
    // The cheap tests first: most limits change nothing, and then the geometry need not be asked.
    if (!aInfo.Route())
        return false;
    const FeatureInfo lowered = LoweredSpeedLimit(aInfo, speed);
    if (lowered == aInfo)
        return false;
    if (aRouter.ArcIntersects(aArc, *this))
        aInfo = lowered;
    // Lowering still returns false, so the caller goes on to later limits; only a closure stops
    // it.
    return false;
    }

void CDynamicRoutingInfo::AddSpeedLimit(uint64_t aId, const MPath& aPolygon, double aSpeed, uint32_t aVehicleTypes)
    {
    auto limit = std::make_unique<CPolygonSpeedLimit>(aId, aPolygon, aSpeed, aVehicleTypes);
    // Compares with aSpeed as given, not the clamped speed, and puts a new limit before existing
    // ones of equal speed.
    const auto place = std::find_if(m_polygonLimits.begin(), m_polygonLimits.end(),
                                    [aSpeed](const auto& aLimit) { return double(aLimit->speed) >= aSpeed; });
    m_polygonLimits.insert(place, std::move(limit));
    }

void CDynamicRoutingInfo::AddSpeedLimit(uint64_t aId, const std::vector<TArcAndDirection>& aArcs, double aSpeed, uint32_t aVehicleTypes)
    {
    const TArcLimit limit { aId, LimitVehicleTypes(aVehicleTypes), LimitSpeed(aSpeed) };
    for (const TArcAndDirection& key: aArcs)
        m_arcLimits.emplace(key, limit);
    }

void CDynamicRoutingInfo::DeleteSpeedLimit(uint64_t aId)
    {
    const auto polygon = std::find_if(m_polygonLimits.begin(), m_polygonLimits.end(), [aId](const auto& aLimit) { return aLimit->id == aId; });
    if (polygon != m_polygonLimits.end())
        {
        m_polygonLimits.erase(polygon);
        return;
        }
    // Reached only when no polygon limit had the id.
    std::erase_if(m_arcLimits, [aId](const auto& aEntry) { return aEntry.second.id == aId; });
    }

void CDynamicRoutingInfo::DeleteSpeedLimits(TArcAndDirection aKey)
    {
    m_arcLimits.erase(aKey);
    }

void CDynamicRoutingInfo::CopySpeedLimits(TArcAndDirection aFrom, TArcAndDirection aTo)
    {
    std::vector<TArcLimit> limits;
    // The limits are copied out first: when aFrom equals aTo, emplacing while walking the range
    // would grow it and the loop would not end.
    const auto [first, last] = m_arcLimits.equal_range(aFrom);
    for (auto i = first; i != last; ++i)
        limits.push_back(i->second);
    for (const TArcLimit& limit: limits)
        m_arcLimits.emplace(aTo, limit);
    }

void CDynamicRoutingInfo::TakeLimits(CDynamicRoutingInfo& aOther,
                                     const std::function<const std::vector<TArcAndDirection>&(const TArcAndDirection&)>& aArcs)
    {
    for (std::unique_ptr<CPolygonSpeedLimit>& limit: aOther.m_polygonLimits)
        {
        // Placed after limits of equal speed, so ascending order holds and moved limits follow
        // existing equals.
        const auto place = std::find_if(m_polygonLimits.begin(), m_polygonLimits.end(),
                                        [&limit](const auto& aLimit) { return aLimit->speed > limit->speed; });
        m_polygonLimits.insert(place, std::move(limit));
        }
    for (const auto& [key, limit]: aOther.m_arcLimits)
        for (const TArcAndDirection& arc: aArcs(key))
            m_arcLimits.emplace(arc, limit);
    // The moves left null pointers in aOther's polygon list, which Clear removes.
    aOther.Clear();
    }

void CDynamicRoutingInfo::Clear()
    {
    m_polygonLimits.clear();
    m_arcLimits.clear();
    }

bool CDynamicRoutingInfo::Apply(const TArcAndDirection& aKey, uint32_t aVehicleFlags, FeatureInfo& aInfo) const
    {
    // Polygon limits are skipped without a router. Every one runs, since only a closure returns
    // true; ascending order lets the higher limits after the first that applies see no change and
    // skip the geometry test.
    if (m_router)
        for (const auto& limit: m_polygonLimits)
            if (limit->Apply(*m_router, aKey.arc, aVehicleFlags, aInfo))
                return true;
    const auto [first, last] = m_arcLimits.equal_range(aKey);
    for (auto i = first; i != last; ++i)
        {
        if (!(i->second.vehicleTypes & aVehicleFlags))
            continue;
        if (i->second.speed == 0)
            return true;
        // The lowest arc limit wins whatever the order.
        aInfo = LoweredSpeedLimit(aInfo, i->second.speed);
        }
    return false;
    }

double CDynamicRoutingInfo::GetTrafficInfoSpeed(const std::vector<TArcAndDirection>& aArcs, uint32_t aVehicleFlags) const
    {
    // Starts at 255; limits of 80 and 50 on two of the arcs give 50.
    FeatureInfo info = LoweredSpeedLimit(FeatureInfo(FeatureType(22)), 255);
    for (const TArcAndDirection& key: aArcs)
        if (Apply(key, aVehicleFlags, info))
            return 0;
    return info.SpeedLimit();
    }

} // namespace HalvorineCore::Router
