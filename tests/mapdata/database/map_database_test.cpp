#include "mapdata/map_database.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/path.h"
#include "mapdata/map_object.h"

using namespace HalvorineCore;

namespace {

using Bytes = std::vector<uint8_t>;

/** Its layer list stays empty until UpdateLayers() copies in the names it was given. */
class LayerListDataBase: public CMapDataBase
    {
    public:
    explicit LayerListDataBase(std::vector<RefCountedString> aLayers): m_pending(std::move(aLayers)) { }
    void UpdateLayers() override
        {
        m_layers = m_pending;
        m_updates++;
        }
    int Updates() const { return m_updates; }

    private:
    std::vector<RefCountedString> m_pending;
    int m_updates = 0;
    };

/** Records the query it held when OnSearch() was called. */
class RecordingContext: public CMapDataContext
    {
    public:
    bool OnSearch() override
        {
        m_seenLayer = m_param.layer;
        m_searches++;
        return m_answer;
        }
    std::unique_ptr<MapObject> Next() override { return nullptr; }

    bool m_answer = true;
    String m_seenLayer;
    int m_searches = 0;
    };

Bytes Written(const LayerDataParam& aParam)
    {
    MemoryOutputStream out;
    aParam.Write(out);
    return out.Data();
    }

LayerDataParam ReadBack(const Bytes& aBytes, int64_t* aPosition = nullptr)
    {
    MemoryInputStream in(aBytes.data(), int64_t(aBytes.size()));
    LayerDataParam param(in);
    if (aPosition)
        *aPosition = in.Position();
    return param;
    }

uint32_t ReadFailure(const Bytes& aBytes)
    {
    try
        {
        ReadBack(aBytes);
        }
    catch (const Result& r)
        {
        return r;
        }
    return 0;
    }

Outline Triangle()
    {
    Outline path;
    Contour& c = path.AppendContour();
    c.SetClosed(true);
    c.AppendPoint(OutlinePoint(0, 0));
    c.AppendPoint(OutlinePoint(1000, 0));
    c.AppendPoint(OutlinePoint(0, -700));
    return path;
    }

} // namespace

TEST(CMapDataBase, LayerIndexRefreshesAndMatchesUnitForUnit)
    {
    LayerListDataBase db({ RefCountedString("road/major"), RefCountedString("Road"), RefCountedString("road") });
    EXPECT_TRUE(db.Layers().empty());
    EXPECT_EQ(db.LayerIndex(String("road")), 2);
    EXPECT_EQ(db.Updates(), 1);
    EXPECT_EQ(db.Layers().size(), 3u);
    EXPECT_EQ(db.LayerIndex(String("Road")), 1);
    EXPECT_EQ(db.LayerIndex(String("ROAD")), -1);
    EXPECT_EQ(db.LayerIndex(String("road/")), -1);
    EXPECT_EQ(db.LayerIndex(String("")), -1);
    EXPECT_EQ(db.Updates(), 5);
    EXPECT_EQ(db.Projection(), nullptr);
    }

TEST(LayerDataParam, DefaultIsEmptyRectangleWithoutCondition)
    {
    const LayerDataParam param;
    EXPECT_TRUE(param.layer.Length() == 0);
    EXPECT_TRUE(param.clip.IsRectangle());
    EXPECT_EQ(param.clip.Bounds(), Rect());
    EXPECT_EQ(param.clip.Outline().Contours(), 0u);
    EXPECT_EQ(param.condition, nullptr);
    // Layer (empty), clip path (no contours), clip operation, scale, purpose, no tests.
    EXPECT_EQ(Written(param), (Bytes { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }));
    }

TEST(LayerDataParam, WritesItsFieldsInOrder)
    {
    LayerDataParam param;
    param.layer = String("a");
    param.clipOperation = 1;
    param.scale = 25000;
    param.purpose = 3;
    EXPECT_EQ(Written(param), (Bytes { 0x01, 'a', 0x00, 0x01, 0xA8, 0xC3, 0x01, 0x03, 0x00 }));

    // A negative scale is sign-extended to 64 bits: ten bytes.
    param.scale = -1;
    EXPECT_EQ(Written(param), (Bytes { 0x01, 'a', 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x03, 0x00 }));
    }

