#include "framework/framework.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <utility>

#include "framework/framework_map_support.h"
#include "routing/route.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const char KDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/** Calls a function from inside its notification, once. */
class ReentrantObserver: public MFrameworkObserver
    {
    public:
    void OnViewChange() override
        {
        calls++;
        if (onView)
            std::exchange(onView, nullptr)();
        }

    int calls = 0;
    std::function<void()> onView;
    };

class FrameworkObservers: public ::testing::Test
    {
    protected:
    void SetUp() override
        {
        framework = NewOpenFramework(mapFile);
        ASSERT_NE(framework, nullptr);
        }
    /** A view change that every observer hears. */
    void ChangeView() { ASSERT_EQ(framework->SetResolutionDpi(72), KErrorNone); }

    const std::string folder = TemporaryDirectory("framework_observers");
    const std::string mapFile = WriteTestMap(folder);
    std::unique_ptr<OpenFramework> framework;
    };

} // namespace

TEST_F(FrameworkObservers, AreToldInTheOrderAddedOnceEachAndExpiredOnesAreDropped)
    {
    auto first = std::make_shared<CountingObserver>();
    auto second = std::make_shared<CountingObserver>();
    std::vector<std::string> order;
    auto recorder = std::make_shared<ReentrantObserver>();
    framework->AddObserver(first);
    framework->AddObserver(first);
    framework->AddObserver(second);
    framework->AddObserver(std::weak_ptr<MFrameworkObserver>());
    std::weak_ptr<MFrameworkObserver> expired = std::make_shared<CountingObserver>();
    framework->AddObserver(expired);
    EXPECT_EQ(framework->ObserverEntries(), 2u);

    framework->NotifyObservers([&](MFrameworkObserver& aObserver) { order.push_back(&aObserver == first.get() ? "first" : "second"); });
    EXPECT_EQ(order, (std::vector<std::string> { "first", "second" }));

    ChangeView();
    EXPECT_EQ(first->view, 1);
    EXPECT_EQ(second->view, 1);

    // A destroyed observer is passed over, then its entry goes.
    std::weak_ptr<MFrameworkObserver> gone = second;
    second.reset();
    EXPECT_EQ(framework->ObserverEntries(), 2u);
    ChangeView();
    EXPECT_EQ(first->view, 2);
    EXPECT_EQ(framework->ObserverEntries(), 1u);

    // Removing an expired one changes nothing, even while the list holds a dead entry.
    auto third = std::make_shared<CountingObserver>();
    framework->AddObserver(third);
    third.reset();
    framework->RemoveObserver(gone);
    EXPECT_EQ(framework->ObserverEntries(), 2u);
    // Removing a live one drops the dead entries with it.
    framework->RemoveObserver(first);
    EXPECT_EQ(framework->ObserverEntries(), 0u);
    ChangeView();
    EXPECT_EQ(first->view, 2);
    }

TEST_F(FrameworkObservers, MayAddAndRemoveObserversFromInsideANotification)
    {
    auto adder = std::make_shared<ReentrantObserver>();
    auto added = std::make_shared<ReentrantObserver>();
    auto remover = std::make_shared<ReentrantObserver>();
    auto removed = std::make_shared<ReentrantObserver>();
    framework->AddObserver(adder);
    framework->AddObserver(remover);
    framework->AddObserver(removed);
    adder->onView = [&] { framework->AddObserver(added); };
    remover->onView = [&] { framework->RemoveObserver(removed); framework->RemoveObserver(remover); };

    // The pass visits the entries there when it began: the new one waits for the next pass,
    // and the removed one is still called in this one.
    ChangeView();
    EXPECT_EQ(added->calls, 0);
    EXPECT_EQ(removed->calls, 1);
    EXPECT_EQ(framework->ObserverEntries(), 2u);
    ChangeView();
    EXPECT_EQ(adder->calls, 2);
    EXPECT_EQ(added->calls, 1);
    EXPECT_EQ(remover->calls, 1);
    EXPECT_EQ(removed->calls, 1);
    }

TEST_F(FrameworkObservers, FontsAndResolutionChangeTheStyleAndTheView)
    {
    auto observer = std::make_shared<CountingObserver>();
    framework->AddObserver(observer);
    ASSERT_TRUE(framework->Map().StyleIsCompiled());

    // A font that does not load changes nothing.
    const std::string notAFont = folder + "/font.ttf";
    std::ofstream(notAFont) << "not a font";
    EXPECT_EQ(framework->LoadFont(String(notAFont.c_str())), KErrorUnknownDataFormat);
    const uint8_t bytes[] = { 1, 2, 3 };
    EXPECT_EQ(framework->LoadFont(bytes, sizeof bytes, true), KErrorUnknownDataFormat);
    EXPECT_TRUE(framework->Map().StyleIsCompiled());
    EXPECT_EQ(observer->style, 0);

    EXPECT_EQ(framework->LoadFont(String(KDejaVuSans)), KErrorNone);
    EXPECT_FALSE(framework->Map().StyleIsCompiled());
    EXPECT_EQ(observer->style, 1);

    EXPECT_EQ(framework->SetResolutionDpi(300), KErrorNone);
    EXPECT_DOUBLE_EQ(framework->ResolutionDpi(), 300);
    EXPECT_DOUBLE_EQ(framework->Map().PixelSize(), 72.0 / 300);
    EXPECT_EQ(observer->view, 1);
    EXPECT_EQ(observer->log, (std::vector<std::string> { "style", "view" }));
    }

