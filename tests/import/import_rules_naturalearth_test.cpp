// Import rules over real shapefile records, joined to their dBASE table: Natural Earth's
// countries, read by pyshp for the records and by the rules' join for the fields.
#include "import/import_rules.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/import_rules_support.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using namespace HalvorineCore::ImportRules;
using HalvorineTest::ReadRules;
using HalvorineTest::Rules;
using HalvorineTest::RunCommand;
using HalvorineTest::TemporaryFile;
using HalvorineTest::TTaggedInput;

namespace {

const std::string KCountries = std::string(HALVORINE_TEST_DATA) + "/naturalearth/naturalearth_lowres";

/** One shape of the countries as pyshp reads it, record and all. */
class TCountry
    {
    public:
    std::string shapeType;
    std::string iso;
    /** The place of the record among those with the same code, in file order. */
    std::string rank;
    std::string name;
    std::string continent;
    std::string population;
    };

std::vector<TCountry> CountriesByPyshp()
    {
    const TemporaryFile script(
        "import shapefile, sys\n"
        "r = shapefile.Reader(sys.argv[1], encoding='cp1252')\n"
        "seen = {}\n"
        "for sr in r.iterShapeRecords():\n"
        "    rec = sr.record\n"
        "    rank = seen.get(rec['iso_a3'], 0)\n"
        "    seen[rec['iso_a3']] = rank + 1\n"
        "    print('\\t'.join([str(sr.shape.shapeType), rec['iso_a3'], str(rank), rec['name'], rec['continent'], format(rec['pop_est'], '.16g')]))\n");
    int status = -1;
    const std::string output = RunCommand("/usr/bin/python3 " + script.Path() + " '" + KCountries + "/naturalearth_lowres' 2>&1", &status);
    EXPECT_EQ(status, 0) << output;
    std::vector<TCountry> countries;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string part;
        while (std::getline(parts, part, '\t'))
            fields.push_back(part);
        if (fields.size() == 6)
            countries.push_back(TCountry{ fields[0], fields[1], fields[2], fields[3], fields[4], fields[5] });
        }
    return countries;
    }

} // namespace

TEST(ImportRulesNaturalEarth, ShapeRecordsJoinedToTheirTable)
    {
    const std::vector<TCountry> countries = CountriesByPyshp();
    ASSERT_EQ(countries.size(), 177u);

    // The shape's record gives the key and its place among the records with that key; the rest
    // comes from the table through the join.
    const auto set = ReadRules(Rules(
        "<file name='naturalearth_lowres.shp' layer='country' codepage='1252'>"
        "<dbf name='naturalearth_lowres.dbf' prefix='ne_' key='ISO_A3' external_key='iso_a3' codepage='1252'/>"
        "<set value='ne_NAME[rank]'/>"
        "<set name='continent' value='ne_CONTINENT[rank]'/>"
        "<set name='pop' value='ne_POP_EST[rank] + 0'/>"
        "<set name='shared' test='ne_[rank]' value='\"the prefix alone\"'/>"
        "<set name='next' value='ne_NAME[rank + 1]'/>"
        "<commit test='ne_CONTINENT[rank] = \"Europe\"' layer='country/europe'/>"
        "<commit else='1'/>"
        "</file>"), nullptr, nullptr, KCountries + "/world.xml");
    ASSERT_EQ(set->fileRules.size(), 1u);
    const CFileRule& file = *set->fileRules[0];
    EXPECT_EQ(file.ruleArray.layer, String("country"));
    EXPECT_EQ(file.codePage, 1252);

    unsigned europe = 0;
    for (const TCountry& country: countries)
        {
        TTaggedInput input{ { "iso_a3", country.iso.c_str() }, { "rank", country.rank.c_str() } };
        // Shape type 5 is a polygon.
        ASSERT_EQ(country.shapeType, "5");
        TObjectOutputs outputs;
        input.ApplyRuleArray(file.ruleArray, outputs, MapObjectType::KPolygon);
        ASSERT_EQ(outputs.size(), 1u) << country.name;
        const CObjectOutput& output = *outputs[0];
        EXPECT_EQ(output.type, int32_t(MapObjectType::KPolygon));
        EXPECT_EQ(output.attributes.Attribute(String()).CreateUtf8String(), country.name);
        EXPECT_EQ(output.attributes.Attribute(String("continent")).CreateUtf8String(), country.continent) << country.name;
        EXPECT_EQ(output.attributes.Attribute(String("pop")).CreateUtf8String(), country.population) << country.name;
        EXPECT_EQ(output.attributes.Attribute(String("shared")).Length(), 0u);
        // Every code is the key of one record only.
        EXPECT_EQ(output.attributes.Attribute(String("next")).Length(), 0u) << country.name;
        if (country.continent == "Europe")
            {
            europe++;
            EXPECT_EQ(output.layer, String("country/europe")) << country.name;
            }
        // The join is hidden again after the run.
        EXPECT_EQ(input.DbfRecordCount(String("ne_")), 0u);
        }
    EXPECT_GT(europe, 30u);
    }

