// Reads arbitrary bytes as a traffic feed's reply body. A body without the gzip magic is the
// document as it is; a gzip body gives at most the limit's bytes, the same bytes that zlib's own
// stream reading gives, or fails with KErrorOverflow or KErrorCorrupt, never anything else.

#include <cstddef>
#include <cstdint>
#include <string>

#include <zlib.h>

#include "core/result.h"
#include "framework/traffic/traffic_updater.h"
#include "support/wire_format_fuzz.h"

using namespace HalvorineCore;
using HalvorineTest::Check;

namespace {

constexpr size_t KLimit = 1 << 20;

/** The gzip stream inflated whole by zlib in one buffer of the limit plus one; empty when it fails or is longer. */
bool InflateWithZlib(const std::string& aBody, std::string& aText)
    {
    z_stream stream {};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return false;
    aText.assign(KLimit + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aBody.data()));
    stream.avail_in = uInt(aBody.size());
    stream.next_out = reinterpret_cast<Bytef*>(aText.data());
    stream.avail_out = uInt(aText.size());
    int status = Z_OK;
    while (status == Z_OK && stream.avail_out > 0)
        status = inflate(&stream, Z_NO_FLUSH);
    aText.resize(stream.total_out);
    inflateEnd(&stream);
    return status == Z_STREAM_END && aText.size() <= KLimit;
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size > 65536)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data), size);
    const bool gzip = size >= 2 && data[0] == 0x1F && data[1] == 0x8B;
    std::string text;
    try
        {
        text = TrafficDocumentFromBody(body, KLimit);
        }
    catch (const Result& result)
        {
        Check(gzip && (result == KErrorOverflow || result == KErrorCorrupt));
        std::string expected;
        Check(!InflateWithZlib(body, expected));
        return 0;
        }
    if (!gzip)
        {
        Check(text == body);
        return 0;
        }
    Check(text.size() <= KLimit);
    std::string expected;
    Check(InflateWithZlib(body, expected) && expected == text);
    return 0;
    }
