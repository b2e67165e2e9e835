// The map's parts of its route tables: route profiles and route layers of contraction-hierarchy,
// turn-expanded contraction-hierarchy and compact turn-expanded tables.
#include <gtest/gtest.h>

#include "map_file_test_support.h"
#include "routing/route_profile.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

MapFileRouteBlock Block(const std::string& aProfile, std::vector<MapFileObject> aObjects = { }, unsigned aVersion = 2)
    {
    MapFileRouteBlock block;
    block.profile = StoredRouteProfile(aProfile);
    block.version = aVersion;
    block.data = { 1, 2, 3 };
    block.layer.objects = std::move(aObjects);
    block.layer.present = !block.layer.objects.empty();
    return block;
    }

MapFileObject Road(int32_t aX)
    {
    return MapFileObject::Line({ { aX, 0 }, { aX + 10, 10 } });
    }

std::vector<std::string> LayerNames(CMapDataBase& aDataBase)
    {
    std::vector<std::string> names;
    for (unsigned i = 0; i < aDataBase.Layers(); i++)
        names.push_back(aDataBase.Layer(i)->CreateUtf8String());
    return names;
    }

std::vector<std::string> Profiles(const CMapDataBase& aDataBase)
    {
    std::vector<std::string> profiles;
    for (const RouteProfile& profile: aDataBase.RouteProfiles())
        profiles.push_back(profile.name);
    return profiles;
    }

MapFileDescription MapWithRoutes(std::vector<MapFileRouteTable> aTables)
    {
    MapFileDescription map = OneLayerMap({ Road(500) });
    map.routeTables = std::move(aTables);
    return map;
    }

} // namespace

TEST(MapFileRouteTables, ChainedContractionHierarchyBlocks)
    {
    // Versions 2, 2 and 1: the third block is the last.
    MapFileRouteTable table(11);
    table.blocks = { Block("car", { Road(0), Road(20) }), Block("bicycle", { Road(40) }), Block("walk", { Road(60) }, 1) };
    const MapFile file = WriteMapFile(MapWithRoutes({ table }));
    auto db = OpenMapFile(file);
    EXPECT_EQ(LayerNames(*db), (std::vector<std::string> { "layer", "_route", "_route1", "_route2" }));
    EXPECT_EQ(db->MetaData()->layers, std::vector<std::string> { "layer" });
    EXPECT_EQ(Profiles(*db), (std::vector<std::string> { "car", "bicycle", "walk" }));
    EXPECT_EQ(db->MetaData()->routeTableType, 11);
    const MapFileRouteTableLayout& layout = file.layout.routeTables[0];
    for (unsigned block = 0; block < 3; block++)
        {
        const std::string name = block ? "_route" + std::to_string(block) : "_route";
        const Objects objects = Search(*db, name.c_str());
        ASSERT_EQ(objects.size(), table.blocks[block].layer.objects.size()) << name;
        for (size_t i = 0; i < objects.size(); i++)
            {
            const uint64_t id = file.layout.Id(MapFileObjectRef::InRouteTable(11, block, i));
            EXPECT_EQ(objects[i]->Id(), id);
            EXPECT_EQ(FilePointsOf(*objects[i], 0), table.blocks[block].layer.objects[i].contours[0]);
            EXPECT_EQ(*db->LoadObjectById(id)->LayerName(), String(name.c_str()));
            }
        // Each route layer is a data set of its block: its data runs to the next block or, for
        // the last, to the table's end.
        const TDataSet& dataSet = *db->GetLayerData(1 + block, 0);
        EXPECT_EQ(dataSet.tablePosition, int64_t(layout.blocks[block]));
        EXPECT_EQ(dataSet.offset, int64_t(layout.layers[block].offset));
        EXPECT_EQ(dataSet.tableEnd, db->TableInfo(11).end);
        const int64_t end = block < 2 ? int64_t(layout.blocks[block + 1]) : dataSet.tableEnd;
        EXPECT_EQ(dataSet.length, end - int64_t(layout.blocks[block]) - dataSet.offset);
        EXPECT_FALSE(db->LayerMayContainRoutableObjects(1 + block));
        }
    }

