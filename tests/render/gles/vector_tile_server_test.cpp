#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "geometry/tile.h"
#include "recording_helper.h"
#include "render/gles/vector_tile_server.h"
#include "support/world_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr int64_t KMs = 1'000'000;

/** The world map, as an SQLite map, under the examples' sheet, in a view of 512 × 512 pixels. */
class VectorTileServerWorld: public TWorldFrameworkTest<512, 512>
    {
    protected:
    void SetUp() override
        {
        ASSERT_NE(TheFramework, nullptr);
        Framework& f = *TheFramework;
        f.SetAnimateTransitions(true);
        f.SetPerspective(false);
        f.SetRotation(0);
        TWorldFrameworkTest::SetUp();
        }
    };

TEST(VectorTileServer, DefaultThreadCounts)
    {
    const std::pair<unsigned, unsigned> cases[] = { { 0, 4 }, { 1, 4 }, { 6, 4 }, { 7, 5 }, { 8, 6 }, { 17, 15 }, { 18, 16 }, { 64, 16 } };
    for (const auto& [hardware, threads]: cases)
        EXPECT_EQ(CVectorTileServer::DefaultThreadCount(hardware), threads) << hardware;
    }

TEST(VectorTileServer, LabelPeriods)
    {
    const std::pair<double, int> cases[] = { { 30, 33 }, { 20, 50 }, { 1, 1000 }, { 0.5, 500 }, { 31, 500 }, { 0, 500 }, { NAN, 500 } };
    for (const auto& [fps, ms]: cases)
        EXPECT_EQ(CVectorTileServer::LabelPeriod(fps).count(), ms) << fps;
    }

TEST(VectorTileServer, TileSpecOrder)
    {
    // Zoom first, then x, y and kind, then the generation unsigned.
    const VectorTileSpec a { 5, 1, 3, 0, 2 };
    EXPECT_LT(a, (VectorTileSpec { 0, 0, 4, 0, 0 }));
    EXPECT_LT(a, (VectorTileSpec { 6, 0, 3, 0, 0 }));
    EXPECT_LT(a, (VectorTileSpec { 5, 1, 3, 1, 0 }));
    EXPECT_LT(a, (VectorTileSpec { 5, 1, 3, 0, 0xFFFFFFFF }));
    EXPECT_LT((VectorTileSpec { 5, 1, 3, -1, 9 }), a);
    EXPECT_LT(VectorTileSpec::StopRequest(), (VectorTileSpec { 0, 0, 0, 0, 0 }));
    }

TEST(VectorTileServer, TileQueuePurgesAndTakesNewestFirst)
    {
    TaskManager<VectorTileSpec, CVectorTile> tasks;
    tasks.AddTask({ 1, 1, 11, 0, 4 });
    tasks.AddTask({ 2, 1, 11, 0, 4 });
    // A request of another zoom drops those of zoom 11.
    tasks.AddTask({ 2, 2, 12, 0, 4 });
    EXPECT_EQ(tasks.Pending(), (std::vector<VectorTileSpec> { { 2, 2, 12, 0, 4 } }));
    // A newer generation drops the older ones of its zoom; an equal one pending stays single.
    tasks.AddTask({ 3, 2, 12, 1, 4 });
    tasks.AddTask({ 4, 2, 12, 0, 5 });
    tasks.AddTask({ 4, 2, 12, 0, 5 });
    EXPECT_EQ(tasks.Pending(), (std::vector<VectorTileSpec> { { 4, 2, 12, 0, 5 } }));
    tasks.AddTask({ 5, 2, 12, 0, 5 });
    // The newest first, and it runs.
    EXPECT_EQ(tasks.StartTask(), (VectorTileSpec { 5, 2, 12, 0, 5 }));
    EXPECT_EQ(tasks.RunningCount(), 1u);
    // A running request is not queued again.
    tasks.AddTask({ 5, 2, 12, 0, 5 });
    EXPECT_EQ(tasks.Pending(), (std::vector<VectorTileSpec> { { 4, 2, 12, 0, 5 } }));
    EXPECT_TRUE(tasks.EndTask({ 5, 2, 12, 0, 5 }));
    EXPECT_FALSE(tasks.EndTask({ 5, 2, 12, 0, 5 }));
    // The stop request drops everything else, and stays for the workers whatever is asked for after it.
    tasks.AddTask(VectorTileSpec::StopRequest());
    EXPECT_EQ(tasks.Pending(), (std::vector<VectorTileSpec> { VectorTileSpec::StopRequest() }));
    tasks.AddTask({ 6, 2, 13, 0, 5 });
    EXPECT_EQ(tasks.Pending(), (std::vector<VectorTileSpec> { VectorTileSpec::StopRequest(), { 6, 2, 13, 0, 5 } }));
    }