TEST(LayerDataParam, RoundTrips)
    {
    struct Case { const char* name; int32_t scale; uint32_t clipOperation; uint32_t purpose; bool rectangle; };
    const Case cases[] =
        {
        { "road/major", 25000, 0, 0, true },
        { "", 0, 1, 3, false },
        { "caf\xC3\xA9/\xE4\xB8\xAD", -1, 0xFFFFFFFF, 2, true },
        { "x", INT32_MIN, 7, 0xFFFFFFFF, false },
        { "y", INT32_MAX, 2, 1, true },
        };
    for (const auto& c: cases)
        {
        SCOPED_TRACE(c.name);
        LayerDataParam param;
        param.layer = String(c.name);
        param.clip = c.rectangle ? ClipRegion(Rect(-3200, -6400, 3200, 64000)) : ClipRegion(Triangle());
        param.scale = c.scale;
        param.clipOperation = c.clipOperation;
        param.purpose = c.purpose;

        const Bytes bytes = Written(param);
        int64_t position = 0;
        const LayerDataParam back = ReadBack(bytes, &position);
        EXPECT_EQ(position, int64_t(bytes.size()));
        EXPECT_TRUE(back.layer == param.layer);
        EXPECT_EQ(back.clip.IsRectangle(), param.clip.IsRectangle());
        EXPECT_EQ(back.clip.Bounds(), param.clip.Bounds());
        EXPECT_TRUE(back.clip.Outline() == param.clip.Outline());
        EXPECT_EQ(back.scale, param.scale);
        EXPECT_EQ(back.clipOperation, param.clipOperation);
        EXPECT_EQ(back.purpose, param.purpose);
        EXPECT_EQ(back.condition, nullptr);
        }
    }

TEST(LayerDataParam, ReaderRefusesWhatItCannotTake)
    {
    struct Case { const char* what; Bytes bytes; uint32_t code; };
    const Case cases[] =
        {
        { "layer length beyond the data", { 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 'a' }, 10 },
        { "contour count beyond the data", { 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00 }, 10 },
        { "point count beyond the data", { 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00 }, 10 },
        { "purpose longer than 32 bits", { 0x00, 0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0x00 }, 10 },
        { "ends before the test count", { 0x00, 0x00, 0x00, 0x00, 0x00 }, 3 },
        // Conditions with tests cannot be read here yet.
        { "a condition count beyond the bytes left", { 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00 }, 10 },
        };
    for (const auto& c: cases)
        EXPECT_EQ(ReadFailure(c.bytes), c.code) << c.what;
    }

TEST(CMapDataContext, SearchStoresTheQueryBeforeStartingIt)
    {
    RecordingContext context;
    LayerDataParam param;
    param.layer = String("water");
    param.clip = ClipRegion(Triangle());
    param.scale = 50000;
    param.purpose = 3;
    EXPECT_TRUE(context.Search(param));
    EXPECT_EQ(context.m_searches, 1);
    EXPECT_TRUE(context.m_seenLayer == String("water"));
    EXPECT_FALSE(context.Param().clip.IsRectangle());
    EXPECT_TRUE(context.Param().clip.Outline() == param.clip.Outline());
    EXPECT_EQ(context.Param().scale, 50000);
    EXPECT_EQ(context.Param().purpose, 3u);

    // The context keeps its own copy, and a later query replaces it.
    param.layer = String("changed");
    EXPECT_TRUE(context.Param().layer == String("water"));
    context.m_answer = false;
    EXPECT_FALSE(context.Search(LayerDataParam()));
    EXPECT_EQ(context.m_searches, 2);
    EXPECT_TRUE(context.Param().clip.IsRectangle());
    EXPECT_EQ(context.Param().scale, 0);
    }
