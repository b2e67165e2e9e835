// Navigation through the framework: starting it, following fixes with the view on the vehicle,
// the questions an application asks while navigating, and the navigator's reports, which the
// framework keeps and passes on to its observers.

#include "framework/framework.h"

#include <cmath>
#include <utility>

#include "core/outcome.h"
#include "graphics/context/camera_view_context.h"
#include "navigation/navigator.h"
#include "render/map.h"
#include "routing/route.h"

namespace HalvorineCore {

namespace {

// Degrees in one radian (180 divided by pi); GetNavigationData multiplies the navigator's heading
// by it before handing it back.
constexpr double KDegreesPerRadianOfFix = 57.29577951308232;

/** Rounded half away from zero. */
double RoundedHalfAway(double aValue)
    {
    // Shifting by half toward the sign and then truncating rounds ties away from zero: 2.5 gives
    // trunc(3.0) = 3, -2.5 gives -3, and 2.4 gives trunc(2.9) = 2.
    return std::trunc(aValue < 0 ? aValue - 0.5 : aValue + 0.5);
    }

} // namespace

// Starting navigation.

Result Framework::StartNavigation(const RouteCoordSet& aPoints)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    // The turns of any earlier route are dropped, so TurnInstructions and observers see nothing
    // stale until OnTurn reports the new route's turns.
    ClearTurns();
    // Navigation is switched on before the navigator exists; EnableNavigation also passes the
    // parameters to a navigator that is already there.
    EnableNavigation(true);
    return Outcome([&]
        {
        // Every path that uses m_navigator calls CreateNavigator first, here and in Navigate and
        // StartNavigationDeferred.
        CreateNavigator();
        m_navigator->Start(CreateRoutePointArray(aPoints));
        // The route is in use, shown or not.
        DisplayRoute(true);
        });
    }

// Builds the route set with the framework's own m_location_match_param and hands it to the
// overload above, which takes the lock and starts the navigator.
Result Framework::StartNavigation(const CoordSet& aPoints, CoordType aType)
    {
    return Outcome([&] { return StartNavigation(RouteCoordSet(aPoints, aType, m_location_match_param)); });
    }

// Unlike the overload above, this one converts each end to map coordinates itself and matches it
// with a default LocationMatchParam rather than m_location_match_param.
Result Framework::StartNavigation(double aStartX, double aStartY, CoordType aStartType, double aEndX, double aEndY, CoordType aEndType)
    {
    ClearTurns();
    EnableNavigation(true);
    return Outcome([&]
        {
        double start[2] = { aStartX, aStartY };
        double end[2] = { aEndX, aEndY };
        // Each end is converted on its own because the two may come in different coordinate types.
        ConvertCoordsInternal(start, 2, aStartType, CoordType::KMap);
        ConvertCoordsInternal(end, 2, aEndType, CoordType::KMap);
        const std::vector<Point2<double>> points { { start[0], start[1] }, { end[0], end[1] } };
        return StartNavigation(RouteCoordSet(points, CoordType::KMap, HalvorineCore::LocationMatchParam()));
        });
    }

// Prepares exactly as StartNavigation does but calls StartDeferred, and it does not call
// DisplayRoute here.
Result Framework::StartNavigationDeferred(const RouteCoordSet& aPoints)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    ClearTurns();
    EnableNavigation(true);
    return Outcome([&]
        {
        CreateNavigator();
        m_navigator->StartDeferred(CreateRoutePointArray(aPoints));
        });
    }

// Returns the earlier setting, so a caller can restore it. Switching off also resets the state to
// KNoRoute; switching on leaves the state as it was until OnState reports a new one.
bool Framework::EnableNavigation(bool aEnable)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    const bool previous = m_navigator_param.navigationEnabled;
    m_navigator_param.navigationEnabled = aEnable;
    ApplyMapChanges();
    if (m_navigator)
        m_navigator->SetParam(m_navigator_param);
    if (!aEnable)
        m_navigation_state = HalvorineCore::NavigationState::KNoRoute;
    return previous;
    }

