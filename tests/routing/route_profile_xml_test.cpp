/*
 * Tests the XML form of route profiles: writing a profile, reading it back, and reading
 * hand-written documents. Xml, Read and ReadFailure pass text through in-memory streams; Root
 * wraps attributes and content in the root element. The tests cover exact output, full round trips
 * (also through a stream that hands over five bytes at a time), independence from the process
 * locale, refusal of misplaced elements and over-deep nesting, ignoring external entities and
 * DTDs, and keeping the profile unchanged when a read fails.
 */
#include "routing/route_profile_xml.h"

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "core/result.h"
#include "core/stream.h"
#include "routing/route_profile.h"
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

std::string Xml(const RouteProfile& aProfile)
    {
    MemoryOutputStream out;
    // The write result is checked here, but the bytes written so far are still returned, so a
    // failing write shows up both here and in the caller's comparison.
    EXPECT_EQ(aProfile.WriteAsXml(out), KErrorNone);
    return std::string(out.Data().begin(), out.Data().end());
    }

RouteProfile Read(const std::string& aXml)
    {
    // The string's bytes are wrapped without a terminating null, so the parser sees exactly
    // aXml.size() bytes.
    MemoryInputStream in(reinterpret_cast<const uint8_t*>(aXml.data()), int64_t(aXml.size()));
    return RouteProfile(in);
    }

uint32_t ReadFailure(const std::string& aXml)
    {
    // Failure in the reading constructor comes back as its result code; a successful read gives
    // KErrorNone.
    return ResultOf([&] { Read(aXml); });
    }

std::string Root(const std::string& aAttributes, const std::string& aContent)
    {
    // With empty attributes the start tag keeps its space and is 24 characters long, so content
    // starts at column 24.
    return "<HalvorineRouteProfile " + aAttributes + ">" + aContent + "</HalvorineRouteProfile>";
    }

/** A profile that uses every field the XML carries. */
RouteProfile Everything()
    {
    // The name needs every XML escape plus a tab, a CR LF pair and non-ASCII text, and the numbers
    // sit at the edges of their types: a third, 1e300, the smallest subnormal, infinity, int32 min
    // and max, and the top and bottom bits of gradientFlags.
    RouteProfile p(RouteProfileType::KCycle);
    p.name = "Tom's <\"bike\"> & trailer,\tKöln\r\n";
    p.vehicleType = { 0xFC000000, 3.5, 1.25, 2e-3, 1e300, 4.1, 0.1, 12345.678, true };
    p.speed[63] = 1.0 / 3;
    p.bonus[40] = -0.0001;
    p.restrictionOverride[2] = VehicleType::KObeysOneWay | VehicleType::KPedestrian | VehicleType::KEmergencyVehicle;
    p.restrictionOverride[45] = VehicleType::KBicycle;
    p.turnTime = -7;
    p.uTurnTime = std::numeric_limits<int32_t>::max();
    p.crossTrafficTurnTime = std::numeric_limits<int32_t>::min();
    p.shortest = true;
    p.shortestByTime = true;
    p.tollPenalty = 0.3;
    p.gradientBonus[4] = std::numeric_limits<double>::infinity();
    p.gradientSpeed[0] = 5e-324;
    p.gradientFlags = 0x8000000000000001;
    return p;
    }

} // namespace

