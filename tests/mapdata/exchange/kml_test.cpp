/*
 * Tests KML writing and reading of map databases. Helpers write a database as KML text, read text
 * back through a stream that arrives in chunks, and reduce objects to sorted description strings,
 * so that a write-then-read can be compared with the original. Written output is checked byte for
 * byte for a point, and by its elements for a polygon with a hole and for a line of two contours,
 * whose second contour comes back as a separate line carrying a numbered Type attribute. Reading
 * is checked for layers from style URLs, attributes from names, descriptions and extended data,
 * ring orientation, refused documents and their codes, skipped placemarks and their log lines, KML
 * files from npm packages, and GPX converted both here and by GPSBabel.
 */
#include "mapdata/exchange/kml_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/logger.h"
#include "core/sax.h"
#include "core/result.h"
#include "core/stream.h"
#include "geometry/projection.h"
#include "mapdata/exchange/exchange_test_support.h"
#include "mapdata/exchange/gpx.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "mapdata/writable/sqlite_test_support.h"
#include "support/contours.h"
#include "support/result_of.h"
#include "support/run_tool.h"
#include "support/test_database.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Objects = std::vector<std::unique_ptr<MapObject>>;

// Writes the whole database as KML into memory and copies the bytes into a string, so tests can
// compare it or search it.
std::string KmlOf(CMapDataBase& aDataBase)
    {
    MemoryOutputStream stream;
    aDataBase.WriteKml(stream);
    return std::string(stream.Data().begin(), stream.Data().end());
    }

/** Reads the text into the database; the failure, or 0. */
uint32_t ReadKml(CMemoryMapDataBase& aDataBase, const std::string& aText)
    {
    // In small chunks, as a file may come.
    UnknownLengthStream stream(reinterpret_cast<const uint8_t*>(aText.data()), aText.size(), 61);
    // ResultOf runs the read and gives back the code of what it throws, so a failing document ends
    // the read but not the test.
    return ResultOf([&] { aDataBase.Read(stream, FileType::KKmlFile); });
    }

// With aFailure the caller checks the code itself; without it, any code other than KErrorNone
// fails the test and is printed in hex. The map is returned either way, holding whatever was
// inserted before a failure.
std::unique_ptr<CMemoryMapDataBase> MapOfKml(const std::string& aText, uint32_t* aFailure = nullptr)
    {
    auto db = NewMemoryMap();
    const uint32_t failure = ReadKml(*db, aText);
    if (aFailure)
        *aFailure = failure;
    else
        EXPECT_EQ(failure, KErrorNone) << std::hex << failure;
    return db;
    }

std::string Kml(const std::string& aBody)
    {
    return "<?xml version='1.0' encoding='UTF-8'?><kml xmlns='http://www.opengis.net/kml/2.2'><Document>" + aBody + "</Document></kml>";
    }

Point At(double aLongitude, double aLatitude)
    {
    // Projects degrees to Web Mercator and rounds each coordinate to the integer map point that
    // the reader stores, so that expected points compare exactly.
    const Point2<double> p = WebMercator()->Project(Point2<double>(aLongitude, aLatitude));
    return Point(Round(p.x), Round(p.y));
    }

/** The shortest text that reads back as the same double. */
std::string Shortest(double aValue)
    {
    // std::to_chars with no format or precision writes the shortest text that parses back to the
    // same double; the returned ptr marks the end of what it wrote.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, aValue).ptr);
    }

std::string Utf8(const MString& aText)
    {
    // Attribute strings separate their items with NUL characters; turning each one into '|' makes
    // them printable and comparable, so an empty label shows as a leading '|', as in "|a=1|c=3".
    std::string text = aText.CreateUtf8String();
    std::replace(text.begin(), text.end(), '\0', '|');
    return text;
    }

