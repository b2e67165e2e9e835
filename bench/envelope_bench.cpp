// Stroking a 10,000-point polyline with round caps and joins: the envelope builder against
// Clipper's offsetting of the same open line (round joins, round ends), timed in the same loop.

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include "bench_guard.h"
#include "geometry/envelope.h"
#include "geometry/path.h"
#include "geometry/pen.h"

using namespace HalvorineCore;

namespace {

constexpr unsigned KPoints = 10000;
/** In pixels; the line is in 64ths. */
constexpr double KPenWidth = 6;

/** A meandering line of 10-pixel steps with turns of up to 60 degrees and more. */
Contour MakeLine()
    {
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> turn(-1.0472, 1.0472);
    Contour line(false);
    line.Reserve(KPoints);
    double x = 0;
    double y = 0;
    double heading = 0;
    for (unsigned i = 0; i < KPoints; i++)
        {
        line.AppendPoint(OutlinePoint(Round(x), Round(y)));
        // Pulled back toward +x, so that the line meanders on rather than coiling up.
        heading = 0.7 * heading + turn(random);
        x += 640 * std::cos(heading);
        y += 640 * std::sin(heading);
        }
    return line;
    }

double Microseconds(std::chrono::steady_clock::duration d)
    {
    return std::chrono::duration<double, std::micro>(d).count();
    }

/**
state.range(0) is Clipper's arc tolerance in 64ths: 0 stands for the 0.25 units the engine gives
Clipper for buffer envelopes, 16 for a quarter of a pixel. The envelope's round joins are cubic arcs
whatever the tolerance.
*/
void BM_StrokeEnvelopeVersusClipperOffset(benchmark::State& state)
    {
    const Contour line = MakeLine();
    CircularPen pen;
    pen.width = KPenWidth;
    pen.lineCap = 1;
    pen.lineJoin = 0;
    pen.miterLimit = 2;

    ClipperLib::Path path;
    path.reserve(KPoints);
    for (const OutlinePoint& p: line.PointVector())
        path.emplace_back(p.x, p.y);
    const double arcTolerance = state.range(0) == 0 ? 0.25 : double(state.range(0));

    // The engine keeps one envelope and reuses it for every stroke.
    CEnvelope envelope;
    double envelopeTime = 0;
    double clipperTime = 0;
    size_t envelopePoints = 0;
    size_t clipperPoints = 0;
    for (auto _: state)
        {
        const auto start = std::chrono::steady_clock::now();
        envelope.Create(line, pen, nullptr);
        benchmark::DoNotOptimize(envelope.ContourByIndex(0).OutlinePointData());
        const auto middle = std::chrono::steady_clock::now();
        ClipperLib::ClipperOffset offset(2, arcTolerance);
        offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etOpenRound);
        ClipperLib::Paths solution;
        offset.Execute(solution, 32 * KPenWidth);
        benchmark::DoNotOptimize(solution.data());
        const auto end = std::chrono::steady_clock::now();
        envelopeTime += Microseconds(middle - start);
        clipperTime += Microseconds(end - middle);
        envelopePoints = envelope.ContourByIndex(0).Points();
        clipperPoints = 0;
        for (const ClipperLib::Path& p: solution)
            clipperPoints += p.size();
        }
    const double iterations = double(state.iterations());
    state.counters["envelope_us"] = envelopeTime / iterations;
    state.counters["clipper_us"] = clipperTime / iterations;
    // Above 1 the envelope builder is the faster.
    state.counters["clipper_to_envelope_time"] = envelopeTime > 0 ? clipperTime / envelopeTime : 0;
    state.counters["envelope_points"] = double(envelopePoints);
    state.counters["clipper_points"] = double(clipperPoints);
    }
HALVORINE_BENCHMARK(BM_StrokeEnvelopeVersusClipperOffset)->Arg(0)->Arg(16)->Unit(benchmark::kMillisecond);

} // namespace
