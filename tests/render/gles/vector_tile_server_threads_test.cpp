#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "geometry/tile.h"
#include "recording_helper.h"
#include "render/gles/vector_tile_map_store.h"
#include "render/gles/vector_tile_server.h"
#include "support/osm_route_map.h"
#include "support/world_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr int64_t KMs = 1'000'000;
/** The view's width and height in pixels: small, so that a frame needs few tiles. */
constexpr int KViewSize = 256;

/** Roads and paths over the examples' world map. */
const char KRoadSheet[] =
    "<HalvorineStyleSheet>"
    "<layer name='road/'><line width='2' fill='#404040'/></layer>"
    "<layer name='path/'><line width='1' fill='#808080'/></layer>"
    "</HalvorineStyleSheet>";

/**
The roads of central Gothenburg, within about 16 km of the view's centre, as a map file (without
route tables, which tiles do not need), written once.
*/
const std::string& RoadMapFile()
    {
    static const std::string TheName = []
        {
        MapFileDescription map = Detail::OsmRouteMapDescription();
        const Point2<double> centre = WebMercator()->Project(Point2<double>(11.97, 57.70));
        constexpr double KReach = 8000 * 2 * 32;
        for (MapFileLayer& layer: map.layers)
            std::erase_if(layer.full.objects, [&centre](const MapFileObject& aObject)
                {
                for (const std::vector<MapFilePoint>& contour: aObject.contours)
                    for (const MapFilePoint& p: contour)
                        if (std::fabs(p.x - centre.x) > KReach || std::fabs(p.y - centre.y) > KReach)
                            return true;
                return false;
                });
        const std::string name = TemporaryDirectory("vector_tile_roads") + "/gothenburg.hvm";
        SaveMapFile(WriteMapFile(map).bytes, name);
        return name;
        }();
    return TheName;
    }

/** The world map under the examples' sheet and a sheet for roads. */
std::unique_ptr<Framework> NewWorld(const WorldMapFolder& aFolder)
    {
    const std::string sheet = SourceTree() + "/examples/world.xml";
    Result result = KErrorNone;
    std::unique_ptr<Framework> framework = Framework::New(result, String(aFolder.Map().c_str()), String(sheet.c_str()), String(), KViewSize, KViewSize, nullptr);
    EXPECT_NE(framework, nullptr) << result;
    if (!framework)
        return nullptr;
    EXPECT_EQ(framework->AppendStyleSheet(KRoadSheet, unsigned(std::strlen(KRoadSheet))), KErrorNone);
    framework->SetAnimateTransitions(false);
    return framework;
    }

/** Gothenburg at a frame zoom. */
void ShowGothenburg(Framework& aFramework, const CVectorTileServer& aServer, double aZoom)
    {
    ASSERT_EQ(aFramework.SetViewCenter(11.97, 57.70, CoordType::KDegrees), KErrorNone);
    ASSERT_EQ(aFramework.SetScaleDenominator(aServer.ScaleDenominatorFromZoomLevel(aZoom)), KErrorNone);
    }

class VectorTileServerThreads: public ::testing::Test
    {
    protected:
    static void SetUpTestSuite() { TheFolder = new WorldMapFolder("vector_tile_threads"); }
    static void TearDownTestSuite()
        {
        delete TheFolder;
        TheFolder = nullptr;
        }
    void SetUp() override
        {
        ASSERT_FALSE(TheFolder->Map().empty());
        framework = NewWorld(*TheFolder);
        ASSERT_NE(framework, nullptr);
        }
    /** A server of two tile threads for the framework, observing it, started with the helper. */
    std::shared_ptr<CVectorTileServer> Start(std::shared_ptr<RecordingHelper> aHelper)
        {
        auto server = std::make_shared<CVectorTileServer>(*framework, 2, 128);
        framework->AddObserver(server);
        server->StartRunning(aHelper);
        return server;
        }

    static WorldMapFolder* TheFolder;
    std::unique_ptr<Framework> framework;
    };

