#include "framework/traffic/openlr.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/utilities.h"
#include "support/openlr_raw_fields.h"
#include "support/run_tool.h"

using namespace HalvorineCore;

namespace {

using Bytes = std::vector<unsigned char>;

constexpr const char* KTooSmall = "Payload too small for a valid OpenLR Line Location.";
constexpr const char* KNotALine = "Decoder currently only supports OpenLR v3 Line Locations.";

/** The message of the invalid-argument exception that decoding throws, or "" when it decodes. */
std::string DecodeFailure(const Bytes& aData, double& aPositive, double& aNegative)
    {
    try
        {
        OpenLR::DecodeLineLocation(aData, aPositive, aNegative);
        }
    catch (const std::invalid_argument& error)
        {
        return error.what();
        }
    return std::string();
    }

Bytes FromBase64(const std::string& aText)
    {
    const std::vector<uint8_t> bytes = DecodeBase64(aText);
    return Bytes(bytes.begin(), bytes.end());
    }

/** Two points at the origin, FRC0 and "UNDEFINED", bearing sector 0, distance interval 0, no offsets. */
Bytes TwoPoints()
    {
    Bytes data(16, 0);
    data[0] = 0x0B;
    return data;
    }

struct ExpectedPoint
    {
    double x;
    double y;
    LRFunctionalRoadClass roadClass;
    LRFormOfWay form;
    double bearing;
    double distance;
    LRFunctionalRoadClass lowest;
    };

void ExpectPoints(const std::vector<LRPoint>& aPoints, const std::vector<ExpectedPoint>& aExpected)
    {
    ASSERT_EQ(aPoints.size(), aExpected.size());
    for (size_t i = 0; i < aPoints.size(); i++)
        {
        const LRPoint& p = aPoints[i];
        const ExpectedPoint& e = aExpected[i];
        EXPECT_DOUBLE_EQ(p.position.x, e.x) << i;
        EXPECT_DOUBLE_EQ(p.position.y, e.y) << i;
        EXPECT_EQ(p.functionalRoadClass, e.roadClass) << i;
        EXPECT_EQ(p.formOfWay, e.form) << i;
        EXPECT_EQ(p.bearing, e.bearing) << i;
        EXPECT_TRUE(p.bearingFlag) << i;
        EXPECT_EQ(p.distanceToNextPoint, e.distance) << i;
        EXPECT_EQ(p.lowestFunctionalRoadClassToNextPoint, e.lowest) << i;
        }
    }

} // namespace

// The example location of the OpenLR binary format's publishers: two points in Amsterdam.
TEST(OpenLRBinary, PublishedTwoPointExample)
    {
    double positive = -1;
    double negative = -1;
    const std::vector<LRPoint> points = OpenLR::DecodeLineLocation(FromBase64("CwNhbCU+jzPLAwD0/34zGw=="), positive, negative);
    ExpectPoints(points, {
        { 4.753904342651367, 52.37489461898804, KFrc6, KFowSingleCarriageway, 123.75, 175.78125, KFrc6 },
        { 4.756344342651367, 52.37359461898804, KFrc6, KFowSingleCarriageway, 303.75, 0, KNoFrc },
    });
    EXPECT_EQ(positive, 0);
    EXPECT_EQ(negative, 0);
    }

// Three points in Berlin with both offsets: the negative one is a share of the middle point's distance.
TEST(OpenLRBinary, ThreePointsWithBothOffsets)
    {
    double positive = 0;
    double negative = 0;
    const std::vector<LRPoint> points = OpenLR::DecodeLineLocation(FromBase64("CwmITSVY+hNnFAPtASsajw0AZP1EI38gHA=="), positive, negative);
    ExpectPoints(points, {
        { 13.404972553253174, 52.520012855529785, KFrc2, KFowSingleCarriageway, 78.75, 20 * 58.59375, KFrc3 },
        { 13.404972553253174 + 0.01005, 52.520012855529785 + 0.00299, KFrc3, KFowMultipleCarriageway, 168.75, 13 * 58.59375, KFrc4 },
        { 13.404972553253174 + 0.01005 + 0.001, 52.520012855529785 + 0.00299 - 0.007, KFrc4, KFowSingleCarriageway, 348.75, 0, KNoFrc },
    });
    EXPECT_DOUBLE_EQ(positive, 32 * 20 * 58.59375 / 255);
    EXPECT_DOUBLE_EQ(negative, 28 * 13 * 58.59375 / 255);
    }

