// The picture that scripts/run-example.sh draws: Natural Earth's countries (made into KML by
// tools/make_world_map.py, read by the engine and saved as an SQLite map) drawn under
// examples/world.xml, 1600 x 1000 pixels centred on 0, 25 at 1 : 140,000,000. The sea, the land
// and the borders must come out where the real world has them. The sheet is drawn without its
// labels and place icons, which would cover some of the places looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

#include "core/file.h"
#include "core/result.h"
#include "core/stream.h"
#include "framework/framework.h"
#include "framework/framework_map_support.h"
#include "graphics/paint/bitmap.h"
#include "support/world_map.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const std::string KNaturalEarth = std::string(HALVORINE_TEST_DATA) + "/naturalearth";
const std::string KStyleSheet = std::string(HALVORINE_TEST_DATA) + "/../../examples/world.xml";

// The colours of examples/world.xml.
const Color KSea(0xFFE3CBA6);
const Color KLand(0xFFE6EFF2);
const Color KBorder(0xFF8B99A3);

/** The world map without labels in a view of 1600 × 1000 pixels, drawn once for the suite. */
class FrameworkWorldMap: public TWorldFrameworkTest<1600, 1000>
    {
    protected:
    /** In place of the fixture's own: the framework is made with a sheet without labels. */
    static void SetUpTestSuite()
        {
        ASSERT_TRUE(std::filesystem::is_directory(KNaturalEarth)) << KNaturalEarth << " is missing: run scripts/install-deps.sh";
        TheFolder = new WorldMapFolder("framework_world_map");
        ASSERT_FALSE(TheFolder->Map().empty());
        const std::string& sqlite = TheFolder->Map();

        std::ifstream sheetFile(KStyleSheet);
        const std::string sheet((std::istreambuf_iterator<char>(sheetFile)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(sheet.empty()) << KStyleSheet;
        const std::string withoutLabels = TheFolder->Folder() + "/world_without_labels.xml";
        std::ofstream(withoutLabels) << std::regex_replace(sheet, std::regex("<(label|macro ref)[^>]*/>"), "");

        Framework::Param frameworkParam;
        frameworkParam.mapFileName = String(sqlite.c_str());
        frameworkParam.styleSheetFileName = String(withoutLabels.c_str());
        frameworkParam.viewWidth = 1600;
        frameworkParam.viewHeight = 1000;
        Result result = KErrorNone;
        TheFramework = Framework::New(result, frameworkParam).release();
        ASSERT_NE(TheFramework, nullptr) << result;
        ASSERT_EQ(TheFramework->SetViewCenter(0, 25, CoordType::KDegrees), KErrorNone);
        ASSERT_EQ(TheFramework->SetScaleDenominator(140000000), KErrorNone);
        TheBitmap = TheFramework->MapBitmap(result);
        ASSERT_NE(TheBitmap, nullptr) << result;
        }
    void SetUp() override
        {
        ASSERT_NE(TheBitmap, nullptr);
        }

    /** The pixel under the place. */
    static Point Pixel(double aLongitude, double aLatitude)
        {
        Result result = KErrorNone;
        const Point2<double> p = TheFramework->ConvertPoint(result, Point2<double>(aLongitude, aLatitude), CoordType::KDegrees, CoordType::KDisplay);
        EXPECT_EQ(result, KErrorNone);
        return Point(int32_t(p.x), int32_t(p.y));
        }
    static Color ColorAt(const Point& aPixel, int aDx = 0, int aDy = 0)
        {
        const int x = aPixel.x + aDx;
        const int y = aPixel.y + aDy;
        EXPECT_TRUE(x >= 0 && x < TheBitmap->Width() && y >= 0 && y < TheBitmap->Height());
        return Read32BitPixel(TheBitmap->Data() + y * TheBitmap->RowBytes() + 4 * x);
        }
    /** The darkest of the pixel and its two neighbours in the direction (aDx, aDy) and the other way. */
    static Color DarkestAcross(const Point& aPixel, int aDx, int aDy)
        {
        Color darkest = ColorAt(aPixel);
        for (const int side: { -1, 1 })
            if (const Color c = ColorAt(aPixel, side * aDx, side * aDy); c.Red() < darkest.Red())
                darkest = c;
        return darkest;
        }
    /** The largest difference of a colour channel. */
    static int Distance(Color aA, Color aB)
        {
        return std::max({ std::abs(aA.Red() - aB.Red()), std::abs(aA.Green() - aB.Green()), std::abs(aA.Blue() - aB.Blue()) });
        }

    static inline const BitmapView* TheBitmap = nullptr;
    };


struct Place
    {
    const char* name;
    double longitude;
    double latitude;
    };

} // namespace

TEST_F(FrameworkWorldMap, TheOceansAreSea)
    {
    const Place oceans[] =
        {
        { "North Atlantic", -40, 30 }, { "South Atlantic", -15, -30 }, { "Pacific", -140, 0 }, { "Indian Ocean", 80, -20 },
        { "Mediterranean", 18, 34 }, { "Gulf of Mexico", -90, 25 }, { "Hudson Bay", -85, 60 }, { "Tasman Sea", 160, -38 },
        };
    for (const Place& place: oceans)
        EXPECT_EQ(ColorAt(Pixel(place.longitude, place.latitude)), KSea) << place.name;
    }

TEST_F(FrameworkWorldMap, TheInsidesOfCountriesAreLand)
    {
    const Place countries[] =
        {
        { "France", 2.5, 46.5 }, { "Brazil", -50, -10 }, { "Australia", 134, -25 }, { "Russia", 100, 62 }, { "Chad", 18, 15 },
        { "United States", -98, 39 }, { "China", 103, 34 }, { "Greenland", -40, 72 }, { "Madagascar", 46.7, -19 },
        };
    for (const Place& place: countries)
        EXPECT_EQ(ColorAt(Pixel(place.longitude, place.latitude)), KLand) << place.name;
    }

TEST_F(FrameworkWorldMap, StraightBordersAreDrawnWhereTheyRun)
    {
    // The border of the United States and Canada follows 49 degrees north from 95 to 123 degrees
    // west, and that of Egypt and Libya 25 degrees east from 22 to 31.5 degrees north. A line one
    // pixel wide lies on a pixel or shares two: the darkest pixel across it has the border's
    // colour, and a few pixels off it the land's.
    for (const double longitude: { -115.0, -105.0, -100.0 })
        {
        const Point pixel = Pixel(longitude, 49);
        EXPECT_LE(Distance(DarkestAcross(pixel, 0, 1), KBorder), 16) << longitude;
        EXPECT_EQ(ColorAt(pixel, 0, -4), KLand) << longitude;
        EXPECT_EQ(ColorAt(pixel, 0, 4), KLand) << longitude;
        }
    for (const double latitude: { 24.0, 27.0, 29.0 })
        {
        const Point pixel = Pixel(25, latitude);
        EXPECT_LE(Distance(DarkestAcross(pixel, 1, 0), KBorder), 16) << latitude;
        EXPECT_EQ(ColorAt(pixel, -4, 0), KLand) << latitude;
        EXPECT_EQ(ColorAt(pixel, 4, 0), KLand) << latitude;
        }
    }
