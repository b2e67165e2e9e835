// Routes through the framework: the caller's points in any coordinate type become route points in
// map coordinates, and the navigator makes routes, reachable areas and matrices from them.

#include "framework/framework.h"

#include <cmath>
#include <utility>

#include "core/outcome.h"
#include "framework/time_and_distance_matrix.h"
#include "geometry/projection.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"
#include "navigation/navigator.h"
#include "render/map.h"
#include "routing/route.h"

namespace HalvorineCore {

namespace {

/** A point in map coordinates, rounded half away from zero; aUnrounded gets it before rounding. */
Point RoutingMapPoint(const Framework& aFramework, const Point2<double>& aPoint, CoordType aType, Point2<double>* aUnrounded = nullptr)
    {
    // A point given in map coordinates is used as it is, without a call to ConvertPointInternal;
    // any other type is converted to map coordinates first. Example: 10.5 rounds to 11 and -10.5
    // to -11.
    const Point2<double> map = aType == CoordType::KMap ? aPoint : aFramework.ConvertPointInternal(aPoint, aType, CoordType::KMap);
    // CreateRoutePointArray asks for the unrounded point because it needs the exact position to
    // build a heading vector.
    if (aUnrounded)
        *aUnrounded = map;
    return Point(CheckedRound(map.x), CheckedRound(map.y));
    }

std::vector<Point> RoutingMapPoints(const Framework& aFramework, const std::vector<Point2<double>>& aPoints, CoordType aType)
    {
    std::vector<Point> points;
    // The result has one point per given point, in the same order, so indexes into aPoints still
    // apply.
    points.reserve(aPoints.size());
    for (const Point2<double>& point: aPoints)
        points.push_back(RoutingMapPoint(aFramework, point, aType));
    return points;
    }

/** A request through the points with the profile and the navigator's stored profile; the navigator is made first. */
RouteParam NewRouteParam(Framework& aFramework, const RouteProfile& aProfile, const RouteCoordSet& aPoints)
    {
    // The navigator must exist before BuiltInRouteProfileIndex is read, because that index falls
    // back to 0 when there is no navigator.
    aFramework.CreateNavigator();
    RouteParam param;
    param.profile = aProfile;
    param.profileIndex = aFramework.BuiltInRouteProfileIndex();
    // Converting the points here gives each route point its own location-match values, with the
    // framework's defaults filling any gaps.
    param.routePoints = aFramework.CreateRoutePointArray(aPoints);
    return param;
    }

void SetBestOrder(RouteParam& aParam, bool aStartFixed, bool aEndFixed, uint32_t aIterations)
    {
    // Setting bestRoute asks the navigator to choose the order of the points itself. The two flags
    // keep the first or last point in place, and aIterations bounds the search.
    aParam.bestRoute = true;
    aParam.startFixed = aStartFixed;
    aParam.endFixed = aEndFixed;
    aParam.iterations = aIterations;
    }

} // namespace

std::vector<RoutePointInternal> Framework::CreateRoutePointArray(const RouteCoordSet& aPoints) const
    {
    // The framework's values are normalized on a copy, so m_location_match_param is not changed.
    // These normalized values only fill in fields that a point leaves at zero.
    HalvorineCore::LocationMatchParam defaults = m_location_match_param;
    defaults.Normalize();
    const CMapDataBase* main = m_map_data_set->MainDb();
    // Without a main database there is no projection, so no point gets a heading vector, even when
    // its heading is known.
    const std::shared_ptr<Projection> projection = main ? main->Projection() : nullptr;
    std::vector<RoutePointInternal> points;
    points.reserve(aPoints.points.size());
    for (const RoutePoint& given: aPoints.points)
        {
        RoutePointInternal& point = points.emplace_back();
        Point2<double> map;
        point.point = RoutingMapPoint(*this, given.point, aPoints.coordType, &map);
        if (given.headingKnown)
            {
            // fmod keeps the sign of its argument, so negative headings need 360 added. Examples:
            // 725 becomes 5, and -30 becomes -30 and then 330.
            const double heading = std::fmod(given.heading, 360.0);
            point.headingInDegrees = heading < 0 ? heading + 360 : heading;
            // The vector follows the heading brought into range: the projection makes none for a
            // heading beyond 360 degrees, and routers would then take the point to have none.
            if (projection)
                point.headingVector = projection->HeadingVector(map.x, map.y, CoordType::KMap, point.headingInDegrees, nullptr);
            }
        // A point's own values are taken as they are, unclamped.
        const HalvorineCore::LocationMatchParam& own = given.locationMatchParam;
        HalvorineCore::LocationMatchParam& match = point.locationMatchParam;
        // A value of zero means the point does not set this field. Example: an accuracy of 0 takes
        // the default, while 25 is kept as 25.
        match.locationAccuracyInMeters = own.locationAccuracyInMeters != 0 ? own.locationAccuracyInMeters : defaults.locationAccuracyInMeters;
        match.headingAccuracyInDegrees = own.headingAccuracyInDegrees != 0 ? own.headingAccuracyInDegrees : defaults.headingAccuracyInDegrees;
        match.maxRoadDistanceInMeters = own.maxRoadDistanceInMeters != 0 ? own.maxRoadDistanceInMeters : defaults.maxRoadDistanceInMeters;
        }
    return points;
    }

std::unique_ptr<Route> Framework::CreateRoute(Result& aResult, const HalvorineCore::RouteProfile& aProfile, const RouteCoordSet& aPoints)
    {
    // The navigator mutex covers both making the navigator and using it, so another thread cannot
    // reset the navigator in between.
    std::lock_guard navigatorLock(m_navigator_mutex);
    // aResult is cleared first, so it reads KErrorNone unless Outcome records a failure from the
    // body.
    aResult = KErrorNone;
    return Outcome(aResult, [&]
        {
        const RouteParam param = NewRouteParam(*this, aProfile, aPoints);
        // Passing m_route_creation_data lets the navigator record data about this calculation in
        // the framework.
        return m_navigator->CreateRoute(param, &m_route_creation_data);
        });
    }

std::unique_ptr<Route> Framework::CreateRoute(Result& aResult, const HalvorineCore::RouteProfile& aProfile, const CoordSet& aPoints,
                                              CoordType aType)
    {
    aResult = KErrorNone;
    // Every point is wrapped with the framework's own location-match values. The lock is taken by
    // the RouteCoordSet overload that this calls.
    return Outcome(aResult, [&] { return CreateRoute(aResult, aProfile, RouteCoordSet(aPoints, aType, m_location_match_param)); });
    }

std::unique_ptr<Route> Framework::CreateBestRoute(Result& aResult, const HalvorineCore::RouteProfile& aProfile, const RouteCoordSet& aPoints,
                                                  bool aStartFixed, bool aEndFixed, uint32_t aIterations)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    aResult = KErrorNone;
    return Outcome(aResult, [&]
        {
        RouteParam param = NewRouteParam(*this, aProfile, aPoints);
        // The only difference from CreateRoute is the best-order settings on the request.
        SetBestOrder(param, aStartFixed, aEndFixed, aIterations);
        return m_navigator->CreateRoute(param, &m_route_creation_data);
        });
    }

