// The map file's cursor: levels of detail by scale, the spatial tree's strips and their order,
// whole-metre clips, and trees that a damaged file could make loop.
#include "mapdata/mapfile/type1_context.h"

#include <gtest/gtest.h>

#include "mapdata/mapfile/type1_reader.h"
#include "map_file_test_support.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A map whose one layer has the given objects in an explicit tree. */
MapFileDescription TreeMap(const MapFileBox& aExtent, std::vector<MapFileObject> aObjects, MapFileNode aTree,
                           uint16_t aMajor = 8, uint16_t aMinor = 3)
    {
    MapFileDescription map = OneLayerMap(std::move(aObjects), aExtent);
    map.majorVersion = aMajor;
    map.minorVersion = aMinor;
    map.layers[0].full.tree = std::move(aTree);
    return map;
    }

MapFileNode Leaf(std::vector<size_t> aObjects)
    {
    return MapFileNode { { }, { }, false, std::move(aObjects) };
    }

MapFileNode Absent()
    {
    return MapFileNode { { }, { }, true, { } };
    }

MapFileNode Split(std::vector<int32_t> aBoundaries, std::vector<MapFileNode> aChildren, std::vector<size_t> aObjects = { })
    {
    return MapFileNode { std::move(aBoundaries), std::move(aChildren), false, std::move(aObjects) };
    }

/** The indexes of the found objects in the layer's object list. */
std::vector<size_t> Found(const MapFile& aFile, const Objects& aObjects)
    {
    std::vector<size_t> indexes;
    for (const auto& object: aObjects)
        for (size_t i = 0; i < aFile.layout.layers[0].full.ids.size(); i++)
            if (aFile.layout.layers[0].full.ids[i] == object->Id())
                indexes.push_back(i);
    return indexes;
    }

std::vector<size_t> FoundIn(const MapFile& aFile, const Rect& aClip)
    {
    auto db = OpenMapFile(aFile);
    return Found(aFile, Search(*db, "layer", aClip));
    }

} // namespace

TEST(MapFileTree, SplitAxisFollowsShapeFromVersion51)
    {
    // Two children, each holding a point at (20, 70); which one is read tells the split axis.
    const std::vector<MapFileObject> points { MapFileObject::Point(20, 70), MapFileObject::Point(20, 70) };
    const Rect clip(0, 60, 40, 100);
    struct Case { MapFileBox extent; uint16_t major; uint16_t minor; std::vector<size_t> want; };
    const Case cases[] =
        {
        // 100 by 100 splits along y: the second child, y from 50.
        { { 0, 0, 100, 100 }, 8, 3, { 1 } },
        // 101 by 100 splits along x: the first child, x below 50.
        { { 0, 0, 101, 100 }, 8, 3, { 0 } },
        { { 0, 0, 101, 100 }, 5, 1, { 0 } },
        // Before 5.1 the root splits along y whatever its shape.
        { { 0, 0, 101, 100 }, 5, 0, { 1 } },
        { { 0, 0, 101, 100 }, 4, 2, { 1 } },
        };
    for (const Case& c: cases)
        {
        const MapFile file = WriteMapFile(TreeMap(c.extent, points, Split({ 50, 101 }, { Leaf({ 0 }), Leaf({ 1 }) }), c.major, c.minor));
        EXPECT_EQ(FoundIn(file, clip), c.want) << c.major << "." << c.minor << " " << c.extent.maxX;
        }
    }

TEST(MapFileTree, AlternatingAxesAndTheThirdOfThreeChildren)
    {
    // Before 5.1 children split across their parent's axis: the root along y, its children along x.
    std::vector<MapFileObject> points(4, MapFileObject::Point(30, 30));
    MapFileNode tree = Split({ 50, 100 }, { Split({ 20, 100 }, { Leaf({ 0 }), Leaf({ 1 }) }), Leaf({ 2 }) });
    MapFile file = WriteMapFile(TreeMap({ 0, 0, 100, 100 }, points, tree, 5, 0));
    EXPECT_EQ(FoundIn(file, Rect(25, 25, 35, 35)), (std::vector<size_t> { 1 }));
    // In 5.1 the 100 by 50 child splits along x too, by its shape.
    file = WriteMapFile(TreeMap({ 0, 0, 100, 100 }, points, tree, 5, 1));
    EXPECT_EQ(FoundIn(file, Rect(25, 25, 35, 35)), (std::vector<size_t> { 1 }));

    // Of three children in an old file, the third starts halfway into the first: boundaries 40,
    // 60, 100 give the third the strip from 20.
    tree = Split({ 40, 60, 100 }, { Leaf({ 0 }), Leaf({ 1 }), Leaf({ 2 }) });
    file = WriteMapFile(TreeMap({ 0, 0, 100, 100 }, points, tree, 4, 2));
    EXPECT_EQ(FoundIn(file, Rect(0, 25, 100, 35)), (std::vector<size_t> { 0, 2 }));
    file = WriteMapFile(TreeMap({ 0, 0, 100, 100 }, points, tree, 8, 3));
    EXPECT_EQ(FoundIn(file, Rect(0, 25, 100, 35)), (std::vector<size_t> { 0 }));
    }

