/*
 * Checks how CMapStore::CombinePoints merges point objects whose icons would overlap into one
 * point that carries a _combined count. TCombining gives each conditional style of the fixture's
 * last layer a triangle icon and makes it combinable. Load adds the given points to the fixture
 * database, builds the store and projects it at two display 64ths per map unit. Combine then runs
 * CombinePoints over a rectangle with the same transform. Points, Combined and Display read back
 * the point list of the first level's last layer store, the count and the display position, which
 * the tests compare with numbers worked from the cell side KCell.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "geometry/map_transform.h"
#include "graphics/icons/icon.h"
#include "map_store_test_support.h"
#include "render/map_store.h"
#include "style/map_style.h"
#include "support/allocation_watch.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A point icon 11 pixels square: its bounds are (-1, -1, 10, 10). */
std::shared_ptr<CIcon> Triangle()
    {
    return std::make_shared<CPathIcon>(String("M 0 0 L 10 0 L 10 10 z"), 1, Paint { Color(0xFF0000FF), nullptr }, Paint(), 0, false);
    }

/** One pixel a metre: display 64ths are map units times 2, and the icon is 352 map units (11 x 32) across. */
MapTransform OnePixelAMetre()
    {
    MapTransform transform;
    // A pure scale by 2 with no offset: map (10, 10) becomes (20, 20) in display 64ths, and one
    // 64-unit pixel is 32 map units.
    transform.Transform() = AffineTransform(2, 0, 0, 2, 0, 0);
    transform.Sync();
    return transform;
    }

/** A cell side of the grid, in map units. */
constexpr int KCell = 352;

// A point to load: its map position, a _color attribute that is left unset when null, and its
// feature info, which is the default unless given.
struct TPoint
    {
    Point at;
    const char* color = nullptr;
    FeatureInfo featureInfo = FeatureInfo();
    };

/** Points of the poi layer, loaded, projected one pixel a metre and combined over the rectangle. */
class TCombining
    {
    public:
    // Every conditional style of the last layer gets the icon and canCombine, because a style
    // lacking either keeps its points apart, as OnlyCombinableIconStylesWithSeveralPoints shows.
    // Another sheet can be passed to test style matching.
    explicit TCombining(const char* aSheet = KSheet): fixture(std::make_unique<TestDataBase>(), aSheet)
        {
        for (const std::unique_ptr<CConditionalLayerStyle>& conditional: fixture.style->layers.back()->conditionalStyles)
            {
            conditional->style.icon = Triangle();
            conditional->style.canCombine = true;
            }
        }

    /** The points loaded and projected. */
    CMapStore Load(const std::vector<TPoint>& aPoints)
        {
        // Ids count up from 1 in the order given, so a point left alone keeps a known id. The
        // objects stay in the fixture's database, so each case makes a new TCombining.
        uint64_t id = 1;
        for (const TPoint& p: aPoints)
            {
            auto object = Object(MapObjectType::KPoint, "poi", id++, { p.at });
            object->SetFeatureInfo(p.featureInfo);
            if (p.color)
                object->SetStringAttribute(String("_color"), String(p.color));
            fixture.db->Add(std::move(object));
            }
        CMapStore store = fixture.Store();
        // Projecting first puts the points in display 64ths, the coordinates in which combined
        // positions are checked.
        store.Project(OnePixelAMetre());
        return store;
        }
    CMapStore Combine(const std::vector<TPoint>& aPoints, const RectFP& aRect = RectFP(0, 0, 10 * KCell, 10 * KCell))
        {
        CMapStore store = Load(aPoints);
        store.CombinePoints(aRect, OnePixelAMetre());
        return store;
        }

    TStoreFixture fixture;
    };

const std::vector<std::unique_ptr<MapObject>>& Points(const CMapStore& aStore, uint32_t aStyle = 0)
    {
    return aStore.Levels().at(0).layerStores.back()->List(aStyle, MapObjectType::KPoint);
    }

/** The combined count of an object, 0 for one not combined. */
int Combined(const MapObject& aObject)
    {
    return aObject.StringAttributes().Attribute(String("_combined")).ToInt32();
    }

Point Display(const MapObject& aObject)
    {
    return aObject.ContourByIndex(0).Point(0).ToPoint();
    }

} // namespace

