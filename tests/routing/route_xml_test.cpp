/*
 * Tests how a route is written to XML and GPX and read back from XML. It checks the exact XML form
 * and turn elements, and round trips that keep every number to the last bit. It checks that
 * numbers ignore the process locale and that misplaced elements, non-finite numbers and positions
 * beyond the map are refused. It also checks how the reader handles external entities, expanding
 * entities and deep nesting, how a missing projection is handled, and that the GPX reads in the
 * engine's own reader and in two outside tools. Documents hold points in degrees, so the route's
 * projection, Web Mercator here, converts them to and from integer map units.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/sax.h"
#include "core/stream.h"
#include "geometry/geometry.h"
#include "geometry/projection.h"
#include "mapdata/exchange/gpx.h"
#include "routing/route.h"
#include "routing/route_builder.h"
#include "support/result_of.h"
#include "support/run_tool.h"
#include "support/test_database.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using HalvorineTest::ResultOf;
using HalvorineTest::RunCommand;
using HalvorineTest::TemporaryFile;
using HalvorineTest::WebMercator;

namespace {

Point MapPoint(double aLongitude, double aLatitude)
    {
    const Point2<double> p = WebMercator()->Project(Point2<double>(aLongitude, aLatitude));
    // Rounding to whole map units means a point read back may differ from the one written by a
    // unit.
    return Point(int32_t(std::lround(p.x)), int32_t(std::lround(p.y)));
    }

OnCurveContour Path(std::initializer_list<Point2<double>> aDegrees)
    {
    OnCurveContour path;
    // Equal points are still appended, so a path always has as many points as the list.
    for (const Point2<double>& p: aDegrees)
        path.AppendPointEvenIfSame(MapPoint(p.x, p.y));
    return path;
    }

Turn MakeTurn(int aType, bool aContinue, int aRoundabout, double aAngle, int aExit)
    {
    Turn turn;
    turn.turnType = aType;
    turn.isContinue = aContinue;
    turn.roundaboutState = aRoundabout;
    turn.turnAngle = aAngle;
    turn.exitNumber = aExit;
    return turn;
    }

/**
Three segments through central London in two legs:

    Strand ---- (bear right) ---- Fleet St & Ludgate ---- (roundabout, exit 2) ---- ring
*/
Route LondonRoute(std::shared_ptr<Projection> aProjection = WebMercator())
    {
    // Three segments in two legs, joined by the builder. The second segment has a tiny distance, a
    // third of a second of time, a turn time and a name with XML special characters. The third
    // starts leg 1 with a roundabout turn and odd characters in its name and ref. Shared junctions
    // give a route path of 3 + 2 + 2 − 2 = 5 points.
    Route route(RouteProfile(RouteProfileType::KCycle), std::move(aProjection));
    RouteBuilder builder(route);
    builder.AppendSegment(RouteSegment(FeatureInfo(FeatureType(10)), String("Strand"), String("A4"), String("City"), 420.25, 60.5, 0,
                                       Path({ { -0.1226, 51.5101 }, { -0.1180, 51.5112 }, { -0.1119, 51.5131 } }), 0, Turn(), String()));
    builder.AppendSegment(RouteSegment(FeatureInfo::FromWord(0xE000428F), String("Fleet St & Ludgate's Hill"), String(), String(),
                                       1e-7, 1.0 / 3, 2.5, Path({ { -0.1119, 51.5131 }, { -0.1040, 51.5140 } }), 0,
                                       MakeTurn(2, true, 0, 17.25, 0), String()));
    builder.AppendSegment(RouteSegment(FeatureInfo(FeatureType(2)), String("<ring>"), String("\"R\""), String(), 300, 20, 0,
                                       Path({ { -0.1040, 51.5140 }, { -0.1000, 51.5150 } }), 1, MakeTurn(7, false, 1, -80, 2), String()));
    return route;
    }

std::string XmlOf(const Route& aRoute)
    {
    MemoryOutputStream out;
    // EXPECT rather than ASSERT, so a failed write still returns whatever text was produced.
    EXPECT_EQ(aRoute.WriteAsXml(out), KErrorNone);
    return std::string(out.Data().begin(), out.Data().end());
    }

