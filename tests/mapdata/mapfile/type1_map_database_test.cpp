// The map file's container: header, versions, table directory, metadata, copies, the accessor and
// encrypted files.
#include "mapdata/mapfile/type1_map_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "core/block_cache.h"
#include "geometry/projection.h"
#include "graphics/text/engine.h"
#include "map_file_test_support.h"
#include "routing/route_profile.h"
#include "support/encrypted_file.h"
#include "support/result_of.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** A file of the given version with only a global table. */
Bytes GlobalOnly(uint16_t aMajor, uint16_t aMinor, unsigned aWidth = 4, uint32_t aFlags = 0)
    {
    // The global table's extent of 0, 0, 800, 1600 is what VersionsPlaceTheDirectory expects back
    // from Extent(); aWidth sets the position width, and aFlags reach the header only from version
    // 7.
    return HandMadeFile(aMajor, aMinor, { HandMadeGlobalTable(aMajor, aMinor, { 0, 0, 800, 1600 }) }, aWidth, aFlags);
    }

/** A file written to disk for as long as the test runs. */
class TemporaryFile
    {
    public:
    TemporaryFile(const Bytes& aBytes, const char* aName)
        {
        // The process id keeps runs in separate processes apart, and aName keeps files of one run
        // apart, so two live TemporaryFile objects in one process need different names.
        m_path = std::filesystem::temp_directory_path() / (std::string("halvorine_") + aName + "_" + std::to_string(::getpid()));
        SaveMapFile(aBytes, m_path.string());
        }
    // Removing at scope end lets a loop make a file of the same name again on its next pass, as
    // EncryptedFilesReadAsPlainOnes does.
    ~TemporaryFile() { std::filesystem::remove(m_path); }
    std::string Path() const { return m_path.string(); }

    private:
    std::filesystem::path m_path;
    };

/** A map with two layers, strings, a palette and a route table: something of every table. */
MapFileDescription SampleMap()
    {
    MapFileDescription map;
    map.global.dataSetName = "Sample";
    map.global.copyright = "(c) nobody";
    // MetaData reads 906 back as Halvorine version 9.6.
    map.global.softwareVersion = 906;
    map.global.softwareBuild = 1234;
    map.global.extent = MapFileBox { -1000, -1000, 50000, 50000 };
    map.global.extentInDegrees = { -0.5, 51.25, 0.25, 51.75 };
    map.projection = MapFileProjection();
    map.strings = std::vector<std::string> { "alpha", "beta" };
    map.palettes = std::vector<std::vector<uint32_t>> { { 0xFF0000FF, 0xFF00FF00 } };
    // Twenty roads, one water polygon and one route object give the 22 labels that several tests
    // count through AllLabels.
    MapFileLayer& roads = map.layers.emplace_back("road");
    for (int i = 0; i < 20; i++)
        {
        MapFileObject& road = roads.full.objects.emplace_back(MapFileObject::Line({ { i * 1000, 0 }, { i * 1000 + 500, 700 } }));
        road.attributes = "Road " + std::to_string(i);
        // Roads alternate between "alpha" and "beta": road 13 gets 13 % 2 = 1, so its label is
        // "Road 13" then "beta", as EncryptedFilesReadAsPlainOnes expects.
        road.stringReferences = { uint32_t(i % 2) };
        road.featureInfo = 0x1C9;
        }
    MapFileLayer& water = map.layers.emplace_back("water");
    water.full.objects.push_back(MapFileObject::Polygon({ { { 0, 0 }, { 4000, 0 }, { 4000, 4000 } } }));
    // Route table number 11 is what MetaData reports as routeTableType, and its block adds the
    // "_route" layer to the database.
    MapFileRouteTable& route = map.routeTables.emplace_back(11);
    MapFileRouteBlock& block = route.blocks.emplace_back();
    block.profile = StoredRouteProfile("car");
    block.layer.objects.push_back(MapFileObject::Line({ { 0, 0 }, { 100, 100 } }));
    return map;
    }

// Every layer the database lists, including the route layer, is searched by name, so the labels
// stand for all readable objects in the file.
std::vector<std::string> AllLabels(CMapDataBase& aDataBase)
    {
    std::vector<std::string> labels;
    for (unsigned i = 0; i < aDataBase.Layers(); i++)
        for (const auto& object: Search(aDataBase, aDataBase.Layer(i)->CreateUtf8String().c_str()))
            labels.push_back(object->StringAttributes().CreateUtf8String());
    return labels;
    }

} // namespace