TEST(VectorTileServer, LabelQueueKeepsOneRequest)
    {
    TaskManager<TLabelSetSpec, CLabelSet> tasks;
    TLabelSetSpec a;
    a.viewState.scaleDenominator = 1000;
    TLabelSetSpec b = a;
    b.viewState.scaleDenominator = 2000;
    tasks.AddTask(a);
    tasks.AddTask(b);
    EXPECT_EQ(tasks.Pending(), (std::vector<TLabelSetSpec> { b }));
    EXPECT_EQ(tasks.StartTask(), b);
    // Running sets are told apart by their view: a newer counter for the same view is not queued.
    TLabelSetSpec newer = b;
    newer.counter = 3;
    tasks.AddTask(newer);
    EXPECT_TRUE(tasks.Pending().empty());
    tasks.AddTask(a);
    EXPECT_EQ(tasks.Pending(), (std::vector<TLabelSetSpec> { a }));
    EXPECT_TRUE(TLabelSetSpec::StopRequest().IsStop());
    // The stop replaces the request, and a request after it does not replace the stop.
    tasks.AddTask(TLabelSetSpec::StopRequest());
    tasks.AddTask(a);
    EXPECT_EQ(tasks.Pending(), (std::vector<TLabelSetSpec> { TLabelSetSpec::StopRequest(), a }));
    }

TEST_F(VectorTileServerWorld, ConstructionValues)
    {
    const std::pair<unsigned, unsigned> cacheCases[] = { { 0, 16 }, { 16, 16 }, { 17, 17 }, { 128, 128 } };
    for (const auto& [size, limit]: cacheCases)
        {
        CVectorTileServer server(*TheFramework, 2, size);
        EXPECT_EQ(server.TileCacheLimit(), limit);
        EXPECT_EQ(server.ThreadCount(), 2u);
        EXPECT_EQ(server.StyleGeneration(), 1u);
        EXPECT_EQ(server.LayerGeneration(), 0u);
        }
    CVectorTileServer server(*TheFramework, 0, 128);
    EXPECT_EQ(server.ThreadCount(), CVectorTileServer::DefaultThreadCount(std::thread::hardware_concurrency()));
    }

TEST_F(VectorTileServerWorld, FrameZoomsAndTileRanges)
    {
    CVectorTileServer server(*TheFramework, 1, 0);
    const std::pair<double, int> zooms[] = { { 20.4, 19 }, { -0.6, 0 }, { 2.5, 3 }, { 2.49, 2 }, { 12, 12 } };
    for (const auto& [zoom, frameZoom]: zooms)
        EXPECT_EQ(server.FrameZoom(server.ScaleDenominatorFromZoomLevel(zoom)), frameZoom) << zoom;

    // A rectangle beyond the world is held to the zoom's tiles.
    const RectFP world(-2e9, -2e9, 2e9, 2e9);
    EXPECT_EQ(CVectorTileServer::FrameTileRange(world, 2, Point2<double>()), Rect(0, 0, 3, 3));
    // Near the horizon a perspective view's box spans the world: at zoom 19 only the tiles
    // around the centre are taken.
    const Point2<double> centre(1000, -1000);
    const Rect range = CVectorTileServer::FrameTileRange(world, 19, centre);
    const VectorTileXYZ middle(centre, 19);
    EXPECT_EQ(range.max.x - range.min.x + 1, CVectorTileServer::KMaxFrameTileSpan);
    EXPECT_EQ(range.max.y - range.min.y + 1, CVectorTileServer::KMaxFrameTileSpan);
    EXPECT_LE(range.min.x, middle.x);
    EXPECT_GE(range.max.x, middle.x);
    EXPECT_LE(range.min.y, middle.y);
    EXPECT_GE(range.max.y, middle.y);
    // Near the world's edge the span stays whole, inside the world.
    const Rect edge = CVectorTileServer::FrameTileRange(world, 19, Point2<double>(-1006632000, -1006632000));
    EXPECT_EQ(edge, Rect(0, 0, CVectorTileServer::KMaxFrameTileSpan - 1, CVectorTileServer::KMaxFrameTileSpan - 1));
    }

TEST_F(VectorTileServerWorld, StyleSlots)
    {
    CVectorTileServer server(*TheFramework, 1, 0);
    struct TCase
        {
        int zoom;
        Point2<double> distortion;
        int slot;
        };
    const TCase cases[] = {
        { 3, { 2, 2 }, 3 },       // zooms below 4 are not corrected
        { 10, { 1, 1 }, 10 },
        { 10, { 1.5, 2.5 }, 11 }, // factors averaging 2 halve the scale
        { 21, { 4, 4 }, 21 },     // beyond 21: slot 21
        { 4, { 0.01, 0.01 }, 0 }, // below 0: slot 0
        { 5, { NAN, NAN }, 5 },   // an unknown distortion leaves the scale
    };
    for (const TCase& c: cases)
        EXPECT_EQ(server.StyleSlot(VectorTileSpec { 0, 0, c.zoom, 0, 1 }, c.distortion), c.slot) << c.zoom;
    }

