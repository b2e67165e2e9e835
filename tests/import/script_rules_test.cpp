// Script rules as import-rule documents hold them: the script API against the input and output
// objects, the working copy of the output that scripts see, errors with their logger line, and
// a table joined from Natural Earth's cities.
#include "import/script_rules.h"

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/logger.h"
#include "core/result.h"
#include "core/stream.h"
#include "import/import_rules.h"
#include "mapdata/expression_value.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"

using namespace HalvorineCore;
using namespace HalvorineCore::ImportRules;

namespace {

class ScriptInput: public CObjectInput
    {
    public:
    double Size() const override { return 2.5; }

    /** "number" answers with a number, as inputs of some kinds do. */
    bool Find(const MString& aName, ExpressionValue& aValue, const ExpressionValue* aArgs, unsigned aCount) const override
        {
        if (aName == "number")
            {
            aValue = ExpressionValue(5.0);
            return true;
            }
        return CObjectInput::Find(aName, aValue, aArgs, aCount);
        }
    };

class ScriptLogger: public CLogger
    {
    public:
    explicit ScriptLogger(std::FILE* aStream): CLogger(aStream) { }
    };

/** The label and the items of an attribute text, items introduced by "|". */
std::string Readable(const String& aAttributes)
    {
    std::string text = aAttributes.CreateUtf8String();
    for (char& c: text)
        if (c == '\0')
            c = '|';
    return text;
    }

/** A rule document whose rules all stand in the root, so that they apply to "*.osm". */
std::unique_ptr<CRuleSet> ScriptRules(const std::string& aRules, CLogger* aLogger = nullptr)
    {
    Result result;
    auto rules = CRuleSet::CreateStandardRuleSet(result, "<HalvorineImportRules>" + aRules + "</HalvorineImportRules>", aLogger);
    EXPECT_EQ(uint32_t(result), 0u) << aRules;
    return rules ? std::move(rules) : std::make_unique<CRuleSet>();
    }

/** A script rule and a commit of what it leaves, as a line. */
std::string ScriptThenCommit(const std::string& aScript)
    {
    return "<script><![CDATA[" + aScript + "]]></script><commit type='line'/>";
    }

TObjectOutputs Apply(const CRuleSet& aRules, const CObjectInput& aInput, int aType = -1)
    {
    TObjectOutputs outputs;
    const CRuleArrayForFile* ruleArray = aRules.FileTypeRuleArray(String("a.osm"));
    if (!ruleArray)
        ADD_FAILURE() << "no rules";
    else
        aInput.ApplyRuleArray(*ruleArray, outputs, MapObjectType(aType));
    return outputs;
    }

/** An input with the tags aTags, given as key, value, key, value. */
void SetTags(ScriptInput& aInput, std::initializer_list<const char*> aTags)
    {
    for (auto i = aTags.begin(); i != aTags.end(); i += 2)
        aInput.SetTag(String(*i), String(*(i + 1)));
    }

} // namespace

