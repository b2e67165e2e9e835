#include "geometry/path_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/path.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"
#include "support/allocation_watch.h"
#include "support/contours.h"
#include "support/written.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Bytes = std::vector<uint8_t>;

/** The binary form as a path of any kind writes it. */
Bytes Binary(const MPath& path) { return Written(path); }

std::string Xml(const MPath& path)
    {
    MemoryOutputStream out;
    path.WriteAsXml(out);
    return std::string(out.Data().begin(), out.Data().end());
    }

Outline ReadBinary(const Bytes& bytes)
    {
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    return Outline::Read(in);
    }

Outline ReadXml(const std::string& text)
    {
    MemoryInputStream in(reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size()));
    return Outline::ReadFromXml(in);
    }

std::string Describe(const MPath& path)
    {
    std::string s;
    for (unsigned c = 0; c < path.Contours(); c++)
        {
        ContourView v = path.ContourByIndex(c);
        s += v.Closed() ? "[closed" : "[open";
        for (unsigned i = 0; i < v.Points(); i++)
            {
            OutlinePoint p = v.Point(i);
            s += " " + std::to_string(p.x) + "," + std::to_string(p.y);
            if (p.type != KOn)
                s += "," + std::to_string(int(p.type));
            }
        s += "]";
        }
    return s;
    }

/** Hands out its bytes in small chunks and cannot tell its length, like standard input. */
} // namespace

TEST(PathFormat, XmlOfTriangleAndLine)
    {
    Outline path;
    path.AppendContour() = MakeContour({ { 0, 0 }, { 100, 0 }, { 100, 50 } }, true);
    path.AppendContour() = MakeContour({ { -5, 7 }, { 0, 4, KQuad }, { -5, 2 } }, false);
    const std::string xml = Xml(path);
    EXPECT_EQ(xml, "<HalvorinePath><contour closed='yes'> 0,0 100,0 0,50 </contour>"
                   "<contour closed='no'> -5,7 5,-3,1 -5,-2 </contour></HalvorinePath>");
    EXPECT_EQ(ReadXml(xml), path);
    }

TEST(PathFormat, ExactBytes)
    {
    Outline none;
    EXPECT_EQ(Binary(none), Bytes{ 0 });
    EXPECT_EQ(Xml(none), "<HalvorinePath></HalvorinePath>");
    EXPECT_EQ(ReadXml("<HalvorinePath></HalvorinePath>").Contours(), 0u);

    // A contour record alone, then the same contour as a path of one contour.
    Contour dot = MakeContour({ { 3, -2 } }, true);
    MemoryOutputStream record;
    dot.Write(record);
    EXPECT_EQ(record.Data(), (Bytes{ 0x01, 0x01, 0x06, 0x03 }));
    EXPECT_EQ(Binary(static_cast<const MPath&>(dot)), (Bytes{ 0x01, 0x01, 0x01, 0x06, 0x03 }));

    // An empty contour is a single 0 and comes back open, closed or not.
    Outline empty;
    empty.AppendContour().SetClosed(true);
    EXPECT_EQ(Binary(empty), (Bytes{ 0x01, 0x00 }));
    Outline back = ReadBinary(Binary(empty));
    ASSERT_EQ(back.Contours(), 1u);
    EXPECT_EQ(back.ContourByIndex(0).Points(), 0u);
    EXPECT_FALSE(back.ContourByIndex(0).Closed());
    EXPECT_EQ(Xml(empty), "<HalvorinePath></HalvorinePath>");

    // A type only on the last point puts a type before every point; differences are zigzag.
    Contour curve = MakeContour({ { 1, 1 }, { 2, -1, KQuad } }, false);
    MemoryOutputStream typed;
    curve.Write(typed);
    EXPECT_EQ(typed.Data(), (Bytes{ 0x02, 0x02, 0x00, 0x02, 0x02, 0x01, 0x02, 0x03 }));
    MemoryInputStream in(typed.Data().data(), int64_t(typed.Data().size()));
    EXPECT_EQ(Contour::Read(in), curve);

    // Point storage writes as on-curve OutlinePoints do.
    OnCurveContour plain(true);
    plain.AppendPointEvenIfSame(Point(300, 0));
    plain.AppendPointEvenIfSame(Point(0, -300));
    Contour same = MakeContour({ { 300, 0 }, { 0, -300 } }, true);
    EXPECT_EQ(Binary(static_cast<const MPath&>(plain)), Binary(static_cast<const MPath&>(same)));
    EXPECT_EQ(Binary(static_cast<const MPath&>(plain)), (Bytes{ 0x01, 0x02, 0x01, 0xD8, 0x04, 0x00, 0xD7, 0x04, 0xD7, 0x04 }));
    EXPECT_EQ(Xml(plain), "<HalvorinePath><contour closed='yes'> 300,0 -300,-300 </contour></HalvorinePath>");
    }

