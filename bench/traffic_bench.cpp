// Traffic input. Reading a DATEX II document of 2,000 situation records (half with OpenLR binary
// locations, half with GML lines) into traffic events, next to RapidXML parsing the same text
// alone, which is the floor of any reader built on it. Matching OpenLR points to Gothenburg's
// roads, next to the plain search of the same 100 metre boxes that every match starts with.
// Applying a document of line events on those roads to a framework over the Gothenburg map file,
// the whole cost of an event (its points matched, the route between them, the traffic object and
// the speed limit), next to matching the same points alone.

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <rapidxml/rapidxml.hpp>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include "bench_guard.h"
#include "framework/framework.h"
#include "framework/framework_test_support.h"
#include "framework/traffic/datex2.h"
#include "framework/traffic/openlr_match.h"
#include "geometry/geometry.h"
#include "geometry/spherical.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "search/find.h"
#include "support/osm_network.h"
#include "support/osm_route_map.h"

using namespace HalvorineCore;

namespace {

// The reader's output is checked against this count on every timed pass, so changing the loop
// bound also changes what BM_Datex2Read expects.
constexpr int KRecords = 2000;

const std::string& Datex2Document()
    {
    // Built once, on first call, as a function-local static, so both read benchmarks time the same
    // text and the building stays outside their loops.
    static const std::string document = []
        {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<d2LogicalModel xmlns=\"http://datex2.eu/schema/2/2_0\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" modelBaseVersion=\"2\"><payloadPublication "
                           "xsi:type=\"SituationPublication\" lang=\"en\"><publicationTime>2026-12-15T08:00:00Z</publicationTime>\n";
        for (int i = 0; i < KRecords; i++)
            {
            // Every situation holds one SpeedManagement record whose speed limit runs from 30 to
            // 79 as i % 50 cycles; record 7 and record 57 both get 37.
            text += "<situation id=\"S" + std::to_string(i) + "\" version=\"1\"><overallSeverity>high</overallSeverity>"
                    "<situationRecord xsi:type=\"SpeedManagement\" id=\"R" + std::to_string(i) + "\" version=\"1\">"
                    "<situationRecordCreationTime>2026-12-15T07:00:00Z</situationRecordCreationTime>"
                    "<validity><validityStatus>active</validityStatus></validity><speedLimit>" + std::to_string(30 + i % 50) + "</speedLimit>";
            // Odd records carry the same binary OpenLR location and even ones a GML line, so the
            // 2,000 records split into 1,000 of each kind.
            if (i % 2)
                text += "<groupOfLocations><locationContainedInGroup><locationExtension><openlr><binary>CwmITSVY+hNnFAPtASsajw0AZP1EI38gHA=="
                        "</binary></openlr></locationExtension></locationContainedInGroup></groupOfLocations>";
            else
                text += "<groupOfLocations><locationContainedInGroup><locLinearLocation><gmlLineString><locGmlLineString srsName=\"EPSG:4326\">"
                        "<posList>57.70 11.97 57.701 11.971 57.702 11.972 57.703 11.973 57.704 11.974</posList></locGmlLineString>"
                        "</gmlLineString></locLinearLocation></locationContainedInGroup></groupOfLocations>";
            text += "</situationRecord></situation>\n";
            }
        return text + "</payloadPublication></d2LogicalModel>\n";
        }();
    return document;
    }

void BM_Datex2Read(benchmark::State& aState)
    {
    const std::string& text = Datex2Document();
    for (auto _: aState)
        {
        // Parsing runs inside the timed loop on every pass; the result is rebuilt from the same
        // text each time.
        const std::vector<TrafficEvent> events = OpenLR::ParseDatex2Xml(text);
        // A reader that silently dropped records would look faster, so any count other than
        // KRecords stops the run.
        if (events.size() != KRecords)
            throw std::runtime_error("records lost");
        benchmark::DoNotOptimize(events.data());
        }
    // Throughput counts the whole document per pass, which puts this rate on the same scale as the
    // RapidXML-only one.
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(text.size()));
    }

void BM_Datex2ReadRapidXmlParseOnly(benchmark::State& aState)
    {
    const std::string& text = Datex2Document();
    for (auto _: aState)
        {
        // RapidXML parses in place and writes into its buffer, so each pass needs a fresh copy
        // with a terminating zero; that copy is timed here too.
        std::vector<char> copy(text.begin(), text.end());
        copy.push_back(0);
        auto document = std::make_unique<rapidxml::xml_document<char>>();
        // Flags 0 select RapidXML's default parse of the whole tree.
        document->parse<0>(copy.data());
        benchmark::DoNotOptimize(document->first_node());
        }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(text.size()));
    }

