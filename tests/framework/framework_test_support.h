// Test support for the framework's parts: a framework over an empty test map with its engine
// (the built-in font), a view of a given size and its graphics state.
#pragma once

#include <memory>

#include "core/stream.h"
#include "framework/framework.h"
#include "framework/framework_engine.h"
#include "framework/framework_graphics.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "support/test_database.h"

namespace HalvorineTest {

class ViewFramework final: public HalvorineCore::Framework
    {
    public:
    ViewFramework(int aWidth, int aHeight, std::unique_ptr<HalvorineCore::CMapDataBase> aMap = std::make_unique<TestDataBase>())
        {
        using namespace HalvorineCore;
        m_framework_engine = std::make_shared<FrameworkEngine>(String());
        m_map_data_set = std::make_shared<FrameworkMapDataSet>(m_framework_engine, std::move(aMap));
        m_map = std::make_shared<CMap>(m_map_data_set, aWidth, aHeight);
        m_graphics = std::make_unique<FrameworkGraphics>(*this, aWidth, aHeight);
        }

    void HandleMapChange(const HalvorineCore::MapChange&) override { }

    HalvorineCore::FrameworkGraphics& Graphics() { return *m_graphics; }
    HalvorineCore::CMap& Map() { return *m_map; }
    HalvorineCore::FrameworkEngine& Engine() { return *m_framework_engine; }
    };

} // namespace HalvorineTest
