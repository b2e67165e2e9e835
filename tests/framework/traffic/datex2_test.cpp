#include "framework/traffic/datex2.h"

#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/result.h"
#include "support/result_of.h"

using namespace HalvorineCore;

namespace {

// OpenLR binaries: the publishers' two-point example in Amsterdam, and three points in Berlin with
// both offsets (their decoding is tested with the decoder).
constexpr const char* KAmsterdam = "CwNhbCU+jzPLAwD0/34zGw==";
constexpr const char* KBerlin = "CwmITSVY+hNnFAPtASsajw0AZP1EI38gHA==";

constexpr const char* KModelStart =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<d2LogicalModel xmlns="http://datex2.eu/schema/2/2_0" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" modelBaseVersion="2">
<exchange><supplierIdentification><country>se</country><nationalIdentifier>TEST</nationalIdentifier></supplierIdentification></exchange>
<payloadPublication xsi:type="SituationPublication" lang="en">
<publicationTime>2026-12-15T08:00:00Z</publicationTime>
)";
constexpr const char* KModelEnd = "</payloadPublication>\n</d2LogicalModel>\n";

/** A location group holding an OpenLR binary the way DATEX II 3 extends a linear location. */
std::string OpenLrGroup(const std::string& aBase64)
    {
    return R"(<loc:locationReference><loc:locLocationGroupByList><loc:locationContainedInGroup xsi:type="loc:LinearLocation">
<loc:_linearLocationExtension><loc:linearLocationExtended><loc:openLrLinearAsBinary>)" +
           aBase64 + R"(</loc:openLrLinearAsBinary></loc:linearLocationExtended></loc:_linearLocationExtension>
</loc:locationContainedInGroup></loc:locLocationGroupByList></loc:locationReference>)";
    }

/** A location group of GML line strings, one contained location for each position list. */
std::string GmlGroup(const std::vector<std::string>& aPositionLists)
    {
    std::string text = "<groupOfLocations>";
    for (const std::string& list: aPositionLists)
        text += R"(<locationContainedInGroup><locLinearLocation><gmlLineString><locGmlLineString srsName="EPSG:4326"><posList>)" + list +
                "</posList></locGmlLineString></gmlLineString></locLinearLocation></locationContainedInGroup>";
    return text + "</groupOfLocations>";
    }

/** A situation record with the body, its validity status when not empty. */
std::string Record(const std::string& aId, const std::string& aBody, const std::string& aStatus = "active")
    {
    std::string text = R"(<situationRecord xsi:type="MaintenanceWorks" id=")" + aId + R"(" version="1">)";
    if (!aStatus.empty())
        text += "<validity><validityStatus>" + aStatus + "</validityStatus></validity>";
    return text + aBody + "</situationRecord>";
    }

std::string Situation(const std::vector<std::string>& aRecords)
    {
    std::string text = R"(<situation id="S" version="1"><overallSeverity>high</overallSeverity>)";
    for (const std::string& record: aRecords)
        text += record;
    return text + "</situation>\n";
    }

std::string Model(const std::vector<std::string>& aSituations)
    {
    std::string text = KModelStart;
    for (const std::string& situation: aSituations)
        text += situation;
    return text + KModelEnd;
    }

const std::string KClosed = "<networkManagementType>roadClosed</networkManagementType>";
const std::string KLine = GmlGroup({ "57.70 11.97 57.71 11.98" });

/** The message of the std::exception that parsing throws, or "" when it does not throw one. */
std::string ParseFailure(const std::string& aText)
    {
    try
        {
        OpenLR::ParseDatex2Xml(aText);
        }
    catch (const std::exception& error)
        {
        return error.what();
        }
    return std::string();
    }

std::string Id(const TrafficEvent& aEvent)
    {
    return aEvent.location.id.CreateUtf8String();
    }

} // namespace

