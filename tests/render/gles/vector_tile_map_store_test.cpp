#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../map_store_test_support.h"
#include "geometry/pen.h"
#include "render/gles/vector_tile_map_store.h"
#include "render/map_store_clip.h"
#include "style/layer_style.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/*
The groups of stores loaded from a test database and cut to a tile as the tile workers cut them;
lengths of the sheet are in pixels of 100 map units. Highlights come newest first: the road's
first extra line style is the red one.
*/
const char KGroupSheet[] =
    "<HalvorineStyleSheet>"
    "<layer name='area'><shape fill='green'/></layer>"
    "<layer name='building'><shape fill='red' height='yes'/></layer>"
    "<layer name='road'><line width='10' fill='black' border='gray' borderWidth='2'/><highlight width='1' fill='white' distance='2'/>"
    "<highlight width='1' fill='red' distance='-3'/></layer>"
    "<layer name='route/vector'><line width='4' fill='blue'/></layer>"
    "<layer name='rail'><line width='3' fill='black'/></layer>"
    "</HalvorineStyleSheet>";

enum: uint32_t { KAreaLayer, KBuildingLayer, KRoadLayer, KRouteVectorLayer, KRailLayer };

const Rect KTile(25000, 25000, 76200, 76200);
constexpr double KPixel = 100;
const VectorTileSpec KSpec { 0, 0, 12, 0, 1 };

struct TGroupFixture: TStoreFixture
    {
    TGroupFixture(): TStoreFixture(std::make_unique<TestDataBase>(), KGroupSheet) { }

    /** A square of side 1000 at (x, 30000), with the attributes given as key, value pairs. */
    void AddSquare(const char* aLayer, uint64_t aId, int32_t aX, std::vector<std::pair<const char*, const char*>> aAttributes = { })
        {
        auto object = NewObject(MapObjectType::KPolygon, aLayer, aId,
                                { Point(aX, 30000), Point(aX + 1000, 30000), Point(aX + 1000, 31000), Point(aX, 31000) });
        SetAttributes(*object, aAttributes);
        db->Add(std::move(object));
        }

    void AddLine(const char* aLayer, uint64_t aId, int32_t aY, FeatureInfo aInfo = FeatureInfo(),
                 std::vector<std::pair<const char*, const char*>> aAttributes = { })
        {
        auto object = NewObject(MapObjectType::KLine, aLayer, aId, { Point(30000, aY), Point(40000, aY) });
        object->SetFeatureInfo(aInfo);
        SetAttributes(*object, aAttributes);
        db->Add(std::move(object));
        }

    static void SetAttributes(CBasicMapObject& aObject, const std::vector<std::pair<const char*, const char*>>& aAttributes)
        {
        String text;
        for (const auto& [key, value]: aAttributes)
            text.SetAttribute(String(key), String(value));
        aObject.SetStringAttributes(text);
        }

    /** The groups of the tile as a worker makes them: loaded, flattened, cut and grouped; they point into tile. */
    std::vector<TVectorObjectGroup> Groups()
        {
        CMapStore store = Store();
        store.Flatten(KPixel);
        store.Clip(KTile, KPixel);
        tile = std::make_unique<CVectorTileMapStore>(std::move(store), KSpec, style);
        return tile->Groups();
        }

    std::unique_ptr<CVectorTileMapStore> tile;

    TObjectStyle& StyleOf(uint32_t aLayer) { return style->layers.at(aLayer)->conditionalStyles.at(0)->style; }
    };

std::vector<TVectorObjectGroup> OfKind(const std::vector<TVectorObjectGroup>& aGroups, TVectorObjectKind aKind)
    {
    std::vector<TVectorObjectGroup> found;
    for (const TVectorObjectGroup& group: aGroups)
        if (group.kind == aKind)
            found.push_back(group);
    return found;
    }

TEST(VectorTileMapStore, KeyPacksPassLevelLayerAndStyle)
    {
    EXPECT_EQ(VectorObjectKey(0, 0, 0, 0), 0x00800000u);
    EXPECT_EQ(VectorObjectKey(3, 7, 1023, 1023), 0x03FFFFFFu);
    // Level -8 is 0 in bits 20 to 23, level -1 is 7.
    EXPECT_EQ(VectorObjectKey(1, -8, 2, 5), 0x01000805u);
    EXPECT_EQ(VectorObjectKey(1, -1, 2, 5), 0x01700805u);
    }