// Empties the three turns that OnTurn stores.
void Framework::ClearTurns()
    {
    m_first_turn.Clear();
    m_second_turn.Clear();
    m_continuation_turn.Clear();
    }

// Following fixes.

Result Framework::Navigate(const NavigationData& aFix)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    return Outcome([&]
        {
        CreateNavigator();
        bool stored = false;
        bool estimated = false;
        bool nearbyChanged = false;
        // The three flags are outputs: whether the fix was kept, whether the kept position was
        // estimated rather than measured, and whether the nearby objects changed.
        m_navigator->Navigate(aFix, true, stored, estimated, nearbyChanged);
        // A fix the navigator did not keep leaves the track, the view and the nearby objects
        // untouched.
        if (!stored)
            return;
        // Only positions that came with a fix are recorded, never those estimated along the route.
        if (m_tracking && !estimated)
            RecordTrackPoint();

        double heading = 0;
        double speed = 0;
        Point vector;
        Point position;
        // The view glides to the vehicle; the caller's setting comes back whatever happens.
        const bool animate = SetAnimateTransitions(true);
        // The animation setting is restored on both paths, by the catch before the rethrow and
        // after the block on success.
        try
            {
            // Heading, speed and the course vector all come from this one call; the follow steps
            // below use only what the follow mode asks for.
            position = m_navigator->GetMapPos(heading, speed, &vector);
            if (m_follow_mode & KFollowSpeed)
                m_map->SetScale(ScaleForSpeed(speed));
            // A fix without a course leaves the view turned as it was.
            if ((m_follow_mode & KFollowHeading) && vector != Point())
                m_map->SetRotationDegrees(heading);
            // The map is centred on the vehicle, shifted by m_vehicle_pos_offset.
            if (m_follow_mode & KFollowPosition)
                m_map->SetViewCenter(Point2<double>(position.x, position.y), CoordType::KMap, m_vehicle_pos_offset, false, PerspectiveGc());
            // Following the route, re-routing or past that: the route is shown split at the vehicle.
            if (m_navigation_state == HalvorineCore::NavigationState::KOnRoute ||
                int32_t(m_navigation_state) > int32_t(HalvorineCore::NavigationState::KOffRoute))
                InsertRouteObjects(&position);
            ClearMapDrawn();
            EnforcePanAndZoomLimits();
            ViewChanged();
            NoticeChanged();
            }
        catch (...)
            {
            SetAnimateTransitions(animate);
            throw;
            }
        SetAnimateTransitions(animate);
        // Runs only after the view has been updated without an exception.
        SetRoutePositionAndVector(position, vector);
        // AddNearbyObjectsToMap locks the same mutex again while this call still holds it.
        if (nearbyChanged)
            AddNearbyObjectsToMap();
        });
    }

// Parameters.

void Framework::SetNavigatorParam(const HalvorineCore::NavigatorParam& aParam)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    // Replaces the whole parameter set, navigationEnabled included, so a set copied before
    // EnableNavigation is called would undo that call.
    m_navigator_param = aParam;
    ApplyMapChanges();
    if (m_navigator)
        m_navigator->SetParam(m_navigator_param);
    }

void Framework::SetNavigationMinimumFixDistance(int aMetres)
    {
    // Each single-field setter copies the current parameters, changes one field and goes through
    // SetNavigatorParam, so the map changes are applied and the navigator is updated in the same
    // way.
    HalvorineCore::NavigatorParam param = m_navigator_param;
    param.minimumFixDistance = aMetres;
    SetNavigatorParam(param);
    }

void Framework::SetNavigationDistanceOffRouteTolerance(int aMetres)
    {
    HalvorineCore::NavigatorParam param = m_navigator_param;
    param.routeDistanceTolerance = aMetres;
    SetNavigatorParam(param);
    }

