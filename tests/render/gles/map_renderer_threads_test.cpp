// The map renderer drawing the examples' world map through OpenGL ES on llvmpipe: on the caller's
// thread, and on its redraw thread with a context that the test makes and the window object makes
// current there; and the building blend colour, written by the GL thread while workers read it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "framework/framework.h"
#include "gles_test_support.h"
#include "recording_helper.h"
#include "render/gles/gles_helper.h"
#include "render/gles/map_renderer.h"
#include "support/world_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr int KViewSize = 96;

std::unique_ptr<Framework> NewWorldFramework(const WorldMapFolder& aFolder)
    {
    const std::string sheet = SourceTree() + "/examples/world.xml";
    Result result = KErrorNone;
    std::unique_ptr<Framework> framework =
        Framework::New(result, String(aFolder.Map().c_str()), String(sheet.c_str()), String(), KViewSize, KViewSize, nullptr);
    EXPECT_NE(framework, nullptr) << result;
    if (framework)
        {
        framework->SetAnimateTransitions(false);
        framework->SetViewCenter(10, 50, CoordType::KDegrees);
        framework->SetScaleDenominator(30000000);
        }
    return framework;
    }

/** Blended onto the cleared border colour: the outline colour of missing tiles. */
TRgba MissingTile(Color aOutline, Color aBorder)
    {
    Color c = aOutline;
    c.PremultiplyAlpha();
    const int rest = 255 - c.Alpha();
    return { uint8_t(c.Red() + aBorder.Red() * rest / 255), uint8_t(c.Green() + aBorder.Green() * rest / 255),
             uint8_t(c.Blue() + aBorder.Blue() * rest / 255), 255 };
    }

/** A window over a context the test made: current on the thread that draws, released after each frame. */
class TPbufferWindow: public CEGLWindow
    {
    public:
    explicit TPbufferWindow(EglContext& aContext): m_context(aContext) { }
    void MakeCurrent() override { m_context.MakeCurrent(); }
    void Present() override
        {
        std::vector<uint8_t> pixels = m_context.ReadPixels();
        m_context.ReleaseCurrent();
        std::lock_guard lock(mutex);
        lastFrame = std::move(pixels);
        frames++;
        presentingThreads.push_back(std::this_thread::get_id());
        presentedAt.push_back(std::chrono::steady_clock::now());
        }

    static inline std::mutex mutex;
    static inline std::vector<uint8_t> lastFrame;
    static inline int frames = 0;
    static inline std::vector<std::thread::id> presentingThreads;
    static inline std::vector<std::chrono::steady_clock::time_point> presentedAt;

    private:
    EglContext& m_context;
    };

class MapRendererThreads: public testing::Test
    {
    protected:
    static void SetUpTestSuite() { TheFolder = new WorldMapFolder("map_renderer"); }
    static void TearDownTestSuite()
        {
        delete TheFolder;
        TheFolder = nullptr;
        }
    static WorldMapFolder* TheFolder;
    };

WorldMapFolder* MapRendererThreads::TheFolder = nullptr;

TEST_F(MapRendererThreads, CallerDrawnFramesShowMissingTilesUntilTheyAreReady)
    {
    std::unique_ptr<Framework> framework = NewWorldFramework(*TheFolder);
    ASSERT_NE(framework, nullptr);
    EglContext context(KViewSize, KViewSize);
    Result error = KErrorNone;
    std::unique_ptr<MapRenderer> renderer = MapRenderer::New(error, *framework, nullptr);
    ASSERT_NE(renderer, nullptr) << error;
    EXPECT_TRUE(renderer->Enable(true));

    const Color outline = framework->OutlineColor();
    const Color border = framework->MapBorderColor();
    // The first frame has no tile: the whole map area shows the outline colour.
    renderer->Draw();
    std::vector<uint8_t> pixels = context.ReadPixels();
    EXPECT_PRED2(NearRgba, EglContext::Pixel(pixels, KViewSize, KViewSize / 2, KViewSize / 2), MissingTile(outline, border));
    EXPECT_TRUE(CheckGL());

    // Once the tiles are built and taken, nothing is missing: the centre (10 E 50 N) is land, in
    // the land colour of examples/world.xml.
    CVectorTileServer& server = *renderer->Implementation()->Server();
    ASSERT_TRUE(WaitForIdleTileWorkers(server));
    renderer->Draw();
    ASSERT_TRUE(WaitForIdleTileWorkers(server));
    renderer->Draw();
    pixels = context.ReadPixels();
    EXPECT_GT(server.TileCacheSize(), 0u);
    EXPECT_PRED2(NearRgba, EglContext::Pixel(pixels, KViewSize, KViewSize / 2, KViewSize / 2), (TRgba { 0xF2, 0xEF, 0xE6, 0xFF }))
        << RgbaText(EglContext::Pixel(pixels, KViewSize, KViewSize / 2, KViewSize / 2));
    EXPECT_TRUE(CheckGL());
    renderer.reset();
    }