TEST(MapFileRouteTables, ShortHeaderAndTheFirstTablePresent)
    {
    // A first block whose header is 8 bytes: one layer, no profile, no version.
    MapFileRouteTable bare(11);
    bare.blocks = { Block("", { Road(0) }) };
    bare.blocks[0].withProfile = false;
    MapFileRouteTable tiled(16);
    tiled.blocks = { Block("tiled", { Road(0) }) };
    tiled.leading = { 9, 9, 9 };
    auto db = OpenMapFile(WriteMapFile(MapWithRoutes({ bare, tiled })));
    EXPECT_EQ(LayerNames(*db), (std::vector<std::string> { "layer", "_route" }));
    EXPECT_TRUE(db->RouteProfiles().empty());
    EXPECT_EQ(db->MetaData()->routeTableType, 11);
    EXPECT_EQ(Search(*db, "_route").size(), 1u);
    // The tiled table alone, with bytes before its first block.
    db = OpenMapFile(WriteMapFile(MapWithRoutes({ tiled })));
    EXPECT_EQ(Profiles(*db), std::vector<std::string> { "tiled" });
    EXPECT_EQ(Search(*db, "_route").size(), 1u);
    }

TEST(MapFileRouteTables, TurnExpandedContractionHierarchyTables)
    {
    for (uint16_t number: { 15, 17 })
        for (unsigned version: { 0u, 2u, 3u, 4u })
            for (size_t leading: { 0, 4 })
                {
                if (number == 15 && version < 3 && leading)
                    continue;
                MapFileRouteTable table(number);
                table.version = version;
                table.leading.assign(leading, 0xEE);
                table.blocks = { Block("a", { Road(0) }), Block("b", { Road(30), Road(60) }) };
                const MapFile file = WriteMapFile(MapWithRoutes({ table }));
                auto db = OpenMapFile(file);
                EXPECT_EQ(Profiles(*db), (std::vector<std::string> { "a", "b" })) << number << " " << version << " " << leading;
                EXPECT_EQ(LayerNames(*db), (std::vector<std::string> { "layer", "_route", "_route1" }));
                EXPECT_EQ(Search(*db, "_route1").size(), 2u);
                EXPECT_EQ(db->MetaData()->routeTableType, number);
                }
    // A version above 4 is passed over.
    MapFileRouteTable later(15);
    later.version = 5;
    later.blocks = { Block("a", { Road(0) }) };
    auto db = OpenMapFile(WriteMapFile(MapWithRoutes({ later })));
    EXPECT_EQ(LayerNames(*db), std::vector<std::string> { "layer" });
    EXPECT_TRUE(db->RouteProfiles().empty());
    }

TEST(MapFileRouteTables, HeaderOffsetOfVersionThree)
    {
    // Version 3 with X = 12 skips the four bytes after its eight header bytes; X = 8 does not.
    MapFileRouteTable table(15);
    table.version = 3;
    table.blocks = { Block("x", { Road(0) }) };
    MapFile file = WriteMapFile(MapWithRoutes({ table }));
    auto db = OpenMapFile(file);
    EXPECT_EQ(Profiles(*db), std::vector<std::string> { "x" });
    table.leading = { 0, 0, 0, 0 };
    file = WriteMapFile(MapWithRoutes({ table }));
    EXPECT_EQ(Profiles(*OpenMapFile(file)), std::vector<std::string> { "x" });
    // The same bytes read with X = 8 take the four zero bytes for the block's layer offset, and
    // its own layer offset for the next block's: the profile is then empty, no route profile.
    PutBigEndianAt(file.bytes, file.layout.TablePosition(15) + 1, 8, 4);
    EXPECT_EQ(OpenFailure(file.bytes), KErrorEndOfData);
    }

