/*
 * Ties a map to a route server and a nearby-object manager to follow one route at a time. m_route
 * is set to an empty route at construction and is never null afterwards, which the queries rely on
 * when they dereference it. A route is made on the caller's thread by Start, ReverseRoute and
 * CreateRoute. A re-route is asked of the route server asynchronously: its callback stores the
 * result under m_reRouteMutex, tagged by a serial, and EndReRoutingIfReRouteDone later adopts it
 * on the caller's thread. Stop parks the navigator, dropping the observer and invalidating any
 * pending re-route; many other methods only forward to the route server with the navigator's
 * profile.
 */
#include "navigation/navigator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "mapdata/database/map_database.h"
#include "navigation/nearby_object_manager.h"
#include "navigation/route_from_file.h"
#include "render/map.h"
#include "routing/routable_set.h"
#include "routing/route.h"
#include "routing/route_server.h"

namespace HalvorineCore {

namespace {

// 180 divided by pi, for turning the radian angle that HeadingVector writes into degrees.
constexpr double KDegreesPerRadian = 57.29577951308232;

/** A compass heading brought into [0, 360). */
double CompassHeading(double aHeading)
    {
    // fmod keeps the sign of its first argument, so negatives need 360 added: -30 gives -30 and
    // then 330, and 725 gives 5.
    const double heading = std::fmod(aHeading, 360.0);
    return heading < 0 ? heading + 360 : heading;
    }

} // namespace

CNavigator::CNavigator(std::shared_ptr<CMap> aMap, std::shared_ptr<CMap> aRoutingMap, HalvorineCore::RouterType aPreferredRouterType):
    m_map(std::move(aMap))
    {
    // The map is required because ClearRoute, the queries and the re-route code all read it.
    if (!m_map)
        throw Result(KErrorInvalidParameter);
    m_nearbyObjectManager = std::make_unique<CNearbyObjectManager>(m_map);
    m_routeServer = std::make_unique<RouteServer>(std::move(aRoutingMap), aPreferredRouterType);
    m_reRouteParam = m_routeParam;
    // Gives m_route an empty route built from the default profile, so that later m_route-> uses
    // never see null.
    ClearRoute();
    }

CNavigator::~CNavigator()
    {
    // Stop raises the re-route serial, so a callback still running finds its serial stale and
    // stores nothing.
    Stop();
    // The worker goes before the re-route slot that its callbacks fill.
    m_routeServer.reset();
    }

void CNavigator::SetObserver(MNavigatorObserver* aObserver)
    {
    std::lock_guard lock(m_reportMutex);
    // Once stopped, the observer stays null; a later SetObserver is ignored.
    if (!m_stopped)
        m_observer = aObserver;
    }

void CNavigator::Stop()
    {
        {
        std::lock_guard lock(m_reportMutex);
        // A second Stop returns here and does nothing more.
        if (m_stopped)
            return;
        m_observer = nullptr;
        m_stopped = true;
        }
        {
        std::lock_guard lock(m_reRouteMutex);
        // Any callback holding the old serial now discards its result, and the cleared slot means
        // no earlier finished re-route is adopted.
        m_reRouteSerial++;
        m_reRouteDone = false;
        m_reRouteResult.reset();
        }
    // A parked navigator's worker has no one to route for. Without the report lock, since the
    // cancelled callbacks run here.
    m_routeServer->CancelQueuedRequests();
    }

bool CNavigator::Stopped() const
    {
    std::lock_guard lock(m_reportMutex);
    return m_stopped;
    }

std::vector<RouteProfile> CNavigator::CreateBuiltInProfileArray(const CMap& aMap, HalvorineCore::RouterType aRouterType)
    {
    // Static in effect: it reads only the map passed in; a set with no databases yields an empty
    // list.
    const Router::RoutableSet set = Router::GetRoutableSet(aMap, aRouterType);
    // The routers take the stored profiles from the first database of the set.
    if (set.databases.empty())
        return { };
    return set.databases.front()->RouteProfiles();
    }

void CNavigator::SetLocale(const char* aLocale)
    {
    // A null locale becomes the empty string; m_locale is also used by the XML and GPX route
    // readers and by the re-routing voice instruction.
    m_locale = aLocale ? aLocale : "";
    m_routeServer->SetLocale(m_locale.c_str());
    }

void CNavigator::LoadNavigationData()
    {
    m_routeServer->LoadRouteData();
    }

HalvorineCore::RouterType CNavigator::RouterType() const
    {
    return m_routeServer->RouterType();
    }

void CNavigator::SetState(NavigationState aState)
    {
    // Observers hear only of real changes of state.
    if (m_state == aState)
        return;
    m_state = aState;
    Report([aState](MNavigatorObserver& aObserver) { aObserver.OnState(aState); });
    }

// Routes made for the caller.

std::unique_ptr<Route> CNavigator::CreateRoute(const RouteParam& aParam, RouteCreationData* aData)
    {
    return m_routeServer->CreateRoute(aParam, aData);
    }

void CNavigator::CreateRouteAsync(const RouteParam& aParam, std::function<void(Result, std::unique_ptr<HalvorineCore::Route>)> aCallback,
                                  bool aOverride)
    {
    m_routeServer->CreateRouteAsync(aParam, std::move(aCallback), aOverride, true);
    }

std::unique_ptr<Route> CNavigator::CreateRouteFromXml(const RouteProfile& aProfile, const String& aText)
    {
    return Navigation::CreateRouteFromXml(*m_routeServer, *m_map, m_locale, aProfile, aText);
    }

std::unique_ptr<Route> CNavigator::CreateRouteFromGpx(const RouteProfile& aProfile, InputStream& aInput)
    {
    return Navigation::CreateRouteFromGpx(*m_routeServer, *m_map, m_locale, aProfile, aInput);
    }

// The route in use.

void CNavigator::Start(const RoutePointInternal& aStart, const RoutePointInternal& aEnd)
    {
    m_routeParam.routePoints = { aStart, aEnd };
    CreateRoute();
    }

void CNavigator::Start(const std::vector<RoutePointInternal>& aPoints)
    {
    m_routeParam.routePoints = aPoints;
    CreateRoute();
    }

void CNavigator::CreateRoute()
    {
    // A route needs a start and an end; fewer than two points throw before any state changes.
    if (m_routeParam.routePoints.size() < 2)
        throw Result(KErrorNoRoute);
    // Position and section are forgotten before the request; the state is picked from the route
    // still held.
    ResetRoutingState();
    std::unique_ptr<HalvorineCore::Route> route = m_routeServer->CreateRoute(m_routeParam, nullptr);
    // A null route throws and leaves the previous m_route in place.
    if (!route)
        throw Result(KErrorNoRoute);
    m_route = std::move(route);
    }

void CNavigator::StartDeferred(const std::vector<RoutePointInternal>& aPoints)
    {
    // With the route cleared and the position forgotten, StartReRouting erases no points and keeps
    // the first given point as the start.
    m_routeParam.routePoints = aPoints;
    ForgetPosition();
    ClearRoute();
    StartReRouting();
    }

void CNavigator::UseRoute(std::shared_ptr<HalvorineCore::Route> aRoute)
    {
    // An empty route is refused, since an empty m_route means no route at all to the queries.
    if (!aRoute || aRoute->Segments().empty())
        throw Result(KErrorInvalidParameter);
    std::vector<RoutePointInternal> points;
    for (const Point& point: aRoute->RoutePoints())
        {
        // Only the point is copied; the other fields of each route point keep their defaults, and
        // these points are what a later re-route goes through.
        RoutePointInternal routePoint;
        routePoint.point = point;
        points.push_back(routePoint);
        }
    m_routeParam.routePoints = std::move(points);
    // The route is set before the state is reset, so the state becomes KNoPosition for this
    // non-empty route.
    SetRoute(std::move(aRoute));
    ResetRoutingState();
    }

void CNavigator::SetRoute(std::shared_ptr<HalvorineCore::Route> aRoute)
    {
    // The same pointer again makes no report.
    if (aRoute == m_route)
        return;
    m_route = std::move(aRoute);
    Report([route = m_route](MNavigatorObserver& aObserver) { aObserver.OnRoute(route); });
    }

void CNavigator::ClearRoute()
    {
    const CMapDataBase* main = m_map->Db();
    // With no main database the empty route gets a null projection.
    SetRoute(std::make_shared<HalvorineCore::Route>(m_routeParam.profile, main ? main->Projection() : nullptr));
    }

void CNavigator::DeleteRoute()
    {
    // With no points left, a later StartReRouting or ReverseRoute throws KErrorNoRoute; the state
    // ends as KNoRoute since the route is now empty.
    m_routeParam.routePoints.clear();
    ClearRoute();
    ResetRoutingState();
    }

void CNavigator::ReverseRoute()
    {
    // Reversing A, B, C gives C, B, A, and the route is made again synchronously.
    std::reverse(m_routeParam.routePoints.begin(), m_routeParam.routePoints.end());
    CreateRoute();
    }

void CNavigator::ForgetPosition()
    {
    // A section of -1 means no leg is under way, so StartReRouting erases no points.
    m_currentSection = -1;
    m_lastFix = NavigationData();
    m_lastFixMapPoint = Point();
    m_positionKnown = false;
    m_nearbyObjectManager->ClearObjects();
    m_routePosition = TRoutePosition();
    m_lastOnRouteTime = 0;
    }

void CNavigator::ResetRoutingState()
    {
    ForgetPosition();
    // An empty route gives KNoRoute; any other gives KNoPosition until a fix arrives.
    SetState(m_route->Segments().empty() ? NavigationState::KNoRoute : NavigationState::KNoPosition);
    }

// Re-routing.

void CNavigator::StartReRouting()
    {
    if (m_routeParam.routePoints.size() < 2)
        throw Result(KErrorNoRoute);
    SetState(NavigationState::KReRouting);
    // The re-routing instruction is built once while m_reRoutingAnnounced is set, not on every
    // re-route.
    if (!m_reRoutingAnnounced)
        {
        m_voiceInstruction = NavigatorTurn().CreateInstructions(m_map->Engine(), m_route->Profile(), m_locale.c_str(), m_metricUnits,
                                                                false, nullptr, NavigationState::KReRouting, nullptr, 0, 0);
        m_reRoutingAnnounced = true;
        }

    m_reRouteParam = m_routeParam;
    // The legs before the one under way are behind: the request goes from the position through
    // the points not yet reached.
    std::vector<RoutePointInternal>& points = m_reRouteParam.routePoints;
    // Example: points A, B, C, D with section 2 (leg C to D) erase A and B, leaving C, D; C is
    // then replaced by the position. A section of 0, -1 or at least the point count erases
    // nothing.
    if (m_currentSection >= 1 && size_t(m_currentSection) < points.size())
        points.erase(points.begin(), points.begin() + m_currentSection);
    if (!points.empty() && m_positionKnown)
        {
        RoutePointInternal& start = points.front();
        start.point = m_lastFixMapPoint;
        // A heading is given only when the last fix had a valid course; with no main database or
        // projection the heading vector is the zero point.
        if (m_lastFix.validity & NavigationData::KCourseValid)
            {
            start.headingInDegrees = CompassHeading(m_lastFix.course);
            const CMapDataBase* main = m_map->Db();
            start.headingVector = main && main->Projection()
                                      ? main->Projection()->HeadingVector(start.point.x, start.point.y, CoordType::KMap,
                                                                          start.headingInDegrees, nullptr)
                                      : Point();
            }
        }

    uint64_t serial = 0;
        {
        // The serial is taken and the slot cleared under the lock, so a finished earlier result
        // cannot be adopted for this request.
        std::lock_guard lock(m_reRouteMutex);
        serial = ++m_reRouteSerial;
        m_reRouteResultCode = KErrorNone;
        m_reRouteResult.reset();
        m_reRouteDone = false;
        }
    // The navigator outlives its route server's worker (the destructor stops the server first).
    m_routeServer->CreateRouteAsync(m_reRouteParam, [this, serial](Result aResult, std::unique_ptr<HalvorineCore::Route> aRoute)
        {
        // Made shared so that EndReRoutingIfReRouteDone can hand it to SetRoute.
        std::shared_ptr<HalvorineCore::Route> route(std::move(aRoute));
            {
            std::lock_guard lock(m_reRouteMutex);
            // Overtaken by a later re-route, or the navigator stopped: the result is for no one.
            if (serial != m_reRouteSerial)
                return;
            m_reRouteResultCode = aResult;
            m_reRouteResult = std::move(route);
            m_reRouteDone = true;
            }
        // Reported after the lock is released; the observer learns only that a result waits and
        // collects it with EndReRoutingIfReRouteDone.
        Report([](MNavigatorObserver& aObserver) { aObserver.OnRouteAsync(); });
        }, false, false);
    }

void CNavigator::SetNewRoute(Result aResult, std::shared_ptr<HalvorineCore::Route> aRoute, bool aDone)
    {
    // Fills the slot directly, with no serial check; a later callback carrying the current serial
    // overwrites it.
    std::lock_guard lock(m_reRouteMutex);
    m_reRouteResultCode = aResult;
    m_reRouteResult = std::move(aRoute);
    m_reRouteDone = aDone;
    }

void CNavigator::EndReRoutingIfReRouteDone()
    {
    std::lock_guard lock(m_reRouteMutex);
    // The done flag is consumed here, so one result is adopted at most once.
    if (!m_reRouteDone)
        return;
    m_reRouteDone = false;
    if (m_reRouteResultCode)
        {
        // On failure the route and its parameters stay as they were, the state becomes KOffRoute
        // and the code is thrown.
        SetState(NavigationState::KOffRoute);
        throw Result(m_reRouteResultCode);
        }
    m_currentSection = -1;
    m_routePosition = TRoutePosition();
    m_lastOnRouteTime = 0;
    ClearRoute();
    // The trimmed points, starting at the position, become the parameters for the next re-route.
    m_routeParam = m_reRouteParam;
    // A route server answers a request with points with a route; an empty one stands in all the same.
    if (m_reRouteResult)
        SetRoute(m_reRouteResult);
    SetState(NavigationState::KReRouteDone);
    }

// Queries.

std::shared_ptr<Route> CNavigator::Route() const
    {
    // An empty route is given to callers as null.
    return m_route->Segments().empty() ? nullptr : m_route;
    }

std::shared_ptr<RouteSegment> CNavigator::CurrentRouteSegment() const
    {
    const int32_t index = m_routePosition.segmentIndex;
    // A segment index of -1, or one past the end, gives null; NextRouteSegment likewise gives null
    // on the last segment.
    if (index < 0 || size_t(index) >= m_route->Segments().size())
        return nullptr;
    return m_route->Segments()[size_t(index)];
    }

std::shared_ptr<RouteSegment> CNavigator::NextRouteSegment() const
    {
    const int32_t index = m_routePosition.segmentIndex;
    if (index < 0 || size_t(index) + 1 >= m_route->Segments().size())
        return nullptr;
    return m_route->Segments()[size_t(index) + 1];
    }

double CNavigator::DistanceToDestination() const
    {
    // The remaining distance is the whole route's distance less what the position has covered;
    // with no route it is 0.
    return m_route->Segments().empty() ? 0 : m_route->Distance() - m_routePosition.distanceAlongRoute;
    }

double CNavigator::EstimatedTimeToDestination() const
    {
    return m_route->Segments().empty() ? 0 : m_route->Time() - m_routePosition.timeAlongRoute;
    }

double CNavigator::NavigationTime() const
    {
    // A fix without a valid time gives 0.
    return (m_lastFix.validity & NavigationData::KTimeValid) ? m_lastFix.time : 0;
    }

TrackPoint CNavigator::GetPosInDegrees() const
    {
    // Needs both a known position and a fix whose position is valid; the fix position is in
    // degrees.
    if (!m_positionKnown || !(m_lastFix.validity & NavigationData::KPositionValid))
        throw Result(KErrorNotFound);
    return TrackPoint(m_lastFix.position.x, m_lastFix.position.y, NavigationTime());
    }

Point CNavigator::GetMapPos(double& aHeading, double& aSpeed, Point* aHeadingVector) const
    {
    if (!m_positionKnown)
        throw Result(KErrorNotFound);
    // Outputs are cleared first, so a fix without course gives heading 0 and a zero vector; the
    // speed is copied whatever the fix's validity.
    aHeading = 0;
    aSpeed = 0;
    if (aHeadingVector)
        *aHeadingVector = Point();
    Point vector;
    double angle = 0;
    if (CourseOnMap(vector, angle))
        {
        if (aHeadingVector)
            *aHeadingVector = vector;
        aHeading = angle * KDegreesPerRadian;
        }
    aSpeed = m_lastFix.speed;
    return m_lastFixMapPoint;
    }

void CNavigator::GetNavigationData(NavigationData& aData, double& aAngle) const
    {
    aData = m_lastFix;
    aAngle = 0;
    Point vector;
    double angle = 0;
    if (CourseOnMap(vector, angle))
        aAngle = -angle;
    }

bool CNavigator::CourseOnMap(Point& aVector, double& aAngle) const
    {
    constexpr uint32_t KPositionAndCourse = NavigationData::KPositionValid | NavigationData::KCourseValid;
    const CMapDataBase* main = m_map->Db();
    // Both the position and the course bits must be set: a fix with only a position gives false.
    if ((m_lastFix.validity & KPositionAndCourse) != KPositionAndCourse || !main || !main->Projection())
        return false;
    // The course is in degrees and the position in degree coordinates; aAngle is written through
    // the pointer in radians.
    aVector = main->Projection()->HeadingVector(m_lastFix.position.x, m_lastFix.position.y, CoordType::KDegrees, m_lastFix.course, &aAngle);
    return true;
    }

std::shared_ptr<const NearbyObjectList> CNavigator::NearbyObjects() const
    {
    return m_nearbyObjectManager->Objects();
    }

// Warnings of objects near the position.

bool CNavigator::UpdateNearbyObjects()
    {
    // With no known position the manager is not asked and false is returned.
    return m_positionKnown && m_nearbyObjectManager->Update(m_lastFixMapPoint, m_route->Profile().vehicleType);
    }

uint32_t CNavigator::SetNearbyObjectWarning(uint32_t aId, const String& aLayers, const String& aCondition, double aMaxDistance,
                                            uint32_t aMaxCount, bool& aChanged)
    {
    aChanged = false;
    // An empty layer list sets no warning and returns 0, the id meaning none was set.
    if (aLayers.Length() == 0)
        return 0;
    CNearbyObjectWarning warning;
    warning.layers = aLayers;
    warning.condition = aCondition;
    warning.maxDistance = aMaxDistance;
    warning.maxCount = aMaxCount;
    const uint32_t id = m_nearbyObjectManager->SetWarning(aId, warning);
    // The list is refreshed only when a warning was set.
    if (id != 0)
        aChanged = UpdateNearbyObjects();
    return id;
    }

uint32_t CNavigator::SetVehicleTypeWarning(double aMaxDistance, uint32_t aMaxCount, bool& aChanged)
    {
    aChanged = false;
    const uint32_t id = m_nearbyObjectManager->SetVehicleTypeWarning(aMaxDistance, aMaxCount);
    if (id != 0)
        aChanged = UpdateNearbyObjects();
    return id;
    }

bool CNavigator::DeleteNearbyObjectWarning(uint32_t aId, bool& aChanged)
    {
    aChanged = false;
    // An unknown id returns false and leaves aChanged false.
    if (!m_nearbyObjectManager->DeleteWarning(aId))
        return false;
    aChanged = UpdateNearbyObjects();
    return true;
    }

bool CNavigator::ClearNearbyObjectWarnings()
    {
    // Unlike the other warning calls, clearing does not refresh the nearby list here.
    return m_nearbyObjectManager->Clear();
    }

// The route server's services.

void CNavigator::AddSpeedLimit(uint64_t aId, const MPath& aPolygon, double aSpeed, uint32_t aVehicleTypes)
    {
    m_routeServer->AddSpeedLimit(aId, aPolygon, aSpeed, aVehicleTypes);
    }

void CNavigator::AddSpeedLimit(uint64_t aId, const std::vector<Router::TArcAndDirection>& aArcs, double aSpeed, uint32_t aVehicleTypes)
    {
    m_routeServer->AddSpeedLimit(aId, aArcs, aSpeed, aVehicleTypes);
    }

void CNavigator::DeleteSpeedLimit(uint64_t aId)
    {
    m_routeServer->DeleteSpeedLimit(aId);
    }

void CNavigator::ClearDynamicRoutingInfo()
    {
    m_routeServer->ClearDynamicRoutingInfo();
    }

bool CNavigator::EnableDynamicRoutingInfo(bool aEnable)
    {
    return m_routeServer->EnableDynamicRoutingInfo(aEnable);
    }

bool CNavigator::DynamicRoutingInfoEnabled()
    {
    return m_routeServer->DynamicRoutingInfoEnabled();
    }

int32_t CNavigator::RouteCalculationCost()
    {
    return m_routeServer->RouteCalculationCost();
    }

double CNavigator::GetTrafficInfoSpeed(const RoutePointInternal& aPoint, uint32_t aVehicleTypes)
    {
    return m_routeServer->GetTrafficInfoSpeed(aPoint, aVehicleTypes);
    }

Outline CNavigator::Range(const RouteProfile* aProfile, Point aStart, double aLimit, bool aLimitIsTime)
    {
    // A null profile falls back to the navigator's; the profile index always comes from the
    // navigator's parameters.
    return m_routeServer->Range(aProfile ? *aProfile : m_routeParam.profile, m_routeParam.profileIndex, aStart, aLimit, aLimitIsTime);
    }

std::vector<uint32_t> CNavigator::TimeAndDistanceMatrix(const std::vector<Point>& aFrom, const std::vector<Point>& aTo,
                                                        const LocationMatchParam& aMatchParam, RouteCreationData* aData,
                                                        std::function<void(double, double)>* aProgress)
    {
    // Empty source or target lists are refused before the route server is asked.
    if (aFrom.empty() || aTo.empty())
        throw Result(KErrorInvalidParameter);
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint32_t> matrix = m_routeServer->TimeAndDistanceMatrix(m_routeParam.profile, m_routeParam.profileIndex, aFrom, aTo,
                                                                        aMatchParam, aProgress);
    // Only the server's call is timed, with a steady clock, and written only when aData is given.
    if (aData)
        aData->calculationSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return matrix;
    }

bool CNavigator::MutuallyAccessible(const std::vector<RoutePointInternal>& aPoints, std::vector<uint32_t>* aGroups)
    {
    return m_routeServer->MutuallyAccessible(m_routeParam.profile, m_routeParam.profileIndex, aPoints, aGroups);
    }

void CNavigator::GetRouteGeometry(const RouteParam& aParam, const std::vector<LRPoint>* aPoints, Contour& aGeometry,
                                  std::vector<Router::TArcAndDirection>* aArcs, bool aNearestNode)
    {
    m_routeServer->GetRouteGeometry(aParam, aPoints, aGeometry, aArcs, aNearestNode);
    }

} // namespace HalvorineCore
