// The navigator, which makes routes and follows a position along the one in use, with its
// parameters and its observers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "geometry/geometry.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "navigation/nearby_object_manager.h"
#include "routing/navigator_turn.h"
#include "routing/route.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"

namespace HalvorineCore {

class CMap;
class InputStream;
class LRPoint;
class RouteServer;
enum class RouterType: int32_t;
namespace Router { class TArcAndDirection; }

/** How the navigator follows a position; it keeps a copy. Distances in metres, times in seconds. */
class NavigatorParam
    {
    public:
    /** A fix closer than this to the last one stored is not stored. */
    int32_t minimumFixDistance = 4;
    /** A position farther than this from the route is off it. */
    int32_t routeDistanceTolerance = 20;
    /** How long a position may stay off the route before a new one is made. */
    int32_t routeTimeTolerance = 30;
    /** When false, fixes are stored but not followed along the route. */
    bool navigationEnabled = true;
    };

/** One position fix. Only what the flags say is valid is read. */
class NavigationData
    {
    public:
    static constexpr uint32_t KTimeValid = 1;
    static constexpr uint32_t KPositionValid = 2;
    static constexpr uint32_t KSpeedValid = 4;
    static constexpr uint32_t KCourseValid = 8;

    uint32_t validity = 0;
    /** Seconds. */
    double time = 0;
    /** Degrees: x the longitude, y the latitude. */
    Point2<double> position;
    /** km/h. */
    double speed = 0;
    /** Degrees clockwise from north. */
    double course = 0;
    /** Metres; kept and handed back, never used. */
    double height = 0;
    };

/**
What the navigator reports: a new route in use, an asynchronous route made (on the route
server's worker), the turns ahead with the distance and time to the end of the route, and changes
of state. Every operation does nothing unless overridden.
*/
class MNavigatorObserver
    {
    public:
    virtual ~MNavigatorObserver() = default;
    virtual void OnRoute(std::shared_ptr<Route> /*aRoute*/) { }
    virtual void OnRouteAsync() { }
    virtual void OnTurn(const NavigatorTurn& /*aFirst*/, const NavigatorTurn* /*aSecond*/, const NavigatorTurn* /*aContinuation*/,
                        double /*aDistance*/, double /*aTime*/) { }
    virtual void OnState(NavigationState /*aState*/) { }
    };

/**
The navigator of a framework: it makes routes through its route server, keeps the route in use
with the request that made it, and follows position fixes along it.

Every operation runs on the owner's thread, except the callback of a re-route, which runs on the
route server's worker and shares only the re-route slot, under its own lock. Reports come from
either thread: every one goes to the observer under the report lock, and Stop cuts the observer
off for good, so that an owner that stops its navigator before it goes is never called again,
even by a navigator that outlives it with a route still being made.
*/
class CNavigator
    {
    public:
    /**
    A navigator over aMap (its main database's projection, its engine and its databases) whose
    route server routes on aRoutingMap with a router of the type preferred. The two maps should
    have data sets of their own: the route server's worker reads aRoutingMap while the owner uses
    aMap.
    */
    CNavigator(std::shared_ptr<CMap> aMap, std::shared_ptr<CMap> aRoutingMap, HalvorineCore::RouterType aPreferredRouterType);
    CNavigator(const CNavigator&) = delete;
    CNavigator& operator=(const CNavigator&) = delete;
    /** Stops the navigator, then the route server: a request under way ends first, those queued are cancelled. */
    ~CNavigator();

    /**
    The route profiles stored with the routing data that a router of the type would be built on
    (Router::GetRoutableSet); empty when there is none or it stores none.
    */
    static std::vector<RouteProfile> CreateBuiltInProfileArray(const CMap& aMap, HalvorineCore::RouterType aRouterType);

    // Observer and settings.