// Four usable records in two situations, in document order, with the values every event starts with.
TEST(Datex2, ReadsSituationRecordsInOrder)
    {
    const std::string text = Model({
        Situation({ Record("A", KClosed + OpenLrGroup(KAmsterdam)), Record("B", "<speedLimit>60</speedLimit>" + OpenLrGroup(KBerlin)) }),
        Situation({ Record("C", "<reroutingManagementType>followDiversionSigns</reroutingManagementType>" + KLine),
                    Record("D", "<sitRoadOrCarriagewayOrLaneManagement/>" + KLine) }),
    });
    const std::vector<TrafficEvent> events = OpenLR::ParseDatex2Xml(text);
    ASSERT_EQ(events.size(), 4u);
    const char* ids[] = { "A", "B", "C", "D" };
    const double speeds[] = { 0, 60, 5, 20 };
    for (size_t i = 0; i < events.size(); i++)
        {
        const TrafficEvent& e = events[i];
        EXPECT_EQ(Id(e), ids[i]);
        EXPECT_EQ(e.trafficInfo.speed, speeds[i]) << i;
        EXPECT_EQ(e.trafficInfo.vehicleTypes, 0x70000000u);
        EXPECT_EQ(e.location.kind, LocationRefKind::KLine);
        EXPECT_EQ(e.location.radius, 0);
        EXPECT_EQ(e.location.sideOfRoad, SideOfRoad::KOnRoadOrUnknown);
        EXPECT_EQ(e.location.roadOrientation, RoadOrientation::KNoOrientationOrUnknown);
        }

    // The OpenLR records have the decoder's points and offsets; the GML ones plain positions.
    ASSERT_EQ(events[0].location.points.size(), 2u);
    EXPECT_DOUBLE_EQ(events[0].location.points[0].position.x, 4.753904342651367);
    EXPECT_DOUBLE_EQ(events[0].location.points[0].position.y, 52.37489461898804);
    EXPECT_EQ(events[0].location.points[1].bearing, 303.75);
    EXPECT_TRUE(events[0].location.points[0].bearingFlag);
    EXPECT_EQ(events[0].positiveOffset, 0);
    ASSERT_EQ(events[1].location.points.size(), 3u);
    EXPECT_DOUBLE_EQ(events[1].positiveOffset, 32 * 20 * 58.59375 / 255);
    EXPECT_DOUBLE_EQ(events[1].negativeOffset, 28 * 13 * 58.59375 / 255);

    ASSERT_EQ(events[2].location.points.size(), 2u);
    const LRPoint& p = events[2].location.points[1];
    EXPECT_EQ(p.position, Point2<double>(11.98, 57.71));
    EXPECT_EQ(p.functionalRoadClass, KNoFrc);
    EXPECT_EQ(p.formOfWay, KFowUnknown);
    EXPECT_EQ(p.bearing, 0);
    EXPECT_FALSE(p.bearingFlag);
    EXPECT_EQ(p.distanceToNextPoint, 0);
    EXPECT_EQ(p.lowestFunctionalRoadClassToNextPoint, KNoFrc);
    EXPECT_EQ(events[2].positiveOffset, 0);
    EXPECT_EQ(events[2].negativeOffset, 0);
    }

// The speed of a record: the first rule that applies decides; a record with none is left out.
TEST(Datex2, SpeedRules)
    {
    struct Case { std::string body; double speed; };
    const Case cases[] = {
        { KClosed, 0 },
        { "<generalNetworkManagementType>roadClosed</generalNetworkManagementType>", 0 },
        // Any other network management goes on to the later rules.
        { "<networkManagementType>laneClosures</networkManagementType><speedLimit>60</speedLimit>", 60 },
        { "<networkManagementType>laneClosures</networkManagementType>", 255 },
        // Only the first of the two network-management elements is looked at.
        { "<networkManagementType>other</networkManagementType><generalNetworkManagementType>roadClosed</generalNetworkManagementType>", 255 },
        { "<reroutingManagementType>doNotFollowDiversionSigns</reroutingManagementType><speedLimit>60</speedLimit>", 5 },
        { "<speedLimit> \n 30.5 km/h</speedLimit><sitRoadOrCarriagewayOrLaneManagement/>", 30.5 },
        { "<speedLimit>+45</speedLimit>", 45 },
        { "<roadOrCarriagewayOrLaneManagementType>narrowLanes</roadOrCarriagewayOrLaneManagementType>", 20 },
        { "<generalObstructionType>animals</generalObstructionType>", 255 },
        // Names match whatever their namespace prefix.
        { "<sit:networkManagementType>roadClosed</sit:networkManagementType>", 0 },
        { "<d2:speedLimit>70</d2:speedLimit>", 70 },
    };
    for (const Case& c: cases)
        {
        const std::vector<TrafficEvent> events = OpenLR::ParseDatex2Xml(Model({ Situation({ Record("R", c.body + KLine) }) }));
        std::vector<double> speeds;
        for (const TrafficEvent& event: events)
            speeds.push_back(event.trafficInfo.speed);
        EXPECT_EQ(speeds, c.speed == 255 ? std::vector<double>() : std::vector<double> { c.speed }) << c.body;
        }

    // Text that does not start with a number ends the whole parse.
    for (const char* limit: { "fast", "", " km/h 50", "nan", "inf", "1e999" })
        EXPECT_EQ(ParseFailure(Model({ Situation({ Record("A", KClosed + KLine), Record("R", std::string("<speedLimit>") + limit + "</speedLimit>" + KLine) }) })),
                  "DATEX II speed limit is not a number.") << limit;
    }

