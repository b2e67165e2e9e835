/*
 * Checks the built-in vector-tile import rules by feeding them tagged features and comparing the
 * objects they commit, written as short strings, with the expected ones. TileRules parses the rule
 * set once and returns its array for tile files. RunTileRules builds a TTaggedInput for one tile
 * layer and tag list, applies that array for a chosen geometry, and turns each output into a
 * string through DescribeTileObject, which uses TypeText for the feature type. The table tests
 * cover the tile layers one by one. The last test reads three real tiles, runs every feature
 * through the same rules and checks the object counts per layer.
 */
#include "online/vector_tile_rules.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/stream.h"
#include "import/import_rules.h"
#include "import/import_rules_support.h"
#include "mapdata/feature_info.h"
#include "online/mvt.h"

using namespace HalvorineCore;
using namespace HalvorineCore::ImportRules;
using HalvorineTest::TTaggedInput;

namespace {

/** The built-in rules, read once as the vector-tile database reads them. */
const CRuleArrayForFile& TileRules()
    {
    // Built once, on first use, and shared by every test; a parse failure is reported with EXPECT
    // so the other tests still run, and the set may then be null.
    static const std::unique_ptr<CRuleSet> set = []
        {
        Result result = KErrorGeneral;
        auto rules = CRuleSet::CreateStandardRuleSet(result, TheVectorTileImportRules, nullptr);
        EXPECT_EQ(uint32_t(result), 0u) << ResultString(result);
        return rules;
        }();
    // An empty array to hand back when parsing or the lookup failed, so callers always get a
    // reference and simply see no objects.
    static const CRuleArrayForFile KNone;
    // The rules are chosen by file name; any name matching the single "*.mvt" pattern would do.
    const CRuleArrayForFile* rules = set ? set->FileTypeRuleArray(String("x.mvt")) : nullptr;
    EXPECT_NE(rules, nullptr);
    return rules ? *rules : KNone;
    }

/** A route type by its name, any other type by its three letters; "?" for the unknown non-route type. */
std::string TypeText(FeatureType aType)
    {
    // Types below KUnknownNonRouteType print by their name. The rest hold three 5-bit letters.
    if (aType < KUnknownNonRouteType)
        return FeatureTypeName(aType);
    if (aType == KUnknownNonRouteType)
        return "?";
    std::string letters;
    // Reads three 5-bit fields from bit 10 down, mapping 1 to 'a'; for example 2729 is (2 << 10) |
    // (21 << 5) | 9 and prints "bui".
    for (int shift = 10; shift >= 0; shift -= 5)
        letters += char('a' - 1 + ((aType >> shift) & 31));
    return letters;
    }

/**
A committed object as "layer type", then " sub=N" for a sub-type, " level=N", the route
flags that are set, and the attributes with U+0000 as "|".
*/
std::string DescribeTileObject(const CObjectOutput& aOutput)
    {
    const FeatureInfo& info = aOutput.featureInfo;
    // The output's map layer comes first, so each expected string starts with a layer such as
    // "road/major".
    std::string text = aOutput.layer.CreateUtf8String() + " " + TypeText(info.Type());
    if (info.SubType())
        text += " sub=" + std::to_string(info.SubType());
    if (info.Level())
        text += " level=" + std::to_string(info.Level());
    // The fixed order of this table is the order of the flags in every expected string; reordering
    // it breaks all the comparisons.
    const std::pair<bool, const char*> flags[] =
        {
        { info.Bridge(), "bridge" }, { info.Tunnel(), "tunnel" }, { info.OneWay(), "oneway" }, { info.Toll(), "toll" },
        { info.PedestriansRestricted(), "no-foot" }, { info.CyclesRestricted(), "no-cycle" },
        { info.MotorVehiclesRestricted(), "no-motor" }, { info.EmergencyVehiclesRestricted(), "no-emergency" },
        };
    for (const auto& flag: flags)
        if (flag.first)
            text += std::string(" ") + flag.second;
    // The first attribute is the label, so an object with no label but with tags starts with "|",
    // as in "[|ref=A 7]".
    std::string attributes = aOutput.attributes.CreateUtf8String();
    for (char& c: attributes)
        if (c == '\0')
            c = '|';
    if (!attributes.empty())
        text += " [" + attributes + "]";
    return text;
    }

// Lines are the default geometry because most road and boundary cases are lines; point and polygon
// cases pass the type explicitly.
std::vector<std::string> RunTileRules(const char* aLayer, std::initializer_list<std::pair<const char*, const char*>> aTags,
                                      MapObjectType aType = MapObjectType::KLine)
    {
    TTaggedInput input(aTags);
    // The layer is set apart from the tags because the rules pick their group by tile layer.
    input.m_layer = String(aLayer);
    TObjectOutputs outputs;
    input.ApplyRuleArray(TileRules(), outputs, aType);
    std::vector<std::string> described;
    for (const auto& output: outputs)
        {
        // Every committed object must keep the geometry type of its input, whatever rule made it.
        EXPECT_EQ(output->type, int32_t(aType));
        described.push_back(DescribeTileObject(*output));
        }
    return described;
    }

using Objects = std::vector<std::string>;

} // namespace

