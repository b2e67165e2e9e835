// Layers, drawing options and icons through the framework: which switches mark the picture out of
// date and which observers hear of them, lengths with units, icons and the label up direction.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "framework/framework_map_support.h"
#include "geometry/tile.h"
#include "graphics/context/label_graphics_context.h"
#include "graphics/icons/icon_test_support.h"
#include "framework/operations_test_support.h"
#include "graphics/context/graphics_context.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "graphics/icons/icon_list.h"
#include "render/notice.h"
#include "style/draw_param.h"
#include "style/map_style.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// An OpsFramework over a test database with the layers "road" and "poi". Its 256-by-256 view uses
// a style sheet that draws only the road layer, as a 2-pixel red line. A CountingObserver counts
// the layer, view and style notices.
class FrameworkLayers: public ::testing::Test
    {
    protected:
    FrameworkLayers():
        framework(std::make_unique<TestDataBase>(std::vector<const char*> { "road", "poi" }), 256, 256,
                  "<HalvorineStyleSheet><layer name='road'><line width='2' fill='#ff0000'/></layer></HalvorineStyleSheet>"),
        observer(std::make_shared<CountingObserver>())
        {
        // The observer is added at construction, so every notice from the tests' switches is
        // counted from zero.
        framework.AddObserver(observer);
        }

    /** Whether the switch marked the picture out of date since the last call. */
    bool Changed()
        {
        const uint64_t count = framework.ChangeCount();
        // std::exchange stores the new count and returns the previous one, so each call compares
        // with the call before. The first call in a test only primes the stored count.
        return std::exchange(m_count, count) != count;
        }

    OpsFramework framework;
    std::shared_ptr<CountingObserver> observer;

    private:
    // The ChangeCount seen at the last Changed call. It is 0 until the first call.
    uint64_t m_count = 0;
    };

} // namespace

TEST_F(FrameworkLayers, SwitchesTellWhatTheyChanged)
    {
    Changed();
    EXPECT_TRUE(Redrawn(framework));
    const String road("road");
    // Enabling an already enabled layer must mark nothing out of date, redraw nothing and send no
    // layer notice.
    framework.EnableLayer(road, true);
    EXPECT_FALSE(Changed());
    EXPECT_FALSE(Redrawn(framework));
    EXPECT_EQ(observer->layer, 0);
    // Disabling marks the picture out of date and sends one layer notice, while "poi" stays
    // enabled. Disabling it again sends nothing.
    framework.EnableLayer(road, false);
    EXPECT_TRUE(Changed());
    EXPECT_EQ(observer->layer, 1);
    EXPECT_FALSE(framework.LayerIsEnabled(road));
    EXPECT_TRUE(framework.LayerIsEnabled(String("poi")));
    framework.EnableLayer(road, false);
    EXPECT_EQ(observer->layer, 1);
    framework.EnableLayer(road, true);
    EXPECT_TRUE(framework.LayerIsEnabled(road));
    EXPECT_TRUE(Changed());
    EXPECT_EQ(observer->layer, 2);

    // The internal setter disables "poi" without marking a change or notifying anyone.
    framework.SetDisabledLayersInternal({ String("poi") });
    EXPECT_FALSE(framework.LayerIsEnabled(String("poi")));
    EXPECT_FALSE(Changed());
    EXPECT_EQ(observer->layer, 2);

    // SetDraw3DBuildings returns the previous setting. The first call turns it on, counts as a
    // layer change and sends the third layer notice. The repeat is a no-op.
    EXPECT_FALSE(framework.SetDraw3DBuildings(true));
    EXPECT_TRUE(framework.Draw3DBuildings());
    EXPECT_TRUE(Changed());
    EXPECT_EQ(observer->layer, 3);
    EXPECT_TRUE(framework.SetDraw3DBuildings(true));
    EXPECT_FALSE(Changed());
    EXPECT_EQ(observer->layer, 3);

    // Background: the view observers hear of it.
    EXPECT_TRUE(framework.DrawBackground(true));
    // DrawBackground returns the previous setting and starts true. Turning it off is a change
    // heard by view observers. ClipBackgroundToMapBounds changes the picture but sends no view
    // notice.
    EXPECT_FALSE(Changed());
    EXPECT_TRUE(framework.DrawBackground(false));
    EXPECT_TRUE(Changed());
    EXPECT_EQ(observer->view, 1);
    EXPECT_FALSE(framework.ClipBackgroundToMapBounds(true));
    EXPECT_TRUE(Changed());
    EXPECT_TRUE(framework.ClipBackgroundToMapBounds(true));
    EXPECT_FALSE(Changed());
    EXPECT_EQ(observer->view, 1);

    // Options of the GL renderer: stored, nothing else.
    EXPECT_FALSE(framework.SetAnimateTransitions(true));
    EXPECT_TRUE(framework.AnimateTransitions());
    EXPECT_FALSE(framework.SetFixedLabels(true));
    EXPECT_TRUE(framework.SetFixedLabels(false));
    EXPECT_FALSE(framework.FixedLabels());
    // SetLabelFPS returns the previous rate, which starts at 2. After 0 it reports 1, after 60 it
    // reports 30, after NaN 1, and 12.5 is kept.
    EXPECT_EQ(framework.SetLabelFPS(0), 2);
    EXPECT_EQ(framework.SetLabelFPS(60), 1);
    EXPECT_EQ(framework.SetLabelFPS(std::numeric_limits<double>::quiet_NaN()), 30);
    EXPECT_EQ(framework.LabelFPS(), 1);
    EXPECT_EQ(framework.SetLabelFPS(12.5), 1);
    EXPECT_EQ(framework.LabelFPS(), 12.5);
    // SetTileOverSizeZoomLevels returns the previous value, which starts at 1. After 3 or -1 it
    // reports 1, and after 2 it reports 2.
    EXPECT_EQ(framework.SetTileOverSizeZoomLevels(3), 1u);
    EXPECT_EQ(framework.SetTileOverSizeZoomLevels(-1), 1u);
    EXPECT_EQ(framework.SetTileOverSizeZoomLevels(2), 1u);
    EXPECT_EQ(framework.SetTileOverSizeZoomLevels(0), 2u);
    // None of the renderer options marks a change or sends any notice.
    EXPECT_FALSE(Changed());
    EXPECT_EQ(observer->view, 1);
    EXPECT_EQ(observer->layer, 3);
    EXPECT_EQ(observer->style, 0);
    }

