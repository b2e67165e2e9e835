// Random maps written by the independent writer and read back: by layer, level, clip and id, on
// the heap and in an arena, through copies, small chunks and encryption.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>

#include "core/block_cache.h"
#include "mapdata/feature_info.h"
#include "mapdata/mapfile/type1_map_object.h"
#include "map_file_test_support.h"
#include "support/encrypted_file.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Builds a random MapFileDescription from one seeded generator, so a seed always gives the same
// map. Make sets m_range, m_strings and m_palettes before it makes any objects, because
// Coordinate, the string references and the array palettes all read them.
class RandomMap
    {
    public:
    explicit RandomMap(unsigned aSeed): m_random(aSeed) { }

    MapFileDescription Make()
        {
        MapFileDescription map;
        static const std::pair<uint16_t, uint16_t> KVersions[] = { { 4, 1 }, { 4, 2 }, { 5, 0 }, { 5, 1 }, { 6, 2 }, { 7, 0 }, { 7, 1 }, { 8, 2 }, { 8, 3 } };
        // Only versions of major 5 and above may take a position width of 5, one time in three.
        const auto version = KVersions[Below(std::size(KVersions))];
        map.majorVersion = version.first;
        map.minorVersion = version.second;
        map.positionWidth = map.majorVersion >= 5 && Chance(3) ? 5 : 4;
        map.global.pointFormat = Chance(4) ? 2 : 8;
        // Coordinates are drawn within plus or minus m_range, so point format 2 keeps them to
        // 20000 and the other format to 2000000.
        m_range = map.global.pointFormat == 2 ? 20000 : 2000000;
        if (Chance(2))
            map.projection = MapFileProjection();
        if (Chance(2))
            {
            std::vector<std::string> strings;
            for (unsigned i = 0, n = 1 + Below(20); i < n; i++)
                strings.push_back(Text(8));
            map.strings = strings;
            // The string count bounds the stringReferences drawn in Object. It stays 0 when the
            // map has no strings, and that turns the references off.
            m_strings = unsigned(strings.size());
            }
        if (Chance(2))
            {
            map.palettes = std::vector<std::vector<uint32_t>> { { 0xFF000000, 0xFFFFFFFF }, { 0x80808080 } };
            // With two palettes, array objects may use formats 2 and 3 and palette indices 0 and
            // 1.
            m_palettes = 2;
            }
        map.tree = MapFileTreeOptions { 1 + Below(6), 1 + Below(3), 24,
                                        std::array { MapFileNodeOrder::KDepthFirst, MapFileNodeOrder::KDepthFirstLastChildFirst,
                                                     MapFileNodeOrder::KBreadthFirst }[Below(3)] };
        // There are 0 to 2 low-resolution levels half the time. Otherwise there are none.
        const unsigned levels = Chance(2) ? Below(3) : 0;
        // The threshold list is also set, empty, one time in three when there are no levels, so an
        // empty list is written and read as well.
        if (levels || Chance(3))
            {
            std::vector<int32_t> thresholds;
            for (unsigned i = 0; i < levels; i++)
                thresholds.push_back(int32_t(i * 10 + Below(10)));
            map.lowResolutionLevels = thresholds;
            }
        for (unsigned l = 0, n = 1 + Below(4); l < n; l++)
            {
            // The second layer is named "road/minor". Check later passes layer names to
            // RoadTypeMask.
            MapFileLayer& layer = map.layers.emplace_back(l == 1 ? "road/minor" : "layer" + std::to_string(l));
            layer.full = DataSet(Below(25));
            layer.full.present = !Chance(8);
            // Of the four flag values, only 0xFFFFFFFF has bit 0 set. That bit makes ForLevel use
            // the full data set at every level.
            layer.full.contentFlags = std::array { 0xFFFFFFFFu, 0u, 2u, 6u }[Below(4)];
            layer.threshold = int32_t(Below(5));
            // Each layer gets one low-resolution data set per threshold, and each is absent one
            // time in four.
            for (unsigned level = 0; level < levels; level++)
                {
                layer.lowResolution.push_back(DataSet(Below(8)));
                layer.lowResolution.back().present = !Chance(4);
                layer.lowResolution.back().contentFlags = Below(8);
                }
            if (Chance(4))
                layer.extras.push_back({ "extra", 1, uint32_t(m_random()) });
            }
        // The cases are no route table, a chained table numbered 11, 14 or 16, a table numbered 15
        // or 17 with its own version, or a table numbered 18 with one block.
        switch (Below(4))
            {
            case 0:
                break;
            case 1:
                {
                MapFileRouteTable& table = map.routeTables.emplace_back(std::array<uint16_t, 3> { 11, 14, 16 }[Below(3)]);
                for (unsigned b = 0, n = 1 + Below(3); b < n; b++)
                    {
                    MapFileRouteBlock& block = table.blocks.emplace_back();
                    block.profile = StoredRouteProfile("p" + std::to_string(b));
                    // Every block but the last gets version 2 or 3. The last may take any of 0..3.
                    block.version = b + 1 < n ? 2 + Below(2) : Below(4);
                    block.data.resize(Below(20), 0x55);
                    block.layer = DataSet(Below(6));
                    }
                break;
                }
            case 2:
                {
                MapFileRouteTable& table = map.routeTables.emplace_back(Chance(2) ? 15 : 17);
                // Table versions stay within 0..4.
                table.version = Below(5);
                for (unsigned b = 0, n = 1 + Below(3); b < n; b++)
                    {
                    MapFileRouteBlock& block = table.blocks.emplace_back();
                    block.profile = StoredRouteProfile("t" + std::to_string(b));
                    block.layer = DataSet(Below(6));
                    }
                break;
                }
            case 3:
                {
                MapFileRouteTable& table = map.routeTables.emplace_back(18);
                // The single block of table 18 always holds at least one object.
                table.blocks.emplace_back().layer = DataSet(1 + Below(6));
                break;
                }
            }
        return map;
        }

    private:
    // Returns a value in 0..aLimit-1. aLimit must not be zero.
    unsigned Below(size_t aLimit) { return unsigned(m_random() % aLimit); }
    bool Chance(unsigned aOneIn) { return Below(aOneIn) == 0; }
    // Gives -m_range..m_range-1. For example, with m_range 20000 it gives -20000..19999.
    int32_t Coordinate() { return int32_t(Below(2 * m_range)) - int32_t(m_range); }

    std::string Text(unsigned aMaxLength)
        {
        std::string text;
        // Each character is a lowercase letter or, one time in ten, a fixed two-byte sequence. The
        // byte length can therefore reach twice aMaxLength.
        for (unsigned i = 0, n = Below(aMaxLength + 1); i < n; i++)
            text += Chance(10) ? "\xC3\xA9" : std::string(1, char('a' + Below(26)));
        return text;
        }

    // Makes a random walk of aCount points, aCount at least 1, starting at a random coordinate.
    // Small steps are used for delta-coded objects.
    std::vector<MapFilePoint> Contour(unsigned aCount, bool aSmallSteps)
        {
        std::vector<MapFilePoint> points { { Coordinate(), Coordinate() } };
        while (points.size() < aCount)
            {
            const int32_t step = aSmallSteps ? 3000 : int32_t(m_range / 4);
            // Below(2 * step + 1) - step spans -step..step. For example, with m_range 20000 and
            // large steps, each axis moves by up to 5000 either way.
            MapFilePoint next { points.back().x + int32_t(Below(2 * step + 1)) - step, points.back().y + int32_t(Below(2 * step + 1)) - step };
            // Clamping may reach +m_range itself, one more than Coordinate can give.
            next.x = std::clamp(next.x, -int32_t(m_range), int32_t(m_range));
            next.y = std::clamp(next.y, -int32_t(m_range), int32_t(m_range));
            points.push_back(next);
            }
        return points;
        }

    MapFileObject Object()
        {
        MapFileObject object;
        // Delta coding is chosen before the shape so that Contour can use small steps for it. It
        // is applied at the end only to non-array objects.
        const bool delta = Chance(2);
        switch (Below(6))
            {
            case 0:
                object = MapFileObject::Point(Coordinate(), Coordinate());
                break;
            case 1:
                object = MapFileObject::Points(Contour(1 + Below(4), delta));
                break;
            case 2:
                // One line in six has 300 points. The others have 2 to 7 points.
                object = MapFileObject::Line(Contour(Chance(6) ? 300 : 2 + Below(6), delta));
                break;
            case 3:
            case 4:
                {
                // One walk cut into contours, so that steps between contours are small too.
                std::vector<unsigned> sizes;
                // There are one to three contours of 3 to 7 points each. Their sum is the length
                // of the walk, so the slices below never run past its end.
                for (unsigned c = 0, n = 1 + Below(3); c < n; c++)
                    sizes.push_back(3 + Below(5));
                const std::vector<MapFilePoint> walk = Contour(std::accumulate(sizes.begin(), sizes.end(), 0u), delta);
                std::vector<std::vector<MapFilePoint>> contours;
                size_t start = 0;
                for (unsigned size: sizes)
                    {
                    contours.emplace_back(walk.begin() + std::ptrdiff_t(start), walk.begin() + std::ptrdiff_t(start + size));
                    start += size;
                    }
                // A line keeps only the first contour. Half the time all contours are put back
                // with several set, which makes a multi-contour line.
                object = Chance(2) ? MapFileObject::Polygon(contours) : MapFileObject::Line(contours[0]);
                if (object.type == MapFileObjectType::KLine && Chance(2))
                    {
                    object.contours = contours;
                    object.several = true;
                    }
                break;
                }
            case 5:
                {
                MapFileArray array;
                // Formats 2 and 3 occur only when palettes exist. Check expects a palette exactly
                // for those formats.
                array.format = Below(m_palettes ? 4 : 2);
                array.bytesPerValue = std::array { 1u, 2u, 4u }[Below(3)];
                array.columns = int32_t(Below(5));
                array.rows = int32_t(Below(4));
                array.palette = Below(m_palettes ? m_palettes : 1);
                // One byte is stored per value byte. For example, 2 bytes, 4 columns and 3 rows
                // give 24 bytes, and zero columns or rows leave the values empty.
                array.values.resize(array.bytesPerValue * array.columns * array.rows);
                for (uint8_t& value: array.values)
                    value = uint8_t(m_random());
                const int32_t x = Coordinate();
                const int32_t y = Coordinate();
                // The box can have zero width or height. Box widens such boxes by one when
                // checking.
                object = MapFileObject::Array({ x, y, x + int32_t(Below(5000)), y + int32_t(Below(5000)) }, array);
                break;
                }
            }
        object.deltaCoded = delta && object.type != MapFileObjectType::KArray;
        if (Chance(4))
            object.countWidth = Chance(2) ? 2 : 4;
        if (Chance(2))
            object.featureInfo = uint32_t(m_random());
        if (Chance(2))
            {
            std::string text = Text(12);
            for (unsigned i = 0, n = Below(3); i < n; i++)
                text += std::string(1, '\0') + "k" + std::to_string(i) + "=" + Text(6);
            object.attributes = text;
            }
        // Any object with string references keeps non-empty attributes, forced to "x" or "y" when
        // needed. Check appends each referenced string after a NUL.
        if (m_strings && Chance(3))
            {
            object.attributes = object.attributes.value_or("x");
            if (object.attributes->empty())
                *object.attributes = "y";
            for (unsigned i = 0, n = 1 + Below(3); i < n; i++)
                object.stringReferences.push_back(Below(m_strings));
            }
        return object;
        }

    MapFileDataSet DataSet(unsigned aObjects)
        {
        MapFileDataSet set;
        for (unsigned i = 0; i < aObjects; i++)
            set.objects.push_back(Object());
        return set;
        }

    std::mt19937 m_random;
    uint32_t m_range = 0;
    unsigned m_strings = 0;
    unsigned m_palettes = 0;
    };

