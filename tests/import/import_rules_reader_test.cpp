/*
 * Tests for reading import rules from XML: where rules land (the default "*.osm" file type, "file"
 * and "file_type" containers), how rule elements and attributes are checked, and which line and
 * column each error reports. Rule sets come from ReadRules, which wraps ReadFromXml, or from
 * CRuleSet::CreateStandardRuleSet, and are then run on a TTaggedInput through RunRuleArray. Each
 * committed output is described as "layer type word attributes", where type 0, 1 and 2 come from
 * "point", "line" and "polygon". The last tests cover DBF tables joined through "dbf" rules, which
 * are checked against the folder of the rules file.
 */
#include "import/import_rules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/result.h"
#include "import/import_rules_support.h"
#include "mapdata/expression.h"

using namespace HalvorineCore;
using namespace HalvorineCore::ImportRules;
using HalvorineTest::OsmRules;
using HalvorineTest::ReadRules;
using HalvorineTest::Rules;
using HalvorineTest::RunRuleArray;
using HalvorineTest::TMemoryLogger;
using HalvorineTest::TTaggedInput;

namespace {

// Folder of Natural Earth test tables, under the test data root given at build time.
const std::string KNaturalEarth = std::string(HALVORINE_TEST_DATA) + "/naturalearth";

/** The code of a content error of the rules at a line and column. */
uint32_t RulesError(uint32_t aLine, uint32_t aColumn)
    {
    // Content errors are built with a first argument of 0, so they compare equal only when both
    // the line and the column match. Lines count from 1 and columns from 0, as the error cases
    // below show.
    return XmlResult(0, aLine, aColumn);
    }

// Converts a set of variable names or patterns to UTF-8 strings, in the set's own order, so that
// they can be compared with a literal vector.
std::vector<std::string> Names(const std::set<String>& aNames)
    {
    std::vector<std::string> names;
    for (const String& name: aNames)
        names.push_back(name.CreateUtf8String());
    return names;
    }

} // namespace

TEST(ImportRulesReader, RulesOutsideEveryFileGoToTheOsmFileType)
    {
    // The "*.osm" rule is made where the first rule outside every container stands.
    const auto set = ReadRules(Rules("<file_type name='*.a'/><set_layer name='one'/><file_type name='*.b'/><commit type='point'/>"));
    // The reader adds a third entry besides the two explicit file types, and puts it in the
    // position of the first loose rule, between "*.a" and "*.b".
    ASSERT_EQ(set->fileTypeRules.size(), 3u);
    EXPECT_EQ(set->fileTypeRules[0]->pattern, String("*.a"));
    EXPECT_EQ(set->fileTypeRules[1]->pattern, String("*.osm"));
    EXPECT_EQ(set->fileTypeRules[2]->pattern, String("*.b"));
    // Both loose rules, set_layer and commit, go to the "*.osm" array, even though a file_type
    // element stands between them.
    EXPECT_EQ(set->fileTypeRules[1]->ruleArray.rules.size(), 2u);
    // Type 0 is the point commit, and the layer "one" comes from the set_layer rule.
    EXPECT_EQ(RunRuleArray(OsmRules(*set), TTaggedInput()), std::vector<std::string>{ "one 0 0x800 " });
    // ReadFromXml leaves xmlText empty; only CreateStandardRuleSet fills it.
    EXPECT_TRUE(set->xmlText.empty());
    }

TEST(ImportRulesReader, SetNamesTheLabelOrAnAttribute)
    {
    const auto set = ReadRules(Rules("<set name='name' value='\"a\"'/><set name='$' value='label .. \"b\"'/><set value='label .. \"c\"'/>"
                                     "<set name='ref' value='\"r\"'/><commit type='point'/>"));
    TTaggedInput input{ { "label", "x" } };
    // A "set" named "name", one named "$" and one with no name all write the label. Each one
    // overwrites the last, so the label that is left is "x" .. "c" = "xc", taken from the input's
    // "label" tag. Other names become attributes, joined after the label by U+0000 (shown as "|").
    EXPECT_EQ(RunRuleArray(OsmRules(*set), input), std::vector<std::string>{ " 0 0x800 xc|ref=r" });
    }