/** A framework over Gothenburg's roads, and points on them with their roads' classes and bearings. */
struct MatchInput
    {
    std::unique_ptr<HalvorineTest::ViewFramework> framework;
    std::vector<LRPoint> points;
    };

// Built once on first call; both match benchmarks share this framework and these points.
const MatchInput& Gothenburg()
    {
    static const MatchInput input = []
        {
        MatchInput made;
        made.framework = std::make_unique<HalvorineTest::ViewFramework>(256, 256, HalvorineTest::OsmNetworkMemoryMap());
        const std::shared_ptr<Projection> projection = HalvorineTest::WebMercator();
        const std::vector<HalvorineTest::OsmWay>& ways = HalvorineTest::OsmNetworkWays();
        // Takes every 23rd way and stops after 200 points, so the set depends only on the order of
        // the network's ways.
        for (size_t i = 0; i < ways.size() && made.points.size() < 200; i += 23)
            {
            const int type = HalvorineTest::OsmRouteType(ways[i].highway);
            // Areas and ways whose route type falls outside 0 to 10 are skipped, leaving only the
            // kinds of road the match is meant to find.
            if (ways[i].area || type < 0 || type > 10)
                continue;
            const std::unique_ptr<MapObject> object = HalvorineTest::OsmMapObject(ways[i], projection);
            const ContourView line = object->ContourByIndex(0);
            // The point lies halfway along the way's length and the one ahead lies 640 projected
            // units further along; both are converted to degrees.
            const Point2<double> at = projection->Inverse(line.PointAtLength(line.Length() / 2, 0));
            const Point2<double> ahead = projection->Inverse(line.PointAtLength(line.Length() / 2 + 640, 0));
            LRPoint& point = made.points.emplace_back();
            point.position = at;
            // Road class and form of way come from the way's own feature info, so each point
            // describes the road it was taken from.
            std::tie(point.functionalRoadClass, point.formOfWay) = OpenLR::RoadClassAndFormOfWayFromFeatureInfo(object->FeatureInfo());
            const double azimuth = AzimuthInDegrees(at.x, at.y, ahead.x, ahead.y);
            // The azimuth is folded into 0 to 360; for example −30 becomes 330.
            point.bearing = azimuth < 0 ? azimuth + 360 : azimuth;
            point.bearingFlag = true;
            }
        return made;
        }();
    return input;
    }

void BM_OpenLRMatchGothenburg(benchmark::State& aState)
    {
    const MatchInput& input = Gothenburg();
    for (auto _: aState)
        for (const LRPoint& p: input.points)
            {
            const OpenLR::BestRoadMatchResult match =
                OpenLR::BestRoadMatch(*input.framework, p.position, p.functionalRoadClass, p.formOfWay, p.bearing, p.bearingFlag);
            benchmark::DoNotOptimize(match.road.get());
            }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * int64_t(input.points.size()));
    }

void BM_OpenLRMatchGothenburgSearchOnly(benchmark::State& aState)
    {
    const MatchInput& input = Gothenburg();
    for (auto _: aState)
        for (const LRPoint& p: input.points)
            {
            // Four points at bearings 0, 90, 180 and 270 give the box's west and east x and its
            // north and south y around the position.
            const Point2<double> north = PointAtAzimuth(p.position, 0, 50);
            const Point2<double> east = PointAtAzimuth(p.position, 90, 50);
            const Point2<double> south = PointAtAzimuth(p.position, 180, 50);
            const Point2<double> west = PointAtAzimuth(p.position, 270, 50);
            FindParam param;
            param.clip = Geometry(RectFP(Point2<double>(west.x, north.y), Point2<double>(east.x, south.y)), CoordType::KDegrees);
            param.layers = String("road/ path footway");
            // A fresh result vector per point, so its allocation is counted in the search time as
            // it would be in a match.
            std::vector<std::unique_ptr<MapObject>> found;
            input.framework->Find(found, param);
            benchmark::DoNotOptimize(found.data());
            }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * int64_t(input.points.size()));
    }

/** Line events along Gothenburg's roads as a DATEX II document, and a framework over the map file to apply them to. */
struct ApplyInput
    {
    std::string file;
    std::unique_ptr<Framework> framework;
    std::string document;
    std::vector<LRPoint> points;
    size_t events = 0;
    // The temporary map file is removed when this object is destroyed, which for the static holder
    // below happens at program exit.
    ~ApplyInput() { unlink(file.c_str()); }
    };