    /**
    Replaces the observer, which is not owned; null for none. It waits for a report under way to
    the old one. Once the navigator is stopped the observer stays null.
    */
    void SetObserver(MNavigatorObserver* aObserver);
    /**
    Cuts the navigator off from its owner for good: waits for a report under way to end, drops
    the observer, and cancels the re-route under way and the requests still queued. A report that stops its own navigator (for instance by destroying the
    observer's owner) drops the observer without waiting for itself. The route server's worker
    goes on: a stopped navigator is parked, and may be stopped from a callback on that very
    worker, which could not join itself. Doing it again does nothing.
    */
    void Stop();
    bool Stopped() const;
    /** How the navigator follows a position; it keeps a copy. */
    void SetParam(const NavigatorParam& aParam) { m_param = aParam; }
    const NavigatorParam& Param() const { return m_param; }
    /** The profile of the routes the navigator makes from its own route points. */
    void SetRouteProfile(const RouteProfile& aProfile) { m_routeParam.profile = aProfile; }
    /** Not checked against the routing data's profiles: the owner does that. */
    void SetBuiltInProfile(uint32_t aIndex) { m_routeParam.profileIndex = aIndex; }
    uint32_t BuiltInProfileIndex() const { return m_routeParam.profileIndex; }
    /** The locale of instructions, handed to the route server too; null counts as empty. */
    void SetLocale(const char* aLocale);
    const std::string& Locale() const { return m_locale; }
    void SetMetricUnits(bool aMetric) { m_metricUnits = aMetric; }
    bool MetricUnits() const { return m_metricUnits; }
    /** The instruction to speak that the last position fix gave; empty when it gave none. */
    const String& VoiceInstruction() const { return m_voiceInstruction; }
    /** Has the route server's worker read the routing data now, without making a route. */
    void LoadNavigationData();
    /** The type of the router in use; KDefault until the routing data is read. */
    HalvorineCore::RouterType RouterType() const;
    /** The request behind the route in use: its points, profile and options. */
    const RouteParam& RouteRequest() const { return m_routeParam; }

    // Routes made for the caller, which leave the route in use alone.

    /** A new route owned by the caller; failures are thrown. */
    std::unique_ptr<HalvorineCore::Route> CreateRoute(const RouteParam& aParam, RouteCreationData* aData);
    /**
    Queues the request on the route server's worker, which calls aCallback there with the result
    and the route (null on failure). aOverride first drops the queued requests of this kind; this
    one may be dropped in its turn by a later overriding request, re-routes never.
    */
    void CreateRouteAsync(const RouteParam& aParam, std::function<void(Result, std::unique_ptr<HalvorineCore::Route>)> aCallback,
                          bool aOverride);

    /**
    The route stored in route XML or GPX, given as the document (starting with "<") or the name
    of a file, on the navigator's roads and in its language.
    */
    std::unique_ptr<HalvorineCore::Route> CreateRouteFromXml(const RouteProfile& aProfile, const String& aText);
    /** A route through the navigator's roads that follows the GPX document's route or track. */
    std::unique_ptr<HalvorineCore::Route> CreateRouteFromGpx(const RouteProfile& aProfile, InputStream& aInput);

    // The route in use.

    /** Routes from aStart to aEnd and makes the route the one in use (CreateRoute()). */
    void Start(const RoutePointInternal& aStart, const RoutePointInternal& aEnd);
    /** Routes through the points and makes the route the one in use (CreateRoute()). */
    void Start(const std::vector<RoutePointInternal>& aPoints);
    /**
    Makes the route through the route points the one in use, without telling the observer: the
    caller shows it, and the next position fix sets the state. The routing state is reset first
    and stays so when the route cannot be made (the old route stays in use). Fewer than two
    route points throw KErrorNoRoute.
    */
    void CreateRoute();
    /**
    Leaves the route to be made on the route server's worker from the position when one comes:
    the route points are set, the position and state forgotten without a report, the route in
    use becomes an empty one (reported), and a re-route is started, whose result a later
    position fix takes over.
    */
    void StartDeferred(const std::vector<RoutePointInternal>& aPoints);
    /**
    Makes a route made earlier the one in use (reported), with its own points as route points,
    and resets the routing state. KErrorInvalidParameter for null or a route without segments.
    */
    void UseRoute(std::shared_ptr<HalvorineCore::Route> aRoute);
    /** Makes the route the one in use and tells the observer, unless it is the one in use already. */
    void SetRoute(std::shared_ptr<HalvorineCore::Route> aRoute);
    /** Makes an empty route of the request's profile the one in use, which the observer always hears of. */
    void ClearRoute();
    /** Forgets the route points, clears the route and resets the routing state (no route). */
    void DeleteRoute();
    /** Turns the route points round, each with its heading and matching values, and routes again (CreateRoute()). */
    void ReverseRoute();
    /**
    Forgets the position, the section, the place on the route and the nearby objects; the state
    becomes 1 (no position) with a route in use and 0 without, reported when it changes.
    */
    void ResetRoutingState();

    // Following the position.