TEST(MapFileContainer, HeaderFailures)
    {
    // Each case names the header fault, and want is the code that opening must fail with.
    struct Case { const char* name; Bytes bytes; uint32_t want; };
    const Case cases[] =
        {
        { "empty", Bytes(), KErrorUnknownDataFormat },
        { "three bytes", Hex("48 56 6d"), KErrorUnknownDataFormat },
        { "other magic", Hex("48 56 6d 32 0008 0000 04 00000000 0000"), KErrorUnknownDataFormat },
        { "major 9", Hex("48 56 6d 31 0009 0000 04 00000000 0000"), KErrorUnknownVersion },
        { "major 3", Hex("48 56 6d 31 0003 0000 0000"), KErrorUnknownVersion },
        { "width 6", Hex("48 56 6d 31 0006 0000 06 0000"), KErrorCorrupt },
        { "width 3", Hex("48 56 6d 31 0005 0001 03 0000"), KErrorCorrupt },
        { "no global table", Hex("48 56 6d 31 0004 0002 0000"), KErrorCorrupt },
        { "directory longer than the file", Hex("48 56 6d 31 0004 0002 0005 0000 00000010"), KErrorCorrupt },
        { "table beyond the end", Hex("48 56 6d 31 0004 0002 0001 0000 00001000"), KErrorCorrupt },
        };
    // OpenFailure gives the code of the failed open, so a case that opened would fail here.
    for (const Case& c: cases)
        EXPECT_EQ(OpenFailure(c.bytes), c.want) << c.name;
    }

TEST(MapFileContainer, VersionsPlaceTheDirectory)
    {
    // Version 4: no width byte, no flags, directory at 8; 5 and 6: the width byte, directory at
    // 9; 7: flags too, directory at 13. The global table follows a directory of one entry.
    struct Case { uint16_t major; uint16_t minor; unsigned width; int64_t global; };
    // The global table comes after the directory's start, a 2-byte entry count and one entry of a
    // 2-byte number plus a position: for 6.3 with width 5 that is 9 + 2 + (2 + 5) = 18.
    const Case cases[] = { { 4, 1, 4, 8 + 2 + 6 }, { 5, 0, 4, 9 + 2 + 6 }, { 6, 3, 5, 9 + 2 + 7 }, { 7, 0, 4, 13 + 2 + 6 }, { 8, 3, 5, 13 + 2 + 7 } };
    for (const Case& c: cases)
        {
        const Bytes bytes = GlobalOnly(c.major, c.minor, c.width);
        auto db = OpenMapFile(bytes);
        EXPECT_EQ(db->TableInfo(0).position, c.global) << c.major;
        // The only table runs to the end of the file, since no later table position bounds it.
        EXPECT_EQ(db->TableInfo(0).end, int64_t(bytes.size())) << c.major;
        EXPECT_EQ(db->FileVersion(), DataVersion(c.major, c.minor));
        EXPECT_EQ(db->FileKind(), 3);
        EXPECT_EQ(db->Stream()->FilePositionWidth(), c.width);
        EXPECT_EQ(db->Extent(), Rect(0, 0, 800, 1600));
        }
    }

TEST(MapFileContainer, FlagsFromVersion7)
    {
    // Bit 0 is the known driving side, bit 1 gradients and bit 2 driving on the left; 0xFFFFFFF8
    // sets only higher bits, so every flag must read false for it.
    for (uint32_t flags: { 0u, 1u, 2u, 4u, 7u, 0xFFFFFFF8u })
        {
        const Bytes bytes = GlobalOnly(7, 1, 4, flags);
        auto db = OpenMapFile(bytes);
        EXPECT_EQ(db->DrivingSideKnown(), (flags & 1) != 0);
        EXPECT_EQ(db->RouteDataHasGradients(), (flags & 2) != 0);
        const std::unique_ptr<MapMetaData> meta = db->MetaData();
        EXPECT_EQ(meta->drivingSideKnown, (flags & 1) != 0);
        EXPECT_EQ(meta->routeDataHasGradients, (flags & 2) != 0);
        EXPECT_EQ(meta->driveOnLeft, (flags & 4) != 0);
        EXPECT_FALSE(meta->largeFile);
        }
    }

