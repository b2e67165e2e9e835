// Reads fuzzed bytes as a binary path and as path XML. The binary reader must agree between a
// memory stream and a stream that cannot tell its length and hands out small chunks; the only
// failures allowed are 3 and 10 (and XML codes for the XML reader). Whatever either reader
// accepts must come back equal from both writers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/path.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

std::vector<uint8_t> Binary(const MPath& path)
    {
    MemoryOutputStream out;
    path.Write(out);
    return out.Data();
    }

std::vector<uint8_t> Xml(const MPath& path)
    {
    MemoryOutputStream out;
    path.WriteAsXml(out);
    return out.Data();
    }

Outline ReadBinary(const std::vector<uint8_t>& bytes)
    {
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    return Outline::Read(in);
    }

Outline ReadXml(const std::vector<uint8_t>& bytes)
    {
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    return Outline::ReadFromXml(in);
    }

/** Whether the XML form can carry the path: no empty contour, types 0 to 2, differences within 32 bits. */
bool XmlCanCarry(const Outline& path)
    {
    for (unsigned c = 0; c < path.Contours(); c++)
        {
        const ContourView v = path.ContourByIndex(c);
        if (!v.Points())
            return false;
        int64_t x = 0;
        int64_t y = 0;
        for (unsigned i = 0; i < v.Points(); i++)
            {
            const OutlinePoint p = v.Point(i);
            if (int32_t(p.type) < 0 || int32_t(p.type) > 2)
                return false;
            if (p.x - x < INT32_MIN || p.x - x > INT32_MAX || p.y - y < INT32_MIN || p.y - y > INT32_MAX)
                return false;
            x = p.x;
            y = p.y;
            }
        }
    return true;
    }

void CheckRoundTrips(const Outline& path)
    {
    Check(ReadBinary(Binary(path)) == path);
    if (XmlCanCarry(path))
        Check(ReadXml(Xml(path)) == path);
    }

void FuzzBinary(const uint8_t* data, size_t size, unsigned chunk)
    {
    Outline fromMemory;
    MemoryInputStream memory(data, int64_t(size));
    const uint32_t memoryCode = ResultOf([&] { fromMemory = Outline::Read(memory); });
    Outline fromChunks;
    UnknownLengthStream chunked(data, size, chunk);
    const uint32_t chunkCode = ResultOf([&] { fromChunks = Outline::Read(chunked); });

    Check(memoryCode == KErrorNone || memoryCode == KErrorEndOfData || memoryCode == KErrorCorrupt);
    Check(chunkCode == KErrorNone || chunkCode == KErrorEndOfData || chunkCode == KErrorCorrupt);
    // A count beyond the data fails with KErrorCorrupt where the length is known, at the end of data elsewhere.
    Check((memoryCode == KErrorNone) == (chunkCode == KErrorNone));
    Check(memoryCode == chunkCode || (memoryCode == KErrorCorrupt && chunkCode == KErrorEndOfData));
    if (memoryCode == KErrorNone)
        {
        Check(fromMemory == fromChunks);
        Check(memory.Position() == chunked.Position());
        CheckRoundTrips(fromMemory);
        }
    }

void FuzzXml(const uint8_t* data, size_t size)
    {
    Outline path;
    MemoryInputStream in(data, int64_t(size));
    const uint32_t code = ResultOf([&] { path = Outline::ReadFromXml(in); });
    if (code)
        {
        Check((code == KErrorEndOfData && size == 0) || (code >= KFirstXmlResult && code <= KLastXmlResult));
        return;
        }
    // The writers leave out empty contours (XML) or forget that they were closed (binary).
    Outline carried;
    for (unsigned c = 0; c < path.Contours(); c++)
        if (path.ContourByIndex(c).Points())
            carried.AppendContour() = path.ContourAt(c);
    Check(XmlCanCarry(carried));
    Check(Xml(path) == Xml(carried));
    CheckRoundTrips(carried);
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 1 || size > 65536)
        return 0;
    const unsigned chunk = 1 + (input[0] & 7);
    // The data in an allocation of its own size, so that an overrun shows.
    const std::vector<uint8_t> bytes(input + 1, input + size);
    FuzzBinary(bytes.data(), bytes.size(), chunk);
    FuzzXml(bytes.data(), bytes.size());
    return 0;
    }