TEST(VectorTileRules, ParseIntoOneFileTypeRule)
    {
    Result result = KErrorGeneral;
    const auto set = CRuleSet::CreateStandardRuleSet(result, TheVectorTileImportRules, nullptr);
    ASSERT_NE(set, nullptr) << ResultString(result);
    // Exactly one file-type rule, for tile files, and no rules bound to single files.
    ASSERT_EQ(set->fileTypeRules.size(), 1u);
    EXPECT_EQ(set->fileTypeRules[0]->pattern, String("*.mvt"));
    EXPECT_TRUE(set->fileRules.empty());
    // Fourteen label and name rules, then one group per tile layer.
    EXPECT_EQ(set->fileTypeRules[0]->ruleArray.rules.size(), 14u + 14u);
    }

TEST(VectorTileRules, AdminBoundaries)
    {
    // Admin level n gives sub-type 2n + 2: level 0 gives 2, and level 3 gives 8.
    EXPECT_EQ(RunTileRules("admin", { { "admin_level", "0" } }), Objects{ "boundary/major aab sub=2" });
    EXPECT_EQ(RunTileRules("admin", { { "admin_level", "1" } }), Objects{ "boundary/minor aad sub=4" });
    EXPECT_EQ(RunTileRules("admin", { { "admin_level", "2" } }), Objects{ "boundary/minor aaf sub=6" });
    // No feature type from the rules: the unknown non-route type stays.
    EXPECT_EQ(RunTileRules("admin", { { "admin_level", "3" } }), Objects{ "boundary/minor ? sub=8" });
    }

TEST(VectorTileRules, Roads)
    {
    // Each case is one road feature and the single object it must make.
    struct Case { std::initializer_list<std::pair<const char*, const char*>> tags; const char* object; };
    const Case cases[] =
        {
        { { { "class", "motorway" }, { "oneway", "true" }, { "structure", "bridge" }, { "layer", "1" }, { "ref", "A 7" } },
          "road/major motorway level=1 bridge oneway no-foot no-cycle [|ref=A 7]" },
        { { { "class", "motorway_link" }, { "structure", "tunnel" }, { "layer", "-2" } }, "road/major motorway link level=-2 tunnel oneway no-foot no-cycle" },
        { { { "class", "trunk" }, { "toll", "true" } }, "road/major trunk road toll" },
        { { { "class", "primary_link" } }, "road/major primary road link" },
        { { { "class", "secondary" }, { "oneway", "true" } }, "road/mid secondary road oneway" },
        { { { "class", "tertiary_link" } }, "road/mid tertiary road" },
        { { { "class", "street" } }, "road/minor residential road" },
        { { { "class", "street_limited" }, { "type", "residential" } }, "road/minor residential road" },
        { { { "class", "street" }, { "type", "living_street" } }, "road/minor residential road" },
        { { { "class", "street_limited" }, { "type", "living_street" } }, "road/minor living street" },
        { { { "class", "pedestrian" }, { "type", "pedestrian" } }, "road/minor pedestrian road" },
        { { { "class", "street" }, { "type", "turning_circle" } }, "road/minor residential road" },
        { { { "class", "minor" }, { "type", "turning_circle" } }, "road/minor unclassified road" },
        { { { "class", "path" }, { "type", "footway" } }, "path footway no-motor" },
        { { { "class", "path" }, { "type", "track" } }, "path path no-motor" },
        { { { "class", "path" }, { "type", "steps" } }, "path path no-motor" },
        { { { "class", "minor" }, { "type", "steps" } }, "path steps no-cycle no-motor no-emergency" },
        { { { "class", "ferry" } }, "ferry passenger ferry" },
        { { { "class", "major_rail" } }, "railway railway" },
        { { { "class", "minor_rail" } }, "railway light railway" },
        { { { "class", "aerialway" }, { "type", "aerialway:chair_lift" } }, "aerialway aerial way [|aerialway=chair_lift]" },
        { { { "class", "aerialway" }, { "type", "aerialway:cablecar" } }, "aerialway aerial way [|aerialway=cable_car]" },
        { { { "class", "aerialway" }, { "type", "aerialway" } }, "aerialway aerial way [|aerialway=other]" },
        { { { "class", "aerialway" }, { "type", "aerialway:zip_line" } }, "aerialway aerial way" },
        };
    // The tags are joined into one text so a failing case can be told apart in the message.
    for (const Case& c: cases)
        {
        std::string tags;
        for (const auto& tag: c.tags)
            tags += std::string(tag.first) + "=" + tag.second + " ";
        EXPECT_EQ(RunTileRules("road", c.tags), Objects{ c.object }) << tags;
        }
    // A junction with traffic signals is a point of interest.
    EXPECT_EQ(RunTileRules("road", { { "class", "street" }, { "type", "traffic_signals" } }, MapObjectType::KPoint),
              Objects{ "road/minor residential road" });
    // The same traffic-signal point gives a road for class "street" but an amenity for class
    // "minor".
    EXPECT_EQ(RunTileRules("road", { { "class", "minor" }, { "type", "traffic_signals" } }, MapObjectType::KPoint),
              Objects{ "amenity/minor trf" });
    // Class "construction" makes no object at all.
    EXPECT_TRUE(RunTileRules("road", { { "class", "construction" } }).empty());
    }

