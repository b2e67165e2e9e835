// A typical road rule run over 1,000 tagged objects three ways: as a script rule (the engine's own
// script interpreter, which parses the script anew for every object), as the same logic in import
// rules written in XML, and hand-written in C++ on the same input and output objects. Before the
// runs the three are checked to give the same objects.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "core/result.h"
#include "core/string.h"
#include "import/import_rules.h"
#include "import/script_rules.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"

using namespace HalvorineCore;
using namespace HalvorineCore::ImportRules;

namespace {

// Each benchmark iteration runs the rule over this many objects, and the items-processed count is
// this number times the iterations.
constexpr int KObjects = 1000;

// Objects without a highway tag commit nothing, so the buildings from Objects give no output.
// Every other object gives one line whose layer depends on the highway value: motorway and trunk
// give road/major, primary and secondary give road/main, and anything else gives road/minor.
const char* const KScriptRule = R"(<HalvorineImportRules><script><![CDATA[
var highway = in("highway")
if (!is_var_undef(highway)) {
    if (highway == "motorway" || highway == "trunk") { layer = "road/major" }
    else if (highway == "primary" || highway == "secondary") { layer = "road/main" }
    else { layer = "road/minor" }
    if (exists("oneway") && in("oneway") == "yes") { set_one_way() }
    if (exists("maxspeed")) { set_osm_speed_limit(in("maxspeed")) }
    if (exists("name")) { attrib["name"] = in("name") }
    if (exists("ref")) { attrib["ref"] = in("ref") }
    commit("", "", LINE)
}
]]></script></HalvorineImportRules>)";

// This is the same logic as KScriptRule in XML elements. RunRuleSet aborts if its outputs differ
// from HandWrittenRule's, so a change here must be matched there and in the script.
const char* const KXmlRule = R"(<HalvorineImportRules><if test="highway">
    <set_layer name="road/major" test="highway = 'motorway' or highway = 'trunk'"/>
    <set_layer name="road/main" else="highway = 'primary' or highway = 'secondary'"/>
    <set_layer name="road/minor" else="1"/>
    <set_one_way test="oneway = 'yes'"/>
    <set_osm_speed_limit name="maxspeed"/>
    <set name="name" value="name"/>
    <set name="ref" value="ref"/>
    <commit type="line"/>
</if></HalvorineImportRules>)";

// The rules need a concrete input object; this one reports a size of 0, and Objects gives it its
// kind and tags.
class BenchInput: public CObjectInput
    {
    public:
    double Size() const override { return 0; }
    };

/** Roads of five kinds with some of their tags, and a building now and then that no rule takes. */
const std::vector<std::unique_ptr<BenchInput>>& Objects()
    {
    // The list is built once, by the immediately called lambda, on the first call. All three
    // benchmarks then read the same objects.
    static const std::vector<std::unique_ptr<BenchInput>> objects = []
        {
        const char* const highways[] = { "motorway", "trunk", "primary", "secondary", "residential" };
        const char* const speeds[] = { "50", "30 mph", "70", "DE:urban", "100" };
        std::vector<std::unique_ptr<BenchInput>> made;
        for (int i = 0; i < KObjects; i++)
            {
            auto input = std::make_unique<BenchInput>();
            input->SetOsmKind(KOsmWay);
            // Every i with i % 7 == 6 (6, 13, 20, and so on up to 993) gets only a building tag:
            // 142 of the 1,000 objects.
            if (i % 7 == 6)
                input->SetTag(String("building"), String("yes"));
            else
                {
                input->SetTag(String("highway"), String(highways[i % 5]));
                if (i % 3 == 0)
                    input->SetTag(String("oneway"), String("yes"));
                // Only even i get a speed limit, taken from speeds[(i / 2) % 5]. For example, i =
                // 2 gives "30 mph" and i = 8 gives "100".
                if (i % 2 == 0)
                    input->SetTag(String("maxspeed"), String(speeds[(i / 2) % 5]));
                // Each road gets a different name, so the outputs differ from one object to the
                // next.
                input->SetTag(String("name"), String(("Street " + std::to_string(i)).c_str()));
                // Every fourth i gets a ref; for example, i = 92 gives "A2".
                if (i % 4 == 0)
                    input->SetTag(String("ref"), String(("A" + std::to_string(i % 90)).c_str()));
                }
            // Every object gets this tag, and none of the three rules reads it.
            input->SetTag(String("surface"), String("asphalt"));
            made.push_back(std::move(input));
            }
        return made;
        }();
    return objects;
    }

