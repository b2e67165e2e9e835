// Speed limits and closures added while the program runs: over every arc that meets a polygon, or
// over arcs named by the router's own identities. A limit never raises a speed.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "geometry/path.h"
#include "geometry/point.h"
#include "mapdata/feature_info.h"

namespace HalvorineCore {

namespace Router {

class CRouter;

/** An arc as the router knows it, and a direction of travel along it. */
class TArcAndDirection
    {
    public:
    const void* arc = nullptr;
    bool forward = true;

    auto operator<=>(const TArcAndDirection&) const = default;
    };

/**
Where an arc lies on the map: a stretch of one road object, travelled along its points or against
them. An arc limit follows its arc into a router made anew over changed roads by it.
*/
class TRoadStretch
    {
    public:
    /** The handle of the road's database. */
    uint32_t dataBase = 0;
    uint64_t id = 0;
    /** Fractional point indexes on the object's first contour, first <= last. */
    double first = 0;
    double last = 0;
    bool alongPoints = true;
    };

/** The vehicle-type mask of a limit: bits 26-31 of the given mask, or every class but 'other' when it has none of them. */
uint32_t LimitVehicleTypes(uint32_t aVehicleTypes) noexcept;
/** A limit's speed: km/h clamped to 0-255 and rounded half up; 0 closes. */
uint32_t LimitSpeed(double aSpeed) noexcept;
/** Lowers the speed limit of a route word to aSpeed (1-255) when it has none or a higher one; a non-route word never changes. */
FeatureInfo LoweredSpeedLimit(FeatureInfo aInfo, uint32_t aSpeed) noexcept;

/** A limit over every arc that meets a polygon. */
class CPolygonSpeedLimit
    {
    public:
    /** The polygon is copied with every contour closed. */
    CPolygonSpeedLimit(uint64_t aId, const MPath& aPolygon, double aSpeed, uint32_t aVehicleTypes);

    /**
    Applies the limit to the arc aArc: returns true when it closes the arc for the vehicle, else
    lowers the speed limit of aInfo if the limit applies and the router says the arc meets the polygon.
    */
    bool Apply(const CRouter& aRouter, const void* aArc, uint32_t aVehicleFlags, FeatureInfo& aInfo) const;

    uint64_t id;
    uint32_t vehicleTypes;
    uint32_t speed;
    Outline polygon;
    Rect bounds;
    };

/** The limits of one router. */
class CDynamicRoutingInfo
    {
    public:
    /** A limit over an arc. */
    class TArcLimit
        {
        public:
        uint64_t id = 0;
        uint32_t vehicleTypes = 0;
        uint32_t speed = 0;
        };

    /** aRouter answers whether an arc meets a polygon; it may be null when there are no polygon limits. */
    explicit CDynamicRoutingInfo(const CRouter* aRouter): m_router(aRouter) { }

    /** Goes before the first polygon limit whose speed is at least aSpeed as given, so polygon limits stay in ascending order. */
    void AddSpeedLimit(uint64_t aId, const MPath& aPolygon, double aSpeed, uint32_t aVehicleTypes);
    void AddSpeedLimit(uint64_t aId, const std::vector<TArcAndDirection>& aArcs, double aSpeed, uint32_t aVehicleTypes);
    /** Removes the first polygon limit with the id, or when there is none every arc limit with it. */
    void DeleteSpeedLimit(uint64_t aId);
    void DeleteSpeedLimits(TArcAndDirection aKey);
    /** Gives aTo a copy of every limit of aFrom, so that limits follow an arc that a router splits. */
    void CopySpeedLimits(TArcAndDirection aFrom, TArcAndDirection aTo);
    /**
    Moves every limit of aOther here: the polygon limits as they are, and each arc limit onto the
    arcs that aArcs gives for its arc, in order; a limit whose arc has none is dropped.
    */
    void TakeLimits(CDynamicRoutingInfo& aOther, const std::function<const std::vector<TArcAndDirection>&(const TArcAndDirection&)>& aArcs);
    void Clear();
    bool Empty() const { return m_polygonLimits.empty() && m_arcLimits.empty(); }

    /** True when the arc is closed for the vehicle; otherwise may lower the speed limit of aInfo. */
    bool Apply(const TArcAndDirection& aKey, uint32_t aVehicleFlags, FeatureInfo& aInfo) const;
    /** The lowest speed limit over the arcs, starting from 255; 0 when one is closed. */
    double GetTrafficInfoSpeed(const std::vector<TArcAndDirection>& aArcs, uint32_t aVehicleFlags) const;

    const std::vector<std::unique_ptr<CPolygonSpeedLimit>>& PolygonLimits() const { return m_polygonLimits; }
    const std::multimap<TArcAndDirection, TArcLimit>& ArcLimits() const { return m_arcLimits; }

    private:
    const CRouter* m_router;
    /** Ascending speed; the first that applies sets the lowest polygon speed. */
    std::vector<std::unique_ptr<CPolygonSpeedLimit>> m_polygonLimits;
    /** Equal keys keep the order in which they were added. */
    std::multimap<TArcAndDirection, TArcLimit> m_arcLimits;
    };

} // namespace Router

} // namespace HalvorineCore