TEST(MapFileContainer, TableEndsFollowPositions)
    {
    MapFileDescription map = SampleMap();
    for (MapFileDirectoryOrder order: { MapFileDirectoryOrder::KByNumber, MapFileDirectoryOrder::KByPosition, MapFileDirectoryOrder::KReversed })
        {
        map.directoryOrder = order;
        // Tables are written in this order while the directory lists them by number, by position
        // or reversed, so an end must come from the next table's position, not from the next
        // directory entry.
        map.tableOrder = { 5, 11, 0, 7, 1, 4 };
        const MapFile file = WriteMapFile(map);
        auto db = OpenMapFile(file);
        for (const MapFileTableLayout& table: file.layout.tables)
            {
            EXPECT_EQ(db->TableInfo(table.number).position, int64_t(table.position)) << table.number;
            EXPECT_EQ(db->TableInfo(table.number).end, int64_t(table.position + table.size)) << table.number;
            }
        // Table 6 is not written, and a table missing from the directory reports position and end
        // 0.
        EXPECT_EQ(db->TableInfo(6).position, 0);
        EXPECT_EQ(db->TableInfo(6).end, 0);
        EXPECT_EQ(AllLabels(*db).size(), 22u);
        }
    }

TEST(MapFileContainer, DirectoryEntries)
    {
    MapFileDescription map = OneLayerMap({ MapFileObject::Point(1, 2) });
    // Table 19, read at opening, is an empty street index: no names, a root without text, objects or children.
    map.rawTables = { { 12, Hex("0102") }, { 9, Hex("03") }, { 19, Hex("00000000 00 00000000 00000000 00000000") } };
    map.routeTables.emplace_back(15, Hex("09"));
    // A second entry for table 12 at the position of table 9: the later one counts. An entry at
    // position 0 is a missing table.
    map.damage.extraEntries = { { 12, 0 }, { 13, 0 } };
    MapFile file = WriteMapFile(map);
    map.damage.extraEntries[0].second = file.layout.TablePosition(9);
    file = WriteMapFile(map);
    auto db = OpenMapFile(file);
    // Table 13's entry makes the type 13, lower than the present table 15, even though table 13
    // itself is missing.
    EXPECT_EQ(db->MetaData()->routeTableType, 13);
    EXPECT_EQ(db->TableInfo(12).position, int64_t(file.layout.TablePosition(9)));
    EXPECT_EQ(db->TableInfo(12).end, db->TableInfo(9).end);
    EXPECT_EQ(db->TableInfo(13).position, 0);
    // A missing table, tables that are not route tables and a table not in the file all give no
    // stream.
    EXPECT_EQ(db->RouteInfoStream(13), nullptr);
    EXPECT_EQ(db->RouteInfoStream(9), nullptr);
    EXPECT_EQ(db->RouteInfoStream(19), nullptr);
    EXPECT_EQ(db->RouteInfoStream(8), nullptr);
    // Table 12 now starts where table 9 does, so its first byte is 3.
    InputStream* stream = db->RouteInfoStream(12);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->ReadUint8(), 3);
    stream = db->RouteInfoStream(15);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->ReadUint8(), 9);
    // Reading a route table does not upset the objects.
    EXPECT_EQ(Search(*db, "layer").size(), 1u);
    }

TEST(MapFileContainer, RouteTableType)
    {
    struct Case { std::vector<uint16_t> tables; uint16_t want; };
    // In these cases the type is the lowest of the route tables 10, 11, 13, 14 and 15 present;
    // table 12 alone, or no table, gives KNoRouteTable.
    const Case cases[] = { { { 12, 15 }, 15 }, { { 12 }, KNoRouteTable }, { { 18, 13, 11 }, 11 }, { { 17, 16, 14 }, 14 }, { { 10, 11 }, 10 }, { { }, KNoRouteTable } };
    for (const Case& c: cases)
        {
        MapFileDescription map = OneLayerMap({ });
        // Tables that opening reads hold a last block without a profile, or a version or header
        // that makes them pass over.
        for (uint16_t number: c.tables)
            map.rawTables.push_back({ number, number == 16 ? Hex("00000004 00000000 00000000") :
                                              number == 15 || number == 17 ? Hex("05") : Hex("00000000 00000000") });
        const MapFile file = WriteMapFile(map);
        EXPECT_EQ(OpenMapFile(file)->MetaData()->routeTableType, c.want);
        }
    }

