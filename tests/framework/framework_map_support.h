// Test support for whole frameworks: a small SQLite map on disk for Framework::New to open, a
// framework that shows its members to tests, and an observer that counts what it hears.
#pragma once

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/block_cache.h"
#include "core/stream.h"
#include "framework/framework.h"
#include "framework/framework_engine.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/path.h"
#include "mapdata/database/map_data_accessor.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/feature_info.h"
#include "mapdata/writable/memory_map_database.h"
#include "render/map.h"
#include "routing/route.h"
#include "style/draw_param.h"
#include "support/test_database.h"
#include "support/test_files.h"

namespace HalvorineTest {

/** Map coordinates of a projected metre. */
constexpr int32_t KMetre = 32;

/**
Writes an SQLite map in Web Mercator into the folder and returns its name: a square of land 2000
km a side about (0, 0) (layer "land"), and a road across it from west to east at y = 0 ("road").
*/
inline std::string WriteTestMap(const std::string& aFolder, const std::string& aName = "test.hvsql")
    {
    using namespace HalvorineCore;
    CWritableDataBaseParam param;
    param.projection = WebMercator();
    param.dataSetName = String("Test");
    param.copyright = String("Test data");
    CMemoryMapDataBase map(param);
    const int32_t half = 1000000 * KMetre;
    Contour land(true);
    for (const Point& p: { Point(-half, -half), Point(half, -half), Point(half, half), Point(-half, half) })
        land.AppendPoint(OutlinePoint(p));
    uint64_t id = 0;
    map.InsertMapObject(MapObjectType::KPolygon, String("land"), land, String("Square"), FeatureInfo(), id, false);
    Contour road(false);
    road.AppendPoint(OutlinePoint(-half / 2, 0));
    road.AppendPoint(OutlinePoint(half / 2, 0));
    id = 0;
    map.InsertMapObject(MapObjectType::KLine, String("road"), road, String("Main Road"), FeatureInfo(), id, false);
    const std::string name = aFolder + "/" + aName;
    map.Write(String(name.c_str()), FileType::KSqliteFile);
    return name;
    }

/** A style sheet for the test map: its land in green, its road in red, on blue. */
constexpr char KLandAndRoad[] = R"(<HalvorineStyleSheet background="#0000ff" border="#0000ff">
  <layer name="land"><shape fill="#00ff00"/></layer>
  <layer name="road"><line width="9" fill="#ff0000"/></layer>
</HalvorineStyleSheet>)";

/**
Starts loading each of the maps in the background, counting into the counters the loads that end
well and those that fail. Returns whether every load started. With aFirstHeldUntil, the first
load's callback waits for it, and the loader with it: what the caller does before it is ready
overlaps the loads however fast the loader is.
*/
inline bool LoadMapsAsync(HalvorineCore::Framework& aFramework, const std::vector<std::string>& aFiles, std::atomic<int>& aLoaded,
                          std::atomic<int>& aFailed, const std::shared_future<void>& aFirstHeldUntil = {})
    {
    using namespace HalvorineCore;
    for (const std::string& file: aFiles)
        {
        const std::shared_future<void> held = &file == &aFiles.front() ? aFirstHeldUntil : std::shared_future<void>();
        const Result started = aFramework.LoadMapAsync([&aLoaded, &aFailed, held](Result aResult, const String&, const std::string&)
            {
            if (held.valid())
                held.wait();
            (aResult ? aFailed : aLoaded)++;
            }, String(file.c_str()), "", FilePolicy {});
        EXPECT_EQ(started, KErrorNone) << file;
        if (started)
            return false;
        }
    return true;
    }

/** A route of one segment: one that a navigator takes as a route. */
inline std::shared_ptr<HalvorineCore::Route> RouteWithASegment()
    {
    using namespace HalvorineCore;
    auto route = std::make_shared<Route>(RouteProfile(RouteProfileType::KCar), nullptr);
    route->AppendSegment(std::make_shared<RouteSegment>(FeatureInfo(), String(), String(), String(), 10, 1, 0, OnCurveContour(), 0, Turn(),
                                                         String()));
    return route;
    }