TEST(MapFileTree, NodesComeInFileOrder)
    {
    // With the last child written first, its objects come first: nodes are read by offset.
    std::vector<MapFileObject> points(3, MapFileObject::Point(60, 60));
    MapFileDescription map = TreeMap({ 0, 0, 100, 100 }, points, Split({ 50, 100 }, { Leaf({ 0 }), Leaf({ 1 }) }, { 2 }));
    map.layers[0].full.treeOptions = MapFileTreeOptions { 4, 1, 24, MapFileNodeOrder::KDepthFirstLastChildFirst };
    const MapFile file = WriteMapFile(map);
    ASSERT_LT(file.layout.layers[0].full.ids[1], file.layout.layers[0].full.ids[0]);
    EXPECT_EQ(FoundIn(file, Rect()), (std::vector<size_t> { 2, 1, 0 }));

    // A cursor's queue yields the smallest offset first.
    auto db = OpenMapFile(file);
    CType1MapDataContext context(*db);
    context.AddContextToQueue(Rect(0, 0, 1, 1), true, 900);
    context.AddContextToQueue(Rect(0, 0, 2, 2), false, 300);
    Rect rect;
    bool split;
    int64_t offset;
    ASSERT_TRUE(context.GetContextFromQueue(rect, split, offset));
    EXPECT_EQ(offset, 300);
    EXPECT_EQ(rect, Rect(0, 0, 2, 2));
    EXPECT_FALSE(split);
    ASSERT_TRUE(context.GetContextFromQueue(rect, split, offset));
    EXPECT_EQ(offset, 900);
    EXPECT_FALSE(context.GetContextFromQueue(rect, split, offset));
    }

TEST(MapFileTree, AbsentChildrenStillAdvanceTheBoundary)
    {
    // The first child is absent: the second spans y 30 to 60, not 0 to 60.
    std::vector<MapFileObject> points { MapFileObject::Point(5, 15), MapFileObject::Point(5, 45), MapFileObject::Point(5, 15) };
    const MapFile file = WriteMapFile(TreeMap({ 0, 0, 100, 100 }, points, Split({ 30, 60, 100 }, { Absent(), Leaf({ 0, 1 }), Leaf({ }) }, { 2 })));
    EXPECT_EQ(FoundIn(file, Rect(0, 10, 100, 20)), (std::vector<size_t> { 2 }));
    EXPECT_EQ(FoundIn(file, Rect(0, 40, 100, 50)), (std::vector<size_t> { 1 }));
    EXPECT_EQ(FoundIn(file, Rect()), (std::vector<size_t> { 2, 0, 1 }));
    }

TEST(MapFileTree, ScaleLevels)
    {
    MapFileDescription map = OneLayerMap({ MapFileObject::Point(1, 1) });
    map.lowResolutionLevels = std::vector<int32_t> { 1 };
    map.layers[0].lowResolution.resize(1);
    map.layers[0].lowResolution[0].objects = { MapFileObject::Point(2, 2), MapFileObject::Point(3, 3) };
    map.layers[0].full.contentFlags = 2;
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file);
    for (const auto& [scale, want]: { std::pair(5999, 1u), std::pair(6000, 2u), std::pair(-6000, 1u), std::pair(-5999, 1u), std::pair(INT32_MAX, 2u) })
        EXPECT_EQ(Search(*db, "layer", Rect(), scale).size(), want) << scale;
    }

TEST(MapFileTree, QueriesThatCannotMatch)
    {
    MapFileDescription map = OneLayerMap({ MapFileObject::Point(150, 150), MapFileObject::Point(50, 50) }, { 0, 0, 100, 100 });
    map.layers.emplace_back("map-border", std::vector<MapFileObject> { MapFileObject::Point(150, 150) });
    map.layers.emplace_back("nothing");
    map.layers.back().full.present = false;
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file);
    std::unique_ptr<CMapDataContext> context = db->NewContext();
    EXPECT_FALSE(context->Search(LayerQuery("")));
    EXPECT_FALSE(context->Search(LayerQuery("unknown")));
    EXPECT_FALSE(context->Search(LayerQuery("nothing")));
    EXPECT_FALSE(context->Next());
    // A clip beyond the extent: nothing, except on "map-border", tested against the border extent.
    EXPECT_EQ(Search(*db, "layer", Rect(120, 120, 200, 200)).size(), 0u);
    EXPECT_EQ(Search(*db, "map-border", Rect(120, 120, 200, 200)).size(), 1u);
    EXPECT_EQ(Search(*db, "map-border", Rect(320, 320, 400, 400)).size(), 0u);
    // An empty clip reads the whole extent (or border extent).
    EXPECT_EQ(Search(*db, "layer").size(), 1u);
    EXPECT_EQ(Search(*db, "map-border").size(), 1u);
    }