WorldMapFolder* VectorTileServerThreads::TheFolder = nullptr;

std::set<int> Zooms(const RecordedFrame& aFrame)
    {
    std::set<int> zooms;
    for (const RecordedTileData* tile: aFrame.tiles)
        zooms.insert(tile->zoom);
    return zooms;
    }

std::set<int> MaskZooms(const RecordedFrame& aFrame)
    {
    std::set<int> zooms;
    for (const TFallbackMask& mask: aFrame.masks)
        zooms.insert(mask.zoom);
    return zooms;
    }

TEST_F(VectorTileServerThreads, HeadlessFramesOverTheWorldAndGothenburg)
    {
    // Gothenburg's roads, a map file, over the world map, an SQLite map.
    ASSERT_EQ(framework->LoadMap(String(RoadMapFile().c_str()), nullptr, FilePolicy {}), KErrorNone);
    // Labels only at the end: the label thread would compete with the tile threads.
    auto helper = std::make_shared<RecordingHelper>(false);
    std::shared_ptr<CVectorTileServer> server = Start(helper);
    CVectorTileServer& s = *server;
    Framework& f = *framework;
    ShowGothenburg(f, s, 15);

    struct TFrame
        {
        const char* name;
        std::function<void()> change;
        /** Wait for the tile workers before the frame. */
        bool settled;
        /** The zooms of the tiles drawn, and of the masks of their substitutes. */
        std::set<int> tileZooms;
        std::set<int> maskZooms;
        /** Missing tiles inside the map. */
        bool missing;
        };
    const TFrame frames[] = {
        { "first frame: everything requested", [] { }, false, { }, { }, true },
        { "tiles adopted", [] { }, true, { 15 }, { }, false },
        { "zoomed in twice: ancestors stand in", [&] { ShowGothenburg(f, s, 17); }, false, { 15 }, { 15 }, true },
        { "zoomed in, adopted", [] { }, true, { 17 }, { }, false },
        { "zoomed out to 14: children stand in", [&] { ShowGothenburg(f, s, 14); }, false, { 15 }, { 15 }, true },
        { "zoomed out, adopted", [] { }, true, { 14 }, { }, false },
        { "panned to Stockholm: nothing to stand in", [&] { f.SetViewCenter(18.07, 59.33, CoordType::KDegrees); }, false, { }, { }, true },
        { "panned, adopted", [] { }, true, { 14 }, { }, false },
    };
    size_t previousRequests = 0;
    for (const TFrame& frame: frames)
        {
        SCOPED_TRACE(frame.name);
        frame.change();
        if (frame.settled)
            {
            ASSERT_TRUE(WaitForIdleTileWorkers(s));
            }
        s.Draw();
        ASSERT_FALSE(helper->frames.empty());
        const RecordedFrame& recorded = helper->frames.back();
        const int z = s.FrameZoom(recorded.state.viewState.scaleDenominator);
        // A tile may be finished while the frame is still asking for the others: tiles of the
        // frame's own zoom may come early.
        std::set<int> zooms = Zooms(recorded);
        if (!frame.settled)
            zooms.erase(z);
        EXPECT_EQ(zooms, frame.tileZooms);
        EXPECT_EQ(MaskZooms(recorded), frame.maskZooms);
        EXPECT_EQ(!recorded.missing.empty(), frame.missing);
        if (frame.settled)
            {
            // Every tile of the view is there, once for each kind, for the current style.
            size_t kinds[2] = { 0, 0 };
            for (const RecordedTileData* tile: recorded.tiles)
                {
                EXPECT_EQ(tile->request.zoom, z);
                kinds[tile->request.kind]++;
                EXPECT_EQ(tile->scaleFactor, 1);
                ASSERT_TRUE(tile->enabledLayers);
                EXPECT_EQ(tile->enabledLayers->size(), tile->style->layers.size());
                }
            // None of them went stale: each is found for the current style generation.
            for (const RecordedTileData* tile: recorded.tiles)
                {
                const VectorTileSpec current { tile->request.x, tile->request.y, tile->request.zoom, tile->request.kind, s.StyleGeneration() };
                const std::shared_ptr<CVectorTile> cached = s.GetTile(current, false);
                ASSERT_NE(cached, nullptr);
                EXPECT_EQ(cached->request, current);
                }
            EXPECT_EQ(kinds[0], kinds[1]);
            EXPECT_GE(kinds[0], 1u);
            EXPECT_EQ(s.TileCacheLimit(), std::max<size_t>(64, 6 * recorded.tiles.size()));
            previousRequests = recorded.tiles.size();
            }
        else
            {
            // Substitutes are drawn at the frame's scale: 2^(tile zoom - frame zoom) as large.
            for (const RecordedTileData* tile: recorded.tiles)
                EXPECT_EQ(tile->scaleFactor, float(std::exp2(tile->zoom - z)));
            // A substitute is drawn only inside a missing tile: its mask lies within one.
            for (const TFallbackMask& mask: recorded.masks)
                EXPECT_TRUE(std::any_of(recorded.missing.begin(), recorded.missing.end(), [&mask](const RectFP& aMissing)
                    {
                    return mask.rect.min.x >= aMissing.min.x && mask.rect.min.y >= aMissing.min.y && mask.rect.max.x <= aMissing.max.x &&
                           mask.rect.max.y <= aMissing.max.y;
                    }));
            }
        }
    EXPECT_GT(previousRequests, 0u);

    // A small country put into the writable map at the view's centre makes the writable maps'
    // tiles there stale: they stand in for themselves until they are built again, with it. (The
    // SQLite world map is writable too: its countries are in the same tiles.)
    const auto writableObjects = [&helper]
        {
        size_t count = 0;
        for (const RecordedTileData* tile: helper->frames.back().tiles)
            if (tile->request.kind == VectorTileSpec::KWritableKind)
                count += tile->polygonCount;
        return count;
        };
    const size_t before = writableObjects();
    uint64_t id = 0;
    ASSERT_EQ(f.InsertCircleMapObject(f.MemoryMapHandle(), String("boundary/major"), 18.07, 59.33, CoordType::KDegrees, 2000, CoordType::KMapMeters,
                                      String("Pin"), FeatureInfo(), id, false),
              KErrorNone);
    s.Draw();
    EXPECT_EQ(writableObjects(), before);
    ASSERT_TRUE(WaitForIdleTileWorkers(s));
    s.Draw();
    EXPECT_GT(writableObjects(), before);

    // What Gothenburg's tiles hold: its roads as lines in the map file's tiles, and the land of
    // the world map, an SQLite map and so writable, as polygons in the writable maps' tiles.
    ShowGothenburg(f, s, 15);
    s.Draw();
    ASSERT_TRUE(WaitForIdleTileWorkers(s));
    s.Draw();
    const RecordedFrame& gothenburg = helper->frames.back();
    size_t lines = 0;
    size_t polygons = 0;
    for (const RecordedTileData* tile: gothenburg.tiles)
        {
        if (tile->request.kind == VectorTileSpec::KWritableKind)
            polygons += tile->polygonCount;
        else
            lines += tile->lineCount;
        // Tile-local coordinates stay within the tile and its margin.
        if (tile->objectCount)
            {
            EXPECT_GE(tile->bounds.min.x, -16384 - 2048);
            EXPECT_LE(tile->bounds.max.x, 16384 + 2048);
            EXPECT_GE(tile->bounds.min.y, -16384 - 2048);
            EXPECT_LE(tile->bounds.max.y, 16384 + 2048);
            }
        }
    EXPECT_GT(lines, 50u);
    EXPECT_GT(polygons, 0u);

    // The label thread lays out the view's labels; the next frame shows them.
    helper->labels = true;
    ASSERT_TRUE(WaitForIdleLabelWorker(s));
    s.Draw();
    ASSERT_TRUE(WaitForIdleLabelWorker(s));
    s.Draw();
    const RecordedFrame& labelled = helper->frames.back();
    ASSERT_FALSE(labelled.labels.empty());
    const auto* labels = static_cast<const RecordedLabelData*>(labelled.labels.back());
    EXPECT_FALSE(labels->labels.empty());
    EXPECT_EQ(labels->viewState.width, KViewSize);
    }

