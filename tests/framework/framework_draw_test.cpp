/*
 * Tests how a framework draws its map bitmap: it draws only after a change, shows the file's
 * objects under its style sheet, falls back to the border or background colour under an empty
 * sheet, and writes the bitmap only as PNG. InterruptedDataBase runs a callback each time a
 * drawing asks it for a data context, which lets a test mark the map undrawn while the drawing is
 * still running. InterruptedFramework builds a framework directly over that database, with its own
 * engine and data set, so a test can reach the database while the framework draws.
 */
#include "framework/framework.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/file.h"
#include "framework/framework_map_support.h"
#include "graphics/paint/bitmap.h"
#include "support/pixels.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** Whether every pixel has the colour. */
bool Uniform(const BitmapView& aBitmap, Color aColor)
    {
    // Returns false at the first pixel that differs; a bitmap with no pixels counts as uniform.
    for (int y = 0; y < aBitmap.Height(); y++)
        for (int x = 0; x < aBitmap.Width(); x++)
            if (PixelAt(aBitmap, x, y) != aColor)
                return false;
    return true;
    }

/** A database whose searches run a function first: a change that comes while the map is drawn, say. */
class InterruptedDataBase: public TestDataBase
    {
    public:
    // One land triangle reaching 100000 units from the origin, under the land layer of the style
    // sheet.
    InterruptedDataBase(): TestDataBase({ "land" })
        {
        Add(NewObject(MapObjectType::KPolygon, "land", 1, { { -100000, -100000 }, { 100000, -100000 }, { 100000, 100000 } }));
        }
    std::unique_ptr<CMapDataContext> NewContext() override
        {
        // Runs the hook before the context is made, so a drawing that searches the data triggers
        // it mid-drawing.
        if (onSearch)
            onSearch();
        return TestDataBase::NewContext();
        }

    std::function<void()> onSearch;
    };

/** A framework over one InterruptedDataBase. */
class InterruptedFramework: public OpenFramework
    {
    public:
    InterruptedFramework()
        {
        auto dataBase = std::make_unique<InterruptedDataBase>();
        // The raw pointer is taken before ownership moves into the data set; it stays valid for as
        // long as the framework keeps that data set.
        db = dataBase.get();
        auto engine = std::make_shared<FrameworkEngine>(String());
        auto dataSet = std::make_shared<FrameworkMapDataSet>(engine, std::move(dataBase));
        Param param;
        param.styleSheetText = KLandAndRoad;
        // The failure is recorded but construction still goes on, and later steps in the test then
        // fail on their own.
        EXPECT_EQ(Construct(param, engine, dataSet, nullptr, nullptr, nullptr), KErrorNone);
        }

    InterruptedDataBase* db;
    };

class FrameworkDrawing: public ::testing::Test
    {
    protected:
    const std::string folder = TemporaryDirectory("framework_drawing");
    // Declared after folder so the folder exists before the map is written into it.
    const std::string mapFile = WriteTestMap(folder);
    };

} // namespace

TEST_F(FrameworkDrawing, DrawsOnlyWhenSomethingChangedSinceTheLastDrawing)
    {
    std::unique_ptr<OpenFramework> framework = NewOpenFramework(mapFile, KLandAndRoad, 200, 100);
    ASSERT_NE(framework, nullptr);
    Result result = 99;
    bool redrawn = false;
    // The first call draws; later calls with no change return the same bitmap object with redrawn
    // false, and the overload without the flag returns it too.
    const BitmapView* bitmap = framework->MapBitmap(result, &redrawn);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(result, KErrorNone);
    EXPECT_TRUE(redrawn);
    EXPECT_EQ(bitmap->Width(), 200);
    EXPECT_EQ(bitmap->Height(), 100);
    EXPECT_EQ(framework->MapBitmap(result, &redrawn), bitmap);
    EXPECT_FALSE(redrawn);
    EXPECT_EQ(framework->MapBitmap(result), bitmap);

    // Every kind of change draws again once.
    const std::vector<std::function<void()>> changes =
        {
        [&] { EXPECT_EQ(framework->SetResolutionDpi(96), KErrorNone); },
        [&] { EXPECT_EQ(framework->LoadFont(String("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")), KErrorNone); },
        [&] { EXPECT_EQ(framework->SetScaleDenominator(framework->ScaleDenominator() / 2), KErrorNone); },
        [&] { framework->EnableLayer(String("road"), false); },
        [&] { EXPECT_EQ(framework->LoadMap(String(WriteTestMap(folder, "second.hvsql").c_str()), nullptr, FilePolicy::KCached), KErrorNone); },
        };
    // After each change exactly one call redraws, into the same bitmap object, and the call after
    // that draws nothing.
    for (size_t i = 0; i < changes.size(); i++)
        {
        changes[i]();
        EXPECT_EQ(framework->MapBitmap(result, &redrawn), bitmap);
        EXPECT_TRUE(redrawn) << i;
        framework->MapBitmap(result, &redrawn);
        EXPECT_FALSE(redrawn) << i;
        }
    }

