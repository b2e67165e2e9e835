/*
 * Tests for running import rules: else chains, group and if scoping, break and exit, commits and
 * their object types, the feature-info rules, speed limits, copying of tags, input variables, and
 * the choice of a file type's rule array. Each test reads rules through ReadRules, runs one array
 * on a TTaggedInput, and compares the described outputs ("layer type word attributes"). Where
 * rules set no feature information, the word is 0x800.
 */
#include "import/import_rules.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/result.h"
#include "import/import_rules_support.h"
#include "mapdata/feature_info.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineCore::ImportRules;
using HalvorineTest::Describe;
using HalvorineTest::OsmRules;
using HalvorineTest::ReadRules;
using HalvorineTest::ResultOf;
using HalvorineTest::Rules;
using HalvorineTest::RunRuleArray;
using HalvorineTest::TTaggedInput;

namespace {

using Outputs = std::vector<std::string>;

/** The objects committed by rules that stand outside every "file" and "file_type". */
Outputs RunRules(const std::string& aBody, const CObjectInput& aInput, MapObjectType aType = MapObjectType(-1))
    {
    // Wraps aBody in the root element, so that every rule falls into the "*.osm" array, and fails
    // the test if it does not read.
    const auto set = ReadRules(Rules(aBody));
    // The set is destroyed on return, so the descriptions are made before that.
    return RunRuleArray(OsmRules(*set), aInput, aType);
    }

} // namespace

TEST(ImportRules, ElseRulesFormChains)
    {
    // An else rule runs only when no rule before it in its chain ran; a rule without a condition ends the chain.
    const std::string chain = "<set_layer test='k=\"a\"' name='A'/><set_layer else='k=\"b\"' name='B'/>"
                              "<set_layer else='1' name='C'/><commit type='point'/>";
    // A plain set_layer ahead of the else: it always runs, and it is not part of the else's chain.
    const std::string afterPlain = "<set_layer name='first'/><set_layer else='k=\"b\"' name='B'/><commit type='point'/>";
    struct Case { const std::string& rules; const char* k; const char* layer; };
    const Case cases[] =
        {
        { chain, "a", "A" }, { chain, "b", "B" }, { chain, "x", "C" }, { chain, nullptr, "C" },
        { afterPlain, "x", "first" }, { afterPlain, "b", "B" },
        };
    for (const Case& c: cases)
        {
        TTaggedInput input;
        if (c.k)
            input.SetTag(String("k"), String(c.k));
        EXPECT_EQ(RunRules(c.rules, input), Outputs{ std::string(c.layer) + " 0 0x800 " }) << c.rules << " k=" << (c.k ? c.k : "none");
        }
    }

TEST(ImportRules, GroupsWorkOnACopyAndIfsOnTheOutput)
    {
    const TTaggedInput input;
    // The group's set_layer changes only its own copy, so the commit after the group has an empty
    // layer.
    EXPECT_EQ(RunRules("<group><set_layer name='inner'/><commit type='line'/></group><commit type='point'/>", input),
              (Outputs{ "inner 1 0x800 ", " 0 0x800 " }));
    // An if changes the output itself, so the later point still carries "inner".
    EXPECT_EQ(RunRules("<if test='1'><set_layer name='inner'/><commit type='line'/></if><commit type='point'/>", input),
              (Outputs{ "inner 1 0x800 ", "inner 0 0x800 " }));
    }

TEST(ImportRules, BreakLeavesTheInnermostContainerAndExitEndsTheRun)
    {
    const TTaggedInput input;
    // The break skips "b" and leaves only the group. "c" is still committed, and exit then skips
    // both "d" and "e" outside the if.
    EXPECT_EQ(RunRules("<if test='1'>"
                       "<group><commit type='point' layer='a'/><break/><commit type='point' layer='b'/></group>"
                       "<commit type='point' layer='c'/><exit/><commit type='point' layer='d'/>"
                       "</if><commit type='point' layer='e'/>", input),
              (Outputs{ "a 0 0x800 ", "c 0 0x800 " }));
    // A break at the top level ends the run too.
    EXPECT_EQ(RunRules("<commit type='point' layer='a'/><break/><commit type='point' layer='b'/>", input), Outputs{ "a 0 0x800 " });
    }