/** What the reader should make of a map: every data set with its objects and how they come out. */
class Expectation
    {
    public:
    // Keeps references to aMap and aFile, so both must outlive the Expectation. Point format 2
    // scales coordinates by 32 and any other format by 1, and the extent is scaled once here.
    Expectation(const MapFileDescription& aMap, const MapFile& aFile): m_map(aMap), m_file(aFile)
        {
        m_scale = aMap.global.pointFormat == 2 ? 32 : 1;
        m_extent = Scaled(aFile.layout.extent);
        }

    // Route-layer entries keep threshold 0 and all flag bits, so ForLevel picks them at every
    // level.
    struct DataSet
        {
        const MapFileDataSet* set = nullptr;
        const MapFileDataSetLayout* layout = nullptr;
        int32_t threshold = 0;
        uint32_t flags = 0xFFFFFFFF;
        };

    /** The data sets of a layer index of the database (map layers, then route layers), in order. */
    std::vector<DataSet> DataSets(unsigned aLayer) const
        {
        std::vector<DataSet> sets;
        // Indices below the map layer count are map layers. Higher indices count route blocks
        // across the tables in order. For example, with one map layer and tables of 3 and 1
        // blocks, layer 4 is block 0 of the second table.
        if (aLayer < m_map.layers.size())
            {
            const MapFileLayer& layer = m_map.layers[aLayer];
            // Without low-resolution levels, the full set gets threshold 0 and all flags, and
            // low-resolution sets are ignored.
            const bool lowResolution = m_map.lowResolutionLevels.has_value();
            if (layer.full.present)
                sets.push_back({ &layer.full, &m_file.layout.layers[aLayer].full, lowResolution ? layer.threshold : 0,
                                 lowResolution ? layer.full.contentFlags : 0xFFFFFFFF });
            for (size_t level = 0; lowResolution && level < m_map.lowResolutionLevels->size(); level++)
                if (level < layer.lowResolution.size() && layer.lowResolution[level].present)
                    sets.push_back({ &layer.lowResolution[level], &m_file.layout.layers[aLayer].lowResolution[level],
                                     (*m_map.lowResolutionLevels)[level], layer.lowResolution[level].contentFlags });
            return sets;
            }
        unsigned index = aLayer - unsigned(m_map.layers.size());
        for (size_t t = 0; t < m_map.routeTables.size(); t++)
            {
            const MapFileRouteTable& table = m_map.routeTables[t];
            if (index < table.blocks.size())
                {
                // An absent block layer yields no data set, so no objects are expected. An index
                // past all blocks also yields none.
                if (table.blocks[index].layer.present)
                    sets.push_back({ &table.blocks[index].layer, &m_file.layout.routeTables[t].layers[index] });
                return sets;
                }
            index -= unsigned(table.blocks.size());
            }
        return sets;
        }

    /** The data set a scale level reads. */
    std::optional<DataSet> ForLevel(unsigned aLayer, int32_t aLevel) const
        {
        const std::vector<DataSet> sets = DataSets(aLayer);
        if (sets.empty())
            return std::nullopt;
        // The first set, the full one when present, is taken without any threshold check. Later
        // sets replace it while the level reaches their thresholds. For example, with thresholds 5
        // and 14, level 13 reads the first low-resolution set and level 14 the second.
        DataSet chosen = sets[0];
        if (chosen.flags & 1)
            return chosen;
        for (size_t i = 1; i < sets.size() && aLevel >= sets[i].threshold; i++)
            chosen = sets[i];
        return chosen;
        }

    /** The box an object stands for, in map coordinates. */
    Rect Box(const MapFileObject& aObject) const
        {
        // A single point becomes a 1-by-1 box. Otherwise only one zero-sized axis, x first, is
        // widened by one. For example, (3,7)-(3,9) becomes x 3..4, y 7..9, before scaling.
        const MapFileBox stored = aObject.StoredBox();
        Rect box(stored.minX, stored.minY, stored.maxX, stored.maxY);
        if (aObject.type == MapFileObjectType::KPoint && !aObject.Several())
            box.max = Point(box.min.x + 1, box.min.y + 1);
        else if (box.max.x == box.min.x)
            box.max.x++;
        else if (box.max.y == box.min.y)
            box.max.y++;
        return Scaled({ box.min.x, box.min.y, box.max.x, box.max.y });
        }

    /**
    The ids a query of the data set through LoadObjects finds, in id order: an empty clip stands
    for the whole plane, and another clip must meet the extent.
    */
    std::vector<uint64_t> Find(const DataSet& aSet, const Rect& aClip) const
        {
        // An empty clip becomes the whole int32 plane. A non-empty clip must also meet the scaled
        // extent. Ids come from the layout at the object's index and are sorted to match the found
        // ids.
        const Rect clip = aClip.IsEmpty() ? Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX) : aClip;
        std::vector<uint64_t> ids;
        for (size_t i = 0; i < aSet.set->objects.size(); i++)
            if (Box(aSet.set->objects[i]).Intersects(clip) && (!aClip.IsEmpty() ? clip.Intersects(m_extent) : true))
                ids.push_back(aSet.layout->ids[i]);
        std::sort(ids.begin(), ids.end());
        return ids;
        }

    void Check(const MapObject& aFound, const MapFileObject& aObject, const std::string& aLayer) const
        {
        // ASSERT returns from Check on a type mismatch, so the later checks never see the wrong
        // type.
        ASSERT_EQ(int(aFound.Type()), int(aObject.type)) << aLayer;
        std::string text = aObject.attributes.value_or("");
        for (uint32_t reference: aObject.stringReferences)
            text += std::string(1, '\0') + (*m_map.strings)[reference];
        EXPECT_EQ(aFound.StringAttributes().CreateUtf8String(), text);
        uint32_t word = aObject.featureInfo.value_or(0x800);
        // The rfind test with position 0 is a prefix test. Before major version 8, stored words
        // outside route layers are expected to pass through FeatureInfo with the layer's road mask
        // and the object's attributes.
        if (aObject.featureInfo && m_map.majorVersion < 8 && aLayer.rfind("_route", 0) != 0)
            word = FeatureInfo(RoadTypeMask(String(aLayer.c_str())), aFound.StringAttributes(), word).Word();
        EXPECT_EQ(aFound.FeatureInfo().Word(), word);
        if (aObject.type == MapFileObjectType::KArray)
            {
            const auto& array = dynamic_cast<const CType1Array&>(aFound);
            const Rect extent = Box(aObject);
            // The array's contour is the four corners of its scaled box, in the order min/min,
            // min/max, max/max, max/min.
            EXPECT_EQ(FilePointsOf(array, 0), (Points { { extent.min.x, extent.min.y }, { extent.min.x, extent.max.y }, { extent.max.x, extent.max.y },
                                                    { extent.max.x, extent.min.y } }));
            const std::vector<uint8_t>& values = aObject.array.values;
            EXPECT_TRUE(std::equal(values.begin(), values.end(), array.Values()));
            // A bitmap is expected only for values of one or two bytes with positive columns and
            // rows and a non-empty extent.
            const bool bitmap = aObject.array.bytesPerValue <= 2 && aObject.array.columns > 0 && aObject.array.rows > 0 && !extent.IsEmpty();
            ASSERT_EQ(array.Bitmap() != nullptr, bitmap);
            if (bitmap)
                {
                EXPECT_EQ(array.Bitmap()->Palette() != nullptr, aObject.array.format >= 2);
                }
            return;
            }
        ASSERT_EQ(aFound.Contours(), aObject.contours.size());
        for (unsigned c = 0; c < aFound.Contours(); c++)
            {
            Points want;
            for (const MapFilePoint& p: aObject.contours[c])
                want.push_back({ p.x * m_scale, p.y * m_scale });
            EXPECT_EQ(FilePointsOf(aFound, c), want);
            EXPECT_EQ(aFound.ContourByIndex(c).Closed(), aObject.type == MapFileObjectType::KPolygon);
            }
        }

    const Rect& Extent() const { return m_extent; }

    private:
    Rect Scaled(const MapFileBox& aBox) const
        {
        return Rect(aBox.minX * m_scale, aBox.minY * m_scale, aBox.maxX * m_scale, aBox.maxY * m_scale);
        }

    const MapFileDescription& m_map;
    const MapFile& m_file;
    int32_t m_scale;
    Rect m_extent;
    };

