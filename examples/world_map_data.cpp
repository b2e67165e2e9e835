// Makes the world map's data: reads the KML that tools/make_world_map.py writes from Natural
// Earth's countries and populated places into an in-memory map in Web Mercator, saves that as an
// SQLite map, and reads the saved map back to tell what it holds.
//
// Usage: world_map_data INPUT.kml OUTPUT.sqlite
//   tools/make_world_map.py build/world.kml
//   build/release/examples/world_map_data build/world.kml build/world.sqlite

#include <cstdio>
#include <memory>
#include <string>

#include "core/file.h"
#include "core/result.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/clip_region.h"
#include "geometry/projection.h"
#include "mapdata/database/map_database.h"
#include "mapdata/writable/memory_map_database.h"
#include "mapdata/writable/sqlite_database.h"

#include "example_tools.h"

using namespace HalvorineCore;

int main(int argc, char** argv)
    {
    if (HalvorineExamples::AnswerHelp(argc, argv, "world_map_data INPUT.kml OUTPUT.sqlite",
                                         "Reads the KML that tools/make_world_map.py writes from Natural Earth's countries and populated\n"
                                         "places into an in-memory map in Web Mercator, saves it as an SQLite map and tells what the saved\n"
                                         "map holds. Exit status: 0 saved, 1 failed, 2 wrong usage.",
                                         { { "--help", "this text" } }))
        return 0;
    if (argc != 3)
        {
        std::fprintf(stderr, "usage: world_map_data INPUT.kml OUTPUT.sqlite\n");
        return 2;
        }
    const std::string input = argv[1];
    const std::string output = argv[2];
    // What is being done, for the message of a failure.
    std::string doing = "cannot read " + input;
    try
        {
        CWritableDataBaseParam param;
        param.projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
        param.dataSetName = String("World");
        param.copyright = String("Made with Natural Earth");
        CMemoryMapDataBase map(param);
        SimpleFileInputStream stream(input, 65536);
        map.Read(stream, FileType::KKmlFile);
        doing = "cannot write " + output;
        map.Write(String(output.c_str()), FileType::KSqliteFile);

        doing = "cannot read back " + output;
        CSqliteDataBase saved(output.c_str(), nullptr);
        std::printf("world_map_data: %s holds", output.c_str());
        for (unsigned i = 0; i < saved.Layers(); i++)
            {
            unsigned count = 0;
            saved.FindInLayer(*saved.Layer(i), ClipRegion(Rect()), [&count](std::unique_ptr<MapObject>) { count++; return true; }, nullptr);
            std::printf("%s %u in the layer \"%s\"", i ? "," : "", count, saved.Layer(i)->CreateUtf8String().c_str());
            }
        const RectFP extent = saved.ExtentInDegrees();
        std::printf("; longitudes %.2f to %.2f, latitudes %.2f to %.2f\n", extent.min.x, extent.max.x, extent.min.y, extent.max.y);
        return 0;
        }
    catch (...)
        {
        const Result r = CurrentExceptionResult();
        std::fprintf(stderr, "world_map_data: %s: %s\n", doing.c_str(), HalvorineExamples::CodeText(r).c_str());
        return 1;
        }
    }