TEST_F(FrameworkLayers, LayersObjectsAndLengths)
    {
    uint64_t id = 0;
    // Inserting into "mine" creates that layer, and LayerNames must list all three in sorted
    // order. id is set back to 0 before the second insert.
    ASSERT_EQ(framework.InsertPointMapObject(0, String("mine"), 0, 0, CoordType::KMap, String(), FeatureInfo(), id, false), KErrorNone);
    ASSERT_EQ(framework.InsertPointMapObject(0, String("poi"), 0, 0, CoordType::KMap, String(), FeatureInfo(), id = 0, false), KErrorNone);
    EXPECT_EQ(framework.LayerNames(), (std::vector<String> { String("mine"), String("poi"), String("road") }));

    // result starts at 99, to prove that ObjectWouldBeDrawn writes KErrorNone. A line in "road" is
    // drawn by the sheet; a line in "poi" is not.
    Result result = 99;
    EXPECT_TRUE(framework.ObjectWouldBeDrawn(result, 0, MapObjectType::KLine, String("road"), FeatureInfo(), String()));
    EXPECT_EQ(result, KErrorNone);
    EXPECT_FALSE(framework.ObjectWouldBeDrawn(result, 0, MapObjectType::KLine, String("poi"), FeatureInfo(), String()));
    EXPECT_EQ(result, KErrorNone);

    // Lengths at 144 dots an inch (pixels of 0.5 points).
    struct TCase
        {
        double value;
        const char* unit;
        double pixels;
        };
    // At 144 dpi, 1 in is 144 pixels, as are 72 pt, 2.54 cm and 25.4 mm. One pica (12 pt) is 24
    // pixels. "px", an empty unit, null and the unknown "mmm" and "m" are all taken as pixels.
    const TCase cases[] = {
        { 1, "in", 144 }, { 72, "pt", 144 }, { 1, "pc", 24 }, { 2.54, "cm", 144 }, { 25.4, "mm", 144 },
        { 7, "px", 7 }, { 7, "", 7 }, { 7, nullptr, 7 }, { 7, "mmm", 7 }, { 7, "m", 7 },
    };
    for (const TCase& c: cases)
        EXPECT_DOUBLE_EQ(framework.Pixels(c.value, c.unit), c.pixels) << (c.unit ? c.unit : "null");
    EXPECT_EQ(framework.Pixels(1, "in"), framework.ResolutionDpi());

    EXPECT_FALSE(framework.Engine()->DrawingCancelled());
    framework.CancelDrawing();
    // CancelDrawing must set the engine's cancelled flag.
    EXPECT_TRUE(framework.Engine()->DrawingCancelled());

    // No notices: no notice image; a copyright line gives one, and draws into a context of the caller's.
    EXPECT_EQ(framework.NoticeBitmap().bitmap, nullptr);
    framework.Map().SetCopyrightNotice(String("Test data"));
    const PositionedBitmap notices = framework.NoticeBitmap();
    ASSERT_NE(notices.bitmap, nullptr);
    EXPECT_GT(notices.bitmap->Width(), 0);
    // The context is filled white, the notices are drawn into it, and the scan stops at the first
    // pixel that is not white.
    std::unique_ptr<GraphicsContext> context = framework.CreateGraphicsContext(256, 256);
    context->SetColor(Color(0xFFFFFFFF));
    context->DrawRect(Rect(0, 0, 256, 256));
    framework.DrawNotices(*context);
    const BitmapView& pixels = *context->Bitmap();
    bool drawn = false;
    for (int y = 0; y < 256 && !drawn; y++)
        for (int x = 0; x < 256 && !drawn; x++)
            drawn = Read32BitPixel(pixels.Data() + y * pixels.RowBytes() + 4 * x) != Color(0xFFFFFFFF);
    EXPECT_TRUE(drawn);
    EXPECT_NE(framework.Gc(), nullptr);
    // The framework's main database must be its data set's main database.
    EXPECT_EQ(framework.MainDb(), framework.DataSet().MainDb());
    }

