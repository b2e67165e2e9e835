// One layer condition matched against 100,000 map objects: evaluated directly from its text for
// every object (a parse per object) against the compiled condition, timed in the same loop over
// the same objects. Argument 0 is a general condition, which runs its program; argument 1 a test of
// the feature type against a set, which the compiled condition answers without a program.

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "core/string.h"
#include "mapdata/expression.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_data_condition.h"
#include "mapdata/map_object.h"
#include "mapdata/object_condition.h"

using namespace HalvorineCore;

namespace {

constexpr unsigned KObjects = 100000;

// state.range(0) indexes this array, so Arg(0) runs the mixed condition and Arg(1) the plain set
// test; a new argument needs an entry here.
const char* const KConditions[] =
    {
    "@type = 0 and @feature_type in {'pub', 'restaurant', 'school'} or @type = 1 and @speed_limit >= 50 and name",
    "@feature_type in {'pub', 'restaurant', 'school'}",
    };

/** Points of interest of a few kinds, and roads with speed limits; some of each named. */
std::vector<std::unique_ptr<MapObject>> MakeObjects()
    {
    // A fixed seed gives each benchmark argument the same objects, so the two conditions are timed
    // over identical data.
    std::mt19937 random(7);
    const FeatureType kinds[] = { LetterFeatureType("pub"), LetterFeatureType("rst"), LetterFeatureType("sch"),
                                  LetterFeatureType("sho"), LetterFeatureType("pof"), LetterFeatureType("stn") };
    std::vector<std::unique_ptr<MapObject>> objects;
    objects.reserve(KObjects);
    const RefCountedString poi("poi");
    const RefCountedString road("road");
    for (unsigned i = 0; i < KObjects; i++)
        {
        // Each coordinate lies in 0 to 3,199,999, which always fits in int32_t.
        const int32_t x = int32_t(random() % 3200000);
        const int32_t y = int32_t(random() % 3200000);
        std::unique_ptr<CBasicMapObject> object;
        // About half the objects become points of interest and half become roads.
        if (random() % 2)
            {
            object = std::make_unique<CBasicMapObject>(Point(x, y), poi, nullptr, 0, i);
            object->SetFeatureInfo(FeatureInfo(kinds[random() % 6], unsigned(random() % 4)));
            }
        else
            {
            // Each road is one segment, running 3200 across and 1600 up from its start.
            object = std::make_unique<CBasicMapObject>(road, MapObjectType::KLine, nullptr, i, 0);
            Contour& c = object->AppendContour();
            c.AppendPoint(OutlinePoint(x, y));
            c.AppendPoint(OutlinePoint(x + 3200, y + 1600));
            FeatureInfo info(FeatureType(random() % 12));
            // The limit is 30 plus 10 times 0 to 5, so it is one of 30 to 80 in steps of 10; four
            // of those six values satisfy the condition's 50 or more.
            info.SetField(FeatureInfo::KSpeedLimit, unsigned(30 + 10 * (random() % 6)));
            object->SetFeatureInfo(info);
            }
        // Remainders 1 and 2 add the name, so about two objects in three are named.
        if (random() % 3)
            object->SetStringAttribute(String("name"), String("High Street"));
        objects.push_back(std::move(object));
        }
    return objects;
    }

double Milliseconds(std::chrono::steady_clock::duration d)
    {
    return std::chrono::duration<double, std::milli>(d).count();
    }

void BM_ConditionDirectVersusCompiled(benchmark::State& state)
    {
    const std::vector<std::unique_ptr<MapObject>> objects = MakeObjects();
    // The condition is compiled once, outside the timed loops, so its compilation cost is not in
    // compiled_ms.
    const String text(KConditions[state.range(0)]);
    const MapDataCondition condition(text);
    double directTime = 0;
    double compiledTime = 0;
    unsigned directMatches = 0;
    unsigned compiledMatches = 0;
    for (auto _: state)
        {
        // The counts restart on each pass, so after the loop they hold the last pass's matches.
        directMatches = 0;
        compiledMatches = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const auto& object: objects)
            {
            // The dictionary is filled inside the direct loop, so direct_ms includes copying each
            // object's id, type, layer, feature info and attributes.
            CMapObjectDictionary dictionary;
            dictionary.id = object->Id();
            dictionary.type = object->Type();
            dictionary.layer = Text(*object->LayerName());
            dictionary.featureInfo = object->FeatureInfo();
            dictionary.attributes = object->StringAttributes();
            dictionary.path = object.get();
            const ExpressionEvaluator evaluator(&dictionary);
            // The text is parsed again for every object; each true result adds 1.
            directMatches += evaluator.EvaluateLogical(text);
            }
        const auto middle = std::chrono::steady_clock::now();
        for (const auto& object: objects)
            compiledMatches += condition.MatchedStyleIndex(*object, nullptr, nullptr) == 0;
        const auto end = std::chrono::steady_clock::now();
        // The sums cover every pass and are divided by the iteration count below, giving an
        // average per pass.
        directTime += Milliseconds(middle - start);
        compiledTime += Milliseconds(end - middle);
        }
    // Only the last pass's counts are compared.
    if (directMatches != compiledMatches)
        state.SkipWithError("the two ways disagree");
    const double iterations = double(state.iterations());
    state.counters["direct_ms"] = directTime / iterations;
    state.counters["compiled_ms"] = compiledTime / iterations;
    // Above 1 the compiled condition is the faster.
    state.counters["direct_to_compiled_time"] = compiledTime > 0 ? directTime / compiledTime : 0;
    state.counters["matches"] = double(compiledMatches);
    }
HALVORINE_BENCHMARK(BM_ConditionDirectVersusCompiled)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
