// Reads arbitrary bytes as an answer of the directions service (the first byte's low bit asks
// for the cost). Every failure must be one of the parser's results; a route that was read must
// hold only segments with paths, and survive being appended to a route as a leg.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "routing/mapbox_router.h"
#include "routing/route.h"
#include "routing/routing_view.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using HalvorineTest::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size < 1 || size > 262144)
        return 0;
    static HalvorineTest::RoutingView view(std::make_unique<HalvorineTest::TestDataBase>());
    static MapboxRouter router(view.map, "token");
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    uint64_t cost = 0;
    try
        {
        router.ParseRoute(text, (data[0] & 1) ? &cost : nullptr);
        }
    catch (const Result& result)
        {
        Check(result == KErrorCorrupt || result == KErrorGeneral || result == KErrorRouteStartAndEndNotConnected ||
              result == KErrorNoRoadsNearRoutePoint || result == KErrorProjectionOverflow);
        }
    // What was read before a failure stays, and is a leg like any other.
    double distance = 0;
    for (const std::shared_ptr<RouteSegment>& segment: router.route.Segments())
        {
        Check(segment->path.Points() >= 2);
        distance += segment->distance;
        }
    Check(router.route.Distance() == distance || distance != distance);
    Route whole(router.profile, view.map->Db()->Projection());
    router.AppendRoute(whole);
    Check(whole.Segments().size() == router.route.Segments().size());
    return 0;
    }