TEST_F(FrameworkLayers, IconsAndTheLabelUpDirection)
    {
    Changed();
    const String png((std::string(HALVORINE_TEST_DATA) + "/images/rgba.png").c_str());
    // A missing icon name or file name is an invalid parameter. A missing file fails; a corrupt
    // PNG and a text file give their own format errors.
    EXPECT_EQ(framework.LoadIcon(png, String(), Point(), Point()), KErrorInvalidParameter);
    EXPECT_EQ(framework.LoadIcon(String(), String("pin"), Point(), Point()), KErrorInvalidParameter);
    EXPECT_NE(framework.LoadIcon(String("/nonexistent.png"), String("pin"), Point(), Point()), KErrorNone);
    const String corrupt((std::string(HALVORINE_TEST_DATA) + "/images/corrupt.png").c_str());
    EXPECT_EQ(framework.LoadIcon(corrupt, String("pin"), Point(), Point()), KErrorPngRead);
    const String text((std::string(HALVORINE_TEST_DATA) + "/images/expected.txt").c_str());
    EXPECT_EQ(framework.LoadIcon(text, String("pin"), Point(), Point()), KErrorUnknownDataFormat);
    // A JPEG cut short, and one whose frame asks for 60000 by 60000 pixels, are no icons.
    const String cut((std::string(HALVORINE_TEST_DATA) + "/images/truncated.jpg").c_str());
    EXPECT_EQ(framework.LoadIcon(cut, String("pin"), Point(), Point()), KErrorJpegRead);
    // In a JPEG frame header the two marker bytes are followed by a two-byte length and a one-byte
    // precision. Offset 5 therefore starts the big-endian height and width, and both are
    // overwritten.
    std::ifstream photo(std::string(HALVORINE_TEST_DATA) + "/images/rgb.jpg", std::ios::binary);
    std::string huge((std::istreambuf_iterator<char>(photo)), std::istreambuf_iterator<char>());
    const size_t frame = huge.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    huge.replace(frame + 5, 4, "\xEA\x60\xEA\x60");
    const HalvorineTest::TemporaryFile hugeFile(huge);
    EXPECT_EQ(framework.LoadIcon(String(hugeFile.Path().c_str()), String("pin"), Point(), Point()), KErrorJpegRead);
    // No failed load may mark a change, send a style notice or leave a "pin" icon registered.
    EXPECT_FALSE(Changed());
    EXPECT_EQ(observer->style, 0);
    EXPECT_EQ(framework.Map().CustomIcons()->Find(String("pin")), nullptr);

    // Each successful load marks a change and sends one style notice.
    ASSERT_EQ(framework.LoadIcon(png, String("pin"), Point(4, 8), Point(0, 0)), KErrorNone);
    EXPECT_TRUE(Changed());
    EXPECT_EQ(observer->style, 1);
    ASSERT_NE(framework.Map().CustomIcons()->Find(String("pin")), nullptr);
    const String jpeg((std::string(HALVORINE_TEST_DATA) + "/images/rgb.jpg").c_str());
    ASSERT_EQ(framework.LoadIcon(jpeg, String("photo"), Point(), Point()), KErrorNone);
    EXPECT_NE(framework.Map().CustomIcons()->Find(String("photo")), nullptr);
    EXPECT_EQ(observer->style, 2);
    // Priming and redrawing first means that unloading "pin" can be shown to mark no change,
    // trigger no redraw and send no style notice.
    Changed();
    EXPECT_TRUE(Redrawn(framework));
    framework.UnloadIcon(String("pin"));
    EXPECT_EQ(framework.Map().CustomIcons()->Find(String("pin")), nullptr);
    EXPECT_FALSE(Changed());
    EXPECT_FALSE(Redrawn(framework));
    EXPECT_EQ(observer->style, 2);

    EXPECT_EQ(framework.LabelUpAngle(), 0);
    // SetLabelUpAngle returns the previous angle. The up vector is (sin a, cos a), so 90 gives (1,
    // 0) and -45 gives x = -0.707, and the change is heard by view observers.
    EXPECT_EQ(framework.SetLabelUpAngle(90), 0);
    EXPECT_NEAR(framework.LabelUpVector().x, 1, 1e-12);
    EXPECT_NEAR(framework.LabelUpVector().y, 0, 1e-12);
    EXPECT_NEAR(framework.LabelUpAngle(), 90, 1e-12);
    EXPECT_TRUE(Changed());
    EXPECT_EQ(observer->view, 1);
    EXPECT_NEAR(framework.SetLabelUpAngle(-45), 90, 1e-12);
    EXPECT_NEAR(framework.LabelUpVector().x, -std::sqrt(0.5), 1e-12);
    // A zero vector has no direction, so the up vector falls back to (0, 1) and the angle to 0.
    ASSERT_EQ(framework.SetLabelUpVector(Point2<double>(0, 0)), KErrorNone);
    EXPECT_EQ(framework.LabelUpVector(), Point2<double>(0, 1));
    EXPECT_EQ(framework.LabelUpAngle(), 0);
    }