// A status containing "suspended" or "ended" drops the record; any other is kept.
TEST(Datex2, ValidityStatus)
    {
    struct Case { const char* status; bool kept; };
    const Case cases[] = { { "active", true }, { "", true }, { "definedByValidityTimeSpec", true }, { "suspended", false }, { "ended", false } };
    for (const Case& c: cases)
        EXPECT_EQ(OpenLR::ParseDatex2Xml(Model({ Situation({ Record("R", KClosed + KLine, c.status) }) })).size(), c.kept ? 1u : 0u) << c.status;
    }

// A record whose first child's name has "Management" in it is read through that child for what the
// record itself does not hold: validity, identifier, speed and location.
TEST(Datex2, ManagementChildAsBase)
    {
    const std::string inner = "<roadOrCarriagewayOrLaneManagement idG=\"inner\"><validity><validityStatus>active</validityStatus></validity>"
                              "<roadOrCarriagewayOrLaneManagementType>laneClosures</roadOrCarriagewayOrLaneManagementType>" + OpenLrGroup(KAmsterdam) +
                              "</roadOrCarriagewayOrLaneManagement>";
    std::vector<TrafficEvent> events = OpenLR::ParseDatex2Xml(Model({ Situation({ "<situationRecord>" + inner + "</situationRecord>" }) }));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Id(events[0]), "inner");
    EXPECT_EQ(events[0].trafficInfo.speed, 20);
    EXPECT_EQ(events[0].location.points.size(), 2u);

    // The record's own id and speed come first; its validity is not looked at, the child's is.
    events = OpenLR::ParseDatex2Xml(Model({ Situation({ "<situationRecord id=\"outer\">" + inner + "<speedLimit>40</speedLimit>"
                                                        "<validity><validityStatus>suspended</validityStatus></validity></situationRecord>" }) }));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Id(events[0]), "outer");
    EXPECT_EQ(events[0].trafficInfo.speed, 40);

    std::string suspended = inner;
    suspended.replace(suspended.find("active"), 6, "suspended");
    EXPECT_TRUE(OpenLR::ParseDatex2Xml(Model({ Situation({ "<situationRecord>" + suspended + "</situationRecord>" }) })).empty());

    // The id element of the child when neither has an id attribute; UTF-8 is converted.
    const std::string withIdElement = "<situationRecord><generalNetworkManagement><idG>G\xC3\xB6teborg-1</idG>" + KClosed + KLine +
                                      "</generalNetworkManagement></situationRecord>";
    events = OpenLR::ParseDatex2Xml(Model({ Situation({ withIdElement }) }));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Id(events[0]), "G\xC3\xB6teborg-1");
    EXPECT_EQ(events[0].location.id.Length(), 10u);

    // No identifier at all leaves it empty.
    events = OpenLR::ParseDatex2Xml(Model({ Situation({ "<situationRecord>" + KClosed + KLine + "</situationRecord>" }) }));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Id(events[0]), "");
    }