TEST_F(VectorTileServerWorld, StyleSlotFollowsTheProjectionsDistortion)
    {
    // At latitude 60 Web Mercator stretches by 2 both ways: a tile of zoom 10 there takes the
    // style of zoom 11.
    CVectorTileServer server(*TheFramework, 1, 0);
    CMapDataBase* db = TheFramework->MainDb();
    const Point2<double> north = TheFramework->ConvertPointInternal(Point2<double>(10, 60), CoordType::KDegrees, CoordType::KMap);
    const VectorTileXYZ tile(north, 10);
    const VectorTileSpec request { tile.x, tile.y, 10, 0, 1 };
    std::shared_ptr<CMapStyle> style = server.GetStyleSheet(request, db);
    EXPECT_EQ(server.StyleInSlot(11), style);
    EXPECT_EQ(server.StyleInSlot(10), nullptr);
    // The equator's tile of zoom 3 uses slot 3; the slot is shared by the next request.
    std::shared_ptr<CMapStyle> low = server.GetStyleSheet(VectorTileSpec { 3, 3, 3, 0, 1 }, db);
    EXPECT_EQ(server.StyleInSlot(3), low);
    EXPECT_EQ(server.GetStyleSheet(VectorTileSpec { 4, 4, 3, 0, 1 }, db), low);
    // A change of style empties the slots and moves the generations on.
    server.OnStyleChange();
    EXPECT_EQ(server.StyleInSlot(3), nullptr);
    EXPECT_EQ(server.StyleGeneration(), 2u);
    EXPECT_EQ(server.LayerGeneration(), 1u);
    EXPECT_EQ(server.LabelCounter(), 1u);
    }

/** A finished tile as the workers hand it over. */
std::shared_ptr<CVectorTile> Finished(const VectorTileSpec& aRequest, bool aInit = true)
    {
    auto tile = std::make_shared<CVectorTile>();
    tile->request = aRequest;
    auto data = std::make_unique<RecordedTileData>();
    data->request = aRequest;
    data->initResult = aInit;
    tile->drawData = std::move(data);
    return tile;
    }

TEST_F(VectorTileServerWorld, TileCacheLookUp)
    {
    CVectorTileServer server(*TheFramework, 1, 0);
    const VectorTileSpec a { 10, 20, 6, 0, 1 };
    // Missing: queued when asked to, not otherwise.
    EXPECT_EQ(server.GetTile(a, false), nullptr);
    EXPECT_TRUE(server.TileTasks().Pending().empty());
    EXPECT_EQ(server.GetTile(a, true), nullptr);
    EXPECT_EQ(server.TileTasks().Pending(), (std::vector<VectorTileSpec> { a }));

    // Finished tiles are adopted at the next look-up; one whose data fails Init is dropped.
    server.TileTasks().AddOutput(Finished(a));
    server.TileTasks().AddOutput(Finished({ 11, 20, 6, 0, 1 }, false));
    std::shared_ptr<CVectorTile> found = server.GetTile(a, true);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->request, a);
    EXPECT_EQ(server.TileCacheSize(), 1u);

    // A newer generation finds the old tile as a substitute and asks for its own.
    const VectorTileSpec newer { 10, 20, 6, 0, 2 };
    EXPECT_EQ(server.GetTile(newer, true), found);
    EXPECT_EQ(server.TileTasks().Pending().back(), newer);
    // The other kind is no substitute.
    EXPECT_EQ(server.GetTile({ 10, 20, 6, 1, 2 }, false), nullptr);
    // Once the newer tile is there, the older generation leaves the cache.
    server.TileTasks().AddOutput(Finished(newer));
    std::shared_ptr<CVectorTile> fresh = server.GetTile(newer, false);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->request, newer);
    EXPECT_EQ(server.TileCacheSize(), 1u);
    }

TEST_F(VectorTileServerWorld, TileCacheKeepsTheMostRecentlyUsed)
    {
    CVectorTileServer server(*TheFramework, 1, 0);
    ASSERT_EQ(server.TileCacheLimit(), 16u);
    for (int32_t x = 0; x < 20; x++)
        server.TileTasks().AddOutput(Finished({ x, 0, 5, 0, 1 }));
    // Tile 0, adopted first and so last in the cache, is used again and survives the trim.
    EXPECT_NE(server.GetTile({ 0, 0, 5, 0, 1 }, false), nullptr);
    EXPECT_EQ(server.TileCacheSize(), 16u);
    EXPECT_NE(server.GetTile({ 0, 0, 5, 0, 1 }, false), nullptr);
    EXPECT_NE(server.GetTile({ 19, 0, 5, 0, 1 }, false), nullptr);
    EXPECT_EQ(server.GetTile({ 1, 0, 5, 0, 1 }, false), nullptr);
    EXPECT_EQ(server.GetTile({ 4, 0, 5, 0, 1 }, false), nullptr);
    EXPECT_NE(server.GetTile({ 5, 0, 5, 0, 1 }, false), nullptr);
    }