void Framework::SetNavigationTimeOffRouteTolerance(int aSeconds)
    {
    HalvorineCore::NavigatorParam param = m_navigator_param;
    param.routeTimeTolerance = aSeconds;
    SetNavigatorParam(param);
    }

Result Framework::SetFollowMode(HalvorineCore::FollowMode aMode)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    // Asking for the current mode again neither moves the view nor applies any map changes.
    if (aMode == m_follow_mode)
        return KErrorNone;
    // The new mode is stored before the view is updated, so it stays in force even if that update
    // fails.
    m_follow_mode = aMode;
    return Outcome([&]
        {
        ApplyMapChanges();
        if (m_navigator)
            {
            double heading = 0;
            double speed = 0;
            // No course vector is wanted, so unlike in Navigate the heading is applied even when
            // the fix has no course.
            const Point position = m_navigator->GetMapPos(heading, speed, nullptr);
            if (aMode & KFollowSpeed)
                m_map->SetScaleDenominatorInView(ScaleForSpeed(speed));
            if (aMode & KFollowPosition)
                m_map->SetViewCenter(Point2<double>(position.x, position.y), CoordType::KMap, m_vehicle_pos_offset, false, PerspectiveGc());
            if (aMode & KFollowHeading)
                m_map->SetRotationDegrees(heading);
            }
        ClearMapDrawn();
        EnforcePanAndZoomLimits();
        ViewChanged();
        });
    }

Result Framework::SetFollowScale(double aScale1, double aScale2, double aScale3, double aScale4)
    {
    // Written so that a NaN fails.
    if (!(aScale1 >= 100 && aScale1 <= aScale2 && aScale2 <= aScale3 && aScale3 <= aScale4 && aScale4 <= 1e9))
        return KErrorInvalidParameter;
    m_follow_scales[0] = aScale1;
    m_follow_scales[1] = aScale2;
    m_follow_scales[2] = aScale3;
    m_follow_scales[3] = aScale4;
    return KErrorNone;
    }

double Framework::ScaleForSpeed(double aSpeed) const
    {
    // In whole thousands, from the second scale at 20 km/h to the third at 80 km/h and on at that rate.
    const double thousands = ((aSpeed - 20) * (m_follow_scales[2] - m_follow_scales[1]) / 60 + m_follow_scales[1]) / 1000;
    // With scales of 1000, 5000, 20000 and 100000, a speed of 50 gives (30 * 15000 / 60 + 5000) /
    // 1000 = 12.5, which rounds to a scale of 13000. A speed of 0 gives 0, which is raised to the
    // first scale, 1000.
    const double scale = 1000 * RoundedHalfAway(thousands);
    // The result is held between the first and the fourth scale.
    if (m_follow_scales[0] > scale)
        return m_follow_scales[0];
    if (scale > m_follow_scales[3])
        return m_follow_scales[3];
    return scale;
    }

void Framework::SetVehiclePosOffset(double aX, double aY)
    {
    const auto inRange = [](double aValue) { return aValue >= -0.5 && aValue <= 0.5; };
    // An offset outside -0.5 to 0.5 on either axis, or one that is NaN, is ignored without any
    // error.
    if (inRange(aX) && inRange(aY))
        m_vehicle_pos_offset = Point2<double>(aX, aY);
    }

// Queries.

const CNavigator* Framework::CurrentNavigator() const
    {
    // A navigator that a change of the routing data has doomed counts as gone.
    if (m_pending_map_changes.load(std::memory_order_acquire) & KRoutingDataChanged)
        return nullptr;
    // Does not apply pending map changes itself. The const queries below rely on this check
    // instead of calling ApplyMapChanges.
    return m_navigator.get();
    }

Result Framework::GetNavigationPosition(Point2<double>& aPosition, CoordType aType)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    // The output is reset first, so a failure leaves it at the origin.
    aPosition = Point2<double>();
    ApplyMapChanges();
    if (!m_navigator)
        return KErrorNotNavigating;
    return Outcome([&]
        {
        const TrackPoint position = m_navigator->GetPosInDegrees();
        // The navigator gives the position in degrees, and it is converted to the type the caller
        // asks for.
        aPosition = ConvertPointInternal(Point2<double>(position.x, position.y), CoordType::KDegrees, aType);
        });
    }