TEST(ScriptRules, AttributesAsScriptsSeeThem)
    {
    class AttributeCase
        {
        public:
        const char* script;
        const char* attributes;
        };
    // The copy rule puts the tags into the output in tag order: a label, then z and a.
    const AttributeCase cases[] =
        {
        // A script that only reads rebuilds the text with the items in key order.
        { "var z = attrib[\"z\"]; var missing = attrib[\"missing\"]", "Main|a=2|z=1" },
        { "attrib[\"name\"] = \"Other\"", "Other|a=2|z=1" },
        { "var u; set(\"name\", u)", "|a=2|z=1" },
        { "attrib.erase(\"z\"); attrib[\"b\"] = 2.5; attrib[\"c\"] = 7u; attrib[\"d\"] = true; attrib[\"e\"] = \"\"", "Main|a=2|b=2.5|c=7" },
        { "set(\"a\", 3); set(\"f\", 1e21); set(\"g\", 0.1 + 0.2)", "Main|a=3|f=1e+21|g=0.30000000000000004|z=1" },
        { "attrib[\"n\"] = in(\"number\")", "Main|a=2|n=0|z=1" },
        { "attrib[\"list\"] = in(\"list\") + \"/\" + in(\"list\", 1) + \"/\" + in(\"list\", 5)", "Main|a=2|list=a/b/|z=1" },
        { "attrib[\"kind\"] = to_string(in(\"@node\")) + to_string(in(\"@way\")) + to_string(is_var_undef(in(\"@way\", 1)))",
          "Main|a=2|kind=falsetruetrue|z=1" },
        { "attrib[\"size\"] = in(\"@size\") + size(); attrib[\"file\"] = in(\"@filename\") + filename()", "Main|a=2|file=a.osma.osm|size=5|z=1" },
        { "attrib[\"e\"] = to_string(exists(\"empty\")) + to_string(exists(\"missing\")) + to_string(exists(\"@bogus\")) + to_string(is_osm_way())",
          "Main|a=2|e=truefalsefalsetrue|z=1" },
        // A copy with a prefix looks for the tag "name" under the empty key, which is never there.
        // An empty value adds no item.
        { "attrib[\"name\"] = \"Label\"; copy(\"osm_\", \"*\")", "Label|a=2|osm_list=a, b ,c|osm_name=Main|z=1" },
        { "copy(\"list\")", "Main|a=2|list=a, b ,c|z=1" },
        { "layer = \"roads\"; attrib[\"layer\"] = layer", "Main|a=2|layer=roads|z=1" },
        };
    for (const AttributeCase& c: cases)
        {
        auto rules = ScriptRules("<copy name='z'/><copy name='a'/><copy name='name'/>" + ScriptThenCommit(c.script));
        ScriptInput input;
        input.SetFileName(String("a.osm"));
        input.SetOsmKind(KOsmWay);
        SetTags(input, { "z", "1", "a", "2", "name", "Main", "list", "a, b ,c", "empty", "" });
        const TObjectOutputs outputs = Apply(*rules, input);
        ASSERT_EQ(outputs.size(), 1u) << c.script;
        EXPECT_EQ(Readable(outputs[0]->attributes), c.attributes) << c.script;
        }
    }

TEST(ScriptRules, ObjectTypeLayerAndCommits)
    {
    ScriptInput input;
    SetTags(input, { "highway", "primary" });

    // A type outside 0 to 2 leaves the output's type; the commit element then commits a line.
    auto rules = ScriptRules("<script>object_type = 5; layer = \"a\"</script><commit/><script>object_type = POLYGON</script><commit/>");
    TObjectOutputs outputs = Apply(*rules, input, 1);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0]->type, 1);
    EXPECT_EQ(outputs[0]->layer, String("a"));
    EXPECT_EQ(outputs[1]->type, 2);

    // Without a type anywhere a commit commits nothing; with one it commits a copy, changing
    // neither the output nor setting a sub-type. A route type takes only on a route word.
    rules = ScriptRules(
        "<script>commit(); commit(\"x\"); attrib[\"k\"] = \"v\"; commit(\"roads\", \"primary road\", LINE); commit(\"parks\", \"park\", POLYGON);"
        "commit(\"bad\", \"no such type\", POINT); set_tunnel(); commit(\"tunnels\", \"primary road\", LINE); object_type = LINE; commit();"
        "commit(\"\", \"\", 7)</script>");
    outputs = Apply(*rules, input);
    ASSERT_EQ(outputs.size(), 6u);
    EXPECT_EQ(outputs[0]->layer, String("roads"));
    EXPECT_EQ(outputs[0]->type, 1);
    EXPECT_EQ(outputs[0]->featureInfo.Word(), FeatureInfo().Word());
    EXPECT_EQ(Readable(outputs[0]->attributes), "|k=v");
    EXPECT_EQ(outputs[1]->layer, String("parks"));
    EXPECT_EQ(outputs[1]->type, 2);
    EXPECT_EQ(outputs[1]->featureInfo.Word(), FeatureInfo(FeatureTypeFromName(String("park"))).Word());
    EXPECT_EQ(outputs[2]->layer, String("bad"));
    EXPECT_EQ(outputs[2]->type, 0);
    EXPECT_EQ(outputs[2]->featureInfo.Word(), FeatureInfo().Word());
    EXPECT_EQ(outputs[3]->layer, String("tunnels"));
    EXPECT_TRUE(outputs[3]->featureInfo.Tunnel());
    EXPECT_EQ(outputs[3]->featureInfo.Type(), FeatureType(4));
    EXPECT_EQ(outputs[4]->layer, String());
    EXPECT_EQ(outputs[4]->type, 1);
    EXPECT_EQ(outputs[4]->featureInfo.Type(), FeatureType(31));
    EXPECT_EQ(outputs[5]->type, 1);
    }