TEST(RouteProfileXml, CarDocument)
    {
    const std::string want =
        "<HalvorineRouteProfile name='car' turn_time='4' u_turn_time='300' cross_traffic_turn_time='12' traffic_light_time='10' "
        "shortest='false' shortest_by_time='false' obey_one_way='true' toll_penalty='0'>\n"
        "<vehicle type='motor_vehicle'/>\n"
        "<road type='motorway' speed='100' bonus='30'/>\n"
        "<road type='motorway link' speed='80' bonus='0'/>\n"
        "<road type='trunk road' speed='80' bonus='20'/>\n"
        "<road type='trunk road link' speed='70' bonus='0'/>\n"
        "<road type='primary road' speed='80' bonus='10'/>\n"
        "<road type='primary road link' speed='60' bonus='0'/>\n"
        "<road type='secondary road' speed='70' bonus='0'/>\n"
        "<road type='secondary road link' speed='50' bonus='0'/>\n"
        "<road type='tertiary road' speed='50' bonus='-10'/>\n"
        "<road type='unclassified road' speed='50' bonus='-20'/>\n"
        "<road type='residential road' speed='40' bonus='-20'/>\n"
        "<road type='track' speed='30' bonus='-30'/>\n"
        "<road type='service road' speed='30' bonus='-20'/>\n"
        "<road type='pedestrian road' speed='20' bonus='-20'/>\n"
        "<road type='vehicular ferry' speed='30' bonus='0'/>\n"
        "<road type='living street' speed='10' bonus='0'/>\n"
        "<road type='road' speed='40' bonus='0'/>\n"
        "<road type='unpaved road' speed='30' bonus='-30'/>\n"
        "<gradients_apply_to type='motorway'/>\n"
        "<gradients_apply_to type='motorway link'/>\n"
        "<gradients_apply_to type='trunk road'/>\n"
        "<gradients_apply_to type='trunk road link'/>\n"
        "<gradients_apply_to type='primary road'/>\n"
        "<gradients_apply_to type='primary road link'/>\n"
        "<gradients_apply_to type='secondary road'/>\n"
        "<gradients_apply_to type='secondary road link'/>\n"
        "<gradients_apply_to type='tertiary road'/>\n"
        "<gradients_apply_to type='unclassified road'/>\n"
        "<gradient type='up1' speed='-4' bonus='0'/>\n"
        "<gradient type='up2' speed='-8' bonus='0'/>\n"
        "<gradient type='up3' speed='-12' bonus='0'/>\n"
        "</HalvorineRouteProfile>\n";
    // The built-in car profile must be written exactly as this text, and reading the text must
    // give the car profile back unchanged.
    EXPECT_EQ(Xml(RouteProfile(RouteProfileType::KCar)), want);
    EXPECT_EQ(Read(want), RouteProfile(RouteProfileType::KCar));
    }

TEST(RouteProfileXml, VehicleDimensionsOverridesAndAllGradients)
    {
    RouteProfile p(RouteProfileType::KSki);
    p.name = "it's";
    p.vehicleType.weight = 7.5;
    p.vehicleType.width = -2;
    p.restrictionOverride[9] = VehicleType::KObeysOneWay | VehicleType::KMotorVehicle | VehicleType::KOther;
    p.gradientFlags = ~uint64_t(0);
    const std::string xml = Xml(p);
    // An apostrophe inside a single-quoted attribute is written as &apos;.
    EXPECT_NE(xml.find("name='it&apos;s'"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<vehicle type='pedestrian'/>\n<vehicle type='other'/>\n"
                       "<vehicle weight='7.5' axleload='0' doubleaxleload='0' tripleaxleload='0' height='0' width='0' length='0' "
                       "hazmat='false'/><road type='unclassified road' speed='2' bonus='-1' obey_one_way='false'>\n"
                       "<override type='motor_vehicle'/>\n</road>\n"), std::string::npos) << xml;
    // When all 64 bits are set, one 'all' element stands for every road type.
    EXPECT_NE(xml.find("<gradients_apply_to type='all'/>\n<gradient type='up1'"), std::string::npos) << xml;
    // The override's 'other' class, and the negative width, do not survive.
    const RouteProfile back = Read(xml);
    EXPECT_EQ(back.name, "it's");
    EXPECT_EQ(back.restrictionOverride[9], VehicleType::KObeysOneWay | VehicleType::KMotorVehicle);
    // The width was written as 0, as the expected text above shows, so 0 is what comes back.
    EXPECT_EQ(back.vehicleType.width, 0);
    // The written vehicle element carries dimensions, and reading any dimension sets KOther, as
    // the Reading test shows for weight.
    EXPECT_EQ(back.vehicleType.accessFlags, p.vehicleType.accessFlags | VehicleType::KOther);
    EXPECT_EQ(back.gradientFlags, ~uint64_t(0));
    }