/** Every object of the database by layer and level, checked against the description. */
void CheckEverything(CMapDataBase& aDataBase, const MapFileDescription& aMap, const MapFile& aFile, std::mt19937& aRandom,
                     std::shared_ptr<MapObjectArena> aArena)
    {
    const Expectation expectation(aMap, aFile);
    // Levels 0 and 300000 are checked, plus each threshold and the level one below it. For
    // example, thresholds {4, 17} add 3, 4, 16 and 17. 300000 * 6000 = 1.8e9 still fits in int32.
    std::vector<int32_t> levels { 0, 300000 };
    if (aMap.lowResolutionLevels)
        for (int32_t threshold: *aMap.lowResolutionLevels)
            levels.insert(levels.end(), { threshold - 1, threshold });
    for (unsigned layer = 0; layer < aDataBase.Layers(); layer++)
        {
        const std::string name = aDataBase.Layer(layer)->CreateUtf8String();
        for (int32_t level: levels)
            for (int round = 0; round < 3; round++)
                {
                Rect clip;
                // Round 0 queries with an empty clip. Rounds 1 and 2 use a random clip whose
                // corner lies in the extent and whose size is 1..w by 1..h. The sizes are widened
                // to 64 bits before adding one.
                if (round > 0)
                    {
                    const Rect& extent = expectation.Extent();
                    const int64_t w = int64_t(extent.max.x) - extent.min.x + 1;
                    const int64_t h = int64_t(extent.max.y) - extent.min.y + 1;
                    const int32_t x = int32_t(extent.min.x + int64_t(aRandom() % uint64_t(w)));
                    const int32_t y = int32_t(extent.min.y + int64_t(aRandom() % uint64_t(h)));
                    clip = Rect(x, y, int32_t(x + 1 + aRandom() % uint64_t(w)), int32_t(y + 1 + aRandom() % uint64_t(h)));
                    }
                Objects found;
                MultiLayerDataParam params { LayerQuery(name.c_str(), clip, level * 6000) };
                // Objects are loaded through the base loading so that an arena can be lent.
                aDataBase.LoadObjects([&](std::unique_ptr<MapObject> aObject) { found.push_back(std::move(aObject)); return true; },
                                      params, nullptr, aArena);
                const std::optional<Expectation::DataSet> set = expectation.ForLevel(layer, level);
                std::vector<uint64_t> ids = Ids(found);
                std::sort(ids.begin(), ids.end());
                std::vector<uint64_t> want = set ? expectation.Find(*set, clip) : std::vector<uint64_t>();
                // Both lists are sorted, so ordering cannot make the comparison fail. ASSERT ends
                // this CheckEverything call on the first mismatch.
                ASSERT_EQ(ids, want) << name << " level " << level << " clip " << clip.min.x << "," << clip.min.y;
                for (const auto& object: found)
                    {
                    // set is present here: a found object means want was non-empty, which needs a
                    // data set.
                    const auto index = std::find(set->layout->ids.begin(), set->layout->ids.end(), object->Id()) - set->layout->ids.begin();
                    expectation.Check(*object, set->set->objects[size_t(index)], name);
                    // With an arena, every non-array object comes back as a CType1StackMapObject.
                    // Without one, none do.
                    EXPECT_EQ(dynamic_cast<CType1StackMapObject*>(object.get()) != nullptr, aArena && object->Type() != MapObjectType::KArray);
                    }
                }

        // By id: the objects of the data set of level 0; the others belong to no level-0 data.
        const std::optional<Expectation::DataSet> level0 = expectation.ForLevel(layer, 0);
        // Only ids of the level-0 data set load by id. Ids in other data sets of the layer must
        // fail with KErrorNotFound.
        for (const Expectation::DataSet& set: expectation.DataSets(layer))
            for (size_t i = 0; i < set.set->objects.size(); i++)
                {
                const uint64_t id = set.layout->ids[i];
                if (level0 && set.layout == level0->layout)
                    {
                    std::unique_ptr<MapObject> object = aDataBase.LoadObjectById(id);
                    EXPECT_EQ(object->Id(), id);
                    expectation.Check(*object, set.set->objects[i], name);
                    }
                else
                    EXPECT_EQ(ResultOf([&] { aDataBase.LoadObjectById(id); }), KErrorNotFound);
                }
        }
    }