TEST(VectorTileMapStore, PolygonRunsFollowColours)
    {
    struct TCase
        {
        const char* name;
        std::vector<const char*> colours;
        std::vector<std::pair<uint32_t, uint32_t>> runs;
        };
    const TCase cases[] = {
        { "same colour", { "", "", "" }, { { 0, 3 } } },
        { "middle one blue", { "", "blue", "" }, { { 0, 1 }, { 1, 2 }, { 2, 3 } } },
        { "style's own colour named", { "", "green", "" }, { { 0, 3 } } },
        { "last two blue", { "", "blue", "blue" }, { { 0, 1 }, { 1, 3 } } },
    };
    for (const TCase& c: cases)
        {
        SCOPED_TRACE(c.name);
        TGroupFixture f;
        for (size_t i = 0; i < c.colours.size(); i++)
            {
            std::vector<std::pair<const char*, const char*>> attributes;
            if (*c.colours[i])
                attributes.emplace_back("_color", c.colours[i]);
            f.AddSquare("area", i + 1, 30000 + int32_t(i) * 2000, attributes);
            }
        const std::vector<TVectorObjectGroup> groups = OfKind(f.Groups(), TVectorObjectKind::KPolygon);
        ASSERT_EQ(groups.size(), c.runs.size());
        for (size_t i = 0; i < groups.size(); i++)
            {
            EXPECT_EQ(groups[i].first, c.runs[i].first);
            EXPECT_EQ(groups[i].end, c.runs[i].second);
            EXPECT_EQ(groups[i].key, VectorObjectKey(0, 0, KAreaLayer, 0));
            EXPECT_EQ(groups[i].flags, 0);
            EXPECT_EQ(groups[i].lineEndStyle, 1);
            }
        EXPECT_EQ(groups.front().color, f.StyleOf(KAreaLayer).fill.color);
        }
    }

TEST(VectorTileMapStore, BuildingsWithHeightsGetAThreeDimensionalSeries)
    {
    TGroupFixture f;
    for (int i = 0; i < 8; i++)
        {
        std::vector<std::pair<const char*, const char*>> attributes;
        if (i >= 5)
            attributes.emplace_back("_t", "12m");
        f.AddSquare("building", uint64_t(i + 1), 30000 + i * 2000, attributes);
        }
    const std::vector<TVectorObjectGroup> groups = OfKind(f.Groups(), TVectorObjectKind::KPolygon);
    ASSERT_EQ(groups.size(), 2u);
    const uint32_t key = VectorObjectKey(0, 0, KBuildingLayer, 0);
    EXPECT_EQ(groups[0].first, 0u);
    EXPECT_EQ(groups[0].end, 8u);
    EXPECT_EQ(groups[0].key, key);
    EXPECT_EQ(groups[0].flags, 0);
    EXPECT_EQ(groups[1].first, 5u);
    EXPECT_EQ(groups[1].end, 8u);
    EXPECT_EQ(groups[1].key, key | 0xFF000000u);
    EXPECT_EQ(groups[1].flags, TVectorObjectStyle::KThreeDimensional);
    // The objects of the series are those with heights.
    for (uint32_t i = groups[1].first; i < groups[1].end; i++)
        EXPECT_NE((*groups[1].objects)[i]->StringAttributes().Attribute(String("_t")).Length(), 0u);
    }

TEST(VectorTileMapStore, LineWidthsAndBorders)
    {
    struct TCase
        {
        double width;
        double border;
        float groupWidth;
        float groupBorder;
        };
    const TCase cases[] = { { 10, 2, 6, 10 }, { 3, 2, 3, 2 }, { 4, 2, 4, 2 }, { 5, 0, 5, 0 } };
    for (const TCase& c: cases)
        {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.border);
        TGroupFixture f;
        f.AddLine("rail", 1, 30000);
        f.StyleOf(KRailLayer).line.width = c.width;
        f.StyleOf(KRailLayer).line.borderWidth = c.border;
        const std::vector<TVectorObjectGroup> groups = OfKind(f.Groups(), TVectorObjectKind::KLine);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].width, c.groupWidth);
        EXPECT_EQ(groups[0].borderWidth, c.groupBorder);
        EXPECT_EQ(groups[0].key, VectorObjectKey(0, 0, KRailLayer, 0));
        }
    }

TEST(VectorTileMapStore, TunnelBorderGoesOnlyWhenTheTunnelAloneIsDashed)
    {
    const FeatureInfo tunnel = FeatureInfo::FromWord(FeatureInfo::FromWord(0x40).Word() | 2);
    ASSERT_TRUE(tunnel.Tunnel());
    struct TCase
        {
        bool tunnelDashed;
        bool lineDashed;
        bool borderless;
        };
    const TCase cases[] = { { true, false, true }, { true, true, false }, { false, false, false } };
    for (const TCase& c: cases)
        {
        SCOPED_TRACE(testing::Message() << c.tunnelDashed << c.lineDashed);
        TGroupFixture f;
        f.AddLine("rail", 1, 30000, tunnel);
        TObjectStyle& style = f.StyleOf(KRailLayer);
        style.tunnel.line.width = 2;
        style.tunnel.line.borderWidth = 1;
        // A run takes its colours from the ordinary line style, its widths from the tunnel's.
        style.line.border.color = Color(0xFF808080);
        const auto dashes = std::make_shared<DashArray>();
        dashes->assign({ 4, 2 });
        if (c.tunnelDashed)
            style.tunnel.line.dashArray = dashes;
        if (c.lineDashed)
            style.line.dashArray = dashes;
        const std::vector<TVectorObjectGroup> groups = OfKind(f.Groups(), TVectorObjectKind::KLine);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(groups[0].width, 2);
        EXPECT_EQ(groups[0].borderWidth, c.borderless ? 0 : 1);
        EXPECT_EQ(groups[0].borderColor, c.borderless ? Color(0) : Color(0xFF808080));
        EXPECT_EQ(groups[0].dashArray, c.tunnelDashed ? dashes.get() : nullptr);
        }
    }

