#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/result.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "graphics/context/camera_view_context.h"
#include "graphics/icons/icon_test_support.h"
#include "render/map_painter.h"
#include "render/notice.h"
#include "render/notice_manager.h"
#include "notice_test_support.h"
#include "paint_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

std::shared_ptr<CMapDrawParam> Param(void (*aSet)(CMapDrawParam&))
    {
    auto param = std::make_shared<CMapDrawParam>();
    aSet(*param);
    return param;
    }

/** Every pixel of the context is the colour. */
::testing::AssertionResult AllPixels(const PaintFixture& aFixture, uint32_t aRgba)
    {
    const Bitmap& bitmap = *aFixture.gc->Bitmap();
    for (int y = 0; y < bitmap.Height(); y++)
        for (int x = 0; x < bitmap.Width(); x++)
            if (aFixture.Pixel(x, y) != aRgba)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << aFixture.Pixel(x, y);
    return ::testing::AssertionSuccess();
    }

/** Fills the fixture's context with green, as a drawing before would have left it. */
void Prefill(PaintFixture& aFixture)
    {
    aFixture.gc->SetColor(0xFF00FF00);
    aFixture.gc->DrawRect(aFixture.gc->Bounds());
    }

} // namespace

TEST(MapPainter, Backgrounds)
    {
    struct Case
        {
        const char* sheetAttributes;
        void (*param)(CMapDrawParam&);
        uint32_t expected;
        };
    const Case cases[] =
        {
        // The border paint wins over the background, which shows only where the border is transparent.
        { "", nullptr, 0xD3D3D3FF },
        { " border='none'", nullptr, 0xADD8E6FF },
        { " border='#0000'", nullptr, 0xADD8E6FF },
        // A translucent background goes over a cleared context.
        { " border='none' background='#ff000080'", nullptr, 0x80000080 },
        // Nothing to fill: cleared, or left alone when the parameters say so.
        { " border='none' background='none'", nullptr, 0 },
        { " border='none' background='none'", [](CMapDrawParam& p) { p.clearBeforeDrawing = false; }, KGreenPixel },
        { "", [](CMapDrawParam& p) { p.drawBackground = false; }, 0 },
        // Without map objects there is no background either, but the context is still cleared.
        { "", [](CMapDrawParam& p) { p.drawMapObjects = false; }, 0 },
        { "", [](CMapDrawParam& p) { p.drawMapObjects = false; p.clearBeforeDrawing = false; }, KGreenPixel },
        };
    for (const Case& c: cases)
        {
        PaintFixture fixture(std::string("<HalvorineStyleSheet") + c.sheetAttributes + "/>");
        Prefill(fixture);
        fixture.Draw(c.param ? Param(c.param) : nullptr);
        EXPECT_TRUE(AllPixels(fixture, c.expected)) << c.sheetAttributes;
        }
    }

TEST(MapPainter, BackgroundClippedToTheMap)
    {
    PaintFixture fixture("<HalvorineStyleSheet/>");
    const auto clipped = Param([](CMapDrawParam& p) { p.clipBackgroundToMapBounds = true; });
    // The whole view lies inside the map.
    fixture.Draw(clipped);
    EXPECT_TRUE(AllPixels(fixture, 0xD3D3D3FF));

    // Half the view lies west of the map: only the east half is filled, after clearing.
    const RectFP extent = fixture.map->MapExtent();
    fixture.map->SetViewCenter(Point2<double>(extent.min.x, (extent.min.y + extent.max.y) / 2), CoordType::KMap, Point2<double>(),
                               false, nullptr);
    Prefill(fixture);
    fixture.Draw(clipped);
    EXPECT_EQ(fixture.Pixel(10, 30), 0u);
    EXPECT_EQ(fixture.Pixel(31, 30), 0u);
    EXPECT_EQ(fixture.Pixel(32, 30), 0xD3D3D3FFu);
    EXPECT_EQ(fixture.Pixel(63, 63), 0xD3D3D3FFu);
    }

TEST(MapPainter, EmptyViewsDrawNothing)
    {
    PaintFixture fixture("<HalvorineStyleSheet/>");
    fixture.map->SetLegend(std::make_shared<BlockLegend>(4, 4, Color(0xFF0000FF)), NoticePosition(NoticeAnchor::TopLeft), TLegendType::KLegend);
    fixture.map->DrawNoticesAutomatically(true);
    auto empty = std::make_unique<CMap>(fixture.dataSet, 0, 64);
    SetStyleSheet(*empty, "<HalvorineStyleSheet/>");
    empty->CopyNoticeManager(*fixture.map);
    Prefill(fixture);
    empty->Draw(*fixture.gc, nullptr);
    EXPECT_TRUE(AllPixels(fixture, KGreenPixel));

    // A clip outside the context leaves nothing to draw into either.
    fixture.gc->SetClip(Rect(100, 100, 200, 200));
    fixture.Draw();
    EXPECT_TRUE(AllPixels(fixture, KGreenPixel));
    // Without a context nothing is drawn and nothing fails.
    CMapPainter::Draw(*fixture.map, nullptr, nullptr);
    }