TEST(ImportRulesReader, UnknownElementsAndAttributesAreWarnedAboutAndIgnored)
    {
    TMemoryLogger logger;
    // An unknown element and an unknown attribute do not fail the read: the commit is still the
    // one rule of the "*.osm" array.
    const auto set = ReadRules(Rules("<set_subtype value='3'/><commit type='point' colour='red'/>"), nullptr, &logger);
    EXPECT_EQ(OsmRules(*set).rules.size(), 1u);
    const std::string log = logger.Text();
    EXPECT_NE(log.find("unknown element <set_subtype> in import rules"), std::string::npos) << log;
    EXPECT_NE(log.find("unknown attribute 'colour' in import rules"), std::string::npos) << log;
    // Nothing is written without a logger, and the rules are the same.
    const auto quiet = ReadRules(Rules("<set_subtype value='3'/><commit type='point' colour='red'/>"));
    EXPECT_EQ(OsmRules(*quiet).rules.size(), 1u);
    }

TEST(ImportRulesReader, ErrorsAreReportedAtTheirLineAndColumn)
    {
    // line and column are where the error is expected; message, when given, is text that must
    // appear in the log. A null message means the error writes nothing to the log.
    struct Case { const char* rules; uint32_t line; uint32_t column; const char* message; };
    const Case cases[] =
        {
        { "<if>", 3, 2, nullptr },                                                   // neither test nor else
        { "<set_layer test='1' else='1' name='a'/>", 3, 2, nullptr },
        { "<set name='a'/>", 3, 2, nullptr },                                        // no value
        { "<copy prefix='p'/>", 3, 2, nullptr },
        { "<set_level/>", 3, 2, nullptr },
        { "<set_feature_type name='no such type'/>", 3, 2, nullptr },
        { "<set name='a' value='\"b\"'><commit type='point'/></set>", 3, 28, nullptr },  // a rule inside a rule that holds none
        { "<script><commit/></script>", 3, 10, nullptr },
        { "<commit test='a ==' type='point'/>", 3, 2, nullptr },                     // an expression that does not compile
        { "<commit test='a b' type='point'/>", 3, 2, nullptr },                      // text after a whole expression
        { "<HalvorineImportRules/>", 3, 2, nullptr },                                // a root inside the root
        { "<commit feature_type='zzq_unknown' type='point'/>", 3, 2, "invalid feature type name zzq_unknown" },
        { "<if test='1'><file name='a'/></if>", 3, 15, "the 'file' import rule command cannot occur inside another command like 'if' or 'group'" },
        { "<group><file_type name='a'/></group>", 3, 9, "the 'file_type' import rule command cannot occur inside another command like 'if' or 'group'" },
        { "<dbf name='a.dbf' prefix='a_' key='K'/>", 3, 2, "the 'dbf' import rule command is legal only inside a 'file' command" },
        { "<file><dbf prefix='a_' key='K'/></file>", 3, 8, "'dbf' import rule command has no 'name' attribute" },
        { "<file><dbf name='a.dbf' key='K'/></file>", 3, 8, "'dbf' import rule command has no 'prefix' attribute" },
        { "<file><dbf name='a.dbf' prefix='a_'/></file>", 3, 8, "'dbf' import rule command has no 'key' attribute" },
        { "<file><dbf name='no_such.dbf' prefix='a_' key='K'/></file>", 3, 8, "could not import the DBF file 'no_such.dbf'" },
        { "<script>a<script/></script>", 3, 11, "'script' import rules cannot be nested" },
        };
    for (const Case& c: cases)
        {
        const std::string xml = "<HalvorineImportRules>\n<commit type='point'/>\n  " + std::string(c.rules) + "\n</HalvorineImportRules>";
        uint32_t result = 0;
        ReadRules(xml, &result);
        // The same result code must come back whether or not a logger is given.
        EXPECT_EQ(result, RulesError(c.line, c.column)) << c.rules << ": " << ResultString(result);

        TMemoryLogger logger;
        // KNumber format makes the log show codes as numbers, which is what the prefix check below
        // compares with.
        logger.SetMessageCodeFormat(CLogger::TCodeFormat::KNumber);
        ReadRules(xml, &result, &logger);
        EXPECT_EQ(result, RulesError(c.line, c.column)) << c.rules;
        const std::string log = logger.Text();
        if (c.message)
            {
            // One error line, with the code of error messages, or for a table that could not be read the code of its failure.
            EXPECT_NE(log.find(c.message), std::string::npos) << c.rules << ": " << log;
            // Rule errors start with the prefix holding code 46. A table that could not be read is
            // logged with its own failure code instead, so its line must not start with that
            // prefix.
            EXPECT_EQ(log.find("error; [46,0x2e]: ") == 0, std::string(c.message).find("could not import") == std::string::npos) << log;
            // Exactly one newline means the reader logs a single line for each failing document.
            EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
            }
        else
            EXPECT_EQ(log, "") << c.rules;
        }

    // Malformed XML gives the parser's own code, and the rules read before it stay.
    uint32_t result = 0;
    // The second commit is never closed, so the parser fails at the end of the text. The two
    // commits read before that point stay in the set.
    const auto set = ReadRules("<HalvorineImportRules><commit type='point'/><commit type='line'>", &result);
    EXPECT_GE(result, KFirstXmlResult);
    // The parser's code has a nonzero value in bits 24 to 29, so it cannot be confused with a
    // content error built by RulesError.
    EXPECT_NE((result >> 24) & 0x3F, 0u);
    EXPECT_EQ(OsmRules(*set).rules.size(), 2u);
    }

