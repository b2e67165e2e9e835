/*
 * Tests GPX reading in two layers: ReadGpx parsing a document into the waypoints, tracks and
 * routes of a CGpxData, and a map database's ReadGpx turning the same data into objects in layers
 * "gpx/wpt", "gpx/trk" and "gpx/rte". The helper Read wraps a parse in ResultOf, so each test
 * compares a numeric failure, zero on success, and can also get the location the parser reached.
 * At projects longitude and latitude through Web Mercator and rounds, giving the expected points.
 * Gpx wraps a body in a prolog, a comment and the root element.
 */
#include "mapdata/exchange/gpx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/result.h"
#include "core/sax.h"
#include "core/stream.h"
#include "geometry/projection.h"
#include "mapdata/exchange/coordinates.h"
#include "mapdata/exchange/exchange_test_support.h"
#include "mapdata/map_object.h"
#include "support/result_of.h"
#include "support/test_database.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** The data of a document, or the failure. */
uint32_t Read(const std::string& aText, CGpxData& aData, FileLocation* aLocation = nullptr)
    {
    FileLocation location;
    // ResultOf turns a thrown failure into its code, so a failing document returns its code here
    // rather than ending the test.
    const uint32_t failure = ResultOf([&] { ReadGpx(aData, *WebMercator(), aText, location); });
    // The location is copied out whether or not the read failed, which lets MalformedXmlTellsWhere
    // check where a failure was found.
    if (aLocation)
        *aLocation = location;
    return failure;
    }

Point At(double aLongitude, double aLatitude)
    {
    // Project takes x as longitude and y as latitude; rounding to whole units matches the integer
    // points the reader stores.
    const Point2<double> p = WebMercator()->Project(Point2<double>(aLongitude, aLatitude));
    return Point(Round(p.x), Round(p.y));
    }

std::string Gpx(const std::string& aBody)
    {
    // The prolog and the comment come before the root, so every document built here also checks
    // that they are passed over.
    return "<?xml version='1.0'?>\n<!-- written by hand -->\n<gpx version='1.1' creator='test'>" + aBody + "</gpx>";
    }

TEST(ReadGpx, WaypointsThenTracksThenRoutes)
    {
    CGpxData data;
    const std::string text = Gpx(
        "<rte><name>Way home</name><rtept lat='1' lon='2'/><rtept lat='1.5' lon='2.5'/></rte>"
        "<trk><name>Morning</name><name>ignored</name>"
        "<trkseg><trkpt lat='10' lon='20'/><trkpt lat='10.1' lon='20'/><trkpt lat='10.1' lon='20'/></trkseg>"
        "<trkseg><trkpt lat='11' lon='21'><ele>5</ele></trkpt><trkpt lat='12' lon='22'/><trkpt lat='13' lon='23'/><trkpt lat='14' lon='24'/></trkseg></trk>"
        "<trk><name>Empty</name><trkseg/></trk>"
        "<wpt lat='-33.5' lon='151.25'><name>Caf\xC3\xA9 &amp; bar</name></wpt>"
        "<wpt lat='+0.5 deg' lon='  -0.25'/>"
        "<extensions><wpt lat='99' lon='99'/></extensions>"
        "<rte><name>No points</name></rte>");
    // The text holds a route, two tracks and then waypoints, but each kind lands in its own list.
    // The waypoint inside extensions is not counted, the second name of a track is ignored, and
    // both the empty track and the route without points are dropped.
    ASSERT_EQ(Read(text, data), 0u);
    ASSERT_EQ(data.waypoints.size(), 2u);
    EXPECT_EQ(data.waypoints[0].point, At(151.25, -33.5));
    EXPECT_EQ(data.waypoints[0].name, String(u"Caf\u00E9 & bar"));
    // A number followed by a unit reads as the number; no name is an empty one.
    EXPECT_EQ(data.waypoints[1].point, At(-0.25, 0.5));
    EXPECT_EQ(data.waypoints[1].name.Length(), 0u);
    // Both segments in one line, repeated points kept; a track without points is dropped.
    ASSERT_EQ(data.tracks.size(), 1u);
    EXPECT_EQ(data.tracks[0].name, String("Morning"));
    // The first segment gives 3 points, the repeated last one included, and the second gives 4, so
    // the single line has 7.
    ASSERT_EQ(data.tracks[0].points.size(), 7u);
    EXPECT_EQ(data.tracks[0].points[0], At(20, 10));
    EXPECT_EQ(data.tracks[0].points[6], At(24, 14));
    ASSERT_EQ(data.routes.size(), 1u);
    EXPECT_EQ(data.routes[0].name, String("Way home"));
    EXPECT_EQ(data.routes[0].points, (std::vector<Point> { At(2, 1), At(2.5, 1.5) }));

    // A second read starts afresh.
    ASSERT_EQ(Read(Gpx("<wpt lat='0' lon='0'/>"), data), 0u);
    // The same CGpxData is reused; the old waypoints and tracks must be gone, not added to.
    EXPECT_EQ(data.waypoints.size(), 1u);
    EXPECT_TRUE(data.tracks.empty());
    }

