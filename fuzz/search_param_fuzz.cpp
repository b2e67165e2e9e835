// Reads fuzzed bytes as a text search and as a street search, the bodies of the map server's
// search queries. Both streams must read them alike; whatever is accepted must be written (or
// refused with KErrorInvalidParameter for a clip whose steps the path reader cannot take) and read back alike.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/clip_region.h"
#include "mapdata/database/query_param.h"
#include "support/result_of.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Element by element with String's ==; lists of different sizes never match.
bool SameTexts(const std::vector<String>& a, const std::vector<String>& b)
    {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (!(a[i] == b[i]))
            return false;
    return true;
    }

// The clip of b is checked against bClip, which the caller chooses, rather than against a's clip.
// This lets a read-back clip be compared with a rebuilt region.
void CheckSame(const FindTextParam& a, const FindTextParam& b, const ClipRegion& bClip)
    {
    Check(a.text == b.text && SameTexts(a.layers, b.layers) && SameTexts(a.attributes, b.attributes));
    // The match method must also fit in 6 bits.
    Check(a.matchMethod == b.matchMethod && a.matchMethod.Bits() <= 0x3F);
    Check(b.clip.IsRectangle() == bClip.IsRectangle() && b.clip.Bounds() == bClip.Bounds() && b.clip.Outline() == bClip.Outline());
    }

void CheckSame(const FindStreetsParam& a, const FindStreetsParam& b, const ClipRegion& bClip)
    {
    Check(a.building == b.building && a.street == b.street && a.locality == b.locality && a.postcode == b.postcode);
    Check(a.matchMethod == b.matchMethod && a.matchMethod.Bits() <= 0x3F);
    Check(b.clip.IsRectangle() == bClip.IsRectangle() && b.clip.Bounds() == bClip.Bounds() && b.clip.Outline() == bClip.Outline());
    }

// Both readings run the same lambda, once on a memory stream and once on a stream in chunks of
// aChunk.
template<class T> void Fuzz(const uint8_t* aData, size_t aSize, unsigned aChunk)
    {
    const auto readings = ReadOnBothStreams<T>(aData, aSize, aChunk, [](InputStream& in)
        {
        T param;
        param.Read(in);
        return param;
        });
    // When the memory reading fails there is nothing to compare or write.
    if (!readings.memory)
        return;
    const T& param = *readings.memory;
    // The chunked reading must match the memory reading field by field.
    CheckSame(param, *readings.chunks, param.clip);
    MemoryOutputStream out;
    const uint32_t code = ResultOf([&] { param.Write(out); });
    // ResultOf yields 0 when the write does not throw. The write must fail with code 15 exactly
    // when StepsFit rejects the clip's outline.
    Check(code == (StepsFit(param.clip.Outline()) ? 0u : 15u));
    if (code)
        {
        // A refused write must leave nothing in the output.
        Check(out.Data().empty());
        return;
        }
    MemoryInputStream in(out.Data().data(), int64_t(out.Data().size()));
    T back;
    back.Read(in);
    // Reading back must consume exactly the bytes that were written.
    Check(in.Position() == int64_t(out.Data().size()));
    // The read-back clip is compared with a region built from the original's outline, not with the
    // original clip itself.
    CheckSame(param, back, ClipRegion(param.clip.Outline()));
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    // FuzzBody supplies the data, its length, a chunk size and a flag choosing the street or text
    // parameter.
    return FuzzBody(input, size, [](const uint8_t* data, size_t length, unsigned chunk, bool streets)
        {
        if (streets)
            Fuzz<FindStreetsParam>(data, length, chunk);
        else
            Fuzz<FindTextParam>(data, length, chunk);
        });
    }
