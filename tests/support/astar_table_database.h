// Test support: a small database that serves route tables 10 and 12 from memory, one after the
// other in one buffer as a map file lays them out, with road objects to be loaded by id, and the
// engine's writing of a network to fill it with. It declares data version 8.4, under which the
// engine's writing is read as it is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/file.h"
#include "core/result.h"
#include "core/stream.h"
#include "mapdata/database/map_metadata.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/map_table_type.h"
#include "routing/algorithms/astar_network.h"
#include "support/test_database.h"

namespace HalvorineTest {

struct WrittenAStarTables
    {
    std::vector<uint8_t> table10;
    std::vector<uint8_t> table12;
    };

/**
The engine's writing of a network, through a temporary file as the writer's interface asks; a
Result the writer throws goes on, and a file that fails throws std::runtime_error.
*/
inline WrittenAStarTables WriteAStarTables(HalvorineCore::AStar::CRouteInfo& aNetwork)
    {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    if (!file)
        throw std::runtime_error("no temporary file");
    HalvorineCore::OpenFileOutputStream stream(file.get());
    int64_t extraInfoPosition = -1;
    aNetwork.WriteSerialized(stream, extraInfoPosition);
    std::fflush(file.get());
    const long size = std::ftell(file.get());
    std::vector<uint8_t> bytes(size_t(size > 0 ? size : 0));
    std::rewind(file.get());
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || extraInfoPosition < 0 ||
        extraInfoPosition > int64_t(bytes.size()))
        throw std::runtime_error("the written tables cannot be read back");
    WrittenAStarTables tables;
    tables.table10.assign(bytes.begin(), bytes.begin() + extraInfoPosition);
    tables.table12.assign(bytes.begin() + extraInfoPosition, bytes.end());
    return tables;
    }

class AStarTableDataBase: public TestDataBase
    {
    public:
    AStarTableDataBase(const std::vector<uint8_t>& aTable10, const std::optional<std::vector<uint8_t>>& aTable12):
        m_hasTable12(aTable12.has_value())
        {
        // The tables start after a byte of something else, as in a map file: an end of 0 would
        // say that the database cannot tell where its tables end.
        m_bytes.push_back(0xEE);
        m_bytes.insert(m_bytes.end(), aTable10.begin(), aTable10.end());
        m_table10End = int64_t(m_bytes.size());
        if (aTable12)
            m_bytes.insert(m_bytes.end(), aTable12->begin(), aTable12->end());
        m_tables = std::make_unique<HalvorineCore::MemoryInputStream>(m_bytes.data(), int64_t(m_bytes.size()));
        // The engine writes the current forms of FeatureInfo and road types, which 8.4 reads as they are.
        SetFileVersion(-1, HalvorineCore::DataVersion(8, 4));
        }

    /** A road that LoadObjectById finds under its id. */
    void AddRoad(std::unique_ptr<HalvorineCore::MapObject> aRoad)
        {
        const uint64_t id = aRoad->Id();
        m_roads[id] = std::move(aRoad);
        }

    HalvorineCore::InputStream* RouteInfoStream(int aTableId) override
        {
        const bool present = aTableId == int(HalvorineCore::MapTableType::KRouteTableAStar) ||
                             (aTableId == int(HalvorineCore::MapTableType::KRouteTableExtra) && m_hasTable12);
        if (!present)
            return nullptr;
        m_tables->Seek(Place(aTableId).position);
        return m_tables.get();
        }
    TTableInfo TableInfo(int aTableId) const override
        {
        return tellsTableEnds ? Place(aTableId) : TTableInfo();
        }
    /** KErrorNotFound for an id without a road, as the in-memory map answers. */
    std::unique_ptr<HalvorineCore::MapObject> LoadObjectById(uint64_t aId) override
        {
        const auto found = m_roads.find(aId);
        if (found == m_roads.end())
            throw HalvorineCore::Result(HalvorineCore::KErrorNotFound);
        HalvorineCore::Result error = HalvorineCore::KErrorNone;
        return found->second->Copy(error);
        }

    /** False answers every table's place with zeros, as a database does that cannot tell it. */
    bool tellsTableEnds = true;

    private:
    TTableInfo Place(int aTableId) const
        {
        if (aTableId == int(HalvorineCore::MapTableType::KRouteTableAStar))
            return TTableInfo { 1, m_table10End };
        if (aTableId == int(HalvorineCore::MapTableType::KRouteTableExtra) && m_hasTable12)
            return TTableInfo { m_table10End, int64_t(m_bytes.size()) };
        return TTableInfo();
        }

    std::vector<uint8_t> m_bytes;
    int64_t m_table10End = 0;
    bool m_hasTable12;
    std::unique_ptr<HalvorineCore::MemoryInputStream> m_tables;
    std::map<uint64_t, std::unique_ptr<HalvorineCore::MapObject>> m_roads;
    };

} // namespace HalvorineTest
