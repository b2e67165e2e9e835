/*
 * Tests THeightGetter, which reads terrain heights from raster array objects held in height layers
 * of map databases. HeightDataBase rebuilds each TRaster as an array object on every search,
 * packing its samples into a bitmap with a pixel-to-map transform. It also counts LoadObjects
 * calls, so a test can tell a look-up served from the getter's cache from one that searched.
 * Cached wraps one such database for the searching form, while the preloaded form takes raw
 * database pointers and loads them once. A result of -32768 means no height was found.
 */
#include "mapdata/database/heights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/stream.h"
#include "geometry/clip_region.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/map_object.h"
#include "support/test_database.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A raster of samples, each pixel 100 map units square, its first pixel at (x, y). */
struct TRaster
    {
    const char* layer;
    // 16-bit mono samples take two bytes each, high byte first; any other type takes one byte.
    BitmapType type;
    int width;
    int height;
    // Row by row from the first pixel, width * height of them; Make reads exactly that many.
    std::vector<int> samples;
    int x;
    int y;
    /** Map units a pixel; 0 makes a raster that cannot be placed. */
    double pixel = 100;
    };

/**
A database of height rasters. Array objects cannot be copied, so its cursor makes each one anew
from its description; a raster is found when its box, widened by one unit, meets the clip.
*/
class HeightDataBase: public CMapDataBase
    {
    public:
    // Layer "road" always comes first, then each distinct raster layer in the order met; the
    // extent starts at (-1000, -1000, 1000, 1000) and is widened to cover every raster's box.
    explicit HeightDataBase(std::vector<TRaster> aRasters): m_rasters(std::move(aRasters))
        {
        m_projection = WebMercator();
        m_layers.emplace_back("road");
        m_extent = Rect(-1000, -1000, 1000, 1000);
        for (const TRaster& raster: m_rasters)
            {
            // Several rasters may share a layer; this keeps each name once in the list.
            if (LayerIndex(String(raster.layer)) < 0)
                m_layers.emplace_back(raster.layer);
            m_extent.Combine(Box(raster));
            }
        }

    void LoadObjects(MapObjectCallback aCallback, const MultiLayerDataParam& aParam, const std::set<String>* aSkipLayers,
                     std::shared_ptr<MapObjectArena> aArena) override
        {
        // One count per call, however many layers or queries it runs: in the test with no height
        // layers, two look-ups give four loads.
        loads++;
        CMapDataBase::LoadObjects(std::move(aCallback), aParam, aSkipLayers, std::move(aArena));
        }

    class Context: public CMapDataContext
        {
        public:
        explicit Context(const HeightDataBase& aDataBase): m_dataBase(aDataBase) { }
        // Rewinds to the first raster, so every search scans the whole list again.
        bool OnSearch() override
            {
            m_next = 0;
            return true;
            }
        std::unique_ptr<MapObject> Next() override
            {
            while (m_next < m_dataBase.m_rasters.size())
                {
                const TRaster& raster = m_dataBase.m_rasters[m_next++];
                // The cursor's layer must equal the raster's layer exactly.
                if (!(m_param.layer == raster.layer))
                    continue;
                Rect box = Box(raster);
                // The far corner grows by one unit before the test, e.g. a raster spanning x 0 to
                // 200 is compared as 0 to 201 against the clip.
                box.max.x++;
                box.max.y++;
                if (m_param.clip.Bounds().Intersects(box))
                    return Make(raster, m_next);
                }
            return nullptr;
            }

        private:
        const HeightDataBase& m_dataBase;
        size_t m_next = 0;
        };

    std::unique_ptr<CMapDataContext> NewContext() override { return std::make_unique<Context>(*this); }

    static Rect Box(const TRaster& aRaster)
        {
        // The box always assumes 100 units a pixel, so a raster whose pixel field is 0 still has a
        // box and is still found by a search.
        return Rect(aRaster.x, aRaster.y, aRaster.x + 100 * aRaster.width, aRaster.y + 100 * aRaster.height);
        }

    static std::unique_ptr<MapObject> Make(const TRaster& aRaster, uint64_t aId)
        {
        std::unique_ptr<CBasicArrayMapObject> array = NewArrayMapObject(RefCountedString(aRaster.layer), WebMercator(), aId, UserData());
        Bitmap& bitmap = array->WritableBitmap();
        bitmap = Bitmap(aRaster.type, aRaster.width, aRaster.height, 0, nullptr);
        // Bytes per sample, used both for the column offset and to choose how a sample is written.
        const int bytes = aRaster.type == K16BitMonoBitmap ? 2 : 1;
        for (int i = 0; i < aRaster.width * aRaster.height; i++)
            {
            // Rows start RowBytes apart, which may exceed width * bytes; e.g. with width 2, i = 3
            // is row 1, column 1.
            uint8_t* p = bitmap.Data() + (i / aRaster.width) * bitmap.RowBytes() + (i % aRaster.width) * bytes;
            const int sample = aRaster.samples[size_t(i)];
            if (bytes == 2)
                {
                // Casting through uint16_t keeps the 16 low bits of a negative sample: -32768
                // becomes 0x80 then 0x00.
                p[0] = uint8_t(uint16_t(sample) >> 8);
                p[1] = uint8_t(sample);
                }
            else
                p[0] = uint8_t(sample);
            }
        // Pixel (i, j) maps to (x + pixel * i, y + pixel * j); with pixel 0 the matrix has no
        // inverse.
        array->WritableBitmapTransform() = AffineTransform(aRaster.pixel, 0, 0, aRaster.pixel, aRaster.x, aRaster.y);
        // The outline is a closed four-corner contour around the raster's box.
        Contour& contour = array->AppendContour();
        contour.SetClosed(true);
        const Rect box = Box(aRaster);
        for (const Point& p: { box.min, Point(box.max.x, box.min.y), box.max, Point(box.min.x, box.max.y) })
            contour.AppendPoint(OutlinePoint(p));
        return array;
        }

    /** The loads run, by searches and by preloading. */
    int loads = 0;

    private:
    std::vector<TRaster> m_rasters;
    };

