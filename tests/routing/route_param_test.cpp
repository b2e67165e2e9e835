/*
 * Checks that a routing request survives a round trip through a byte stream: Write puts it into a
 * memory buffer, and Read takes it back from a memory input or from an UnknownLengthStream, whose
 * length the reader cannot see. Encoding compares the exact bytes against a header built by hand.
 * The damage tests feed in other versions, counts far too large, fields wider than 32 bits and a
 * profile whose XML does not read. For each they check the result code, how far the stream was
 * read and the largest allocation made. The last test checks that each RouteCoordSet constructor
 * gives the same points, without headings and with the shared match parameters.
 */
#include "routing/route_param.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/result.h"
#include "core/stream.h"
#include "support/allocation_watch.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Written(const RouteParam& aParam)
    {
    // Written and ReadBack together make the round trip that each test compares with ExpectSame.
    MemoryOutputStream out;
    aParam.Write(out);
    return out.Data();
    }

RouteParam ReadBack(const Bytes& aBytes)
    {
    // Read must consume exactly the bytes Write produced, so the position is checked against the
    // size before the request is returned.
    MemoryInputStream in(aBytes.data(), int64_t(aBytes.size()));
    RouteParam param;
    param.Read(in);
    EXPECT_EQ(in.Position(), int64_t(aBytes.size()));
    return param;
    }

void ExpectSamePoints(const std::vector<RoutePointInternal>& a, const std::vector<RoutePointInternal>& b)
    {
    // The sizes must agree first; ASSERT stops there on a mismatch, so the loop below never
    // indexes past either list.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++)
        {
        EXPECT_EQ(a[i].point, b[i].point) << i;
        EXPECT_EQ(a[i].headingInDegrees, b[i].headingInDegrees) << i;
        EXPECT_EQ(a[i].headingVector, b[i].headingVector) << i;
        EXPECT_EQ(a[i].locationMatchParam, b[i].locationMatchParam) << i;
        }
    }

void ExpectSame(const RouteParam& a, const RouteParam& b)
    {
    EXPECT_EQ(a.profileIndex, b.profileIndex);
    EXPECT_EQ(a.profile, b.profile);
    ExpectSamePoints(a.routePoints, b.routePoints);
    EXPECT_EQ(a.iterations, b.iterations);
    // The five options are packed into vectors, so a mismatch in any of them is reported in one
    // message.
    EXPECT_EQ((std::vector<bool> { a.bestRoute, a.startFixed, a.endFixed, a.useNearestNode, a.carryHeading }),
              (std::vector<bool> { b.bestRoute, b.startFixed, b.endFixed, b.useNearestNode, b.carryHeading }));
    }

RoutePointInternal InternalPoint(int32_t aX, int32_t aY, double aHeading = 0, LocationMatchParam aMatch = { })
    {
    RoutePointInternal p;
    p.point = HalvorineCore::Point(aX, aY);
    p.headingInDegrees = aHeading;
    // A zero heading leaves headingVector at its default; any other heading gives the heading's
    // sine and cosine, scaled by 1024 and truncated to integers.
    if (aHeading)
        p.headingVector = HalvorineCore::Point(int32_t(1024 * std::sin(aHeading)), int32_t(1024 * std::cos(aHeading)));
    p.locationMatchParam = aMatch;
    return p;
    }

/** The bytes of a request with the car profile up to its point count. */
Bytes Header(uint64_t aVersion = 2)
    {
    // The version, then profile index 0, then the car profile's XML preceded by its byte length.
    // Every expected byte sequence in these tests starts this way.
    MemoryOutputStream out;
    out.WriteUint(aVersion);
    out.WriteUint(uint64_t(0));
    MemoryOutputStream xml;
    EXPECT_EQ(RouteProfile(RouteProfileType::KCar).WriteAsXml(xml), KErrorNone);
    out.WriteUint(uint64_t(xml.Data().size()));
    out.Write(xml.Data().data(), unsigned(xml.Data().size()));
    return out.Data();
    }

} // namespace