TEST(VectorTileMapStore, HighlightCopiesUseTheirExtraLineStyle)
    {
    TGroupFixture f;
    f.AddLine("road", 1, 30000);
    f.AddLine("road", 2, 40000);
    const std::vector<TVectorObjectGroup> groups = OfKind(f.Groups(), TVectorObjectKind::KLine);
    // The two lines, then the copies of the first highlight, then those of the second.
    ASSERT_EQ(groups.size(), 3u);
    // The sheet marks no road layer: everything is in the first pass.
    const uint32_t key = VectorObjectKey(0, 0, KRoadLayer, 0);
    const TLineStyle& line = f.StyleOf(KRoadLayer).line;
    ASSERT_TRUE(line.highlights && line.highlights->next);
    EXPECT_EQ(groups[0].key, key);
    EXPECT_EQ(groups[0].end - groups[0].first, 2u);
    EXPECT_EQ(groups[0].color, line.fill.color);
    for (size_t i = 1; i < 3; i++)
        {
        const THighlightStyle& extra = i == 1 ? *line.highlights : *line.highlights->next;
        EXPECT_EQ(groups[i].key, key + 1);
        EXPECT_EQ(groups[i].end - groups[i].first, 2u);
        EXPECT_EQ((*groups[i].objects)[groups[i].first]->UserData().Value(), int64_t(KHighlightCopy + i - 1));
        EXPECT_EQ(groups[i].color, extra.fill.color);
        EXPECT_EQ(groups[i].width, float(extra.width));
        }
    EXPECT_EQ(groups[1].color, Color(0xFF0000FF));
    }

TEST(VectorTileMapStore, RouteVectorIsLeftToTheRenderer)
    {
    TGroupFixture f;
    f.AddLine("route/vector", 1, 30000);
    f.AddLine("rail", 2, 40000);
    const std::vector<TVectorObjectGroup> groups = f.Groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].key & 0xFFC00u, KRailLayer << 10);
    }

TEST(VectorTileMapStore, StrataAndRoadLayersMakePasses)
    {
    // The first road layer splits each stratum in two passes; a stratum ending after the road
    // layer starts the next pair of passes.
    TGroupFixture f;
    f.AddSquare("area", 1, 30000);
    f.AddSquare("building", 2, 34000);
    f.AddLine("road", 3, 30000);
    f.AddLine("rail", 4, 40000);
    f.style->firstRoadLayer = int32_t(KBuildingLayer);
    f.style->layers[KRoadLayer]->kind = CLayerStyleKind::KEndOfStratum;
    std::vector<uint32_t> passes;
    std::vector<uint32_t> layers;
    for (const TVectorObjectGroup& group: f.Groups())
        if (group.flags == 0 || group.kind != TVectorObjectKind::KPolygon)
            {
            passes.push_back(group.key >> 24);
            layers.push_back((group.key >> 10) & 1023);
            }
    // Area in pass 0; building and road (the first stratum's roads) in pass 1; rail, in the
    // second stratum after the road layer, in pass 3.
    EXPECT_EQ(layers, (std::vector<uint32_t> { KAreaLayer, KBuildingLayer, KRoadLayer, KRoadLayer, KRoadLayer, KRailLayer }));
    EXPECT_EQ(passes, (std::vector<uint32_t> { 0, 1, 1, 1, 1, 3 }));
    }

TEST(VectorTileMapStore, LayerGroupIsCutAtTheEndOfAPass)
    {
    // Layers 0 to 2 in one group, with the first road layer inside it: the group's run in the
    // first pass stops before the road layer, which the second pass takes.
    TGroupFixture f;
    f.AddSquare("area", 1, 30000);
    f.AddSquare("building", 2, 34000);
    f.AddLine("road", 3, 30000);
    for (uint32_t layer: { KAreaLayer, KBuildingLayer, KRoadLayer })
        f.style->layers[layer]->groupNumber = 7;
    f.style->firstRoadLayer = int32_t(KBuildingLayer);
    CMapStore store = f.Store();
    store.Clip(KTile, KPixel);
    CVectorTileMapStore tile(std::move(store), KSpec, f.style);
    // GetGroups runs in the constructor; one pass over the first layer alone adds only it.
    const size_t made = tile.Groups().size();
    tile.GetGroupsForLayers(KAreaLayer, KBuildingLayer, 4);
    ASSERT_EQ(tile.Groups().size(), made + 1);
    EXPECT_EQ(tile.Groups().back().key >> 24, 4u);
    EXPECT_EQ((tile.Groups().back().key >> 10) & 1023, KAreaLayer);
    EXPECT_EQ(tile.Groups().back().layerGroup, 7);
    // Calling the walk again appends the same groups once more.
    tile.GetGroups();
    EXPECT_EQ(tile.Groups().size(), 2 * made + 1);
    }

} // namespace