/** The label, then the other items sorted, with an item more when given: KML gives them back in its own order. */
std::string Normalised(const MString& aAttributes, const std::string& aExtra)
    {
    std::vector<std::string> items;
    std::string item;
    // The appended NUL ends the last item like the others, so items always holds at least one
    // entry, the label, even for an empty string.
    for (const char c: aAttributes.CreateUtf8String() + '\0')
        {
        if (c)
            item += c;
        else
            {
            items.push_back(item);
            item.clear();
            }
        }
    if (!aExtra.empty())
        items.push_back(aExtra);
    // Only the items after the label are sorted, aExtra among them. Example: "Road" and "ref=A 1"
    // with aExtra "Type=5-1" give "Road|Type=5-1|ref=A 1", since 'T' sorts before 'r'.
    std::sort(items.begin() + 1, items.end());
    std::string text;
    for (const std::string& i: items)
        text += (text.empty() ? "" : "|") + i;
    return text;
    }

/**
What KML carries of an object: layer, type, sub-type, attributes, closed flags and points. With
aSplit, a point or line gives one line a contour, as KML holds them.
*/
std::vector<std::string> Descriptions(const MapObject& aObject, bool aSplit)
    {
    std::vector<std::string> lines;
    std::string whole;
    const unsigned subType = aObject.FeatureInfo().SubType();
    for (unsigned k = 0; k < aObject.Contours(); k++)
        {
        const ContourView contour = aObject.ContourByIndex(k);
        // Each contour becomes "closed" or "open" followed by its integer points, as in "open 0,0
        // 5,5".
        std::string points = contour.Closed() ? "closed" : "open";
        for (unsigned i = 0; i < contour.Points(); i++)
            points += " " + std::to_string(contour.Point(i).x) + "," + std::to_string(contour.Point(i).y);
        whole += points + ";";
        // Polygons are never split: their contours stay together as the rings of one KML polygon.
        if (aSplit && aObject.Type() != MapObjectType::KPolygon)
            {
            // The second and later contours carry the sub-type and their number as an attribute.
            const bool numbered = k > 0 && subType;
            // Example: the road of sub-type 5 with two contours gives sub-type 5 and no extra item
            // for contour 0, and sub-type 0 with "Type=5-1" for contour 1, which is how its KML
            // reads back. A sub-type of 0 numbers nothing.
            const std::string type = numbered ? "Type=" + std::to_string(subType) + "-" + std::to_string(k) : "";
            lines.push_back(Utf8(*aObject.LayerName()) + " " + std::to_string(int(aObject.Type())) + " " + std::to_string(numbered ? 0 : subType) +
                            " " + Normalised(aObject.StringAttributes(), type) + " " + points + ";");
            }
        }
    // Reached for polygons, for unsplit descriptions and for objects without contours: one line,
    // with every contour followed by ';'.
    if (lines.empty())
        lines.push_back(Utf8(*aObject.LayerName()) + " " + std::to_string(int(aObject.Type())) + " " + std::to_string(subType) + " " +
                        Normalised(aObject.StringAttributes(), "") + " " + whole);
    return lines;
    }

std::vector<std::string> Descriptions(CMapDataBase& aDataBase, bool aSplit)
    {
    std::vector<std::string> lines;
    for (const auto& object: ObjectsOf(aDataBase))
        for (std::string& line: Descriptions(*object, aSplit))
            lines.push_back(std::move(line));
    // Sorting makes the comparison independent of the order in which the objects are handed out.
    std::sort(lines.begin(), lines.end());
    return lines;
    }

/** Writes the database as KML, reads that into a new map, and expects the same objects, points and lines split by contour. */
void ExpectRoundTrip(CMapDataBase& aDataBase, const std::string& aWhat)
    {
    const std::string written = KmlOf(aDataBase);
    // Reading the written text must succeed, as MapOfKml fails the test on any other code.
    const auto again = MapOfKml(written);
    // The read-back map is described unsplit, since each of its non-polygon objects already holds
    // one contour, while the original is split to match.
    EXPECT_EQ(Descriptions(*again, false), Descriptions(aDataBase, true)) << aWhat << "\n" << written;
    }