TEST(MapPainter, NoticesComeLast)
    {
    const std::string sheet = Sheet("<layer name='area'><shape fill='blue'/></layer>");
    PaintFixture fixture(sheet);
    fixture.Polygon("area", { { 0, 0 }, { 64, 0 }, { 64, 64 }, { 0, 64 } });
    fixture.map->SetLegend(std::make_shared<BlockLegend>(10, 6, Color(0xFF0000FF)),
                           NoticePosition(NoticeAnchor::TopLeft, 0, "px", 2, "px", 3, "px"), TLegendType::KLegend);
    // Not drawn with the map until asked for.
    fixture.Draw();
    EXPECT_EQ(fixture.Pixel(5, 5), KBluePixel);

    fixture.map->DrawNoticesAutomatically(true);
    fixture.Draw();
    EXPECT_EQ(fixture.Pixel(2, 3), KRedPixel);
    EXPECT_EQ(fixture.Pixel(11, 8), KRedPixel);
    EXPECT_EQ(fixture.Pixel(12, 8), KBluePixel);
    EXPECT_EQ(fixture.Pixel(1, 3), KBluePixel);

    // With a label handler they go to it instead.
    RecordingLabelHandler handler;
    fixture.map->LabelGc()->SetLabelHandler(&handler);
    fixture.Draw();
    fixture.map->LabelGc()->SetLabelHandler(nullptr);
    EXPECT_EQ(fixture.Pixel(5, 5), KBluePixel);
    ASSERT_EQ(handler.bitmaps.size(), 1u);
    EXPECT_EQ(handler.places[0], Point(2, 3));
    EXPECT_EQ(handler.bitmaps[0].Width(), 10);

    fixture.map->EnableLegend(false);
    fixture.Draw();
    EXPECT_EQ(fixture.Pixel(5, 5), KBluePixel);

    // Through a context drawing in perspective they stay where they are in the view.
    fixture.map->EnableLegend(true);
    CameraParam camera;
    camera.position = Point3<double>(32, 96, 40);
    camera.declination = 40;
    camera.fieldOfView = 60;
    camera.viewRect = RectFP(0, 0, 64, 64);
    CPerspectiveGraphicsContext perspective(*fixture.gc, TPerspectiveTransform(camera));
    fixture.gc->Clear();
    fixture.map->Draw(perspective, nullptr);
    EXPECT_EQ(fixture.Pixel(2, 3), KRedPixel);
    EXPECT_EQ(fixture.Pixel(11, 8), KRedPixel);
    EXPECT_TRUE(perspective.EnableTransform(true));
    }

TEST(MapPainter, LayerGroupsDrawTheirLinesOverAllTheirPolygons)
    {
    // A blue road of the first layer across a red area of the second.
    const std::string layers = "<layer name='road'><line width='6' fill='blue'/></layer><layer name='area'><shape fill='red'/></layer>";
    for (const bool grouped: { false, true })
        {
        PaintFixture fixture(Sheet(grouped ? "<layerGroup>" + layers + "</layerGroup>" : layers));
        fixture.Line("road", { { 0, 32 }, { 64, 32 } });
        fixture.Polygon("area", { { 16, 16 }, { 48, 16 }, { 48, 48 }, { 16, 48 } });
        fixture.Draw();
        EXPECT_EQ(fixture.Pixel(32, 32), grouped ? KBluePixel : KRedPixel) << grouped;
        EXPECT_EQ(fixture.Pixel(8, 32), KBluePixel);
        EXPECT_EQ(fixture.Pixel(32, 20), KRedPixel);
        }
    }

TEST(MapPainter, TheFirstRoadLayerSplitsAGroup)
    {
    // One group: a line layer, then a road layer with an area. The road layer starts the second
    // piece of the run, so the first layer's line is drawn before the area and lies under it.
    PaintFixture fixture(Sheet("<layerGroup><layer name='path'><line width='6' fill='blue'/></layer>"
                               "<layer name='area' road='yes'><shape fill='red'/></layer></layerGroup>"));
    EXPECT_EQ(fixture.map->Style()->firstRoadLayer, 1);
    fixture.Line("path", { { 0, 32 }, { 64, 32 } });
    fixture.Polygon("area", { { 16, 16 }, { 48, 16 }, { 48, 48 }, { 16, 48 } });
    fixture.Draw();
    EXPECT_EQ(fixture.Pixel(32, 32), KRedPixel);
    EXPECT_EQ(fixture.Pixel(8, 32), KBluePixel);
    }

TEST(MapPainter, HigherLevelsAreDrawnLater)
    {
    PaintFixture fixture(Sheet("<layer name='area'><shape fill='red'/></layer><layer name='road'><line width='6' fill='blue'/></layer>"));
    // A level 1 area over a level 0 road of a later layer.
    fixture.Polygon("area", { { 16, 16 }, { 48, 16 }, { 48, 48 }, { 16, 48 } }, LevelInfo(1));
    fixture.Line("road", { { 0, 32 }, { 64, 32 } });
    fixture.Draw();
    EXPECT_EQ(fixture.Pixel(32, 32), KRedPixel);
    EXPECT_EQ(fixture.Pixel(8, 32), KBluePixel);
    }

