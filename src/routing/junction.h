// What a router found at a junction: the roads that meet there, how the route turns among them,
// and the end directions of road geometry from which turns are measured.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "geometry/point.h"
#include "mapdata/feature_info.h"
#include "routing/road_type.h"

namespace HalvorineCore {

class MapObject;
class Projection;
enum class CoordType: int32_t;

namespace Router {

/** An angle in radians brought within -pi ... pi. */
inline double WithinPi(double aAngle)
    {
    aAngle = std::fmod(aAngle, 2 * std::numbers::pi);
    if (aAngle > std::numbers::pi)
        return aAngle - 2 * std::numbers::pi;
    if (aAngle < -std::numbers::pi)
        return aAngle + 2 * std::numbers::pi;
    return aAngle;
    }

/** The opposite direction of an angle in -pi ... pi, kept in that range: plus pi when negative, minus pi otherwise. */
inline double TurnedRound(double aAngle)
    {
    return aAngle < 0 ? aAngle + std::numbers::pi : aAngle - std::numbers::pi;
    }

class TProfileInternal;

/** One road arc at a junction, seen as leaving it. */
class TRoadArcInfo
    {
    public:
    /** Radians anticlockwise from east. */
    double angle = 0;
    /** For travel away from the junction: bit 26 of its FeatureInfo means this direction runs against the one-way. */
    TExtendedRoadType roadType;
    /** 1-based index into the router's turn-restriction lists; 0 for none. */
    uint32_t restrictionIndex = 0;
    };

/**
The roads that meet at a point and the arcs leaving the point along them: for each road in turn,
for each time it passes the point, the arc back along it, then the arc on.
*/
class TJunctionArcs
    {
    public:
    /** The roads, held elsewhere. */
    std::vector<const MapObject*> roads;
    std::vector<TRoadArcInfo> arcs;
    /** For each arc, the road's point next to the junction along it, and its road's place in roads. */
    std::vector<Point> neighbours;
    std::vector<uint32_t> arcRoads;
    };

/** A turn condensed into the bits that decide its cost. */
class TTurnFlags
    {
    public:
    /** Turn angle below 67.5 degrees. */
    static constexpr uint8_t KBendFlag = 0x01;
    /** Turn angle of 168.75 degrees or more. */
    static constexpr uint8_t KUTurnFlag = 0x02;
    static constexpr uint8_t KCrossingTrafficFlag = 0x04;
    static constexpr uint8_t KTrafficLightFlag = 0x08;
    /** More than one way to go. */
    static constexpr uint8_t KRealJunctionFlag = 0x10;
    static constexpr uint8_t KRestrictedFlag = 0x20;
    /** A turn between motorways that must be all but excluded. */
    static constexpr uint8_t KProhibitiveFlag = 0x40;
    /** A road at least as important as the one arrived on meets the junction. */
    static constexpr uint8_t KSignificantJunctionFlag = 0x80;
    /** The cost of a turn between motorways that must be all but excluded. */
    static constexpr uint32_t KProhibitiveCost = 1024000;

    TTurnFlags() = default;
    explicit TTurnFlags(uint8_t aBits): bits(aBits) { }

    /** The cost alone, as the compact turn-expanded search prices turns: the turn cost applies at every junction, in every mode. */
    uint32_t Cost(const TProfileInternal& aProfile) const;
    /** Cost and whole seconds; a mere bend or a continuation with no choice costs nothing. */
    std::pair<uint32_t, uint32_t> CostAndTime(const TProfileInternal& aProfile) const;

    uint8_t bits = 0;
    };

/** One turn at one junction: the roads in and out, the others that meet there, and its cost. */
class TJunctionInfo
    {
    public:
    TJunctionInfo() = default;
    /**
    Analyses the turn from arc aInIndex to arc aOutIndex of the aCount arcs meeting at a junction.
    The restriction lists count only for bicycles, motor vehicles and emergency vehicles.
    */
    TJunctionInfo(const TProfileInternal& aProfile, const std::vector<std::vector<uint32_t>>* aRestrictions, const TRoadArcInfo* aArcs,
                  uint32_t aCount, uint32_t aInIndex, uint32_t aOutIndex, bool aTrafficLight);

    TTurnFlags TurnFlags() const;
    void SetCostAndTime(const TProfileInternal& aProfile);