TEST(ScriptRules, FeatureInfoFunctions)
    {
    class FieldCase
        {
        public:
        const char* script;
        FeatureInfo::Field field;
        uint32_t value;
        };
    const FieldCase cases[] =
        {
        { "set_feature_info(9, 80)", FeatureInfo::KSpeedLimit, 80 },
        { "set_feature_info(99, 80)", FeatureInfo::Field(99), 80 },
        { "set_sub_type(5)", FeatureInfo::KSubType, 5 },
        { "set_speed_limit(50)", FeatureInfo::KSpeedLimit, 50 },
        { "set_one_way_forward()", FeatureInfo::KOneWay, 1 },
        { "set_one_way()", FeatureInfo::KOneWay, 1 },
        { "set_one_way_backward()", FeatureInfo::KOneWayBackward, 1 },
        { "set_two_way()", FeatureInfo::KOneWay, 0 },
        { "set_roundabout()", FeatureInfo::KRoundabout, 1 },
        { "set_toll()", FeatureInfo::KToll, 1 },
        { "set_level(-2)", FeatureInfo::KLevel, uint32_t(-2) },
        { "set_bridge()", FeatureInfo::KBridgeOrTunnel, 1 },
        { "set_tunnel()", FeatureInfo::KBridgeOrTunnel, 2 },
        { "set_public_access(1)", FeatureInfo::KPublicAccess, 0 },
        { "set_public_access(0)", FeatureInfo::KPublicAccess, 0x38000000 },
        { "set_pedestrian_access(0)", FeatureInfo::KPedestrianAccess, 1 },
        { "set_cycle_access(0)", FeatureInfo::KCycleAccess, 1 },
        { "set_motor_vehicle_access(0)", FeatureInfo::KMotorVehicleAccess, 1 },
        { "set_vehicle_access(0)", FeatureInfo::KVehicleAccess, 0x70000000 },
        { "set_vehicle_access(2u)", FeatureInfo::KVehicleAccess, 0 },
        { "set_emergency_vehicle_access(0)", FeatureInfo::KEmergencyVehicleAccess, 1 },
        { "set_other_access_restricted()", FeatureInfo::KOtherAccessRestricted, 1 },
        { "set_feature_info_raw_value(0x12345)", FeatureInfo::KRawValue, 0x12345 },
        // Unlike the element of the same name, 0 sets the word to 0.
        { "set_feature_info_raw_value(0)", FeatureInfo::KRawValue, 0 },
        { "set_feature_type(\"motorway\")", FeatureInfo::KType, 0 },
        };
    ScriptInput input;
    for (const FieldCase& c: cases)
        {
        auto rules = ScriptRules(ScriptThenCommit(std::string("set_bridge(); ") + c.script));
        FeatureInfo expected;
        expected.SetField(FeatureInfo::KBridgeOrTunnel, 1);
        expected.SetField(c.field, c.value);
        const TObjectOutputs outputs = Apply(*rules, input);
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0]->featureInfo.Word(), expected.Word()) << c.script;
        }

    // Speed limits keep the lowest: 50, then 30 mph, then 60.
    auto rules = ScriptRules(ScriptThenCommit("set_osm_speed_limit(\"50\"); set_osm_speed_limit(\"30 mph\"); set_osm_speed_limit(\"60\")"));
    const TObjectOutputs outputs = Apply(*rules, input);
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0]->featureInfo.SpeedLimit(), 48u);
    }