// These names lack the trailing slash that THeightGetter's own layer names carry.
constexpr const char* KMetres = "terrain-height-metres";
constexpr const char* KFeet = "terrain-height-feet";

/** A raster of one 16-bit pixel of the given height at (x, 0). */
TRaster Tile(int aX, int aHeight)
    {
    // Its box spans x from aX to aX + 100 and y from 0 to 100.
    return { KMetres, K16BitMonoBitmap, 1, 1, { aHeight }, aX, 0 };
    }

THeightGetter Cached(const std::shared_ptr<HeightDataBase>& aDataBase, unsigned aCacheSize = 16)
    {
    // 7 is the generation the getter reports back through Generation(); the array holds just this
    // one database.
    return THeightGetter(std::make_shared<CMapDataBaseArray>(CMapDataBaseArray { aDataBase }), 7, aCacheSize);
    }

} // namespace

TEST(THeightGetter, LayerNames)
    {
    EXPECT_EQ(THeightGetter::iMetresLayer, String("terrain-height-metres/"));
    EXPECT_EQ(THeightGetter::iFeetLayer, String("terrain-height-feet/"));
    }

TEST(THeightGetter, NoHeightLayerNoHeightNothingCached)
    {
    // With no rasters the database has only its "road" layer.
    auto db = std::make_shared<HeightDataBase>(std::vector<TRaster> { });
    THeightGetter getter = Cached(db);
    EXPECT_EQ(getter.Generation(), 7u);
    EXPECT_EQ(getter.Height(Point2<double>(10, 10)), -32768);
    EXPECT_EQ(getter.Height(Point2<double>(10, 10)), -32768);
    // Both layers are searched every time.
    EXPECT_EQ(db->loads, 4);
    // A coordinate that is not a number answers without any search: the count stays at 4.
    EXPECT_EQ(getter.Height(Point2<double>(std::nan(""), 10)), -32768);
    EXPECT_EQ(db->loads, 4);
    }

TEST(THeightGetter, RastersOfMetresAndOfFeetCodes)
    {
    auto db = std::make_shared<HeightDataBase>(std::vector<TRaster>
        {
        { KMetres, K16BitMonoBitmap, 2, 2, { 100, 200, -32768, 400 }, 0, 0 },
        { KFeet, K8BitMonoBitmap, 1, 1, { 20 }, 1000, 0 },               // 500 feet
        { "terrain-height-metres/srtm", K8BitMonoBitmap, 1, 1, { 21 }, 2000, 0 },     // codes wherever they are
        });
    THeightGetter getter = Cached(db);
    struct Case { Point2<double> at; double height; };
    const Case cases[] =
        {
        { { 50, 0 }, 150 },
        { { 0, 0 }, 100 },
        { { 0, 100 }, -32768 },         // a pixel without data, inside the raster
        { { 1050, 50 }, 500 * 0.3048 },
        { { 2050, 50 }, 600 * 0.3048 },
        { { 5000, 5000 }, -32768 },
        };
    for (const Case& c: cases)
        EXPECT_DOUBLE_EQ(getter.Height(c.at), c.height) << c.at.x << "," << c.at.y;

    // The preloaded form holds the rasters of the metres layers only.
    THeightGetter preloaded(std::vector<CMapDataBase*> { db.get() });
    EXPECT_DOUBLE_EQ(preloaded.Height(Point2<double>(50, 0)), 150);
    EXPECT_DOUBLE_EQ(preloaded.Height(Point2<double>(2050, 50)), 600 * 0.3048);
    EXPECT_EQ(preloaded.Height(Point2<double>(1050, 50)), -32768);
    }