TEST(ImportRulesNaturalEarth, JoinsWhoseKeysNameTheirOwnFieldsStayBounded)
    {
    // The external key begins with the join's prefix: resolving it must not ask the join again.
    const auto set = ReadRules(Rules(
        "<file><dbf name='naturalearth_lowres.dbf' prefix='ne_' key='ISO_A3' external_key='ne_ISO_A3' codepage='1252'/>"
        "<set value='ne_NAME'/><commit type='point'/></file>"), nullptr, nullptr, KCountries + "/world.xml");
    ASSERT_EQ(set->fileRules.size(), 1u);
    EXPECT_EQ(HalvorineTest::RunRuleArray(set->fileRules[0]->ruleArray, TTaggedInput()), std::vector<std::string>{ " 0 0x800 " });
    // With the key as a tag the join answers.
    EXPECT_EQ(HalvorineTest::RunRuleArray(set->fileRules[0]->ruleArray, TTaggedInput{ { "ne_ISO_A3", "NOR" } }),
              std::vector<std::string>{ " 0 0x800 Norway" });
    }

namespace {

/** Notes the number of records that each join has for the object, as a script may ask for it. */
class TRecordCountRule: public CRule
    {
    public:
    int Execute(CInterpreterContext& aContext) const override
        {
        counts.push_back(aContext.Input().DbfRecordCount(String("ne_")));
        counts.push_back(aContext.Input().DbfRecordCount(String("all_")));
        counts.push_back(aContext.Input().DbfRecordCount(String("al")));
        return KRuleGoOn;
        }

    mutable std::vector<unsigned> counts;
    };

} // namespace

TEST(ImportRulesNaturalEarth, RecordCountsOfTheJoins)
    {
    const auto set = ReadRules(Rules(
        "<file><dbf name='naturalearth_lowres.dbf' prefix='ne_' key='ISO_A3' external_key='iso_a3' codepage='1252'/>"
        "<dbf name='naturalearth_lowres.dbf' prefix='all_' key='ISO_A3' external_key='*' codepage='1252'/></file>"),
        nullptr, nullptr, KCountries + "/world.xml");
    ASSERT_EQ(set->fileRules.size(), 1u);
    CRuleArrayForFile& rules = set->fileRules[0]->ruleArray;
    auto rule = std::make_unique<TRecordCountRule>();
    const TRecordCountRule& counter = *rule;
    rules.rules.push_back(std::move(rule));
    TObjectOutputs outputs;
    TTaggedInput{ { "iso_a3", "SWE" } }.ApplyRuleArray(rules, outputs, MapObjectType::KPoint);
    TTaggedInput{ { "iso_a3", "XXX" } }.ApplyRuleArray(rules, outputs, MapObjectType::KPoint);
    TTaggedInput().ApplyRuleArray(rules, outputs, MapObjectType::KPoint);
    // The prefix must match exactly; a join whose key is "*" counts every record.
    EXPECT_EQ(counter.counts, (std::vector<unsigned>{ 1, 177, 0, 0, 177, 0, 0, 177, 0 }));
    }