TEST(RouteParam, Defaults)
    {
    const RouteParam param;
    EXPECT_EQ(param.profileIndex, 0u);
    EXPECT_EQ(param.profile, RouteProfile(RouteProfileType::KCar));
    EXPECT_TRUE(param.routePoints.empty());
    EXPECT_EQ(param.iterations, 0u);
    EXPECT_EQ((std::vector<bool> { param.bestRoute, param.startFixed, param.endFixed, param.useNearestNode, param.carryHeading }),
              (std::vector<bool> { false, true, true, false, true }));
    }

TEST(RouteParam, ReadsBackWhatItWrites)
    {
    // The first request keeps the defaults. The other four push different fields to edges: the
    // extreme 32-bit coordinates, an all-ones iteration count and profile index, 300 identical
    // points, and a changed hiking profile.
    std::vector<RouteParam> params(5);
    params[1].profileIndex = 1;
    params[1].routePoints = { InternalPoint(0, 0) };
    params[2].profile = RouteProfile(RouteProfileType::KHike);
    params[2].profile.vehicleType.height = 2.5;
    params[2].profile.vehicleType.accessFlags |= VehicleType::KOther;
    params[2].routePoints = { InternalPoint(-5, 7, 1.5, { 8, 0, 0 }), InternalPoint(INT32_MIN, INT32_MAX, 359.9, { 0, 0, 1e4 }),
                              InternalPoint(123456, -654321, 0, { 0.5, 22.5, 100 }) };
    params[2].iterations = 0xFFFFFFFF;
    params[3].bestRoute = true;
    params[3].startFixed = false;
    params[3].useNearestNode = true;
    params[3].carryHeading = false;
    params[3].profileIndex = 0xFFFFFFFF;
    params[4].endFixed = false;
    params[4].routePoints.assign(300, InternalPoint(1, 2, 3, { 4, 5, 6 }));
    for (size_t i = 0; i < params.size(); i++)
        {
        SCOPED_TRACE(i);
        const Bytes bytes = Written(params[i]);
        ExpectSame(ReadBack(bytes), params[i]);
        RouteParam chunked;
        // The same bytes again, this time through a stream whose length is unknown, so Read cannot
        // rely on knowing how many bytes remain.
        UnknownLengthStream stream(bytes, 3);
        chunked.Read(stream);
        ExpectSame(chunked, params[i]);
        }
    // Reading replaces every field of the request read into.
    RouteParam into = params[2];
    const Bytes bytes = Written(params[3]);
    MemoryInputStream stream(bytes.data(), int64_t(bytes.size()));
    into.Read(stream);
    ExpectSame(into, params[3]);
    }

TEST(RouteParam, Encoding)
    {
    RouteParam param;
    param.routePoints = { InternalPoint(1, -1, 0), InternalPoint(2, 3, 0, { 0, 0, 50 }) };
    param.iterations = 300;
    param.bestRoute = true;
    param.useNearestNode = true;
    param.carryHeading = true;
    param.startFixed = true;
    param.endFixed = true;
    // After the header come the point count, each point in turn, and then the iteration count and
    // the options.
    Bytes want = Header();
    const Bytes zeroDouble(8, 0);
    want.push_back(2);
    // x, y, heading, vector, no match values.
    want.insert(want.end(), { 2, 1 });
    want.insert(want.end(), zeroDouble.begin(), zeroDouble.end());
    want.insert(want.end(), { 0, 0, 0 });
    // Any match value: all three are written.
    want.insert(want.end(), { 4, 6 });
    want.insert(want.end(), zeroDouble.begin(), zeroDouble.end());
    want.insert(want.end(), { 0, 0, 1 });
    want.insert(want.end(), zeroDouble.begin(), zeroDouble.end());
    want.insert(want.end(), zeroDouble.begin(), zeroDouble.end());
    want.insert(want.end(), { 0x40, 0x49, 0, 0, 0, 0, 0, 0 });
    want.insert(want.end(), { 0xAC, 0x02, 0x1F });
    EXPECT_EQ(Written(param), want);

    // No points: a count of 0. No flags: 0.
    RouteParam empty;
    // By default three of the options are true, so clearing them leaves all five false.
    empty.startFixed = empty.endFixed = empty.carryHeading = false;
    Bytes none = Header();
    none.insert(none.end(), { 0, 0, 0 });
    EXPECT_EQ(Written(empty), none);

    // Bits beyond the five options are ignored.
    Bytes extra = Header();
    extra.insert(extra.end(), { 0, 0, 0xFF, 0x0F });
    // ReadBack still requires every byte to be consumed, so the wider options value must be read
    // whole, not cut short after its first byte.
    const RouteParam read = ReadBack(extra);
    EXPECT_TRUE(read.bestRoute && read.startFixed && read.endFixed && read.useNearestNode && read.carryHeading);
    }