TEST(MapFileTree, WholeMetreClipsAreRoundedOutwards)
    {
    // An extent of whole metres wider than high splits along x at metres -1 and 2. A clip of
    // map coordinates from -33 reaches into metre -2, and one up to 65 into metre 2: both
    // strips must be read.
    std::vector<MapFileObject> points { MapFileObject::Point(-2, 0), MapFileObject::Point(2, 0) };
    for (int32_t boundary: { -1, 2 })
        {
        MapFileDescription map = TreeMap({ -10, -5, 10, 5 }, points, Split({ boundary, 10 }, { Leaf({ 0 }), Leaf({ 1 }) }));
        map.global.pointFormat = 2;
        const MapFile file = WriteMapFile(map);
        auto db = OpenMapFile(file);
        EXPECT_EQ(Found(file, Search(*db, "layer", Rect(-33, 0, 64, 64))), (std::vector<size_t> { 0 })) << boundary;
        EXPECT_EQ(Found(file, Search(*db, "layer", Rect(0, 0, 65, 64))), (std::vector<size_t> { 1 })) << boundary;
        EXPECT_EQ(Found(file, Search(*db, "layer", Rect(-32, 0, 64, 64))), (std::vector<size_t> { })) << boundary;
        }
    }

TEST(MapFileTree, DamagedTrees)
    {
    std::vector<MapFileObject> points(3, MapFileObject::Point(60, 60));
    const MapFileDescription map = TreeMap({ 0, 0, 100, 100 }, points, Split({ 50, 100 }, { Leaf({ 0 }), Leaf({ 1 }) }, { 2 }));
    const MapFile file = WriteMapFile(map);
    const MapFileDataSetLayout& layout = file.layout.layers[0].full;
    const uint64_t root = layout.nodes[0];
    const uint64_t table = layout.tablePosition;
    // Root: split count, then boundary and offset of each child; then the object count.
    const size_t firstChild = root + 2 + 4;
    const size_t secondChild = firstChild + 8;
    const size_t objectCount = secondChild + 4;
    struct Patch { const char* name; size_t at; uint64_t value; unsigned width; uint32_t want; };
    const Patch patches[] =
        {
        { "a child before its parent", firstChild, 1, 4, KErrorCorrupt },
        { "a child at its parent", firstChild, root - table, 4, KErrorCorrupt },
        { "a child beyond the table", secondChild, 0x10000000, 4, KErrorCorrupt },
        { "an object count beyond the table", objectCount, 0x01000000, 4, KErrorCorrupt },
        { "a split count beyond the table", root, 0xFFFF, 2, KErrorCorrupt },
        };
    for (const Patch& p: patches)
        {
        Bytes bytes = file.bytes;
        PutBigEndianAt(bytes, p.at, p.value, p.width);
        auto db = OpenMapFile(bytes);
        EXPECT_EQ(ResultOf([&] { Search(*db, "layer"); }), p.want) << p.name;
        }
    // Two children naming one node: it is read once.
    Bytes bytes = file.bytes;
    PutBigEndianAt(bytes, secondChild, layout.nodes[1] - table, 4);
    auto db = OpenMapFile(bytes);
    EXPECT_EQ(Found(file, Search(*db, "layer")), (std::vector<size_t> { 2, 0 }));
    }

TEST(MapFileTree, CursorsSurviveOtherReadsOfTheirDatabase)
    {
    MapFileDescription map = OneLayerMap({ });
    for (int i = 0; i < 40; i++)
        map.layers[0].full.objects.push_back(MapFileObject::Point(i * 2000, i * 1500));
    map.layers.emplace_back("other", std::vector<MapFileObject> { MapFileObject::Line({ { 0, 0 }, { 9, 9 } }) });
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file, 7);
    const std::vector<uint64_t> expected = Ids(Search(*db, "layer"));
    ASSERT_EQ(expected.size(), 40u);

    // Loading by id from the load's callback.
    const uint64_t other = file.layout.Id(MapFileObjectRef::InLayer(1, 0));
    std::vector<uint64_t> ids;
    db->LoadObjects([&](std::unique_ptr<MapObject> aObject)
        {
        ids.push_back(aObject->Id());
        EXPECT_EQ(db->LoadObjectById(other)->Type(), MapObjectType::KLine);
        return true;
        }, MultiLayerDataParam { LayerQuery("layer") }, nullptr, nullptr);
    EXPECT_EQ(ids, expected);

    // Two cursors of one database taking turns, and a route stream read between them.
    std::unique_ptr<CMapDataContext> a = db->NewContext();
    std::unique_ptr<CMapDataContext> b = db->NewContext();
    ASSERT_TRUE(a->Search(LayerQuery("layer")));
    ASSERT_TRUE(b->Search(LayerQuery("other")));
    std::vector<uint64_t> first;
    std::vector<uint64_t> second;
    for (bool more = true; more;)
        {
        more = false;
        if (auto object = a->Next())
            {
            first.push_back(object->Id());
            more = true;
            }
        if (auto object = b->Next())
            {
            second.push_back(object->Id());
            more = true;
            }
        db->Stream()->Seek(3);
        }
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, std::vector<uint64_t> { other });
    a.reset();
    b.reset();
    EXPECT_FALSE(db->Reader().IsOpen());
    }
