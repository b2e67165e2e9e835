/*
 * Tests the byte form that the query parameter types write and read: one layer query, a versioned
 * list of them, a text search and a street search. Each test builds a parameter, compares the
 * bytes from Written with expected bytes assembled by Concat, and reads them back through ReadBack
 * or the type's Read. ReadFailure wraps a read in ResultOf so a refused input shows up as its
 * error code. Clips the reader could not take must be refused by the writer with nothing written.
 * Counts taken from the bytes must never lead to allocations larger than the data can back.
 */
#include "mapdata/database/query_param.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/path.h"
#include "mapdata/map_data_condition.h"
#include "support/allocation_watch.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"
#include "support/written.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Bytes = std::vector<uint8_t>;

/** Reads one LayerDataParam that must fill the bytes exactly. */
LayerDataParam ReadBack(const Bytes& aBytes)
    {
    // A memory stream has a known length; the hostile-count tests use UnknownLengthStream for the
    // case where it does not.
    MemoryInputStream in(aBytes.data(), int64_t(aBytes.size()));
    LayerDataParam param(in);
    // Position must equal the size, so a reader that stops early or reads into bytes meant for
    // something else fails here; EXPECT rather than ASSERT lets the parameter still be returned
    // for the caller's checks.
    EXPECT_EQ(in.Position(), int64_t(aBytes.size()));
    return param;
    }

// Yields the code ResultOf reports for reading T from the bytes; the input is meant to fail, so
// nothing read is kept.
template<class T> uint32_t ReadFailure(const Bytes& aBytes)
    {
    MemoryInputStream in(aBytes.data(), int64_t(aBytes.size()));
    return ResultOf([&]
        {
        // LayerDataParam reads through its stream constructor and the other types through Read on
        // a default object; the discarded branch is not instantiated, so each T needs only one of
        // the two forms.
        if constexpr (std::is_same_v<T, LayerDataParam>)
            LayerDataParam param(in);
        else
            T().Read(in);
        });
    }

// Builds an outline of one closed contour through the points in order, the form a non-rectangular
// clip takes.
Outline Polygon(std::initializer_list<Point> aPoints)
    {
    Outline path;
    Contour& c = path.AppendContour();
    c.SetClosed(true);
    for (const Point& p: aPoints)
        c.AppendPoint(OutlinePoint(p));
    return path;
    }

// The triangle (0, 0), (1000, 0), (0, -700) as a binary path: one closed contour of three points,
// the first absolute and the others as zigzag differences (2000, 0), (1999, 1399).
Outline Triangle() { return Polygon({ { 0, 0 }, { 1000, 0 }, { 0, -700 } }); }
const Bytes KTriangle { 0x01, 0x03, 0x01, 0x00, 0x00, 0xD0, 0x0F, 0x00, 0xCF, 0x0F, 0xF7, 0x0A };

// Joins the parts in order, so expected bytes can be built from shared pieces such as KTriangle.
Bytes Concat(std::initializer_list<Bytes> aParts)
    {
    Bytes all;
    for (const Bytes& part: aParts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
    }

} // namespace

TEST(LayerDataParam, DefaultIsEmptyRectangleWithoutCondition)
    {
    const LayerDataParam param;
    EXPECT_TRUE(param.layer.Length() == 0);
    EXPECT_TRUE(param.clip.IsRectangle());
    EXPECT_EQ(param.clip.Bounds(), Rect());
    EXPECT_EQ(param.clip.Outline().Contours(), 0u);
    EXPECT_EQ(param.condition, nullptr);
    // Layer (empty), clip path (no contours), clip operation, scale, purpose, no tests.
    EXPECT_EQ(Written(param), (Bytes { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }));
    }