    /**
    Takes one position fix: stores it unless it is within the minimum fix distance of the last
    one, gives it the time, speed and course it lacks (and, with aAllowEstimate, a position
    estimated along the route from the last one), finds the nearby objects, follows it along the
    route, moves the state, and reports the turns ahead and every change of state. aFixStored:
    the fix (or its estimate) is the new last fix; aPositionEstimated: an estimate was tried;
    aNearbyChanged: the nearby objects changed. Failures are thrown; what was stored stays so.
    */
    void Navigate(const NavigationData& aFix, bool aAllowEstimate, bool& aFixStored, bool& aPositionEstimated, bool& aNearbyChanged);

    // Re-routing: a new route from the position through the route points not yet reached.

    /**
    Queues the re-route on the route server's worker: the state becomes 4 (reported when it
    changes), and the request is the route request from the section under way on, starting at
    the position when it is known. Fewer than two route points throw KErrorNoRoute.
    */
    void StartReRouting();
    /**
    Takes over a delivered re-route, if any: a failure sets state 3 and is thrown; a route
    becomes the one in use after an empty one (both reported), with its request, and state 5.
    */
    void EndReRoutingIfReRouteDone();
    /** Stores a re-route's outcome as the worker's callback does. */
    void SetNewRoute(Result aResult, std::shared_ptr<HalvorineCore::Route> aRoute, bool aDone);
    NavigationState State() const { return m_state; }

    // Queries.

    /** The route in use; null when there is none or it has no segments. */
    std::shared_ptr<HalvorineCore::Route> Route() const;
    /** The segment of the place on the route; null when there is none. */
    std::shared_ptr<RouteSegment> CurrentRouteSegment() const;
    std::shared_ptr<RouteSegment> NextRouteSegment() const;
    /** Metres and seconds from the place on the route to its end; 0 without a route. */
    double DistanceToDestination() const;
    double EstimatedTimeToDestination() const;
    /** The time of the last fix; 0 when it had none. */
    double NavigationTime() const;
    /** The last fix's position in degrees, with its time (0 when it had none); KErrorNotFound without a position. */
    TrackPoint GetPosInDegrees() const;
    /**
    The last fix's map point; aHeading (degrees) and aHeadingVector (1024 units long) follow its
    course in map coordinates, 0 without one; aSpeed is its speed. KErrorNotFound without a
    position.
    */
    Point GetMapPos(double& aHeading, double& aSpeed, Point* aHeadingVector) const;
    /** The last fix; aAngle the negated angle in radians of its course on the map, 0 without one. */
    void GetNavigationData(NavigationData& aData, double& aAngle) const;
    /** The objects found near the position at the last fix; never changed once handed out. */
    std::shared_ptr<const NearbyObjectList> NearbyObjects() const;

    // Warnings of objects near the position.

    /**
    Warns of the objects of the layers that meet the condition within aMaxDistance metres, at
    most aMaxCount (0: 32) per database; aId 0 chooses a free id. Empty layers store nothing and
    give 0. aChanged: the nearby objects changed, when a position is known. Returns the id.
    */
    uint32_t SetNearbyObjectWarning(uint32_t aId, const String& aLayers, const String& aCondition, double aMaxDistance, uint32_t aMaxCount,
                                    bool& aChanged);
    /** Warns of roads ahead that the route profile's vehicle may not use; see CNearbyObjectManager. */
    uint32_t SetVehicleTypeWarning(double aMaxDistance, uint32_t aMaxCount, bool& aChanged);
    /** False when there is no such warning. */
    bool DeleteNearbyObjectWarning(uint32_t aId, bool& aChanged);
    /** Drops the warnings and the objects found, without a new search; whether there were objects. */
    bool ClearNearbyObjectWarnings();

    // The route server's services, with the route request's profile where they take one.