TEST(ReadGpx, DocumentsItRefuses)
    {
    struct Case { const char* what; std::string text; uint32_t want; };
    // Each case names a document, the text itself and the numeric result its read must return; a
    // fresh CGpxData is used for each.
    const Case cases[] =
        {
        { "empty", "", KErrorInvalidParameter },
        { "upper case root", "<GPX><wpt lat='1' lon='1'/></GPX>", KErrorCorrupt },
        { "prefixed root", "<g:gpx xmlns:g='http://www.topografix.com/GPX/1/1'/>", KErrorCorrupt },
        { "no element", "<?xml version='1.0'?><!-- nothing -->", KErrorCorrupt },
        { "not closed", "<gpx><wpt lat='1' lon='1'>", KErrorCorrupt },
        { "no lon, after good ones", Gpx("<wpt lat='1' lon='1'/><wpt lat='1'/>"), KErrorCorrupt },
        { "no lat in a track", Gpx("<trk><trkseg><trkpt lon='1'/></trkseg></trk>"), KErrorCorrupt },
        { "not a number", Gpx("<wpt lat='nan' lon='1'/>"), KErrorProjectionOverflow },
        { "infinite", Gpx("<wpt lat='1' lon='-inf'/>"), KErrorProjectionOverflow },
        { "beyond a double", Gpx("<wpt lat='1e999' lon='1'/>"), KErrorProjectionOverflow },
        { "beyond the pole", Gpx("<wpt lat='90.5' lon='1'/>"), KErrorProjectionOverflow },
        { "beyond the date line", Gpx("<rte><rtept lat='1' lon='180.001'/></rte>"), KErrorProjectionOverflow },
        // Web Mercator itself reaches no further than 89.999 degrees.
        { "at the pole", Gpx("<wpt lat='90' lon='0'/>"), KErrorProjectionOverflow },
        { "nested too deep", "<gpx>" + std::string(100000, ' ') + [] { std::string s; for (int i = 0; i < 5000; i++) s += "<a>"; return s; }(), KErrorCorrupt },
        // The parser takes the quote into the name: nothing may read it as a value hiding the tags after it.
        { "nesting behind a quoted name", "<gpx><a\"b>" + [] { std::string s; for (int i = 0; i < 1000000; i++) s += "<x>"; return s; }() + "<c\"d>", KErrorCorrupt },
        };
    for (const Case& c: cases)
        {
        CGpxData data;
        // Every case must fail with its own code, including the deeply nested ones that must end
        // in a failure rather than run out of stack.
        EXPECT_EQ(Read(c.text, data), c.want) << c.what;
        }
    }

TEST(ReadGpx, NumbersAreReadTheSameWhateverTheLocale)
    {
    // A decimal comma is no decimal point: the leading number is read, as a strtod in the C locale would.
    CGpxData data;
    // "51,5" reads as 51 and "0.5e1" as 5, so the waypoint is At(5, 51).
    ASSERT_EQ(Read(Gpx("<wpt lat='51,5' lon='0.5e1'/>"), data), 0u);
    EXPECT_EQ(data.waypoints[0].point, At(5, 51));
    struct Case { const char* text; double want; size_t used; };
    // Each case gives a text, the degrees it yields and how many bytes were used: " 12.5x" uses 5,
    // the leading space included; "0x1A" uses only its "0", since hexadecimal is not read; "+-1"
    // uses none.
    const Case cases[] = { { " 12.5x", 12.5, 5 }, { "+7", 7, 2 }, { "-0.000001", -0.000001, 9 }, { "x", 0, 0 }, { "", 0, 0 }, { "+-1", 0, 0 },
                           { "1e2", 100, 3 }, { "0x1A", 0, 1 } };
    for (const Case& c: cases)
        {
        // used starts at 99 so that the test sees it set to 0 when nothing could be read.
        size_t used = 99;
        EXPECT_EQ(ReadDegrees(c.text, 180, &used), c.want) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
        }
    }

TEST(ReadGpx, MalformedXmlTellsWhere)
    {
    CGpxData data;
    FileLocation location;
    const std::string text = "<gpx><wpt lat='1' lon='1'></gpx>";
    // The failure must lie after the unclosed wpt start tag and within the text; no line number is
    // given, so it stays at -1.
    EXPECT_EQ(Read(text, data, &location), 10u);
    EXPECT_GT(location.byteIndex, 20);
    EXPECT_LE(location.byteIndex, int32_t(text.size()));
    EXPECT_EQ(location.lineNumber, -1);
    }

