/*
 * Checks which router each route table type selects. It also checks that a map written with route
 * tables opens with a readable stream for each table it holds, and none for a table it lacks or
 * one that is not a route table. The map is built in memory by WriteMapFile and read back by
 * CType1MapDataBase over a memory stream.
 */
#include "routing/route_tables.h"

#include <gtest/gtest.h>

#include "core/stream.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "support/map_file_writer.h"

using namespace HalvorineCore;
using namespace HalvorineCore::Router;
using namespace HalvorineTest;

TEST(RouteTables, RouterForEachRouteTableType)
    {
    // Every type from 10 to 18 appears once; -1, 8, 0xFFFF and the gaps at 12 and 19 all expect
    // KNone.
    struct Case { int32_t type; RouteTableRouter want; };
    const Case cases[] =
        {
        { -1, RouteTableRouter::KNone }, { 0xFFFF, RouteTableRouter::KNone }, { 8, RouteTableRouter::KNone },
        { 10, RouteTableRouter::KAStar }, { 11, RouteTableRouter::KContractionHierarchy }, { 12, RouteTableRouter::KNone },
        { 13, RouteTableRouter::KTurnExpanded }, { 14, RouteTableRouter::KContractionHierarchy },
        { 15, RouteTableRouter::KTurnExpandedContractionHierarchy }, { 16, RouteTableRouter::KContractionHierarchy },
        { 17, RouteTableRouter::KTurnExpandedContractionHierarchy }, { 18, RouteTableRouter::KTurnExpandedCompact },
        { 19, RouteTableRouter::KNone },
        };
    for (const Case& c: cases)
        EXPECT_EQ(RouterForRouteTableType(c.type), c.want) << c.type;
    }

TEST(RouteTables, StreamsOfAMapsRouteTables)
    {
    MapFileDescription map;
    map.layers.emplace_back("road");
    map.routeTables = { MapFileRouteTable(10, { 0xA0, 0xA1 }), MapFileRouteTable(12, { 0xC0 }) };
    // Table 8, read at opening, is an empty text index: no names, a root without text, objects or children.
    map.rawTables = { { 8, std::vector<uint8_t>(17, 0) } };
    const MapFile file = WriteMapFile(map);
    CType1MapDataBase db(std::make_unique<MemoryInputStream>(file.bytes.data(), int64_t(file.bytes.size())));
    // Only type 10 maps to KAStar, so the metadata must report the A* table as the map's route
    // table type.
    EXPECT_EQ(RouterForRouteTableType(db.MetaData()->routeTableType), RouteTableRouter::KAStar);
    InputStream* stream = RouteTableStream(db, MapTableType::KRouteTableAStar);
    ASSERT_EQ(stream, db.Stream());
    // The A* stream is the database's own stream placed at the table's first byte, so its two
    // bytes read high byte first as 0xA0A1.
    EXPECT_EQ(stream->ReadUint16(), 0xA0A1);
    stream = RouteTableStream(db, MapTableType::KRouteTableExtra);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->ReadUint8(), 0xC0);
    // No CH table was written, and the text index is not a route table, so both give null.
    EXPECT_EQ(RouteTableStream(db, MapTableType::KRouteTableCH), nullptr);
    EXPECT_EQ(RouteTableStream(db, MapTableType::KTextIndexTable), nullptr);
    }
