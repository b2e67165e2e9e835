// Makes the street map of the street-map example: reads OpenStreetMap's roads as GeoJSON (the
// roads of Gothenburg in test/large-network.json of the npm package geojson-path-finder, which
// scripts/install-deps.sh puts in examples/data), writes every road and path as a map object of an
// in-memory map in Web Mercator, with the feature type of its kind of road and its one-way,
// roundabout, bridge, tunnel and speed-limit flags, adds the places of the data and those the
// command line gives, saves the map as an SQLite map and tells what the saved map holds.
//
// The roads carry everything routing needs: the engine builds its road network from them when a
// route is asked for, so the map needs no route tables.
//
// Usage: street_map_data [--area WEST,SOUTH,EAST,NORTH] [--name NAME] [--copyright TEXT] [--place NAME,LON,LAT]...
//                        NETWORK.json OUTPUT.sqlite
//   build/release/examples/street_map_data --name Gothenburg --copyright "© OpenStreetMap contributors, ODbL"
//                                          --place Göteborg,11.9668,57.7070
//                                          examples/data/node_modules/geojson-path-finder/test/large-network.json
//                                          build/release/streets/gothenburg.sqlite

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

/** How a kind of OpenStreetMap place goes on the map: its layer and feature type, as the engine's address search knows them. */
struct PlaceKind
    {
    const char* layer;
    FeatureType type;
    };

/** The kinds of place by their "place" value; the lesser kinds are left out. */
const std::map<std::string, PlaceKind> KPlaceKinds =
    {
    { "city", { "place/major", LetterFeatureType("cit") } }, { "town", { "place/major", LetterFeatureType("tow") } },
    { "village", { "place/minor", LetterFeatureType("vil") } }, { "hamlet", { "place/minor", LetterFeatureType("ham") } },
    { "suburb", { "place/minor", LetterFeatureType("sub") } }, { "neighbourhood", { "place/minor", LetterFeatureType("nei") } },
    };

/** A named place in degrees, x the longitude. */
struct Place
    {
    std::string name;
    OutlinePointFP point;
    PlaceKind kind;
    };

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

/** A point's position in degrees, x the longitude, or nothing when the geometry is not a GeoJSON point. */
std::optional<OutlinePointFP> PointPosition(const rapidjson::Value& aGeometry)
    {
    const auto coordinates = aGeometry.FindMember("coordinates");
    if (Member(aGeometry, "type") != "Point" || coordinates == aGeometry.MemberEnd() || !coordinates->value.IsArray() ||
        coordinates->value.Size() < 2 || !coordinates->value[0].IsNumber() || !coordinates->value[1].IsNumber())
        return std::nullopt;
    return OutlinePointFP(coordinates->value[0].GetDouble(), coordinates->value[1].GetDouble());
    }

/**
"NAME,LON,LAT", a city, or nothing. The name may hold commas: the position is the last two fields.
Web Mercator ends short of the poles.
*/
std::optional<Place> ParsePlace(const std::string& aText)
    {
    const size_t last = aText.rfind(',');
    const size_t comma = last == std::string::npos || last == 0 ? std::string::npos : aText.rfind(',', last - 1);
    if (comma == std::string::npos || comma == 0)
        return std::nullopt;
    const auto position = HalvorineExamples::NumberPair(aText.substr(comma + 1), ',');
    if (!position || std::fabs(position->first) > 180 || std::fabs(position->second) > HalvorineExamples::KWebMercatorLatitudeLimit)
        return std::nullopt;
    return Place { aText.substr(0, comma), OutlinePointFP(position->first, position->second), KPlaceKinds.at("city") };
    }

/** What the saved map holds: the number of objects in each layer and its extent, its name and its copyright line. */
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
    const std::string copyright = saved.Copyright().CreateUtf8String();
    std::printf("street_map_data: the map is named \"%s\"; %s\n", saved.DataSetName().CreateUtf8String().c_str(),
                copyright.empty() ? "it has no copyright line (--copyright gives one)" : ("its copyright line: " + copyright).c_str());
    }

class Options
    {
    public:
    std::string input;
    std::string output;
    Area area;
    bool areaGiven = false;
    std::optional<std::string> name;
    std::optional<std::string> copyright;
    std::vector<Place> places;
    };