TEST_F(MapRendererThreads, RedrawThreadDrawsOnTheContextItMakesCurrent)
    {
    std::unique_ptr<Framework> framework = NewWorldFramework(*TheFolder);
    ASSERT_NE(framework, nullptr);
    EglContext context(KViewSize, KViewSize);
    context.ReleaseCurrent();
    SetEGLWindowFactory([&context](const void*) { return std::make_unique<TPbufferWindow>(context); });
        {
        std::lock_guard lock(TPbufferWindow::mutex);
        TPbufferWindow::frames = 0;
        TPbufferWindow::presentingThreads.clear();
        TPbufferWindow::presentedAt.clear();
        }
    static const int TheWindow = 0;
    auto renderer = std::make_unique<MapRenderer>(*framework, &TheWindow);
    const auto framesSoFar = []
        {
        std::lock_guard lock(TPbufferWindow::mutex);
        return TPbufferWindow::frames;
        };
    const auto waitForFrames = [&framesSoFar](int aCount)
        {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (framesSoFar() < aCount && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return framesSoFar() >= aCount;
        };
    ASSERT_TRUE(waitForFrames(3));
    // While enabled, the caller's Draw draws nothing on the caller's thread.
    renderer->Draw();
        {
        std::lock_guard lock(TPbufferWindow::mutex);
        for (std::thread::id id: TPbufferWindow::presentingThreads)
            EXPECT_NE(id, std::this_thread::get_id());
        const TRgba corner = EglContext::Pixel(TPbufferWindow::lastFrame, KViewSize, 0, 0);
        EXPECT_EQ(corner[3], 255);
        }
    // Disabled, the caller draws and the redraw thread draws once a second. Of the redraw
    // thread's frames from then on, the first may have been under way; each other comes at least
    // a second after the one before, however long frames take and however late threads run.
    EXPECT_TRUE(renderer->Enable(false));
    const size_t atDisabling = [] { std::lock_guard lock(TPbufferWindow::mutex); return TPbufferWindow::presentedAt.size(); }();
    const auto framesByThisThread = []
        {
        std::lock_guard lock(TPbufferWindow::mutex);
        return std::count(TPbufferWindow::presentingThreads.begin(), TPbufferWindow::presentingThreads.end(), std::this_thread::get_id());
        };
    const auto ownBefore = framesByThisThread();
    renderer->Draw();
    EXPECT_EQ(framesByThisThread(), ownBefore + 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
        {
        std::lock_guard lock(TPbufferWindow::mutex);
        std::vector<std::chrono::steady_clock::time_point> redrawn;
        for (size_t i = atDisabling; i < TPbufferWindow::presentedAt.size(); i++)
            if (TPbufferWindow::presentingThreads[i] != std::this_thread::get_id())
                redrawn.push_back(TPbufferWindow::presentedAt[i]);
        for (size_t i = 1; i < redrawn.size(); i++)
            EXPECT_GE(redrawn[i] - redrawn[i - 1], std::chrono::seconds(1)) << i;
        }
    EXPECT_FALSE(renderer->Enable(true));

    // The framework goes first: the redraw thread stops, and Draw draws nothing after it.
    framework.reset();
    const int atEnd = framesSoFar();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    renderer->Enable(false);
    renderer->Draw();
    EXPECT_EQ(framesSoFar(), atEnd);
    // The server's GL objects belong to the window's context, current again for their release.
    context.MakeCurrent();
    renderer.reset();
    SetEGLWindowFactory(nullptr);
    }

TEST(GlesShaderThreads, BuildingBlendColourIsReadWhileTheGLThreadWritesIt)
    {
    SharedEglContext();
    COpenGLESVectorTileHelper helper;
    std::atomic<bool> stop = false;
    std::thread worker([&]
        {
        // What a tile worker building buildings reads: one whole colour or another, never a mix.
        while (!stop.load())
            {
            const uint32_t value = helper.polygonShader->BuildingBlendColor().Value();
            EXPECT_TRUE(value == 0xFF000000 || value == 0xFF112233 || value == 0x80445566) << std::hex << value;
            }
        });
    for (int i = 0; i < 2000; i++)
        helper.polygonShader->SetBuildingBlendColor(Color(i % 2 ? 0xFF112233 : 0x80445566));
    stop = true;
    worker.join();
    }

} // namespace