TEST(RouteParam, OtherVersionsAreRefusedFirst)
    {
    // Versions 0, 1 and 3 and a value wider than 32 bits are all refused, even though a
    // well-formed body follows each of them.
    for (uint64_t version: { 0ull, 1ull, 3ull, 0x10000000002ull })
        {
        Bytes bytes = Header(version);
        bytes.insert(bytes.end(), { 0, 0, 0 });
        MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
        RouteParam param;
        // A marker value, used to show that a refused request leaves the object untouched.
        param.profileIndex = 9;
        EXPECT_EQ(ResultOf([&] { param.Read(in); }), KErrorUnknownVersion) << version;
        EXPECT_EQ(param.profileIndex, 9u);
        // Reading stops right after the version: one byte for the small versions and six for the
        // widest.
        EXPECT_EQ(in.Position(), version < 128 ? 1 : 6) << version;
        }
    }

TEST(RouteParam, DamagedRequests)
    {
    // A count far beyond the bytes left fails at once, before the list is made room for.
    for (const uint64_t count: { uint64_t(2), uint64_t(1) << 20, uint64_t(1) << 40, ~uint64_t(0) })
        {
        MemoryOutputStream out;
        // The count is encoded the same way Write encodes it and then spliced in after the header.
        out.WriteUint(count);
        Bytes bytes = Header();
        bytes.insert(bytes.end(), out.Data().begin(), out.Data().end());
        // One point of 13 bytes and the two closing varints.
        bytes.insert(bytes.end(), 15, 0);
        RouteParam param;
        // The watch is armed before the read, so Largest reports the biggest single allocation the
        // failing read made.
        AllocationWatch watch;
        MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
        EXPECT_EQ(ResultOf([&] { param.Read(in); }), KErrorCorrupt) << count;
        EXPECT_LT(watch.Largest(), size_t(1) << 16) << count;
        // Where the length is unknown the list grows with the points read, until the data ends.
        UnknownLengthStream chunked(bytes, 4);
        // Here the same request reads the same bytes, but the length is unknown, so the count
        // cannot be refused up front and the read fails only when the bytes run out.
        EXPECT_EQ(ResultOf([&] { param.Read(chunked); }), KErrorEndOfData) << count;
        EXPECT_LT(watch.Largest(), size_t(1) << 16) << count;
        }

    // These bodies break before the point list. An empty stream is an end of data; an oversized
    // field or a length past the end is corruption.
    struct Case { const char* name; Bytes body; uint32_t want; };
    const Case cases[] =
        {
        { "nothing", { }, KErrorEndOfData },
        { "a profile index beyond 32 bits", { 2, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01 }, KErrorCorrupt },
        { "a profile longer than the body", { 2, 0, 5, '<', 'a' }, KErrorCorrupt },
        };
    for (const Case& c: cases)
        {
        MemoryInputStream in(c.body.data(), int64_t(c.body.size()));
        RouteParam param;
        EXPECT_EQ(ResultOf([&] { param.Read(in); }), c.want) << c.name;
        }
    Bytes wide = Header();
    // A point count of 1, then an x value wider than 32 bits. The padding makes sure that running
    // out of bytes is not what fails.
    wide.insert(wide.end(), { 1, 0x80, 0x80, 0x80, 0x80, 0x20 });
    wide.insert(wide.end(), 20, 0);
    MemoryInputStream in(wide.data(), int64_t(wide.size()));
    RouteParam param;
    EXPECT_EQ(ResultOf([&] { param.Read(in); }), KErrorCorrupt) << "a point beyond 32 bits";
    }

