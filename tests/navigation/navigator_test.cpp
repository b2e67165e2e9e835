#include "navigation/navigator.h"

#include <gtest/gtest.h>

#include "mapdata/mapfile/map_table_type.h"
#include "render/map.h"
#include "routing/routable_set.h"
#include "routing/route.h"
#include "routing/router_type.h"
#include "routing/routing_view.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

std::vector<std::string> Names(const std::vector<RouteProfile>& aProfiles)
    {
    std::vector<std::string> names;
    for (const RouteProfile& profile: aProfiles)
        names.push_back(profile.name);
    return names;
    }

class RecordingObserver: public MNavigatorObserver
    {
    public:
    void OnRoute(std::shared_ptr<Route> aRoute) override { routes.push_back(aRoute); }
    std::vector<std::shared_ptr<Route>> routes;
    };

} // namespace

TEST(NavigatorTurn, ANewOrClearedTurnIsEmpty)
    {
    NavigatorTurn turn;
    EXPECT_EQ(turn.turnType, 0);
    EXPECT_TRUE(turn.isContinue);
    EXPECT_EQ(turn.index, -1);
    EXPECT_EQ(turn.fromRouteInfo, FeatureInfo(KUnknownRouteType));
    EXPECT_EQ(turn.toRouteInfo, FeatureInfo(KUnknownRouteType));
    EXPECT_TRUE(turn.fromRouteInfo.Route());
    EXPECT_EQ(turn.instructions.Length(), 0u);

    turn.turnType = 7;
    turn.isContinue = false;
    turn.toName = String("Mill Lane");
    turn.junctionRef = String("12");
    turn.index = 4;
    turn.distance = 30;
    turn.junctionPoint = Point(5, 6);
    NavigatorTurn copy = turn;
    EXPECT_EQ(copy.toName, String("Mill Lane"));
    EXPECT_EQ(copy.junctionRef, String("12"));
    turn.Clear();
    EXPECT_EQ(turn.turnType, 0);
    EXPECT_TRUE(turn.isContinue);
    EXPECT_EQ(turn.toName.Length(), 0u);
    EXPECT_EQ(turn.junctionRef.Length(), 0u);
    EXPECT_EQ(turn.index, -1);
    EXPECT_EQ(turn.distance, 0);
    EXPECT_EQ(turn.junctionPoint, Point());
    }

TEST(CNavigator, HasARouteOnlyWithSegmentsAndReportsEachNewOne)
    {
    CNavigator navigator;
    RecordingObserver observer;
    navigator.SetObserver(&observer);
    EXPECT_EQ(navigator.Route(), nullptr);
    auto empty = std::make_shared<Route>(RouteProfile(RouteProfileType::KCar), nullptr);
    navigator.SetRoute(empty);
    EXPECT_EQ(navigator.Route(), nullptr);
    auto route = std::make_shared<Route>(RouteProfile(RouteProfileType::KCar), nullptr);
    route->AppendSegment(std::make_shared<RouteSegment>(FeatureInfo(), String(), String(), String(), 10, 1, 0, OnCurveContour(), 0,
                                                         Turn(), String()));
    navigator.SetRoute(route);
    navigator.SetRoute(route);
    EXPECT_EQ(navigator.Route(), route);
    EXPECT_EQ(observer.routes, (std::vector<std::shared_ptr<Route>> { empty, route }));

    navigator.SetLocale(nullptr);
    EXPECT_EQ(navigator.Locale(), "");
    navigator.SetLocale("de_DE");
    EXPECT_EQ(navigator.Locale(), "de_DE");
    EXPECT_TRUE(navigator.MetricUnits());
    navigator.SetMetricUnits(false);
    EXPECT_FALSE(navigator.MetricUnits());
    }

TEST(GetRoutableSet, ChoosesTheDatabasesAndTheirRouteTable)
    {
    using T = MapTableType;
    // No routing data at all.
        {
        RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<T> { }, std::initializer_list<const char*> { }));
        const Router::RoutableSet set = Router::GetRoutableSet(*view.map, RouterType::KDefault);
        EXPECT_TRUE(set.databases.empty());
        EXPECT_EQ(set.tableType, 0);
        EXPECT_TRUE(CNavigator::CreateBuiltInProfileArray(*view.map, RouterType::KDefault).empty());
        }
    // A database is asked for its tables in a fixed order until it has one.
        {
        auto main = std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableTECH, T::KRouteTableCHStandAlone },
                                                      std::initializer_list<const char*> { "fast", "short" });
        RoutingDataBase& asked = *main;
        RoutingView view(std::move(main));
        const Router::RoutableSet set = Router::GetRoutableSet(*view.map, RouterType::KDefault);
        EXPECT_EQ(asked.asked, (std::vector<int> { 10, 11, 13, 18, 14 }));
        ASSERT_EQ(set.databases.size(), 1u);
        EXPECT_EQ(set.databases[0], view.dataSet->MainDb());
        EXPECT_EQ(set.tableType, 14);
        EXPECT_EQ(Names(CNavigator::CreateBuiltInProfileArray(*view.map, RouterType::KContractionHierarchy)),
                  (std::vector<std::string> { "fast", "short" }));
        }
    // The preferred router's table wins when one database has it; else the fixed order.
        {
        RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableAStar },
                                                           std::initializer_list<const char*> { "astar" }));
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableCH },
                                                   std::initializer_list<const char*> { "ch" }));
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableTurnExpanded },
                                                   std::initializer_list<const char*> { "te" }));
        struct Case { RouterType preferred; int table; const char* profile; };
        const Case cases[] =
            {
            { RouterType::KAStar, 10, "astar" }, { RouterType::KContractionHierarchy, 11, "ch" }, { RouterType::KTurnExpanded, 13, "te" },
            { RouterType::KDefault, 13, "te" }, { RouterType::KWebService, 13, "te" }
            };
        for (const Case& c: cases)
            {
            const Router::RoutableSet set = Router::GetRoutableSet(*view.map, c.preferred);
            EXPECT_EQ(set.tableType, c.table) << int(c.preferred);
            EXPECT_EQ(Names(CNavigator::CreateBuiltInProfileArray(*view.map, c.preferred)), (std::vector<std::string> { c.profile }));
            }
        }
    // Two databases of one untiled table are passed over; tiled tables span several.
        {
        RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableCH },
                                                           std::initializer_list<const char*> { }));
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableCH }, std::initializer_list<const char*> { }));
        EXPECT_TRUE(Router::GetRoutableSet(*view.map, RouterType::KContractionHierarchy).databases.empty());
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableCHTiled },
                                                   std::initializer_list<const char*> { "tile" }));
        view.Add(std::make_unique<RoutingDataBase>(std::initializer_list<T> { T::KRouteTableCHTiled },
                                                   std::initializer_list<const char*> { "tile" }));
        const Router::RoutableSet set = Router::GetRoutableSet(*view.map, RouterType::KContractionHierarchy);
        EXPECT_EQ(set.tableType, 16);
        EXPECT_EQ(set.databases.size(), 2u);
        }
    // A database that routes online, when nothing else qualifies.
        {
        RoutingView view(std::make_unique<RoutingDataBase>(std::initializer_list<T> { }, std::initializer_list<const char*> { },
                                                           RouterType::KWebService));
        const Router::RoutableSet set = Router::GetRoutableSet(*view.map, RouterType::KDefault);
        ASSERT_EQ(set.databases.size(), 1u);
        EXPECT_EQ(set.tableType, 0);
        }
    }
