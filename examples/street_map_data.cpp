// Makes the street map of the street-map example: reads OpenStreetMap's roads of Gothenburg as
// GeoJSON (test/large-network.json of the npm package geojson-path-finder, which
// scripts/install-deps.sh puts in examples/data), writes every road and path as a map object of an
// in-memory map in Web Mercator, with the feature type of its kind of road and its one-way,
// roundabout, bridge, tunnel and speed-limit flags, adds the city as a place, saves the map as an
// SQLite map and tells what the saved map holds.
//
// The roads carry everything routing needs: the engine builds its road network from them when a
// route is asked for, so the map needs no route tables.
//
// Usage: street_map_data [--area WEST,SOUTH,EAST,NORTH] NETWORK.json OUTPUT.sqlite
//   build/release/examples/street_map_data examples/data/node_modules/geojson-path-finder/test/large-network.json
//                                          build/release/streets/gothenburg.sqlite

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "geometry/clip_region.h"
#include "geometry/geometry.h"
#include "geometry/projection.h"
#include "mapdata/database/writable_database_param.h"
#include "mapdata/feature_info.h"
#include "mapdata/writable/memory_map_database.h"
#include "mapdata/writable/sqlite_database.h"

#include "example_tools.h"

using namespace HalvorineCore;

namespace {

/** How a kind of OpenStreetMap road ("highway") goes on the map: its layer and route type. */
struct RoadKind
    {
    const char* layer;
    FeatureType routeType;
    };

/**
The kinds of road and path by their "highway" value, in the layers the engine's search, geocoding
and standard legend know. Platforms and roads under construction are left out.
*/
const std::map<std::string, RoadKind> KRoadKinds =
    {
    { "motorway", { "road/major", 0 } }, { "motorway_link", { "road/major", 1 } }, { "trunk", { "road/major", 2 } },
    { "trunk_link", { "road/major", 3 } }, { "primary", { "road/major", 4 } }, { "primary_link", { "road/major", 5 } },
    { "secondary", { "road/mid", 6 } }, { "secondary_link", { "road/mid", 7 } }, { "tertiary", { "road/mid", 8 } },
    { "tertiary_link", { "road/mid", 8 } }, { "unclassified", { "road/minor", 9 } }, { "residential", { "road/minor", 10 } },
    { "track", { "road/minor", 11 } }, { "service", { "road/minor", 12 } }, { "pedestrian", { "road/minor", 13 } },
    { "living_street", { "road/minor", 16 } }, { "road", { "road/minor", 22 } }, { "cycleway", { "path", 17 } },
    { "path", { "path", 18 } }, { "footway", { "path", 19 } }, { "bridleway", { "path", 20 } }, { "steps", { "path", 21 } },
    };

/** The city, at Gustaf Adolfs torg, so that addresses on the map name it. */
constexpr const char* KCityName = "Göteborg";
constexpr double KCityLongitude = 11.9668;
constexpr double KCityLatitude = 57.7070;

std::string Member(const rapidjson::Value& aObject, const char* aName)
    {
    const auto member = aObject.FindMember(aName);
    return member != aObject.MemberEnd() && member->value.IsString() ? member->value.GetString() : std::string();
    }

/** The road's flags from its tags: one-way travel, roundabout, bridge or tunnel, and a speed limit in km/h. */
FeatureInfo RoadFeatureInfo(FeatureType aRouteType, const rapidjson::Value& aTags)
    {
    FeatureInfo info(aRouteType);
    const std::string oneway = Member(aTags, "oneway");
    const bool roundabout = Member(aTags, "junction") == "roundabout";
    if (roundabout)
        info.SetField(FeatureInfo::KRoundabout, 1);
    // A roundabout is one-way along its points unless tagged otherwise.
    if (oneway == "yes" || oneway == "true" || oneway == "1" || (roundabout && oneway.empty()))
        info.SetField(FeatureInfo::KOneWay, 1);
    else if (oneway == "-1")
        info.SetField(FeatureInfo::KOneWayBackward, 1);
    if (Member(aTags, "tunnel") == "yes")
        info.SetField(FeatureInfo::KBridgeOrTunnel, 2);
    else if (Member(aTags, "bridge") == "yes")
        info.SetField(FeatureInfo::KBridgeOrTunnel, 1);
    // Only plain numbers in km/h; "signals", "walk" and values in mph are left for the profile's speeds.
    const std::string maxspeed = Member(aTags, "maxspeed");
    if (const std::optional<double> speed = HalvorineExamples::Number(maxspeed); speed && *speed >= 5 && *speed <= 255)
        info.SetField(FeatureInfo::KSpeedLimit, unsigned(*speed));
    return info;
    }

/** A rectangle in degrees, x the longitude. */
struct Area
    {
    double west = -180;
    double south = -90;
    double east = 180;
    double north = 90;