TEST(MapFileRouteTables, CompactTable)
    {
    MapFileRouteTable compact(18);
    compact.blocks = { Block("", { Road(0), Road(5) }) };
    MapFileRouteTable hierarchy(11);
    hierarchy.blocks = { Block("car", { Road(7) }) };
    const MapFile file = WriteMapFile(MapWithRoutes({ hierarchy, compact }));
    auto db = OpenMapFile(file);
    // Two layers named "_route": look-ups by name find the first.
    EXPECT_EQ(LayerNames(*db), (std::vector<std::string> { "layer", "_route", "_route" }));
    EXPECT_EQ(db->LayerIndex(String("_route")), 1);
    EXPECT_EQ(Search(*db, "_route").size(), 1u);
    const uint64_t id = file.layout.Id(MapFileObjectRef::InRouteTable(18, 0, 1));
    EXPECT_EQ(FilePointsOf(*db->LoadObjectById(id), 0), (Points { { 5, 0 }, { 15, 10 } }));
    EXPECT_EQ(db->MetaData()->routeTableType, 11);

    // A first value below 8 or a second one not 0: the table is passed over.
    for (const auto& [size, zero]: { std::pair(7u, 0u), std::pair(12u, 1u) })
        {
        compact.compactSize = size;
        compact.compactZero = zero;
        EXPECT_EQ(LayerNames(*OpenMapFile(WriteMapFile(MapWithRoutes({ compact })))), std::vector<std::string> { "layer" });
        }
    // Without a layer the offset points at the table's end: at the end of the file, no layer.
    compact = MapFileRouteTable(18);
    compact.blocks = { Block("") };
    MapFileDescription map = MapWithRoutes({ compact });
    map.tableOrder = { 0, 1, 18 };
    EXPECT_EQ(LayerNames(*OpenMapFile(WriteMapFile(map))), std::vector<std::string> { "layer" });
    }

TEST(MapFileRouteTables, DamagedTables)
    {
    MapFileRouteTable table(11);
    table.blocks = { Block("car", { Road(0) }), Block("bus", { Road(0) }) };
    const MapFile file = WriteMapFile(MapWithRoutes({ table }));
    const uint64_t block = file.layout.routeTables[0].blocks[0];
    const uint64_t second = file.layout.routeTables[0].blocks[1];
    // Block header: length, layer offset, version, profile, next offset at its end.
    const size_t headerLength = 4 + 4 + 1 + 1 + StoredRouteProfile("car").size() + 4;
    struct Patch { const char* name; size_t at; uint64_t value; unsigned width; uint32_t want; };
    const Patch patches[] =
        {
        { "a block version of 4", block + 8, 4, 1, KErrorUnknownDataFormat },
        { "the next offset inside the fields read", block, 10, 4, KErrorCorrupt },
        { "the next offset's field beyond the table", block, 0x100000, 4, KErrorCorrupt },
        { "the next block beyond the file", block + headerLength - 4, 0x100000, 4, KErrorCorrupt },
        { "a route layer beyond the table", second + 4, 0x100000, 4, KErrorCorrupt },
        };
    for (const Patch& p: patches)
        {
        Bytes bytes = file.bytes;
        PutBigEndianAt(bytes, p.at, p.value, p.width);
        EXPECT_EQ(OpenFailure(bytes), p.want) << p.name;
        }
    // A next block at the very end of the file ends the chain.
    MapFileDescription map = MapWithRoutes({ table });
    map.tableOrder = { 0, 1, 11 };
    MapFile last = WriteMapFile(map);
    PutBigEndianAt(last.bytes, last.layout.routeTables[0].blocks[0] + headerLength - 4, last.bytes.size() - last.layout.routeTables[0].blocks[0], 4);
    EXPECT_EQ(Profiles(*OpenMapFile(last)), std::vector<std::string> { "car" });

    // A turn-expanded table whose chain ends before its count: the blocks read so far.
    MapFileRouteTable tech(15);
    tech.blocks = { Block("a", { Road(0) }), Block("b", { Road(0) }) };
    MapFile techFile = WriteMapFile(MapWithRoutes({ tech }));
    const uint64_t techBlock = techFile.layout.routeTables[0].blocks[0];
    PutBigEndianAt(techFile.bytes, techBlock + 4, 0, 4);
    EXPECT_EQ(Profiles(*OpenMapFile(techFile)), std::vector<std::string> { "a" });
    PutBigEndianAt(techFile.bytes, techFile.layout.TablePosition(15) + 1, 0x7F, 1);
    EXPECT_EQ(Profiles(*OpenMapFile(techFile)), std::vector<std::string> { "a" });
    }
