// A framework whose map is a vector-tile source: the real tiles of @mapbox/mvt-fixtures
// (OpenStreetMap data, ODbL) served by a loopback server, plain and compressed, drawn under a
// small style sheet. HALVORINE_TEST_IMAGES=folder keeps the pictures for looking at.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/file.h"
#include "framework/framework.h"
#include "geometry/tile.h"
#include "graphics/paint/bitmap.h"
#include "online/tresk_test_support.h"
#include "support/pixels.h"
#include "support/test_files.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr char KTileStyle[] = R"(<HalvorineStyleSheet background="#f2efe9" border="#f2efe9">
  <layer name="land/minor"><shape fill="#c8e6b4"/></layer>
  <layer name="waterway/major"><shape fill="#6fa8dc"/></layer>
  <layer name="building"><shape fill="#b0a090"/></layer>
  <layer name="railway"><line width="2" fill="#505050"/></layer>
  <layer name="road/minor"><line width="3" fill="#ffffff"/></layer>
  <layer name="road/mid"><line width="5" fill="#ffd700"/></layer>
  <layer name="road/major"><line width="7" fill="#e0407a"/></layer>
</HalvorineStyleSheet>)";

const Color KBackground(0xFFE9EFF2);
const Color KMidRoad(0xFF00D7FF);
const Color KBuilding(0xFF90A0B0);
const Color KMinorRoad(0xFFFFFFFF);

/** Writes the picture as PNG where the environment's HALVORINE_TEST_IMAGES names a folder, for looking at. */
void KeepPicture(const BitmapView& aPicture, const char* aName)
    {
    const char* images = std::getenv("HALVORINE_TEST_IMAGES");
    if (!images)
        return;
    FileOutputStream out(std::string(images) + "/" + aName + ".png");
    EXPECT_EQ(aPicture.WritePng(out, false), KErrorNone);
    out.Close();
    }

/** How many pixels have each colour. */
std::map<uint32_t, unsigned> Histogram(const BitmapView& aBitmap)
    {
    std::map<uint32_t, unsigned> counts;
    for (int y = 0; y < aBitmap.Height(); y++)
        for (int x = 0; x < aBitmap.Width(); x++)
            counts[PixelAt(aBitmap, x, y).Value()]++;
    return counts;
    }

class VectorTileFramework: public TreskSuite
    {
    public:
    static void SetUpTestSuite()
        {
        const std::string realWorld = HALVORINE_TEST_DATA "/npm/node_modules/@mapbox/mvt-fixtures/real-world";
        folder = new std::string(SuiteDirectory("vector_tile_framework"));
        for (const char* set: { "chicago", "compressed" })
            std::filesystem::create_directory_symlink(realWorld + "/" + set, *folder + "/" + set);
        server = std::make_unique<LoopbackServer>(*folder);
        }
    static void TearDownTestSuite()
        {
        server.reset();
        delete folder;
        }

    protected:
    /** A framework on the tiles under aPath, its view centred on the north-west corner of tile (aX, aY) at aScale. */
    static std::unique_ptr<Framework> Open(const std::string& aPath, int aZoom, int aX, int aY, double aScale)
        {
        Framework::Param param;
        param.mapFileName = String(Url(aPath));
        param.key = "pk.test";
        param.styleSheetText = KTileStyle;
        param.viewWidth = 512;
        param.viewHeight = 512;
        Result result = KErrorGeneral;
        std::unique_ptr<Framework> framework = Framework::New(result, param);
        EXPECT_EQ(result, KErrorNone) << ResultString(result);
        if (!framework)
            return nullptr;
        const RectFP tile = TileUtils::MercatorTileToMapCoords(aZoom, aX, aY);
        EXPECT_EQ(framework->SetViewCenter(tile.min.x, tile.max.y, CoordType::KMap), KErrorNone);
        EXPECT_EQ(framework->SetScaleDenominator(aScale), KErrorNone);
        return framework;
        }

    static inline std::string* folder = nullptr;
    };

} // namespace

TEST_F(VectorTileFramework, DrawsRealTilesPlainAndCompressed)
    {
    // Four tiles of Chicago at zoom 13 meet at the centre of the view.
    const std::unique_ptr<Framework> plain = Open("/tiles/chicago", 13, 2100, 3044, 32768);
    ASSERT_NE(plain, nullptr);
    Result result = KErrorGeneral;
    const BitmapView* picture = plain->MapBitmap(result);
    ASSERT_NE(picture, nullptr) << ResultString(result);
    ASSERT_EQ(result, KErrorNone);
    KeepPicture(*picture, "vector_tiles_chicago");
    int status = 0;
    EXPECT_EQ(Framework::ReadFromUrl(Url("/last"), "", status).rfind("/tiles/chicago/13/", 0), 0u);

    // A city: streets over much of the picture, the background showing between them.
    const std::map<uint32_t, unsigned> colours = Histogram(*picture);
    const unsigned pixels = 512 * 512;
    auto count = [&](Color aColor) { const auto found = colours.find(aColor.Value()); return found == colours.end() ? 0u : found->second; };
    EXPECT_GT(count(KMinorRoad), pixels / 20);
    EXPECT_GT(count(KMidRoad), pixels / 50);
    EXPECT_GT(count(KBackground), pixels / 20);
    EXPECT_LT(count(KBackground), pixels * 9 / 10);

    // The same tiles compressed on the way give the same picture.
    for (const char* path: { "/gzip-tiles/chicago", "/zlib-tiles/chicago" })
        {
        const std::unique_ptr<Framework> compressed = Open(path, 13, 2100, 3044, 32768);
        ASSERT_NE(compressed, nullptr);
        const BitmapView* same = compressed->MapBitmap(result);
        ASSERT_NE(same, nullptr) << path;
        EXPECT_EQ(LargestDifference(*picture, *same), 0) << path;
        }
    }

TEST_F(VectorTileFramework, DrawsTheFixturesCompressedTiles)
    {
    // The four gzip-compressed fixture tiles at zoom 14 meet at the corner of tile (9385, 9578).
    const std::unique_ptr<Framework> framework = Open("/tiles/compressed", 14, 9385, 9578, 16384);
    ASSERT_NE(framework, nullptr);
    Result result = KErrorGeneral;
    const BitmapView* picture = framework->MapBitmap(result);
    ASSERT_NE(picture, nullptr) << ResultString(result);
    ASSERT_EQ(result, KErrorNone);
    KeepPicture(*picture, "vector_tiles_compressed");
    const std::map<uint32_t, unsigned> colours = Histogram(*picture);
    EXPECT_GT(colours.size(), 20u);
    // Buildings of a stadium and its neighbours, and water.
    const auto buildings = colours.find(KBuilding.Value());
    ASSERT_NE(buildings, colours.end());
    EXPECT_GT(buildings->second, 512u * 512 / 50);
    EXPECT_TRUE(colours.count(Color(0xFFDCA86F).Value()));
    const auto background = colours.find(KBackground.Value());
    EXPECT_TRUE(background == colours.end() || background->second < 512 * 512 * 95 / 100);
    }
