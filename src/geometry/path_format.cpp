#include "geometry/path_format.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include <fmt/format.h>

#include "core/char_properties.h"
#include "core/result.h"
#include "core/sax.h"
#include "core/stream.h"
#include "core/utf.h"

namespace HalvorineCore {

namespace {

constexpr uint32_t KClosedFlag = 1;
constexpr uint32_t KTypesFlag = 2;

// Until a count has been checked against a known stream length, room is reserved for at most this
// many items; more grow with the data actually read.
constexpr uint32_t KUncheckedReserve = 1024;

/** Gathers varints in a local buffer so that the stream is written in blocks, not per value. */
class VarintWriter
    {
    public:
    explicit VarintWriter(OutputStream& stream) noexcept: m_stream(stream) { }

    void Uint(uint64_t value)
        {
        if (m_used > sizeof(m_buffer) - 10)
            Flush();
        while (value >= 0x80)
            {
            m_buffer[m_used++] = uint8_t(value | 0x80);
            value >>= 7;
            }
        m_buffer[m_used++] = uint8_t(value);
        }
    /** Zigzag: 0, -1, 1, -2 ... become 0, 1, 2, 3 ... */
    void Int(int64_t value) { Uint((uint64_t(value) << 1) ^ uint64_t(value >> 63)); }
    void Flush()
        {
        if (m_used)
            m_stream.Write(m_buffer, m_used);
        m_used = 0;
        }