std::unique_ptr<Route> Framework::CreateBestRoute(Result& aResult, const HalvorineCore::RouteProfile& aProfile, const CoordSet& aPoints,
                                                  CoordType aType, bool aStartFixed, bool aEndFixed, uint32_t aIterations)
    {
    aResult = KErrorNone;
    return Outcome(aResult, [&]
        {
        // The points are wrapped as in the plain CreateRoute overload. The inner call takes the
        // lock and sets aResult.
        return CreateBestRoute(aResult, aProfile, RouteCoordSet(aPoints, aType, m_location_match_param), aStartFixed, aEndFixed, aIterations);
        });
    }

Result Framework::CreateRouteAsync(std::function<void(Result, std::unique_ptr<HalvorineCore::Route>)> aCallback,
                                   const HalvorineCore::RouteProfile& aProfile, const RouteCoordSet& aPoints, bool aOverride)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    // The returned result only covers starting the request; the route and its result arrive
    // through aCallback. aOverride is passed on unchanged to the navigator.
    return Outcome([&]
        {
        const RouteParam param = NewRouteParam(*this, aProfile, aPoints);
        // The callback is moved into the navigator, so aCallback is empty after this call.
        m_navigator->CreateRouteAsync(param, std::move(aCallback), aOverride);
        });
    }

Result Framework::CreateBestRouteAsync(std::function<void(Result, std::unique_ptr<HalvorineCore::Route>)> aCallback,
                                       const HalvorineCore::RouteProfile& aProfile, const RouteCoordSet& aPoints, bool aStartFixed,
                                       bool aEndFixed, uint32_t aIterations, bool aOverride)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    return Outcome([&]
        {
        RouteParam param = NewRouteParam(*this, aProfile, aPoints);
        SetBestOrder(param, aStartFixed, aEndFixed, aIterations);
        m_navigator->CreateRouteAsync(param, std::move(aCallback), aOverride);
        });
    }