TEST_F(FrameworkLayers, LabelsAloneForALabelHandler)
    {
    ASSERT_EQ(framework.SetScaleDenominator(30000), KErrorNone);
    // These are the drawing options used for the labels pass. Holding them lets the test check
    // that the pass restores them.
    CMapDrawParam& param = *framework.DrawParamForTest();
    CLabelGraphicsContext& labels = *framework.Map().LabelGc();
    RecordingLabelHandler earlier;
    // The handler already on the label context must be back in place after drawing to another.
    labels.SetLabelHandler(&earlier);
    RecordingLabelHandler handler;
    ASSERT_EQ(framework.DrawLabelsToLabelHandler(handler), KErrorNone);
    // The options and the label context are as they were.
    EXPECT_TRUE(param.drawBackground);
    EXPECT_TRUE(param.clearBeforeDrawing);
    EXPECT_TRUE(param.drawMapObjects);
    EXPECT_EQ(labels.LabelHandler(), &earlier);
    // Labels are chosen for the whole zoom level.
    const double pixelSize = framework.Map().PixelSize();
    // The exclusion scale is the scale denominator of the whole zoom level nearest the view's
    // scale, so labels are chosen for that level.
    const double zoom = std::round(VectorTileZoomLevelFromScaleDenominator(framework.ScaleDenominatorInView(), pixelSize));
    EXPECT_EQ(framework.Map().ExclusionScale(), VectorTileScaleDenominatorFromZoomLevel(zoom, pixelSize));

    // A failing drawing puts them back too: the view's only sheet is no style sheet.
    param.drawBackground = false;
    const std::vector<std::shared_ptr<StyleSheetData>> broken { std::make_shared<StyleSheetData>("<x/>", 4) };
    // Setting "<x/>" as the style sheet is expected to throw. The later labels pass then fails,
    // yet must restore the options and the earlier handler.
    EXPECT_ANY_THROW(framework.Map().SetStyleSheetData(&broken, nullptr, nullptr, nullptr));
    EXPECT_NE(framework.DrawLabelsToLabelHandler(handler), KErrorNone);
    EXPECT_FALSE(param.drawBackground);
    EXPECT_TRUE(param.clearBeforeDrawing);
    EXPECT_TRUE(param.drawMapObjects);
    EXPECT_EQ(labels.LabelHandler(), &earlier);
    }