class TemporaryFile
    {
    public:
    explicit TemporaryFile(const Bytes& aBytes)
        {
        // The name depends only on the process id, so a process holds one such file at a time. The
        // destructor removes it.
        m_path = std::filesystem::temp_directory_path() / ("halvorine_round_trip_" + std::to_string(::getpid()) + ".hvm");
        SaveMapFile(aBytes, m_path.string());
        }
    ~TemporaryFile() { std::filesystem::remove(m_path); }
    std::string Path() const { return m_path.string(); }

    private:
    std::filesystem::path m_path;
    };

} // namespace

TEST(MapFileRoundTrip, RandomMaps)
    {
    // Each seed drives both the map and a second generator for the clips, so a failure replays
    // from its seed.
    for (unsigned seed = 1; seed <= 80; seed++)
        {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const MapFileDescription map = RandomMap(seed).Make();
        const MapFile file = WriteMapFile(map);
        std::mt19937 random(seed);
        // Every third seed opens with a second argument of 5 + seed % 7. For example, seed 3 gives
        // 8, and the others give 0.
        auto db = OpenMapFile(file, seed % 3 == 0 ? 5 + seed % 7 : 0);
        // The metadata lists only map layers, not route layers.
        ASSERT_EQ(db->MetaData()->layers.size(), map.layers.size());
        // The same database is checked without and then with an arena. The shared generator gives
        // each pass different clips.
        CheckEverything(*db, map, file, random, nullptr);
        CheckEverything(*db, map, file, random, std::make_shared<MapObjectArena>());
        std::unique_ptr<CMapDataBase> copy = db->ThreadSafeCopy(seed % 2 == 0);
        // The original is dropped before the copy is checked, so the copy must work on its own.
        db.reset();
        CheckEverything(*copy, map, file, random, seed % 2 ? std::make_shared<MapObjectArena>() : nullptr);
        }
    }

TEST(MapFileRoundTrip, RandomEncryptedMaps)
    {
    for (unsigned seed = 100; seed < 106; seed++)
        {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const MapFileDescription map = RandomMap(seed).Make();
        const MapFile file = WriteMapFile(map);
        const std::string key = std::string("key-") + std::to_string(seed) + "-0123456789";
        // Odd seeds use the long header and even seeds the short one. The key is built from the
        // seed.
        const TemporaryFile encrypted(EncryptFile(file.bytes, key, seed % 2 ? EncryptedHeader::KLong : EncryptedHeader::KShort));
        CType1MapDataAccessor accessor;
        // The encrypted file is opened through the cached file policy with the key. It is checked
        // against the unencrypted file's layout, which must therefore still hold after decryption.
        std::unique_ptr<CMapDataBase> db = accessor.NewDataBase(FilePolicy::KCached, std::make_shared<FileBufferCache>(),
                                                                String(encrypted.Path().c_str()), &key);
        std::mt19937 random(seed);
        CheckEverything(*db, map, file, random, std::make_shared<MapObjectArena>());
        }
    }