TEST(MapFileContainer, MetaData)
    {
    const MapFile file = WriteMapFile(SampleMap());
    auto db = OpenMapFile(file);
    const std::unique_ptr<MapMetaData> meta = db->MetaData();
    EXPECT_EQ(meta->fileVersionMajor, 8);
    EXPECT_EQ(meta->fileVersionMinor, 3);
    EXPECT_EQ(meta->halvorineVersionMajor, 9);
    EXPECT_EQ(meta->halvorineVersionMinor, 6);
    EXPECT_EQ(meta->halvorineBuild, 1234u);
    EXPECT_EQ(meta->dataSetName, "Sample");
    EXPECT_EQ(meta->copyright, "(c) nobody");
    EXPECT_EQ(db->DataSetName(), String("Sample"));
    EXPECT_EQ(db->Copyright(), String("(c) nobody"));
    EXPECT_EQ(meta->projectionName, "Web Mercator");
    EXPECT_EQ(meta->projectionParameters, KWebMercatorProj4Text);
    EXPECT_EQ(meta->layers, (std::vector<std::string> { "road", "water" }));
    EXPECT_EQ(meta->pointFormat, 8);
    EXPECT_EQ(meta->extentInMapCoords, Rect(-1000, -1000, 50000, 50000));
    EXPECT_EQ(meta->extentInDegrees, RectFP(-0.5, 51.25, 0.25, 51.75));
    EXPECT_EQ(meta->routeTableType, 11);
    // The route layer joins the database's layers but not the metadata's.
    ASSERT_EQ(db->Layers(), 3u);
    EXPECT_EQ(*db->Layer(2), String("_route"));
    EXPECT_EQ(db->RouteProfiles().size(), 1u);
    }

TEST(MapFileContainer, EveryPrefixOfAFileOpensOrFails)
    {
    // A file cut anywhere either opens, and then reads or fails with a Result, or fails to open
    // with one; nothing else.
    const MapFile file = WriteMapFile(SampleMap());
    for (size_t size = 0; size < file.bytes.size(); size++)
        {
        const Bytes bytes(file.bytes.begin(), file.bytes.begin() + std::ptrdiff_t(size));
        std::unique_ptr<CType1MapDataBase> db;
        // ResultOf returns 0 when nothing was thrown, so only a prefix that opened goes on to be
        // read.
        if (ResultOf([&] { db = OpenMapFile(bytes); }) != 0)
            continue;
        ResultOf([&] { AllLabels(*db); });
        // Object 19 of layer 0 is the last road, loaded by id through the cut file.
        ResultOf([&] { db->LoadObjectById(file.layout.Id(MapFileObjectRef::InLayer(0, 19))); });
        }
    }

TEST(MapFileContainer, CopiesShareTablesAndReadOnTheirOwn)
    {
    const MapFile file = WriteMapFile(SampleMap());
    auto db = OpenMapFile(file);
    for (bool withIndexes: { false, true })
        {
        // A copy is asked for with and without indexes, and in both cases it shares the tables and
        // projection but gets a stream of its own.
        std::unique_ptr<CMapDataBase> copy = db->ThreadSafeCopy(withIndexes);
        auto& mapFile = dynamic_cast<CType1MapDataBase&>(*copy);
        EXPECT_EQ(mapFile.StringTable(), db->StringTable());
        EXPECT_EQ(mapFile.Palettes(), db->Palettes());
        EXPECT_EQ(mapFile.Type1Layers(), db->Type1Layers());
        EXPECT_NE(copy->Stream(), db->Stream());
        EXPECT_EQ(copy->Projection(), db->Projection());
        EXPECT_EQ(copy->FileVersion(), db->FileVersion());
        EXPECT_EQ(copy->Name(), db->Name());
        EXPECT_EQ(copy->RouteProfiles(), db->RouteProfiles());
        EXPECT_EQ(*copy->MetaData()->layers.data(), "road");

        // Two walks at once, one on each database, do not disturb each other.
        std::unique_ptr<CMapDataContext> a = db->NewContext();
        std::unique_ptr<CMapDataContext> b = copy->NewContext();
        ASSERT_TRUE(a->Search(LayerQuery("road")));
        ASSERT_TRUE(b->Search(LayerQuery("road")));
        // The cursors take turns so that each read on one stream falls between reads on the other;
        // twenty steps match the twenty roads, after which both must be done.
        for (int i = 0; i < 20; i++)
            {
            auto x = a->Next();
            auto y = b->Next();
            ASSERT_TRUE(x && y);
            EXPECT_EQ(x->Id(), y->Id());
            EXPECT_EQ(x->StringAttributes(), y->StringAttributes());
            }
        EXPECT_FALSE(a->Next());
        EXPECT_FALSE(b->Next());
        }
    // A copy outlives its source.
    std::unique_ptr<CMapDataBase> copy = db->ThreadSafeCopy(false);
    db.reset();
    EXPECT_EQ(AllLabels(*copy).size(), 22u);
    }