ApplyInput& GothenburgEvents()
    {
    // The pointer is const but the ApplyInput is not, so callers get a mutable reference and can
    // apply updates through its framework.
    static const std::unique_ptr<ApplyInput> input = []
        {
        auto made = std::make_unique<ApplyInput>();
        // The process id keeps concurrent runs from writing the same file.
        made->file = "/tmp/traffic_bench_" + std::to_string(getpid()) + ".hvm";
        HalvorineTest::SaveMapFile(HalvorineTest::OsmRouteMapBytes(), made->file);
        Result result = KErrorNone;
        made->framework = Framework::New(result, String(made->file.c_str()), String(), String(), 256, 256, nullptr);
        // Without a framework nothing can be applied, so the failing Result is thrown from the
        // first benchmark that asks for it.
        if (!made->framework)
            throw result;
        const std::shared_ptr<Projection> projection = HalvorineTest::WebMercator();
        const std::vector<HalvorineTest::OsmWay>& ways = HalvorineTest::OsmNetworkWays();
        made->document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<d2LogicalModel xmlns=\"http://datex2.eu/schema/2/2_0\" "
                         "modelBaseVersion=\"2\"><payloadPublication lang=\"en\">\n";
        // A stretch of each of 100 streets that cars use, from a quarter of its way to three quarters.
        for (size_t i = 0; i < ways.size() && made->events < 100; i += 7)
            {
            const int type = HalvorineTest::OsmRouteType(ways[i].highway);
            if (ways[i].area || type < 0 || type > 10)
                continue;
            const std::unique_ptr<MapObject> object = HalvorineTest::OsmMapObject(ways[i], projection);
            const ContourView line = object->ContourByIndex(0);
            // Ways shorter than 3,200 projected units are skipped, so each stretch, from a quarter
            // to three quarters of the length, is at least 1,600 long.
            if (line.Length() < 100 * 32)
                continue;
            const Point2<double> from = projection->Inverse(line.PointAtLength(line.Length() / 4, 0));
            const Point2<double> to = projection->Inverse(line.PointAtLength(line.Length() * 3 / 4, 0));
            made->document += "<situation id=\"S" + std::to_string(i) + "\"><situationRecord id=\"R" + std::to_string(i) +
                              "\"><speedLimit>30</speedLimit><groupOfLocations><locationContainedInItinerary><locLinearLocation>"
                              "<locGmlLineString><posList>" + std::to_string(from.y) + " " + std::to_string(from.x) + " " +
                             std::to_string(to.y) + " " + std::to_string(to.x) + "</posList></locGmlLineString></locLinearLocation>"
                              "</locationContainedInItinerary></groupOfLocations></situationRecord></situation>\n";
            // Both ends are kept as match points with only a position set; road class, form of way
            // and bearing keep their default values.
            for (const Point2<double>& position: { from, to })
                made->points.emplace_back().position = position;
            // Counts situations written, which the apply benchmark compares with the event count
            // it gets back.
            made->events++;
            }
        made->document += "</payloadPublication></d2LogicalModel>\n";
        return made;
        }();
    return *input;
    }

void BM_Datex2ApplyGothenburg(benchmark::State& aState)
    {
    ApplyInput& input = GothenburgEvents();
    uint32_t added = 0;
    for (auto _: aState)
        {
        const TrafficUpdateResult result = input.framework->UpdateTrafficFromDatex2(input.document);
        // A failing result, or a different number of events, stops the run; when the count alone
        // differs, KErrorGeneral is thrown.
        if (result.result || result.eventCount != input.events)
            throw Result(result.result ? result.result : KErrorGeneral);
        // Only the last pass's count is reported; every pass applies the same document.
        added = result.addedCount;
        }
    aState.counters["added"] = added;
    aState.SetItemsProcessed(int64_t(aState.iterations()) * int64_t(input.events));
    }

void BM_Datex2ApplyGothenburgMatchOnly(benchmark::State& aState)
    {
    ApplyInput& input = GothenburgEvents();
    for (auto _: aState)
        for (const LRPoint& p: input.points)
            {
            const OpenLR::BestRoadMatchResult match =
                OpenLR::BestRoadMatch(*input.framework, p.position, p.functionalRoadClass, p.formOfWay, p.bearing, p.bearingFlag);
            benchmark::DoNotOptimize(match.road.get());
            }
    // Items are events, although two points are matched per event, so the rate compares directly
    // with the full apply benchmark.
    aState.SetItemsProcessed(int64_t(aState.iterations()) * int64_t(input.events));
    }

} // namespace

// Every benchmark reports in milliseconds; the registration macro comes from bench_guard.h.
HALVORINE_BENCHMARK(BM_Datex2Read)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_Datex2ReadRapidXmlParseOnly)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_OpenLRMatchGothenburg)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_OpenLRMatchGothenburgSearchOnly)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_Datex2ApplyGothenburg)->Unit(benchmark::kMillisecond);
HALVORINE_BENCHMARK(BM_Datex2ApplyGothenburgMatchOnly)->Unit(benchmark::kMillisecond);