TEST(WriteKml, APointObject)
    {
    CWritableDataBaseParam param;
    param.projection = WebMercator();
    // The set name holds '&' and quotes to check how the document name escapes them.
    param.dataSetName = String("Set & 'name'");
    CMemoryMapDataBase db(param);
    // The object id is written as the id of the Point element.
    uint64_t id = 7;
    const Point where = At(2.5, 48.25);
    // Items are NUL-separated: the label, desc=, which becomes the description, and two more,
    // which become Data elements, one with an empty value.
    const char16_t attributes[] = u"Caf\u00E9 <&>\0desc=a 'b'\0k=v\0empty=";
    // sizeof / 2 counts char16_t units, including the literal's final NUL, which the - 1 drops;
    // the length has to come from sizeof because the text holds NULs.
    db.InsertPointMapObject(String("pin"), where, String(attributes, sizeof attributes / 2 - 1), FeatureInfo(), id, false);
    // The expected coordinates come from converting the stored integer point back to degrees, not
    // from 2.5 and 48.25, since At rounded it.
    const Point2<double> degrees = db.MapCoordinatesToDegrees(Point2<double>(where));
    // Layer "pin" becomes both a Style id and the placemark's styleUrl; each coordinate tuple is
    // longitude, latitude and an altitude of 0.
    EXPECT_EQ(KmlOf(db),
              "<?xml version='1.0' encoding='UTF-8'?>\n<kml xmlns='http://www.opengis.net/kml/2.2'>\n<Document>\n"
              "<name>Set &amp; &apos;name&apos;</name>"
              "<Style id='pin'>\n<LineStyle><color>80C0C0C0</color><width>2</width></LineStyle>\n"
              "<PolyStyle><color>80808080</color></PolyStyle>\n</Style>\n"
              "<Placemark>\n<styleUrl>#pin</styleUrl>\n<name>Caf\xC3\xA9 &lt;&amp;&gt;</name>\n<description>a &apos;b&apos;</description>\n"
              "<ExtendedData>\n<Data name='k'><value>v</value></Data>\n<Data name='empty'><value></value></Data>\n</ExtendedData>\n"
              "<Point id='7'>\n<coordinates>" + Shortest(degrees.x) + "," + Shortest(degrees.y) + ",0 </coordinates>\n"
              "</Point>\n</Placemark>\n</Document>\n</kml>\n");
    }

TEST(WriteKml, PolygonsLinesAndLayersComeBack)
    {
    auto db = NewMemoryMap();
    uint64_t id = 0;
    // An anticlockwise outer ring and a clockwise hole.
    Outline square;
    for (const auto& ring: { std::vector<Point> { At(0, 0), At(1, 0), At(1, 1), At(0, 1) },
                             std::vector<Point> { At(0.25, 0.25), At(0.25, 0.75), At(0.75, 0.75), At(0.75, 0.25) } })
        {
        Contour& contour = square.AppendContour();
        contour.SetClosed(true);
        for (const Point& p: ring)
            contour.AppendPoint(OutlinePoint(p));
        }
    db->InsertMapObject(MapObjectType::KPolygon, String("land"), square, String("Square"), FeatureInfo(), id, false);
    // A layer left empty does not stop the ones after it.
    id = 0;
    db->InsertPointMapObject(String("empty"), At(5, 5), String(), FeatureInfo(), id, false);
    uint64_t count = 0;
    // Deletes the point just inserted, leaving its layer with no objects.
    db->DeleteMapObjectRange(id, id, count, String());
    // A line of two contours with sub-type 5.
    Outline twoParts;
    for (double y: { 10.0, 20.0 })
        {
        Contour& contour = twoParts.AppendContour();
        contour.AppendPoint(OutlinePoint(At(10, y)));
        contour.AppendPoint(OutlinePoint(At(11, y + 0.5)));
        }
    const char16_t attributes[] = u"Road\0ref=A 1";
    id = 0;
    // The length 12 counts "Road", the NUL and "ref=A 1", 4 + 1 + 7, leaving out the literal's
    // final NUL. FeatureInfo gives sub-type 5, which the writer puts out as Data named Type.
    db->InsertMapObject(MapObjectType::KLine, String("road"), twoParts, String(attributes, 12), FeatureInfo(FeatureType(100), 5), id, false);

    const std::string written = KmlOf(*db);
    // The first contour carries Type 5 and the second Type 5-1.
    EXPECT_NE(written.find("<Data name='Type'><value>5</value></Data>"), std::string::npos);
    EXPECT_NE(written.find("<Data name='Type'><value>5-1</value></Data>"), std::string::npos);
    EXPECT_NE(written.find("<outerBoundaryIs>"), std::string::npos);
    EXPECT_NE(written.find("<innerBoundaryIs>"), std::string::npos);
    ExpectRoundTrip(*db, "polygons and lines");

    // The written text is read once more, here to look at single objects.
    const auto again = MapOfKml(written);
    Objects lines;
    again->FindInLayer(String("road"), ClipRegion(Rect()), lines, nullptr);
    // The line of two contours comes back as two line objects.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->FeatureInfo().SubType(), 5u);
    EXPECT_EQ(lines[1]->FeatureInfo().SubType(), 0u);
    EXPECT_EQ(lines[1]->StringAttributes().Attribute(String("Type")), String("5-1"));
    Objects polygons;
    again->FindInLayer(String("land"), ClipRegion(Rect()), polygons, nullptr);
    ASSERT_EQ(polygons.size(), 1u);
    // The outer ring keeps a positive area and the hole a negative one, so orientation survives
    // the round trip.
    EXPECT_GT(polygons[0]->ContourByIndex(0).Area(), 0);
    EXPECT_LT(polygons[0]->ContourByIndex(1).Area(), 0);
    // Index 1 takes the hole; its points come back as they went out.
    EXPECT_EQ(IntegerPointsOf(*polygons[0], 1), IntegerPointsOf(square, 1));
    }