TEST(LayerDataParam, WritesItsFieldsInOrder)
    {
    LayerDataParam param;
    param.layer = String("a");
    param.clipOperation = 1;
    param.scale = 25000;
    param.purpose = 3;
    EXPECT_EQ(Written(param), (Bytes { 0x01, 'a', 0x00, 0x01, 0xA8, 0xC3, 0x01, 0x03, 0x00 }));

    // A negative scale is sign-extended to 64 bits: ten bytes.
    param.scale = -1;
    EXPECT_EQ(Written(param), (Bytes { 0x01, 'a', 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x03, 0x00 }));

    // The clip travels as its outline.
    param.scale = 0;
    // Only the clip changes from the first expectation, so the empty path in that expectation is
    // replaced by the triangle's bytes.
    param.clip = ClipRegion(Triangle());
    EXPECT_EQ(Written(param), Concat({ { 0x01, 'a' }, KTriangle, { 0x01, 0x00, 0x03, 0x00 } }));
    }

TEST(LayerDataParam, ACountOfTestsOfZeroIsNoCondition)
    {
    LayerDataParam param;
    // The condition is parsed from text; its first test is written on its own below, so the
    // expected bytes come from the test's own Write rather than being spelled out.
    param.condition = std::make_shared<MapDataCondition>(String("@type = 1"));
    const Bytes bytes = Written(param);
    MemoryOutputStream test;
    param.condition->Tests()[0].Write(test);
    EXPECT_EQ(bytes, Concat({ { 0x00, 0x00, 0x00, 0x00, 0x00, 0x01 }, test.Data() }));
    const LayerDataParam back = ReadBack(bytes);
    ASSERT_NE(back.condition, nullptr);
    EXPECT_EQ(back.condition->Tests().size(), 1u);

    // A count of zero reads back as a null condition, not as a condition with no tests.
    EXPECT_EQ(ReadBack({ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }).condition, nullptr);
    }

TEST(LayerDataParam, RoundTrips)
    {
    // The cases reach both ends of each integer field, a multi-byte UTF-8 layer name and an empty
    // one, and alternate rectangle and triangle clips.
    struct Case { const char* name; int32_t scale; TMapDataClipOperation clipOperation; MapObjectPurpose purpose; bool rectangle; };
    const Case cases[] =
        {
        { "road/major", 25000, 0, 0, true },
        { "", 0, 1, 3, false },
        { "caf\xC3\xA9/\xE4\xB8\xAD", -1, -1, 2, true },
        { "x", INT32_MIN, 7, -1, false },
        { "y", INT32_MAX, INT32_MIN, INT32_MAX, true },
        };
    for (const auto& c: cases)
        {
        SCOPED_TRACE(c.name);
        LayerDataParam param;
        param.layer = String(c.name);
        // Both clip forms must come back, including whether the clip is a rectangle, not just its
        // bounds.
        param.clip = c.rectangle ? ClipRegion(Rect(-3200, -6400, 3200, 64000)) : ClipRegion(Triangle());
        param.scale = c.scale;
        param.clipOperation = c.clipOperation;
        param.purpose = c.purpose;

        const LayerDataParam back = ReadBack(Written(param));
        EXPECT_TRUE(back.layer == param.layer);
        EXPECT_EQ(back.clip.IsRectangle(), param.clip.IsRectangle());
        EXPECT_EQ(back.clip.Bounds(), param.clip.Bounds());
        EXPECT_TRUE(back.clip.Outline() == param.clip.Outline());
        EXPECT_EQ(back.scale, param.scale);
        EXPECT_EQ(back.clipOperation, param.clipOperation);
        EXPECT_EQ(back.purpose, param.purpose);
        // No case sets a condition, so none may appear after reading.
        EXPECT_EQ(back.condition, nullptr);
        }
    }