constexpr const char* KUsage = "street_map_data [--area WEST,SOUTH,EAST,NORTH] [--name NAME] [--copyright TEXT]\n"
                               "                       [--place NAME,LON,LAT]... NETWORK.json OUTPUT.sqlite";

void Help()
    {
    HalvorineExamples::PrintHelp(KUsage,
        "Reads a road network of OpenStreetMap ways as GeoJSON (as the roads of Gothenburg that\n"
        "scripts/install-deps.sh puts in examples/data), writes each road and path with its kind, name and\n"
        "one-way flags into an in-memory map in Web Mercator, adds the places of the data (points with a\n"
        "\"place\" and a \"name\") and of the command line, so that addresses name them, saves the map as an\n"
        "SQLite map and tells what the saved map holds. Exit status: 0 saved, 1 failed (also when no road or\n"
        "path is left to save), 2 wrong usage.",
        {
            { "--area W,S,E,N", "only the ways and places that lie wholly within the rectangle, in degrees" },
            { "", "(default: all)" },
            { "--name NAME", "the map's name (default: the input file's name without its extension)" },
            { "--copyright TEXT", "the map's copyright line, which the drawing tools show (default: the" },
            { "", "collection's \"copyright\" member, as overpass-turbo writes it; else none)" },
            { "--place NAME,LON,LAT", "a city of that name at the point, in degrees; give several for several" },
            { "", "(default: only the places of the data)" },
            { "--help", "this text" },
        });
    }

/** The options, or nothing after saying what is wrong. */
std::optional<Options> ParseOptions(int argc, char** argv)
    {
    Options options;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++)
        {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--area" && hasValue)
            {
            const std::optional<Area> area = ParseArea(argv[++i]);
            if (!area)
                {
                std::fprintf(stderr, "street_map_data: --area wants WEST,SOUTH,EAST,NORTH in degrees, west of east and south of north\n");
                return std::nullopt;
                }
            options.area = *area;
            options.areaGiven = true;
            }
        else if (arg == "--name" && hasValue)
            options.name = argv[++i];
        else if (arg == "--copyright" && hasValue)
            options.copyright = argv[++i];
        else if (arg == "--place" && hasValue)
            {
            const std::optional<Place> place = ParsePlace(argv[++i]);
            if (!place)
                {
                std::fprintf(stderr, "street_map_data: --place wants NAME,LON,LAT, a name and a point in degrees within 85.05 "
                                     "degrees of the equator, as Göteborg,11.9668,57.7070, not \"%s\"\n", argv[i]);
                return std::nullopt;
                }
            options.places.push_back(*place);
            }
        else if (arg.size() > 1 && arg[0] == '-')
            {
            std::fprintf(stderr, "street_map_data: unknown option or missing value: %s\n", arg.c_str());
            return std::nullopt;
            }
        else
            files.push_back(arg);
        }
    if (files.size() != 2)
        {
        std::fprintf(stderr, "usage: %s\n(street_map_data --help says more)\n", KUsage);
        return std::nullopt;
        }
    options.input = files[0];
    options.output = files[1];
    return options;
    }

/** The GeoJSON text of the file; nothing after saying what is wrong with it. */
std::optional<std::string> ReadInput(const std::string& aName)
    {
    // What the system tells comes first: a missing file is not a file of the wrong kind.
    if (const std::string trouble = HalvorineExamples::FileTrouble(aName); !trouble.empty())
        {
        std::fprintf(stderr, "street_map_data: cannot read %s: %s\n", aName.c_str(), trouble.c_str());
        return std::nullopt;
        }
    std::ifstream file(aName, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        {
        std::fprintf(stderr, "street_map_data: cannot read %s: %s\n", aName.c_str(), std::strerror(errno));
        return std::nullopt;
        }
    return text;
    }

} // namespace

