// Reads arbitrary bytes as a GPX document, into its data and into an in-memory map. Every failure
// must be a result, and what is read must be well formed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "core/sax.h"
#include "core/stream.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/projection.h"
#include "mapdata/exchange/gpx.h"
#include "mapdata/writable/memory_map_database.h"

using namespace HalvorineCore;

namespace {

// Traps the process when a condition fails, so the fuzzer reports the input as a crash.
void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

// Built once on the first call; both readers share this one projection.
std::shared_ptr<Projection> WebMercator()
    {
    static const std::shared_ptr<Projection> projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
    return projection;
    }

bool HasNul(const MString& aText)
    {
    for (unsigned i = 0; i < aText.Length(); i++)
        if (!aText[i])
            return true;
    return false;
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    // Inputs over 256 KiB are skipped without checking anything.
    if (size > 262144)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CGpxData gpx;
    FileLocation location;
    uint32_t failure = 0;
    try
        {
        ReadGpx(gpx, *WebMercator(), text, location);
        }
    catch (const Result& result)
        {
        failure = result;
        }
    // Any thrown code other than these four counts as a fault.
    Check(failure == KErrorNone || failure == KErrorCorrupt || failure == KErrorProjectionOverflow || failure == KErrorInvalidParameter);
    Check(location.byteIndex <= int32_t(size));
    if (!failure)
        {
        for (const CWayPoint& waypoint: gpx.waypoints)
            Check(!HasNul(waypoint.name));
        // Tracks and routes are held to the same rule: at least one point and a name with no NUL.
        for (const auto* lines: { &gpx.tracks, &gpx.routes })
            for (const CTrack& line: *lines)
                Check(!line.points.empty() && !HasNul(line.name));
        }

    CWritableDataBaseParam param;
    param.projection = WebMercator();
    CMemoryMapDataBase db(param);
    MemoryInputStream stream(data, int64_t(size));
    uint32_t imported = 0;
    try
        {
        db.ReadGpx(stream, location);
        }
    catch (const Result& result)
        {
        imported = result;
        }
    // The map reader gets the same bytes and must fail with the same code as the direct reader, or
    // succeed when it did.
    Check(imported == failure);
    // After a failure the map holds nothing; otherwise it holds one object per waypoint, track and
    // route.
    Check(db.MapObjectCount() == (failure ? 0 : gpx.waypoints.size() + gpx.tracks.size() + gpx.routes.size()));
    return 0;
    }