TEST(VectorTileRules, LabelsAndNames)
    {
    // Names in other languages become "name:" attributes after the label. A capital value of 4
    // stays as it is.
    EXPECT_EQ(RunTileRules("place_label", { { "name", "Zürich" }, { "name_zh_Hans", "苏黎世" }, { "name_en", "Zurich" },
                                            { "type", "city" }, { "capital", "4" } }, MapObjectType::KPoint),
              Objects{ "place/major cit sub=3 [Zürich|name:en=Zurich|name:zh_Hans=苏黎世|capital=4]" });
    // Capital "2" turns into "capital=yes", unlike "4" above.
    EXPECT_EQ(RunTileRules("place_label", { { "name", "Bern" }, { "type", "city" }, { "capital", "2" } }, MapObjectType::KPoint),
              Objects{ "place/major cit sub=3 [Bern|capital=yes]" });
    EXPECT_EQ(RunTileRules("place_label", { { "name", "Thun" }, { "type", "town" } }, MapObjectType::KPoint),
              Objects{ "place/major tow sub=6 [Thun]" });
    EXPECT_EQ(RunTileRules("place_label", { { "type", "hamlet" } }, MapObjectType::KPoint), Objects{ "place/minor ham sub=9" });
    // Hamlets carry a sub-type and suburbs none, so "sub" here is the type's three letters and not
    // a sub-type.
    EXPECT_EQ(RunTileRules("place_label", { { "type", "suburb" } }, MapObjectType::KPoint), Objects{ "place/minor sub" });
    }

TEST(VectorTileRules, OtherLayers)
    {
    // One feature may make several objects, or none, so each case expects a list.
    struct Case { const char* layer; std::initializer_list<std::pair<const char*, const char*>> tags; Objects objects; };
    const Case cases[] =
        {
        { "natural_label", { { "class", "landform" }, { "maki", "volcano" }, { "name", "Etna" } },
          { "land/minor pea [Etna]", "place/major isl [Etna]" } },
        { "natural_label", { { "class", "landform" }, { "maki", "marker" } }, { "place/major isl" } },
        { "natural_label", { { "class", "water_feature" }, { "maki", "waterfall" } }, { "waterway/minor waf" } },
        { "natural_label", { { "class", "water_feature" }, { "maki", "marker" } }, { } },
        { "natural_label", { { "class", "sea" } }, { "waterway/major sea" } },
        { "building", { { "extrude", "true" }, { "height", "30" }, { "min_height", "5" } }, { "building bui [|_t=30|_b=5]" } },
        { "building", { { "extrude", "false" }, { "height", "30" }, { "min_height", "5" } }, { "building bui" } },
        { "poi_label", { { "maki", "swimming-pool" }, { "name", "Bad" } }, { "amenity/minor swi [Bad]" } },
        { "poi_label", { { "maki", "parking-garage" } }, { "amenity/minor pkg" } },
        { "poi_label", { { "maki", "zoo" } }, { } },
        { "landuse", { { "class", "wood" } }, { "land/major for" } },
        { "landuse", { { "class", "park" } }, { "land/minor par" } },
        { "landuse", { { "class", "hospital" } }, { } },
        { "landuse_overlay", { { "class", "wetland_noveg" } }, { "land/minor wet" } },
        { "landuse_overlay", { { "class", "national_park" } }, { "land/major nap" } },
        { "aeroway", { { "type", "helipad" } }, { "amenity/minor hel" } },
        { "airport_label", { { "maki", "airport" }, { "ref", "ZRH" } }, { "amenity/major aer [|ref=ZRH]" } },
        { "housenum_label", { { "house_num", "12a" } }, { "address add [|addr:housenumber=12a]" } },
        { "motorway_junction", { { "ref", "55" } }, { "amenity/minor jct [|_jr=55]" } },
        { "water", { }, { "waterway/major wat" } },
        { "waterway", { { "class", "stream_intermittent" } }, { "waterway/minor str" } },
        { "waterway", { { "class", "ditch" } }, { "waterway/minor dit" } },
        { "mountain_peak", { { "name", "Eiger" } }, { } },
        };
    // All these cases run as polygons. The layer name is added to the failure message because tags
    // repeat across layers.
    for (const Case& c: cases)
        EXPECT_EQ(RunTileRules(c.layer, c.tags, MapObjectType::KPolygon), c.objects) << c.layer;
    }