// Rules nest in rules, and a rule set is taken apart recursively: a document nested beyond
// reason is refused, where it overflowed the stack.
TEST(ImportRulesReader, NestingIsBounded)
    {
    // 200000 nested "if" elements, with no closing tags and no root end.
    std::string deep;
    for (int i = 0; i < 200000; i++)
        deep += "<if test='1'>";
    uint32_t result = 0;
    ReadRules(Rules(deep), &result);
    // The root tag takes 22 characters and each opener 13, so the k-th "if" starts at 0-based
    // column 22 + 13 × (k - 1). The error falls on the 1000th one.
    EXPECT_EQ(result, RulesError(1, 22 + 13 * 999));
    }

TEST(ImportRulesReader, ContainersTakeRulesAndRuleElementsTakeNone)
    {
    // Inside the group, the plain commit ends any chain, so "else='1'" runs and commits "b", while
    // "else='0'" is false and "x" is never committed.
    const auto set = ReadRules(Rules("<group test='1'><commit type='point' layer='a'/><if else='1'><commit type='point' layer='b'/></if><if else='0'><commit type='point' layer='x'/></if></group>"
                                     "<set name='x' value='\"y\"'/><commit type='point' layer='c'/>"));
    // Only "c" carries x=y, because the "set" comes after the group and the group's commits were
    // already made.
    EXPECT_EQ(RunRuleArray(OsmRules(*set), TTaggedInput()), (std::vector<std::string>{ "a 0 0x800 ", "b 0 0x800 ", "c 0 0x800 |x=y" }));
    }

TEST(ImportRulesReader, ScriptTextStandsInBraces)
    {
    // An entity is decoded ("&amp;" to "&"), while CDATA text is kept as it is, including its "<".
    const auto set = ReadRules(Rules("<script test='highway'>attrib[\"a\"] = \"b &amp; c\";\n<![CDATA[if (x < 2) { }]]></script>"
                                     "<script/>"));
    const TRules& rules = OsmRules(*set).rules;
    ASSERT_EQ(rules.size(), 2u);
    const auto* script = dynamic_cast<const CScriptRule*>(rules[0].get());
    ASSERT_NE(script, nullptr);
    // The reader wraps all of the element's text in one pair of braces.
    EXPECT_EQ(script->script, "{attrib[\"a\"] = \"b & c\";\nif (x < 2) { }}");
    // The test attribute becomes the script rule's condition.
    EXPECT_FALSE(script->condition.empty());
    // An empty script element still gets braces, giving "{}".
    EXPECT_EQ(dynamic_cast<const CScriptRule&>(*rules[1]).script, "{}");
    }