TEST_F(VectorTileServerThreads, FixedLabelsAreLaidOutOverTwiceTheView)
    {
    auto helper = std::make_shared<RecordingHelper>();
    std::shared_ptr<CVectorTileServer> server = Start(helper);
    Framework& f = *framework;
    // Europe's capitals and cities are dense at 1:20,000,000.
    ASSERT_EQ(f.SetViewCenter(10, 50, CoordType::KDegrees), KErrorNone);
    ASSERT_EQ(f.SetScaleDenominator(20000000), KErrorNone);
    struct TRange
        {
        int minX = INT32_MAX;
        int maxX = INT32_MIN;
        size_t count = 0;
        };
    const auto layOut = [&](bool aFixed)
        {
        f.SetFixedLabels(aFixed);
        f.SetScaleDenominator(aFixed ? 20000000 : 20000001);
        TRange range;
        for (int attempt = 0; attempt < 4 && !range.count; attempt++)
            {
            server->Draw();
            EXPECT_TRUE(WaitForIdleLabelWorker(*server));
            server->Draw();
            const RecordedFrame& frame = helper->frames.back();
            if (frame.labels.empty())
                continue;
            const auto* set = static_cast<const RecordedLabelData*>(frame.labels.back());
            if (set->viewState.scaleDenominator != f.ScaleDenominator())
                continue;
            for (const CPositionedLabel& label: set->labels)
                {
                range.minX = std::min(range.minX, label.position.x);
                range.maxX = std::max(range.maxX, label.position.x + label.bitmap.Width());
                range.count++;
                }
            }
        return range;
        };
    const TRange fixed = layOut(true);
    ASSERT_GT(fixed.count, 0u);
    // Laid out for twice the width around the same centre and moved back by half the width:
    // labels reach beyond both sides of the real view.
    EXPECT_LT(fixed.minX, 0);
    EXPECT_GT(fixed.maxX, KViewSize);
    // (A label may stick out of the view it is laid out in by its glow.)
    EXPECT_GE(fixed.minX, -KViewSize / 2 - 16);
    EXPECT_LE(fixed.maxX, KViewSize * 3 / 2 + 16);
    const TRange loose = layOut(false);
    ASSERT_GT(loose.count, 0u);
    EXPECT_LT(loose.count, fixed.count);
    }