Result Framework::GetNavigationData(NavigationData& aData, double& aHeading) const
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    aData = NavigationData();
    aHeading = 0;
    const CNavigator* navigator = CurrentNavigator();
    if (!navigator)
        return KErrorNotNavigating;
    navigator->GetNavigationData(aData, aHeading);
    // A heading of 1.5708 radians comes out as about 90 degrees.
    aHeading *= KDegreesPerRadianOfFix;
    return KErrorNone;
    }

String Framework::VoiceInstruction() const
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    const CNavigator* navigator = CurrentNavigator();
    // An empty string means there is no navigator, or that the navigator counts as gone.
    return navigator ? navigator->VoiceInstruction() : String();
    }

double Framework::DistanceToDestination() const
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    const CNavigator* navigator = CurrentNavigator();
    // 0 is also the answer when there is no navigator, so it cannot tell the caller that the
    // vehicle has arrived.
    return navigator ? navigator->DistanceToDestination() : 0;
    }

double Framework::EstimatedTimeToDestination() const
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    const CNavigator* navigator = CurrentNavigator();
    return navigator ? navigator->EstimatedTimeToDestination() : 0;
    }

std::shared_ptr<RouteSegment> Framework::CurrentRouteSegment() const
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    const CNavigator* navigator = CurrentNavigator();
    return navigator ? navigator->CurrentRouteSegment() : nullptr;
    }

std::shared_ptr<RouteSegment> Framework::NextRouteSegment() const
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    const CNavigator* navigator = CurrentNavigator();
    return navigator ? navigator->NextRouteSegment() : nullptr;
    }

Point Framework::RouteStart() const
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    const CNavigator* navigator = CurrentNavigator();
    // A request with fewer than two points gives the origin, just as having no navigator does.
    if (!navigator || navigator->RouteRequest().routePoints.size() < 2)
        return Point();
    return navigator->RouteRequest().routePoints.front().point;
    }

Point Framework::RouteEnd() const
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    const CNavigator* navigator = CurrentNavigator();
    if (!navigator || navigator->RouteRequest().routePoints.size() < 2)
        return Point();
    return navigator->RouteRequest().routePoints.back().point;
    }

// The navigator's reports.

void Framework::OnRoute(std::shared_ptr<HalvorineCore::Route> aRoute)
    {
    // The observers hear of the route whether or not it could be shown.
    DisplayRoute(true);
    // The observers get the same shared route, not a copy of it.
    NotifyObservers([&aRoute](MFrameworkObserver& aObserver) { aObserver.OnRoute(aRoute); });
    }

void Framework::OnRouteAsync()
    {
    // On the navigator's worker: nothing else of the framework may be touched here.
    m_new_route.store(true);
    }

void Framework::OnTurn(const NavigatorTurn& aFirst, const NavigatorTurn* aSecond, const NavigatorTurn* aContinuation, double aDistance,
                       double aTime)
    {
    m_first_turn = aFirst;
    // A missing second or continuation turn is stored as an empty turn, while the observers still
    // get the original pointers, which may be null.
    m_second_turn = aSecond ? *aSecond : NavigatorTurn();
    m_continuation_turn = aContinuation ? *aContinuation : NavigatorTurn();
    NotifyObservers([&](MFrameworkObserver& aObserver) { aObserver.OnTurn(aFirst, aSecond, aContinuation, aDistance, aTime); });
    }

void Framework::OnState(HalvorineCore::NavigationState aState)
    {
    // The state is stored before the observers hear of it. Navigate reads this stored state to
    // decide whether to split the route at the vehicle.
    m_navigation_state = aState;
    NotifyObservers([aState](MFrameworkObserver& aObserver) { aObserver.OnState(aState); });
    }

} // namespace HalvorineCore