TEST_F(FrameworkDrawing, DrawsTheMapOfTheFileUnderItsStyleSheet)
    {
    std::unique_ptr<OpenFramework> framework = NewOpenFramework(mapFile, KLandAndRoad, 400, 400);
    ASSERT_NE(framework, nullptr);
    // The whole map fills the view: the square of land with the road across its middle third.
    Result result = KErrorNone;
    const BitmapView* bitmap = framework->MapBitmap(result);
    ASSERT_NE(bitmap, nullptr) << result;
    // At 400 by 400 the map fills the view: row 100 is land above the road, row 200 is on the
    // road, and x 40 at row 200 is land beside it.
    EXPECT_EQ(PixelAt(*bitmap, 200, 100), Color(0xFF00FF00));
    EXPECT_EQ(PixelAt(*bitmap, 200, 200), Color(0xFF0000FF));
    EXPECT_EQ(PixelAt(*bitmap, 40, 200), Color(0xFF00FF00));
    // Zoomed out, the sea shows round the land.
    ASSERT_EQ(framework->SetScaleDenominator(framework->ScaleDenominator() * 4), KErrorNone);
    bitmap = framework->MapBitmap(result);
    ASSERT_NE(bitmap, nullptr) << result;
    EXPECT_EQ(PixelAt(*bitmap, 10, 10), Color(0xFFFF0000));
    EXPECT_EQ(PixelAt(*bitmap, 200, 180), Color(0xFF00FF00));
    }

TEST_F(FrameworkDrawing, AnEmptyStyleSheetLeavesTheBorderPaintAndNoBorderTheBackground)
    {
    std::unique_ptr<OpenFramework> plain = NewOpenFramework(mapFile, "", 64, 48);
    ASSERT_NE(plain, nullptr);
    Result result = KErrorNone;
    const BitmapView* bitmap = plain->MapBitmap(result);
    ASSERT_NE(bitmap, nullptr) << result;
    // An empty sheet still draws the border paint over every pixel.
    EXPECT_TRUE(Uniform(*bitmap, Color(0xFFD3D3D3)));

    std::unique_ptr<OpenFramework> noBorder = NewOpenFramework(mapFile, "<HalvorineStyleSheet border='none'/>", 64, 48);
    ASSERT_NE(noBorder, nullptr);
    bitmap = noBorder->MapBitmap(result);
    ASSERT_NE(bitmap, nullptr) << result;
    // With the border turned off the whole bitmap is the background colour.
    EXPECT_TRUE(Uniform(*bitmap, Color(0xFFE6D8AD)));
    }

TEST_F(FrameworkDrawing, AChangeMadeWhileTheMapIsDrawnIsDrawnNextTime)
    {
    // The change a loader thread would report while the drawing runs.
    InterruptedFramework framework;
    // The hook clears itself first so it fires only once; marking the map undrawn during the first
    // drawing forces the second call to redraw, and only the third call skips.
    framework.db->onSearch = [&]
        {
        framework.db->onSearch = nullptr;
        framework.ClearMapDrawn();
        };
    Result result = KErrorNone;
    bool redrawn = false;
    ASSERT_NE(framework.MapBitmap(result, &redrawn), nullptr) << result;
    EXPECT_TRUE(redrawn);
    ASSERT_NE(framework.MapBitmap(result, &redrawn), nullptr) << result;
    EXPECT_TRUE(redrawn);
    framework.MapBitmap(result, &redrawn);
    EXPECT_FALSE(redrawn);
    }

TEST_F(FrameworkDrawing, AFailedDrawingIsTriedAgain)
    {
    InterruptedFramework framework;
    // While failSearch is set the drawing fails: no bitmap and KErrorIo.
    framework.db->failSearch = 9;
    Result result = KErrorNone;
    bool redrawn = false;
    EXPECT_EQ(framework.MapBitmap(result, &redrawn), nullptr);
    EXPECT_EQ(result, KErrorIo);
    // Once the failure is cleared the next call draws again with redrawn true, so a failed drawing
    // is not taken as done.
    framework.db->failSearch = 0;
    EXPECT_NE(framework.MapBitmap(result, &redrawn), nullptr);
    EXPECT_EQ(result, KErrorNone);
    EXPECT_TRUE(redrawn);
    }

TEST_F(FrameworkDrawing, WritesTheMapAsPngOnly)
    {
    std::unique_ptr<OpenFramework> framework = NewOpenFramework(mapFile, KLandAndRoad, 120, 80);
    ASSERT_NE(framework, nullptr);
    const std::string png = folder + "/map.png";
    // Any other file type is refused before a file is created.
    EXPECT_EQ(framework->WriteMapImage(String(png.c_str()), FileType::KHvmsFile), KErrorUnimplemented);
    EXPECT_FALSE(std::filesystem::exists(png));

    // Both plain and palette PNGs are read back, palettes expanded, and three sample pixels
    // compared with the drawn bitmap.
    for (const bool palette: { false, true })
        {
        ASSERT_EQ(framework->WriteMapImage(String(png.c_str()), FileType::KPngFile, palette), KErrorNone);
        SimpleFileInputStream stream(png, 4096);
        const Bitmap read = Bitmap(stream).UnPalettize();
        Result result = KErrorNone;
        const BitmapView* drawn = framework->MapBitmap(result);
        ASSERT_NE(drawn, nullptr);
        ASSERT_EQ(read.Width(), 120);
        ASSERT_EQ(read.Height(), 80);
        for (const auto& [x, y]: { std::pair(60, 20), std::pair(60, 40), std::pair(0, 0) })
            EXPECT_EQ(PixelAt(read, x, y), PixelAt(*drawn, x, y)) << palette << " " << x << "," << y;
        }

    // A device is written, not replaced: a full one fails with its system error.
    if (std::filesystem::is_character_file("/dev/full"))
        {
        EXPECT_EQ(framework->WriteMapImage(String("/dev/full"), FileType::KPngFile), SystemResult(ENOSPC));
        // The device is still a character file afterwards, so the failed write did not replace it.
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
        }

    // A folder that does not exist: nothing written, and the code of the failure.
    EXPECT_NE(framework->WriteMapImage(String((folder + "/missing/map.png").c_str()), FileType::KPngFile), KErrorNone);
    EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
    }