TEST_F(VectorTileServerThreads, LabelSetsCrossFade)
    {
    // The workers make nothing: the test hands the server label sets of its own.
    auto helper = std::make_shared<RecordingHelper>();
    helper->makeTiles = false;
    helper->makeLabels = false;
    std::shared_ptr<CVectorTileServer> server = Start(helper);
    CVectorTileServer& s = *server;
    int64_t now = 100000 * KMs;
    s.SetClock([&now] { return now; });
    ShowGothenburg(*framework, s, 12);
    const double scale = framework->ScaleDenominator();
    const auto set = [&](double aScale)
        {
        auto made = std::make_shared<CLabelSet>();
        made->request.viewState.scaleDenominator = aScale;
        made->drawData = std::make_unique<RecordedLabelData>();
        s.LabelTasks().AddOutput(made);
        return made->drawData.get();
        };
    using TFade = std::array<float, 2>;
    const CLabelDrawData* a = set(scale);
    s.Draw();
    ASSERT_EQ(helper->frames.back().labels, (std::vector<const CLabelDrawData*> { a }));
    now += 300 * KMs;
    s.Draw();
    EXPECT_EQ(a->fade, (TFade { 1, 0 }));

    const CLabelDrawData* b = set(scale * 1.5);
    s.Draw();
    now += 150 * KMs;
    s.Draw();
    // 150 ms after it came: fading in at 0.75 over the previous set fading out.
    ASSERT_EQ(helper->frames.back().labels, (std::vector<const CLabelDrawData*> { a, b }));
    EXPECT_EQ(b->fade, (TFade { 0.75f, 0 }));
    EXPECT_EQ(a->fade, (TFade { 0.25f, 0.75f }));
    now += 50 * KMs;
    s.Draw();
    EXPECT_EQ(helper->frames.back().labels, (std::vector<const CLabelDrawData*> { b }));
    EXPECT_EQ(b->fade, (TFade { 1, 0 }));

    // A set of a scale more than twice another's replaces it without a cross-fade.
    const CLabelDrawData* c = set(scale * 3.5);
    s.Draw();
    now += 100 * KMs;
    s.Draw();
    EXPECT_EQ(helper->frames.back().labels, (std::vector<const CLabelDrawData*> { c }));
    EXPECT_EQ(c->fade, (TFade { 0.5f, 0 }));
    // One of a scale beyond four times the frame's is not shown at all.
    set(scale * 5);
    s.Draw();
    EXPECT_TRUE(helper->frames.back().labels.empty());
    }

