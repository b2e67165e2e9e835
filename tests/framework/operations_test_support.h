// Test support for the framework's operations: a framework over a given main map, with the
// in-memory map second, an object editor, the built-in font and a style sheet given as text.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "core/string.h"
#include "framework/framework.h"
#include "framework/framework_engine.h"
#include "framework/framework_graphics.h"
#include "graphics/context/camera_view_context.h"
#include "geometry/projection.h"
#include "mapdata/database/map_object_editor.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/exchange/exchange_test_support.h"
#include "render/map.h"
#include "style/draw_param.h"
#include "style/map_style.h"
#include "support/run_tool.h"
#include "support/test_database.h"
#include "support/test_files.h"
#include "support/world_map.h"

namespace HalvorineTest {

/** The ground of the view tests: a square of 4,000 km around the origin of Web Mercator, in map coordinates. */
constexpr int32_t KHalfExtent = 2000000 * 32;

inline std::unique_ptr<TestDataBase> NewSquareMainMap()
    {
    auto db = std::make_unique<TestDataBase>();
    db->SetExtent(HalvorineCore::Rect(-KHalfExtent, -KHalfExtent, KHalfExtent, KHalfExtent));
    return db;
    }

/** Moves on with every change of a framework that the picture must show. */
inline uint64_t ChangeCountOf(const HalvorineCore::Framework& aFramework)
    {
    class TPeek: public HalvorineCore::Framework
        {
        public:
        static uint64_t Of(const Framework& aOther) { return (aOther.*&TPeek::m_map_change_count).load(); }
        };
    return TPeek::Of(aFramework);
    }

/**
A framework made by creation over a data set whose main map is the given database, with the
in-memory map second, the built-in font and the style sheet.
*/
class OpsFramework: public HalvorineCore::Framework
    {
    public:
    explicit OpsFramework(std::unique_ptr<HalvorineCore::CMapDataBase> aMainDb = NewSquareMainMap(), int aWidth = 256, int aHeight = 256,
                          const std::string& aStyleSheet = "<HalvorineStyleSheet/>")
        {
        using namespace HalvorineCore;
        auto engine = std::make_shared<FrameworkEngine>(String());
        auto dataSet = std::make_shared<FrameworkMapDataSet>(engine, std::move(aMainDb));
        Param param;
        param.viewWidth = aWidth;
        param.viewHeight = aHeight;
        param.styleSheetText = aStyleSheet;
        EXPECT_EQ(Construct(param, std::move(engine), std::move(dataSet), nullptr, nullptr, nullptr), KErrorNone);
        }

    /** Moves on with every change that the picture must show. */
    uint64_t ChangeCount() const { return ChangeCountOf(*this); }
    HalvorineCore::CMap& Map() { return *m_map; }
    HalvorineCore::FrameworkGraphics& Graphics() { return *m_graphics; }
    HalvorineCore::FrameworkMapDataSet& DataSet() { return *m_map_data_set; }
    const HalvorineCore::GeneralGeometry<HalvorineCore::OutlinePointFP>& ViewLimits() const { return m_view_limits; }
    const HalvorineCore::CMapObjectEditor* EditorForTest() const { return m_object_editor.get(); }
    void DropEditor() { m_object_editor.reset(); }
    HalvorineCore::CMapDrawParam* DrawParamForTest() { return m_draw_param.get(); }
    /**
    A navigator observed by this framework, as the first routing call would make it, but routing
    on the framework's own map: the test database has no copy for another thread.
    */
    HalvorineCore::CNavigator& MakeNavigator()
        {
        m_navigator = std::make_unique<HalvorineCore::CNavigator>(m_map, m_map, m_preferred_router_type);
        m_navigator->SetObserver(&NavigatorObserver());
        return *m_navigator;
        }
    /** Perspective on or off with the default camera. */
    void SetPerspective(bool aOn)
        {
        m_graphics->m_perspective = aOn;
        m_graphics->m_perspective_gc.reset();
        }
    };

/** Whether MapBitmap drew; the test fails when it cannot. */
inline bool Redrawn(HalvorineCore::Framework& aFramework)
    {
    HalvorineCore::Result result = HalvorineCore::KErrorNone;
    bool redrawn = false;
    EXPECT_NE(aFramework.MapBitmap(result, &redrawn), nullptr);
    EXPECT_EQ(result, HalvorineCore::KErrorNone);
    return redrawn;
    }

/** The view's centre in map coordinates. */
inline HalvorineCore::Point2<double> ViewCentre(HalvorineCore::Framework& aFramework)
    {
    HalvorineCore::RectFP view;
    EXPECT_EQ(aFramework.GetView(view, HalvorineCore::CoordType::KMap), HalvorineCore::KErrorNone);
    return HalvorineCore::Point2<double>((view.min.x + view.max.x) / 2, (view.min.y + view.max.y) / 2);
    }

/** The object of the layer labelled aLabel, given in UTF-16; null when there is none. */
inline std::unique_ptr<HalvorineCore::MapObject> FindObject(HalvorineCore::CMapDataBase& aMap, const char* aLayer, const char16_t* aLabel)
    {
    using namespace HalvorineCore;
    const String label(aLabel);
    for (std::unique_ptr<MapObject>& object: AllObjects(aMap))
        if (*object->LayerName() == aLayer && object->Label() == label)
            return std::move(object);
    return nullptr;
    }

} // namespace HalvorineTest