/** A framework that lets tests build it step by step and look at what it holds. */
class OpenFramework: public HalvorineCore::Framework
    {
    public:
    using Framework::ApplyMapChanges;
    using Framework::ClearMapDrawn;
    using Framework::Construct;
    using Framework::NotifyObservers;

    HalvorineCore::CMap& Map() { return *m_map; }
    HalvorineCore::FrameworkMapDataSet& DataSet() { return *m_map_data_set; }
    const std::shared_ptr<HalvorineCore::FrameworkMapDataSet>& SharedDataSet() { return m_map_data_set; }
    HalvorineCore::FrameworkEngine& EngineHolder() { return *m_framework_engine; }
    const std::shared_ptr<HalvorineCore::FrameworkEngine>& SharedEngine() { return m_framework_engine; }
    HalvorineCore::CMapDrawParam& DrawParam() { return *m_draw_param; }
    std::unique_ptr<HalvorineCore::CNavigator>& Navigator() { return m_navigator; }
    HalvorineCore::NavigatorParam& NavigatorParameters() { return m_navigator_param; }
    HalvorineCore::NavigatorTurn& FirstTurn() { return m_first_turn; }
    HalvorineCore::NavigationState& State() { return m_navigation_state; }
    size_t ObserverEntries() const { std::lock_guard lock(m_observer_mutex); return m_observers.size(); }
    HalvorineCore::RouterType& PreferredRouterType() { return m_preferred_router_type; }
    std::vector<HalvorineCore::RouteProfile>& BuiltInProfiles() { return m_built_in_profiles; }
    bool BuiltInProfilesValid() const { return m_built_in_profiles_valid; }
    const HalvorineCore::RouteProfile& CurrentRouteProfile() const { return m_route_profile; }
    HalvorineCore::GeneralGeometry<HalvorineCore::OutlinePointFP>& ViewLimits() { return m_view_limits; }
    bool& ViewLimitsFollowMapExtent() { return m_view_limits_follow_map_extent; }
    std::string& LocaleMember() { return m_locale; }
    HalvorineCore::Point2<double>& VehiclePosOffset() { return m_vehicle_pos_offset; }
    bool HasObjectEditor() const { return m_object_editor != nullptr; }

    // The same of any framework, a copy made by Copy among them.
    static HalvorineCore::CMap& MapOf(Framework& aFramework) { return *(aFramework.*&OpenFramework::m_map); }
    static const std::shared_ptr<HalvorineCore::FrameworkMapDataSet>& DataSetOf(Framework& aFramework)
        {
        return aFramework.*&OpenFramework::m_map_data_set;
        }
    static const std::shared_ptr<HalvorineCore::FrameworkEngine>& EngineOf(Framework& aFramework)
        {
        return aFramework.*&OpenFramework::m_framework_engine;
        }
    static HalvorineCore::CMapDrawParam& DrawParamOf(Framework& aFramework) { return *(aFramework.*&OpenFramework::m_draw_param); }
    static const std::string& LocaleOf(Framework& aFramework) { return aFramework.*&OpenFramework::m_locale; }
    static HalvorineCore::Point2<double> VehiclePosOffsetOf(Framework& aFramework) { return aFramework.*&OpenFramework::m_vehicle_pos_offset; }
    static const HalvorineCore::NavigatorParam& NavigatorParameterOf(Framework& aFramework)
        {
        return aFramework.*&OpenFramework::m_navigator_param;
        }
    static bool HasNavigator(Framework& aFramework) { return (aFramework.*&OpenFramework::m_navigator) != nullptr; }
    static size_t ObserverEntriesOf(Framework& aFramework)
        {
        std::lock_guard lock(aFramework.*&OpenFramework::m_observer_mutex);
        return (aFramework.*&OpenFramework::m_observers).size();
        }

    /** The navigator, made as the first routing call makes it. */
    HalvorineCore::CNavigator& MakeNavigator()
        {
        CreateNavigator();
        return *m_navigator;
        }

    /** What the framework's own calls hold while they use the navigator, for a test that uses it directly beside other threads. */
    std::unique_lock<std::recursive_mutex> NavigatorLock() { return std::unique_lock(m_navigator_mutex); }
    };

/** A framework built as New builds one, over the map file, with the style sheet text; fails the test when it cannot be. */
inline std::unique_ptr<OpenFramework> NewOpenFramework(const std::string& aMapFile, const std::string& aStyleSheet = "", int aWidth = 256,
                                                       int aHeight = 256)
    {
    HalvorineCore::Framework::Param param;
    param.mapFileName = HalvorineCore::String(aMapFile.c_str());
    param.styleSheetText = aStyleSheet;
    param.viewWidth = aWidth;
    param.viewHeight = aHeight;
    auto framework = std::make_unique<OpenFramework>();
    const HalvorineCore::Result result = framework->Construct(param, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(result, HalvorineCore::KErrorNone);
    return result ? nullptr : std::move(framework);
    }

/** Counts every kind of notification, on whatever thread it comes. */
class CountingObserver: public HalvorineCore::MFrameworkObserver
    {
    public:
    void OnViewChange() override { view++; log.push_back("view"); }
    void OnMapChange() override { map++; }
    void OnStyleChange() override { style++; log.push_back("style"); }
    void OnLayerChange() override { layer++; }
    void OnNoticeChange() override { notice++; }
    void OnFrameworkDestroyed() override { destroyed++; log.push_back("destroyed"); }
    void OnRoute(std::shared_ptr<HalvorineCore::Route>) override { route++; }

    std::atomic<int> view = 0;
    std::atomic<int> map = 0;
    std::atomic<int> style = 0;
    std::atomic<int> layer = 0;
    std::atomic<int> notice = 0;
    std::atomic<int> destroyed = 0;
    std::atomic<int> route = 0;
    /** What the framework's own thread heard, in order (map changes excepted: they may come from anywhere). */
    std::vector<std::string> log;
    };

} // namespace HalvorineTest
