// Reads fuzzed bytes as route-profile XML, on a memory stream and on a stream of unknown length
// in small chunks. Both must read alike and fail only with an XML error; a profile
// read must be written and read back to the same profile.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "route_profile_fuzz_support.h"
#include "routing/route_profile.h"
#include "support/result_of.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

bool IsXmlFailure(uint32_t aCode)
    {
    return aCode >= KFirstXmlResult && aCode <= KLastXmlResult;
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    return FuzzBody(input, size, [](const uint8_t* aData, size_t aSize, unsigned aChunk, bool)
        {
        // Nothing at all is the end of the data, not a document.
        if (aSize == 0)
            return;
        std::optional<RouteProfile> memory, chunks;
        MemoryInputStream in(aData, int64_t(aSize));
        const uint32_t memoryCode = ResultOf([&] { memory.emplace(in); });
        UnknownLengthStream chunked(aData, aSize, aChunk);
        const uint32_t chunkCode = ResultOf([&] { chunks.emplace(chunked); });
        Check(memoryCode == KErrorNone || IsXmlFailure(memoryCode));
        Check(chunkCode == KErrorNone || IsXmlFailure(chunkCode));
        // Fed whole or in pieces, the parser may name a different error in the same malformed text.
        Check((memoryCode == KErrorNone) == (chunkCode == KErrorNone));
        if (memoryCode)
            return;
        Check(HalvorineFuzz::SameAsXmlCarriesIt(*memory, *chunks));
        Check(!memory->name.empty());

        MemoryOutputStream out;
        Check(memory->WriteAsXml(out) == KErrorNone);
        MemoryInputStream again(out.Data().data(), int64_t(out.Data().size()));
        RouteProfile back(RouteProfileType::KSki);
        Check(back.ReadFromXml(again) == KErrorNone);
        Check(HalvorineFuzz::SameAsXmlCarriesIt(*memory, back));
        });
    }
