// Reads arbitrary bytes as route XML, with and without a projection (the first byte chooses).
// Every failure must be a result; a route that was read must survive every query, be written
// as route XML and GPX, and read back the same.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "core/sax.h"
#include "core/stream.h"
#include "geometry/geometry.h"
#include "geometry/projection.h"
#include "mapdata/exchange/gpx.h"
#include "routing/route.h"
#include "routing/route_builder.h"
#include "support/test_database.h"

using namespace HalvorineCore;
using HalvorineTest::WebMercator;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

bool Same(double a, double b)
    {
    return a == b || (a != a && b != b);
    }

std::string Written(const Route& aRoute, bool aGpx)
    {
    MemoryOutputStream out;
    const Result result = aGpx ? aRoute.WriteAsGpx(out) : aRoute.WriteAsXml(out);
    Check(result == KErrorNone);
    return std::string(out.Data().begin(), out.Data().end());
    }

std::unique_ptr<Route> Read(const std::string& aText, std::shared_ptr<Projection> aProjection)
    {
    MemoryInputStream in(reinterpret_cast<const uint8_t*>(aText.data()), int64_t(aText.size()));
    return std::make_unique<Route>(in, std::move(aProjection));
    }

/** Everything route XML holds, but the points, which move by the rounding of ten digits. */
void CheckSame(const Route& a, const Route& b)
    {
    Check(Same(a.Distance(), b.Distance()) && Same(a.Time(), b.Time()) && a.Profile().name == b.Profile().name);
    Check(a.Segments().size() == b.Segments().size());
    for (size_t i = 0; i < a.Segments().size(); i++)
        {
        const RouteSegment& s = *a.Segments()[i];
        const RouteSegment& t = *b.Segments()[i];
        Check(s.name == t.name && s.ref == t.ref && s.featureInfo == t.featureInfo && s.section == t.section);
        Check(Same(s.distance, t.distance) && Same(s.time, t.time) && Same(s.turnTime, t.turnTime));
        // A turn of type none is not written at all.
        Check(s.turn.turnType == t.turn.turnType);
        Check(s.turn.turnType == 0 || (s.turn.roundaboutState == t.turn.roundaboutState && s.turn.exitNumber == t.turn.exitNumber &&
                                       Same(s.turn.turnAngle, t.turn.turnAngle) && s.turn.isContinue == t.turn.isContinue));
        Check(s.path.Points() == t.path.Points());
        }
    }

/** The queries along a route, none of which may fail or give a segment that does not exist. */
void Query(const Route& aRoute)
    {
    const int32_t count = int32_t(aRoute.Segments().size());
    for (const double at: { -1.0, 0.0, aRoute.Distance() / 2, aRoute.Distance(), aRoute.Distance() + 1 })
        {
        Check(aRoute.PointAtDistance(at).segmentIndex < count);
        Check(aRoute.PointAtTime(at).segmentIndex < count);
        }
    if (aRoute.Path().Points())
        {
        const Point& point = aRoute.Path().PointVector()[aRoute.Path().Points() / 2];
        const NearestSegmentInfo nearest = aRoute.NearestSegment(point, 0, aRoute.Distance() / 3);
        Check(nearest.segmentIndex < count);
        Check(nearest.segmentIndex < 0 || nearest.lineIndex >= 0);
        }
    unsigned index = 0;
    while (index < unsigned(count))
        {
        const unsigned before = index;
        RouteSegment::MergeRouteSegments(aRoute, index);
        Check(index > before && index <= unsigned(count));
        }
    const std::unique_ptr<Route> copy = aRoute.CopyWithoutRestrictedSegments();
    Check(copy->Segments().size() <= aRoute.Segments().size());
    aRoute.TollRoadDistance();
    try
        {
        Check(aRoute.RoutePoints().size() <= size_t(count) + 1);
        }
    catch (const Result& result)
        {
        Check(result == KErrorCorrupt);
        }
    Result error;
    Check(aRoute.GeometryInDegrees(error) != nullptr);
    Check(error == KErrorNone || (error == KErrorNoProjection && !aRoute.Projection()));

    // As a second leg of a route that has the first already.
    Route joined(aRoute.Profile(), aRoute.Projection());
    RouteBuilder builder(joined);
    builder.Append(aRoute);
    builder.Append(aRoute);
    builder.SetAllSectionsToZero();
    Check(joined.Segments().size() == 2 * aRoute.Segments().size());
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size < 1 || size > 262144)
        return 0;
    const std::shared_ptr<Projection> projection = data[0] & 1 ? nullptr : WebMercator();
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::unique_ptr<Route> route;
    uint32_t failure = 0;
    try
        {
        route = Read(text, projection);
        }
    catch (const Result& result)
        {
        failure = result;
        }
    if (failure)
        {
        // XML errors and refused content, positions beyond the map, points without a projection,
        // and the end of data of an empty text.
        Check((failure >= KFirstXmlResult && failure <= KLastXmlResult) || failure == KErrorProjectionOverflow ||
              (failure == KErrorNoProjection && !projection) || (failure == KErrorEndOfData && text.empty()));
        return 0;
        }

    Query(*route);
    const std::string xml = Written(*route, false);
    const std::unique_ptr<Route> again = Read(xml, projection);
    CheckSame(*route, *again);
    Check(Written(*again, false).size() > 0);

    const std::string gpx = Written(*route, true);
    if (projection)
        {
        CGpxData data;
        FileLocation location;
        try
            {
            ReadGpx(data, *projection, gpx, location);
            Check(data.routes.size() == (route->Path().Points() ? 1 : 0));
            Check(data.routes.empty() || data.routes[0].points.size() == route->Path().Points());
            }
        catch (const Result& result)
            {
            // Ten digits of a point at the very edge of the map may round beyond it.
            Check(result == KErrorProjectionOverflow);
            }
        }
    return 0;
    }