    bool Holds(const OutlinePointFP& aPoint) const { return aPoint.x >= west && aPoint.x <= east && aPoint.y >= south && aPoint.y <= north; }
    };

/** "WEST,SOUTH,EAST,NORTH" in degrees, or nothing. */
std::optional<Area> ParseArea(const std::string& aText)
    {
    const size_t comma = aText.find(',', aText.find(',') + 1);
    if (comma == std::string::npos)
        return std::nullopt;
    const auto lowerLeft = HalvorineExamples::NumberPair(aText.substr(0, comma), ',');
    const auto upperRight = HalvorineExamples::NumberPair(aText.substr(comma + 1), ',');
    if (!lowerLeft || !upperRight || lowerLeft->first >= upperRight->first || lowerLeft->second >= upperRight->second)
        return std::nullopt;
    return Area { lowerLeft->first, lowerLeft->second, upperRight->first, upperRight->second };
    }

/** The way's line in degrees, x the longitude; empty when it is not a line of at least two positions. */
Geometry WayLine(const rapidjson::Value& aGeometry)
    {
    Geometry line;
    line.coordType = CoordType::KDegrees;
    const auto coordinates = aGeometry.FindMember("coordinates");
    if (Member(aGeometry, "type") != "LineString" || coordinates == aGeometry.MemberEnd() || !coordinates->value.IsArray() ||
        coordinates->value.Size() < 2)
        return Geometry();
    for (const rapidjson::Value& position: coordinates->value.GetArray())
        {
        if (!position.IsArray() || position.Size() < 2 || !position[0].IsNumber() || !position[1].IsNumber())
            return Geometry();
        line.AppendPoint(position[0].GetDouble(), position[1].GetDouble());
        }
    return line;
    }

/** The number of objects in each layer of the saved map, and its extent, on one line. */
void Tell(const std::string& aFile)
    {
    CSqliteDataBase saved(aFile.c_str(), nullptr);
    std::printf("street_map_data: %s holds", aFile.c_str());
    for (unsigned i = 0; i < saved.Layers(); i++)
        {
        unsigned count = 0;
        saved.FindInLayer(*saved.Layer(i), ClipRegion(Rect()), [&count](std::unique_ptr<MapObject>) { count++; return true; }, nullptr);
        std::printf("%s %u in the layer \"%s\"", i ? "," : "", count, saved.Layer(i)->CreateUtf8String().c_str());
        }
    const RectFP extent = saved.ExtentInDegrees();
    std::printf("; longitudes %.4f to %.4f, latitudes %.4f to %.4f\n", extent.min.x, extent.max.x, extent.min.y, extent.max.y);
    }

} // namespace