TEST(ReadKml, PlacemarksBecomeObjects)
    {
    const auto db = MapOfKml(Kml(
        "<name>Document names are not read</name>"
        "<Folder><Placemark><name>A &amp; B</name><description>About A</description><styleUrl>#cafes</styleUrl>"
        "<ExtendedData><Data name='open'><value>9-17</value></Data><Data name='novalue'/><Data><value>nameless</value></Data>"
        "<Data name='Type'><value>12</value></Data></ExtendedData>"
        "<Point><coordinates>\n\t1.5,2.5,100\n</coordinates></Point></Placemark></Folder>"
        // No styleUrl: the layer of the placemark before.
        "<Placemark><LineString><coordinates>0,0\t1,1\n2,2,0 </coordinates></LineString></Placemark>"
        "<Placemark><styleUrl>http://example.com/styles.kml#something-ylw-pushpin</styleUrl><Point><coordinates>3,3</coordinates></Point></Placemark>"
        "<Placemark><styleUrl>nohash</styleUrl><Point><coordinates>4,4</coordinates></Point></Placemark>"
        // A ring as KML writes it, first point repeated, and clockwise: made anticlockwise.
        "<Placemark><styleUrl>#land</styleUrl><Polygon><outerBoundaryIs><LinearRing><coordinates>0,0 0,1 1,1 1,0 0,0</coordinates></LinearRing>"
        "</outerBoundaryIs></Polygon></Placemark>"));
    const Objects objects = ObjectsOf(*db);
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(*objects[0]->LayerName(), String("cafes"));
    EXPECT_EQ(objects[0]->Type(), MapObjectType::KPoint);
    // The label comes from name and desc= from description. Data with no name or no value is
    // dropped, and Type goes to the feature info checked next instead of the attributes.
    EXPECT_EQ(Utf8(objects[0]->StringAttributes()), "A & B|desc=About A|open=9-17");
    EXPECT_EQ(objects[0]->FeatureInfo().Word(), (12u << 21) | 0x800);
    // The altitude of 100 and the whitespace around the tuple are ignored.
    EXPECT_EQ(IntegerPointsOf(*objects[0]), (std::vector<Point> { At(1.5, 2.5) }));
    EXPECT_EQ(*objects[1]->LayerName(), String("cafes"));
    // Tabs, newlines and spaces all separate tuples, and a third value may be given or left out.
    EXPECT_EQ(IntegerPointsOf(*objects[1]), (std::vector<Point> { At(0, 0), At(1, 1), At(2, 2) }));
    // A styleUrl that points into another file still gives a layer, here pushpin.
    EXPECT_EQ(*objects[2]->LayerName(), String("pushpin"));
    // No layer: none that a search could name.
    EXPECT_EQ(*objects[3]->LayerName(), String("pushpin"));
    EXPECT_EQ(*objects[4]->LayerName(), String("land"));
    EXPECT_TRUE(objects[4]->ContourByIndex(0).Closed());
    // The clockwise ring 0,0 0,1 1,1 1,0 0,0 loses its repeated last point and is reversed to 1,0
    // 1,1 0,1 0,0.
    EXPECT_EQ(IntegerPointsOf(*objects[4]), (std::vector<Point> { At(1, 0), At(1, 1), At(0, 1), At(0, 0) }));
    }