    private:
    OutputStream& m_stream;
    uint8_t m_buffer[1024];
    unsigned m_used = 0;
    };

template<class T> bool HasType(const T& point) noexcept
    {
    if constexpr (std::is_same_v<T, OutlinePoint>)
        return point.type != PointType::KOnCurve;
    else
        return false;
    }

template<class T> uint32_t TypeCode(const T& point) noexcept
    {
    if constexpr (std::is_same_v<T, OutlinePoint>)
        return uint32_t(point.type);
    else
        return 0;
    }

template<class T> void WritePoints(VarintWriter& out, const T* p, unsigned n, bool closed)
    {
    const bool types = std::any_of(p, p + n, [](const T& point) { return HasType(point); });
    out.Uint((closed ? KClosedFlag : 0) | (types ? KTypesFlag : 0));
    int64_t x = 0;
    int64_t y = 0;
    for (unsigned i = 0; i < n; i++)
        {
        if (types)
            out.Uint(TypeCode(p[i]));
        out.Int(p[i].x - x);
        out.Int(p[i].y - y);
        x = p[i].x;
        y = p[i].y;
        }
    }

void WriteRecord(VarintWriter& out, const ContourView& view)
    {
    const unsigned n = view.Points();
    out.Uint(n);
    if (!n)
        return;
    if (view.HasOutlinePoints())
        WritePoints(out, view.OutlinePointData(), n, view.Closed());
    else
        WritePoints(out, view.PointData(), n, view.Closed());
    }

/** The stream's length, or -1 when it cannot tell it (standard input, for one). */
int64_t KnownLength(InputStream& stream)
    {
    try
        {
        return std::max<int64_t>(stream.StreamLength(), -1);
        }
    catch (const Result&)
        {
        return -1;
        }
    }

/**
Refuses with 10 a count of items, each at least minBytes long in the stream, that cannot fit in
what a stream of the given length still holds, and says how many items to reserve room for.
*/
uint32_t CheckedReserve(InputStream& stream, int64_t length, uint32_t count, unsigned minBytes)
    {
    if (length < 0)
        return std::min(count, KUncheckedReserve);
    const int64_t left = std::max<int64_t>(length - stream.Position(), 0);
    if (uint64_t(count) * minBytes > uint64_t(left))
        throw Result(KErrorCorrupt);
    return count;
    }

/** previous + difference; a point outside the 32-bit range is corrupt data, never wrapped round. */
int32_t CheckedSum(int32_t previous, int64_t difference)
    {
    const int64_t sum = previous + difference;
    if (sum < INT32_MIN || sum > INT32_MAX)
        throw Result(KErrorCorrupt);
    return int32_t(sum);
    }

/** Reads one contour record into an empty contour; length is the stream's known length or -1. */
void ReadRecord(InputStream& stream, int64_t length, Contour& contour)
    {
    const uint32_t n = stream.ReadUintMax32();
    if (!n)
        return;
    const uint32_t flags = stream.ReadUintMax32();
    contour.SetClosed((flags & KClosedFlag) != 0);
    const bool types = (flags & KTypesFlag) != 0;
    // A point takes a byte at least for each coordinate and for its type.
    contour.Reserve(CheckedReserve(stream, length, n, types ? 3 : 2));
    int32_t x = 0;
    int32_t y = 0;
    for (uint32_t i = 0; i < n; i++)
        {
        const PointType type = types ? PointType(stream.ReadUintMax32()) : PointType::KOnCurve;
        x = CheckedSum(x, stream.ReadIntMax32());
        y = CheckedSum(y, stream.ReadIntMax32());
        contour.AppendPointEvenIfSame(OutlinePoint(x, y, type));
        }
    }

// The point text of a contour element.

/**
Reads an optional '-' and a run of digits (an empty run is 0) at position i, leaving i after them.
Values outside 32 bits fail with KErrorCorrupt.
*/
int32_t ReadNumber(const uint16_t* text, unsigned length, unsigned& i, bool allowSign)
    {
    const bool negative = allowSign && i < length && text[i] == '-';
    if (negative)
        i++;
    const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
    int64_t value = 0;
    for (; i < length && IsAsciiDigit(text[i]); i++)
        {
        value = value * 10 + (text[i] - '0');
        if (value > limit)
            throw Result(KErrorCorrupt);
        }
    return int32_t(negative ? -value : value);
    }

void ParsePointText(const MString& collected, Contour& contour)
    {
    const uint16_t* text = collected.Data();
    const unsigned length = collected.Length();
    int32_t x = 0;
    int32_t y = 0;
    unsigned i = 0;
    for (;;)
        {
        while (i < length && Char(text[i]).IsWhitespace())
            i++;
        if (i == length)
            return;
        const int32_t dx = ReadNumber(text, length, i, true);
        if (i == length || text[i] != ',')
            throw Result(KErrorCorrupt);
        i++;
        const int32_t dy = ReadNumber(text, length, i, true);
        PointType type = PointType::KOnCurve;
        if (i < length && text[i] == ',')
            {
            i++;
            const unsigned start = i;
            const int32_t value = ReadNumber(text, length, i, false);
            if (i == start || (value != 1 && value != 2))
                throw Result(KErrorCorrupt);
            type = PointType(value);
            }
        x = CheckedSum(x, dx);
        y = CheckedSum(y, dy);
        contour.AppendPointEvenIfSame(OutlinePoint(x, y, type));
        }
    }

/** Appends the points as "dx,dy " or "dx,dy,type ", each relative to (x, y), which follows them. */
template<class T> void FormatPoints(fmt::memory_buffer& out, const T* p, unsigned n, int64_t& x, int64_t& y)
    {
    for (unsigned i = 0; i < n; i++)
        {
        const int64_t dx = p[i].x - x;
        const int64_t dy = p[i].y - y;
        if (HasType(p[i]))
            fmt::format_to(std::back_inserter(out), "{},{},{} ", dx, dy, int32_t(TypeCode(p[i])));
        else
            fmt::format_to(std::back_inserter(out), "{},{} ", dx, dy);
        x = p[i].x;
        y = p[i].y;
        }
    }

/** Buffers are flushed long before they near the 32-bit length of Write. */
void WriteBuffer(OutputStream& stream, fmt::memory_buffer& buffer)
    {
    if (buffer.size())
        stream.Write(reinterpret_cast<const uint8_t*>(buffer.data()), unsigned(buffer.size()));
    buffer.clear();
    }

} // namespace

void MContour::Write(OutputStream& stream) const
    {
    VarintWriter out(stream);
    WriteRecord(out, ContourByIndex(0));
    out.Flush();
    }

void MPath::Write(OutputStream& stream) const
    {
    VarintWriter out(stream);
    const unsigned contours = Contours();
    out.Uint(contours);
    for (unsigned c = 0; c < contours; c++)
        WriteRecord(out, ContourByIndex(c));
    out.Flush();
    }

Contour Contour::Read(InputStream& stream)
    {
    Contour contour;
    ReadRecord(stream, KnownLength(stream), contour);
    return contour;
    }

Outline Outline::Read(InputStream& stream)
    {
    const int64_t length = KnownLength(stream);
    const uint32_t count = stream.ReadUintMax32();
    Outline outline;
    // A contour record takes at least its point count byte.
    outline.m_contours.reserve(CheckedReserve(stream, length, count, 1));
    for (uint32_t c = 0; c < count; c++)
        {
        ReadRecord(stream, length, outline.m_contours.emplace_back());
        }
    return outline;
    }

void MPath::WriteAsXml(OutputStream& stream) const
    {
    constexpr size_t KFlushSize = 65536;
    fmt::memory_buffer out;
    fmt::format_to(std::back_inserter(out), "<HalvorinePath>");
    const unsigned contours = Contours();
    for (unsigned c = 0; c < contours; c++)
        {
        const ContourView view = ContourByIndex(c);
        const unsigned n = view.Points();
        if (!n)
            continue;
        fmt::format_to(std::back_inserter(out), "<contour closed='{}'> ", view.Closed() ? "yes" : "no");
        // In slices, so that a long contour is written in blocks of moderate size.
        constexpr unsigned KSlice = 4096;
        int64_t x = 0;
        int64_t y = 0;
        for (unsigned start = 0; start < n; start += KSlice)
            {
            const unsigned count = std::min(KSlice, n - start);
            if (view.HasOutlinePoints())
                FormatPoints(out, view.OutlinePointData() + start, count, x, y);
            else
                FormatPoints(out, view.PointData() + start, count, x, y);
            if (out.size() >= KFlushSize)
                WriteBuffer(stream, out);
            }
        fmt::format_to(std::back_inserter(out), "</contour>");
        }
    fmt::format_to(std::back_inserter(out), "</HalvorinePath>");
    WriteBuffer(stream, out);
    }

void OutlineHandler::Characters(const MString& text)
    {
    m_text.Append(text);
    }

void OutlineHandler::StartElement(const MString&, const MString&, const MString& qualifiedName,
                                  const Sax::MAttributes& attributes)
    {
    if (qualifiedName == "HalvorinePath")
        {
        m_pathDepth++;
        return;
        }
    if (!(qualifiedName == "contour"))
        return;
    if (m_pathDepth != 1 || m_contourDepth != 0)
        throw Result(KErrorCorrupt);
    m_contourDepth = 1;
    m_contour = &m_outline.AppendContour();
    Text name;
    Text value;
    for (unsigned i = 0; i < attributes.Count(); i++)
        {
        attributes.GetQName(name, i);
        if (!(name == "closed"))
            continue;
        attributes.GetValue(value, i);
        if (value == "yes")
            m_contour->SetClosed(true);
        else if (value == "no")
            m_contour->SetClosed(false);
        }
    }

void OutlineHandler::EndElement(const MString&, const MString&, const MString& qualifiedName)
    {
    if (qualifiedName == "HalvorinePath")
        {
        m_pathDepth--;
        return;
        }
    if (!(qualifiedName == "contour"))
        return;
    // A well-formed document ends only a contour that started, but the parser is not relied on.
    if (!m_contour)
        throw Result(KErrorCorrupt);
    m_contourDepth--;
    ParsePointText(m_text, *m_contour);
    m_text.ResizeBuffer(0);
    }

Outline Outline::ReadFromXml(InputStream& stream)
    {
    OutlineHandler handler;
    Sax::CXmlReader reader;
    reader.SetContentHandler(&handler);
    reader.Parse(stream);
    return handler.TakeOutline();
    }

} // namespace HalvorineCore
