// The examples' world map for tests: Natural Earth's countries and populated places, which
// scripts/install-deps.sh installs, turned into KML by tools/make_world_map.py and read into an
// in-memory map in Web Mercator. Layers "boundary/major" (countries: polygons labelled with the
// country's name) and "place/major" (points labelled with the place's name). TWorldFrameworkTest
// gives a test suite a framework on it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/stream.h"
#include "framework/framework.h"
#include "geometry/projection.h"
#include "mapdata/database/writable_database_param.h"
#include "mapdata/writable/memory_map_database.h"
#include "support/run_tool.h"
#include "support/test_database.h"
#include "support/test_files.h"

namespace HalvorineTest {

/** The root of the source tree. */
inline std::string SourceTree()
    {
    return std::string(HALVORINE_TEST_DATA) + "/../..";
    }

/** The world map as KML, made once for the test program; empty, after a test failure that says why, when the tool fails. */
inline const std::string& WorldMapKml()
    {
    static const std::string kml = []
        {
        const TemporaryFile output("");
        int status = -1;
        const std::string log = RunCommand("/usr/bin/python3 '" + SourceTree() + "/tools/make_world_map.py' --data '" + SourceTree() +
                                           "/tests/data/naturalearth' '" + output.Path() + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << log << " (run scripts/install-deps.sh)";
        return status == 0 ? FileContents(output.Path()) : std::string();
        }();
    return kml;
    }

/** The world map in a new in-memory map; throws what reading the KML throws. */
inline std::unique_ptr<HalvorineCore::CMemoryMapDataBase> NewWorldMap()
    {
    using namespace HalvorineCore;
    const std::string& kml = WorldMapKml();
    CWritableDataBaseParam param;
    param.projection = WebMercator();
    auto map = std::make_unique<CMemoryMapDataBase>(param);
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(kml.data()), int64_t(kml.size()));
    map->Read(stream, FileType::KKmlFile);
    return map;
    }

/**
A new folder in /tmp holding the world map as an SQLite map, for a test suite that opens it once;
the folder goes with this. Map() is empty, after a test failure, when the folder cannot be made.
*/
class WorldMapFolder
    {
    public:
    explicit WorldMapFolder(const std::string& aPrefix)
        {
        std::string folder = "/tmp/" + aPrefix + "_XXXXXX";
        if (!mkdtemp(folder.data()))
            {
            ADD_FAILURE() << "cannot make a folder like " << folder;
            return;
            }
        m_folder = folder;
        m_map = m_folder + "/world.sqlite";
        NewWorldMap()->Write(HalvorineCore::String(m_map.c_str()), HalvorineCore::FileType::KSqliteFile);
        }
    ~WorldMapFolder()
        {
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
        }
    WorldMapFolder(const WorldMapFolder&) = delete;
    WorldMapFolder& operator=(const WorldMapFolder&) = delete;

    const std::string& Folder() const { return m_folder; }
    const std::string& Map() const { return m_map; }

    private:
    std::string m_folder;
    std::string m_map;
    };

/**
A test suite's framework of KWidth × KHeight pixels on the world map, as an SQLite map, under the
examples' sheet, made once for the suite; each test starts centred on 12° E 50° N at 1:1,000,000.
*/
template<int KWidth, int KHeight> class TWorldFrameworkTest: public ::testing::Test
    {
    protected:
    static void SetUpTestSuite()
        {
        TheFolder = new WorldMapFolder("world_framework");
        ASSERT_FALSE(TheFolder->Map().empty());
        const std::string sheet = SourceTree() + "/examples/world.xml";
        HalvorineCore::Result result = HalvorineCore::KErrorNone;
        TheFramework = HalvorineCore::Framework::New(result, HalvorineCore::String(TheFolder->Map().c_str()), HalvorineCore::String(sheet.c_str()),
                                                     HalvorineCore::String(), KWidth, KHeight, nullptr)
                           .release();
        ASSERT_NE(TheFramework, nullptr) << result;
        }
    static void TearDownTestSuite()
        {
        delete TheFramework;
        TheFramework = nullptr;
        delete TheFolder;
        TheFolder = nullptr;
        }
    void SetUp() override
        {
        ASSERT_NE(TheFramework, nullptr);
        ASSERT_EQ(TheFramework->SetViewCenter(12, 50, HalvorineCore::CoordType::KDegrees), HalvorineCore::KErrorNone);
        ASSERT_EQ(TheFramework->SetScaleDenominator(1000000), HalvorineCore::KErrorNone);
        }

    static inline WorldMapFolder* TheFolder = nullptr;
    static inline HalvorineCore::Framework* TheFramework = nullptr;
    };

} // namespace HalvorineTest