std::string ProfileXmlOf(const RouteProfile& aProfile)
    {
    MemoryOutputStream out;
    EXPECT_EQ(aProfile.WriteAsXml(out), KErrorNone);
    return std::string(out.Data().begin(), out.Data().end());
    }

std::string GpxOf(const Route& aRoute)
    {
    MemoryOutputStream out;
    EXPECT_EQ(aRoute.WriteAsGpx(out), KErrorNone);
    return std::string(out.Data().begin(), out.Data().end());
    }

Route ReadRoute(const std::string& aText, std::shared_ptr<Projection> aProjection = WebMercator())
    {
    MemoryInputStream in(reinterpret_cast<const uint8_t*>(aText.data()), int64_t(aText.size()));
    // The constructor parses the whole document and throws a Result when it fails.
    return Route(in, std::move(aProjection));
    }

uint32_t ReadFailure(const std::string& aText, std::shared_ptr<Projection> aProjection = WebMercator())
    {
    // ResultOf turns a thrown Result into its code and gives KErrorNone when nothing is thrown.
    return ResultOf([&] { ReadRoute(aText, std::move(aProjection)); });
    }

/** The code of content that the reader refused, at the place where the parser was. */
bool IsRefusedContent(uint32_t aCode)
    {
    // A code counts as refused content only when it lies in the XML result range and its offset
    // from KFirstXmlResult is below 1 << 24.
    return aCode >= KFirstXmlResult && aCode <= KLastXmlResult && ((aCode - KFirstXmlResult) >> 24) == 0;
    }

void ExpectSameRoute(const Route& aRead, const Route& aWritten)
    {
    // Everything the XML holds is compared exactly except point positions; the destination is not
    // compared, since it is not written.
    EXPECT_EQ(aRead.Distance(), aWritten.Distance());
    EXPECT_EQ(aRead.Time(), aWritten.Time());
    EXPECT_EQ(aRead.Profile(), aWritten.Profile());
    ASSERT_EQ(aRead.Segments().size(), aWritten.Segments().size());
    for (size_t i = 0; i < aRead.Segments().size(); i++)
        {
        const RouteSegment& a = *aRead.Segments()[i];
        const RouteSegment& b = *aWritten.Segments()[i];
        EXPECT_EQ(a.name, b.name) << i;
        EXPECT_EQ(a.ref, b.ref) << i;
        EXPECT_EQ(a.featureInfo, b.featureInfo) << i;
        EXPECT_EQ(a.distance, b.distance) << i;
        EXPECT_EQ(a.time, b.time) << i;
        EXPECT_EQ(a.turnTime, b.turnTime) << i;
        EXPECT_EQ(a.section, b.section) << i;
        EXPECT_EQ(a.turn.turnType, b.turn.turnType) << i;
        EXPECT_EQ(a.turn.isContinue, b.turn.isContinue) << i;
        EXPECT_EQ(a.turn.roundaboutState, b.turn.roundaboutState) << i;
        EXPECT_EQ(a.turn.turnAngle, b.turn.turnAngle) << i;
        EXPECT_EQ(a.turn.exitNumber, b.turn.exitNumber) << i;
        // Ten digits of degrees are about a centimetre; a point moves by a map unit at most.
        ASSERT_EQ(a.path.Points(), b.path.Points()) << i;
        for (unsigned j = 0; j < a.path.Points(); j++)
            {
            EXPECT_LE(std::abs(a.path.PointVector()[j].x - b.path.PointVector()[j].x), 1) << i;
            EXPECT_LE(std::abs(a.path.PointVector()[j].y - b.path.PointVector()[j].y), 1) << i;
            }
        }
    EXPECT_EQ(aRead.Path().Points(), aWritten.Path().Points());
    }