// Only the size and the version and point-flag bits are checked; the offsets are 0 after a failure.
TEST(OpenLRBinary, RefusesShortDataAndOtherLocationTypes)
    {
    struct Case { unsigned char header; size_t size; const char* failure; };
    const Case cases[] = {
        { 0x0B, 16, "" }, { 0x03, 16, "" }, { 0x5B, 16, "" }, { 0x8B, 30, "" }, { 0x0B, 15, KTooSmall }, { 0x0B, 0, KTooSmall },
        { 0x2B, 16, KNotALine }, { 0x0A, 16, KNotALine }, { 0x0C, 16, KNotALine }, { 0x2B, 15, KTooSmall },
    };
    for (const Case& c: cases)
        {
        Bytes data(c.size, 0xFF);
        if (!data.empty())
            data[0] = c.header;
        double positive = -1;
        double negative = -1;
        EXPECT_EQ(DecodeFailure(data, positive, negative), c.failure) << int(c.header) << " " << c.size;
        if (*c.failure)
            {
            EXPECT_EQ(positive, 0);
            EXPECT_EQ(negative, 0);
            }
        }
    }

// The bytes left after the last point hold the offsets that its flags announce, positive first;
// a flag without its byte gives 0, and bytes beyond are ignored.
TEST(OpenLRBinary, Offsets)
    {
    struct Case { unsigned char flags; Bytes extra; double positive; double negative; };
    // The first point's distance is interval 255; with two points it is also the second-to-last's.
    const double distance = 255 * 58.59375;
    const Case cases[] = {
        { 0x00, {}, 0, 0 }, { 0x60, {}, 0, 0 }, { 0x00, { 10, 20 }, 0, 0 },
        { 0x20, { 51 }, 0, 51 * distance / 255 }, { 0x40, { 51 }, 51 * distance / 255, 0 },
        { 0x60, { 51, 255 }, 51 * distance / 255, distance }, { 0x60, { 51 }, 51 * distance / 255, 0 },
        { 0x20, { 7, 9, 9, 9, 9 }, 0, 7 * distance / 255 },
    };
    for (const Case& c: cases)
        {
        Bytes data = TwoPoints();
        data[9] = 255;
        data[15] = c.flags;
        data.insert(data.end(), c.extra.begin(), c.extra.end());
        double positive = -1;
        double negative = -1;
        EXPECT_EQ(OpenLR::DecodeLineLocation(data, positive, negative).size(), 2u);
        EXPECT_DOUBLE_EQ(positive, c.positive) << int(c.flags) << " " << c.extra.size();
        EXPECT_DOUBLE_EQ(negative, c.negative) << int(c.flags) << " " << c.extra.size();
        }
    }

// Extremes of each field: coordinates in two's complement, sectors and intervals at their starts.
TEST(OpenLRBinary, FieldExtremes)
    {
    Bytes data = TwoPoints();
    const unsigned char first[] = { 0x80, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0x3F, 0xFF, 0xFF };
    std::copy(std::begin(first), std::end(first), data.begin() + 1);
    const unsigned char last[] = { 0xFF, 0xFF, 0x7F, 0xFF, 0x2E, 0x1F };
    std::copy(std::begin(last), std::end(last), data.begin() + 10);
    double positive = 0;
    double negative = 0;
    const double top = 360.0 * ((1 << 23) - 1) / (1 << 24);
    ExpectPoints(OpenLR::DecodeLineLocation(data, positive, negative), {
        { -180, top, KFrc7, KFowOther, 348.75, 255 * 58.59375, KFrc7 },
        { -180 - 0.00001, top + 0.32767, KFrc5, KFowSlipRoad, 348.75, 0, KNoFrc },
    });

    // Intermediate points are counted from the size alone: 46 bytes hold four and the room for two
    // offset bytes.
    Bytes longer = TwoPoints();
    for (int i = 0; i < 4; i++)
        longer.insert(longer.begin() + 10, { 0x00, 0x64, 0x80, 0x00, 0x08, 0x01, 0x02 });
    longer.insert(longer.end(), { 1, 2 });
    ASSERT_EQ(longer.size(), 46u);
    const std::vector<LRPoint> points = OpenLR::DecodeLineLocation(longer, positive, negative);
    ASSERT_EQ(points.size(), 6u);
    for (size_t i = 1; i < 5; i++)
        {
        EXPECT_DOUBLE_EQ(points[i].position.x, points[i - 1].position.x + 0.001) << i;
        EXPECT_DOUBLE_EQ(points[i].position.y, points[i - 1].position.y - 0.32768) << i;
        EXPECT_EQ(points[i].functionalRoadClass, KFrc1) << i;
        EXPECT_EQ(points[i].bearing, 11.25) << i;
        EXPECT_EQ(points[i].distanceToNextPoint, 2 * 58.59375) << i;
        }
    EXPECT_EQ(points[5].position, points[4].position);
    }