TEST_F(FrameworkObservers, NavigatingNeedsARouteAndNavigationEnabledAndEndsWithoutLosingTheRoute)
    {
    EXPECT_FALSE(framework->Navigating());
    CNavigator& navigator = framework->MakeNavigator();
    EXPECT_FALSE(framework->Navigating());
    const std::shared_ptr<Route> route = RouteWithASegment();
    navigator.SetRoute(route);
    EXPECT_TRUE(framework->Navigating());

    auto observer = std::make_shared<CountingObserver>();
    framework->AddObserver(observer);
    framework->FirstTurn().distance = 100;
    framework->State() = NavigationState::KOnRoute;
    framework->EndNavigation();
    EXPECT_FALSE(framework->Navigating());
    EXPECT_EQ(navigator.Route(), route);
    EXPECT_FALSE(navigator.Param().navigationEnabled);
    EXPECT_EQ(framework->FirstTurn().distance, 0);
    EXPECT_EQ(framework->State(), NavigationState::KNoRoute);
    EXPECT_EQ(observer->view + observer->map + observer->style, 0);
    }

TEST_F(FrameworkObservers, AChangeOfTheDatabasesEndsNavigationAndDropsTheNavigatorOnTheFrameworksThread)
    {
    auto observer = std::make_shared<CountingObserver>();
    framework->AddObserver(observer);
    CNavigator* navigator = &framework->MakeNavigator();
    navigator->SetRoute(RouteWithASegment());
    framework->State() = NavigationState::KOnRoute;
    // The route shown in the in-memory map is news of its own.
    observer->map = 0;

    // Only the extent: the navigator and the route profiles stay, the map is news.
    MapChange extent;
    extent.extentChanged = true;
    framework->HandleMapChange(extent);
    framework->ApplyMapChanges();
    EXPECT_EQ(framework->Navigator().get(), navigator);
    EXPECT_TRUE(framework->BuiltInProfilesValid());
    EXPECT_EQ(observer->map, 1);

    // A new map: on the data set's side only the news; the navigator goes when the framework's
    // thread next comes by, and until then it counts as gone.
    const std::string secondMap = WriteTestMap(folder, "second.hvsql");
    ASSERT_EQ(framework->DataSet().LoadMapData(FilePolicy::KCached, String(secondMap.c_str()), "", nullptr), KErrorNone);
    EXPECT_EQ(observer->map, 2);
    EXPECT_EQ(framework->Navigator().get(), navigator);
    EXPECT_FALSE(framework->Navigating());
    framework->CreateBuiltInRouteProfileArray();
    EXPECT_EQ(framework->Navigator(), nullptr);
    EXPECT_FALSE(framework->NavigatorParameters().navigationEnabled);
    EXPECT_EQ(framework->State(), NavigationState::KNoRoute);
    EXPECT_TRUE(framework->BuiltInProfilesValid());
    }

TEST_F(FrameworkObservers, APanLimitThatFollowsTheExtentIsRenewedWithIt)
    {
    auto observer = std::make_shared<CountingObserver>();
    framework->AddObserver(observer);
    framework->ViewLimitsFollowMapExtent() = true;
    framework->ViewLimits() = GeneralGeometry<OutlinePointFP>(framework->DataSet().MapExtent(), CoordType::KMap);

    // A map far to the east widens the extent; the view, which showed the first map whole, is
    // then smaller than the limit and stays as it was.
    CWritableDataBaseParam param;
    param.projection = WebMercator();
    CMemoryMapDataBase east(param);
    Contour square(true);
    for (const Point& p: { Point(5000000 * KMetre, 0), Point(5100000 * KMetre, 0), Point(5100000 * KMetre, 100000 * KMetre) })
        square.AppendPoint(OutlinePoint(p));
    uint64_t id = 0;
    east.InsertMapObject(MapObjectType::KPolygon, String("land"), square, String(), FeatureInfo(), id, false);
    const std::string eastFile = folder + "/east.hvsql";
    east.Write(String(eastFile.c_str()), FileType::KSqliteFile);
    ASSERT_EQ(framework->DataSet().LoadMapData(FilePolicy::KCached, String(eastFile.c_str()), "", nullptr), KErrorNone);
    framework->ApplyMapChanges();
    EXPECT_EQ(framework->ViewLimits().contours.front().size(), 4u);
    const std::vector<OutlinePointFP>& corners = framework->ViewLimits().contours.front();
    const RectFP limit(corners[0].x, corners[0].y, corners[2].x, corners[2].y);
    EXPECT_EQ(limit, framework->DataSet().MapExtent());
    EXPECT_DOUBLE_EQ(limit.max.x, 5100000.0 * KMetre);
    EXPECT_TRUE(framework->ViewLimits().closed);
    }
