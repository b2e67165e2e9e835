/*
 * Describes a turn at a road junction and prices it. The TJunctionInfo constructor reads the arcs
 * meeting there to derive the turn angle, the passable choices, the arcs on either side, crossed
 * traffic and restrictions. TurnFlags condenses these into bits, and CostAndTime or Cost turns the
 * bits into a cost under a profile. SetCostAndTime runs last in the constructor, so every field
 * must be filled before it. TJunctionRoadIndex buckets a tile's roads into 64 x 64 cells so that
 * Candidates can list the roads near an area.
 */
#include "routing/junction.h"

#include <algorithm>
#include <numbers>
#include <tuple>

#include "geometry/path.h"
#include "geometry/projection.h"
#include "geometry/spherical.h"
#include "mapdata/map_object.h"
#include "routing/profile_internal.h"

namespace HalvorineCore::Router {

namespace {

constexpr double KBendAngle = 1.1780972450961724;           // 67.5 degrees
constexpr double KUTurnAngle = 2.945243112740431;           // 168.75 degrees
constexpr double KProhibitiveAngle = 2.356194490192345;     // 135 degrees
constexpr double KNearAngle = 0.39269908169872414;          // 22.5 degrees
constexpr uint32_t KOneWayAgainstBit = 0x04000000;
// Bicycles, motor vehicles and emergency vehicles obey turn restrictions; walkers do not.
constexpr uint32_t KTurnRestrictedVehicles = 0x70000000;
constexpr int KJunctionCellShift = 10;
constexpr int32_t KJunctionCellsAcross = 64;

double Positive(double aAngle)
    {
    return aAngle < 0 ? aAngle + 2 * std::numbers::pi : aAngle;
    }

bool OneWayRoute(FeatureInfo aInfo)
    {
    return aInfo.Route() && aInfo.OneWay();
    }

bool TurnRestricted(const std::vector<std::vector<uint32_t>>& aLists, uint32_t aIn, uint32_t aOut)
    {
    // Restriction indexes are 1-based, with 0 meaning none. An index past the lists is treated as
    // unrestricted.
    if (aIn == 0 || aOut == 0 || aIn > aLists.size() || aOut > aLists.size())
        return false;
    // The turn is restricted when an in-list entry meets an out-list entry that agrees with it
    // above the low three bits (u ^ v < 8, so u >> 3 == v >> 3). The in entry must have low two
    // bits other than 2 and the 4 bit clear. The out entry must have low two bits other than 0.
    for (const uint32_t u: aLists[aIn - 1])
        if ((u & 3) != 2 && !(u & 4))
            for (const uint32_t v: aLists[aOut - 1])
                if ((v & 3) != 0 && (u ^ v) < 8)
                    return true;
    return false;
    }

} // namespace

TJunctionInfo::TJunctionInfo(const TProfileInternal& aProfile, const std::vector<std::vector<uint32_t>>* aRestrictions,
                             const TRoadArcInfo* aArcs, uint32_t aCount, uint32_t aInIndex, uint32_t aOutIndex, bool aTrafficLight)
    {
    // Out-of-range indexes return before anything is set, SetCostAndTime included.
    if (aInIndex >= aCount || aOutIndex >= aCount)
        return;
    const uint32_t vehicleFlags = aProfile.vehicle.accessFlags;
    const TRoadArcInfo& in = aArcs[aInIndex];
    const TRoadArcInfo& out = aArcs[aOutIndex];
    inRouteInfo = in.roadType.routeInfo;
    // The in arc's angle points away from the junction (it is reversed below to get the arrival
    // heading). A one-way in road therefore has its against bit toggled for the direction it is
    // travelled.
    if (OneWayRoute(inRouteInfo))
        inRouteInfo = FeatureInfo::FromWord(inRouteInfo.Word() ^ KOneWayAgainstBit);
    outRouteInfo = out.roadType.routeInfo;

    bool twoWay = false;
    bool driveOnRight = true;
    // The first arc that is not a one-way route decides: twoWay becomes true, and traffic keeps
    // left only if that arc is a route marked drive-on-left. With only one-way arcs, no crossing
    // is counted.
    for (uint32_t i = 0; i < aCount; i++)
        {
        const FeatureInfo info = aArcs[i].roadType.routeInfo;
        if (!OneWayRoute(info))
            {
            twoWay = true;
            driveOnRight = !info.Route() || !info.DriveOnLeft();
            break;
            }
        }

    choices = 1;
    const double reversedIn = in.angle >= 0 ? in.angle - std::numbers::pi : in.angle + std::numbers::pi;
    // 0 is straight on and pi is a turn back. With in.angle = pi/2, reversedIn is -pi/2, so
    // out.angle = -pi/2 gives 0 and out.angle = pi/2 gives pi.
    turnAngle = std::fabs(WithinPi(out.angle - reversedIn));
    const double inRelative = Positive(in.angle - out.angle);
    const unsigned outType = outRouteInfo.Type();
    for (uint32_t i = 0; i < aCount; i++)
        {
        if (i == aInIndex || i == aOutIndex)
            continue;
        const TRoadArcInfo& arc = aArcs[i];
        const FeatureInfo info = arc.roadType.routeInfo;
        const TProfileInternal::TWeight& row = aProfile.weights[arc.roadType.WeightIndex()];
        const uint32_t against = info.Route() ? info.Word() & KOneWayAgainstBit : 0;
        // Another arc counts as a choice unless its weight row is KImpassable, or unless the
        // against bit is set in its word, the row's access mask and the vehicle flags together.
        if (row.weight != KImpassable && (against & row.accessMask & vehicleFlags) == 0)
            {
            choices++;
            if (!OneWayRoute(info))
                twoWayAlternative = true;
            }
        // An arc is on the left when, going round from the out arc in the positive sense, it comes
        // no later than the in arc. With out at 0 and in at pi, an arc at pi/2 is on the left and
        // one at -pi/2 (3pi/2) on the right.
        const bool onLeft = Positive(arc.angle - out.angle) <= inRelative;
        if (onLeft)
            leftAlternatives++;
        else
            rightAlternatives++;
        // Traffic that only leaves the junction along a one-way road is not crossed.
        const bool onlyLeaving = OneWayRoute(info) && !info.Backward();
        // Counted only for arcs whose type number is lower than the out road's. Under right-hand
        // traffic they must lie on the right, otherwise on the left.
        if (info.Type() < outType && twoWay && onLeft != driveOnRight && !onlyLeaving)
            crossingCount++;
        minOtherRoadType = std::min<uint16_t>(minOtherRoadType, info.Type());
        if (std::fabs(WithinPi(out.angle - arc.angle)) < KNearAngle)
            nearAlternative = true;
        }
    turnOffMajorRoad = in.roadType.routeInfo.Type() < outType;
    trafficLight = aTrafficLight;
    if (aRestrictions && (vehicleFlags & KTurnRestrictedVehicles))
        restricted = TurnRestricted(*aRestrictions, in.restrictionIndex, out.restrictionIndex);
    SetCostAndTime(aProfile);
    }

TTurnFlags TJunctionInfo::TurnFlags() const
    {
    const unsigned inType = inRouteInfo.Type();
    const unsigned outType = outRouteInfo.Type();
    const unsigned lowest = std::min(inType, outType);
    uint8_t bits = 0;
    if (turnAngle < KBendAngle)
        bits |= TTurnFlags::KBendFlag;
    if (turnAngle >= KUTurnAngle)
        bits |= TTurnFlags::KUTurnFlag;
    if (trafficLight)
        bits |= TTurnFlags::KTrafficLightFlag;
    if (choices >= 2)
        bits |= TTurnFlags::KRealJunctionFlag;
    if (restricted)
        bits |= TTurnFlags::KRestrictedFlag;
    // Prohibitive needs both roads to be one-way routes of type 0 or 1, a two-way alternative, and
    // a turn sharper than 135 degrees.
    if (OneWayRoute(inRouteInfo) && OneWayRoute(outRouteInfo) && inType <= 1 && outType <= 1 && twoWayAlternative &&
        turnAngle > KProhibitiveAngle)
        bits |= TTurnFlags::KProhibitiveFlag;
    // Crossing the traffic of minor roads only is not worth a cost.
    if (!(lowest >= 9 && minOtherRoadType >= 9) && crossingCount > 0)
        bits |= TTurnFlags::KCrossingTrafficFlag;
    // Significant when a road of type below 11 is involved, the turn is not between two roads both
    // below 4, and some other road's type number is no higher than the in road's.
    if ((lowest < 11 || minOtherRoadType < 11) && !(inType < 4 && outType < 4) && minOtherRoadType <= inType)
        bits |= TTurnFlags::KSignificantJunctionFlag;
    return TTurnFlags(bits);
    }

void TJunctionInfo::SetCostAndTime(const TProfileInternal& aProfile)
    {
    std::tie(cost, time) = TurnFlags().CostAndTime(aProfile);
    }

std::pair<uint32_t, uint32_t> TTurnFlags::CostAndTime(const TProfileInternal& aProfile) const
    {
    if ((bits & KRestrictedFlag) && (aProfile.vehicle.accessFlags & KTurnRestrictedVehicles))
        return { KImpassable, 0 };
    const uint32_t prohibitive = (bits & KProhibitiveFlag) ? KProhibitiveCost : 0;
    // Without a traffic light or a real junction, only the prohibitive cost remains, with no time.
    if (!(bits & (KTrafficLightFlag | KRealJunctionFlag)))
        return { prohibitive, 0 };
    const uint32_t turn = uint32_t(aProfile.turnCost);
    // A bend at a junction that is not significant adds nothing; otherwise turnCost is the base
    // for both time and cost.
    const uint32_t c = (bits & KBendFlag) && !(bits & KSignificantJunctionFlag) ? 0 : turn;
    uint32_t t = c;
    if (bits & KTrafficLightFlag)
        t = std::max(uint32_t(aProfile.trafficLightCost), c);
    else if (bits & KCrossingTrafficFlag)
        t = std::max(uint32_t(aProfile.crossTrafficTurnCost), c);
    // Turning round costs as much at a traffic light as anywhere else.
    if (bits & KUTurnFlag)
        t = std::max(t, uint32_t(aProfile.uTurnCost));
    // Shortest mode 1 charges only the prohibitive cost; other modes charge the greater of t and
    // the prohibitive cost. Example: turnCost 20, trafficLightCost 100, a light and no bend give c
    // 20, t 100 and cost 100. The time is 100 / KCostPerSecond, truncated.
    const uint32_t cost = aProfile.shortestMode == 1 ? prohibitive : std::max(t, prohibitive);
    return { cost, t / uint32_t(KCostPerSecond) };
    }

uint32_t TTurnFlags::Cost(const TProfileInternal& aProfile) const
    {
    if ((bits & KRestrictedFlag) && (aProfile.vehicle.accessFlags & KTurnRestrictedVehicles))
        return KImpassable;
    const uint32_t prohibitive = (bits & KProhibitiveFlag) ? KProhibitiveCost : 0;
    // The prohibitive cost is folded into the base here, and neither KRealJunctionFlag nor
    // shortestMode is tested. So a turn without a light or a real junction still gets turnCost,
    // unless it is a bend at a junction that is not significant.
    const uint32_t c = (bits & KBendFlag) && !(bits & KSignificantJunctionFlag) ? prohibitive
                                                                                : std::max(uint32_t(aProfile.turnCost), prohibitive);
    if (bits & KTrafficLightFlag)
        return std::max(uint32_t(aProfile.trafficLightCost), c);
    uint32_t t = (bits & KCrossingTrafficFlag) ? std::max(uint32_t(aProfile.crossTrafficTurnCost), c) : c;
    if (bits & KUTurnFlag)
        t = std::max(t, uint32_t(aProfile.uTurnCost));
    return t;
    }

double HeadingInDegrees(const Projection& aProjection, double aX1, double aY1, double aX2, double aY2, CoordType aCoordType)
    {
    // Map coordinates are unprojected first, and degree coordinates go straight to the azimuth;
    // any other coordinate type gives 0.
    if (aCoordType == CoordType::KMap)
        {
        const Point2<double> a = aProjection.Inverse(Point2<double>(aX1, aY1));
        const Point2<double> b = aProjection.Inverse(Point2<double>(aX2, aY2));
        return AzimuthInDegrees(a.x, a.y, b.x, b.y);
        }
    if (aCoordType == CoordType::KDegrees)
        return AzimuthInDegrees(aX1, aY1, aX2, aY2);
    return 0;
    }

namespace {

/** The row or column of the cell holding a coordinate aOffset units from the tile's corner. */
int32_t JunctionCell(int64_t aOffset)
    {
    // Cells are 1024 units square, 64 across, and offsets outside the tile clamp to the border
    // cells. For example, 5000 gives 4, -300 shifts to -1 and clamps to 0, and 70000 gives 63
    // rather than 68.
    return int32_t(std::clamp<int64_t>(aOffset >> KJunctionCellShift, 0, KJunctionCellsAcross - 1));
    }

} // namespace

void TJunctionRoadIndex::Build(const Point& aTileCorner, const std::vector<std::unique_ptr<MapObject>>& aRoads)
    {
    m_corner = aTileCorner;
    const size_t cellCount = size_t(KJunctionCellsAcross) * KJunctionCellsAcross;
    // The cells of each road in road order, each once: lastRoad holds the road a cell was last listed for.
    std::vector<std::pair<uint32_t, uint32_t>> listed;
    listed.reserve(aRoads.size() * 4);
    std::vector<uint32_t> lastRoad(cellCount, UINT32_MAX);
    for (uint32_t r = 0; r < uint32_t(aRoads.size()); r++)
        {
        auto addBox = [&](int64_t aMinX, int64_t aMinY, int64_t aMaxX, int64_t aMaxY)
            {
            const int32_t left = JunctionCell(aMinX - m_corner.x);
            const int32_t right = JunctionCell(aMaxX - m_corner.x);
            const int32_t bottom = JunctionCell(aMaxY - m_corner.y);
            for (int32_t y = JunctionCell(aMinY - m_corner.y); y <= bottom; y++)
                for (int32_t x = left; x <= right; x++)
                    {
                    const uint32_t cell = uint32_t(y * KJunctionCellsAcross + x);
                    // Roads are processed in order, so lastRoad[cell] == r means this road already
                    // listed the cell, and each (cell, road) pair appears once.
                    if (lastRoad[cell] != r)
                        {
                        lastRoad[cell] = r;
                        listed.emplace_back(cell, r);
                        }
                    }
            };
        const MapObject& road = *aRoads[r];
        for (unsigned c = 0; c < road.Contours(); c++)
            {
            const ContourView contour = road.ContourByIndex(c);
            const unsigned n = contour.Points();
            if (n == 0)
                continue;
            // A lone point or a closed contour is listed by its whole bounding box; an open line
            // is listed by the box of each segment.
            if (n == 1 || contour.Closed())
                {
                const Rect box = contour.CBox();
                addBox(box.min.x, box.min.y, box.max.x, box.max.y);
                continue;
                }
            OutlinePoint a = contour.Point(0);
            for (unsigned i = 1; i < n; i++)
                {
                const OutlinePoint b = contour.Point(i);
                addBox(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
                a = b;
                }
            }
        }
    // A counting sort: each count goes one slot up, and the running sum then makes m_cellStarts[c]
    // the first and m_cellStarts[c + 1] the end of cell c's roads.
    m_cellStarts.assign(cellCount + 1, 0);
    for (const auto& entry: listed)
        m_cellStarts[entry.first + 1]++;
    for (size_t i = 1; i < m_cellStarts.size(); i++)
        m_cellStarts[i] += m_cellStarts[i - 1];
    m_roads.resize(listed.size());
    // lastRoad becomes each cell's next free place.
    std::copy(m_cellStarts.begin(), m_cellStarts.end() - 1, lastRoad.begin());
    // Pairs are placed in listing order, so each cell's roads come out in ascending road index.
    for (const auto& [cell, road]: listed)
        m_roads[lastRoad[cell]++] = road;
    }

void TJunctionRoadIndex::Clear()
    {
    m_cellStarts.clear();
    m_roads.clear();
    }

void TJunctionRoadIndex::Candidates(const Rect& aArea, std::vector<uint32_t>& aRoads) const
    {
    aRoads.clear();
    if (m_cellStarts.empty())
        return;
    // The area is clamped to the tile's cells the same way, so parts beyond the tile read the
    // border cells.
    const int32_t right = JunctionCell(int64_t(aArea.max.x) - m_corner.x);
    const int32_t bottom = JunctionCell(int64_t(aArea.max.y) - m_corner.y);
    const int32_t left = JunctionCell(int64_t(aArea.min.x) - m_corner.x);
    for (int32_t y = JunctionCell(int64_t(aArea.min.y) - m_corner.y); y <= bottom; y++)
        for (int32_t x = left; x <= right; x++)
            {
            const size_t cell = size_t(y) * KJunctionCellsAcross + size_t(x);
            aRoads.insert(aRoads.end(), m_roads.begin() + m_cellStarts[cell], m_roads.begin() + m_cellStarts[cell + 1]);
            }
    // A road in several cells is gathered once per cell; sorting and unique leave each index once,
    // ascending.
    std::sort(aRoads.begin(), aRoads.end());
    aRoads.erase(std::unique(aRoads.begin(), aRoads.end()), aRoads.end());
    }

} // namespace HalvorineCore::Router