TEST(ImportRules, CommitsNeedAnObjectType)
    {
    const TTaggedInput input;
    EXPECT_TRUE(RunRules("<commit/>", input).empty());
    EXPECT_EQ(RunRules("<commit type='line'/>", input), Outputs{ " 1 0x800 " });
    // An unknown type word leaves the type unknown.
    EXPECT_TRUE(RunRules("<commit type='area'/>", input).empty());
    // The type passed to the run fills in for a commit that gives none; 2 is polygon.
    EXPECT_EQ(RunRules("<commit/>", input, MapObjectType::KPolygon), Outputs{ " 2 0x800 " });
    // The type of the commit wins over the type of the output, and the output keeps its own.
    EXPECT_EQ(RunRules("<set_polygon/><commit type='point'/><commit/>", input), (Outputs{ " 0 0x800 ", " 2 0x800 " }));
    // A sub-type is set on non-route words only; a route word keeps its route fields.
    EXPECT_EQ(RunRules("<commit type='point' sub_type='5'/>", input), Outputs{ " 0 0xa00800 " });
    // After set_toll, sub_type='5' leaves the word unchanged from what set_toll made.
    EXPECT_EQ(RunRules("<set_toll/><commit type='line' sub_type='5'/>", input), Outputs{ " 1 0x47c3 " });
    // A feature type given by name; the layer of the commit replaces the output's.
    EXPECT_EQ(RunRules("<set_layer name='x'/><commit type='line' layer='road' feature_type='motorway'/>", input), Outputs{ "road 1 0x3 " });
    }

TEST(ImportRules, AnEmptyRuleArrayCommitsNothing)
    {
    const auto set = ReadRules(Rules("<file_type name='*.x'/>"));
    const CRuleArrayForFile* rules = set->FileTypeRuleArray(String("a.x"));
    ASSERT_NE(rules, nullptr);
    TObjectOutputs outputs;
    // An output left over from before the run; its removal shows that ApplyRuleArray empties the
    // list first.
    outputs.push_back(std::make_unique<CObjectOutput>());
    TTaggedInput().ApplyRuleArray(*rules, outputs, MapObjectType::KPoint);
    EXPECT_TRUE(outputs.empty());
    }

TEST(ImportRules, FeatureInfoRules)
    {
    // The expected word after the rule and a line commit; v is the value of the input's "v" tag,
    // or absent when null.
    struct Case { const char* rule; const char* v; uint32_t word; };
    const Case cases[] =
        {
        { "<set_level value='v'/>", "-1", 0x83C },
        { "<set_level value='v'/>", nullptr, 0x800 },                 // no number: nothing changes
        { "<set_level value='v'/>", "high", 0x800 },                  // a text that is no number reads as 0
        { "<set_sub_type value='v'/>", "4", 0x800800 },
        { "<set_speed_limit value='v * 2'/>", "40", 0x2807C3 },
        { "<set_cycle_access value='v'/>", "0", 0x100007C3 },         // 0 restricts
        { "<set_cycle_access value='v'/>", "1", 0x7C3 },              // anything else does not
        { "<set_feature_info_raw_value value='v'/>", "0", 0xFFFFFFFF },
        { "<set_feature_info_raw_value value='v'/>", "5", 0 },
        { "<set_bridge/>", nullptr, 0x7C1 },
        { "<set_tunnel/>", nullptr, 0x7C2 },
        { "<set_one_way_backward/>", nullptr, 0x4000FC3 },
        { "<set_feature_type name='park'/>", nullptr, FeatureInfo(FeatureTypeFromName(String("park"))).Word() },
        };
    // Each case runs alone, so the words do not build on one another.
    for (const Case& c: cases)
        {
        TTaggedInput input;
        if (c.v)
            input.SetTag(String("v"), String(c.v));
        const Outputs outputs = RunRules(std::string(c.rule) + "<commit type='line'/>", input);
        ASSERT_EQ(outputs.size(), 1u) << c.rule;
        EXPECT_EQ(outputs[0], " 1 " + HalvorineTest::Hex(c.word) + " ") << c.rule << " v=" << (c.v ? c.v : "none");
        }
    }

TEST(ImportRules, SpeedLimitTagsKeepTheLowest)
    {
    // Three values of one tag. 30 mph is read as about 48.28 km/h, and the lowest of 50, 48 and 60
    // is kept.
    TTaggedInput input{ { "maxspeed", "50" }, { "maxspeed", "30 mph" }, { "maxspeed", "60" } };
    const auto set = ReadRules(Rules("<set_osm_speed_limit name='maxspeed'/><commit type='line'/>"));
    TObjectOutputs outputs;
    input.ApplyRuleArray(OsmRules(*set), outputs, MapObjectType(-1));
    ASSERT_EQ(outputs.size(), 1u);
    // 30 mph is 48.28 km/h.
    EXPECT_EQ(outputs[0]->featureInfo.SpeedLimit(), 48u);

    // Values that are out of range, or not understood, are left out.
    TTaggedInput odd{ { "maxspeed", "300" }, { "maxspeed", "fast" } };
    // outputs still holds the first run's object, yet ends with one, because the run clears the
    // list first. Neither 300 nor "fast" gives a limit, so it stays 0.
    odd.ApplyRuleArray(OsmRules(*set), outputs, MapObjectType(-1));
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0]->featureInfo.SpeedLimit(), 0u);
    }

