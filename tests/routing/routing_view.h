// Test support: map views whose databases announce route tables, stored route profiles or online
// routing without holding any routing data, for the choice of routing data and the route server.
#pragma once

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "core/stream.h"
#include "framework/framework_engine.h"
#include "graphics/text/engine.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/mapfile/map_table_type.h"
#include "render/map.h"
#include "routing/route_profile.h"
#include "routing/router_type.h"
#include "support/test_database.h"

namespace HalvorineTest {

/** A map database with some route tables and stored profiles, or routing online; it records the tables asked for. */
class RoutingDataBase: public TestDataBase
    {
    public:
    RoutingDataBase(std::initializer_list<HalvorineCore::MapTableType> aTables, std::initializer_list<const char*> aProfiles = { },
                    HalvorineCore::RouterType aOnline = HalvorineCore::RouterType::KDefault):
        m_tables(aTables),
        m_online(aOnline)
        {
        for (const char* name: aProfiles)
            {
            HalvorineCore::RouteProfile profile(HalvorineCore::RouteProfileType::KCar);
            profile.name = name;
            m_routeProfiles.push_back(profile);
            }
        }

    HalvorineCore::InputStream* RouteInfoStream(int aTableId) override
        {
        asked.push_back(aTableId);
        for (HalvorineCore::MapTableType table: m_tables)
            if (int(table) == aTableId)
                return &m_routeTable;
        return nullptr;
        }
    HalvorineCore::RouterType OnlineRouterType() const override { return m_online; }

    std::vector<int> asked;

    private:
    std::vector<HalvorineCore::MapTableType> m_tables;
    HalvorineCore::RouterType m_online;
    HalvorineCore::MemoryInputStream m_routeTable { nullptr, 0 };
    };

/** A map view over a data set whose main database is given. */
class RoutingView
    {
    public:
    explicit RoutingView(std::unique_ptr<HalvorineCore::CMapDataBase> aMain):
        engine(std::make_shared<HalvorineCore::FrameworkEngine>(std::make_shared<HalvorineCore::CEngine>())),
        dataSet(std::make_shared<HalvorineCore::FrameworkMapDataSet>(engine, std::move(aMain))),
        map(std::make_shared<HalvorineCore::CMap>(dataSet, 256, 256))
        {
        }

    void Add(std::unique_ptr<HalvorineCore::CMapDataBase> aDataBase) { dataSet->LoadMapData(std::move(aDataBase)); }

    std::shared_ptr<HalvorineCore::FrameworkEngine> engine;
    std::shared_ptr<HalvorineCore::FrameworkMapDataSet> dataSet;
    std::shared_ptr<HalvorineCore::CMap> map;
    };

} // namespace HalvorineTest