/** The lat and lon of every rtept in a GPX text, in order. */
std::vector<Point2<double>> RoutePointsOf(const std::string& aGpx)
    {
    std::vector<Point2<double>> points;
    // Either quote style is accepted, lat must come before lon, and each match is stored as (lon,
    // lat).
    const std::regex rtept("<rtept lat=[\"']([-0-9.e]+)[\"'] lon=[\"']([-0-9.e]+)[\"']");
    for (auto i = std::sregex_iterator(aGpx.begin(), aGpx.end(), rtept); i != std::sregex_iterator(); ++i)
        points.emplace_back(std::stod((*i)[2]), std::stod((*i)[1]));
    return points;
    }

} // namespace

TEST(RouteXml, IsWrittenInItsDocumentedForm)
    {
    Route route(RouteProfile(RouteProfileType::KWalk), WebMercator());
    RouteBuilder(route).AppendSegment(RouteSegment(FeatureInfo(FeatureType(10)), String("Rue d'Or & Co"), String("D1"), String(), 12.5, 10, 2,
                                                   Path({ { 2.35, 48.85 }, { 2.3501, 48.8501 } }), 3,
                                                   MakeTurn(3, false, 1, 90.5, 2), String()));
    // Attributes are quoted with apostrophes, so both the apostrophe and the ampersand in the name
    // are escaped. The written time is the segment's 10 s plus its 2 s turn time. Turn type 3 is
    // written as right and roundabout state 1 as enter.
    EXPECT_EQ(XmlOf(route),
              "<HalvorineRoute distance='12.5' time='12'>\n" + ProfileXmlOf(route.Profile()) +
              "<segment name='Rue d&apos;Or &amp; Co' ref='D1' featureinfo='643' distance='12.5' time='12' turntime='2' section='3'>\n"
              "<turn type='right' roundabout='enter' angle='90.5' exit='2'/>\n"
              // Ten significant digits of the map point's position, which is rounded to 1/32 m.
              "<point lat='48.84999998' lon='2.350000082'/>\n"
              "<point lat='48.85009992' lon='2.35010002'/>\n"
              "</segment>\n"
              "</HalvorineRoute>\n");
    }

TEST(RouteXml, TurnElements)
    {
    struct Case { Turn turn; const char* xml; };
    const Case cases[] =
        {
        { MakeTurn(0, false, 3, 10, 4), "" },
        { MakeTurn(1, true, 0, 0, 0), "<turn type='ahead' continue='yes' angle='0'/>\n" },
        { MakeTurn(5, false, 2, -179.5, 0), "<turn type='around' roundabout='continue' angle='-179.5'/>\n" },
        { MakeTurn(8, false, 3, -20, 0), "<turn type='bear-left' roundabout='exit' angle='-20'/>\n" },
        { MakeTurn(9, false, 4, 1e-5, -1), "<turn type='unknown' roundabout='unknown' angle='1e-05' exit='-1'/>\n" },
        };
    for (const Case& c: cases)
        {
        MemoryOutputStream out;
        c.turn.WriteAsXml(out);
        EXPECT_EQ(std::string(out.Data().begin(), out.Data().end()), c.xml);
        }
    }

TEST(RouteXml, ARouteReadsBackAsItWasWritten)
    {
    const Route written = LondonRoute();
    const std::string xml = XmlOf(written);
    const Route read = ReadRoute(xml);
    ExpectSameRoute(read, written);
    // Writing what was read gives the same text: nothing drifts on a second round.
    EXPECT_EQ(XmlOf(read), xml);

    // Numbers read back to the last bit, also those a reader that is not correctly rounded gets
    // wrong in the last place (about one in ten).
    Route exact(RouteProfile(RouteProfileType::KCar), WebMercator());
    RouteBuilder(exact).AppendSegment(RouteSegment(FeatureInfo(FeatureType(10)), String(), String(), String(), 14387.870248552823,
                                                   96558.34782905827, 0, Path({ { 1, 1 }, { 1.1, 1 } }), 0,
                                                   MakeTurn(1, false, 0, 9531.543265205653, 0), String()));
    ExpectSameRoute(ReadRoute(XmlOf(exact)), exact);
    // A number that is not finite has no place in a route.
    for (const char* number: { "inf", "-1e999", "nan" })
        EXPECT_EQ(ReadFailure(std::string("<HalvorineRoute distance='") + number + "'/>"), KErrorProjectionOverflow) << number;

    // What route XML does not hold reads back empty or at its default.
    const Route empty(RouteProfile(RouteProfileType::KCar), WebMercator());
    const Route readEmpty = ReadRoute(XmlOf(empty));
    EXPECT_TRUE(readEmpty.Segments().empty());
    EXPECT_EQ(readEmpty.Distance(), 0);
    // Destinations are not written, so they read back empty.
    EXPECT_EQ(read.Segments()[0]->destination.Length(), 0u);
    // The start extension is not written and reads back with its default word.
    EXPECT_EQ(read.StartExtension().firstFeatureInfo.Word(), 0x800u);
    }