TEST(ReadGpx, NoNulReachesAName)
    {
    // An overlong form of NUL (C0 80) and a character reference to it would end the label and
    // start an attribute.
    CGpxData data;
    ASSERT_EQ(Read(Gpx("<wpt lat='1' lon='1'><name>a\xC0\x80key=value</name></wpt><wpt lat='1' lon='1'><name>b&#0;c</name></wpt>"), data), 0u);
    // The overlong NUL is dropped and the text around it joins, and likewise for the character
    // reference in the second name.
    EXPECT_EQ(data.waypoints[0].name, String("akey=value"));
    EXPECT_EQ(data.waypoints[1].name, String("bc"));
    }

TEST(CMapDataBaseReadGpx, ObjectsInTheGpxLayers)
    {
    auto db = NewMemoryMap();
    const std::string text = Gpx("<wpt lat='1' lon='2'><name>Pin</name></wpt><trk><name>T</name><trkseg><trkpt lat='1' lon='1'/><trkpt lat='2' lon='2'/></trkseg></trk>"
                                 "<rte><rtept lat='3' lon='3'/><rtept lat='3' lon='4'/></rte>");
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size()));
    FileLocation location;
    db->ReadGpx(stream, location);
    const auto objects = ObjectsOf(*db);
    // One object for each of the three kinds in the document.
    ASSERT_EQ(objects.size(), 3u);
    struct Want { const char* layer; MapObjectType type; FeatureType feature; const char* label; unsigned points; };
    const Want wants[] =
        {
        { "gpx/wpt", MapObjectType::KPoint, 24084, "Pin", 1 },
        { "gpx/trk", MapObjectType::KLine, 21072, "T", 2 },
        { "gpx/rte", MapObjectType::KLine, 19124, "", 2 },
        };
    for (size_t i = 0; i < 3; i++)
        {
        EXPECT_EQ(*objects[i]->LayerName(), String(wants[i].layer));
        EXPECT_EQ(objects[i]->Type(), wants[i].type);
        EXPECT_EQ(objects[i]->FeatureInfo().Type(), wants[i].feature);
        // All three kinds are written at the same level, 4.
        EXPECT_EQ(objects[i]->FeatureInfo().Level(), 4);
        EXPECT_EQ(String(objects[i]->StringAttributes()), String(wants[i].label));
        EXPECT_EQ(objects[i]->PointCount(), wants[i].points);
        }
    // Waypoints first: their ids come first.
    EXPECT_LT(objects[0]->Id(), objects[1]->Id());
    EXPECT_LT(objects[1]->Id(), objects[2]->Id());
    }

TEST(CMapDataBaseReadGpx, AFailureInsertsNothing)
    {
    auto db = NewMemoryMap();
    const std::string text = Gpx("<wpt lat='1' lon='2'/><wpt lat='1'/>");
    // The stream gives no length up front; the second waypoint has no lon, so the read fails after
    // a good waypoint.
    UnknownLengthStream stream(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 7);
    FileLocation location;
    EXPECT_EQ(ResultOf([&] { db->ReadGpx(stream, location); }), KErrorCorrupt);
    // Nothing is inserted, not even the first waypoint, which read well.
    EXPECT_EQ(db->MapObjectCount(), 0u);

    TestDataBase readOnly;
    MemoryInputStream good(reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size()));
    // A database that cannot be written refuses the read, and a memory map made without a
    // projection cannot place the points.
    EXPECT_EQ(ResultOf([&] { readOnly.ReadGpx(good, location); }), KErrorMapDataReadOnly);
    CMemoryMapDataBase withoutProjection;
    EXPECT_EQ(ResultOf([&] { withoutProjection.ReadGpx(good, location); }), KErrorNoProjection);
    }

// gpx-parse's test route: one track of 7,745 points recorded by a running watch.
TEST(CMapDataBaseReadGpx, GpxParseRoute)
    {
    auto db = NewMemoryMap();
    // The file is read through a buffer of 65536 bytes, far shorter than the file, so the reader
    // must carry its state from one fill to the next.
    SimpleFileInputStream stream(NpmFile("gpx-parse/tests/integration/data/route-1.1.gpx"), 65536);
    FileLocation location;
    db->ReadGpx(stream, location);
    const auto objects = ObjectsOf(*db);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(*objects[0]->LayerName(), String("gpx/trk"));
    EXPECT_EQ(objects[0]->Label(), String("RUNNING"));
    ASSERT_EQ(objects[0]->Contours(), 1u);
    // The whole recording is one line of a single contour, one point for each trkpt.
    EXPECT_EQ(objects[0]->ContourByIndex(0).Points(), 7745u);
    EXPECT_EQ(objects[0]->ContourByIndex(0).Point(0).ToPoint(), At(0.731330, 51.376730));
    }

} // namespace