TEST(MapStoreCombine, PointsOfOneCellBecomeOne)
    {
    TCombining c;
    // All three points lie below 352 map units on both axes, so they share the first cell.
    const CMapStore store = c.Combine({ { Point(10, 10), "red" }, { Point(20, 30), "red" }, { Point(40, 50), "red" } });
    const auto& points = Points(store);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(Combined(*points[0]), 3);
    EXPECT_EQ(points[0]->StringAttributes().Attribute(String("_color")), String("red"));
    // The mean of (20, 20), (40, 60) and (80, 100) in 64ths, rounded.
    EXPECT_EQ(Display(*points[0]), Point(47, 60));
    // The combined point is a new object with id 0, but it keeps the kind, layer and projection of
    // the points it replaces.
    EXPECT_EQ(points[0]->Id(), 0u);
    EXPECT_EQ(points[0]->Type(), MapObjectType::KPoint);
    EXPECT_EQ(*points[0]->LayerName(), String("poi"));
    EXPECT_EQ(points[0]->Projection(), WebMercator());

    // Colours and feature infos that differ are dropped.
    TCombining d;
    const FeatureInfo shop = FeatureInfo::FromWord(0x800 | 5 << 21);
    // The first three points share cell (0, 0) but not their colour, so only their common feature
    // info survives. (1000, 1000) and (1010, 1000) both fall in cell (2, 2), since 1000 / 352 and
    // 1010 / 352 are both about 2.8. They differ in colour and in feature info, so both are
    // dropped.
    const CMapStore mixed = d.Combine({ { Point(10, 10), "red", shop }, { Point(20, 30), "blue", shop }, { Point(40, 50), "red", shop },
                                        { Point(1000, 1000), "red", shop }, { Point(1010, 1000), nullptr, FeatureInfo() } });
    const auto& merged = Points(mixed);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(Combined(*merged[0]), 3);
    EXPECT_EQ(merged[0]->StringAttributes().Attribute(String("_color")).Length(), 0u);
    EXPECT_EQ(merged[0]->FeatureInfo(), shop);
    EXPECT_EQ(Combined(*merged[1]), 2);
    EXPECT_EQ(merged[1]->FeatureInfo(), FeatureInfo());
    EXPECT_EQ(merged[1]->StringAttributes().Attribute(String("_color")).Length(), 0u);
    }

TEST(MapStoreCombine, NeighbouringCellsMergeWhenTheirPointsAreCloserThanAnIcon)
    {
    struct Case { const char* what; std::vector<TPoint> points; std::vector<int> counts; };
    // Worked with KCell 352: (340, 10) and (360, 10) lie in columns 0 and 1 but only 20 units
    // apart, under the 352-unit icon, so they merge. (10, 10) and (690, 10) are neighbours too,
    // yet they are 680 apart. In the last case the single point is listed before the combined
    // pair.
    const Case cases[] = {
        { "alone beside empty cells", { { Point(400, 400) } }, { 0 } },
        { "across a column border", { { Point(340, 10) }, { Point(360, 10) } }, { 2 } },
        { "across a row border", { { Point(10, 340) }, { Point(10, 360) } }, { 2 } },
        { "diagonal neighbours", { { Point(350, 350) }, { Point(355, 355) } }, { 2 } },
        { "below and to the left", { { Point(355, 340) }, { Point(345, 355) } }, { 2 } },
        { "neighbours too far apart", { { Point(10, 10) }, { Point(690, 10) } }, { 0, 0 } },
        { "two cells away", { { Point(340, 10) }, { Point(710, 10) } }, { 0, 0 } },
        { "a pair and a single", { { Point(10, 10) }, { Point(20, 10) }, { Point(3000, 3000) } }, { 0, 2 } },
    };
    for (const Case& test: cases)
        {
        TCombining c;
        const CMapStore store = c.Combine(test.points);
        std::vector<int> counts;
        for (const std::unique_ptr<MapObject>& object: Points(store))
            counts.push_back(Combined(*object));
        EXPECT_EQ(counts, test.counts) << test.what;
        }
    // A single point keeps its object.
    TCombining c;
    const CMapStore store = c.Combine({ { Point(400, 400), "green" } });
    // Id 1 is the first id Load gives, and (400, 400) scaled by 2 is (800, 800): the object is
    // projected but not replaced.
    EXPECT_EQ(Points(store).at(0)->Id(), 1u);
    EXPECT_EQ(Display(*Points(store).at(0)), Point(800, 800));
    }

TEST(MapStoreCombine, PointsOutsideTheGridAreLeftAlone)
    {
    TCombining c;
    // The grid is the rectangle rounded out to whole cells: (704, 0) to (1760, 704).
    const CMapStore store = c.Combine({ { Point(600, 10) }, { Point(610, 10) }, { Point(1800, 10) }, { Point(1810, 10) }, { Point(1000, 710) },
                                        { Point(1010, 710) }, { Point(720, 10) }, { Point(730, 10) } },
                                      RectFP(990, 0, 1700, 700));
    std::vector<int> counts;
    for (const std::unique_ptr<MapObject>& object: Points(store))
        counts.push_back(Combined(*object));
    // Only the pair at x 720 and 730 lies inside the grid, which starts at 704, and it becomes one
    // point. The pairs left of 704, right of 1760 and at y 710, below 704, stay as six single
    // points.
    EXPECT_EQ(counts, (std::vector<int> { 0, 0, 0, 0, 0, 0, 2 }));
    }

