// Test support for GPX and KML: the files of npm packages that scripts/install-deps.sh installs,
// and reading a text into an in-memory map.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/stream.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/clip_region.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "mapdata/writable/sqlite_test_support.h"
#include "support/test_database.h"

namespace HalvorineTest {

/** A file of an installed npm package; the test fails when the set-up script has not installed it. */
inline std::string NpmFile(const std::string& aPackageFile)
    {
    const std::string path = std::string(HALVORINE_TEST_DATA) + "/npm/node_modules/" + aPackageFile;
    EXPECT_TRUE(std::filesystem::exists(path)) << path << " is missing: run scripts/install-deps.sh";
    return path;
    }

/** The files of a folder of an installed npm package whose names end in aExtension, sorted. */
inline std::vector<std::string> NpmFiles(const std::string& aPackageFolder, const std::string& aExtension)
    {
    std::vector<std::string> files;
    const std::string folder = NpmFile(aPackageFolder);
    if (!std::filesystem::is_directory(folder))
        return files;
    for (const auto& entry: std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == aExtension)
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
    }

/** An empty in-memory map in Web Mercator. */
inline std::unique_ptr<HalvorineCore::CMemoryMapDataBase> NewMemoryMap()
    {
    HalvorineCore::CWritableDataBaseParam param;
    param.projection = WebMercator();
    return std::make_unique<HalvorineCore::CMemoryMapDataBase>(param);
    }

/** Every object of the database, layer by layer, then in the cursor's order. */
inline std::vector<std::unique_ptr<HalvorineCore::MapObject>> ObjectsOf(HalvorineCore::CMapDataBase& aDataBase)
    {
    return AllObjects(aDataBase);
    }

} // namespace HalvorineTest