TEST(ScriptRules, Groups)
    {
    ScriptInput input;
    // Changes in a group reach only what is committed inside it; a group may end in a later
    // script rule; ending a group that is not open keeps the object and the script's changes.
    auto rules = ScriptRules(
        "<script>layer = \"outer\"; start_group(); layer = \"inner\"; attrib[\"g\"] = \"1\"; commit(\"\", \"\", POINT)</script>"
        "<script>commit(\"\", \"\", LINE); end_group(); commit(\"\", \"\", POLYGON); end_group(); layer = \"kept\"; commit(\"\", \"\", POINT)</script>"
        "<script>start_group(); layer = \"left open\"</script>");
    const TObjectOutputs outputs = Apply(*rules, input);
    ASSERT_EQ(outputs.size(), 4u);
    EXPECT_EQ(outputs[0]->layer, String("inner"));
    EXPECT_EQ(Readable(outputs[0]->attributes), "|g=1");
    EXPECT_EQ(outputs[1]->layer, String("inner"));
    EXPECT_EQ(outputs[2]->layer, String("outer"));
    EXPECT_EQ(Readable(outputs[2]->attributes), "");
    EXPECT_EQ(outputs[3]->layer, String("kept"));
    }

TEST(ScriptRules, StateStaysFromObjectToObject)
    {
    auto rules = ScriptRules(ScriptThenCommit(
        "global count; if (is_var_undef(count)) { count = 0 } ++count; def label(n) { \"object \" + to_string(n) } attrib[\"name\"] = label(count)"));
    ScriptInput input;
    for (int i = 1; i <= 3; i++)
        {
        const TObjectOutputs outputs = Apply(*rules, input);
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0]->attributes, String(("object " + std::to_string(i)).c_str()));
        }
    }

TEST(ScriptRules, ErrorsFailTheRule)
    {
    class ErrorCase
        {
        public:
        const char* script;
        const char* line;
        };
    const ErrorCase cases[] =
        {
        { "var x = ;", "ChaiScript Error: \"Unexpected ';'\" at (__EVAL__ 1, 25)" },
        { "\n  commit(1)", "ChaiScript Error: \"Error with function dispatch for function 'commit' with parameters (int)\" "
                           "during evaluation at (__EVAL__ 2, 3)" },
        { "in(\"a\").size()", "ChaiScript Error: \"Error with function dispatch for function 'size' with parameters (undefined)\" "
                              "during evaluation at (__EVAL__ 1, 25)" },
        { "load_module(\"x\")", "ChaiScript Error: \"Can not find object: load_module\" during evaluation at (__EVAL__ 1, 17)" },
        { "eval_file(\"/etc/passwd\")", "ChaiScript Error: \"Can not find object: eval_file\" during evaluation at (__EVAL__ 1, 17)" },
        { "set(\"m\", attrib)", "ChaiScript Error: \"A map cannot hold a map\" during evaluation at (__EVAL__ 1, 17)" },
        };
    for (const ErrorCase& c: cases)
        {
        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        ScriptLogger logger(stream);
        logger.SetLevelFormat(CLogger::TCodeFormat::KNone);
        ScriptInput input;
        // The variables are not saved when the script fails.
        auto rules = ScriptRules("<script>layer = \"changed\"</script><script>layer = \"lost\";" + std::string(c.script) + "</script>", &logger);
        TObjectOutputs outputs;
        try
            {
            input.ApplyRuleArray(*rules->FileTypeRuleArray(String("a.osm")), outputs, MapObjectType(1));
            ADD_FAILURE() << c.script;
            }
        catch (const Result& r)
            {
            EXPECT_EQ(uint32_t(r), uint32_t(KErrorCorrupt)) << c.script;
            }
        std::rewind(stream);
        char text[512] = { };
        const size_t length = std::fread(text, 1, sizeof(text) - 1, stream);
        std::fclose(stream);
        EXPECT_EQ(std::string(text, length), std::string(c.line) + "\n");

        // Without a logger the rule fails the same way.
        auto quiet = ScriptRules("<script>" + std::string(c.script) + "</script>");
        EXPECT_THROW(Apply(*quiet, input), Result);
        }
    }

