// Test support for navigators: views of the Gothenburg map file with its route table, route
// points at places in degrees, and an observer that records what it hears and on which thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/string.h"
#include "framework/framework_engine.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"
#include "navigation/navigator.h"
#include "render/map.h"
#include "routing/route.h"
#include "routing/router_type.h"
#include "support/osm_route_map.h"

namespace HalvorineTest {

/** A view of the Gothenburg map file over a data set and an engine of its own. */
inline std::shared_ptr<HalvorineCore::CMap> GothenburgView()
    {
    using namespace HalvorineCore;
    auto engine = std::make_shared<FrameworkEngine>(String());
    auto dataSet = std::make_shared<FrameworkMapDataSet>(engine, FilePolicy {}, String(OsmRouteMapFile().c_str()), std::string());
    return std::make_shared<CMap>(dataSet, 256, 256);
    }

/** A route point at a place given in degrees, with no heading and the default matching. */
inline HalvorineCore::RoutePointInternal RoutePointAt(const HalvorineCore::CMap& aMap, const HalvorineCore::Point2<double>& aDegrees,
                                                      double aHeading = 0)
    {
    using namespace HalvorineCore;
    RoutePointInternal point;
    point.point = Rounded(aMap.Db()->DegreesToMapCoordinates(aDegrees));
    point.headingInDegrees = aHeading;
    return point;
    }

/** A navigator over two views of Gothenburg, one for its route server. */
inline std::unique_ptr<HalvorineCore::CNavigator> GothenburgNavigator()
    {
    return std::make_unique<HalvorineCore::CNavigator>(GothenburgView(), GothenburgView(), HalvorineCore::RouterType::KDefault);
    }

/** Records every report as a line, "route 0" (the route's segment count), "async" or "state 4", and the thread it came on. */
class RecordingObserver: public HalvorineCore::MNavigatorObserver
    {
    public:
    void OnRoute(std::shared_ptr<HalvorineCore::Route> aRoute) override
        {
        Record("route " + std::to_string(aRoute ? aRoute->Segments().size() : 0));
        std::lock_guard lock(m_mutex);
        routes.push_back(aRoute);
        }
    void OnRouteAsync() override { Record("async"); }
    void OnState(HalvorineCore::NavigationState aState) override { Record("state " + std::to_string(int(aState))); }

    /** What was heard so far, and from which threads. */
    std::vector<std::string> Log() const { std::lock_guard lock(m_mutex); return m_log; }
    std::vector<std::thread::id> Threads() const { std::lock_guard lock(m_mutex); return m_threads; }
    /** The log, and the threads emptied. */
    std::vector<std::string> Take()
        {
        std::lock_guard lock(m_mutex);
        m_threads.clear();
        return std::exchange(m_log, { });
        }

    std::vector<std::shared_ptr<HalvorineCore::Route>> routes;

    private:
    void Record(const std::string& aLine)
        {
        std::lock_guard lock(m_mutex);
        m_log.push_back(aLine);
        m_threads.push_back(std::this_thread::get_id());
        }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
    std::vector<std::thread::id> m_threads;
    };

} // namespace HalvorineTest