TEST(RouteParam, AProfileThatDoesNotReadFailsTheRequest)
    {
    // An XML profile that the profile reader does not accept; its error becomes the result of the
    // whole request.
    const std::string xml = "<HalvorineRouteProfile><road><road/></road></HalvorineRouteProfile>";
    MemoryOutputStream out;
    out.WriteUint(uint64_t(2));
    out.WriteUint(uint64_t(0));
    out.WriteUint(uint64_t(xml.size()));
    out.Write(reinterpret_cast<const uint8_t*>(xml.data()), unsigned(xml.size()));
    out.Write(std::vector<uint8_t> { 0, 0, 0 }.data(), 3);
    MemoryInputStream in(out.Data().data(), int64_t(out.Data().size()));
    RouteParam param;
    param.profile = RouteProfile(RouteProfileType::KSki);
    const uint32_t code = ResultOf([&] { param.Read(in); });
    // Only the range of XML result codes is pinned, not which one comes back.
    EXPECT_GE(code, KFirstXmlResult);
    EXPECT_LE(code, KLastXmlResult);
    }

TEST(RouteCoordSet, EveryFormGivesThePointsWithoutHeadingsAndWithTheMatchingParameters)
    {
    // Points with a third value between them: the coordinate set steps over it.
    struct XYZ { double x, y, z; };
    // Each coordinate pair is followed by a third value, so the stride is the size of the whole
    // struct, not of one double.
    const XYZ strided[] = { { 2.35, 48.85, 9 }, { -0.12, 51.5, 9 }, { 13.4, 52.52, 9 } };
    const std::vector<Point2<double>> points = { { 2.35, 48.85 }, { -0.12, 51.5 }, { 13.4, 52.52 } };
    CoordSet coordSet;
    coordSet.x = &strided[0].x;
    coordSet.y = &strided[0].y;
    coordSet.stride = sizeof(XYZ);
    coordSet.count = 3;
    LocationMatchParam match;
    match.locationAccuracyInMeters = 20;
    match.maxRoadDistanceInMeters = 500;

    // The same three points and match parameters, given as a strided set, as a vector, and as a
    // pointer with a count.
    const RouteCoordSet sets[] =
        {
        RouteCoordSet(coordSet, CoordType::KDegrees, match),
        RouteCoordSet(points, CoordType::KDegrees, match),
        RouteCoordSet(points.data(), unsigned(points.size()), CoordType::KDegrees, match),
        };
    for (const RouteCoordSet& set: sets)
        {
        EXPECT_EQ(set.coordType, CoordType::KDegrees);
        ASSERT_EQ(set.points.size(), points.size());
        for (size_t i = 0; i < points.size(); i++)
            {
            EXPECT_EQ(set.points[i].point, points[i]) << i;
            // No form carries a heading, so every point has a zero heading and headingKnown false.
            EXPECT_EQ(set.points[i].heading, 0);
            EXPECT_FALSE(set.points[i].headingKnown);
            EXPECT_EQ(set.points[i].locationMatchParam.locationAccuracyInMeters, 20);
            EXPECT_EQ(set.points[i].locationMatchParam.maxRoadDistanceInMeters, 500);
            }
        }
    // A null pointer with a count of zero gives an empty point list.
    EXPECT_TRUE(RouteCoordSet(nullptr, 0, CoordType::KMap, match).points.empty());
    }