TEST(ImportRules, CopyRules)
    {
    const TTaggedInput input{ { "name", "Main Street" }, { "highway", "primary" }, { "ref", "A1" } };
    // With name='*' the "name" tag becomes the label, the first field with no "name=" before it.
    // The other tags follow in input order.
    EXPECT_EQ(RunRules("<copy name='*'/><commit type='line'/>", input), Outputs{ " 1 0x800 Main Street|highway=primary|ref=A1" });
    // With a prefix, "name" is copied as an ordinary attribute, so the label stays empty.
    EXPECT_EQ(RunRules("<copy name='*' prefix='osm_'/><commit type='line'/>", input),
              Outputs{ " 1 0x800 |osm_name=Main Street|osm_highway=primary|osm_ref=A1" });
    // With a prefix a tag is copied only where the output has no value of its own: for "name" that is the label.
    EXPECT_EQ(RunRules("<set value='\"Label\"'/><set name='ref' value='\"B2\"'/><copy name='?a*' prefix='p_'/>"
                       "<copy name='r?f' prefix='p_'/><commit type='line'/>", input),
              Outputs{ " 1 0x800 Label|ref=B2" });
    }

TEST(ImportRules, VariablesOfTheInput)
    {
    // ref is a comma list whose items are trimmed. k appears twice, and "empty" has an empty
    // value.
    TTaggedInput input{ { "ref", " A1 , B2 ,C3" }, { "k", "first" }, { "k", "second" }, { "empty", "" } };
    input.SetFileName(String("/data/roads.osm"));
    input.SetOsmKind(KOsmWay);
    input.SetTag(String("n"), 12345678901ull);
    input.SetTag(String("d"), 0.1);
    input.m_size = 2.5;
    // ref[1] is the second item, "B2". ref[5] does not exist, so no "sixth" attribute appears. k
    // gives its first value, @way reads 1 and @node reads 0 for a way, and the test empty="" holds
    // for an empty tag.
    EXPECT_EQ(RunRules("<set name='second' value='ref[1]'/><set name='sixth' value='ref[5]'/><set name='k' value='k'/>"
                       "<set name='file' value='@filename'/><set name='n' value='n'/><set name='d' value='d'/>"
                       "<set name='size' value='@size'/><set name='way' value='@way'/><set name='node' value='@node'/>"
                       "<commit test='empty=\"\"' type='line'/>", input),
              Outputs{ " 1 0x800 |second=B2|k=first|file=/data/roads.osm|n=12345678901|d=0.1|size=2.5|way=1|node=0" });

    // Names beginning with "@" that the input does not know fail the run, "@filename" when there is none too.
    const auto set = ReadRules(Rules("<commit test='@rank' type='point'/>"));
    // "@rank" is not known to the input, so the run throws, and ResultOf turns the exception into
    // its result code.
    EXPECT_EQ(ResultOf([&] { RunRuleArray(OsmRules(*set), input); }), KErrorExpressionVariableNotAllowed);
    // Clear resets the input to a node with no tags. The file name is cleared too, since
    // "@filename" then fails.
    input.Clear();
    EXPECT_EQ(input.OsmKind(), KOsmNode);
    EXPECT_TRUE(input.Tags().empty());
    const auto file = ReadRules(Rules("<set value='@filename'/><commit type='point'/>"));
    EXPECT_EQ(ResultOf([&] { RunRuleArray(OsmRules(*file), input); }), KErrorExpressionVariableNotAllowed);
    }

TEST(ImportRules, FileTypeRuleArrays)
    {
    // The "*.osm" array is created at the commit, after the three file types, so it is index 3.
    const auto set = ReadRules(Rules("<file_type name='mvt' layer='tiles'/><file_type name='*.gpx'/><file_type name='roads*'/>"
                                     "<commit type='point'/>"));
    ASSERT_EQ(set->fileTypeRules.size(), 4u);
    struct Case { const char* file; int rule; };
    const Case cases[] =
        {
        { "/tiles/12/2/3.MVT", 0 }, { "a.mvt", 0 }, { "track.gpx", 1 }, { "/maps/roads_2024.txt", 2 }, { "dir.gpx/roads", 2 },
        { "x.osm", 3 }, { "/a/b/c.osm", 3 }, { "x.shp", -1 }, { "mvt.txt", -1 },
        };
    for (const Case& c: cases)
        {
        const CRuleArrayForFile* rules = set->FileTypeRuleArray(String(c.file));
        EXPECT_EQ(rules, c.rule < 0 ? nullptr : &set->fileTypeRules[size_t(c.rule)]->ruleArray) << c.file;
        }
    // The layer attribute of a file_type is kept on its rule array.
    EXPECT_EQ(set->fileTypeRules[0]->ruleArray.layer, String("tiles"));
    }