// The GML line: pairs of latitude and longitude, positions within 0.00002 degree of the one before
// left out, all contained locations joined, reading stopped at the first pair that cannot be read.
TEST(Datex2, GmlLines)
    {
    struct Case { std::vector<std::string> lists; std::vector<Point2<double>> points; };
    const Case cases[] = {
        { { "52.0 4.0 52.00001 4.00001 52.1 4.1" }, { { 4.0, 52.0 }, { 4.1, 52.1 } } },
        { { "52.0 4.0" }, {} },
        { { "52.0 4.0 52.1 4.1", "52.2 4.2 52.3 4.3" }, { { 4.0, 52.0 }, { 4.1, 52.1 }, { 4.2, 52.2 }, { 4.3, 52.3 } } },
        // The second list starts where the first ends.
        { { "52.0 4.0 52.1 4.1", "52.100019 4.100019 52.2 4.2" }, { { 4.0, 52.0 }, { 4.1, 52.1 }, { 4.2, 52.2 } } },
        // Close in latitude only is still a new position.
        { { "52.0 4.0 52.00001 4.1" }, { { 4.0, 52.0 }, { 4.1, 52.00001 } } },
        { { "\n  52.0\t4.0\n  52.1 4.1 52.2" }, { { 4.0, 52.0 }, { 4.1, 52.1 } } },
        { { "52.0 4.0 52.1 4.1 x 52.2 4.2" }, { { 4.0, 52.0 }, { 4.1, 52.1 } } },
        { { "52.0 4.0 52.1,4.1 52.2 4.2" }, {} },
        { { "-33.9 151.2 -33.8 1.512e2" }, { { 151.2, -33.9 }, { 151.2, -33.8 } } },
        { { "", "52.0 4.0 52.1 4.1" }, { { 4.0, 52.0 }, { 4.1, 52.1 } } },
    };
    for (const Case& c: cases)
        {
        const std::vector<TrafficEvent> events = OpenLR::ParseDatex2Xml(Model({ Situation({ Record("R", KClosed + GmlGroup(c.lists)) }) }));
        if (c.points.empty())
            {
            EXPECT_TRUE(events.empty()) << c.lists[0];
            continue;
            }
        ASSERT_EQ(events.size(), 1u) << c.lists[0];
        std::vector<Point2<double>> points;
        for (const LRPoint& p: events[0].location.points)
            points.push_back(p.position);
        EXPECT_EQ(points, c.points) << c.lists[0];
        }
    }

// Where the line is found: the OpenLR binary in either extension, the GML line string with or
// without its wrappers, and the three places of the location group.
TEST(Datex2, LocationShapes)
    {
    const std::string gmlBare = "<groupOfLocations><locationContainedInItinerary><locGmlLineString><posList>1 2 3 4</posList></locGmlLineString>"
                                "</locationContainedInItinerary></groupOfLocations>";
    const std::string openLrExtension = "<groupOfLocations><locationContainedInGroup><locationExtension><openlr><binary>" + std::string(KBerlin) +
                                        "</binary></openlr></locationExtension></locationContainedInGroup></groupOfLocations>";
    const std::string linearExtension = "<groupOfLocations><locationContainedInItinerary><linearLocationExtension><linearLocationExtended>"
                                        "<openLrLinearAsBinary>" + std::string(KBerlin) + "</openLrLinearAsBinary></linearLocationExtended>"
                                        "</linearLocationExtension></locationContainedInItinerary></groupOfLocations>";
    // An empty binary falls back to the GML line beside it.
    const std::string emptyBinary = "<groupOfLocations><locationContainedInGroup><locationExtension><openlr><binary/></openlr></locationExtension>"
                                    "<locGmlLineString><posList>1 2 3 4 5 6</posList></locGmlLineString></locationContainedInGroup></groupOfLocations>";
    // A gmlLineString without its locGmlLineString adds nothing.
    const std::string gmlWithoutInner = "<groupOfLocations><locationContainedInGroup><gmlLineString><posList>1 2 3 4</posList></gmlLineString>"
                                        "</locationContainedInGroup></groupOfLocations>";
    // A location reference without its group list does not hide the record's groupOfLocations.
    const std::string referenceWithoutList = "<locationReference/>" + KLine;
    struct Case { std::string body; size_t points; };
    const Case cases[] = {
        { OpenLrGroup(KAmsterdam), 2 }, { gmlBare, 2 }, { openLrExtension, 3 }, { linearExtension, 3 }, { emptyBinary, 3 },
        { gmlWithoutInner, 0 }, { referenceWithoutList, 2 }, { "", 0 },
        // The group list of a location reference comes before the group of locations.
        { "<locationReference><locLocationGroupByList>" + gmlBare.substr(18, gmlBare.size() - 37) + "</locLocationGroupByList></locationReference>" +
              GmlGroup({ "1 2 3 4 5 6" }), 2 },
    };
    for (const Case& c: cases)
        {
        const std::vector<TrafficEvent> events = OpenLR::ParseDatex2Xml(Model({ Situation({ Record("R", KClosed + c.body) }) }));
        ASSERT_EQ(events.size(), c.points ? 1u : 0u) << c.body;
        if (c.points)
            {
            EXPECT_EQ(events[0].location.points.size(), c.points) << c.body;
            }
        }

    // A binary the decoder refuses ends the whole parse with its message.
    EXPECT_EQ(ParseFailure(Model({ Situation({ Record("A", KClosed + KLine), Record("R", KClosed + OpenLrGroup("CwNhbCU+jzPL")) }) })),
              "Payload too small for a valid OpenLR Line Location.");
    EXPECT_EQ(ParseFailure(Model({ Situation({ Record("R", KClosed + OpenLrGroup("KwNhbCU+jzPLAwD0/34zGw==")) }) })),
              "Decoder currently only supports OpenLR v3 Line Locations.");
    }