    /** The arrival, with the one-way direction bit inverted for a one-way road. */
    FeatureInfo inRouteInfo;
    FeatureInfo outRouteInfo;
    /** The lowest road-type number among the other roads; 31 when there is none. */
    uint16_t minOtherRoadType = KUnknownRouteType;
    /** 1 plus the other roads the vehicle may enter. */
    int32_t choices = 0;
    int32_t leftAlternatives = 0;
    int32_t rightAlternatives = 0;
    /** Other roads whose traffic the turn crosses. */
    int32_t crossingCount = 0;
    /** Another road leaves within 22.5 degrees of the road taken. */
    bool nearAlternative = false;
    /** The road left has a lower road-type number (is more important) than the road taken. */
    bool turnOffMajorRoad = false;
    bool trafficLight = false;
    /** Some other road the vehicle may enter is not one-way. */
    bool twoWayAlternative = false;
    /** A turn restriction forbids the turn. */
    bool restricted = false;
    /** Radians, 0 to pi, whichever way the route turns. */
    double turnAngle = 0;
    /** 0xFFFFFFFF for a forbidden turn. */
    uint32_t cost = 0;
    /** Whole seconds. */
    uint32_t time = 0;
    };

/**
The directions, in radians anticlockwise from east, in which a point sequence is left at its start
and entered at its end, for travel forwards (aForward) or backwards along it. Each is taken to the
first point at least aMinDistanceSquared (map units squared) from the end, or to the far end, so
that a kink next to a junction does not decide the direction. Both are 0 for fewer than two points.
*/
template<class T> void GetArcAngles(const T* aBegin, const T* aEnd, bool aForward, double aMinDistanceSquared,
                                    float& aStartAngle, float& aEndAngle)
    {
    aStartAngle = aEndAngle = 0;
    if (aEnd - aBegin < 2)
        return;
    const T* last = aEnd - 1;
    auto farEnough = [aMinDistanceSquared](const T& a, const T& b)
        {
        const double dx = double(b.x) - double(a.x);
        const double dy = double(b.y) - double(a.y);
        return dx * dx + dy * dy >= aMinDistanceSquared;
        };
    const T* ahead = aBegin + 1;
    while (ahead != last && !farEnough(*aBegin, *ahead))
        ahead++;
    const T* behind = last - 1;
    while (behind != aBegin && !farEnough(*last, *behind))
        behind--;
    const double dx = double(ahead->x) - double(aBegin->x);
    const double dy = double(ahead->y) - double(aBegin->y);
    const double ex = double(behind->x) - double(last->x);
    const double ey = double(behind->y) - double(last->y);
    auto angle = [](double x, double y) { return x == 0 && y == 0 ? 0.0f : float(std::atan2(y, x)); };
    if (aForward)
        {
        aStartAngle = angle(dx, dy);
        aEndAngle = angle(-ex, -ey);
        }
    else
        {
        aStartAngle = angle(ex, ey);
        aEndAngle = angle(-dx, -dy);
        }
    }

/**
The roads of a junction tile by square cells of 1024 map units, 64 each way from the tile's
corner, so that the roads at a point are found without testing every road of the tile. A road is
listed in every cell that the bounding box of one of its segments meets (of a whole contour when
it is closed, for a square inside it meets it too); coordinates beyond the tile count in its edge
cells. So the roads whose geometry meets a rectangle are among those listed in the cells the
rectangle meets.
*/
class TJunctionRoadIndex
    {
    public:
    void Build(const Point& aTileCorner, const std::vector<std::unique_ptr<MapObject>>& aRoads);
    void Clear();
    /** The indexes, ascending and each once, of the roads that may meet the closed rectangle aArea. */
    void Candidates(const Rect& aArea, std::vector<uint32_t>& aRoads) const;

    private:
    Point m_corner;
    /** For each cell, row by row, where its roads start in m_roads; one more for the end. */
    std::vector<uint32_t> m_cellStarts;
    std::vector<uint32_t> m_roads;
    };

/** Compass degrees from the first point to the second: points in degrees (CoordType 0) or map coordinates (2); 0 for other types. */
double HeadingInDegrees(const Projection& aProjection, double aX1, double aY1, double aX2, double aY2, CoordType aCoordType);

} // namespace Router

} // namespace HalvorineCore