TEST(THeightGetter, TheLeastRecentlyUsedRasterMakesRoom)
    {
    std::vector<TRaster> rasters;
    for (int k = 1; k <= 17; k++)
        rasters.push_back(Tile(k * 1000, 100 + k));
    // Cached leaves room for 16 rasters, one fewer than there are tiles.
    auto db = std::make_shared<HeightDataBase>(rasters);
    THeightGetter getter = Cached(db);
    auto visit = [&getter](int aK)
        {
        return getter.Height(Point2<double>(aK * 1000 + 50, 50));
        };
    // Each first visit misses the cache, so 17 rasters cost 17 loads.
    for (int k = 1; k <= 17; k++)
        EXPECT_EQ(visit(k), 100 + k);
    EXPECT_EQ(db->loads, 17);
    // The 17th took the place of the first; the others are held.
    for (int k = 2; k <= 17; k++)
        EXPECT_EQ(visit(k), 100 + k);
    EXPECT_EQ(db->loads, 17);
    // After 2 to 17 were revisited in order, 2 is the least recently used, so loading 1 again
    // evicts 2.
    EXPECT_EQ(visit(1), 101);
    EXPECT_EQ(db->loads, 18);
    // 3 is still held, so no load; 2 was evicted and loads again, making 19.
    EXPECT_EQ(visit(3), 103);
    EXPECT_EQ(db->loads, 18);
    EXPECT_EQ(visit(2), 102);
    EXPECT_EQ(db->loads, 19);
    }

TEST(THeightGetter, APointOnTheFarEdgeOfARasterIsSoughtAgain)
    {
    auto db = std::make_shared<HeightDataBase>(std::vector<TRaster> { { KMetres, K16BitMonoBitmap, 2, 2, { 100, 200, 300, 400 }, 0, 0 } });
    THeightGetter getter = Cached(db);
    // At x = 10 the height is a tenth of the way from 100 to 200, giving 110.
    EXPECT_EQ(getter.Height(Point2<double>(10, 0)), 110);
    EXPECT_EQ(db->loads, 1);
    // (199.5, 0) still lies inside the held raster's box, so the cache answers without a load.
    EXPECT_EQ(getter.Height(Point2<double>(199.5, 0)), 200);
    EXPECT_EQ(db->loads, 1);
    // x = 200 is the right edge of the raster's box: its cell lies outside.
    EXPECT_EQ(getter.Height(Point2<double>(200, 0)), 200);
    EXPECT_EQ(db->loads, 2);
    }

TEST(THeightGetter, TheLastDataBaseWithAHeightGivesIt)
    {
    auto a = std::make_shared<HeightDataBase>(std::vector<TRaster> { Tile(0, 10) });
    auto b = std::make_shared<HeightDataBase>(std::vector<TRaster> { Tile(0, 20) });
    auto c = std::make_shared<HeightDataBase>(std::vector<TRaster> { Tile(5000, 30) });
    // Generation 0 and room for 16 rasters; each database is searched once for a look-up, three
    // loads in all.
    THeightGetter getter(std::make_shared<CMapDataBaseArray>(CMapDataBaseArray { a, b, c }), 0, 16);
    // Both a and b cover (50, 50); b comes later in the array and gives 20, while c has nothing
    // there.
    EXPECT_EQ(getter.Height(Point2<double>(50, 50)), 20);
    EXPECT_EQ(a->loads + b->loads + c->loads, 3);

    // Without room in the cache every look-up searches.
    THeightGetter uncached(std::make_shared<CMapDataBaseArray>(CMapDataBaseArray { a }), 0, 0);
    EXPECT_EQ(uncached.Height(Point2<double>(50, 50)), 10);
    EXPECT_EQ(uncached.Height(Point2<double>(50, 50)), 10);
    // a already had 1 load from the first getter; the two uncached look-ups add one each.
    EXPECT_EQ(a->loads, 3);
    }

TEST(THeightGetter, ThePreloadedFormNeverSearchesAgain)
    {
    std::vector<TRaster> rasters;
    for (int k = 1; k <= 20; k++)
        rasters.push_back(Tile(k * 1000, k));
    // A raster at the origin; with the next one, both boxes cover (50, 50).
    rasters.push_back({ KMetres, K16BitMonoBitmap, 1, 1, { 5 }, 0, 0 });
    // A raster whose transform cannot be inverted is left out rather than failing the others.
    rasters.push_back({ KMetres, K16BitMonoBitmap, 1, 1, { 6 }, 0, 0, 0 });
    auto db = std::make_shared<HeightDataBase>(rasters);
    // The single load happens here, during construction.
    THeightGetter getter(std::vector<CMapDataBase*> { db.get() });
    EXPECT_EQ(db->loads, 1);
    for (int k = 1; k <= 20; k++)
        EXPECT_EQ(getter.Height(Point2<double>(k * 1000 + 50, 50)), k);
    // The raster with pixel 0 is left out, so only the value 5 answers at this point.
    EXPECT_EQ(getter.Height(Point2<double>(50, 50)), 5);
    // No raster's box reaches x = -500.
    EXPECT_EQ(getter.Height(Point2<double>(-500, 50)), -32768);
    EXPECT_EQ(db->loads, 1);
    }
