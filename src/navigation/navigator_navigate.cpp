// The navigator's state machine: one position fix at a time, followed along the route in use.
#include <cmath>
#include <utility>

#include "geometry/path_iterator.h"
#include "geometry/spherical.h"
#include "mapdata/database/map_database.h"
#include "navigation/fix_time.h"
#include "navigation/navigator.h"
#include "render/map.h"
#include "routing/route.h"

namespace HalvorineCore {

namespace {

/** A course this far from the route's direction, in degrees, is the wrong way. */
constexpr double KWrongWayAngle = 135;
/** Less than this many metres left with no turn ahead is arrival. */
constexpr double KArrivalDistance = 25;
/** A second turn is told only when the road between it and the first is no longer than this, in metres. */
constexpr double KSecondTurnReach = 100;
// Turns degree differences into radians for the wrong-way test below.
constexpr double KPi = 3.14159265358979323846;

} // namespace

// An empty route, such as the one ClearRoute or StartDeferred puts in use, has no segments, so it
// never counts as being followed, whatever the parameters say.
bool CNavigator::Navigating() const
    {
    return !m_route->Segments().empty() && m_param.navigationEnabled;
    }

// The map point stays the zero point when the fix has no position. A fix without a time gets the
// local time now, so every fix leaving here is timed and the elapsed time can always be taken. A
// positioned fix throws KErrorNoProjection when the map has no main database.
void CNavigator::TakeFix(const NavigationData& aFix, NavigationData& aWork, Point& aMapPoint) const
    {
    aWork = aFix;
    aMapPoint = Point();
    const CMapDataBase* main = m_map->Db();
    if (aWork.validity & NavigationData::KPositionValid)
        {
        if (!main)
            throw Result(KErrorNoProjection);
        aMapPoint = Rounded(main->DegreesToMapCoordinates(aWork.position));
        }
    if (!(aWork.validity & NavigationData::KTimeValid))
        {
        aWork.time = LocalTimeNow();
        aWork.validity |= NavigationData::KTimeValid;
        }
    }

// Starts at the route point nearest the last stored fix and moves forward by the distance covered
// since it. Example: 36 km/h over 2 s is 20 m, first taken as 640 units. When a point 640 units
// east measures 25 m, the advance becomes 20 × (20 / 25) × 32 = 512 units. The last fix's speed is
// preferred over this fix's.
bool CNavigator::EstimatePosition(NavigationData& aWork, Point& aMapPoint, double aElapsed) const
    {
    const bool lastHasSpeed = (m_lastFix.validity & NavigationData::KSpeedValid) != 0;
    const bool workHasSpeed = (aWork.validity & NavigationData::KSpeedValid) != 0;
    const CMapDataBase* main = m_map->Db();
    PathIterator iterator(m_route->Path());
    iterator.MoveToNearestPoint(Point2<double>(m_lastFixMapPoint.x, m_lastFixMapPoint.y));
    const double speed = lastHasSpeed ? m_lastFix.speed : aWork.speed;
    const double metres = speed / 3.6 * aElapsed;
    double advance = metres * 32;
    if (metres > 0)
        {
        // Map units are projected metres: allow for the projection's scale here.
        const Point east(SaturatedRound(std::floor(m_lastFixMapPoint.x + metres * 32 + 0.5)), m_lastFixMapPoint.y);
        const double measured = main->DistanceInMetersBetweenMapPoints(m_lastFixMapPoint, east);
        if (measured > 0)
            advance = metres * (metres / measured) * 32;
        }
    // When the iterator cannot move that far, nothing in aWork or aMapPoint is changed, and the
    // fix stays without a position.
    if (!iterator.Forward(advance))
        return false;
    aMapPoint = iterator.position;
    aWork.position = main->MapCoordinatesToDegrees(Point2<double>(aMapPoint.x, aMapPoint.y));
    // A speed the fix brought is kept. Only a missing one is taken from the last fix.
    if (!workHasSpeed)
        aWork.speed = m_lastFix.speed;
    aWork.validity |= NavigationData::KPositionValid | NavigationData::KSpeedValid;
    return true;
    }

// The voice instruction is cleared first, so that after the call it holds only what this fix gave.
void CNavigator::Navigate(const NavigationData& aFix, bool aAllowEstimate, bool& aFixStored, bool& aPositionEstimated,
                          bool& aNearbyChanged)
    {
    aFixStored = false;
    aPositionEstimated = false;
    aNearbyChanged = false;
    m_voiceInstruction = String();

    NavigationData work;
    Point mapPoint;
    TakeFix(aFix, work, mapPoint);
    // Clamped so that a fix older than the last one gives no speed and no estimate.
    const double elapsed = std::max(0.0, work.time - m_lastFix.time);
    bool navigating = Navigating();

    // An estimate needs a route being followed, a fix without a position, time gone by, a last fix
    // placed on a route line, and a speed from either fix. EstimatePosition's result is not kept:
    // aPositionEstimated reports only the attempt, and hasPosition re-reads the flags.
    if (aAllowEstimate && navigating && !(work.validity & NavigationData::KPositionValid) && elapsed > 0 && m_positionKnown &&
        m_routePosition.segmentIndex != -1 && m_routePosition.lineIndex != -1 &&
        ((m_lastFix.validity | work.validity) & NavigationData::KSpeedValid))
        {
        aPositionEstimated = true;
        EstimatePosition(work, mapPoint, elapsed);
        }

    const bool hasPosition = (work.validity & NavigationData::KPositionValid) != 0;
    // Without a previous position, moved stays 0 and farEnough is false, so the first fix is
    // stored through !m_positionKnown instead. With the default of 4 m, a fix 3 m from the last is
    // not stored.
    double moved = 0;
    if (hasPosition && m_positionKnown)
        moved = SphericalDistance(m_lastFix.position, work.position);
    const bool farEnough = moved >= m_param.minimumFixDistance;
    // The course is derived only over at least the minimum fix distance, from the last fix's
    // position to this one.
    if (hasPosition && m_positionKnown && !(work.validity & NavigationData::KCourseValid) && farEnough)
        {
        work.course = AzimuthInDegrees(m_lastFix.position.x, m_lastFix.position.y, work.position.x, work.position.y);
        work.validity |= NavigationData::KCourseValid;
        }
    if (elapsed > 0 && farEnough && hasPosition && m_positionKnown && !(work.validity & NavigationData::KSpeedValid))
        {
        // Metres per second times 3.6 gives km/h. For example, 10 m in 2 s is 18 km/h.
        work.speed = moved / elapsed * 3.6;
        work.validity |= NavigationData::KSpeedValid;
        }

    // Nearby objects are searched from the stored map point, with the vehicle type of the route in
    // use.
    if (hasPosition && (farEnough || !m_positionKnown))
        {
        m_lastFix = work;
        m_lastFixMapPoint = mapPoint;
        m_positionKnown = true;
        aFixStored = true;
        aNearbyChanged = m_nearbyObjectManager->Update(m_lastFixMapPoint, m_route->Profile().vehicleType);
        }

    // While re-routing, a delivered re-route is taken over first. If none has come yet, the old
    // route is not followed. Navigating is read again because a taken-over route replaces the one
    // in use.
    if (m_state == NavigationState::KReRouting)
        {
        EndReRoutingIfReRouteDone();
        if (m_state == NavigationState::KReRouting)
            return;
        navigating = Navigating();
        }
    // SetState reports only real changes, so the state checks here may repeat on every fix.
    if (navigating && !m_positionKnown && m_state != NavigationState::KNoPosition)
        SetState(NavigationState::KNoPosition);
    if (!navigating)
        {
        SetState(NavigationState::KNoRoute);
        return;
        }
    // A fix that was not stored is not followed, so the place on the route stays where the last
    // stored fix put it.
    if (!aFixStored)
        return;

    // The search is hinted with the current section and the last distance along the route.
    m_routePosition = m_route->NearestSegment(m_lastFixMapPoint, m_currentSection, m_routePosition.distanceAlongRoute);
    const bool timed = (m_lastFix.validity & NavigationData::KTimeValid) != 0;
    // Off the route means beyond the tolerance or matched to no segment or line.
    if (m_routePosition.distanceToRoute > m_param.routeDistanceTolerance || m_routePosition.segmentIndex == -1 ||
        m_routePosition.lineIndex == -1)
        {
        const bool offTimeKnown = m_lastOnRouteTime != 0 && timed;
        if (m_state != NavigationState::KOffRoute && m_state != NavigationState::KReRouting)
            SetState(NavigationState::KOffRoute);
        // The re-route waits only while the time since the last on-route fix is within tolerance.
        // With a tolerance of 30 and a last on-route time of 100, a fix at 125 waits and one at
        // 131 re-routes. With no on-route time yet, it re-routes at once.
        if (offTimeKnown && m_lastFix.time - m_lastOnRouteTime <= m_param.routeTimeTolerance)
            return;
        StartReRouting();
        return;
        }
    // Only timed fixes on the route move the last on-route time.
    if (timed)
        m_lastOnRouteTime = m_lastFix.time;

    // Compares the azimuth of the matched route line with the course, wrapped into ±π. For
    // example, an azimuth of 10° and a course of 200° give −190°, which wraps to 170°; that is
    // beyond 135°, so the fix is going the wrong way.
    if (m_lastFix.validity & NavigationData::KCourseValid)
        {
        const OnCurveContour& path = m_route->Segments()[size_t(m_routePosition.segmentIndex)]->path;
        const size_t line = size_t(m_routePosition.lineIndex);
        // A match on a line's last point has no direction, so the test is skipped.
        if (line + 1 < path.Points())
            {
            const CMapDataBase* main = m_map->Db();
            const Point a = path.PointVector()[line];
            const Point b = path.PointVector()[line + 1];
            const Point2<double> from = main->MapCoordinatesToDegrees(Point2<double>(a.x, a.y));
            const Point2<double> to = main->MapCoordinatesToDegrees(Point2<double>(b.x, b.y));
            double difference = (AzimuthInDegrees(from.x, from.y, to.x, to.y) - m_lastFix.course) * KPi / 180;
            if (difference > KPi)
                difference -= 2 * KPi;
            else if (difference < -KPi)
                difference += 2 * KPi;
            if (std::fabs(difference) > KWrongWayAngle * KPi / 180)
                {
                // The turn-round instruction is given once, on entering the state. Forgetting the
                // last turn key lets the next turn be told again.
                if (m_state != NavigationState::KTurnRound)
                    {
                    SetState(NavigationState::KTurnRound);
                    m_voiceInstruction = NavigatorTurn().CreateInstructions(m_map->Engine(), m_route->Profile(), m_locale.c_str(),
                                                                            m_metricUnits, false, nullptr, NavigationState::KTurnRound,
                                                                            nullptr, 0, 0);
                    m_reRoutingAnnounced = false;
                    }
                m_lastTurnKey = -1;
                return;
                }
            }
        }

    ReportTurns();
    }

// Expects m_routePosition to name a valid segment, which Navigate checks before calling. A
// previous section of -1 means the first fix followed since a reset.
void CNavigator::ReportTurns()
    {
    const std::vector<std::shared_ptr<RouteSegment>>& segments = m_route->Segments();
    const RouteProfile& profile = m_route->Profile();
    const size_t s = size_t(m_routePosition.segmentIndex);
    const RouteSegment& current = *segments[s];
    const int32_t previousSection = m_currentSection;
    m_currentSection = current.section;

    NavigatorTurn first;
    NavigatorTurn second;
    NavigatorTurn continuation;
    bool secondSet = false;
    bool continuationSet = false;
    // The time is prorated over the segment. For example, 50 m along a 200 m, 60 s segment leaves
    // 150 m and 45 s.
    first.distance = current.distance - m_routePosition.distanceAlongSegment;
    first.time = current.distance > 0 ? first.distance / current.distance * current.time : 0;

    // The candidates of the current leg, merged while they may be told as one.
    NavigatorTurn pending;
    bool firstOpen = true;
    bool anyCandidate = false;
    // On the first fix after a reset, the current segment is itself a candidate. Afterwards, the
    // scan starts at the next segment.
    size_t i = previousSection == -1 ? s : s + 1;
    size_t lastLooked = s;
    for (; i < segments.size() && segments[i]->section == m_currentSection; i++)
        {
        lastLooked = i;
        const bool firstCandidate = !anyCandidate;
        // The first candidate runs from the position; the later ones from the turn before them.
        const NavigatorTurn candidate = firstCandidate
                                            ? NavigatorTurn(int(i) - 1, &current, *segments[i], first.distance, first.time)
                                            : NavigatorTurn(int(i) - 1, segments[i - 1].get(), *segments[i], -1, -1);
        bool endScan = false;
        // Candidates merge into pending while MergeIfPossible allows it. The first failed merge
        // closes the first turn and starts the second from that candidate. A second failure ends
        // the scan.
        if (firstCandidate)
            pending = candidate;
        else if (!pending.MergeIfPossible(candidate, profile))
            {
            if (firstOpen)
                {
                pending = candidate;
                firstOpen = false;
                }
            else
                endScan = true;
            }
        anyCandidate = true;
        if (endScan)
            break;
        // The continuation is the first candidate as it stood before any later merge.
        if (!continuationSet)
            {
            continuation = pending;
            continuationSet = true;
            }
        if (firstOpen)
            first = pending;
        else
            {
            // A later segment longer than 100 m ends the look for a second turn. A continue
            // segment is never told as the second turn.
            if (segments[i]->distance > KSecondTurnReach)
                break;
            if (!segments[i]->turn.isContinue)
                {
                second = pending;
                secondSet = true;
                }
            }
        }

    // The scan ran past the route's end while the first turn is only a continue, so the end of the
    // route is merged into it. Turn type 0 then marks it as the end.
    if (i >= segments.size() && first.isContinue && s + 1 != segments.size())
        {
        // Nothing left to tell but the end of the route, which the first turn then takes in.
        const RouteSegment& last = *segments.back();
        NavigatorTurn end;
        end.distance = last.distance;
        end.time = last.time;
        end.fromName = last.name;
        end.fromRef = last.ref;
        end.fromRouteInfo = last.featureInfo;
        if (last.path.Points())
            end.junctionPoint = last.path.PointVector().back();
        first.Merge(end, profile);
        first.junctionName = String();
        first.junctionRef = String();
        first.turnType = 0;
        }
    // With no real turn ahead, the first turn takes its road names from the last segment looked at
    // and points at the final segment.
    if (first.turnType == 0)
        {
        const RouteSegment& looked = *segments[lastLooked];
        first.fromName = looked.name;
        first.fromRef = looked.ref;
        first.fromRouteInfo = looked.featureInfo;
        first.index = int32_t(segments.size()) - 1;
        }

    NavigationState state;
    bool changesRequested = false;
    // Otherwise the state is on the route with a real turn ahead or at least 25 m left, and
    // arrived otherwise. For example, 18 m left with turn type 0 gives KArrived.
    if (previousSection == -1)
        state = NavigationState::KDeparture;
    else
        {
        changesRequested = first.turnType != 0 || first.distance >= KArrivalDistance;
        state = changesRequested ? NavigationState::KOnRoute : NavigationState::KArrived;
        }
    // A continuation equal in distance to the first turn adds nothing, so it is not reported.
    const bool reportContinuation = continuationSet && continuation.distance != first.distance;

    int level = 0;
    const std::shared_ptr<CEngine>& engine = m_map->Engine();
    first.SetInstructions(engine, profile, m_locale.c_str(), m_metricUnits, false, &level, state);
    if (secondSet)
        second.SetInstructions(engine, profile, m_locale.c_str(), m_metricUnits, false, nullptr, NavigationState::KOnRoute);
    if (reportContinuation)
        continuation.SetInstructions(engine, profile, m_locale.c_str(), m_metricUnits, false, nullptr, NavigationState::KOnRoute);

    // For example, turn index 7 at level 2 gives key 30. The instruction is spoken on a change of
    // state, or, while on the route, when the key differs from the last one told.
    const int32_t key = first.index * 4 + level;
    if (state != m_state)
        {
        SetState(state);
        m_voiceInstruction = first.instructions;
        m_reRoutingAnnounced = false;
        }
    else if (key != m_lastTurnKey && changesRequested)
        {
        m_voiceInstruction = first.instructions;
        m_reRoutingAnnounced = false;
        }
    m_lastTurnKey = key;

    // Taken before the report so the observer sees values for the same place on the route as the
    // turns.
    const double distanceLeft = DistanceToDestination();
    const double timeLeft = EstimatedTimeToDestination();
    Report([&](MNavigatorObserver& aObserver)
        {
        aObserver.OnTurn(first, secondSet ? &second : nullptr, reportContinuation ? &continuation : nullptr, distanceLeft, timeLeft);
        });
    }

} // namespace HalvorineCore