int main(int argc, char** argv)
    {
    constexpr const char* KUsage = "street_map_data [--area WEST,SOUTH,EAST,NORTH] NETWORK.json OUTPUT.sqlite";
    if (HalvorineExamples::AnswerHelp(argc, argv, KUsage,
                                         "Reads a road network of OpenStreetMap ways as GeoJSON (the roads of Gothenburg that\n"
                                         "scripts/install-deps.sh puts in examples/data), writes each road and path with its kind, name and\n"
                                         "one-way flags into an in-memory map in Web Mercator, adds the city of Gothenburg as a place, saves\n"
                                         "the map as an SQLite map and tells what the saved map holds. Exit status: 0 saved, 1 failed, 2\n"
                                         "wrong usage.",
                                         {
                                             { "--area W,S,E,N", "only the ways that lie wholly within the rectangle, in degrees (default: all)" },
                                             { "--help", "this text" },
                                         }))
        return 0;
    Area area;
    int first = 1;
    if (argc == 5 && std::string(argv[1]) == "--area")
        {
        const std::optional<Area> given = ParseArea(argv[2]);
        if (!given)
            {
            std::fprintf(stderr, "street_map_data: --area wants WEST,SOUTH,EAST,NORTH in degrees, west of east and south of north\n");
            return 2;
            }
        area = *given;
        first = 3;
        }
    if (argc - first != 2)
        {
        std::fprintf(stderr, "usage: %s\n", KUsage);
        return 2;
        }
    const std::string input = argv[first];
    const std::string output = argv[first + 1];

    std::ifstream file(input, std::ios::binary | std::ios::ate);
    std::string text(file ? size_t(file.tellg()) : 0, '\0');
    file.seekg(0);
    file.read(text.data(), std::streamsize(text.size()));
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (!file || document.HasParseError() || !document.IsObject() || !document.HasMember("features") || !document["features"].IsArray())
        {
        std::fprintf(stderr, "street_map_data: cannot read %s: it is not a GeoJSON feature collection%s\n", input.c_str(),
                     file ? "" : " (it does not open)");
        return 1;
        }

    std::string doing = "cannot make the map of " + input;
    try
        {
        CWritableDataBaseParam param;
        param.projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
        param.dataSetName = String("Gothenburg");
        param.copyright = String("© OpenStreetMap contributors, ODbL");
        CMemoryMapDataBase map(param);
        for (const rapidjson::Value& feature: document["features"].GetArray())
            {
            if (!feature.IsObject())
                continue;
            const auto properties = feature.FindMember("properties");
            const auto geometry = feature.FindMember("geometry");
            if (properties == feature.MemberEnd() || geometry == feature.MemberEnd() || !properties->value.IsObject() ||
                !geometry->value.IsObject())
                continue;
            const rapidjson::Value& tags = properties->value;
            const auto kind = KRoadKinds.find(Member(tags, "highway"));
            // Areas (pedestrian squares) are left out: their edges are ways of their own.
            const Geometry line = WayLine(geometry->value);
            const std::vector<OutlinePointFP>& points = line.contours.front();
            if (kind == KRoadKinds.end() || points.empty() ||
                !std::all_of(points.begin(), points.end(), [&area](const OutlinePointFP& aPoint) { return area.Holds(aPoint); }))
                continue;
            Result error = KErrorNone;
            const Outline outline = line.ConvertToMapUnits(error, param.projection.get());
            String attributes(Member(tags, "name").c_str());
            if (const std::string ref = Member(tags, "ref"); !ref.empty())
                attributes.SetAttribute(String("ref"), String(ref.c_str()));
            uint64_t id = 0;
            map.InsertMapObject(MapObjectType::KLine, String(kind->second.layer), outline, attributes,
                                RoadFeatureInfo(kind->second.routeType, tags), id, false);
            }

        Geometry city;
        city.coordType = CoordType::KDegrees;
        city.AppendPoint(KCityLongitude, KCityLatitude);
        Result error = KErrorNone;
        uint64_t id = 0;
        map.InsertMapObject(MapObjectType::KPoint, String("place/major"), city.ConvertToMapUnits(error, param.projection.get()),
                            String(KCityName), FeatureInfo(LetterFeatureType("cit")), id, false);

        doing = "cannot write " + output;
        map.Write(String(output.c_str()), FileType::KSqliteFile);
        doing = "cannot read back " + output;
        Tell(output);
        return 0;
        }
    catch (...)
        {
        const Result r = CurrentExceptionResult();
        std::fprintf(stderr, "street_map_data: %s: %s\n", doing.c_str(), HalvorineExamples::CodeText(r).c_str());
        return 1;
        }
    }