TEST(PathFormat, RandomRoundTrips)
    {
    std::mt19937 random(1217);
    const int32_t extremes[] = { INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX };
    for (int round = 0; round < 300; round++)
        {
        Outline path;
        const unsigned contours = random() % 5;
        // Extreme coordinates in a contour of their own: differences must stay within 32 bits.
        const bool wide = round % 3 == 0;
        for (unsigned c = 0; c < contours; c++)
            {
            Contour& contour = path.AppendContour();
            contour.SetClosed(random() % 2);
            const unsigned points = 1 + random() % (round % 50 == 0 ? 9000 : round % 10 == 0 ? 2000 : 12);
            for (unsigned i = 0; i < points; i++)
                {
                const PointType type = PointType(random() % 4 == 0 ? 1 + random() % 2 : 0);
                int32_t x = int32_t(random() % 2000001) - 1000000;
                int32_t y = int32_t(random() % 2000001) - 1000000;
                if (wide && c == 0)
                    {
                    x = extremes[random() % 7] / 2;
                    y = extremes[random() % 7] / 2;
                    }
                contour.AppendPointEvenIfSame(OutlinePoint(x, y, type));
                }
            }
        // An open empty contour survives the binary form, not the XML form.
        Outline withEmpty = path;
        withEmpty.AppendContour();

        EXPECT_EQ(ReadBinary(Binary(withEmpty)), withEmpty) << Describe(withEmpty);
        EXPECT_EQ(ReadXml(Xml(path)), path) << Describe(path);

        // The same bytes through a stream that cannot tell its length and hands out 3 bytes at a time.
        const Bytes bytes = Binary(path);
        UnknownLengthStream chunked(bytes, 3);
        EXPECT_EQ(Outline::Read(chunked), path);
        }
    }

TEST(PathFormat, BinaryTypesAreKeptAsRead)
    {
    // Types beyond 2 are stored unchecked by the binary reader; the XML reader refuses them.
    const Bytes bytes{ 0x01, 0x01, 0x02, 0x07, 0x02, 0x04 };
    Outline path = ReadBinary(bytes);
    ASSERT_EQ(path.Contours(), 1u);
    EXPECT_EQ(int(path.ContourByIndex(0).Point(0).type), 7);
    EXPECT_EQ(Binary(path), bytes);
    EXPECT_EQ(Xml(path), "<HalvorinePath><contour closed='no'> 1,2,7 </contour></HalvorinePath>");
    EXPECT_EQ(ResultOf([&] { ReadXml(Xml(path)); }), XmlResult(0, 1, 43));
    }

