// The cost of 100,000 road arcs of mixed kinds: computed from the route profile each time (its
// speeds, bonuses, gradients, toll penalty, access and one-way rules) against the compiled
// profile's ArcCost, and against the weight it keeps for each road type of the router's data (what
// a search multiplies by the length of an arc without dynamic information), timed in the same loop
// over the same arcs.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "mapdata/feature_info.h"
#include "routing/profile_internal.h"
#include "routing/road_type.h"
#include "routing/route_profile.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;

namespace {

constexpr unsigned KArcs = 100000;

struct TArc
    {
    TExtendedRoadType type;
    uint32_t length;
    bool forward;
    /** Into the road types of the data, for this direction. */
    uint32_t typeIndex;
    };

/** The arcs, and the road types of the data that their type indexes refer to: each type for travel along the arc. */
std::vector<TArc> MakeArcs(std::vector<TExtendedRoadType>& aTypes)
    {
    std::mt19937 random(11);
    std::vector<TArc> arcs;
    arcs.reserve(KArcs);
    for (unsigned i = 0; i < KArcs; i++)
        {
        FeatureInfo info(FeatureType(random() % 24));
        if (random() % 4 == 0)
            info.SetField(FeatureInfo::KSpeedLimit, unsigned(20 + 10 * (random() % 8)));
        if (random() % 10 == 0)
            info.SetField(FeatureInfo::KToll, 1);
        if (random() % 5 == 0)
            info.SetField(FeatureInfo::KOneWay, 1);
        info.SetField(FeatureInfo::KGradient, unsigned(random() % 8));
        const bool forward = random() % 2 == 0;
        // The type of travel against the one-way has bit 26 set, as routers store it.
        const FeatureInfo directed = info.OneWay() && !forward ? FeatureInfo::FromWord(info.Word() | FeatureInfo::KBackwardFlag) : info;
        uint32_t index = 0;
        while (index < aTypes.size() && !(aTypes[index] == TExtendedRoadType(directed)))
            index++;
        if (index == aTypes.size())
            aTypes.push_back(TExtendedRoadType(directed));
        arcs.push_back(TArc { TExtendedRoadType(info), uint32_t(10 + random() % 500), forward, index });
        }
    return arcs;
    }

uint32_t WeightForSpeed(double aSpeed)
    {
    return uint32_t(std::floor(std::clamp(2048 / aSpeed, 1.0, 2048.0) + 0.5));
    }

// The fastest-route cost of an arc worked out from the profile's own fields.
uint32_t CostFromProfile(const RouteProfile& aProfile, const TArc& aArc)
    {
    const FeatureInfo info = aArc.type.routeInfo;
    const unsigned type = info.Type();
    double v = aProfile.speed[type];
    double b = aProfile.bonus[type];
    if (v + b < 0 || v <= 0)
        return KImpassable;
    if ((aProfile.gradientFlags >> type) & 1)
        {
        v += aProfile.gradientSpeed[info.Gradient()];
        b += aProfile.gradientBonus[info.Gradient()];
        }
    const double toll = std::clamp(1 - aProfile.tollPenalty, 0.0, 1.0);
    const double s = info.Toll() ? toll * v : v;
    if (s <= 0)
        return KImpassable;
    const double c = (s + b) * (info.Toll() ? toll : 1);
    const uint32_t restrictions = aProfile.vehicleType.accessFlags & ~aProfile.restrictionOverride[type] & info.Word() & 0xFC000000;
    const bool obeysOneWay = aProfile.vehicleType.accessFlags & ~aProfile.restrictionOverride[type] & VehicleType::KObeysOneWay;
    if (info.OneWay() && obeysOneWay && aArc.forward == info.Backward())
        return KImpassable;
    if (c <= 0 || restrictions)
        return KImpassable;
    uint32_t weight = WeightForSpeed(c);
    if (const unsigned limit = info.SpeedLimit())
        {
        double l = limit * (s + b) / s;
        if (info.Toll())
            l *= toll;
        weight = std::max(weight, uint32_t(2048 / std::max(l, 1.0)));
        }
    return aArc.length * weight;
    }

double Milliseconds(std::chrono::steady_clock::duration d)
    {
    return std::chrono::duration<double, std::milli>(d).count();
    }

void BM_ArcCostFromProfileVersusCompiled(benchmark::State& state)
    {
    auto types = std::make_shared<std::vector<TExtendedRoadType>>();
    const std::vector<TArc> arcs = MakeArcs(*types);
    RouteProfile profile(RouteProfileType::KCar);
    profile.tollPenalty = 0.25;
    const TProfileInternal compiled(profile, nullptr, types);
    double directTime = 0;
    double compiledTime = 0;
    double indexTime = 0;
    uint64_t directSum = 0;
    uint64_t compiledSum = 0;
    uint64_t indexSum = 0;
    unsigned agreeing = 0;
    for (auto _: state)
        {
        directSum = 0;
        compiledSum = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const TArc& arc: arcs)
            directSum += CostFromProfile(profile, arc);
        const auto middle = std::chrono::steady_clock::now();
        for (const TArc& arc: arcs)
            compiledSum += compiled.ArcCost(nullptr, arc.type, arc.length, false, arc.forward);
        const auto end = std::chrono::steady_clock::now();
        indexSum = 0;
        for (const TArc& arc: arcs)
            {
            const uint32_t weight = compiled.roadTypeWeights[arc.typeIndex].weight;
            indexSum += weight == KImpassable ? KImpassable : uint64_t(arc.length) * weight;
            }
        const auto last = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(directSum);
        benchmark::DoNotOptimize(compiledSum);
        benchmark::DoNotOptimize(indexSum);
        directTime += Milliseconds(middle - start);
        compiledTime += Milliseconds(end - middle);
        indexTime += Milliseconds(last - end);
        }
    agreeing = 0;
    for (const TArc& arc: arcs)
        agreeing += CostFromProfile(profile, arc) == compiled.ArcCost(nullptr, arc.type, arc.length, false, arc.forward);
    const double iterations = double(state.iterations());
    state.counters["direct_ms"] = directTime / iterations;
    state.counters["compiled_ms"] = compiledTime / iterations;
    state.counters["road_type_weight_ms"] = indexTime / iterations;
    // Above 1 the compiled profile is the faster.
    state.counters["direct_to_compiled_time"] = compiledTime > 0 ? directTime / compiledTime : 0;
    state.counters["direct_to_road_type_weight_time"] = indexTime > 0 ? directTime / indexTime : 0;
    // The table rounds the bonus ratio to 256ths, so a few speed-limited arcs differ by a unit of weight.
    state.counters["agreeing_arcs"] = double(agreeing);
    }
HALVORINE_BENCHMARK(BM_ArcCostFromProfileVersusCompiled)->Unit(benchmark::kMillisecond);

} // namespace