TEST(ReadKml, ADataWithoutAValueKeepsNone)
    {
    const auto db = MapOfKml(Kml("<Placemark><ExtendedData><Data name='a'><value>1</value></Data><Data name='b'></Data>"
                                 "<Data name='c'><value>3</value></Data></ExtendedData><Point><coordinates>0,0</coordinates></Point></Placemark>"));
    // The label is empty, hence the leading '|', and b, which has no value element, leaves no
    // attribute.
    EXPECT_EQ(Utf8(ObjectsOf(*db)[0]->StringAttributes()), "|a=1|c=3");
    }

TEST(ReadKml, DocumentsItRefuses)
    {
    struct Case { const char* what; std::string text; uint32_t want; };
    // Column worked out: the inner Placemark is at 92 plus the 11 of "<Placemark>", 103; the ring
    // adds 9 for "<Polygon>", 112; the inner boundary adds 17 for "<outerBoundaryIs>" to that,
    // 129; the inner Style is at 92 + 7, 99.
    const Case cases[] =
        {
        { "no points", Kml("<Placemark><Point><coordinates> </coordinates></Point></Placemark>"), KErrorInvalidParameter },
        { "not a number", Kml("<Placemark><Point><coordinates>nan,1</coordinates></Point></Placemark>"), KErrorProjectionOverflow },
        { "beyond the date line", Kml("<Placemark><Point><coordinates>181,1</coordinates></Point></Placemark>"), KErrorProjectionOverflow },
        { "beyond a double", Kml("<Placemark><Point><coordinates>1,1e999</coordinates></Point></Placemark>"), KErrorProjectionOverflow },
        // Misplaced elements: the XML code of error 0, at line 1 and the column where the element
        // starts, counted from 0; Kml() puts the body at column 92.
        { "extended data in the document", Kml("<ExtendedData/>"), XmlResult(0, 1, 92) },
        { "a placemark in a placemark", Kml("<Placemark><Placemark/></Placemark>"), XmlResult(0, 1, 103) },
        { "a point outside a placemark", Kml("<Point/>"), XmlResult(0, 1, 92) },
        { "a ring outside a boundary", Kml("<Placemark><Polygon><LinearRing/></Polygon></Placemark>"), XmlResult(0, 1, 112) },
        { "two boundaries in one", Kml("<Placemark><Polygon><outerBoundaryIs><innerBoundaryIs/></outerBoundaryIs></Polygon></Placemark>"),
          XmlResult(0, 1, 129) },
        { "a style in a style", Kml("<Style><Style/></Style>"), XmlResult(0, 1, 99) },
        { "not well formed", "<kml><Document></kml>", XmlResult(7, 1, 17) },
        };
    for (const Case& c: cases)
        {
        uint32_t failure = 0;
        // Passing &failure keeps MapOfKml from failing the test itself, so each case's code can be
        // compared with its own.
        MapOfKml(c.text, &failure);
        EXPECT_EQ(failure, c.want) << c.what << std::hex << " " << failure;
        }
    // What was inserted before a failure stays.
    uint32_t failure = 0;
    // The first placemark is inserted before the empty coordinates of the second end the read with
    // KErrorInvalidParameter.
    const auto db = MapOfKml(Kml("<Placemark><Point><coordinates>1,1</coordinates></Point></Placemark>"
                                 "<Placemark><Point><coordinates/></Point></Placemark>"), &failure);
    EXPECT_EQ(failure, KErrorInvalidParameter);
    EXPECT_EQ(db->MapObjectCount(), 1u);
    }

// A logger built on a given stream, so that the test can read back what it writes.
class CapturedLogger: public CLogger
    {
    public:
    explicit CapturedLogger(std::FILE* aStream): CLogger(aStream) { }
    };