TEST(RouteXml, NamesWithLineEndsAndControlCharactersStayReadable)
    {
    Route route(RouteProfile(RouteProfileType::KCar), WebMercator());
    const char16_t name[] = u"Upper\tHigh\nStreet\r\x01 end";
    RouteBuilder(route).AppendSegment(RouteSegment(FeatureInfo(FeatureType(10)), String(name), String(), String(), 1, 1, 0,
                                                   Path({ { 1, 1 }, { 1.001, 1 } }), 0, Turn(), String()));
    const Route read = ReadRoute(XmlOf(route));
    ASSERT_EQ(read.Segments().size(), 1u);
    // The one character XML cannot hold at all becomes the replacement character; the rest stays.
    EXPECT_EQ(read.Segments()[0]->name, String(u"Upper\tHigh\nStreet\r\uFFFD end"));
    }

TEST(RouteXml, NumbersDoNotFollowTheProcessLocale)
    {
    const std::string xml = XmlOf(LondonRoute());
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // setlocale's result may be overwritten by the next call, so the name is copied before
    // switching.
    const std::string saved = previous ? previous : "C";
    // scripts/install-deps.sh makes this locale, whose decimal separator is a comma.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    const std::string inGerman = XmlOf(LondonRoute());
    // Reading under the comma locale is checked inside ResultOf, so the locale is restored before
    // any expectation is reported.
    const uint32_t failure = ResultOf([&] { ExpectSameRoute(ReadRoute(xml), LondonRoute()); });
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(inGerman, xml);
    EXPECT_EQ(failure, 0u);
    // The plain text shows a point as the decimal separator, not a comma.
    EXPECT_NE(xml.find("distance='420.25'"), std::string::npos);
    }

TEST(RouteXml, ElementsOutOfPlaceAreRefused)
    {
    const std::string root = "<HalvorineRoute distance='1' time='2'>";
    const std::string segment = "<segment name='a'>";
    struct Case { const char* what; std::string xml; };
    const Case cases[] =
        {
        { "a root in the root", root + "<HalvorineRoute/></HalvorineRoute>" },
        { "a segment outside the root", "<segment/>" },
        { "a segment in a segment", root + segment + "<segment/></segment></HalvorineRoute>" },
        { "a turn outside a segment", root + "<turn type='left'/></HalvorineRoute>" },
        { "a turn in a turn", root + segment + "<turn><turn/></turn></segment></HalvorineRoute>" },
        { "a point outside a segment", root + "<point lat='1' lon='1'/></HalvorineRoute>" },
        { "a point in a point", root + segment + "<point lat='1' lon='1'><point lat='1' lon='1'/></point></segment></HalvorineRoute>" },
        { "a point without lon", root + segment + "<point lat='1'/></segment></HalvorineRoute>" },
        { "a point without lat", root + segment + "<point lon='1'/></segment></HalvorineRoute>" },
        { "a profile outside the root", "<HalvorineRouteProfile/>" },
        { "a profile in a segment", root + segment + "<HalvorineRouteProfile/></segment></HalvorineRoute>" },
        { "a profile in a profile", root + "<HalvorineRouteProfile><HalvorineRouteProfile/></HalvorineRouteProfile></HalvorineRoute>" },
        };
    for (const Case& c: cases)
        EXPECT_TRUE(IsRefusedContent(ReadFailure(c.xml))) << c.what << ": " << std::hex << ReadFailure(c.xml);

    // Malformed XML gives the parser's own code, at its place.
    EXPECT_EQ(ReadFailure(root + "<segment></HalvorineRoute>"), XmlResult(7, 1, 49));
    }