TEST(LayerDataParam, ClipsAtTheEndsOfTheCoordinateRangeRoundTripOrAreRefused)
    {
    // Steps of 2^31 - 1 and of -2^31 are the widest the path reader takes.
    const ClipRegion fitting[] =
        {
        ClipRegion(Rect(INT32_MIN, INT32_MIN, -1, -1)),
        ClipRegion(Rect(0, 0, INT32_MAX, INT32_MAX)),
        ClipRegion(Polygon({ { INT32_MIN, 0 }, { -1, INT32_MIN }, { INT32_MAX - 1, -1 } })),
        };
    // Each clip here stays within the widest steps the path reader takes, so it must round trip
    // exactly, including the extreme corners.
    for (const ClipRegion& clip: fitting)
        {
        LayerDataParam param;
        param.clip = clip;
        const LayerDataParam back = ReadBack(Written(param));
        EXPECT_EQ(back.clip.IsRectangle(), clip.IsRectangle());
        EXPECT_EQ(back.clip.Bounds(), clip.Bounds());
        EXPECT_TRUE(back.clip.Outline() == clip.Outline());
        }

    // A clip thinned from many points joins the ends of the range; so do the whole plane and
    // anything wider than half of it. The writer refuses them before writing a byte.
    Outline comb;
    Contour& edge = comb.AppendContour();
    edge.SetClosed(true);
    // Point i lies at INT32_MIN + i * (2^32 - 1) / 299: i = 0 gives INT32_MIN and i = 299 gives
    // INT32_MAX, so the comb spans the whole x range along y = 0.
    for (int64_t i = 0; i < 300; i++)
        edge.AppendPoint(OutlinePoint(int32_t(INT32_MIN + i * ((int64_t(1) << 32) - 1) / 299), 0));
    // One point off the line gives the contour an area rather than a flat run of points.
    edge.AppendPoint(OutlinePoint(0, 1000000));
    const ClipRegion thinned(comb);
    // Confirms the region was thinned to the allowed point count, so its refusal comes from its
    // coordinates and not from having too many points.
    ASSERT_LE(thinned.Outline().ContourByIndex(0).Points(), ClipRegion::KMaxOutlinePoints);
    const ClipRegion refused[] =
        {
        thinned,
        ClipRegion(Rect::Largest()),
        ClipRegion(Rect(INT32_MIN, 0, 0, 10)),
        ClipRegion(Polygon({ { 0, INT32_MIN }, { 10, INT32_MAX }, { 20, 0 } })),
        };
    for (const ClipRegion& clip: refused)
        {
        LayerDataParam param;
        param.clip = clip;
        MemoryOutputStream out;
        EXPECT_EQ(ResultOf([&] { param.Write(out); }), KErrorInvalidParameter);
        EXPECT_TRUE(out.Data().empty());
        }
    }

TEST(LayerDataParam, ReaderRefusesWhatItCannotTake)
    {
    // Names say what each input does; counts larger than the data can hold give KErrorCorrupt,
    // while input that simply ends gives KErrorEndOfData.
    struct Case { const char* what; Bytes bytes; uint32_t code; };
    const Case cases[] =
        {
        { "layer length beyond the data", { 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 'a' }, KErrorCorrupt },
        { "contour count beyond the data", { 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00 }, KErrorCorrupt },
        { "point count beyond the data", { 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00 }, KErrorCorrupt },
        { "purpose longer than 32 bits", { 0x00, 0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0x00 }, KErrorCorrupt },
        { "ends before the test count", { 0x00, 0x00, 0x00, 0x00, 0x00 }, KErrorEndOfData },
        { "a condition count beyond the bytes left", { 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00 }, KErrorCorrupt },
        };
    for (const auto& c: cases)
        EXPECT_EQ(ReadFailure<LayerDataParam>(c.bytes), c.code) << c.what;
    }

TEST(MultiLayerDataParam, StreamFormIsVersionCountAndQueries)
    {
    // The list is indexed and grown like a vector of LayerDataParam; only the fields set here
    // differ from the defaults.
    MultiLayerDataParam params(2);
    params[0].layer = String("road/");
    params[1].clip = ClipRegion(Triangle());
    params[1].purpose = KSearchPurpose;
    const Bytes bytes = Written(params);
    EXPECT_EQ(bytes, Concat({ { 0x04, 0x02 }, { 0x05, 'r', 'o', 'a', 'd', '/', 0x00, 0x00, 0x00, 0x00, 0x00 },
                              { 0x00 }, KTriangle, { 0x00, 0x00, 0x03, 0x00 } }));

    // Starting with one element shows that Read replaces the contents: two queries are read,
    // giving two, not three.
    MultiLayerDataParam back { LayerDataParam() };
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    back.Read(in);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[0].layer == String("road/"));
    EXPECT_TRUE(back[1].clip.Outline() == Triangle());
    EXPECT_EQ(back[1].purpose, KSearchPurpose);

    // An empty list still writes its version and a count.
    EXPECT_EQ(Written(MultiLayerDataParam()), (Bytes { 0x04, 0x00 }));
    // One clip the reader could not take: nothing is written.
    params.emplace_back().clip = ClipRegion(Rect::Largest());
    MemoryOutputStream out;
    EXPECT_EQ(ResultOf([&] { params.Write(out); }), KErrorInvalidParameter);
    EXPECT_TRUE(out.Data().empty());
    }