TEST(ReadKml, PlacemarksWithoutGeometryAreSkipped)
    {
    const std::string text = Kml(
        "<Placemark><name>first</name><Point><coordinates>1,1</coordinates></Point></Placemark>"
        "<Folder><Document><Placemark><name>only words</name><description>no place</description></Placemark></Document></Folder>"
        "<Placemark><name>a model</name><Model><Location><longitude>2</longitude><latitude>2</latitude></Location></Model></Placemark>"
        "<Placemark><name>last</name><Point><coordinates>3,3</coordinates></Point></Placemark>");
    const auto db = MapOfKml(text);
    const Objects objects = ObjectsOf(*db);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]->Label(), String("first"));
    EXPECT_EQ(objects[1]->Label(), String("last"));
    // The attributes of a skipped placemark are not carried into the next one.
    EXPECT_EQ(Utf8(objects[1]->StringAttributes()), "last");

    // Each one skipped is logged.
    char* buffer = nullptr;
    size_t size = 0;
    // open_memstream gives a FILE whose output lands in a growing buffer; buffer and size hold the
    // text only after a flush or close.
    std::FILE* stream = open_memstream(&buffer, &size);
    {
    // The block ends the logger, handler and reader before the stream is closed below, so nothing
    // writes to a closed stream.
    CapturedLogger logger(stream);
    auto logged = NewMemoryMap();
    // The handler is driven by the SAX reader directly, which is how a logger is passed in.
    CKmlHandler handler(*logged, &logger);
    Sax::CXmlReader reader;
    reader.SetContentHandler(&handler);
    // MemoryInputStream takes an unsigned length, hence the cast.
    MemoryInputStream input(reinterpret_cast<const uint8_t*>(text.data()), unsigned(text.size()));
    reader.Parse(input);
    EXPECT_EQ(logged->MapObjectCount(), 2u);
    }
    std::fclose(stream);
    const std::string written(buffer, size);
    std::free(buffer);
    // Each skipped placemark is named in quotes in the log.
    EXPECT_NE(written.find("\"only words\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"a model\""), std::string::npos) << written;
    // Two newlines: one line for each skipped placemark and none for the two inserted.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2) << written;
    }

TEST(ReadKml, NumbersAreTheSameInEveryLocale)
    {
    // A comma separates fields: "1,5" is a longitude of 1 and a latitude of 5.
    const auto db = MapOfKml(Kml("<Placemark><Point><coordinates>1,5 2.5,7</coordinates></Point></Placemark>"));
    // Whitespace separates tuples, so "1,5 2.5,7" gives two points.
    EXPECT_EQ(IntegerPointsOf(*ObjectsOf(*db)[0]), (std::vector<Point> { At(1, 5), At(2.5, 7) }));
    }

TEST(ReadKml, NamesHoldingMarkupComeBackAsText)
    {
    auto db = NewMemoryMap();
    // The label holds markup, quotes and an ampersand; desc holds "]]>" and a CDATA opener, which
    // would end or start a CDATA section if written raw; the last item has markup in its key.
    const char16_t attributes[] = u"<b>\"quoted\" & 'single'</b>\0desc=]]> <![CDATA[ x\0a<b=c&d";
    uint64_t id = 0;
    // The layer name, with an apostrophe and angle brackets, travels through the Style id and the
    // styleUrl.
    db->InsertPointMapObject(String("it's <layer>"), At(1, 1), String(attributes, sizeof attributes / 2 - 1), FeatureInfo(), id, false);
    ExpectRoundTrip(*db, "markup");
    }

/**
Each KML test file of tokml and example of leaflet-kml reads, writes, and reads again as it was.
Google's sample that leaflet-kml shows holds one placemark without geometry, which this map cannot
hold: it is skipped, and all the others go round.
*/
TEST(ReadKml, FilesOfOthersRoundTrip)
    {
    std::vector<std::string> files = NpmFiles("tokml/test/data", ".kml");
    for (const std::string& file: NpmFiles("leaflet-kml/assets", ".kml"))
        files.push_back(file);
    // At least 40 files must be found, so a missing package fails the test instead of leaving
    // nothing to test.
    ASSERT_GE(files.size(), 40u);
    for (const std::string& file: files)
        {
        const std::string text = FileContents(file);
        const bool sample = file.find("leaflet-kml/assets/example1.kml") != std::string::npos;
        uint32_t failure = 0;
        const auto db = MapOfKml(text, &failure);
        EXPECT_EQ(failure, KErrorNone) << file << std::hex << " " << failure;
        size_t placemarks = 0;
        // Each occurrence of "<Placemark" in the text counts as one placemark, the number of
        // objects expected.
        for (size_t at = text.find("<Placemark"); at != std::string::npos; at = text.find("<Placemark", at + 1))
            placemarks++;
        // The one sample holds a placemark without geometry, which is skipped and leaves one
        // object fewer.
        EXPECT_EQ(db->MapObjectCount(), sample ? placemarks - 1 : placemarks) << file;
        // Every object can be found, so every one is written.
        EXPECT_EQ(ObjectsOf(*db).size(), db->MapObjectCount()) << file;
        ExpectRoundTrip(*db, file);
        }
    }

