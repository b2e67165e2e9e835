// Test support for labels: a view with a real font over a test database, with a style sheet given
// as text, and the compiled styles of its layers.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "graphics/text/engine.h"
#include "graphics/text/freetype_typeface.h"
#include "render/map.h"
#include "render_test_support.h"
#include "style/layer_style.h"
#include "style/map_style.h"
#include "support/test_database.h"

namespace HalvorineTest {

// Installed by the set-up script (fonts-dejavu-core).
inline const char KLabelFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/** An engine that reads fonts through FreeType, with DejaVu Sans loaded. */
inline std::shared_ptr<HalvorineCore::CEngine> NewLabelEngine()
    {
    using namespace HalvorineCore;
    auto engine = std::make_shared<CEngine>();
    engine->LoadTypefaceAccessor(std::make_unique<CFreeTypeAccessor>());
    engine->LoadTypefaceResource(String(KLabelFont));
    return engine;
    }

/** A view of aWidth by aHeight pixels with a real font over a test database, under a style sheet. */
struct TLabelFixture
    {
    TLabelFixture(const std::string& aSheet, int aWidth = 400, int aHeight = 300,
                  std::unique_ptr<TestDataBase> aDb = std::make_unique<TestDataBase>())
        {
        using namespace HalvorineCore;
        engine = NewLabelEngine();
        dataSet = NewDataSet(std::move(aDb), &db);
        map = std::make_unique<CMap>(dataSet, aWidth, aHeight, engine);
        SetStyleSheet(*map, aSheet);
        style = map->Style();
        }

    /** The object style of a conditional style of a layer. */
    const HalvorineCore::TObjectStyle& ObjectStyle(unsigned aLayer, unsigned aStyle = 0) const
        {
        return style->layers.at(aLayer)->conditionalStyles.at(aStyle)->style;
        }

    std::shared_ptr<HalvorineCore::CEngine> engine;
    TestDataBase* db = nullptr;
    std::shared_ptr<HalvorineCore::FrameworkMapDataSet> dataSet;
    std::unique_ptr<HalvorineCore::CMap> map;
    std::shared_ptr<HalvorineCore::CMapStyle> style;
    };

} // namespace HalvorineTest