// The shapes of document read: bare, under D2Payload, inside a SOAP envelope with the exact prefix.
TEST(Datex2, DocumentShapes)
    {
    const std::string situation = Situation({ Record("R", KClosed + KLine) });
    const std::string model = Model({ situation });
    struct Case { std::string text; size_t events; };
    const Case cases[] = {
        { model, 1 },
        { "<d2:d2LogicalModel xmlns:d2=\"x\"><d2:payloadPublication>" + situation + "</d2:payloadPublication></d2:d2LogicalModel>", 1 },
        { "<D2Payload>" + situation + "</D2Payload>", 1 },
        { "<ns:D2Payload>" + situation + "</ns:D2Payload>", 0 },
        { "<d2LogicalModel>" + situation + "</d2LogicalModel>", 0 },
        { "<SOAP:Envelope><SOAP:Header/><SOAP:Body>" + model.substr(model.find("<d2LogicalModel")) + "</SOAP:Body></SOAP:Envelope>", 1 },
        { "<SOAP:Envelope><Body><payloadPublication>" + situation + "</payloadPublication></Body></SOAP:Envelope>", 1 },
        // Only a root is taken for the publication itself.
        { "<SOAP:Envelope><SOAP:Body><D2Payload>" + situation + "</D2Payload></SOAP:Body></SOAP:Envelope>", 0 },
        { "<soap:Envelope><soap:Body>" + model.substr(model.find("<d2LogicalModel")) + "</soap:Body></soap:Envelope>", 0 },
        { "<SOAP:Envelope><SOAP:Body/></SOAP:Envelope>", 0 },
        { "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body/></soap:Envelope>", 0 },
        { "", 0 },
        { "<?xml version=\"1.0\"?>\n<!-- nothing -->\n", 0 },
        // Entities are translated in texts.
        { "<D2Payload><situation><situationRecord id=\"a&amp;b\"><speedLimit>&#x35;0</speedLimit>" + KLine + "</situationRecord></situation></D2Payload>", 1 },
    };
    for (const Case& c: cases)
        EXPECT_EQ(OpenLR::ParseDatex2Xml(c.text).size(), c.events) << c.text;

    const std::vector<TrafficEvent> entities = OpenLR::ParseDatex2Xml(cases[std::size(cases) - 1].text);
    ASSERT_EQ(entities.size(), 1u);
    EXPECT_EQ(Id(entities[0]), "a&b");
    EXPECT_EQ(entities[0].trafficInfo.speed, 50);
    }