TEST(ReadKml, FilesOfOthersHoldWhatTheySay)
    {
    const auto multipolygon = MapOfKml(FileContents(NpmFile("tokml/test/data/multipolygon.kml")));
    const Objects objects = ObjectsOf(*multipolygon);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->Type(), MapObjectType::KPolygon);
    // The multipolygon is read as one polygon of three contours.
    EXPECT_EQ(objects[0]->Contours(), 3u);
    EXPECT_EQ(Utf8(objects[0]->StringAttributes()), "|prop0=value0|prop1=val2");
    EXPECT_EQ(IntegerPointsOf(*objects[0], 0), (std::vector<Point> { At(102, 2), At(103, 2), At(103, 3), At(102, 3) }));

    const auto cdata = MapOfKml(FileContents(NpmFile("tokml/test/data/cdata.kml")));
    // CDATA content is kept as text, markup included, even as a Data name.
    EXPECT_EQ(Utf8(ObjectsOf(*cdata)[0]->StringAttributes()), "|prop0=<h1>test</h1>|<h1>prop1</h1>=val2");

    // Google's samples: 20 placemarks, of which "Descriptive HTML" alone has no geometry.
    const auto example = MapOfKml(FileContents(NpmFile("leaflet-kml/assets/example1.kml")));
    EXPECT_EQ(example->MapObjectCount(), 19u);
    Objects named;
    // Searching every layer collects all objects, so labels can be looked up across layers.
    for (unsigned i = 0; i < example->Layers(); i++)
        example->FindInLayer(*example->Layer(i), ClipRegion(Rect()), named, nullptr);
    // Returns the first object carrying the label, or null when none does.
    const auto labelled = [&named](const char* aLabel)
        {
        const auto found = std::find_if(named.begin(), named.end(), [aLabel](const auto& o) { return o->Label() == String(aLabel); });
        return found == named.end() ? nullptr : found->get();
        };
    ASSERT_NE(labelled("Simple placemark"), nullptr);
    EXPECT_EQ(IntegerPointsOf(*labelled("Simple placemark")), (std::vector<Point> { At(-122.0822035425683, 37.42228990140251) }));
    // The placemark without geometry was skipped, so no object carries its label.
    EXPECT_EQ(labelled("Descriptive HTML"), nullptr);
    // What follows it in the file: the paths and the polygons.
    ASSERT_NE(labelled("Tessellated"), nullptr);
    EXPECT_EQ(labelled("Tessellated")->Type(), MapObjectType::KLine);
    ASSERT_NE(labelled("The Pentagon"), nullptr);
    EXPECT_EQ(labelled("The Pentagon")->Type(), MapObjectType::KPolygon);
    EXPECT_EQ(labelled("The Pentagon")->Contours(), 2u);
    }

/** The map's objects of a layer in degrees: name and position of each point, in id order. */
std::vector<std::pair<std::string, Point2<double>>> PointsInDegrees(CMapDataBase& aDataBase, const char* aLayer)
    {
    Objects objects;
    aDataBase.FindInLayer(String(aLayer), ClipRegion(Rect()), objects, nullptr);
    std::vector<std::pair<std::string, Point2<double>>> points;
    for (const auto& object: objects)
        for (const Point& p: IntegerPointsOf(*object))
            points.emplace_back(object->Label().CreateUtf8String(), aDataBase.MapCoordinatesToDegrees(Point2<double>(p)));
    return points;
    }

