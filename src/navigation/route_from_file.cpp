#include "navigation/route_from_file.h"

#include <cstddef>
#include <vector>

#include "core/file.h"
#include "core/sax.h"
#include "core/result.h"
#include "core/string.h"
#include "mapdata/database/map_database.h"
#include "mapdata/exchange/gpx.h"
#include "routing/location_match_param.h"
#include "render/map.h"
#include "routing/routable_set.h"
#include "routing/route.h"
#include "routing/route_builder.h"
#include "routing/route_param.h"
#include "routing/route_server.h"

namespace HalvorineCore::Navigation {

namespace {

/** Metres (as the route measures them): recorded points nearer the route than this are on it. */
constexpr double KOnRouteDistance = 35;
/** Each pass splits the spans that stray; the passes stop once none does, or after this many. */
constexpr int KMaxRefinementPasses = 8;
/** Metres: a stray stretch is pulled onto a road only within this distance of its middle point. */
constexpr double KMaxRoadDistance = 100;

/**
Recorded points from first up to last, routed from start to end. Indexes are into the recorded
points; the last index counts as on the route, and may be one past the last point.
*/
struct TrackSpan
    {
    Point start;
    Point end;
    size_t first = 0;
    size_t last = 0;
    /** The route between its ends follows every point it covers: no need to route it again. */
    bool done = false;
    };

std::shared_ptr<Projection> MainDataBaseProjection(CMap& aMap)
    {
    const CMapDataBase* main = aMap.Db();
    std::shared_ptr<Projection> projection = main ? main->Projection() : nullptr;
    if (!projection)
        throw Result(KErrorNoProjection);
    return projection;
    }

RoutePointInternal RoutePointAt(const Point& aPoint)
    {
    RoutePointInternal point;
    point.point = aPoint;
    return point;
    }

/** The route between the span's ends, or null when none can be had. */
std::unique_ptr<Route> RouteOfSpan(RouteServer& aServer, RouteParam& aParam, const TrackSpan& aSpan)
    {
    aParam.routePoints = { RoutePointAt(aSpan.start), RoutePointAt(aSpan.end) };
    try
        {
        return aServer.CreateRoute(aParam, nullptr);
        }
    catch (const Result&)
        {
        return nullptr;
        }
    }

/** The road point nearest aPoint that the profile may use; false when no road is near enough. */
bool NearestRoadPoint(CMap& aMap, const std::string& aLocale, const RouteProfile& aProfile, const Point& aPoint, Point& aRoadPoint)
    {
    LocationMatchParam match;
    match.maxRoadDistanceInMeters = KMaxRoadDistance;
    NearestRoadInfo road;
    try
        {
        Router::GetNearestRoad(aMap, aLocale, road, aProfile, Point2<double>(aPoint), -1, match);
        }
    catch (const Result&)
        {
        return false;
        }
    aRoadPoint = road.nearestPoint;
    return true;
    }

/**
Routes one span and appends to aSpans the spans it becomes: split at the middle of each stretch
of recorded points that strays from the route, or copied unchanged when it cannot be routed.
*/
void RefineSpan(RouteServer& aServer, CMap& aMap, const std::string& aLocale, RouteParam& aParam, const std::vector<Point>& aPoints,
                const TrackSpan& aSpan, std::vector<TrackSpan>& aSpans)
    {
    const std::unique_ptr<Route> route = RouteOfSpan(aServer, aParam, aSpan);
    if (!route)
        {
        aSpans.push_back(aSpan);
        return;
        }

    Point start = aSpan.start;
    size_t first = aSpan.first;
    bool split = false;
    bool off = false;
    size_t offStart = 0;
    double along = 0;
    for (size_t i = aSpan.first; i <= aSpan.last; i++)
        {
        bool onRoute = i == aSpan.last;
        if (!onRoute)
            {
            const NearestSegmentInfo nearest = route->NearestSegment(aPoints[i], -1, along);
            onRoute = nearest.segmentIndex >= 0 && nearest.distanceToRoute < KOnRouteDistance;
            if (onRoute)
                along = nearest.distanceAlongRoute;
            }
        if (!onRoute)
            {
            // Whatever came before, even nothing at all: the first point off the route starts the stretch.
            if (!off)
                offStart = i;
            off = true;
            continue;
            }
        if (!off)
            continue;
        off = false;
        const size_t middle = (offStart + i) / 2;
        // A stretch of the span's first point alone would split at that point, whose road point
        // starts the span: a span without length. The recorded points are kept as recorded, not
        // moved to their road points, so that later passes test the route against what was
        // driven; the first point of a span is therefore often off the route.
        Point roadPoint;
        if (middle == first || !NearestRoadPoint(aMap, aLocale, aParam.profile, aPoints[middle], roadPoint))
            continue;
        aSpans.push_back(TrackSpan { start, roadPoint, first, middle, false });
        start = roadPoint;
        first = middle;
        split = true;
        }
    if (first < aSpan.last)
        aSpans.push_back(TrackSpan { start, aSpan.end, first, aSpan.last, !split });
    }

} // namespace

std::unique_ptr<Route> CreateRouteFromXml(RouteServer& aServer, CMap& aMap, const std::string& aLocale, const RouteProfile& aProfile,
                                          const String& aText)
    {
    if (aText.Length() == 0)
        throw Result(KErrorInvalidParameter);
    const std::string utf8 = aText.CreateUtf8String();
    std::unique_ptr<InputStream> input;
    if (aText[0] == '<')
        input = std::make_unique<MemoryInputStream>(reinterpret_cast<const uint8_t*>(utf8.data()), int64_t(utf8.size()));
    else
        input = std::make_unique<SimpleFileInputStream>(utf8, 65536);
    try
        {
        return CreateRouteFromGpx(aServer, aMap, aLocale, aProfile, *input);
        }
    catch (const Result& error)
        {
        // Anything that is not GPX reads as corrupt GPX: it may be route XML.
        if (error != KErrorCorrupt)
            throw;
        }
    input->Seek(0);
    return std::make_unique<Route>(*input, MainDataBaseProjection(aMap));
    }

std::unique_ptr<Route> CreateRouteFromGpx(RouteServer& aServer, CMap& aMap, const std::string& aLocale, const RouteProfile& aProfile,
                                          InputStream& aInput)
    {
    const std::shared_ptr<Projection> projection = MainDataBaseProjection(aMap);
    CGpxData gpx;
    FileLocation location;
    ReadGpx(gpx, *projection, aInput, location);

    const bool fromTrack = gpx.routes.empty();
    if (fromTrack && gpx.tracks.empty())
        throw Result(KErrorNotFound);
    const std::vector<Point> points = fromTrack ? gpx.tracks.front().points : gpx.routes.front().points;
    if (points.size() < 2)
        throw Result(KErrorNotFound);

    RouteParam param;
    param.profileIndex = 0;
    param.profile = aProfile;
    // A track was recorded along the roads taken; between two of its points the shortest road is
    // the likely one, not the fastest.
    if (fromTrack)
        param.profile.shortest = true;

    std::vector<TrackSpan> spans { TrackSpan { points.front(), points.back(), 0, points.size(), false } };
    for (int pass = 0; pass < KMaxRefinementPasses; pass++)
        {
        std::vector<TrackSpan> refined;
        for (const TrackSpan& span: spans)
            {
            if (span.done)
                refined.push_back(span);
            else
                RefineSpan(aServer, aMap, aLocale, param, points, span, refined);
            }
        const bool changed = refined.size() != spans.size();
        spans = std::move(refined);
        if (!changed)
            break;
        }

    param.routePoints.clear();
    param.routePoints.push_back(RoutePointAt(spans.front().start));
    for (const TrackSpan& span: spans)
        param.routePoints.push_back(RoutePointAt(span.end));
    std::unique_ptr<Route> route = aServer.CreateRoute(param, nullptr);
    if (route)
        RouteBuilder(*route).SetAllSectionsToZero();
    return route;
    }

} // namespace HalvorineCore::Navigation