TEST(PathFormat, MalformedBinary)
    {
    struct Case { const char* what; Bytes bytes; uint32_t code; };
    const Case cases[] = {
        { "contour count varint of 6 bytes", { 0x80, 0x80, 0x80, 0x80, 0x80, 0x00 }, KErrorCorrupt },
        { "point count varint of 6 bytes", { 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01 }, KErrorCorrupt },
        // zigzag 0x100000000 is 2^31, one beyond the largest x
        { "x beyond 32 bits", { 0x01, 0x01, 0x00, 0x80, 0x80, 0x80, 0x80, 0x10, 0x00 }, KErrorCorrupt },
        { "difference beyond 32 bits", { 0x01, 0x02, 0x00, 0x00, 0x00, 0x81, 0x80, 0x80, 0x80, 0x10, 0x00 }, KErrorCorrupt },
        // (2147483647, 0) then a difference of +1: the point leaves the 32-bit range
        { "sum beyond 32 bits", { 0x01, 0x02, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x02, 0x00 }, KErrorCorrupt },
        { "more points than bytes", { 0x01, 0x02, 0x00, 0x02, 0x02, 0x02 }, KErrorCorrupt },
        { "ends inside a point", { 0x01, 0x02, 0x00, 0x80, 0x80, 0x01, 0x02 }, KErrorEndOfData },
        { "ends before the flags", { 0x01, 0x01 }, KErrorEndOfData },
        { "ends before a contour", { 0x02, 0x00 }, KErrorCorrupt },
        { "empty stream", { }, KErrorEndOfData },
        };
    for (const Case& c: cases)
        EXPECT_EQ(ResultOf([&] { ReadBinary(c.bytes); }), c.code) << c.what;

    // The writer keeps differences exact in 64 bits; the reader refuses them.
    Outline wide;
    wide.AppendContour() = MakeContour({ { INT32_MIN, 0 }, { INT32_MAX, 0 } }, false);
    const Bytes bytes = Binary(wide);
    EXPECT_EQ(bytes, (Bytes{ 0x01, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x1F, 0x00 }));
    EXPECT_EQ(ResultOf([&] { ReadBinary(bytes); }), KErrorCorrupt);
    EXPECT_EQ(Xml(wide), "<HalvorinePath><contour closed='no'> -2147483648,0 4294967295,0 </contour></HalvorinePath>");
    EXPECT_NE(ResultOf([&] { ReadXml(Xml(wide)); }), KErrorNone);
    }

TEST(PathFormat, HostileCountsAllocateNothingLarge)
    {
    // Counts of 0xFFFFFFFF followed by a few bytes: a reader that sized its arrays from the count
    // would ask for tens of gigabytes.
    const Bytes points{ 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x02, 0x02, 0x02, 0x02 };
    const Bytes contours{ 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01, 0x00, 0x02, 0x02 };
    const Bytes typed{ 0x01, 0x80, 0x80, 0x80, 0x80, 0x01, 0x02, 0x00, 0x02, 0x02, 0x00, 0x02, 0x02 };
    for (const Bytes* bytes: { &points, &contours, &typed })
        {
        uint32_t code = 0;
        size_t largest = LargestAllocationOf([&] { code = ResultOf([&] { ReadBinary(*bytes); }); });
        EXPECT_EQ(code, KErrorCorrupt);
        EXPECT_LT(largest, 4096u);

        // A stream that cannot tell its length fails at its end, having grown with the data only.
        UnknownLengthStream chunked(*bytes, 2);
        largest = LargestAllocationOf([&] { code = ResultOf([&] { Outline::Read(chunked); }); });
        EXPECT_EQ(code, KErrorEndOfData);
        EXPECT_LT(largest, 65536u);
        }

    // Contour::Read applies the same bound to a record on its own.
    const Bytes record(points.begin() + 1, points.end());
    MemoryInputStream in(record.data(), int64_t(record.size()));
    EXPECT_EQ(ResultOf([&] { Contour::Read(in); }), KErrorCorrupt);

    // A count that the stream can hold is accepted, however the points are spread.
    const Bytes exact{ 0x01, 0x03, 0x00, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02 };
    EXPECT_EQ(ReadBinary(exact).ContourByIndex(0).Points(), 3u);
    }

