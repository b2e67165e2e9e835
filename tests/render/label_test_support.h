// Test support for labels: a view with a real font over a test database, with a style sheet given
// as text, and the compiled styles of its layers.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "graphics/text/engine.h"
#include "graphics/text/freetype_typeface.h"
#include "graphics/icons/icon_test_support.h"
#include "graphics/paint/bitmap.h"
#include "render/map.h"
#include "paint_test_support.h"
#include "render_test_support.h"
#include "style/layer_style.h"
#include "style/map_style.h"
#include "support/test_database.h"

namespace HalvorineTest {

// Installed by the set-up script (fonts-dejavu-core).
inline const char KLabelFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/** Lets the engine read fonts through FreeType and loads DejaVu Sans. */
inline void LoadLabelFont(HalvorineCore::CEngine& aEngine)
    {
    using namespace HalvorineCore;
    aEngine.LoadTypefaceAccessor(std::make_unique<CFreeTypeAccessor>());
    aEngine.LoadTypefaceResource(String(KLabelFont));
    }

/** An engine that reads fonts through FreeType, with DejaVu Sans loaded. */
inline std::shared_ptr<HalvorineCore::CEngine> NewLabelEngine()
    {
    auto engine = std::make_shared<HalvorineCore::CEngine>();
    LoadLabelFont(*engine);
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
        dataSet = NewDataSet(std::move(aDb), &db, engine);
        map = std::make_unique<CMap>(dataSet, aWidth, aHeight);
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

/** A label as a label handler receives it: its image and where its top-left pixel goes. */
struct TLabelImage
    {
    HalvorineCore::Bitmap bitmap;
    HalvorineCore::Point topLeft;
    };

/**
A painter fixture whose engine has a real font: objects are given in display pixels, and the
labels of a drawing can be collected through a label handler, one image each with its place.
*/
class LabelPaintFixture: public PaintFixture
    {
    public:
    explicit LabelPaintFixture(const std::string& aSheet, int aWidth = 400, int aHeight = 300): PaintFixture(aSheet, aWidth, aHeight)
        {
        LoadLabelFont(*map->Engine());
        }

    /** A point object at the pixel. */
    HalvorineCore::MapObject& AddPoint(const char* aLayer, const HalvorineCore::Point2<double>& aPixel, const char* aLabel)
        {
        return Labelled(Add(HalvorineCore::MapObjectType::KPoint, aLayer, { aPixel }), aLabel);
        }
    static HalvorineCore::MapObject& Labelled(HalvorineCore::MapObject& aObject, const char* aLabel)
        {
        static_cast<HalvorineCore::CBasicMapObject&>(aObject).SetLabel(HalvorineCore::String(aLabel));
        return aObject;
        }

    /** Draws with a handler that records the labels instead of drawing them, and returns what it was given. */
    std::vector<TLabelImage> DrawToHandler(std::shared_ptr<HalvorineCore::CMapDrawParam> aParam = nullptr)
        {
        RecordingLabelHandler handler;
        map->LabelGc()->SetLabelHandler(&handler);
        try
            {
            Draw(std::move(aParam));
            }
        catch (...)
            {
            map->LabelGc()->SetLabelHandler(nullptr);
            throw;
            }
        map->LabelGc()->SetLabelHandler(nullptr);
        std::vector<TLabelImage> images;
        for (size_t i = 0; i < handler.bitmaps.size(); i++)
            images.push_back(TLabelImage { std::move(handler.bitmaps[i]), handler.places[i] });
        return images;
        }
    };

/** The pixels an image covers. */
inline HalvorineCore::Rect Area(const TLabelImage& aImage)
    {
    return HalvorineCore::Rect(aImage.topLeft.x, aImage.topLeft.y, aImage.topLeft.x + aImage.bitmap.Width(),
                               aImage.topLeft.y + aImage.bitmap.Height());
    }

} // namespace HalvorineTest
