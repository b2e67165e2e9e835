// Building the GPU line strips of a tile (joining, strips, round caps and joins) for the real road
// network of Gothenburg, against the raster engine's stroker (the envelope of the same lines with a
// round pen of the same width), timed in the same loop on the same points.

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "geometry/envelope.h"
#include "geometry/path.h"
#include "geometry/pen.h"
#include "mapdata/map_object.h"
#include "render/gles/gles_line_vertices.h"
#include "support/osm_network.h"
#include "support/projections.h"

using namespace HalvorineCore;

namespace {

/** Pixels; tile-local units and the stroker's display units are both 64 a pixel. */
constexpr double KStripLineWidth = 3;

/** The network's lines fitted into one tile, -16384 ... 16384 each way. */
std::vector<std::unique_ptr<MapObject>> NetworkInOneTile()
    {
    std::vector<std::unique_ptr<MapObject>> objects = HalvorineTest::OsmNetworkObjects(HalvorineTest::WebMercator());
    Rect bounds(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (const std::unique_ptr<MapObject>& object: objects)
        bounds.Combine(object->CBox());
    const double scale = 32000.0 / double(std::max(bounds.Width(), bounds.Height()));
    std::vector<std::unique_ptr<MapObject>> lines;
    for (const std::unique_ptr<MapObject>& object: objects)
        {
        if (object->Type() != MapObjectType::KLine)
            continue;
        auto line = std::make_unique<CBasicMapObject>(object->LayerName(), MapObjectType::KLine, nullptr, object->Id(), 0);
        for (unsigned c = 0; c < object->Contours(); c++)
            {
            const ContourView source = object->ContourByIndex(c);
            Contour& contour = line->AppendContour();
            for (unsigned p = 0; p < source.Points(); p++)
                {
                const OutlinePoint point = source.Point(p);
                contour.AppendPointEvenIfSame(OutlinePoint(int32_t((point.x - bounds.min.x) * scale) - 16000,
                                                           int32_t((point.y - bounds.min.y) * scale) - 16000));
                }
            }
        lines.push_back(std::move(line));
        }
    return lines;
    }

double StripMicroseconds(std::chrono::steady_clock::duration aDuration)
    {
    return std::chrono::duration<double, std::micro>(aDuration).count();
    }

void BM_LineStripsVersusRasterStroker(benchmark::State& state)
    {
    const std::vector<std::unique_ptr<MapObject>> lines = NetworkInOneTile();
    TVectorObjectGroup group;
    group.objects = &lines;
    group.first = 0;
    group.end = uint32_t(lines.size());
    group.kind = TVectorObjectKind::KLine;
    group.width = float(KStripLineWidth);
    group.lineEndStyle = 1;

    CircularPen pen;
    pen.width = KStripLineWidth;
    pen.lineCap = 1;
    pen.lineJoin = 0;
    CEnvelope envelope;

    std::vector<int16_t> positions;
    std::vector<int8_t> codes;
    double stripTime = 0;
    double strokeTime = 0;
    size_t strokePoints = 0;
    for (auto _: state)
        {
        const auto start = std::chrono::steady_clock::now();
        positions.clear();
        codes.clear();
        TLineStrips strips(positions, codes, LineExtrusion(64, KStripLineWidth), true);
        AddLineGroupObjects(group, strips);
        benchmark::DoNotOptimize(positions.data());
        const auto middle = std::chrono::steady_clock::now();
        strokePoints = 0;
        for (const std::unique_ptr<MapObject>& line: lines)
            {
            envelope.Create(*line, pen, nullptr);
            strokePoints += envelope.PointCount();
            }
        benchmark::DoNotOptimize(strokePoints);
        const auto end = std::chrono::steady_clock::now();
        stripTime += StripMicroseconds(middle - start);
        strokeTime += StripMicroseconds(end - middle);
        }
    const double iterations = double(state.iterations());
    state.counters["lines"] = double(lines.size());
    state.counters["strips_us"] = stripTime / iterations;
    state.counters["stroker_us"] = strokeTime / iterations;
    // Above 1 the strips are built faster than the stroker outlines the same lines.
    state.counters["stroker_to_strips_time"] = stripTime > 0 ? strokeTime / stripTime : 0;
    state.counters["strip_vertices"] = double(codes.size());
    state.counters["stroker_points"] = double(strokePoints);
    }
HALVORINE_BENCHMARK(BM_LineStripsVersusRasterStroker)->Unit(benchmark::kMillisecond);

} // namespace