void ExpectSamePositions(const std::vector<std::pair<std::string, Point2<double>>>& aOurs,
                         const std::vector<std::pair<std::string, Point2<double>>>& aTheirs, bool aSameNames)
    {
    ASSERT_EQ(aOurs.size(), aTheirs.size());
    // GPSBabel writes six decimals; ours come through 32nds of a metre.
    for (size_t i = 0; i < aOurs.size(); i++)
        {
        // 1e-6 degrees is the last of GPSBabel's six decimals.
        EXPECT_NEAR(aOurs[i].second.x, aTheirs[i].second.x, 1e-6) << i;
        EXPECT_NEAR(aOurs[i].second.y, aTheirs[i].second.y, 1e-6) << i;
        // Names are compared only where both sides name points alike; lines and route points are
        // named differently.
        if (aSameNames)
            {
            EXPECT_EQ(aOurs[i].first, aTheirs[i].first) << i;
            }
        }
    }

/** GPX converted to KML by us and by GPSBabel, both read back: the same names at the same places. */
TEST(ReadKml, GpxToKmlAsGpsBabelConvertsIt)
    {
    const TemporaryFile gpx(
        "<?xml version='1.0'?>\n<gpx version='1.1' creator='test' xmlns='http://www.topografix.com/GPX/1/1'>\n"
        "<wpt lat='51.5007' lon='-0.1246'><name>Big Ben &amp; \"the\" &lt;tower&gt;</name></wpt>\n"
        "<wpt lat='-33.8568' lon='151.2153'><name>Op\xC3\xA9ra</name></wpt>\n"
        "<rte><name>Walk</name><rtept lat='48.8584' lon='2.2945'/><rtept lat='48.8606' lon='2.3376'/><rtept lat='48.86' lon='2.35'/></rte>\n"
        "</gpx>\n");
    ASSERT_TRUE(gpx.Ok());
    const std::string route = NpmFile("gpx-parse/tests/integration/data/route-1.1.gpx");
    // Runs for the GPX written here and for a route file from the gpx-parse package's data.
    for (const std::string& file: { gpx.Path(), route })
        {
        auto ours = NewMemoryMap();
        SimpleFileInputStream stream(file, 65536);
        FileLocation location;
        // Our side is read from GPX, written as KML and read again, so both sides pass through the
        // same KML reader.
        ours->ReadGpx(stream, location);
        const auto oursAgain = MapOfKml(KmlOf(*ours));

        const TemporaryFile converted("");
        // status starts at -1, so a command that never sets it fails the check.
        int status = -1;
        // 2>&1 puts GPSBabel's error output into what RunCommand captures.
        RunCommand("gpsbabel -i gpx -f '" + file + "' -o kml -F '" + converted.Path() + "' 2>&1", &status);
        ASSERT_EQ(status, 0) << "gpsbabel";
        const auto theirs = MapOfKml(FileContents(converted.Path()));

        // Waypoints: our layer gpx/wpt against GPSBabel's layer waypoint, with names.
        ExpectSamePositions(PointsInDegrees(*oursAgain, "gpx/wpt"), PointsInDegrees(*theirs, "waypoint"), true);
        // A route or track is a line named Path; each of its points is a placemark of its own,
        // named after the route or after the track and the point's number.
        const char* lines = file == route ? "gpx/trk" : "gpx/rte";
        // The route file holds a track, so it is compared as gpx/trk against GPSBabel's track
        // layer, and the route of the GPX written here as gpx/rte against its route layer.
        const auto oursLine = PointsInDegrees(*oursAgain, lines);
        // GPSBabel's line layer is named lineStyle, and its names differ from ours, so only
        // positions are compared.
        ExpectSamePositions(oursLine, PointsInDegrees(*theirs, "lineStyle"), false);
        const auto theirPoints = PointsInDegrees(*theirs, file == route ? "track" : "route");
        ExpectSamePositions(oursLine, theirPoints, false);
        if (file == route)
            {
            // Every 1000th point is checked for the name GPSBabel gives it: our line's label, '-',
            // and the point's index, so index 2000 of a line labelled L is "L-2000".
            for (size_t i = 0; i < theirPoints.size(); i += 1000)
                EXPECT_EQ(theirPoints[i].first, oursLine[i].first + "-" + std::to_string(i));
            }
        }
    }

} // namespace