TEST(MapFileContainerThreads, CopiesReadOnTheirOwnThreads)
    {
    // Copies share the layers, the strings and the palettes, and read through their own streams.
    MapFileDescription map = OneLayerMap({ });
    std::vector<std::string> strings;
    for (int i = 0; i < 100; i++)
        strings.push_back("s" + std::to_string(i));
    map.strings = strings;
    // A capacity of 3 spreads the 200 points over many tree nodes, so each walk reads many parts
    // of the file.
    map.tree.capacity = 3;
    for (uint32_t i = 0; i < 200; i++)
        {
        MapFileObject& point = map.layers[0].full.objects.emplace_back(MapFileObject::Point(int32_t(i * 400), int32_t(i * 300)));
        point.attributes = "p";
        // Point i refers to strings i % 100 and 99 - i % 100, so points 0 and 100 both give "p",
        // "s0" and "s99", which sorts first.
        point.stringReferences = { i % 100, 99 - i % 100 };
        }
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file);
    std::vector<std::string> expected = AllLabels(*db);
    ASSERT_EQ(expected.size(), 200u);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected[0], std::string("p\0s0\0s99", 8));
    std::vector<std::unique_ptr<CMapDataBase>> copies;
    for (int i = 0; i < 4; i++)
        copies.push_back(db->ThreadSafeCopy(false));
    std::vector<std::vector<std::string>> results(copies.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < copies.size(); i++)
        threads.emplace_back([&, i] { for (int round = 0; round < 5; round++) results[i] = AllLabels(*copies[i]); });
    for (std::thread& thread: threads)
        thread.join();
    for (auto& result: results)
        {
        std::sort(result.begin(), result.end());
        EXPECT_EQ(result, expected);
        }
    }

TEST(MapFileContainer, AccessorOpensFilesThroughTheEngine)
    {
    const MapFile file = WriteMapFile(SampleMap());
    const TemporaryFile plain(file.bytes, "plain.hvm");
    const TemporaryFile other(Hex("89 50 4e 47 0d 0a 1a 0a"), "other.png");
    CEngine engine;
    engine.LoadMapDataAccessor(std::make_unique<CType1MapDataAccessor>());
    // Each file policy must open the same file by path and read the same 22 labels from it and
    // from a copy.
    for (FilePolicy policy: { FilePolicy::KCached, FilePolicy::KPrivateCache, FilePolicy::KMemoryMapped, FilePolicy::KSimpleFile })
        {
        std::unique_ptr<CMapDataBase> db = engine.NewDataBase(policy, String(plain.Path().c_str()), "");
        ASSERT_TRUE(db);
        EXPECT_EQ(db->Name(), plain.Path());
        EXPECT_EQ(AllLabels(*db).size(), 22u);
        EXPECT_EQ(AllLabels(*db->ThreadSafeCopy(false)).size(), 22u);
        }
    // Not a map file: the accessor passes it on, and no other accessor takes it; a missing file.
    EXPECT_EQ(ResultOf([&] { engine.NewDataBase(FilePolicy::KCached, String(other.Path().c_str()), ""); }), KErrorUnknownDataFormat);
    EXPECT_EQ(ResultOf([&] { engine.NewDataBase(FilePolicy::KCached, String((plain.Path() + ".missing").c_str()), ""); }), KErrorMapNotFound);
    }

TEST(MapFileContainer, EncryptedFilesReadAsPlainOnes)
    {
    const MapFile file = WriteMapFile(SampleMap());
    auto plainDb = OpenMapFile(file);
    const std::vector<std::string> expected = AllLabels(*plainDb);
    const std::string key = "a key of 16 byte";
    CEngine engine;
    engine.LoadMapDataAccessor(std::make_unique<CType1MapDataAccessor>());
    // Both header forms of the encrypted file, given the right key, must give the plain file's
    // labels, in the same order.
    for (EncryptedHeader form: { EncryptedHeader::KLong, EncryptedHeader::KShort })
        {
        const TemporaryFile encrypted(EncryptFile(file.bytes, key, form), "encrypted.hvm");
        std::unique_ptr<CMapDataBase> db = engine.NewDataBase(FilePolicy::KCached, String(encrypted.Path().c_str()), key);
        EXPECT_EQ(AllLabels(*db), expected);
        EXPECT_EQ(AllLabels(*db->ThreadSafeCopy(true)), expected);
        const uint64_t id = file.layout.Id(MapFileObjectRef::InLayer(0, 13));
        // Road 13 refers to string 1, so its label is its attributes and "beta" joined by a zero
        // byte, 12 bytes in all.
        EXPECT_EQ(db->LoadObjectById(id)->StringAttributes().CreateUtf8String(), std::string("Road 13\0beta", 12));
        EXPECT_EQ(db->MetaData()->dataSetName, "Sample");
        // The wrong key gives bytes that are not a map file.
        EXPECT_NE(ResultOf([&] { engine.NewDataBase(FilePolicy::KCached, String(encrypted.Path().c_str()), "another key 1234"); }), KErrorNone);
        }
    }
