// Reads fuzzed bytes as a route request, the body of the map server's route query, on a memory
// stream and on a stream of unknown length in small chunks. Both must fail alike and only as
// damaged data or a profile that is not route-profile XML may; a request read must be written
// and read back alike.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "route_profile_fuzz_support.h"
#include "routing/route_param.h"
#include "support/result_of.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

bool IsRequestFailure(uint32_t aCode)
    {
    return IsBodyFailure(aCode) || (aCode >= KFirstXmlResult && aCode <= KLastXmlResult);
    }

bool SamePoint(const RoutePointInternal& a, const RoutePointInternal& b)
    {
    const LocationMatchParam& m = a.locationMatchParam;
    const LocationMatchParam& n = b.locationMatchParam;
    return a.point == b.point && a.headingVector == b.headingVector && HalvorineFuzz::SameDouble(a.headingInDegrees, b.headingInDegrees) &&
           HalvorineFuzz::SameDoubles({ m.locationAccuracyInMeters, m.headingAccuracyInDegrees, m.maxRoadDistanceInMeters },
                                      { n.locationAccuracyInMeters, n.headingAccuracyInDegrees, n.maxRoadDistanceInMeters });
    }

bool Same(const RouteParam& a, const RouteParam& b)
    {
    bool same = a.profileIndex == b.profileIndex && HalvorineFuzz::SameAsXmlCarriesIt(a.profile, b.profile) &&
                a.routePoints.size() == b.routePoints.size() && a.iterations == b.iterations && a.bestRoute == b.bestRoute &&
                a.startFixed == b.startFixed && a.endFixed == b.endFixed && a.useNearestNode == b.useNearestNode &&
                a.carryHeading == b.carryHeading;
    for (size_t i = 0; same && i < a.routePoints.size(); i++)
        same = SamePoint(a.routePoints[i], b.routePoints[i]);
    return same;
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    return FuzzBody(input, size, [](const uint8_t* aData, size_t aSize, unsigned aChunk, bool)
        {
        std::optional<RouteParam> memory, chunks;
        MemoryInputStream in(aData, int64_t(aSize));
        const uint32_t memoryCode = ResultOf([&] { memory.emplace().Read(in); });
        UnknownLengthStream chunked(aData, aSize, aChunk);
        const uint32_t chunkCode = ResultOf([&] { chunks.emplace().Read(chunked); });
        Check(memoryCode == KErrorNone || IsRequestFailure(memoryCode));
        Check(chunkCode == KErrorNone || IsRequestFailure(chunkCode));
        // A count the memory stream refuses up front meets the end of the data where the length is unknown.
        Check(memoryCode == chunkCode || (memoryCode == KErrorCorrupt && chunkCode != KErrorNone));
        if (memoryCode)
            return;
        Check(in.Position() == chunked.Position());
        Check(Same(*memory, *chunks));

        MemoryOutputStream out;
        memory->Write(out);
        MemoryInputStream again(out.Data().data(), int64_t(out.Data().size()));
        RouteParam back;
        back.Read(again);
        Check(again.Position() == int64_t(out.Data().size()));
        Check(Same(*memory, back));
        });
    }