TEST(MultiLayerDataParam, ReaderRefusesOtherVersionsAndCountsTheDataCannotHold)
    {
    struct Case { const char* what; Bytes bytes; uint32_t code; };
    // The version is compared by value, so 4 spread over extra varint bytes is accepted; 3 and 5
    // are refused.
    const Case cases[] =
        {
        { "version 3", { 0x03, 0x00 }, KErrorUnknownVersion },
        { "version 5", { 0x05, 0x00 }, KErrorUnknownVersion },
        { "version 4 as a long varint", { 0x84, 0x80, 0x00, 0x00 }, KErrorNone },
        { "a count of 2^32 - 1", { 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F }, KErrorCorrupt },
        { "one query more than the bytes hold", { 0x04, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }, KErrorCorrupt },
        { "two queries, the second cut short", { 0x04, 0x02, 0x02, 'a', 'b', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }, KErrorEndOfData },
        };
    for (const auto& c: cases)
        EXPECT_EQ(ReadFailure<MultiLayerDataParam>(c.bytes), c.code) << c.what;
    }

TEST(MultiLayerDataParam, HostileCountsAllocateOnlyWhatTheDataBears)
    {
    // The count claims far more queries than follow; the zero bytes are enough for only one.
    const Bytes hostile { 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 };
    // A stream that cannot tell its length: the list grows with the queries read, and the data
    // runs out after the first.
    const size_t largest = LargestAllocationOf([&]
        {
        UnknownLengthStream in(hostile);
        MultiLayerDataParam params;
        EXPECT_EQ(ResultOf([&] { params.Read(in); }), KErrorEndOfData);
        // One query is kept before the data runs out while reading the second.
        EXPECT_EQ(params.size(), 1u);
        });
    // A list sized from the count would need far more than 1 MiB in one allocation.
    EXPECT_LT(largest, size_t(1) << 20);
    // The same bytes on a stream of known length are also refused without a large allocation.
    EXPECT_EQ(LargestAllocationOf([&] { EXPECT_EQ(ReadFailure<MultiLayerDataParam>(hostile), 10u); }) < (size_t(1) << 20), true);
    }

TEST(FindTextParam, StreamFormAndMatchMethod)
    {
    FindTextParam param;
    param.text = String("ab");
    param.layers = { String("x"), String("road/") };
    // A list holding one empty attribute name must stay distinct from an empty list; the read-back
    // checks below confirm size 1 and length 0.
    param.attributes = { String() };
    param.matchMethod = StringMatchMethod::FromBits(0x11);
    EXPECT_EQ(Written(param), (Bytes { 0x00, 0x02, 'a', 'b', 0x02, 0x01, 'x', 0x05, 'r', 'o', 'a', 'd', '/', 0x01, 0x00, 0x00, 0x11 }));

    // A triangle clip then checks that the clip round trips along with the text, layers,
    // attributes and match method.
    param.clip = ClipRegion(Triangle());
    const Bytes bytes = Written(param);
    FindTextParam back;
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    back.Read(in);
    EXPECT_EQ(in.Position(), int64_t(bytes.size()));
    EXPECT_TRUE(back.text == param.text);
    ASSERT_EQ(back.layers.size(), 2u);
    EXPECT_TRUE(back.layers[1] == String("road/"));
    ASSERT_EQ(back.attributes.size(), 1u);
    EXPECT_EQ(back.attributes[0].Length(), 0u);
    EXPECT_TRUE(back.clip.Outline() == Triangle());
    EXPECT_EQ(back.matchMethod.Bits(), 0x11);

    // Bits beyond the six flags are dropped, however long the varint.
    struct Case { Bytes method; uint16_t bits; };
    const Case cases[] = { { { 0x51 }, 0x11 }, { { 0xD1, 0x01 }, 0x11 }, { { 0xFF, 0xFF, 0x03 }, 0x3F }, { { 0x3E }, 0x3E } };
    for (const Case& c: cases)
        {
        const Bytes body = Concat({ { 0x00, 0x00, 0x00, 0x00, 0x00 }, c.method });
        MemoryInputStream methodIn(body.data(), int64_t(body.size()));
        FindTextParam read;
        // Only the match method is checked here; the fields before it are all empty.
        read.Read(methodIn);
        EXPECT_EQ(read.matchMethod.Bits(), c.bits);
        }
    }

