// Test support for the map view and the map store: data sets over a test database and views with
// style sheets given as text.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/stream.h"
#include "framework/framework_engine.h"
#include "geometry/projection.h"
#include "graphics/text/engine.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "style/map_style.h"
#include "support/test_database.h"

namespace HalvorineTest {

/**
A data set whose main map is the database, with the in-memory map second; aMain is kept for the
test to read. Its views draw with aEngine, or with an engine without fonts when that is null.
*/
inline std::shared_ptr<HalvorineCore::FrameworkMapDataSet> NewDataSet(std::unique_ptr<TestDataBase> aMainDb, TestDataBase** aMain = nullptr,
                                                                      std::shared_ptr<HalvorineCore::CEngine> aEngine = nullptr)
    {
    using namespace HalvorineCore;
    if (aMain)
        *aMain = aMainDb.get();
    auto engine = std::make_shared<FrameworkEngine>(aEngine ? std::move(aEngine) : std::make_shared<CEngine>());
    return std::make_shared<FrameworkMapDataSet>(std::move(engine), std::move(aMainDb));
    }

/** A main map in the projection covering the extent (map coordinates). */
inline std::unique_ptr<TestDataBase> NewMainDb(std::shared_ptr<HalvorineCore::Projection> aProjection, const HalvorineCore::Rect& aExtent)
    {
    auto db = std::make_unique<TestDataBase>();
    db->SetProjection(std::move(aProjection));
    db->SetExtent(aExtent);
    return db;
    }

/** The sheet as the view's only style sheet. */
inline void SetStyleSheet(HalvorineCore::CMap& aMap, const std::string& aSheet)
    {
    using namespace HalvorineCore;
    const std::vector<std::shared_ptr<StyleSheetData>> sheets { std::make_shared<StyleSheetData>(aSheet.data(), unsigned(aSheet.size())) };
    aMap.SetStyleSheetData(&sheets, nullptr, nullptr, nullptr);
    }

/** A view of the data set with the style sheet. */
inline std::unique_ptr<HalvorineCore::CMap> NewView(std::shared_ptr<HalvorineCore::FrameworkMapDataSet> aDataSet, int aWidth, int aHeight,
                                                    const std::string& aSheet = "<HalvorineStyleSheet/>")
    {
    auto map = std::make_unique<HalvorineCore::CMap>(std::move(aDataSet), aWidth, aHeight);
    SetStyleSheet(*map, aSheet);
    return map;
    }

} // namespace HalvorineTest