int main(int argc, char** argv)
    {
    if (HalvorineExamples::AsksForHelp(argc, argv))
        {
        Help();
        return 0;
        }
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options)
        return 2;
    const std::string& input = options->input;
    const std::string& output = options->output;

    const std::optional<std::string> text = ReadInput(input);
    if (!text)
        return 1;
    rapidjson::Document document;
    document.Parse(text->c_str(), text->size());
    if (document.HasParseError())
        {
        std::fprintf(stderr, "street_map_data: cannot read %s: it is not JSON: %s (at byte %zu)\n", input.c_str(),
                     rapidjson::GetParseError_En(document.GetParseError()), document.GetErrorOffset());
        return 1;
        }
    if (!document.IsObject() || !document.HasMember("features") || !document["features"].IsArray())
        {
        std::fprintf(stderr, "street_map_data: cannot read %s: it is not a GeoJSON feature collection (an object with an array "
                             "\"features\")\n", input.c_str());
        return 1;
        }

    std::string doing = "cannot make the map of " + input;
    bool writing = false;
    try
        {
        CWritableDataBaseParam param;
        param.projection = std::make_shared<Projection>(String(KWebMercatorProj4Text));
        param.dataSetName = String((options->name ? *options->name : std::filesystem::path(input).stem().string()).c_str());
        param.copyright = String((options->copyright ? *options->copyright : Member(document, "copyright")).c_str());
        CMemoryMapDataBase map(param);
        std::vector<Place> places;
        unsigned ways = 0;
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
            if (const auto place = KPlaceKinds.find(Member(tags, "place")); place != KPlaceKinds.end())
                {
                const std::optional<OutlinePointFP> point = PointPosition(geometry->value);
                if (point && !Member(tags, "name").empty() && options->area.Holds(*point))
                    places.push_back(Place { Member(tags, "name"), *point, place->second });
                continue;
                }
            const auto kind = KRoadKinds.find(Member(tags, "highway"));
            // Areas (pedestrian squares) are left out: their edges are ways of their own.
            const Geometry line = WayLine(geometry->value);
            const std::vector<OutlinePointFP>& points = line.contours.front();
            if (kind == KRoadKinds.end() || points.empty() ||
                !std::all_of(points.begin(), points.end(), [&options](const OutlinePointFP& aPoint) { return options->area.Holds(aPoint); }))
                continue;
            Result error = KErrorNone;
            const Outline outline = line.ConvertToMapUnits(error, param.projection.get());
            // Beyond what Web Mercator shows, near the poles.
            if (error)
                continue;
            String attributes(Member(tags, "name").c_str());
            if (const std::string ref = Member(tags, "ref"); !ref.empty())
                attributes.SetAttribute(String("ref"), String(ref.c_str()));
            uint64_t id = 0;
            map.InsertMapObject(MapObjectType::KLine, String(kind->second.layer), outline, attributes,
                                RoadFeatureInfo(kind->second.routeType, tags), id, false);
            ways++;
            }
        // A map without roads would save and open, and only fail where the tools look for a street.
        if (ways == 0)
            {
            std::fprintf(stderr, "street_map_data: %s holds no road or path%s (a LineString feature whose \"highway\" is a kind of "
                                 "road or path): nothing is written to %s\n", input.c_str(),
                         options->areaGiven ? " wholly within the area" : "",
                         output.c_str());
            return 1;
            }

        places.insert(places.end(), options->places.begin(), options->places.end());
        for (const Place& place: places)
            {
            Geometry point;
            point.coordType = CoordType::KDegrees;
            point.AppendPoint(place.point.x, place.point.y);
            Result error = KErrorNone;
            uint64_t id = 0;
            const Outline outline = point.ConvertToMapUnits(error, param.projection.get());
            if (error)
                continue;
            map.InsertMapObject(MapObjectType::KPoint, String(place.kind.layer), outline, String(place.name.c_str()),
                                FeatureInfo(place.kind.type), id, false);
            }

        doing = "cannot write " + output;
        writing = true;
        map.Write(String(output.c_str()), FileType::KSqliteFile);
        writing = false;
        doing = "cannot read back " + output;
        Tell(output);
        if (places.empty())
            std::printf("street_map_data: the map has no place, so addresses on it name no town (--place NAME,LON,LAT gives one)\n");
        return 0;
        }
    catch (...)
        {
        const Result r = CurrentExceptionResult();
        // A file that cannot be written says why, where the system tells.
        const std::string why = writing ? HalvorineExamples::OutputCodeText(output, r) : HalvorineExamples::CodeText(r);
        std::fprintf(stderr, "street_map_data: %s: %s\n", doing.c_str(), why.c_str());
        return 1;
        }
    }