TEST(ScriptRules, HostileScriptsFailWithinTheirLimits)
    {
    // A string that doubles until it passes the memory limit, a recursion without end, and
    // commits without end of an attribute that is small but not tiny.
    const char* const scripts[] =
        {
        "var s = \"x\"; for (var i = 0; i < 40; ++i) { s += s }",
        "def f(n) { f(n + 1) } f(0)",
        "var s = \"x\"; for (var i = 0; i < 11; ++i) { s += s } attrib[\"a\"] = s; while (true) { commit(\"a\", \"\", 1) }",
        };
    for (const char* script: scripts)
        {
        auto rules = ScriptRules("<script><![CDATA[" + std::string(script) + "]]></script>");
        ScriptInput input;
        try
            {
            Apply(*rules, input);
            ADD_FAILURE() << script;
            }
        catch (const Result& r)
            {
            EXPECT_EQ(uint32_t(r), uint32_t(KErrorCorrupt)) << script;
            }
        }
    }

TEST(ScriptRules, NaturalEarthCitiesJoined)
    {
    // Natural Earth's cities table joined by its name field: the record of the city an object
    // names, and the count of all records.
    CRuleSet rules;
    rules.fileName = String(HALVORINE_TEST_DATA "/naturalearth/naturalearth_cities/rules.xml");
    const std::string text =
        "<HalvorineImportRules><file name='cities'>"
        "<dbf name='naturalearth_cities.dbf' prefix='ne_' key='NAME' external_key='city'/>"
        "<dbf name='naturalearth_cities.dbf' prefix='all_' key='NAME' external_key='*'/>"
        "<script><![CDATA[attrib[\"n\"] = to_string(dbf_record_count(\"ne_\")) + \"/\" + to_string(dbf_record_count(\"all_\"));"
        "if (exists(\"ne_NAME\")) { attrib[\"name\"] = in(\"ne_NAME\") } attrib[\"first\"] = in(\"all_NAME\", 0); attrib[\"second\"] = in(\"all_NAME\", 1)]]></script>"
        "<commit type='point'/></file></HalvorineImportRules>";
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size()));
    ASSERT_EQ(uint32_t(ReadFromXml(rules, stream, nullptr)), 0u);
    ASSERT_EQ(rules.fileRules.size(), 1u);

    ScriptInput input;
    SetTags(input, { "city", "Vaduz" });
    TObjectOutputs outputs;
    input.ApplyRuleArray(rules.fileRules[0]->ruleArray, outputs, MapObjectType(0));
    ASSERT_EQ(outputs.size(), 1u);
    // Records are ordered by key, so record 0 of all is the first name in byte order.
    const std::string attributes = Readable(outputs[0]->attributes);
    EXPECT_EQ(attributes.substr(0, 6), "Vaduz|") << attributes;
    EXPECT_NE(attributes.find("|n=1/243"), std::string::npos) << attributes;
    EXPECT_NE(attributes.find("|first="), std::string::npos) << attributes;

    // A join whose key names an unknown "@" variable fails the lookup with its own result,
    // which the script does not catch.
    CRuleSet bogus;
    bogus.fileName = rules.fileName;
    const std::string bogusText =
        "<HalvorineImportRules><file name='cities'>"
        "<dbf name='naturalearth_cities.dbf' prefix='ne_' key='NAME' external_key='@bogus'/>"
        "<script>attrib[\"n\"] = \"before\"; var n = in(\"ne_NAME\")</script><commit type='point'/></file></HalvorineImportRules>";
    MemoryInputStream bogusStream(reinterpret_cast<const uint8_t*>(bogusText.data()), int64_t(bogusText.size()));
    ASSERT_EQ(uint32_t(ReadFromXml(bogus, bogusStream, nullptr)), 0u);
    try
        {
        input.ApplyRuleArray(bogus.fileRules[0]->ruleArray, outputs, MapObjectType(0));
        ADD_FAILURE();
        }
    catch (const Result& r)
        {
        EXPECT_EQ(uint32_t(r), uint32_t(KErrorExpressionVariableNotAllowed));
        }

    // A city the table does not hold: no record, and no label.
    input.Clear();
    SetTags(input, { "city", "Atlantis" });
    input.ApplyRuleArray(rules.fileRules[0]->ruleArray, outputs, MapObjectType(0));
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(Readable(outputs[0]->attributes).substr(0, 1), "|");
    EXPECT_NE(Readable(outputs[0]->attributes).find("|n=0/243"), std::string::npos);
    }
