// Test support for the SQLite map: temporary folders, the sqlite3 shell as an independent reader
// and writer of the files, and collecting objects.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "geometry/clip_region.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "support/run_tool.h"
#include "support/test_files.h"

namespace HalvorineTest {

/** A new empty folder named after the running test (TemporaryDirectory), removed with the object. */
class TestFolder
    {
    public:
    TestFolder(): m_path(TemporaryDirectory(std::string("halvorine_") + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name())) { }
    ~TestFolder() { std::filesystem::remove_all(m_path); }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    std::string operator/(const std::string& aName) const { return (m_path / aName).string(); }
    const std::filesystem::path& Path() const { return m_path; }

    private:
    std::filesystem::path m_path;
    };

inline void WriteFile(const std::string& aName, const std::string& aContents)
    {
    std::ofstream(aName, std::ios::binary) << aContents;
    }

/** Runs SQL on a file through the sqlite3 shell and returns what it prints (rows as a|b lines). */
inline std::string SqliteShell(const std::string& aFile, const std::string& aSql, int* aStatus = nullptr)
    {
    return RunTool("sqlite3 -batch '" + aFile + "' 2>&1", aSql, aStatus);
    }

/** Every object of every layer of a database, in layer order, then in the cursor's order. */
inline std::vector<std::unique_ptr<HalvorineCore::MapObject>> AllObjects(HalvorineCore::CMapDataBase& aDataBase)
    {
    using namespace HalvorineCore;
    std::vector<std::unique_ptr<MapObject>> objects;
    for (unsigned i = 0; i < aDataBase.Layers(); i++)
        aDataBase.FindInLayer(*aDataBase.Layer(i), ClipRegion(Rect()), objects, nullptr);
    return objects;
    }

} // namespace HalvorineTest