TEST(RouteXml, WhatTheReaderTakesAndLeaves)
    {
    const Route route = ReadRoute(
        "<?xml version='1.0'?>\n"
        "<HalvorineRoute distance='9' time='8' colour='red'>\n"
        "<HalvorineRouteProfile name='horse'><road type='path' speed='7'/></HalvorineRouteProfile>\n"
        "<note><segment featureinfo='4294967295' section='-2' time='3'>"
        "<turn type='wiggle' continue='no' roundabout='sideways' angle='x' exit='2'><point lat='0' lon='0'/></turn>"
        "<point lat='0' lon='0'/><other/></segment></note>\n"
        "<segment/>\n"
        "</HalvorineRoute>");
    // The unknown root attribute is ignored, and the profile inside the root replaces the route's
    // own, speed for the path road type included.
    EXPECT_EQ(route.Distance(), 9);
    EXPECT_EQ(route.Time(), 8);
    EXPECT_EQ(route.Profile().name, "horse");
    EXPECT_EQ(route.Profile().speed[18], 7);    // path
    // Unknown elements are skipped but their content is still read, so the segment inside the note
    // counts along with the empty one after it.
    ASSERT_EQ(route.Segments().size(), 2u);
    const RouteSegment& first = *route.Segments()[0];
    EXPECT_EQ(first.featureInfo.Word(), 0xFFFFFFFFu);
    EXPECT_EQ(first.section, -2);
    EXPECT_EQ(first.time, 3);
    // Turn values the reader does not know leave the field at its default, while the valid exit of
    // 2 is kept.
    EXPECT_EQ(first.turn.turnType, 0);
    EXPECT_FALSE(first.turn.isContinue);
    EXPECT_EQ(first.turn.roundaboutState, 0);
    EXPECT_EQ(first.turn.turnAngle, 0);
    EXPECT_EQ(first.turn.exitNumber, 2);
    // Both points go to the segment; the route's path does not repeat the second.
    EXPECT_EQ(first.path.Points(), 2u);
    // The two points are both (0, 0), so the route path keeps one.
    EXPECT_EQ(route.Path().Points(), 1u);
    const RouteSegment& second = *route.Segments()[1];
    // A segment without attributes gets feature word 2048, and without a turn element its turn
    // counts as a continue.
    EXPECT_EQ(second.featureInfo.Word(), 2048u);
    EXPECT_TRUE(second.turn.isContinue);
    }

TEST(RouteXml, ARouteFromElsewhereCannotReachOutOrExhaustTheReader)
    {
    // An entity from a file named by the document: the file is never opened, so the value the
    // file gives never appears; either the reference fails or it reads as nothing.
    const TemporaryFile secret("<!ENTITY secret 'leaked'>");
    ASSERT_TRUE(secret.Ok());
    const std::string segment = "<HalvorineRoute><segment name='&secret;'/></HalvorineRoute>";
    for (const std::string& prologue: { "<!DOCTYPE HalvorineRoute SYSTEM '" + secret.Path() + "'>",
                                        "<!DOCTYPE HalvorineRoute [<!ENTITY % ext SYSTEM '" + secret.Path() + "'> %ext;]>" })
        {
        uint32_t failure = 0;
        String name;
        try
            {
            const Route route = ReadRoute(prologue + segment);
            name = route.Segments().at(0)->name;
            }
        catch (const Result& result)
            {
            failure = result;
            }
        // Either an XML error is thrown or the name reads empty; the entity's value must never
        // appear.
        EXPECT_TRUE(failure ? failure >= KFirstXmlResult && failure <= KLastXmlResult : name.Length() == 0) << prologue;
        }
    // An external entity in an attribute value is not well formed.
    EXPECT_GE(ReadFailure("<!DOCTYPE HalvorineRoute [<!ENTITY x SYSTEM '" + secret.Path() + "'>]>"
                          "<HalvorineRoute><segment name='&x;'/></HalvorineRoute>"), KFirstXmlResult);

    // Entities that expand to a billion names fail at the parser's limit, at once.
    std::string laughs = "<!DOCTYPE HalvorineRoute [<!ENTITY l0 'lol'>";
    for (int i = 1; i < 10; i++)
        laughs += "<!ENTITY l" + std::to_string(i) + " '" + [&] { std::string s; for (int j = 0; j < 10; j++) s += "&l" + std::to_string(i - 1) + ";"; return s; }() + "'>";
    laughs += "]><HalvorineRoute><segment name='&l9;'/></HalvorineRoute>";
    EXPECT_GE(ReadFailure(laughs), KFirstXmlResult);

    // Nesting far deeper than any route is refused; as deep as a route goes is read.
    auto nested = [](int aDepth)
        {
        std::string text = "<HalvorineRoute>";
        for (int i = 0; i < aDepth; i++)
            text += "<x>";
        for (int i = 0; i < aDepth; i++)
            text += "</x>";
        return text + "</HalvorineRoute>";
        };
    // Two hundred levels of unknown elements read without error, while a hundred thousand are
    // refused as content.
    EXPECT_EQ(ReadFailure(nested(200)), KErrorNone);
    EXPECT_TRUE(IsRefusedContent(ReadFailure(nested(100000))));
    }