TEST(FindTextParam, ReaderRefusesOtherVersionsAndCountsTheDataCannotHold)
    {
    struct Case { const char* what; Bytes bytes; uint32_t code; };
    const Case cases[] =
        {
        { "version 1", { 0x01, 0x00, 0x00, 0x00, 0x00, 0x00 }, KErrorUnknownVersion },
        { "a layer count beyond the data", { 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00 }, KErrorCorrupt },
        { "an attribute count beyond the data", { 0x00, 0x00, 0x00, 0x03, 0x00, 0x00 }, KErrorCorrupt },
        { "ends before the match method", { 0x00, 0x00, 0x00, 0x00, 0x00 }, KErrorEndOfData },
        };
    for (const auto& c: cases)
        EXPECT_EQ(ReadFailure<FindTextParam>(c.bytes), c.code) << c.what;

    // The layer count is huge, but only one one-letter layer follows before the data ends.
    const Bytes hostile { 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01, 'a', 0x00 };
    const size_t largest = LargestAllocationOf([&]
        {
        UnknownLengthStream in(hostile);
        // Reading on a stream of unknown length has to end with KErrorEndOfData after the data
        // runs out, not with a failed allocation sized by the count.
        EXPECT_EQ(ResultOf([&] { FindTextParam().Read(in); }), KErrorEndOfData);
        });
    EXPECT_LT(largest, size_t(1) << 20);
    }

TEST(FindStreetsParam, StreamFormAndMatchMethod)
    {
    FindStreetsParam param;
    param.building = String("12");
    param.street = String("High St");
    param.postcode = String("N1");
    param.matchMethod = StringMatchMethod::Loose;
    EXPECT_EQ(Written(param), (Bytes { 0x00, 0x02, '1', '2', 0x07, 'H', 'i', 'g', 'h', ' ', 'S', 't', 0x00, 0x02, 'N', '1', 0x00, 0x36 }));

    // Adding a locality and a rectangle clip means every field is set for the round trip.
    param.clip = ClipRegion(Rect(-5, -5, 5, 5));
    param.locality = String("Islington");
    const Bytes bytes = Written(param);
    FindStreetsParam back;
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    back.Read(in);
    EXPECT_EQ(in.Position(), int64_t(bytes.size()));
    EXPECT_TRUE(back.building == param.building);
    EXPECT_TRUE(back.street == param.street);
    EXPECT_TRUE(back.locality == param.locality);
    EXPECT_TRUE(back.postcode == param.postcode);
    EXPECT_TRUE(back.clip.IsRectangle());
    EXPECT_EQ(back.clip.Bounds(), Rect(-5, -5, 5, 5));
    EXPECT_EQ(back.matchMethod, StringMatchMethod::Loose);

    // The three refusals are checked against raw code numbers rather than named constants.
    EXPECT_EQ(ReadFailure<FindStreetsParam>({ 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }), 16u);
    EXPECT_EQ(ReadFailure<FindStreetsParam>({ 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x01 }), 0u);
    EXPECT_EQ(ReadFailure<FindStreetsParam>({ 0x00, 0x05, 'a' }), 10u);

    // As with LayerDataParam, the largest rectangle cannot be written; the writer refuses before
    // producing any bytes.
    param.clip = ClipRegion(Rect::Largest());
    MemoryOutputStream out;
    EXPECT_EQ(ResultOf([&] { param.Write(out); }), KErrorInvalidParameter);
    EXPECT_TRUE(out.Data().empty());
    }