TEST(OpenLRBinary, AbsolutePoint)
    {
    const Bytes data = FromBase64("CwNhbCU+jzPLAwD0/34zGw==");
    EXPECT_EQ(OpenLR::AbsolutePointFromBinary(data), Point2<double>(4.753904342651367, 52.37489461898804));
    // The header is not looked at, and seven bytes are enough.
    Bytes seven(data.begin(), data.begin() + 7);
    seven[0] = 0xFF;
    EXPECT_EQ(OpenLR::AbsolutePointFromBinary(seven), Point2<double>(4.753904342651367, 52.37489461898804));
    seven.pop_back();
    try
        {
        OpenLR::AbsolutePointFromBinary(seven);
        ADD_FAILURE() << "six bytes were read";
        }
    catch (const std::invalid_argument& error)
        {
        EXPECT_STREQ(error.what(), "Payload too small for absolute coordinates.");
        }
    }

// Locations that openlr-js encodes read back with the raw fields it reads from its own bytes:
// coordinate units, road classes, forms of way, bearing sectors, distance intervals and offset
// bytes. It reports the middles of sectors and intervals where we report their starts, so the
// fields are compared, not the decoded values.
TEST(OpenLRBinary, ReadsWhatOpenLRJsWrites)
    {
    const std::string module = HALVORINE_TEST_DATA "/npm/node_modules/openlr-js";
    const std::string script = "const openlr = require('" + module + "');\n" + HalvorineTest::KOpenLRJsRawFields + R"(
let seed = 20261215;
const random = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
const integer = (n) => Math.floor(random() * n);
const encoder = new openlr.BinaryEncoder();
const decoder = new openlr.BinaryDecoder();
for (let location = 0; location < 300; location++) {
    const count = 2 + integer(5);
    const points = [];
    let lon = random() * 358 - 179, lat = random() * 178 - 89;
    for (let i = 0; i < count; i++) {
        const last = i === count - 1;
        // Distances up to the 15 km that one interval byte holds, now and then the start of an interval.
        const distance = last ? 0 : (random() < 0.1 ? 58.6 * integer(256) : random() * 15000);
        points.push(openlr.LocationReferencePoint.fromValues(i + 1, integer(8), integer(8), lon, lat, random() * 360, distance,
                                                             last ? null : integer(8), last));
        lon += (random() - 0.5) * 0.6;
        lat += (random() - 0.5) * 0.6;
    }
    const positive = random() < 0.5 ? random() * points[0].getDistanceToNext() : 0;
    const negative = random() < 0.5 ? random() * points[count - 2].getDistanceToNext() : 0;
    const reference = openlr.RawLineLocationReference.fromLineValues('random', points, openlr.Offsets.fromValues(positive, negative));
    const data = encoder.encodeDataFromRLR(reference).getLocationReferenceData();
    if (!data) throw new Error('location ' + location + ' was not encoded');
    console.log(data.toString('base64') + '\t' + rawFields(decoder.resolveBinaryData('random', data)).join(' '));
}
)";
    int status = -1;
    const std::string output = HalvorineTest::RunNodeScript(script, std::string(), &status);
    ASSERT_EQ(status, 0) << output << " (is " << module << " there? run scripts/install-test-deps.sh)";

    int count = 0;
    int withOffsets = 0;
    for (const auto& [encoded, fields]: HalvorineTest::TabSeparatedLines(output))
        {
        std::istringstream in(fields);
        std::vector<long> theirs;
        for (long v; in >> v;)
            theirs.push_back(v);
        // Seven fields for each point but the last, five for the last, two offset bytes.
        ASSERT_EQ(theirs.size() % 7, 0u) << encoded << "\t" << fields;
        double positive = -1;
        double negative = -1;
        const Bytes data = FromBase64(encoded);
        const std::vector<LRPoint> points = OpenLR::DecodeLineLocation(data, positive, negative);
        ASSERT_EQ(points.size(), theirs.size() / 7) << encoded;
        // Bearings and distances decode to the starts of their sectors and intervals.
        for (size_t i = 0; i < points.size(); i++)
            {
            const double sector = points[i].bearing / 11.25;
            EXPECT_EQ(sector, std::floor(sector)) << encoded << " point " << i;
            const double interval = points[i].distanceToNextPoint / 58.59375;
            EXPECT_EQ(interval, std::floor(interval)) << encoded << " point " << i;
            }
        const std::vector<long> ours = HalvorineTest::DecodedRawFields(data, points);
        EXPECT_EQ(ours, theirs) << encoded;

        const long positiveByte = theirs[theirs.size() - 2];
        const long negativeByte = theirs[theirs.size() - 1];
        EXPECT_DOUBLE_EQ(positive, positiveByte < 0 ? 0 : positiveByte * points.front().distanceToNextPoint / 255) << encoded;
        EXPECT_DOUBLE_EQ(negative, negativeByte < 0 ? 0 : negativeByte * points[points.size() - 2].distanceToNextPoint / 255) << encoded;
        withOffsets += positiveByte >= 0 && negativeByte >= 0;
        count++;
        }
    EXPECT_EQ(count, 300);
    // Both offsets together are the case where the second byte's place depends on the first.
    EXPECT_GT(withOffsets, 30);
    }
