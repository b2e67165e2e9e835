// Makes the world map's data: reads the KML that tools/make_world_map.py writes from Natural
// Earth's countries and populated places into an in-memory map in Web Mercator, gives the
// countries and places their feature types, saves the map as an SQLite map, and reads the saved
// map back to tell what it holds and what the engine's search and geocoding answer on it.
//
// Usage: world_map_data INPUT.kml OUTPUT.sqlite
//   tools/make_world_map.py build/world.kml
//   build/release/examples/world_map_data build/world.kml build/world.sqlite

#include <cstdio>
#include <memory>
#include <string>

#include "core/file.h"
#include "core/result.h"
#include "framework/framework.h"
#include "geometry/clip_region.h"
#include "geometry/projection.h"
#include "mapdata/database/map_database.h"
#include "mapdata/database/writable_database_param.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "mapdata/writable/sqlite_database.h"
#include "search/address.h"
#include "search/find.h"

#include "example_tools.h"

using namespace HalvorineCore;

namespace {

/**
Gives the objects of the layer the feature info: KML carries no feature types, and search and
geocoding know countries and places by theirs.
*/
void SetFeatureInfo(CMemoryMapDataBase& aMap, const char* aLayer, FeatureInfo aInfo)
    {
    std::vector<std::unique_ptr<MapObject>> objects;
    aMap.FindInLayer(String(aLayer), ClipRegion(Rect()), [&objects](std::unique_ptr<MapObject> aObject)
        {
        objects.push_back(std::move(aObject));
        return true;
        }, nullptr);
    for (const std::unique_ptr<MapObject>& object: objects)
        {
        uint64_t id = object->Id();
        aMap.InsertMapObject(object->Type(), String(aLayer), *object, object->StringAttributes(), aInfo, id, true);
        }
    }

std::string Utf8(const MString& aText)
    {
    return aText.CreateUtf8String();
    }

/** What the engine's search and geocoding answer on the saved map, through a framework over it. */
void TellAnswers(const std::string& aFile)
    {
    Result result = KErrorNone;
    Framework::Param param;
    param.mapFileName = String(aFile.c_str());
    const std::unique_ptr<Framework> framework = Framework::New(result, param);
    if (!framework)
        throw result;

    // A text search, and the country of what it finds; searches stop after half a second unless
    // told otherwise, and a busy machine may need more.
    FindParam search;
    search.text = String("Lima");
    search.maxObjectCount = 1;
    search.timeOut = 0;
    std::vector<std::unique_ptr<MapObject>> found;
    if ((result = framework->Find(found, search)))
        throw result;
    for (const std::unique_ptr<MapObject>& place: found)
        {
        Address address;
        const Point2<double> centre = place->Center();
        if ((result = framework->GetAddress(address, centre.x, centre.y, CoordType::KMap, true)))
            throw result;
        std::printf("world_map_data: \"Lima\" finds the %s %s: %s\n", FeatureTypeName(place->FeatureInfo().Type()).c_str(),
                    Utf8(place->Label()).c_str(), Utf8(address.ToString(true, nullptr)).c_str());
        }

    // Reverse geocoding of a point in the Amazon basin.
    Address address;
    if ((result = framework->GetAddress(address, -60, -8, CoordType::KDegrees, true)))
        throw result;
    std::printf("world_map_data: the address of 8 S, 60 W is \"%s\"\n", Utf8(address.ToString(true, nullptr)).c_str());

    // The cities near a point, nearest first: the search looks about it before anywhere else.
    FindNearbyParam nearby;
    nearby.type = LetterFeatureType("cit");
    nearby.location = Geometry(RectFP(PointFP(-1, 47), PointFP(6, 53)), CoordType::KDegrees);
    FindParam near(nearby);
    near.maxObjectCount = 3;
    near.timeOut = 0;
    found.clear();
    if ((result = framework->Find(found, near)))
        throw result;
    std::printf("world_map_data: cities near 50 N, 2.5 E:");
    for (size_t i = 0; i < found.size(); i++)
        std::printf("%s %s", i ? "," : "", Utf8(found[i]->Label()).c_str());
    std::printf("\n");
    }

} // namespace

int main(int argc, char** argv)
    {
    if (HalvorineExamples::AnswerHelp(argc, argv, "world_map_data INPUT.kml OUTPUT.sqlite",
                                         "Reads the KML that tools/make_world_map.py writes from Natural Earth's countries and populated\n"
                                         "places into an in-memory map in Web Mercator, types the countries and places, saves it as an\n"
                                         "SQLite map and tells what the saved map holds and what a search and reverse geocoding find on it.\n"
                                         "Exit status: 0 saved, 1 failed, 2 wrong usage.",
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
        // A country is also the administrative area of level 2, as an address search asks for it.
        SetFeatureInfo(map, "boundary/major", FeatureInfo(LetterFeatureType("cry"), 2));
        SetFeatureInfo(map, "place/major", FeatureInfo(LetterFeatureType("cit")));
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
        doing = "cannot search " + output;
        TellAnswers(output);
        return 0;
        }
    catch (...)
        {
        const Result r = CurrentExceptionResult();
        std::fprintf(stderr, "world_map_data: %s: %s\n", doing.c_str(), HalvorineExamples::CodeText(r).c_str());
        return 1;
        }
    }
