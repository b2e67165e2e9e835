// Test support for searches through whole frameworks: the small SQLite test map and the
// Gothenburg roads as frameworks that draw them, and the labels of what a search found.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/framework_map_support.h"
#include "framework/framework_route_support.h"
#include "framework/map_object_group.h"
#include "mapdata/map_object.h"
#include "search/find.h"

namespace HalvorineTest {

/** A gate that a task waits at until the test opens it. */
class TaskGate
    {
    public:
    /** Notifies under the lock, so that a waiter cannot return and destroy the gate while it notifies. */
    void Open()
        {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_condition.notify_all();
        }
    void Wait()
        {
        std::unique_lock lock(m_mutex);
        m_condition.wait(lock, [this] { return m_open; });
        }

    private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
    };

/** The labels of the objects, sorted. */
inline std::vector<std::string> SortedLabels(const std::vector<std::unique_ptr<HalvorineCore::MapObject>>& aObjects)
    {
    std::vector<std::string> labels;
    for (const auto& object: aObjects)
        labels.push_back(HalvorineCore::String(object->Label()).CreateUtf8String());
    std::sort(labels.begin(), labels.end());
    return labels;
    }

/** An SQLite map like the test map's, with one road, "Side Road", under id 1000 along y = 0. */
inline std::string WriteSideRoadMap(const std::string& aFolder)
    {
    using namespace HalvorineCore;
    CWritableDataBaseParam param;
    param.projection = WebMercator();
    param.dataSetName = String("Side");
    CMemoryMapDataBase map(param);
    Contour road(false);
    road.AppendPoint(OutlinePoint(-1000 * KMetre, 0));
    road.AppendPoint(OutlinePoint(1000 * KMetre, 0));
    uint64_t id = 1000;
    map.InsertMapObject(MapObjectType::KLine, String("road"), road, String("Side Road"), FeatureInfo(), id, true);
    const std::string name = aFolder + "/side.hvsql";
    map.Write(String(name.c_str()), FileType::KSqliteFile);
    return name;
    }

/** The test map (WriteTestMap) drawn whole into 256 by 256 pixels: the road across the middle, land all round. */
class FrameworkFindOnTestMap: public ::testing::Test
    {
    protected:
    void SetUp() override
        {
        framework = NewOpenFramework(WriteTestMap(TemporaryDirectory("find")), KLandAndRoad);
        ASSERT_NE(framework, nullptr);
        }

    std::unique_ptr<OpenFramework> framework;
    };

/** A style sheet that draws every road and path of the Gothenburg map as a grey line. */
inline std::string GothenburgRoadStyle()
    {
    std::string sheet = "<HalvorineStyleSheet background='white'>";
    for (const char* highway: { "motorway", "motorway_link", "trunk", "trunk_link", "primary", "primary_link", "secondary", "secondary_link",
                                "tertiary", "unclassified", "residential", "track", "service", "pedestrian", "living_street", "road" })
        sheet += std::string("<layer name='road/") + highway + "'><line width='4' fill='grey'/></layer>";
    for (const char* highway: { "cycleway", "path", "footway", "bridleway", "steps" })
        sheet += std::string("<layer name='path/") + highway + "'><line width='2' fill='brown'/></layer>";
    return sheet + "</HalvorineStyleSheet>";
    }

/**
A search for the text, with no time limit: the Gothenburg map file has no text index, and the
default half second does not reach through it on a busy machine.
*/
inline HalvorineCore::FindParam UnhurriedTextSearch(const char* aText, uint32_t aMaxObjectCount)
    {
    HalvorineCore::FindParam param;
    param.text = HalvorineCore::String(aText);
    param.maxObjectCount = aMaxObjectCount;
    param.timeOut = 0;
    return param;
    }

/** The Gothenburg roads as New opens the map file, drawn with GothenburgRoadStyle. */
class FrameworkFindOnGothenburg: public ::testing::Test
    {
    protected:
    void SetUp() override
        {
        framework = NewGothenburgFramework();
        ASSERT_NE(framework, nullptr);
        const std::string sheet = GothenburgRoadStyle();
        ASSERT_EQ(framework->SetStyleSheet(sheet.c_str(), unsigned(sheet.size()), 0), HalvorineCore::KErrorNone);
        }

    std::unique_ptr<RouteFramework> framework;
    };

} // namespace HalvorineTest
