// Maps loading in the background while the framework's own thread moves the view and draws: the
// loader's thread reports each change through the framework, and every change is drawn.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/framework_map_support.h"
#include "framework/operations_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const std::string KSheet =
    "<HalvorineStyleSheet><layer name='land'><shape fill='#c8e0a0' border='#506030' borderWidth='1'/></layer>"
    "<layer name='road'><line width='3' fill='#d04040'/></layer></HalvorineStyleSheet>";

class FrameworkThreadsMovingView: public ::testing::Test
    {
    protected:
    FrameworkThreadsMovingView(): folder(TemporaryDirectory("halvorine_framework_threads")) { }
    ~FrameworkThreadsMovingView() override { std::filesystem::remove_all(folder); }

    /** One move of the view, chosen by the step; all of them keep the map in sight. */
    static void MoveView(Framework& aFramework, int aStep)
        {
        switch (aStep % 6)
            {
            case 0:
                EXPECT_EQ(aFramework.Pan(7, -5), KErrorNone);
                break;
            case 1:
                EXPECT_EQ(aFramework.Zoom(1.25), KErrorNone);
                break;
            case 2:
                EXPECT_EQ(aFramework.Rotate(10), KErrorNone);
                break;
            case 3:
                EXPECT_EQ(aFramework.Zoom(0.8), KErrorNone);
                break;
            case 4:
                EXPECT_EQ(aFramework.SetViewCenter(aStep * 1000.0, 0, CoordType::KMapMeters), KErrorNone);
                break;
            default:
                EXPECT_EQ(aFramework.SetViewToWholeMap(), KErrorNone);
                break;
            }
        }

    const std::string folder;
    };

} // namespace

TEST_F(FrameworkThreadsMovingView, MapsLoadInTheBackgroundWhileTheViewMovesAndDraws)
    {
    const std::string mainMap = WriteTestMap(folder);
    std::unique_ptr<OpenFramework> framework = NewOpenFramework(mainMap, KSheet);
    ASSERT_NE(framework, nullptr);
    auto observer = std::make_shared<CountingObserver>();
    framework->AddObserver(observer);

    constexpr int KMaps = 16;
    std::vector<std::string> files;
    for (int i = 0; i < KMaps; i++)
        files.push_back(WriteTestMap(folder, "tile" + std::to_string(i) + ".hvsql"));

    std::atomic<int> loaded = 0;
    std::atomic<int> failed = 0;
    // The loader waits after the first map for the first drawing; a test that ends early lets it
    // go as the promise goes.
    std::promise<void> firstDrawing;
    ASSERT_TRUE(LoadMapsAsync(*framework, files, loaded, failed, firstDrawing.get_future().share()));

    // The framework's own thread goes on moving and drawing until every map is in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int step = 0;
    for (bool first = true; loaded + failed < KMaps && std::chrono::steady_clock::now() < deadline; first = false)
        {
        MoveView(*framework, step++);
        Result result = KErrorNone;
        const BitmapView* drawn = framework->MapBitmap(result, nullptr);
        if (first)
            firstDrawing.set_value();
        ASSERT_NE(drawn, nullptr) << result;
        RectFP view;
        EXPECT_EQ(framework->GetView(view, CoordType::KDegrees), KErrorNone);
        }
    ASSERT_EQ(loaded + failed, KMaps);
    EXPECT_GT(step, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(framework->MapCount(), 2u + KMaps);
    EXPECT_EQ(observer->map, KMaps);

    // The last change was reported after the last drawing began, or before it: either way, a
    // drawing after every map is in draws once more at most, and then stands.
    EXPECT_EQ(framework->SetViewToWholeMap(), KErrorNone);
    EXPECT_TRUE(Redrawn(*framework));
    EXPECT_FALSE(Redrawn(*framework));
    }

TEST_F(FrameworkThreadsMovingView, TilesFollowTheViewWhileItMoves)
    {
    const std::string mainMap = WriteTestMap(folder);
    std::unique_ptr<OpenFramework> framework = NewOpenFramework(mainMap, KSheet);
    ASSERT_NE(framework, nullptr);

    // Four tiles of zoom 1 over the world, used from view zoom 0 on.
    TileSet set;
    set.fileNameTemplate = folder + "/{}/{}/{}.hvsql";
    set.tileRect = Rect(0, 0, 1, 1);
    set.tileZoom = 1;
    for (int x = 0; x < 2; x++)
        for (int y = 0; y < 2; y++)
            {
            const std::string column = folder + "/1/" + std::to_string(x);
            std::filesystem::create_directories(column);
            WriteTestMap(column, std::to_string(y) + ".hvsql");
            }
    ASSERT_EQ(framework->LoadMapsAutomatically(TileParam { set }), KErrorNone);

    // Each drawing runs the loader for the view; the view goes round the four tiles.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int step = 0;
    while (framework->MapCount() < 6 && std::chrono::steady_clock::now() < deadline)
        {
        const double corner = 10000000;
        const double x = step % 2 ? corner : -corner;
        const double y = step / 2 % 2 ? corner : -corner;
        EXPECT_EQ(framework->SetViewCenter(x, y, CoordType::KMapMeters), KErrorNone);
        EXPECT_EQ(framework->SetScaleDenominator(50000000), KErrorNone);
        Result result = KErrorNone;
        ASSERT_NE(framework->MapBitmap(result, nullptr), nullptr) << result;
        step++;
        }
    EXPECT_EQ(framework->MapCount(), 6u);
    framework->CancelAutomaticMapLoading();
    EXPECT_EQ(framework->MapCount(), 6u);
    }