// Text that is not XML, or that is too large or nested too deeply to read safely, is refused with
// an exception before anything is returned.
TEST(Datex2, RefusesMalformedHugeAndDeepDocuments)
    {
    EXPECT_EQ(ParseFailure("<D2Payload><situation></D2Payload>").rfind("DATEX II document is not well-formed XML: ", 0), 0u);
    EXPECT_NE(ParseFailure("<D2Payload>&#xFFFFFFFF;</D2Payload>"), "");

    // Nesting a DATEX II document could never need, far below what would exhaust the stack.
    std::string deep = "<D2Payload>";
    for (int i = 0; i < 100000; i++)
        deep += "<a>";
    EXPECT_EQ(ParseFailure(deep), "DATEX II document nested too deeply.");
    TrafficEvent event;
    try
        {
        TrafficEvent::CreateFromDatex2Xml(deep, event);
        ADD_FAILURE() << "no exception";
        }
    catch (const std::invalid_argument& error)
        {
        EXPECT_STREQ(error.what(), "DATEX II document nested too deeply.");
        }

    // Nor can a declaration with an open bracket hide the nesting after it.
    EXPECT_EQ(ParseFailure("<D2Payload><!ELEMENT [>" + deep.substr(11) + std::string(100000, ']') + ">"), "DATEX II document nested too deeply.");
    EXPECT_EQ(ParseFailure("<!DOCTYPEX [>" + deep), "DATEX II document nested too deeply.");
    // Nor a quote that the parser takes into a name, read as the start of a value.
    EXPECT_EQ(ParseFailure("<D2Payload><a\"b>" + deep + "<c\"d>"), "DATEX II document is not well-formed XML: a name holds a quote or '<'.");
    EXPECT_EQ(ParseFailure("<D2Payload><a b'='1'><!-- ' -->" + deep), "DATEX II document is not well-formed XML: a name holds a quote or '<'.");
    // A document type's internal subset is passed over as the parser does.
    EXPECT_EQ(ParseFailure("<!DOCTYPE D2Payload [<!ENTITY x \"<a>\">]>" + deep.substr(0, 100)).rfind("DATEX II document is not well-formed XML", 0), 0u);

    // The deepest nesting allowed is read: situation records are at level 3.
    const auto nested = [](unsigned aLevels)
        {
        std::string wrapped = "<D2Payload><situation><situationRecord><speedLimit>30</speedLimit>" + KLine;
        for (unsigned i = 3; i < aLevels; i++)
            wrapped += "<b>";
        for (unsigned i = 3; i < aLevels; i++)
            wrapped += "</b>";
        return wrapped + "</situationRecord></situation></D2Payload>";
        };
    EXPECT_EQ(OpenLR::ParseDatex2Xml(nested(OpenLR::KMaxDatex2Nesting)).size(), 1u);
    EXPECT_EQ(ParseFailure(nested(OpenLR::KMaxDatex2Nesting + 1)), "DATEX II document nested too deeply.");

    std::string huge(OpenLR::KMaxDatex2DocumentSize + 1, ' ');
    huge.replace(0, 11, "<D2Payload>");
    EXPECT_EQ(ParseFailure(huge), "DATEX II document too large.");
    }

// The bound counts the events read, not the records: three usable records among four.
TEST(Datex2, EventBound)
    {
    const std::string text = Model({
        Situation({ Record("A", KClosed + KLine), Record("B", KClosed + KLine, "suspended") }),
        Situation({ Record("C", KClosed + KLine), Record("D", KClosed + KLine) }),
    });
    EXPECT_EQ(OpenLR::ParseDatex2Xml(text, 3).size(), 3u);
    for (const size_t bound: { 0, 2 })
        {
        try
            {
            OpenLR::ParseDatex2Xml(text, bound);
            ADD_FAILURE() << "no exception for " << bound;
            }
        catch (const Result& result)
            {
            EXPECT_EQ(result, KErrorTrafficTooManyEvents) << bound;
            }
        }
    }

TEST(Datex2, CreateFromDatex2Xml)
    {
    TrafficEvent event;
    event.trafficInfo.vehicleTypes = 0x20000000;
    EXPECT_FALSE(TrafficEvent::CreateFromDatex2Xml("", event));
    EXPECT_FALSE(TrafficEvent::CreateFromDatex2Xml("  <!-- no element -->  ", event));

    EXPECT_TRUE(TrafficEvent::CreateFromDatex2Xml(Record("one", "<speedLimit>30</speedLimit>" + OpenLrGroup(KBerlin)), event));
    EXPECT_EQ(Id(event), "one");
    EXPECT_EQ(event.trafficInfo.speed, 30);
    EXPECT_EQ(event.trafficInfo.vehicleTypes, 0x20000000u);
    EXPECT_EQ(event.location.points.size(), 3u);
    EXPECT_GT(event.negativeOffset, 0);

    // A record left out leaves the event as it was.
    EXPECT_FALSE(TrafficEvent::CreateFromDatex2Xml(Record("two", "<speedLimit>50</speedLimit>" + KLine, "suspended"), event));
    EXPECT_FALSE(TrafficEvent::CreateFromDatex2Xml(Record("two", KLine), event));
    EXPECT_FALSE(TrafficEvent::CreateFromDatex2Xml(Record("two", KClosed), event));
    EXPECT_EQ(Id(event), "one");
    EXPECT_EQ(event.trafficInfo.speed, 30);

    // Any root element is taken as the record.
    EXPECT_TRUE(TrafficEvent::CreateFromDatex2Xml("<sit:record idG=\"x\">" + KClosed + KLine + "</sit:record>", event));
    EXPECT_EQ(event.trafficInfo.speed, 0);
    EXPECT_EQ(event.location.points.size(), 2u);
    }

TEST(Datex2, TomTomJsonIsNotRead)
    {
    EXPECT_EQ(HalvorineTest::ResultOf([] { OpenLR::ParseTomTomJson("{}"); }), KErrorUnimplemented);
    }