TEST(ImportRulesReader, VariablesEachRuleArrayReads)
    {
    // The first commit and copy, and the last set_level, stand outside every container, so they
    // feed the "*.osm" array. The gpx file_type gets only its own rules.
    const auto set = ReadRules(Rules("<commit test='@way and highway=\"primary\"' type='line'/><copy name='*'/>"
                                     "<file_type name='*.gpx'><set name='e' value='ele .. name[1]'/><copy name='addr:*'/>"
                                     "<set_speed_limit value='maxspeed'/><copy name='ref'/></file_type>"
                                     "<set_level value='layer'/>"));
    ASSERT_EQ(set->fileTypeRules.size(), 2u);
    const TVariableRecord& osm = set->fileTypeRules[0]->ruleArray.variables;
    // "@way" is not recorded as a variable, and neither is the target "e" of a set. Only names
    // that are read appear, in sorted order.
    EXPECT_EQ(Names(osm.names), (std::vector<std::string>{ "highway", "layer" }));
    EXPECT_EQ(Names(osm.patterns), std::vector<std::string>{ "*" });
    // copy name='*' both adds the pattern "*" and sets copyAll. A narrower pattern such as
    // "addr:*" does not set it.
    EXPECT_TRUE(osm.copyAll);
    const TVariableRecord& gpx = set->fileTypeRules[1]->ruleArray.variables;
    // The expression "ele .. name[1]" contributes both "ele" and "name", and copy name='ref' (no
    // wildcard) is listed as a name, not a pattern.
    EXPECT_EQ(Names(gpx.names), (std::vector<std::string>{ "ele", "maxspeed", "name", "ref" }));
    EXPECT_EQ(Names(gpx.patterns), std::vector<std::string>{ "addr:*" });
    EXPECT_FALSE(gpx.copyAll);

    // WriteVariables prints to standard output, so the output is captured and compared as a whole.
    testing::internal::CaptureStdout();
    set->WriteVariables();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nStandard import rules\n----------------------------------------------------------------"
              "\nVariables used by import rules for file type '*.osm'\n\t*\n\thighway\n\tlayer\n"
              "\nVariables used by import rules for file type '*.gpx'\n\taddr:*\n\tele\n\tmaxspeed\n\tname\n\tref\n");
    }

