/*
 * Checks, through table-driven gtest cases, how a basic map object reads its attribute string and
 * feature info: locale and path lookups, iteration, short and verbose descriptions, dimensions,
 * sub-type changes, text matching, merging and geocoding. Each case builds a fresh object with
 * MakeObject and compares one method's result, as UTF-8 text or as a number. The attribute strings
 * take the form the cases show: an unnamed label first, then key=value items separated by bars.
 * Road builds a FeatureInfo from a feature type and a list of field values, so that road flags can
 * be combined per case.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/paint/bitmap.h"
#include "graphics/text/default_font.h"
#include "graphics/text/engine.h"
#include "graphics/text/font.h"
#include "graphics/text/freetype_typeface.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "mapdata/map_object_match.h"
#include "mapdata/geocode_item.h"
#include "map_object_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Builds a point on layer "layer" with id 1 by default. The parsed attribute string replaces the
// object's string attributes, and the feature info is set separately, so each case controls both
// on their own.
std::unique_ptr<CBasicMapObject> MakeObject(const char* aAttributes, const char* aLayer = "layer",
                                            MapObjectType aType = MapObjectType::KPoint,
                                            FeatureInfo aInfo = FeatureInfo(), uint64_t aId = 1)
    {
    auto object = std::make_unique<CBasicMapObject>(RefCountedString(aLayer), aType, nullptr, aId, 0);
    object->SetStringAttributes(Attributes(aAttributes));
    object->SetFeatureInfo(aInfo);
    return object;
    }

// Converts to std::string so that EXPECT_EQ can compare against plain literals and print readable
// text on failure.
std::string Utf8(const MString& aText)
    {
    return aText.CreateUtf8String();
    }

// Starts from a FeatureInfo of the given type and sets each listed field in order. With an empty
// list the info carries only the type; for example, the cases expect Road(4) to be described as
// primary road.
FeatureInfo Road(FeatureType aType, std::initializer_list<std::pair<FeatureInfo::Field, unsigned>> aFields = { })
    {
    FeatureInfo info(aType);
    for (const auto& [field, value] : aFields)
        info.SetField(field, value);
    return info;
    }

} // namespace

// The key is looked up with the full locale suffix first, as in name:en-GB, then with the locale
// cut to its language, as in name:en. For the empty key, the label is the last resort. A named key
// falls back to its plain value: alt gives A for fr. A null or empty locale skips the localised
// lookup, so the label comes back even when name:en exists.
TEST(MapObjectAttributes, StringAttributeForLocale)
    {
    struct Case { const char* attributes; const char* key; const char* locale; const char* want; };
    const Case cases[] =
        {
        { "Label|name:en=X", "", "en-GB", "X" },
        { "Label|name:en-GB=Y|name:en=X", "", "en-GB", "Y" },
        { "Label|name:fr=F", "", "en-GB", "Label" },
        { "Label|name:en=X", "", nullptr, "Label" },
        { "Label|name:en=X", "", "", "Label" },
        // A two-letter locale is not cut further.
        { "Label|name:de=D", "", "de", "D" },
        { "Label|alt=A|alt:de=B", "alt", "de-AT", "B" },
        { "Label|alt=A|alt:de=B", "alt", "fr", "A" },
        // A named key never falls back to the label.
        { "Label|name:de=D", "alt", "de", "" },
        // An empty localised value counts as missing.
        { "Label|name:en-GB=|name:en=X", "", "en-GB", "X" },
        };
    // The failure message prints a null locale as the word null, because streaming a null char
    // pointer is undefined.
    for (const Case& c : cases)
        {
        const auto object = MakeObject(c.attributes);
        EXPECT_EQ(Utf8(object->StringAttributeForLocale(String(c.key), c.locale)), c.want)
            << c.attributes << " key " << c.key << " locale " << (c.locale ? c.locale : "null");
        }
    }

// The path is a semicolon-separated list of keys, tried in order until one gives a non-empty
// value. An empty item stands for aKey and then the label. With an empty path the lookup is aKey,
// then the label, so "Label" with key x gives Label, and an empty attribute string gives empty
// text.
TEST(MapObjectAttributes, StringAttributeUsingPath)
    {
    struct Case { const char* attributes; const char* path; const char* key; const char* want; };
    const Case cases[] =
        {
        // The empty item stands for attribute name, then the label, before alt_name is tried.
        { "Label|name=N|alt_name=A", "name:fr;;alt_name", "name", "N" },
        { "Label|alt_name=A", "name:fr;;alt_name", "name", "Label" },
        { "|alt_name=A", "name:fr;;alt_name", "name", "A" },
        { "Label|name:fr=F|name=N", "name:fr;;alt_name", "name", "F" },
        // Without an empty item there is no fallback to the label.
        { "Label", "a;b", "name", "" },
        { "Label|b=B", "a;b", "name", "B" },
        { "Label|x=X", "", "x", "X" },
        { "Label", "", "x", "Label" },
        { "Label", "", "", "Label" },
        { "Label", "a;", "", "Label" },
        { "", "a;", "", "" },
        };
    // No font is passed, so these cases test only the order in which path items are tried.
    for (const Case& c : cases)
        {
        const auto object = MakeObject(c.attributes);
        EXPECT_EQ(Utf8(object->StringAttributeUsingPath(String(c.path), String(c.key), nullptr)), c.want)
            << c.attributes << " path " << c.path << " key " << c.key;
        }
    }

// With a font that has no Cyrillic glyphs, a value the font cannot draw is passed over like an
// empty one, and the next path item is tried. In the first case the empty item reaches the label,
// which cannot be drawn, so name:en supplies Moscow.
TEST(MapObjectAttributes, StringAttributeUsingPathWithFont)
    {
    // The built-in font has Latin-1 and no Cyrillic.
    auto engine = std::make_shared<CEngine>();
    engine->LoadTypefaceAccessor(std::make_unique<CFreeTypeAccessor>());
    engine->LoadTypefaceResource(KDefaultFont, KDefaultFontSize, false);
    // The Font is built from a default FontSpec on an engine that holds only the built-in
    // typeface, so that typeface's coverage decides which values count as drawable.
    Font latin(engine, FontSpec());
    struct Case { const char* attributes; const char* path; const char* key; const char* want; };
    const Case cases[] =
        {
        { "\u041C\u043E\u0441\u043A\u0432\u0430|name:en=Moscow", ";name:en", "", "Moscow" },
        { "\u041C\u043E\u0441\u043A\u0432\u0430|name:ru=\u041C\u043E\u0441\u043A\u0432\u0430", "name:ru;", "", "" },
        { "Moscow|name:ru=\u041C\u043E\u0441\u043A\u0432\u0430", "name:ru;", "", "Moscow" },
        // The label stands in for aKey only when aKey's value is empty, not when it cannot be drawn.
        { "Moscow|name=\u041C\u043E\u0441\u043A\u0432\u0430", "", "name", "" },
        };
    for (const Case& c : cases)
        {
        const auto object = MakeObject(c.attributes);
        // Passing the font turns on the drawability rule that the cases above expect.
        EXPECT_EQ(Utf8(object->StringAttributeUsingPath(String(c.path), String(c.key), &latin)), c.want)
            << c.path;
        }
    }

// An empty attribute string yields no item and an empty map. For "x|a=1|b|a=2" the label comes
// first with an empty key, an item without = gives an empty value, and the repeated key a keeps
// its first value in the map.
TEST(MapObjectAttributes, IterationAndMap)
    {
    const auto empty = MakeObject("");
    unsigned position = 0;
    Text key;
    Text value;
    // position starts at 0 and is advanced by each call; a false result means no item is left.
    EXPECT_FALSE(empty->NextStringAttribute(position, key, value));
    EXPECT_TRUE(empty->StringAttributeMap().empty());

    const auto object = MakeObject("x|a=1|b|a=2");
    position = 0;
    // ASSERT stops the test if the first item is missing, since the checks that follow read key
    // and value.
    ASSERT_TRUE(object->NextStringAttribute(position, key, value));
    EXPECT_EQ(key.Length(), 0u);
    EXPECT_EQ(Utf8(value), "x");
    ASSERT_TRUE(object->NextStringAttribute(position, key, value));
    EXPECT_EQ(Utf8(key), "a");
    EXPECT_EQ(Utf8(value), "1");

    // Four items collapse to three keys: the label under the empty String, a, and b.
    const std::map<String, String> map = object->StringAttributeMap();
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(Utf8(map.at(String())), "x");
    EXPECT_EQ(Utf8(map.at(String("a"))), "1"); // the first of equal keys counts
    EXPECT_EQ(map.at(String("b")).Length(), 0u);
    }

// The generic name comes from the feature type, not from the attributes. Road(4) gives primary
// road and the letter type zoo gives zoo, and the cases expect English text both with locale de
// and with a null locale.
TEST(MapObjectAttributes, GenericName)
    {
    EXPECT_EQ(Utf8(MakeObject("", "l", MapObjectType::KLine, Road(4))->GenericName("de")), "primary road");
    EXPECT_EQ(Utf8(MakeObject("", "l", MapObjectType::KPoint, FeatureInfo(LetterFeatureType("zoo")))->GenericName(nullptr)), "zoo");
    }

// The short form is the attribute string followed, in brackets, by the layer, the generic name and
// one symbol for the object type. The cases pair line with -, point with ., polygon with @ and
// array with #, while the unknown type value 7 gets no symbol.
TEST(MapObjectAttributes, Description)
    {
    EXPECT_EQ(MakeObject("High Street|ref=A1", "road/major", MapObjectType::KLine, Road(4))->Description(),
              "High Street|ref=A1[road/major,primary road,-]");
    EXPECT_EQ(MakeObject("Zoo", "poi", MapObjectType::KPoint, FeatureInfo(LetterFeatureType("zoo")))->Description(),
              "Zoo[poi,zoo,.]");
    EXPECT_EQ(MakeObject("|a=1", "land", MapObjectType::KPolygon)->Description(), "|a=1[land,unknown non-route,@]");
    EXPECT_EQ(MakeObject("", "x", MapObjectType(7))->Description(), "[x,unknown non-route,]");

    // The arguments after the layer give this array object id 5, as the verbose test below shows.
    // It gets its own symbol even with no attributes.
    CBasicArrayMapObject array(RefCountedString("terrain"), nullptr, 5, int64_t(0));
    EXPECT_EQ(array.Description(), "[terrain,unknown non-route,#]");
    }

// The verbose form lists id, the label if it is non-empty, layer, object type and feature type,
// then flags from the feature info. After a semicolon come the attributes other than the label.
// Road types get a driving side unless one-way is set, while the cycleway and railway cases get
// none.
TEST(MapObjectAttributes, VerboseDescriptionOfRoads)
    {
    struct Case { FeatureInfo info; const char* attributes; const char* want; };
    const Case cases[] =
        {
        { Road(4), "High Street|ref=A1",
          "id=12, High Street, layer=road, object type=line, feature type=primary road, drive on right; ref=A1" },
        // One-way wins over drive on left.
        { Road(4, { { FeatureInfo::KOneWay, 1 }, { FeatureInfo::KDriveOnLeft, 1 } }), "",
          "id=12, layer=road, object type=line, feature type=primary road, one-way" },
        { Road(10, { { FeatureInfo::KDriveOnLeft, 1 } }), "Lane",
          "id=12, Lane, layer=road, object type=line, feature type=residential road, drive on left" },
        { Road(0, { { FeatureInfo::KBridgeOrTunnel, 1 }, { FeatureInfo::KLevel, unsigned(-1) }, { FeatureInfo::KSpeedLimit, 50 },
                    { FeatureInfo::KToll, 1 }, { FeatureInfo::KRoundabout, 1 } }), "M1|maxheight=4",
          "id=12, M1, layer=road, object type=line, feature type=motorway, level=-1, speed limit=50 kph, bridge, toll, "
          "roundabout, drive on right; maxheight=4" },
        { Road(2, { { FeatureInfo::KBridgeOrTunnel, 2 } }), "",
          "id=12, layer=road, object type=line, feature type=trunk road, tunnel, drive on right" },
        // Not a road: no driving side.
        { Road(17), "", "id=12, layer=road, object type=line, feature type=cycleway" },
        { Road(24, { { FeatureInfo::KEmergencyVehicleAccess, 1 }, { FeatureInfo::KOtherAccessRestricted, 1 } }), "",
          "id=12, layer=road, object type=line, feature type=railway, no access for emergency vehicles, other access rules" },
        };
    // Every object gets id 12 on layer road. On failure the feature word is printed in hex to show
    // which bits were set.
    for (const Case& c : cases)
        EXPECT_EQ(MakeObject(c.attributes, "road", MapObjectType::KLine, c.info, 12)->VerboseDescription(), c.want)
            << std::hex << c.info.Word();
    }

// Covers all eight combinations of the three restriction bits, with the text appended after the
// driving side. For example, bit 29 alone gives pedestrian and cycle access only, and adding bit
// 27 also removes pedestrians, leaving cycle access only.
TEST(MapObjectAttributes, VerboseDescriptionOfAccess)
    {
    // Word bits 27, 28, 29: pedestrians, cycles, motor vehicles restricted.
    struct Case { unsigned access; const char* want; };
    const Case cases[] =
        {
        { 0, "" },
        { 1u << 29, ", pedestrian and cycle access only" },
        { (1u << 29) | (1u << 27), ", cycle access only" },
        { (1u << 29) | (1u << 28), ", pedestrian access only" },
        { (1u << 29) | (1u << 28) | (1u << 27), ", no normal access" },
        { 1u << 28, ", no access for cycles" },
        { 1u << 27, ", no access for pedestrians" },
        { (1u << 28) | (1u << 27), ", motor vehicle access only" },
        };
    for (const Case& c : cases)
        {
        // Road(11) is described as track, so only the access suffix differs between cases.
        const FeatureInfo info = Road(11, { { FeatureInfo::KPublicAccess, c.access } });
        EXPECT_EQ(MakeObject("", "t", MapObjectType::KLine, info, 3)->VerboseDescription(),
                  std::string("id=3, layer=t, object type=line, feature type=track, drive on right") + c.want)
            << std::hex << c.access;
        }
    }

// For a non-road object the sub-type 3 and level 2 are printed and no driving side follows. The
// attribute with an empty value is left out of the list after the semicolon. An unknown object
// type prints as " [invalid object type]", and the id is printed as the full unsigned value of the
// largest uint64_t.
TEST(MapObjectAttributes, VerboseDescriptionOfOtherObjects)
    {
    const FeatureInfo zoo(LetterFeatureType("zoo"), 3);
    FeatureInfo levelled = zoo;
    levelled.SetField(FeatureInfo::KLevel, 2);
    EXPECT_EQ(MakeObject("Zoo|empty=|ref=Z", "poi", MapObjectType::KPolygon, levelled, 0)->VerboseDescription(),
              "id=0, Zoo, layer=poi, object type=polygon, feature type=zoo, sub-type=3, level=2; ref=Z");
    EXPECT_EQ(MakeObject("", "x", MapObjectType(9), FeatureInfo(), 18446744073709551615u)->VerboseDescription(),
              "id=18446744073709551615, layer=x, object type= [invalid object type], feature type=unknown non-route");
    CBasicArrayMapObject array(RefCountedString("terrain"), nullptr, 5, int64_t(0));
    // Assigning a 3 by 2 bitmap through WritableBitmap makes the verbose form add its width and
    // height after the semicolon.
    array.WritableBitmap() = Bitmap(K16BitMonoBitmap, 3, 2, 0, nullptr);
    EXPECT_EQ(array.VerboseDescription(),
              "id=5, layer=terrain, object type=array, feature type=unknown non-route; bitmap width=3, height=2");
    // No attributes but the label: no second list.
    EXPECT_EQ(MakeObject("P", "p", MapObjectType::KPoint, FeatureInfo(), 4)->VerboseDescription(),
              "id=4, P, layer=p, object type=point, feature type=unknown non-route");
    }

// The _R value is decoded into a bracketed list of members with id and role. Road(9) sets no
// field, yet restricted turn is printed in both halves, so that flag follows from _R being
// present. Attributes print in the order they were set.
TEST(MapObjectAttributes, VerboseDescriptionDecodesTurnRestrictions)
    {
    // Members: id 5 via; id 100000 to, positive; id 7 from. Each unit has its unused bit 0 set,
    // as stored values do, so that no unit is a NUL.
    const uint16_t restriction[] = { 1, 83, 49, 27149, 1, 113 };
    auto object = MakeObject("Junction Road", "road", MapObjectType::KLine, Road(9), 2);
    // Builds the value from the six 16-bit units of the array.
    object->SetStringAttribute(String("_R"), String(restriction, 6));
    object->SetStringAttribute(String("ref"), String("B2"));
    EXPECT_EQ(object->VerboseDescription(),
              "id=2, Junction Road, layer=road, object type=line, feature type=unclassified road, restricted turn, "
              "drive on right; _R=[id=5 role=via, id=100000 role=to positive, id=7 role=from], ref=B2");

    // A unit left over after the last whole member is not a member.
    object->SetStringAttributes(Attributes("|_R=x"));
    EXPECT_EQ(object->VerboseDescription(),
              "id=2, layer=road, object type=line, feature type=unclassified road, restricted turn, drive on right; _R=[]");
    }

// Top and Bottom read _t and _b, and values with units become metres: 5ft6in is 5 × 0.3048 + 6 ×
// 0.0254 = 1.6764, and 3km 200m sums to 3200. A plain number is taken as it stands, and a missing
// key or an empty attribute string gives 0.
TEST(MapObjectAttributes, Dimensions)
    {
    const auto object = MakeObject("Tower|_t=5ft6in|_b=3km 200m|h=12.5");
    EXPECT_DOUBLE_EQ(object->Top(), 1.6764);
    EXPECT_DOUBLE_EQ(object->Bottom(), 3200);
    EXPECT_DOUBLE_EQ(object->DimensionAttribute(String("h")), 12.5);
    EXPECT_EQ(object->DimensionAttribute(String("missing")), 0);
    EXPECT_EQ(MakeObject("")->Top(), 0);
    }

// On a letter feature type, sub-types 0 to 2047 are stored and the call returns 0, and the type
// itself is kept. 2048 returns 15 and leaves the info unchanged, so 2047 is the largest sub-type
// that fits.
TEST(MapObjectAttributes, SetSubType)
    {
    auto object = MakeObject("", "l", MapObjectType::KPoint, FeatureInfo(LetterFeatureType("zoo"), 1));
    EXPECT_EQ(uint32_t(object->SetSubType(7)), 0u);
    EXPECT_EQ(object->FeatureInfo().SubType(), 7u);
    EXPECT_EQ(object->FeatureInfo().Type(), LetterFeatureType("zoo"));
    EXPECT_EQ(uint32_t(object->SetSubType(2047)), 0u);
    EXPECT_EQ(object->FeatureInfo().SubType(), 2047u);
    EXPECT_EQ(uint32_t(object->SetSubType(0)), 0u);
    EXPECT_EQ(object->FeatureInfo().SubType(), 0u);
    const FeatureInfo before = object->FeatureInfo();
    EXPECT_EQ(uint32_t(object->SetSubType(2048)), 15u);
    EXPECT_EQ(object->FeatureInfo(), before);

    // On a road, every value tried, even 0, returns 7 and changes nothing, including the level
    // field set here.
    auto road = MakeObject("", "l", MapObjectType::KLine, Road(4, { { FeatureInfo::KLevel, 1 } }));
    const FeatureInfo roadInfo = road->FeatureInfo();
    for (unsigned subType : { 0u, 5u, 2048u })
        {
        EXPECT_EQ(uint32_t(road->SetSubType(subType)), 7u) << subType;
        EXPECT_EQ(road->FeatureInfo(), roadInfo);
        }
    }

// Each case checks found, the matched key, and start and end offsets into the matched value, with
// end one past the occurrence: street in Main Street gives 5 to 11. Without phrase the whole value
// must match, or only its start when the prefix flag is set. With phrase, an occurrence must begin
// at a word boundary.
TEST(MapObjectAttributes, Match)
    {
    // Both methods are built from raw bits. The cases show prefixFold accepting a match at the
    // start of a value, and looseSymbols finding a word inside brackets.
    const StringMatchMethod prefixFold = StringMatchMethod::FromBits(0x11);
    const StringMatchMethod looseSymbols = StringMatchMethod::FromBits(0x12);
    struct Case
        {
        const char* attributes; const char* text; StringMatchMethod method; const char* restrict; bool phrase;
        bool found; const char* key; unsigned start; unsigned end;
        };
    const Case cases[] =
        {
        // The whole value must match, or with the prefix flag its beginning.
        { "Main Street", "main", StringMatchMethod::FoldCase, nullptr, false, false, "", 0, 0 },
        { "Main Street", "main street", StringMatchMethod::FoldCase, nullptr, false, true, "", 0, 11 },
        { "Main Street", "main", prefixFold, nullptr, false, true, "", 0, 4 },
        { "Main Street", "street", prefixFold, nullptr, false, false, "", 0, 0 },
        { "Main Street", "main", StringMatchMethod::FoldCase, nullptr, true, true, "", 0, 4 },
        { "Main Street", "street", StringMatchMethod::FoldCase, nullptr, true, true, "", 5, 11 },
        // No word boundary before the occurrence; n also starts at the last unit of Main.
        { "Main Street", "ain", StringMatchMethod::FoldCase, nullptr, true, false, "", 0, 0 },
        { "Main", "n", StringMatchMethod::FoldCase, nullptr, true, false, "", 0, 0 },
        // Without the prefix flag a phrase must end at a boundary; with it, it need not.
        { "Mainstreet Road", "main", StringMatchMethod::FoldCase, nullptr, true, false, "", 0, 0 },
        { "Mainstreet Road", "main", prefixFold, nullptr, true, true, "", 0, 4 },
        // The search resumes after an occurrence that does not count.
        { "Banana Ana", "ana", StringMatchMethod::FoldCase, nullptr, true, true, "", 7, 10 },
        { "ba-a-a", "a-a", StringMatchMethod::FoldCase, nullptr, true, true, "", 3, 6 },
        // Separators end words; other symbols belong to them unless symbols are ignored.
        { "Saint-Denis", "denis", StringMatchMethod::FoldCase, nullptr, true, true, "", 6, 11 },
        { "Rue d'Alsace", "alsace", StringMatchMethod::FoldCase, nullptr, true, true, "", 6, 12 },
        { "Main (Street)", "street", StringMatchMethod::FoldCase, nullptr, true, false, "", 0, 0 },
        { "Main (Street)", "street", looseSymbols, nullptr, true, true, "", 5, 13 },
        { "St.John", "john", looseSymbols, nullptr, true, false, "", 0, 0 },
        // Spaces that the method skips are trimmed off the occurrence.
        { "Main  Street", "street", StringMatchMethod::Loose, nullptr, true, true, "", 6, 12 },
        // Items are visited label first; empty values are skipped.
        { "Bridge|ref=A1|alt=Bridge", "bridge", StringMatchMethod::FoldCase, nullptr, false, true, "", 0, 6 },
        { "|ref=A1|alt=Bridge", "bridge", StringMatchMethod::FoldCase, nullptr, false, true, "alt", 0, 6 },
        { "Old Bridge|name:de=Alte Bruecke|name:fr=Vieux Pont|ref=A1", "pont", StringMatchMethod::FoldCase, "name:*", true,
          true, "name:fr", 6, 10 },
        // "$" is the label alone; patterns select keys.
        { "A1|ref=A1", "A1", StringMatchMethod::Exact, "$", false, true, "", 0, 2 },
        { "A1|ref=A1", "A1", StringMatchMethod::Exact, "ref", false, true, "ref", 0, 2 },
        { "X|ref=A1", "A1", StringMatchMethod::Exact, "$", false, false, "", 0, 0 },
        { "X|ref=A1|int_ref=A1", "A1", StringMatchMethod::Exact, "name, *_ref", false, true, "int_ref", 0, 2 },
        { "X|ref=A1", "A1", StringMatchMethod::Exact, "", false, false, "", 0, 0 },
        { "", "A1", StringMatchMethod::Exact, nullptr, false, false, "", 0, 0 },
        };
    for (const Case& c : cases)
        {
        const auto object = MakeObject(c.attributes);
        // The restriction string lives until the call returns. A null entry becomes a null
        // pointer, while an empty string is a real restriction: it finds nothing in X|ref=A1,
        // although ref holds A1.
        const String restrict(c.restrict ? c.restrict : "");
        const MapObjectMatch match = object->Match(String(c.text), c.method, c.restrict ? &restrict : nullptr, c.phrase);
        SCOPED_TRACE(std::string(c.attributes) + " / " + c.text + (c.phrase ? " phrase" : ""));
        EXPECT_EQ(match.found, c.found);
        EXPECT_EQ(Utf8(match.key), c.key);
        EXPECT_EQ(match.start, c.start);
        EXPECT_EQ(match.end, c.end);
        // On success, value equals the stored value for the reported key, with the empty key
        // naming the label. On failure, value is empty.
        if (c.found)
            {
            EXPECT_EQ(Utf8(match.value), Utf8(object->StringAttributes().Attribute(String(c.key))));
            }
        else
            {
            EXPECT_EQ(match.value.Length(), 0u);
            }
        }
    }

// Merging needs the same layer, matched case-sensitively, the same object type and the same
// feature type, while other fields in the word such as one-way are ignored. The cases show that
// equal non-empty labels or equal non-empty ref values are enough, and that two empty attribute
// strings are not.
TEST(MapObjectAttributes, Mergeable)
    {
    const FeatureInfo primary = Road(4);
    struct Case { const char* a; const char* layerB; MapObjectType typeB; FeatureInfo infoB; const char* b; bool want; };
    const Case cases[] =
        {
        { "High Street", "road", MapObjectType::KLine, primary, "High Street", true },
        { "High Street", "road", MapObjectType::KLine, primary, "High Street|ref=A1", true },
        { "High Street", "road", MapObjectType::KLine, primary, "High St", false },
        { "High Street", "road", MapObjectType::KPolygon, primary, "High Street", false },
        { "High Street", "Road", MapObjectType::KLine, primary, "High Street", false },
        { "High Street", "road", MapObjectType::KLine, Road(6), "High Street", false },
        // Only the feature type counts, not the rest of the word.
        { "High Street", "road", MapObjectType::KLine, Road(4, { { FeatureInfo::KOneWay, 1 } }), "High Street", true },
        { "|ref=A1", "road", MapObjectType::KLine, primary, "Other|ref=A1", true },
        { "One|ref=A1", "road", MapObjectType::KLine, primary, "Two|ref=A2", false },
        { "", "road", MapObjectType::KLine, primary, "", false },
        };
    for (const Case& c : cases)
        {
        // Object a is always a primary road line on layer road; only b varies between cases.
        const auto a = MakeObject(c.a, "road", MapObjectType::KLine, primary);
        const auto b = MakeObject(c.b, c.layerB, c.typeB, c.infoB);
        EXPECT_EQ(a->Mergeable(*b), c.want) << c.a << " / " << c.b << " " << c.layerB;
        }
    }

// The type comes from the feature type when that type has its own category, and otherwise from the
// layer name, matched exactly, so postcodes and Address give 0. Boundary polygons map their
// sub-type to a type, with 0 and 11 giving 0. A boundary line gives 0 and does not fall back to
// its layer.
TEST(MapObjectAttributes, GeoCodeType)
    {
    struct Case { const char* layer; MapObjectType type; FeatureInfo info; GeoCodeType want; };
    const FeatureType bou = LetterFeatureType("bou");
    const Case cases[] =
        {
        { "road", MapObjectType::KLine, Road(0), 20 },
        { "poi", MapObjectType::KPoint, FeatureInfo(LetterFeatureType("hot")), 3 },
        // A feature type's own category wins over the layer.
        { "postcode", MapObjectType::KPoint, FeatureInfo(LetterFeatureType("cit")), 37 },
        { "boundary", MapObjectType::KPolygon, FeatureInfo(bou, 1), 44 },
        { "boundary", MapObjectType::KPolygon, FeatureInfo(bou, 2), 42 },
        { "boundary", MapObjectType::KPolygon, FeatureInfo(bou, 4), 40 },
        { "boundary", MapObjectType::KPolygon, FeatureInfo(bou, 7), 29 },
        { "boundary", MapObjectType::KPolygon, FeatureInfo(bou, 10), 26 },
        { "boundary", MapObjectType::KPolygon, FeatureInfo(bou, 11), 0 },
        { "boundary", MapObjectType::KPolygon, FeatureInfo(bou, 0), 0 },
        { "boundary", MapObjectType::KLine, FeatureInfo(bou, 2), 0 },
        // A boundary never falls back to its layer.
        { "postcode", MapObjectType::KLine, FeatureInfo(bou, 2), 0 },
        { "postcode", MapObjectType::KPolygon, FeatureInfo(), 25 },
        { "address", MapObjectType::KPoint, FeatureInfo(), 2 },
        { "_position", MapObjectType::KPoint, FeatureInfo(), 1 },
        { "postcodes", MapObjectType::KPoint, FeatureInfo(), 0 },
        { "Address", MapObjectType::KPoint, FeatureInfo(), 0 },
        };
    // Every object has an empty attribute string, so only layer, object type and feature info
    // decide the result.
    for (const Case& c : cases)
        EXPECT_EQ(MakeObject("", c.layer, c.type, c.info)->GeoCodeType(), c.want) << c.layer << " " << std::hex << c.info.Word();
    }

// The hotel case joins label, addr:housename and addr:housenumber with commas. A locale-specific
// value replaces the plain one: de picks housenumber:de, and de-CH picks name:de. addr:postcode
// wins over pcol, and pcor supplies a road's postcode. Only the primary road adds its ref in
// brackets, while the unnamed motorway takes its ref as its name.
TEST(MapObjectAttributes, GeoCodeItem)
    {
    struct Case { const char* layer; FeatureInfo info; const char* attributes; const char* locale; GeoCodeType type; const char* name; const char* postcode; };
    const FeatureInfo hotel(LetterFeatureType("hot"));
    const Case cases[] =
        {
        { "poi", hotel, "Grand|addr:housename=Wing B|addr:housenumber=12|pco=AB1 2CD", nullptr, 3, "Grand, Wing B, 12", "AB1 2CD" },
        { "poi", hotel, "|addr:housenumber=12|addr:housenumber:de=12a", "de", 3, "12a", "" },
        { "poi", hotel, "Grand|name:de=Gross|addr:postcode=X1|pcol=X2", "de-CH", 3, "Gross", "X1" },
        { "road", Road(4), "High Street|ref=A1|pcor=R9", nullptr, 18, "High Street (A1)", "R9" },
        { "road", Road(0), "|ref=M1", nullptr, 20, "M1", "" },
        { "road", Road(10), "Lane|ref=C7", nullptr, 14, "Lane", "" },
        { "postcode", FeatureInfo(), "AB1 2CD", nullptr, 25, "AB1 2CD", "AB1 2CD" },
        { "postcode", FeatureInfo(), "AB1|pco=AB1 2CD", nullptr, 25, "AB1", "AB1 2CD" },
        // The postcode path has no empty item: the label is not a postcode elsewhere.
        { "address", FeatureInfo(), "1 High Street", nullptr, 2, "1 High Street", "" },
        };
    for (const Case& c : cases)
        {
        // Every object is a point, so the layer and the feature info decide its type.
        const GeoCodeItem item = MakeObject(c.attributes, c.layer, MapObjectType::KPoint, c.info)->GeoCodeItem(c.locale);
        EXPECT_EQ(item.type, c.type) << c.attributes;
        EXPECT_EQ(Utf8(item.name), c.name) << c.attributes;
        EXPECT_EQ(Utf8(item.postcode), c.postcode) << c.attributes;
        }
    }