TEST(PathFormat, PointText)
    {
    struct Case { const char* text; const char* points; };
    // points: the contour as Describe writes it; null: refused.
    const Case cases[] = {
        { " \n 1,2\t3,4,1  ", "[open 1,2 4,6,1]" },
        { "1,2-3,4", "[open 1,2 -2,6]" },
        { "1,2,2-3,4", "[open 1,2,2 -2,6]" },
        { "1,1 0,0 0,0", "[open 1,1 1,1 1,1]" },
        { ",", "[open 0,0]" },
        { "5,", "[open 5,0]" },
        { "-,-7", "[open 0,-7]" },
        { "1,2,001", "[open 1,2,1]" },
        { "&#xA0;1,2&#x3000;3,4&#x2028;", "[open 1,2 4,6]" },
        { "-2147483648,2147483647", "[open -2147483648,2147483647]" },
        { "", "[open]" },
        { "1,2,0", nullptr },
        { "1,2,3", nullptr },
        { "1,2,", nullptr },
        { "1,2,x", nullptr },
        { "1 2", nullptr },
        { "1,2x", nullptr },
        { "1", nullptr },
        { "-", nullptr },
        { "1,2;3,4", nullptr },
        // Beyond 32 bits, as a digit run or as a sum.
        { "2147483648,0", nullptr },
        { "0,-2147483649", nullptr },
        { "2147483647,0 1,0", nullptr },
        { "1,2,99999999999", nullptr },
        };
    for (const Case& c: cases)
        {
        const std::string xml = std::string("<HalvorinePath><contour>") + c.text + "</contour></HalvorinePath>";
        if (c.points)
            EXPECT_EQ(Describe(ReadXml(xml)), c.points) << c.text;
        else
            {
            // Refused where the contour ends.
            const uint32_t at = uint32_t(xml.size() - std::strlen("</contour></HalvorinePath>"));
            EXPECT_EQ(ResultOf([&] { ReadXml(xml); }), XmlResult(0, 1, at)) << c.text;
            }
        }
    }

TEST(PathFormat, XmlDocuments)
    {
    struct Case { const char* xml; const char* points; };
    const Case cases[] = {
        { "<HalvorinePath><contour closed='yes'>1,2</contour><contour closed='no'>1,2</contour>"
          "<contour closed='true'>1,2</contour><contour>1,2</contour></HalvorinePath>",
          "[closed 1,2][open 1,2][open 1,2][open 1,2]" },
        // Not the root, the contour deeper down, other elements and attributes ignored.
        { "<?xml version='1.0'?><doc a='1'><HalvorinePath x='y'><g><contour id='c' closed='yes'>1,<b/>2</contour></g>"
          "</HalvorinePath></doc>",
          "[closed 1,2]" },
        // Text outside the contours belongs to the next one; after the last one it is never read.
        { "<HalvorinePath>1,2 <contour>3,4</contour>5,6</HalvorinePath>", "[open 1,2 4,6]" },
        { "<HalvorinePath><contour> </contour><contour>1,1</contour></HalvorinePath>", "[open][open 1,1]" },
        // Two HalvorinePath elements one after the other.
        { "<r><HalvorinePath><contour>1,1</contour></HalvorinePath><HalvorinePath><contour>2,2</contour>"
          "</HalvorinePath></r>", "[open 1,1][open 2,2]" },
        { "<HalvorinePath><contour>1&#44;2 3,&#52;</contour></HalvorinePath>", "[open 1,2 4,6]" },
        };
    for (const Case& c: cases)
        {
        std::string points;
        const uint32_t code = ResultOf([&] { points = Describe(ReadXml(c.xml)); });
        EXPECT_EQ(code, KErrorNone) << c.xml << ": " << ResultString(code);
        EXPECT_EQ(points, c.points) << c.xml;
        }
    }

TEST(PathFormat, XmlFailures)
    {
    struct Case { const char* xml; uint32_t code; };
    const Case cases[] = {
        // Content errors: the XML code of error 0 where the element starts or ends.
        { "<contour>1,2</contour>", XmlResult(0, 1, 0) },
        { "<r>\n<contour>1,2</contour></r>", XmlResult(0, 2, 0) },
        { "<HalvorinePath>\n  <contour><contour>1,2</contour></contour></HalvorinePath>", XmlResult(0, 2, 11) },
        { "<HalvorinePath><HalvorinePath><contour/></HalvorinePath></HalvorinePath>", XmlResult(0, 1, 30) },
        { "<halvorinepath><contour/></halvorinepath>", XmlResult(0, 1, 15) },
        { "<HalvorinePath>\n<contour>1,2</contour>\n<contour>1 2</contour></HalvorinePath>", XmlResult(0, 3, 12) },
        // Malformed XML: expat's own errors.
        { "<HalvorinePath><contour>1,2</HalvorinePath>", XmlResult(7, 1, 29) },
        { "<HalvorinePath>\n<contour>1,2", XmlResult(3, 2, 12) },
        };
    for (const Case& c: cases)
        EXPECT_EQ(ResultOf([&] { ReadXml(c.xml); }), c.code) << c.xml << " gave " << ResultString(ResultOf([&] { ReadXml(c.xml); }));
    }