TEST(ImportRulesReader, StandardRuleSetsKeepTheirText)
    {
    const std::string text = Rules("<commit type='point'/>");
    // The result starts as an error, so the check below proves that CreateStandardRuleSet writes 0
    // on success.
    Result result = KErrorGeneral;
    const auto set = CRuleSet::CreateStandardRuleSet(result, text, nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(uint32_t(result), 0u);
    // A standard rule set keeps the exact text it was read from, unlike a set read through
    // ReadFromXml.
    EXPECT_EQ(set->xmlText, text);

    // On failure no set is returned, and the result is a content error at the "<if/>" right after
    // the 22-character root tag.
    EXPECT_EQ(CRuleSet::CreateStandardRuleSet(result, Rules("<if/>"), nullptr), nullptr);
    EXPECT_EQ(uint32_t(result), RulesError(1, 22));
    }

TEST(ImportRulesReader, DbfTablesAreTakenFromTheRulesFolder)
    {
    // The table is named relative to the rules file; a name that leaves its folder is refused
    // unless the rule set allows it.
    const std::string rulesFile = KNaturalEarth + "/naturalearth_lowres/rules.xml";
    // The dbf rule is inside an "if", which is itself inside a "file" element. It joins the
    // table's ISO_A3 column with the input's "iso" tag, and the table's columns are read with the
    // "ne_" prefix, so "ne_NAME" is the joined name column.
    const std::string inside = Rules("<file name='x.shp'><if test='1'><dbf name='naturalearth_lowres.dbf' prefix='ne_' key='ISO_A3' "
                                     "external_key='iso' codepage='1252'/></if><set value='ne_NAME'/><commit type='polygon'/></file>");
    const auto set = ReadRules(inside, nullptr, nullptr, rulesFile);
    ASSERT_EQ(set->fileRules.size(), 1u);
    ASSERT_EQ(set->fileRules[0]->ruleArray.dbfJoins.size(), 1u);
    TTaggedInput input{ { "iso", "SWE" } };
    // For iso=SWE the joined row's ne_NAME, "Sweden", becomes the label of a polygon (type 2).
    EXPECT_EQ(RunRuleArray(set->fileRules[0]->ruleArray, input), std::vector<std::string>{ " 2 0x800 Sweden" });

    // A relative name that climbs out of the rules folder with "..".
    const std::string outside = Rules("<file><dbf name='../naturalearth_cities/naturalearth_cities.dbf' prefix='c_' key='NAME'/></file>");
    // The second document names the same table by an absolute path outside the rules folder.
    for (const std::string& xml: { outside, Rules("<file><dbf name='" + KNaturalEarth + "/naturalearth_cities/naturalearth_cities.dbf' "
                                                  "prefix='c_' key='NAME'/></file>") })
        {
        uint32_t result = 0;
        TMemoryLogger logger;
        logger.SetMessageCodeFormat(CLogger::TCodeFormat::KNumber);
        ReadRules(xml, &result, &logger, rulesFile);
        EXPECT_EQ(result, RulesError(1, 28)) << xml;
        // The log names failure code 15 for the refused table.
        EXPECT_NE(logger.Text().find("[15,0xf]"), std::string::npos) << logger.Text();
        // With allowDbfOutsideFolder set, both documents read without error and the join is kept.
        const auto allowed = ReadRules(xml, &result, nullptr, rulesFile, true);
        EXPECT_EQ(result, 0u) << xml;
        ASSERT_EQ(allowed->fileRules.size(), 1u);
        EXPECT_EQ(allowed->fileRules[0]->ruleArray.dbfJoins.size(), 1u);
        }
    }

// The check of a table's name follows links: a link inside the folder, to a file or a folder
// outside it, is refused as a name with ".." is. Whatever is allowed, only regular files are read:
// a FIFO would block the reader for ever, and a device is no table.
TEST(ImportRulesReader, DbfTablesAreRegularFilesInsideTheFolder)
    {
    namespace fs = std::filesystem;
    // mkdtemp replaces the X's in place, so the buffer itself becomes the folder's path.
    char pattern[] = "/tmp/halvorine-dbf-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder(pattern);
    fs::copy_file(KNaturalEarth + "/naturalearth_lowres/naturalearth_lowres.dbf", folder / "table.dbf");
    // A link to the copied table inside the same folder.
    fs::create_symlink(folder / "table.dbf", folder / "inside.dbf");
    fs::create_symlink(KNaturalEarth + "/naturalearth_cities/naturalearth_cities.dbf", folder / "outside.dbf");
    // A folder link, so "cities/..." leaves the folder through a directory rather than a file.
    fs::create_directory_symlink(KNaturalEarth + "/naturalearth_cities", folder / "cities");
    fs::create_symlink("/dev/zero", folder / "device.dbf");
    // A FIFO with nothing writing to it; opening it for reading would wait for a writer.
    ASSERT_EQ(mkfifo((folder / "fifo.dbf").c_str(), 0600), 0);
    // Only the path of the rules file is used, to locate the folder; the file itself is never
    // created.
    const std::string rulesFile = (folder / "rules.xml").string();

    // read tells whether the table must be accepted, given allowOutside.
    struct Case { std::string name; bool allowOutside; bool read; };
    const Case cases[] = {
        { "table.dbf", false, true },
        { "inside.dbf", false, true },
        { "outside.dbf", false, false },
        { "cities/naturalearth_cities.dbf", false, false },
        { "outside.dbf", true, true },
        { "cities/naturalearth_cities.dbf", true, true },
        { "device.dbf", false, false },
        { "device.dbf", true, false },
        { "/dev/zero", true, false },
        { "fifo.dbf", false, false },
        { "fifo.dbf", true, false },
        { ".", true, false },
    };
    for (const Case& c: cases)
        {
        uint32_t result = 0;
        const auto set = ReadRules(Rules("<file><dbf name='" + c.name + "' prefix='a_' key='NAME'/></file>"), &result, nullptr, rulesFile,
                                   c.allowOutside);
        // Success is judged by the result code alone, with no logger. The "." case is the folder
        // itself, refused even when outside names are allowed.
        EXPECT_EQ(result == 0, c.read) << c.name << (c.allowOutside ? ", outside allowed" : "");
        }
    // Removes the folder and every link and copy in it. If an assertion above failed, the folder
    // is left in place.
    fs::remove_all(folder);
    }