TEST(VectorTileRules, FeaturesOfUnknownGeometryMakeNothing)
    {
    // A geometry type outside the known ones makes nothing, even for tags that make a road as a
    // line.
    EXPECT_TRUE(RunTileRules("road", { { "class", "primary" } }, MapObjectType(-1)).empty());
    }

namespace {

// A file that cannot be opened gives an empty string, which the caller's ASSERT catches.
std::string ReadTileFile(const std::string& aPath)
    {
    std::ifstream file(aPath, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
    }

} // namespace

// Real tiles of Chicago, San Francisco and Uruguay (OpenStreetMap data, ODbL, from
// @mapbox/mvt-fixtures), whose layers the rules name: every feature runs through the rules, and
// the layers the rules know make objects of the kinds expected of them.
TEST(VectorTileRules, RealTiles)
    {
    // HALVORINE_TEST_DATA is a string literal joined to the path at compile time.
    const std::string folder = HALVORINE_TEST_DATA "/npm/node_modules/@mapbox/mvt-fixtures/real-world/";
    // Objects made, counted by tile layer and then by the map layer of each output.
    std::map<std::string, std::map<std::string, unsigned>> made;     // tile layer -> map layer -> objects
    // Features read, by tile layer, whether or not they made anything.
    std::map<std::string, unsigned> features;
    for (const char* tile: { "chicago/13-2098-3042.mvt", "sanfrancisco/15-5237-12665.mvt", "uruguay/9-174-304.mvt" })
        {
        const std::string bytes = ReadTileFile(folder + tile);
        ASSERT_FALSE(bytes.empty()) << tile;
        // The stream reads straight from the bytes, so the string must outlive stream and data
        // within this iteration.
        MemoryInputStream stream(reinterpret_cast<const uint8_t*>(bytes.data()), int64_t(bytes.size()));
        const Mvt::TileData data(stream);
        for (const Mvt::TileData::Layer& layer: data.layers)
            {
            const std::string name = layer.name.CreateUtf8String();
            for (const Mvt::TileData::Feature& feature: layer.features)
                {
                TTaggedInput input;
                input.m_layer = layer.name;
                // A feature's tags are pairs of indexes into the layer's key and value tables. A
                // trailing odd index is skipped, and an index out of range makes .at throw.
                for (size_t i = 0; i + 1 < feature.tags.size(); i += 2)
                    input.SetTag(layer.keys.at(feature.tags[i]), layer.values.at(feature.tags[i + 1]));
                TObjectOutputs outputs;
                // The feature's raw geometry number is cast straight to MapObjectType.
                input.ApplyRuleArray(TileRules(), outputs, MapObjectType(feature.type));
                features[name]++;
                for (const auto& output: outputs)
                    {
                    EXPECT_EQ(output->type, feature.type) << name;
                    made[name][output->layer.CreateUtf8String()]++;
                    }
                }
            }
        }
    // Every building and every water area becomes one object of its kind; roads become roads,
    // paths, railways or ferries, almost all of them.
    EXPECT_GT(features["building"], 100u);
    // The building layer must make exactly one "building" object per feature and nothing else, so
    // the two counts must be equal.
    EXPECT_EQ(made["building"], (std::map<std::string, unsigned>{ { "building", features["building"] } }));
    // Likewise each water feature makes one "waterway/major" object.
    EXPECT_EQ(made["water"], (std::map<std::string, unsigned>{ { "waterway/major", features["water"] } }));
    unsigned roads = 0;
    for (const auto& [layer, count]: made["road"])
        {
        // Road features may also become amenities, such as traffic signals, or aerialways.
        EXPECT_TRUE(layer.starts_with("road/") || layer == "path" || layer == "railway" || layer == "ferry" ||
                    layer == "amenity/minor" || layer == "aerialway") << layer;
        roads += count;
        }
    EXPECT_GT(features["road"], 200u);
    // More than nine tenths in integer division; for 300 road features the objects must exceed
    // 270.
    EXPECT_GT(roads, features["road"] * 9 / 10);
    // Places with names become places.
    unsigned places = 0;
    for (const auto& [layer, count]: made["place_label"])
        {
        // Every object from the place layer must be a place, and at least one must be made.
        EXPECT_TRUE(layer.starts_with("place/")) << layer;
        places += count;
        }
    EXPECT_GT(places, 0u);
    }