TEST(RouteProfileXml, EveryProfileReadsBackEqual)
    {
    std::vector<RouteProfile> profiles;
    // Builds the profile types numbered 0 to 4, then adds the one that uses every field.
    for (int type = 0; type <= 4; type++)
        profiles.emplace_back(RouteProfileType(type));
    profiles.push_back(Everything());
    for (const RouteProfile& p: profiles)
        {
        const std::string xml = Xml(p);
        EXPECT_EQ(Read(xml), p) << xml;
        // A stream that cannot tell its length and delivers a few bytes at a time reads the same.
        UnknownLengthStream chunked(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), 5);
        EXPECT_EQ(RouteProfile(chunked), p) << p.name;
        }
    }

TEST(RouteProfileXml, NumbersIgnoreTheProcessLocale)
    {
    // A locale whose decimal separator is a comma, in C++ streams and, where one is installed, in C.
    struct Comma: std::numpunct<char>
        {
        char do_decimal_point() const override { return ','; }
        };
    // std::locale::global returns the locale it replaces, and that one is put back below.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Comma));
    // The name is copied because the pointer setlocale returns can be overwritten by the next
    // setlocale call.
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // If none of these names is installed, only the C++ locale uses a comma and the C locale stays
    // as it was.
    for (const char* name: { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nb_NO.UTF-8" })
        if (std::setlocale(LC_ALL, name))
            break;
    const RouteProfile p = Everything();
    const std::string xml = Xml(p);
    const RouteProfile back = Read(xml);
    const RouteProfile given = Read(Root("toll_penalty='0.25'", "<vehicle weight='1.5e3'/>"));
    // Both locales are restored right after the reads, so only the writing and parsing under test
    // run with a comma separator.
    std::setlocale(LC_ALL, previousC.c_str());
    std::locale::global(previous);
    // The number is written with a point, not the comma the global locale would give.
    EXPECT_NE(xml.find("toll_penalty='0.3'"), std::string::npos) << xml;
    EXPECT_EQ(back, p);
    EXPECT_EQ(given.tollPenalty, 0.25);
    EXPECT_EQ(given.vehicleType.weight, 1500);
    }

TEST(RouteProfileXml, Reading)
    {
    const RouteProfile car(RouteProfileType::KCar);
    // Path better than unclassified road: hike; else walk.
    const std::string pedestrian = "obey_one_way='false'";
    // Without a name attribute, the name is chosen from the vehicle and road settings. Here a path
    // with a higher bonus than the unclassified road's default gives "hike", and equal roads give
    // "walk".
    EXPECT_EQ(Read(Root(pedestrian, "<vehicle type='pedestrian'/><road type='path' speed='5' bonus='3'/>")).name, "hike");
    EXPECT_EQ(Read(Root(pedestrian, "<vehicle type='pedestrian'/><road type='path' speed='5'/>"
                                    "<road type='unclassified road' speed='5'/>")).name, "walk");

    // Without a root the starting values stand.
    const RouteProfile bare = Read("<other><unknown speed='90'/></other>");
    EXPECT_EQ(bare.name, "car");
    // These are the reading constructor's starting values, which stand because no root element was
    // found.
    EXPECT_EQ(bare.vehicleType.accessFlags, 0x24000000u);
    EXPECT_EQ(bare.gradientFlags, 0xFFFFFFFFFFDF3FFFu);
    EXPECT_EQ(bare.speed[0], 0);

    // 'other' alone sets no bit 31; a dimension does.
    EXPECT_EQ(Read(Root("", "<vehicle type='other'/>")).vehicleType.accessFlags, 0u);
    const RouteProfile heavy = Read(Root("", "<vehicle type='other'/><vehicle weight='3.5'/>"));
    EXPECT_EQ(heavy.vehicleType.accessFlags, VehicleType::KOther);
    EXPECT_EQ(heavy.vehicleType.weight, 3.5);
    EXPECT_EQ(heavy.name, "other");
    EXPECT_TRUE(Read(Root("", "<vehicle hazmat='yes'/>")).vehicleType.hazMat);

    // A road without attributes is the unknown route; an override there does nothing.
    RouteProfile road = Read(Root("", "<road type='unknown route' obey_one_way='no'/><road><override type='car'/></road>"));
    EXPECT_EQ(road.speed[31], 0);
    EXPECT_EQ(road.restrictionOverride[31], 0u);
    // Numbers are read from their leading part, so "12abc" gives 12 and " -2" gives -2. custom7 is
    // index 39, that is 32 + 7. The unrecognised 'bus' adds nothing to the 0x38000000 of 'all'.
    road = Read(Root("", "<road type='custom7' speed='12abc' bonus=' -2'><override type='all'/><override type='bus'/></road>"));
    EXPECT_EQ(road.speed[39], 12);
    EXPECT_EQ(road.bonus[39], -2);
    EXPECT_EQ(road.restrictionOverride[39], 0x38000000u);

    // 'yes' counts as true, but 'TRUE' does not. An unreadable toll_penalty gives 0, and uTurnTime
    // keeps the car's 300.
    const RouteProfile other = Read(Root("name='x' turn_time='9' shortest='yes' shortest_by_time='TRUE' toll_penalty='abc'",
                                         "<gradients_apply_to type='track'/><gradients_apply_to type='no such road'/>"
                                         "<gradient type='UP2' speed='-3' bonus='1'/><gradient type='up9' speed='5'/>"));
    EXPECT_EQ(other.name, "x");
    EXPECT_EQ(other.turnTime, 9);
    EXPECT_EQ(other.uTurnTime, 300);
    EXPECT_TRUE(other.shortest);
    EXPECT_FALSE(other.shortestByTime);
    EXPECT_EQ(other.tollPenalty, 0);
    // Track is bit 11, its place in the road list of the car document. An unrecognised road name
    // sets bit 31, the unknown route.
    EXPECT_EQ(other.gradientFlags, (uint64_t(1) << 11) | (uint64_t(1) << 31));
    // 'UP2' is accepted and sets index 2, while 'up9' changes none of the eight entries.
    EXPECT_EQ(other.gradientSpeed, (std::vector<double> { 0, 0, -3, 0, 0, 0, 0, 0 }));
    EXPECT_EQ(other.gradientBonus[2], 1);
    EXPECT_EQ(other.vehicleType.accessFlags, 0u);
    }

TEST(RouteProfileXml, ElementsOutOfPlace)
    {
    // The handler's refusal comes out of the parser as its code for a content error, at the
    // line and column of the element.
    struct Case { const char* name; std::string xml; unsigned column; };
    // Columns count from 0 after the 24-character root tag. For example, the inner road follows
    // "<road type='track'>", which is 19 characters, so it starts at 24 + 19 = 43. The vehicle
    // outside the root fails at column 0.
    const Case cases[] =
        {
        { "a road in a road", Root("", "<road type='track'><road/></road>"), 43 },
        { "a root in the root", Root("", "<x><HalvorineRouteProfile/></x>"), 27 },
        { "an override outside a road", Root("", "<override type='car'/>"), 24 },
        { "a vehicle in a road", Root("", "<road><vehicle/></road>"), 30 },
        { "a gradient in a gradients_apply_to", Root("", "<gradients_apply_to><gradient/></gradients_apply_to>"), 44 },
        { "a vehicle outside the root", "<vehicle type='car'/>", 0 },
        };
    for (const Case& c: cases)
        EXPECT_EQ(ReadFailure(c.xml), XmlResult(0, 1, c.column)) << c.name;
    // Malformed XML fails with the parser's own code.
    EXPECT_EQ(ReadFailure(Root("", "<road>")) >> 24, 0x10u + 7) << "mismatched tag";
    }

TEST(RouteProfileXml, NestingIsBounded)
    {
    std::string deep;
    // The root plus KMaxDepth nested elements is one level too deep. The failure points at the
    // last <a>, which starts 3 characters further in for each level before it.
    for (unsigned i = 0; i < CRouteProfileHandler::KMaxDepth; i++)
        deep = "<a>" + deep + "</a>";
    EXPECT_EQ(ReadFailure(Root("", deep)), XmlResult(0, 1, 24 + 3 * (CRouteProfileHandler::KMaxDepth - 1)));
    // Removing one outer <a> and its </a> leaves KMaxDepth - 1 levels, which is within the bound
    // and reads without error.
    deep = deep.substr(3, deep.size() - 7);
    EXPECT_EQ(ReadFailure(Root("name='deep'", deep)), KErrorNone);
    // A million levels fail as soon as the bound is passed.
    std::string million;
    million.reserve(3000000);
    for (unsigned i = 0; i < 1000000; i++)
        million += "<a>";
    // The mask clears bits 16 to 23 of the code before comparing; the rest must equal XmlResult(0,
    // 1, 0).
    EXPECT_EQ(ReadFailure(million) & 0xFF00FFFF, XmlResult(0, 1, 0));
    }

TEST(RouteProfileXml, NoExternalEntityOrDtdIsRead)
    {
    // Files that, were they read, would make the profile a bicycle's or give it another name.
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "route_profile_xml_entities";
    std::filesystem::create_directories(folder);
    const std::filesystem::path entity = folder / "vehicle.xml";
    const std::filesystem::path dtd = folder / "profile.dtd";
    std::ofstream(entity) << "<vehicle type='bicycle'/>";
    std::ofstream(dtd) << "<!ATTLIST HalvorineRouteProfile name CDATA 'from the DTD'>\n<!ENTITY bike SYSTEM '" << entity.string() << "'>";
    const std::string uri = "file://" + entity.string();
    struct Case { const char* name; std::string xml; };
    const Case cases[] =
        {
        { "an external general entity", "<!DOCTYPE HalvorineRouteProfile [<!ENTITY bike SYSTEM '" + uri + "'>]>" + Root("", "&bike;") },
        { "the same by path", "<!DOCTYPE HalvorineRouteProfile [<!ENTITY bike SYSTEM '" + entity.string() + "'>]>" + Root("", "&bike;") },
        { "an external DTD", "<!DOCTYPE HalvorineRouteProfile SYSTEM '" + dtd.string() + "'>" + Root("", "") },
        { "an external parameter entity", "<!DOCTYPE HalvorineRouteProfile [<!ENTITY % d SYSTEM '" + dtd.string() + "'> %d;]>" +
                                          Root("", "") },
        };
    for (const Case& c: cases)
        {
        // The walk profile is read over. A root with no vehicle element gives access flags 0 and
        // the name "other", so any bicycle or DTD name that got through would show in the checks
        // below.
        RouteProfile p(RouteProfileType::KWalk);
        MemoryInputStream in(reinterpret_cast<const uint8_t*>(c.xml.data()), int64_t(c.xml.size()));
        const Result result = p.ReadFromXml(in);
        EXPECT_EQ(result, KErrorNone) << c.name;
        EXPECT_EQ(p.vehicleType.accessFlags, 0u) << c.name;
        EXPECT_EQ(p.name, "other") << c.name;
        }
    // An entity in an attribute value cannot come from outside at all.
    const std::string attribute = "<!DOCTYPE HalvorineRouteProfile [<!ENTITY n SYSTEM '" + uri + "'>]>" + Root("name='&n;'", "");
    // Unlike the cases above, this read fails outright with an XML error code rather than reading
    // without the entity.
    EXPECT_GE(ReadFailure(attribute), KFirstXmlResult);
    std::filesystem::remove_all(folder);
    }

TEST(RouteProfileXml, ReadFromXmlKeepsTheProfileOnFailure)
    {
    const RouteProfile cycle(RouteProfileType::KCycle);
    // Nothing at all is the end of the data; the rest are XML errors.
    const std::string documents[] = { "", "<HalvorineRouteProfile", Root("", "<road><road/></road>"), "\xFF\xFE<" };
    for (const std::string& xml: documents)
        {
        RouteProfile p = cycle;
        MemoryInputStream in(reinterpret_cast<const uint8_t*>(xml.data()), int64_t(xml.size()));
        const Result result = p.ReadFromXml(in);
        if (xml.empty())
            EXPECT_EQ(result, KErrorEndOfData);
        else
            {
            EXPECT_GE(result, KFirstXmlResult) << xml;
            EXPECT_LE(result, KLastXmlResult) << xml;
            }
        // Whatever the error, the profile keeps all its earlier values.
        EXPECT_EQ(p, cycle) << xml;
        }
    // Text after the root fails however the document arrives, though the parser may name the
    // error differently when fed in pieces.
    const std::string junk = "<HalvorineRouteProfile name='c10' bonus='0'/> speappl='0o type speProfile>\n";
    // Chunk size 0 reads from the memory stream, which knows its length. Sizes 3 and 100 read
    // through the chunked stream, which does not.
    for (unsigned chunk: { 0u, 3u, 100u })
        {
        RouteProfile p = cycle;
        MemoryInputStream memory(reinterpret_cast<const uint8_t*>(junk.data()), int64_t(junk.size()));
        UnknownLengthStream chunked(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), chunk);
        const Result result = chunk ? p.ReadFromXml(chunked) : p.ReadFromXml(memory);
        EXPECT_GE(result, KFirstXmlResult) << chunk;
        EXPECT_LE(result, KLastXmlResult) << chunk;
        EXPECT_EQ(p, cycle) << chunk;
        }
    RouteProfile p = cycle;
    const std::string walk = Xml(RouteProfile(RouteProfileType::KWalk));
    MemoryInputStream in(reinterpret_cast<const uint8_t*>(walk.data()), int64_t(walk.size()));
    // A successful read replaces every field, so nothing of the cycle profile remains.
    EXPECT_EQ(p.ReadFromXml(in), KErrorNone);
    EXPECT_EQ(p, RouteProfile(RouteProfileType::KWalk));
    }

TEST(RouteProfileXml, FlagHelpers)
    {
    struct Access { const char* value; uint32_t want; };
    const Access access[] =
        {
        { "all", 0x38000000 }, { "pedestrian", 0x08000000 }, { "bicycle", 0x10000000 }, { "motor_vehicle", 0x20000000 },
        { "all_motor", 0x20000000 }, { "car", 0x20000000 }, { "emergency", 0x40000000 }, { "other", 0x80000000 },
        { "Car", 0 }, { "", 0 }, { "bus", 0 },
        };
    for (const Access& a: access)
        {
        // The helpers OR into the flags they are given, so the starting bit 1 must survive every
        // call.
        uint32_t flags = 1;
        Router::ReadVehicleAccessFlagsFromXml(flags, String(a.value));
        // Names are case-sensitive: "Car" sets nothing, and neither do an empty value or an
        // unrecognised one.
        EXPECT_EQ(flags, a.want | 1) << a.value;
        }
    struct RoadType { const char* value; uint64_t want; };
    const RoadType roads[] =
        {
        { "all", ~uint64_t(0) }, { "motorway", 1 }, { "steps", uint64_t(1) << 21 }, { "custom31", uint64_t(1) << 63 },
        { "custom32", uint64_t(1) << 31 }, { "no such road", uint64_t(1) << 31 },
        };
    for (const RoadType& r: roads)
        {
        uint64_t flags = 0;
        Router::ReadRoadTypeFlagFromXml(flags, String(r.value));
        EXPECT_EQ(flags, r.want) << r.value;
        }
    }