TEST(RouteXml, ARouteWithoutAProjectionLeavesNoPointUnsettled)
    {
    // Points are in degrees in the document: without a projection there is no converting them,
    // so writers write nothing and the reader gives no route.
    const Route unprojected = LondonRoute(nullptr);
    MemoryOutputStream out;
    EXPECT_EQ(unprojected.WriteAsXml(out), KErrorNoProjection);
    EXPECT_EQ(unprojected.WriteAsGpx(out), KErrorNoProjection);
    EXPECT_TRUE(out.Data().empty());
    EXPECT_EQ(ReadFailure(XmlOf(LondonRoute()), nullptr), KErrorNoProjection);
    Result error;
    // A geometry is still returned, though it cannot be in degrees, and the error tells why.
    EXPECT_NE(unprojected.GeometryInDegrees(error), nullptr);
    EXPECT_EQ(error, KErrorNoProjection);

    // A route without points needs no projection, even when it has segments.
    const Route empty(RouteProfile(RouteProfileType::KCar), nullptr);
    EXPECT_EQ(ReadRoute(XmlOf(empty), nullptr).Segments().size(), 0u);
    // The GPX of a route without points has an empty route element.
    EXPECT_NE(GpxOf(empty).find("<rte>\n</rte>"), std::string::npos);
    // Segments without points need no projection, either to read or to write again.
    const Route pointless = ReadRoute("<HalvorineRoute><segment name='a'/><segment name='b'/></HalvorineRoute>", nullptr);
    EXPECT_EQ(ReadRoute(XmlOf(pointless), nullptr).Segments().size(), 2u);
    }

TEST(RouteXml, APositionBeyondTheMapIsRefused)
    {
    // A latitude this near the pole, or one far beyond it, projects past the map's range; -1e400
    // overflows to negative infinity.
    for (const char* lat: { "89.9999999", "1e300", "-1e400" })
        EXPECT_EQ(ReadFailure(std::string("<HalvorineRoute><segment><point lat='") + lat + "' lon='0'/></segment></HalvorineRoute>"),
                  KErrorProjectionOverflow) << lat;
    }