namespace {

/** A test database that asks the engine to cancel the drawing while its objects are loaded. */
class CancellingDataBase: public TestDataBase
    {
    public:
    void LoadObjects(MapObjectCallback aCallback, const MultiLayerDataParam& aParam, const std::set<String>* aDisabled,
                     std::shared_ptr<MapObjectArena> aArena) override
        {
        TestDataBase::LoadObjects(std::move(aCallback), aParam, aDisabled, std::move(aArena));
        if (engine)
            engine->SetDrawingCancelled(true);
        }

    std::shared_ptr<CEngine> engine;
    };

} // namespace

TEST(MapPainter, CancellingEndsTheDrawingAtTheNextObject)
    {
    auto owned = std::make_unique<CancellingDataBase>();
    CancellingDataBase* db = owned.get();
    db->SetExtent(Rect(0, 0, 100000, 100000));
    db->Add(NewObject(MapObjectType::KPolygon, "area", 1, { Point(0, 0), Point(100000, 0), Point(100000, 100000), Point(0, 100000) }));
    auto dataSet = NewDataSet(std::move(owned));
    auto map = NewView(dataSet, 32, 32, Sheet("<layer name='area'><shape fill='red'/></layer>"));
    C32BitColorBitmapGraphicsContext gc(map->Engine(), 32, 32);

    // A request made before the drawing starts is forgotten.
    map->Engine()->SetDrawingCancelled(true);
    map->Draw(gc, nullptr);
    EXPECT_EQ(Rgba(*gc.Bitmap(), 16, 16), KRedPixel);

    db->engine = map->Engine();
    gc.Clear();
    try
        {
        map->Draw(gc, nullptr);
        ADD_FAILURE() << "not cancelled";
        }
    catch (const Result& r)
        {
        EXPECT_EQ(uint32_t(r), KErrorInterrupted);
        }
    // The background was drawn, the area was not.
    EXPECT_EQ(Rgba(*gc.Bitmap(), 16, 16), 0u);
    }

namespace {

/** Hands out its objects, array objects among them, whatever the query, with the user data they carry. */
class ImageDataBase: public TestDataBase
    {
    public:
    void LoadObjects(MapObjectCallback aCallback, const MultiLayerDataParam&, const std::set<String>*, std::shared_ptr<MapObjectArena>) override
        {
        for (std::unique_ptr<MapObject>& object: objects)
            if (object && !aCallback(std::move(object)))
                return;
        }

    std::vector<std::unique_ptr<MapObject>> objects;
    };

} // namespace

TEST(MapPainter, ImagesOfImageLayersShowOverTheBackground)
    {
    // An 8-bit image drawn in the style's fill is a texture, and textures leave pixels of the
    // background colour alone, except in image layers ("image" and its sublayers).
    struct Case { const char* layer; uint32_t expected; };
    const Case cases[] = { { "image/relief", KRedPixel }, { "image", KRedPixel }, { "imagery", 0xADD8E6FF } };
    for (const Case& c: cases)
        {
        auto owned = std::make_unique<ImageDataBase>();
        ImageDataBase* db = owned.get();
        db->SetExtent(Rect(0, 0, 100000, 100000));
        auto dataSet = NewDataSet(std::move(owned));
        auto map = NewView(dataSet, 32, 32, std::string("<HalvorineStyleSheet border='none'><layer name='") + c.layer + "'><shape fill='red'/></layer></HalvorineStyleSheet>");

        auto image = NewArrayMapObject(RefCountedString(c.layer), WebMercator(), 1, UserData());
        image->WritableBitmap() = Bitmap(K8BitMonoBitmap, 4, 4, 0, nullptr);
        std::fill(image->WritableBitmap().Data(), image->WritableBitmap().Data() + 4 * image->WritableBitmap().RowBytes(), 255);
        // Raster pixels 4 display pixels wide from (8, 8): raster to display pixels, to 64ths, to the map.
        AffineTransform transform(4, 0, 0, 4, 8, 8);
        transform.Concat(AffineTransform(64, 0, 0, 64, 0, 0));
        transform.Concat(map->MapTransform().InverseTransform());
        image->WritableBitmapTransform() = transform;
        db->objects.push_back(std::move(image));

        C32BitColorBitmapGraphicsContext gc(map->Engine(), 32, 32);
        map->Draw(gc, nullptr);
        EXPECT_EQ(Rgba(*gc.Bitmap(), 12, 12), c.expected) << c.layer;
        EXPECT_EQ(Rgba(*gc.Bitmap(), 4, 4), 0xADD8E6FFu) << c.layer;
        EXPECT_EQ(Rgba(*gc.Bitmap(), 25, 25), 0xADD8E6FFu) << c.layer;
        }
    }
