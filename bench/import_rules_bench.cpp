// Import rules run over many OpenStreetMap-style road objects, next to a plain hand-written mapping
// of the same tags to the same map-object descriptions: the cost of interpreting the rules.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "core/stream.h"
#include "import/import_rules.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"

using namespace HalvorineCore;
using namespace HalvorineCore::ImportRules;

namespace {

constexpr int KObjects = 10000;

// The rules copy name, ref, speed limit, one-way and bridge from the tags, then commit a line for
// the first highway class that matches; a road whose highway is none of these five gets no output.
const char KRoadRules[] =
    "<HalvorineImportRules>"
    "<set value='name'/>"
    "<set name='ref' value='ref'/>"
    "<set_osm_speed_limit name='maxspeed'/>"
    "<set_one_way test='oneway=\"yes\"'/>"
    "<set_bridge test='bridge=\"yes\"'/>"
    "<commit test='highway=\"motorway\"' type='line' layer='road/major' feature_type='motorway'/>"
    "<commit else='highway=\"primary\"' type='line' layer='road/major' feature_type='primary road'/>"
    "<commit else='highway=\"secondary\"' type='line' layer='road/mid' feature_type='secondary road'/>"
    "<commit else='highway=\"residential\"' type='line' layer='road/minor' feature_type='residential road'/>"
    "<commit else='highway=\"footway\"' type='line' layer='path' feature_type='footway'/>"
    "</HalvorineImportRules>";

// A bare object input: it carries only the tags set on it, and Size always answers 0.
class TRoad: public CObjectInput
    {
    public:
    double Size() const override { return 0; }
    };

/** Roads of every class the rules know, and some they do not, with the tags roads carry. */
const std::vector<std::unique_ptr<TRoad>>& Roads()
    {
    // Built once on first use and shared by both benchmarks, so the interpreter and the hand
    // mapping see the same roads.
    static const std::vector<std::unique_ptr<TRoad>> roads = []
        {
        // Chosen by i % 7; "track" and "service" match no rule, so two roads in seven map to
        // nothing, for example i = 5 gives "track".
        static const char* const KHighways[] = { "motorway", "primary", "secondary", "residential", "footway", "track", "service" };
        // The empty entry, at i % 4 == 3, means the road gets no maxspeed tag at all, as tested
        // below by its first character.
        static const char* const KSpeeds[] = { "50", "30 mph", "100", "" };
        std::vector<std::unique_ptr<TRoad>> made;
        for (int i = 0; i < KObjects; i++)
            {
            auto road = std::make_unique<TRoad>();
            road->SetTag(String("highway"), String(KHighways[i % 7]));
            road->SetTag(String("name"), String("Street " + std::to_string(i)));
            // Every third road gets a ref of B0 to B399, for example i = 403 gives "B3".
            if (i % 3 == 0)
                road->SetTag(String("ref"), String("B" + std::to_string(i % 400)));
            if (*KSpeeds[i % 4])
                road->SetTag(String("maxspeed"), String(KSpeeds[i % 4]));
            if (i % 5 == 0)
                road->SetTag(String("oneway"), String("yes"));
            if (i % 11 == 0)
                road->SetTag(String("bridge"), String("yes"));
            road->SetTag(String("surface"), String("asphalt"));
            made.push_back(std::move(road));
            }
        return made;
        }();
    return roads;
    }

/** The same mapping as KRoadRules, written out by hand. */
void MapRoadByHand(const CObjectInput& aRoad, TObjectOutputs& aOutput)
    {
    // Cleared first, so a road that commits nothing leaves the outputs empty, which is what the
    // interpreter's result is compared against.
    aOutput.clear();
    CObjectOutput output;
    // Only the first tag of each of these keys counts, while every maxspeed tag is passed to the
    // speed limit.
    const Tag* highway = nullptr;
    const Tag* oneway = nullptr;
    const Tag* bridge = nullptr;
    const Tag* name = nullptr;
    const Tag* ref = nullptr;
    for (const Tag& tag: aRoad.Tags())
        {
        if (tag.key == "highway" && !highway)
            highway = &tag;
        else if (tag.key == "oneway" && !oneway)
            oneway = &tag;
        else if (tag.key == "bridge" && !bridge)
            bridge = &tag;
        else if (tag.key == "name" && !name)
            name = &tag;
        else if (tag.key == "ref" && !ref)
            ref = &tag;
        else if (tag.key == "maxspeed")
            output.SetOsmSpeedLimit(tag.value);
        }
    // The name goes under the attribute with an empty name, as the rule's set with no name
    // attribute does.
    if (name && name->value.Length())
        output.attributes.SetAttribute(String(), name->value);
    if (ref && ref->value.Length())
        output.attributes.SetAttribute(String("ref"), ref->value);
    if (oneway && oneway->value == "yes")
        output.featureInfo.SetField(FeatureInfo::KOneWay, 1);
    if (bridge && bridge->value == "yes")
        output.featureInfo.SetField(FeatureInfo::KBridgeOrTunnel, 1);
    // Without a highway tag the attributes gathered above are dropped and nothing is committed.
    if (!highway)
        return;
    struct TClass { const char* highway; const char* layer; FeatureType type; };
    // These feature type numbers have to equal what the rule set makes of the feature_type names;
    // if they differ, the check before timing skips the benchmark.
    static const TClass KClasses[] =
        {
        { "motorway", "road/major", 0 }, { "primary", "road/major", 4 }, { "secondary", "road/mid", 6 },
        { "residential", "road/minor", 10 }, { "footway", "path", 19 },
        };
    for (const TClass& c: KClasses)
        if (highway->value == c.highway)
            {
            // A copy, so the attributes, speed limit and flags set above go into the committed
            // object.
            auto committed = std::make_unique<CObjectOutput>(output);
            committed->type = int32_t(MapObjectType::KLine);
            committed->layer = String(c.layer);
            committed->featureInfo.SetField(FeatureInfo::KType, c.type);
            aOutput.push_back(std::move(committed));
            return;
            }
    }

// Compares in order and only by layer, type, feature info and attributes.
bool SameOutputs(const TObjectOutputs& aA, const TObjectOutputs& aB)
    {
    if (aA.size() != aB.size())
        return false;
    for (size_t i = 0; i < aA.size(); i++)
        if (!(aA[i]->layer == aB[i]->layer) || aA[i]->type != aB[i]->type || !(aA[i]->featureInfo == aB[i]->featureInfo) ||
            !(aA[i]->attributes == aB[i]->attributes))
            return false;
    return true;
    }

void BM_ImportRulesInterpreter(benchmark::State& aState)
    {
    Result result;
    const auto set = CRuleSet::CreateStandardRuleSet(result, KRoadRules, nullptr);
    if (!set)
        throw result;
    const CRuleArrayForFile& rules = *set->FileTypeRuleArray(String("x.osm"));
    TObjectOutputs outputs;
    TObjectOutputs peer;
    // One untimed pass over every road checks that both mappings agree, so the two timings measure
    // the same work.
    for (const auto& road: Roads())
        {
        road->ApplyRuleArray(rules, outputs, MapObjectType(-1));
        MapRoadByHand(*road, peer);
        if (!SameOutputs(outputs, peer))
            {
            aState.SkipWithError("the rules and the hand-written mapping disagree");
            return;
            }
        }
    // The output vector is reused across calls, and the rules clear or refill it for each road.
    for (auto _: aState)
        for (const auto& road: Roads())
            {
            road->ApplyRuleArray(rules, outputs, MapObjectType(-1));
            benchmark::DoNotOptimize(outputs.data());
            }
    // Counting one item per road makes the reported rate roads per second, which can be compared
    // directly with the hand mapping's rate.
    aState.SetItemsProcessed(int64_t(aState.iterations()) * KObjects);
    }

void BM_ImportRulesByHand(benchmark::State& aState)
    {
    TObjectOutputs outputs;
    for (auto _: aState)
        for (const auto& road: Roads())
            {
            MapRoadByHand(*road, outputs);
            benchmark::DoNotOptimize(outputs.data());
            }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * KObjects);
    }

} // namespace

HALVORINE_BENCHMARK(BM_ImportRulesInterpreter)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_ImportRulesByHand)->Unit(benchmark::kMillisecond);