TEST(RouteGpx, HoldsThePathOnceWhateverTheSegments)
    {
    const Route route = LondonRoute();
    const std::string gpx = GpxOf(route);
    // The text must begin with the GPX 1.1 root and open the one route element at once.
    EXPECT_EQ(gpx.rfind("<gpx creator='Halvorine' version='1.1' xmlns='http://www.topografix.com/GPX/1/1' "
                        "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                        "xsi:schemaLocation='http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd'>\n<rte>\n", 0), 0u);
    // Each point of the route's path appears once, in order, with no repeats at segment joins.
    EXPECT_EQ(RoutePointsOf(gpx).size(), route.Path().Points());
    EXPECT_EQ(route.Path().Points(), 5u);

    // The engine's own GPX reader finds the same points.
    CGpxData data;
    FileLocation location;
    ReadGpx(data, *WebMercator(), gpx, location);
    ASSERT_EQ(data.routes.size(), 1u);
    // The engine's GPX reader gives back exactly the same integer map points, so the written
    // degrees are precise enough to invert to them.
    EXPECT_EQ(data.routes[0].points, route.Path().PointVector());
    EXPECT_EQ(data.routes[0].name.Length(), 0u);
    }

TEST(RouteGpx, IsReadByGpsBabelAndGpxpy)
    {
    const Route route = LondonRoute();
    const TemporaryFile file(GpxOf(route));
    ASSERT_TRUE(file.Ok());
    const std::vector<Point2<double>> expected = RoutePointsOf(GpxOf(route));
    ASSERT_EQ(expected.size(), route.Path().Points());
    for (size_t i = 0; i < expected.size(); i++)
        {
        const Point& p = route.Path().PointVector()[i];
        const Point2<double> exact = WebMercator()->Inverse(Point2<double>(p.x, p.y));
        // The written degrees agree with the exact inverse projection of each map point to within
        // 1e-8.
        EXPECT_NEAR(expected[i].x, exact.x, 1e-8) << i;
        EXPECT_NEAR(expected[i].y, exact.y, 1e-8) << i;
        }

    // gpsbabel writes the routes it read as GPX again, with nine decimals; points without a name
    // get one it makes up from their number.
    int status = -1;
    // gpsbabel must accept the file, reading routes only and writing GPX to standard output with
    // errors merged in, so a failure shows its messages.
    const std::string babel = RunCommand("gpsbabel -r -i gpx -f '" + file.Path() + "' -o gpx -F - 2>&1", &status);
    ASSERT_EQ(status, 0) << babel;
    const std::vector<Point2<double>> theirs = RoutePointsOf(babel);
    ASSERT_EQ(theirs.size(), expected.size()) << babel;
    for (size_t i = 0; i < expected.size(); i++)
        {
        EXPECT_NEAR(theirs[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(theirs[i].y, expected[i].y, 1e-9) << i;
        }
    const std::regex names("<name>([^<]*)</name>");
    std::vector<std::string> babelNames;
    for (auto i = std::sregex_iterator(babel.begin(), babel.end(), names); i != std::sregex_iterator(); ++i)
        babelNames.push_back((*i)[1]);
    // gpsbabel makes up one name per point, numbered from 1, for the five unnamed points.
    EXPECT_EQ(babelNames, (std::vector<std::string> { "RPT001", "RPT002", "RPT003", "RPT004", "RPT005" }));

    // gpxpy, the Debian package, run by the system's Python.
    const TemporaryFile script(
        "import sys, gpxpy\n"
        "gpx = gpxpy.parse(open(sys.argv[1]))\n"
        "print(len(gpx.routes), len(gpx.tracks), len(gpx.waypoints), gpx.creator, gpx.version)\n"
        "for route in gpx.routes:\n"
        "    print(route.name)\n"
        "    for p in route.points:\n"
        "        print(repr(p.longitude), repr(p.latitude), p.name)\n");
    // The script prints the counts of routes, tracks and waypoints, then the creator and version.
    // It then prints the route's name and, for each point, its longitude, latitude and name.
    const std::string python = RunCommand("/usr/bin/python3 '" + script.Path() + "' '" + file.Path() + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << python;
    std::istringstream lines(python);
    std::string line;
    std::getline(lines, line);
    // Exactly one route and no tracks or waypoints, with the creator and version as written.
    EXPECT_EQ(line, "1 0 0 Halvorine 1.1");
    std::getline(lines, line);
    // No name is written for the route, and none for its points.
    EXPECT_EQ(line, "None");
    for (size_t i = 0; i < expected.size(); i++)
        {
        double longitude = 0;
        double latitude = 0;
        std::string name;
        ASSERT_TRUE(lines >> longitude >> latitude >> name) << python;
        // gpxpy reads the numbers as written, to the last bit.
        EXPECT_EQ(longitude, expected[i].x) << i;
        EXPECT_EQ(latitude, expected[i].y) << i;
        EXPECT_EQ(name, "None") << i;
        }
    }