TEST_F(VectorTileServerWorld, AnimatedViewChanges)
    {
    Framework& f = *TheFramework;
    const double start = f.ScaleDenominator();
    struct TCase
        {
        const char* name;
        std::function<void()> change;
        int64_t after;
        double progress;
        };
    const TCase cases[] = {
        { "zoom 1 s later", [&f] { f.SetScaleDenominator(2000000); }, 1000 * KMs, 0 },
        { "zoom 50 ms later", [&f] { f.SetScaleDenominator(2000000); }, 50 * KMs, 1 },
        { "zoom by 10", [&f] { f.SetScaleDenominator(10000000); }, 1000 * KMs, 1 },
        { "zoom by 5", [&f] { f.SetScaleDenominator(5000000); }, 1000 * KMs, 0 },
        { "pan far away", [&f] { f.SetViewCenter(-100, -30, CoordType::KDegrees); }, 1000 * KMs, 1 },
        { "pan a little", [&f] { f.SetViewCenter(12.1, 50, CoordType::KDegrees); }, 1000 * KMs, 0 },
        { "animations off", [&f] { f.SetAnimateTransitions(false); f.SetScaleDenominator(2000000); }, 1000 * KMs, 1 },
    };
    for (const TCase& c: cases)
        {
        SCOPED_TRACE(c.name);
        SetUp();
        TThreadSafeMapState state;
        state.Set(f, 10000 * KMs);
        TMapState shown;
        state.Get(f, shown, 10000 * KMs);
        EXPECT_EQ(shown.viewState.scaleDenominator, start);
        c.change();
        state.Set(f, 10000 * KMs + c.after);
        EXPECT_EQ(state.Progress(), c.progress);
        }
    }

TEST_F(VectorTileServerWorld, AnimationRunsFor600Milliseconds)
    {
    Framework& f = *TheFramework;
    TThreadSafeMapState state;
    state.Set(f, 0);
    TMapState shown;
    state.Get(f, shown, 0);
    f.SetScaleDenominator(3000000);
    state.Set(f, 1000 * KMs);
    state.Get(f, shown, 1300 * KMs);
    EXPECT_DOUBLE_EQ(state.Progress(), 0.5);
    EXPECT_DOUBLE_EQ(shown.viewState.scaleDenominator, 2000000);
    // The centre stays where it was: a zoom about the view centre.
    EXPECT_NEAR(shown.viewState.viewCenter.x, 12, 1e-6);
    EXPECT_NEAR(shown.viewState.viewCenter.y, 50, 1e-6);
    // A change during the animation starts from what is shown.
    f.SetScaleDenominator(1000000);
    state.Set(f, 1400 * KMs);
    state.Get(f, shown, 1400 * KMs);
    EXPECT_DOUBLE_EQ(shown.viewState.scaleDenominator, 2000000);
    state.Get(f, shown, 2000 * KMs);
    EXPECT_EQ(shown.viewState.scaleDenominator, f.ScaleDenominator());
    EXPECT_EQ(state.Progress(), 1);
    }

TEST_F(VectorTileServerWorld, RotationTakesTheShortWay)
    {
    Framework& f = *TheFramework;
    f.SetRotation(350);
    TMapState from;
    from.Set(f);
    f.SetRotation(10);
    TMapState to;
    to.Set(f);
    for (const auto& [t, rotation]: { std::pair(0.25, 355.0), std::pair(0.5, 0.0), std::pair(0.75, 5.0) })
        {
        const TMapState between = from.Interpolate(f, to, t);
        EXPECT_NEAR(std::fmod(between.viewState.rotation, 360), rotation, 1e-9) << t;
        }
    }

TEST_F(VectorTileServerWorld, PerspectiveAndSizeChangesJumpHalfWay)
    {
    Framework& f = *TheFramework;
    TMapState from;
    from.Set(f);
    f.SetPerspective(true);
    TMapState to;
    to.Set(f);
    f.SetPerspective(false);
    EXPECT_FALSE(from.Interpolate(f, to, 0.49).viewState.perspective);
    EXPECT_TRUE(from.Interpolate(f, to, 0.5).viewState.perspective);
    TMapState wide = from;
    wide.viewState.width = 600;
    EXPECT_EQ(from.Interpolate(f, wide, 0.4).viewState.width, 512);
    EXPECT_EQ(from.Interpolate(f, wide, 0.6).viewState.width, 600);
    }

} // namespace
