// The maps that the drawing and PNG benchmarks draw: Natural Earth's world under the examples'
// style sheet and New York City's boroughs, made once from KML that the tools of the tree write,
// and views of them of a given size.
//
// Needs tests/data/naturalearth (scripts/install-deps.sh), python3 with pyshp and PROJ's cs2cs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/file.h"
#include "framework/framework_engine.h"
#include "geometry/projection.h"
#include "mapdata/database/writable_database_param.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/writable/memory_map_database.h"
#include "render/map.h"
#include "style/map_style.h"

namespace HalvorineBench {

using namespace HalvorineCore;

inline const std::filesystem::path KSourceTree = HALVORINE_SOURCE_DIR;

enum class MapKind { KWorld, KBoroughs };

/** A map's data set and its engine. */
struct BenchMap
    {
    std::shared_ptr<FrameworkEngine> engine;
    std::shared_ptr<FrameworkMapDataSet> dataSet;
    std::vector<std::shared_ptr<StyleSheetData>> sheets;
    };

// The boroughs as the world map draws countries: fills, 1 px borders and 9 px names with a halo.
inline const char KBoroughStyle[] = R"(<HalvorineStyleSheet border="#a6cbe3" background="#a6cbe3">
  <layer name="borough">
    <shape fill="#f2efe6" border="#a3998b" borderWidth="1"/>
    <label font-size="9" color="#6b5d52" glow="#f2efe6c0" glowWidth="2"/>
  </layer>
</HalvorineStyleSheet>)";

/** An in-memory map in Web Mercator read from KML that the tool writes into a temporary folder. */
inline std::unique_ptr<CMemoryMapDataBase> ToolMap(const char* aTool)
    {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("halvorine_map_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string kml = (folder / "map.kml").string();
    const std::string command = "/usr/bin/python3 '" + (KSourceTree / "tools" / aTool).string() + "' --data '" +
                                (KSourceTree / "tests/data/naturalearth").string() + "' '" + kml + "' > /dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error(command + " failed: run scripts/install-deps.sh");
    CWritableDataBaseParam param;
    param.projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
    auto db = std::make_unique<CMemoryMapDataBase>(param);
    SimpleFileInputStream stream(kml, 65536);
    db->Read(stream, FileType::KKmlFile);
    std::filesystem::remove_all(folder);
    return db;
    }

/** Made from KML that the tool writes, with the built-in font. */
inline BenchMap MakeMap(const char* aTool, std::shared_ptr<StyleSheetData> aSheet)
    {
    auto engine = std::make_shared<FrameworkEngine>(String());
    return BenchMap { engine, std::make_shared<FrameworkMapDataSet>(engine, ToolMap(aTool)), { std::move(aSheet) } };
    }

inline const BenchMap& MapOf(MapKind aKind)
    {
    static const BenchMap world = MakeMap("make_world_map.py", std::make_shared<StyleSheetData>((KSourceTree / "examples/world.xml").c_str()));
    if (aKind == MapKind::KWorld)
        return world;
    static const BenchMap boroughs = MakeMap("make_nybb_map.py", std::make_shared<StyleSheetData>(KBoroughStyle, unsigned(sizeof KBoroughStyle - 1)));
    return boroughs;
    }

/** A view of the map, aSize pixels square, under its style sheet and the map's whole extent. */
inline std::unique_ptr<CMap> MapView(MapKind aKind, int aSize)
    {
    const BenchMap& data = MapOf(aKind);
    auto map = std::make_unique<CMap>(data.dataSet, aSize, aSize);
    map->SetStyleSheetData(&data.sheets, nullptr, nullptr, nullptr);
    return map;
    }

} // namespace HalvorineBench