TEST(MapStoreCombine, OnlyCombinableIconStylesWithSeveralPoints)
    {
    const std::vector<TPoint> pair { { Point(10, 10) }, { Point(20, 10) } };
    TCombining notCombinable;
    notCombinable.fixture.style->layers[KPoi]->conditionalStyles[0]->style.canCombine = false;
    EXPECT_EQ(Points(notCombinable.Combine(pair)).size(), 2u);
    TCombining noIcon;
    noIcon.fixture.style->layers[KPoi]->conditionalStyles[0]->style.icon = nullptr;
    EXPECT_EQ(Points(noIcon.Combine(pair)).size(), 2u);
    TCombining one;
    EXPECT_EQ(Points(one.Combine({ { Point(10, 10) } })).size(), 1u);
    // An icon without size has no grid.
    TCombining empty;
    // An empty bitmap with zero offsets gives an icon with no size.
    empty.fixture.style->layers[KPoi]->conditionalStyles[0]->style.icon =
        std::make_shared<CBitmapIcon>(std::make_unique<Bitmap>(), Point(), Point());
    EXPECT_EQ(Points(empty.Combine(pair)).size(), 2u);
    }

// A combined point goes to the conditional style it matches, or is dropped.
TEST(MapStoreCombine, CombinedPointsFindTheirStyle)
    {
    // Three conditional styles: the default red shape, blue when kind is set, and green when
    // _combined is set. The two points loaded here have no kind.
    const char sheet[] = "<HalvorineStyleSheet><layer name='poi' enableDefault='yes'><shape fill='red'/>"
                         "<condition exp='kind'><shape fill='blue'/></condition>"
                         "<condition exp='_combined'><shape fill='green'/></condition></layer></HalvorineStyleSheet>";
    TCombining c(sheet);
    ASSERT_EQ(c.fixture.style->layers[0]->conditionalStyles.size(), 3u);
    const CMapStore store = c.Combine({ { Point(10, 10) }, { Point(20, 10) } });
    EXPECT_TRUE(Points(store, 0).empty());
    EXPECT_TRUE(Points(store, 1).empty());
    ASSERT_EQ(Points(store, 2).size(), 1u);
    EXPECT_EQ(Combined(*Points(store, 2)[0]), 2);

    const char conditionsOnly[] = "<HalvorineStyleSheet><layer name='poi'><condition exp='kind'><shape fill='blue'/></condition>"
                                  "</layer></HalvorineStyleSheet>";
    TCombining d(conditionsOnly);
    // Two points of one cell with different kind values. Merging drops the differing attribute, so
    // the merged point matches no condition of a sheet without a default.
    for (const char* kind: { "a", "b" })
        {
        auto object = Object(MapObjectType::KPoint, "poi", 9, { Point(10, 10) });
        object->SetStringAttribute(String("kind"), String(kind));
        d.fixture.db->Add(std::move(object));
        }
    CMapStore dropped = d.Load({});
    EXPECT_EQ(dropped.ObjectCount(), 2u);
    dropped.CombinePoints(RectFP(0, 0, 10 * KCell, 10 * KCell), OnePixelAMetre());
    // Both originals are taken out and the merged point has no style to be filed under, so nothing
    // is left.
    EXPECT_EQ(dropped.ObjectCount(), 0u);
    }

// A view in perspective reaches towards the horizon: its rectangle in map coordinates can be far
// larger than the plane of 32-bit coordinates. Only the cells that hold points cost anything.
TEST(MapStoreCombine, VastRectanglesCostNoMoreThanTheirPoints)
    {
    // Three groups result: the two red points of cell (0, 0), the pair in cell (2, 2) and the lone
    // point at 5000.
    const std::vector<TPoint> points { { Point(10, 10), "red" }, { Point(20, 30), "red" }, { Point(900, 900) }, { Point(910, 900) },
                                       { Point(5000, 5000) } };
    TCombining small;
    const CMapStore expected = small.Combine(points);
    TCombining vast;
    CMapStore combined = vast.Load(points);
    // Only the CombinePoints call is measured, over a rectangle far beyond the 32-bit plane.
    const size_t largest = LargestAllocationOf([&] { combined.CombinePoints(RectFP(-1e12, -1e12, 1e12, 1e12), OnePixelAMetre()); });
    ASSERT_EQ(Points(combined).size(), Points(expected).size());
    ASSERT_EQ(Points(expected).size(), 3u);
    for (size_t i = 0; i < Points(expected).size(); i++)
        {
        EXPECT_EQ(Display(*Points(combined)[i]), Display(*Points(expected)[i])) << i;
        EXPECT_EQ(Combined(*Points(combined)[i]), Combined(*Points(expected)[i])) << i;
        }
    // A grid of cells over that rectangle would have some 10^19 of them.
    EXPECT_LT(largest, 4096u);
    }