std::unique_ptr<Route> Framework::CreateRouteFromXml(Result& aResult, const HalvorineCore::RouteProfile& aProfile, const String& aText)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    aResult = KErrorNone;
    return Outcome(aResult, [&]
        {
        // Unlike the other route calls, this one builds no request; the navigator reads the route
        // and its points from aText.
        CreateNavigator();
        return m_navigator->CreateRouteFromXml(aProfile, aText);
        });
    }

String Framework::RouteInstructions(const HalvorineCore::Route& aRoute) const
    {
    // No navigator is needed and no lock is taken; the text comes from the route itself, using the
    // framework's map, locale and units.
    return aRoute.Instructions(*m_map, m_locale.c_str(), m_metric_units, false);
    }

Geometry Framework::Range(Result& aResult, const HalvorineCore::RouteProfile* aProfile, double aX, double aY, CoordType aType,
                          double aLimit, bool aLimitIsTime)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    aResult = KErrorNone;
    Geometry range;
    // The outline is returned as closed contours in map coordinates, whatever aType the start
    // point was given in.
    range.coordType = CoordType::KMap;
    range.closed = true;
    // If the call fails, aResult is set and whatever was appended before the failure is still
    // returned.
    aResult = Outcome([&]
        {
        CreateNavigator();
        // The start point is rounded to whole map units, like the points of a route request.
        const Point start = RoutingMapPoint(*this, Point2<double>(aX, aY), aType);
        const Outline outline = m_navigator->Range(aProfile, start, aLimit, aLimitIsTime);
        // Each contour of the outline starts a new contour in the geometry, and its integer points
        // are copied as doubles.
        for (unsigned i = 0; i < outline.Contours(); i++)
            {
            range.BeginContour();
            const ContourView contour = outline.ContourByIndex(i);
            for (unsigned j = 0; j < contour.Points(); j++)
                range.AppendPoint(double(contour.Point(j).x), double(contour.Point(j).y));
            }
        });
    return range;
    }

TimeAndDistanceMatrix Framework::TimeAndDistanceMatrix(Result& aResult, const std::vector<Point2<double>>& aFrom,
                                                       const std::vector<Point2<double>>& aTo, CoordType aType,
                                                       std::function<void(double, double)>* aProgress)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    aResult = KErrorNone;
    HalvorineCore::TimeAndDistanceMatrix matrix;
    aResult = Outcome([&]
        {
        CreateNavigator();
        const std::vector<Point> from = RoutingMapPoints(*this, aFrom, aType);
        const std::vector<Point> to = RoutingMapPoints(*this, aTo, aType);
        // The creation data is reset, so after the call it describes only this matrix.
        m_route_creation_data = HalvorineCore::RouteCreationData();
        std::vector<uint32_t> values = m_navigator->TimeAndDistanceMatrix(from, to, m_location_match_param, &m_route_creation_data,
                                                                          aProgress);
        // There must be two values for each origin-destination pair. Example: 2 origins and 3
        // destinations need 12 values. Any other count is reported as KErrorInvalidParameter.
        if (values.size() != 2 * from.size() * to.size())
            throw Result(KErrorInvalidParameter);
        // The matrix is filled only after the size check, so a failed call returns an empty
        // matrix.
        matrix.origins = uint32_t(from.size());
        matrix.destinations = uint32_t(to.size());
        matrix.values = std::move(values);
        });
    return matrix;
    }

bool Framework::MutuallyAccessible(Result& aResult, const std::vector<Point2<double>>& aPoints, CoordType aType,
                                   std::vector<uint32_t>* aGroups)
    {
    std::lock_guard navigatorLock(m_navigator_mutex);
    aResult = KErrorNone;
    return Outcome(aResult, [&]
        {
        CreateNavigator();
        std::vector<RoutePointInternal> points;
        for (const Point2<double>& given: aPoints)
            {
            // Unlike CreateRoutePointArray, every point here takes the framework-wide match values
            // and has no heading.
            RoutePointInternal& point = points.emplace_back();
            point.point = RoutingMapPoint(*this, given, aType);
            point.locationMatchParam = m_location_match_param;
            }
        // aGroups may be null and is passed on as it is to the navigator.
        return m_navigator->MutuallyAccessible(points, aGroups);
        });
    }

} // namespace HalvorineCore