    void AddSpeedLimit(uint64_t aId, const MPath& aPolygon, double aSpeed, uint32_t aVehicleTypes);
    void AddSpeedLimit(uint64_t aId, const std::vector<Router::TArcAndDirection>& aArcs, double aSpeed, uint32_t aVehicleTypes);
    void DeleteSpeedLimit(uint64_t aId);
    void ClearDynamicRoutingInfo();
    /** Returns the previous setting. */
    bool EnableDynamicRoutingInfo(bool aEnable);
    bool DynamicRoutingInfoEnabled();
    int32_t RouteCalculationCost();
    double GetTrafficInfoSpeed(const RoutePointInternal& aPoint, uint32_t aVehicleTypes);
    /** With the route request's profile when aProfile is null. */
    Outline Range(const RouteProfile* aProfile, Point aStart, double aLimit, bool aLimitIsTime);
    /**
    KErrorInvalidParameter for an empty list, before the route server is asked; aData, when
    given, gets the seconds the call took as its calculation time.
    */
    std::vector<uint32_t> TimeAndDistanceMatrix(const std::vector<Point>& aFrom, const std::vector<Point>& aTo,
                                                const LocationMatchParam& aMatchParam, RouteCreationData* aData,
                                                std::function<void(double, double)>* aProgress);
    bool MutuallyAccessible(const std::vector<RoutePointInternal>& aPoints, std::vector<uint32_t>* aGroups);
    void GetRouteGeometry(const RouteParam& aParam, const std::vector<LRPoint>* aPoints, Contour& aGeometry,
                          std::vector<Router::TArcAndDirection>* aArcs, bool aNearestNode);

    private:
    /** Where the last stored fix lies on the route. */
    using TRoutePosition = NearestSegmentInfo;

    /** Calls the function on the observer under the report lock; nothing when there is none. */
    template<class F> void Report(F&& aReport);
    /** Sets the state, reporting it when it changes. */
    void SetState(NavigationState aState);
    /** The route in use has segments and following is enabled. */
    bool Navigating() const;
    /** The fix's own values, its position also on the map, and the time now for a fix without one. */
    void TakeFix(const NavigationData& aFix, NavigationData& aWork, Point& aMapPoint) const;
    /** Moves an unplaced fix along the route from the last one at the speed known; whether it was placed. */
    bool EstimatePosition(NavigationData& aWork, Point& aMapPoint, double aElapsed) const;
    /** Reports the turns ahead of the place on the route and moves the state and the voice instruction. */
    void ReportTurns();
    /** Searches again for the nearby objects when a position is known; whether they changed. */
    bool UpdateNearbyObjects();
    /** Forgets the fix, the section, the place on the route, the last on-route time and the nearby objects. */
    void ForgetPosition();
    /**
    The last fix's course on the map: the heading vector (1024 units long) and its angle in
    radians; false when the fix has no position or no course, or the map no projection.
    */
    bool CourseOnMap(Point& aVector, double& aAngle) const;

    std::shared_ptr<CMap> m_map;
    /** Key of the last turn that gave a voice instruction: the turn's index times 4 plus its distance level; -1 for none. */
    int32_t m_lastTurnKey = -1;
    /** Recursive, so that a report may set the observer or stop the navigator. */
    mutable std::recursive_mutex m_reportMutex;
    MNavigatorObserver* m_observer = nullptr;
    bool m_stopped = false;
    std::unique_ptr<RouteServer> m_routeServer;
    /** Never null; an empty route has no segments. */
    std::shared_ptr<HalvorineCore::Route> m_route;
    RouteParam m_routeParam;
    /** The leg of the route at the last fix on it; -1 after every reset. */
    int32_t m_currentSection = -1;
    NavigationData m_lastFix;
    /** The last fix's position rounded to map coordinates. */
    Point m_lastFixMapPoint;
    bool m_positionKnown = false;
    NavigationState m_state = NavigationState::KNoRoute;
    TRoutePosition m_routePosition;
    std::unique_ptr<CNearbyObjectManager> m_nearbyObjectManager;
    /** Seconds; 0 when no fix has been on the route. */
    double m_lastOnRouteTime = 0;
    NavigatorParam m_param;
    std::string m_locale;
    bool m_metricUnits = true;
    /**
    Guards the re-route slot, which the route server's worker fills. Recursive, so that an
    observer called while a re-route is taken over may stop the navigator.
    */
    std::recursive_mutex m_reRouteMutex;
    std::shared_ptr<HalvorineCore::Route> m_reRouteResult;
    Result m_reRouteResultCode = KErrorNone;
    bool m_reRouteDone = false;
    /**
    Counts the re-routes started; a result is stored only by the callback of the latest, so that
    one overtaken by a new re-route or by stopping is never taken over.
    */
    uint64_t m_reRouteSerial = 0;
    RouteParam m_reRouteParam;
    String m_voiceInstruction;
    /** The re-routing text is in the voice instruction and nothing has replaced it since. */
    bool m_reRoutingAnnounced = false;
    };

template<class F> void CNavigator::Report(F&& aReport)
    {
    std::lock_guard lock(m_reportMutex);
    if (m_observer)
        aReport(*m_observer);
    }

} // namespace HalvorineCore