// A rule text that fails to build throws the Result that CreateStandardRuleSet filled in, so
// nothing is timed with no rules.
std::unique_ptr<CRuleSet> RuleSet(const char* aText)
    {
    Result result;
    auto rules = CRuleSet::CreateStandardRuleSet(result, aText, nullptr);
    if (!rules)
        throw result;
    return rules;
    }

/** The rule written in C++: what the script and the XML rules say. */
void HandWrittenRule(const CObjectInput& aInput, TObjectOutputs& aOutputs)
    {
    // The outputs are reused from object to object, so they must be cleared first. An object
    // without a highway leaves them empty, as the rule sets do.
    aOutputs.clear();
    const Tag* highway = aInput.FindTag(String("highway"));
    if (!highway)
        return;
    CObjectOutput output;
    // The rule sets must give this same type for their line, because RunRuleSet compares the
    // types.
    output.type = 1;
    const MString& kind = highway->value;
    output.layer = String(kind == "motorway" || kind == "trunk" ? "road/major" :
                          kind == "primary" || kind == "secondary" ? "road/main" : "road/minor");
    const Tag* oneway = aInput.FindTag(String("oneway"));
    if (oneway && oneway->value == "yes")
        output.featureInfo.SetField(FeatureInfo::KOneWay, 1);
    if (const Tag* maxspeed = aInput.FindTag(String("maxspeed")))
        output.SetOsmSpeedLimit(maxspeed->value);
    // The name goes under the empty attribute name and the ref under "ref". The rule sets'
    // attributes must compare equal to these.
    if (const Tag* name = aInput.FindTag(String("name")))
        output.attributes.SetAttribute(String(), name->value);
    if (const Tag* ref = aInput.FindTag(String("ref")))
        output.attributes.SetAttribute(String("ref"), ref->value);
    aOutputs.push_back(std::make_unique<CObjectOutput>(std::move(output)));
    }

void RunRuleSet(benchmark::State& aState, const char* aText)
    {
    auto rules = RuleSet(aText);
    // The rules are chosen by the file name, and the same array serves both the check and the
    // timed loop.
    const CRuleArrayForFile& array = *rules->FileTypeRuleArray(String("a.osm"));
    TObjectOutputs outputs;
    TObjectOutputs expected;
    // Both forms must give what the C++ gives, object for object.
    for (const auto& input: Objects())
        {
        // Any difference in count, layer, type, feature word or attributes ends the whole process
        // before timing starts.
        input->ApplyRuleArray(array, outputs, MapObjectType(-1));
        HandWrittenRule(*input, expected);
        if (outputs.size() != expected.size())
            std::abort();
        for (size_t i = 0; i < outputs.size(); i++)
            if (outputs[i]->layer != expected[i]->layer || outputs[i]->type != expected[i]->type ||
                outputs[i]->featureInfo.Word() != expected[i]->featureInfo.Word() || outputs[i]->attributes != expected[i]->attributes)
                std::abort();
        }
    // Only the rule application is timed. DoNotOptimize on the outputs keeps the compiler from
    // dropping the work.
    for (auto _: aState)
        for (const auto& input: Objects())
            {
            input->ApplyRuleArray(array, outputs, MapObjectType(-1));
            benchmark::DoNotOptimize(outputs.data());
            }
    // The item rate comes out in objects per second.
    aState.SetItemsProcessed(int64_t(aState.iterations()) * KObjects);
    }

void BM_ScriptRule(benchmark::State& aState)
    {
    RunRuleSet(aState, KScriptRule);
    }

void BM_ScriptRuleAsXmlRules(benchmark::State& aState)
    {
    RunRuleSet(aState, KXmlRule);
    }

// Nothing is checked here, because this rule is the reference that the other two are checked
// against.
void BM_ScriptRuleAsCpp(benchmark::State& aState)
    {
    TObjectOutputs outputs;
    for (auto _: aState)
        for (const auto& input: Objects())
            {
            HandWrittenRule(*input, outputs);
            benchmark::DoNotOptimize(outputs.data());
            }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * KObjects);
    }

} // namespace

// Each reported iteration covers all 1,000 objects once.
HALVORINE_BENCHMARK(BM_ScriptRule)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_ScriptRuleAsXmlRules)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_ScriptRuleAsCpp)->Unit(benchmark::kMillisecond);