TEST_F(VectorTileServerThreads, StartDrawRestyleAndDestroyTheFrameworkMidFlight)
    {
    auto helper = std::make_shared<RecordingHelper>();
    std::shared_ptr<CVectorTileServer> server = Start(helper);
    CVectorTileServer& s = *server;
    ShowGothenburg(*framework, s, 13);
    s.Draw();
    ASSERT_TRUE(WaitForIdleTileWorkers(s));
    s.Draw();
    ASSERT_FALSE(helper->frames.back().tiles.empty());
    const uint32_t generation = s.StyleGeneration();

    // A change of style while the workers build tiles of a new zoom: the tiles of the old
    // style stand in until those of the new one come.
    ShowGothenburg(*framework, s, 14);
    s.Draw();
    framework->SetStyleSheetVariable(String("unused"), String("1"));
    EXPECT_EQ(s.StyleGeneration(), generation + 1);
    s.Draw();
    ASSERT_TRUE(WaitForIdleTileWorkers(s));
    s.Draw();
    for (const RecordedTileData* tile: helper->frames.back().tiles)
        EXPECT_EQ(tile->request.zoom, 14);
    ASSERT_TRUE(WaitForIdleTileWorkers(s));
    s.Draw();
    ASSERT_FALSE(helper->frames.back().tiles.empty());

    // The framework goes while the workers are busy with a new zoom and the label thread with
    // a new view: they are stopped and joined before it is destroyed.
    ShowGothenburg(*framework, s, 15);
    s.Draw();
    framework.reset();
    // Every worker has finished its task and ended: nothing runs, only the stop request waits.
    EXPECT_EQ(s.TileTasks().RunningCount(), 0u);
    EXPECT_EQ(s.LabelTasks().RunningCount(), 0u);
    EXPECT_EQ(s.TileTasks().Pending(), (std::vector<VectorTileSpec> { VectorTileSpec::StopRequest() }));
    server.reset();
    }

TEST_F(VectorTileServerThreads, DestroyingAnIdleServerJoinsItsThreads)
    {
    auto helper = std::make_shared<RecordingHelper>();
    std::shared_ptr<CVectorTileServer> server = Start(helper);
    server.reset();
    // And one never started, or stopped twice, has nothing to join.
    CVectorTileServer unstarted(*framework, 3, 0);
    unstarted.StopRunning();
    }

} // namespace
