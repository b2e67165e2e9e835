/*
 * Reads the GeoJSON road network into OsmWay records and turns them into map objects and an
 * in-memory map. OsmNetworkWays parses the file once per process and caches the ways, dropping
 * every feature whose highway value has no route type. OsmMapObject projects each way's degree
 * coordinates into integer map coordinates and attaches its layer, feature info, label and "ref".
 * OsmNetworkObjects and OsmNetworkMemoryMap build fresh objects from the cached ways on every
 * call, so callers own what they get.
 */
#include "support/osm_network.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <utility>

#include <rapidjson/document.h>

#include "core/string.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "mapdata/database/writable_database_param.h"
#include "mapdata/writable/memory_map_database.h"
#include "support/projections.h"

namespace HalvorineTest {

namespace {

using namespace HalvorineCore;

// Opened in binary mode and read in 64 KiB chunks until fread returns nothing; throws
// std::runtime_error when the file cannot be opened.
std::string ReadFile(const std::string& aName)
    {
    std::FILE* file = std::fopen(aName.c_str(), "rb");
    if (!file)
        throw std::runtime_error("cannot open " + aName);
    std::string text;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, count);
    std::fclose(file);
    return text;
    }

// Empty both when the member is missing and when it is not a string, so a numeric value such as
// "oneway": 1 counts as absent.
std::string StringMember(const rapidjson::Value& aObject, const char* aName)
    {
    const auto member = aObject.FindMember(aName);
    return member != aObject.MemberEnd() && member->value.IsString() ? member->value.GetString() : std::string();
    }

// Each position is read as [longitude, latitude]; any further elements of a position are ignored.
std::vector<Point2<double>> Ring(const rapidjson::Value& aPositions)
    {
    std::vector<Point2<double>> ring;
    for (const rapidjson::Value& position: aPositions.GetArray())
        ring.emplace_back(position[0].GetDouble(), position[1].GetDouble());
    return ring;
    }

int OsmOneWay(const rapidjson::Value& aProperties)
    {
    const std::string oneway = StringMember(aProperties, "oneway");
    if (oneway == "yes" || oneway == "true" || oneway == "1")
        return 1;
    if (oneway == "-1")
        return -1;
    // A roundabout is one-way only when "oneway" is absent, so "oneway": "no" on a roundabout
    // gives 0.
    return oneway.empty() && StringMember(aProperties, "junction") == "roundabout" ? 1 : 0;
    }

std::vector<OsmWay> ReadWays()
    {
    const std::string text = ReadFile(OsmNetworkFile());
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("features"))
        throw std::runtime_error("cannot read " + OsmNetworkFile());
    std::vector<OsmWay> ways;
    for (const rapidjson::Value& feature: document["features"].GetArray())
        {
        const rapidjson::Value& properties = feature["properties"];
        OsmWay way;
        way.highway = StringMember(properties, "highway");
        // Unknown highway values are skipped before any other member is read, so those features
        // need no id or geometry.
        if (OsmRouteType(way.highway) < 0)
            continue;
        const std::string id = StringMember(feature, "id");
        // "way/5016127" gives 5016127; with no '/', find returns npos, npos + 1 wraps to 0 and the
        // whole id is parsed, and a non-numeric id makes std::stoull throw.
        way.id = std::stoull(id.substr(id.find('/') + 1));
        way.name = StringMember(properties, "name");
        way.ref = StringMember(properties, "ref");
        way.bridge = StringMember(properties, "bridge") == "yes";
        way.tunnel = StringMember(properties, "tunnel") == "yes";
        way.oneway = OsmOneWay(properties);
        const rapidjson::Value& geometry = feature["geometry"];
        const rapidjson::Value& coordinates = geometry["coordinates"];
        // A Polygon's coordinates are an array of rings, each kept in turn; any other geometry is
        // read as one ring of positions.
        way.area = StringMember(geometry, "type") == "Polygon";
        if (way.area)
            for (const rapidjson::Value& ring: coordinates.GetArray())
                way.rings.push_back(Ring(ring));
        else
            way.rings.push_back(Ring(coordinates));
        ways.push_back(std::move(way));
        }
    return ways;
    }

} // namespace

std::string OsmNetworkFile()
    {
    return HALVORINE_OSM_NETWORK_FILE;
    }

const std::vector<OsmWay>& OsmNetworkWays()
    {
    // If ReadWays throws, the static is left uninitialised and the next call tries the file again.
    static const std::vector<OsmWay> ways = ReadWays();
    return ways;
    }

int OsmRouteType(const std::string& aHighway)
    {
    // "tertiary_link" shares 8 with "tertiary", and no value maps to 14 or 15.
    static const std::map<std::string, int> KRouteTypes =
        {
        { "motorway", 0 }, { "motorway_link", 1 }, { "trunk", 2 }, { "trunk_link", 3 }, { "primary", 4 },
        { "primary_link", 5 }, { "secondary", 6 }, { "secondary_link", 7 }, { "tertiary", 8 }, { "tertiary_link", 8 },
        { "unclassified", 9 }, { "residential", 10 }, { "track", 11 }, { "service", 12 }, { "pedestrian", 13 },
        { "living_street", 16 }, { "cycleway", 17 }, { "path", 18 }, { "footway", 19 }, { "bridleway", 20 },
        { "steps", 21 }, { "road", 22 }
        };
    const auto found = KRouteTypes.find(aHighway);
    return found == KRouteTypes.end() ? -1 : found->second;
    }

std::string OsmLayer(const OsmWay& aWay)
    {
    const int type = OsmRouteType(aWay.highway);
    // Route types 17 to 21 are cycleway, path, footway, bridleway and steps.
    return (type >= 17 && type <= 21 ? "path/" : "road/") + aWay.highway;
    }

FeatureInfo OsmFeatureInfo(const OsmWay& aWay)
    {
    FeatureInfo info(FeatureType(OsmRouteType(aWay.highway)));
    if (aWay.tunnel || aWay.bridge)
        info.SetField(FeatureInfo::KBridgeOrTunnel, aWay.tunnel ? 2 : 1);
    if (aWay.oneway != 0)
        info.SetField(aWay.oneway > 0 ? FeatureInfo::KOneWay : FeatureInfo::KOneWayBackward, 1);
    return info;
    }

std::unique_ptr<MapObject> OsmMapObject(const OsmWay& aWay, std::shared_ptr<Projection> aProjection)
    {
    const MapObjectType type = aWay.area ? MapObjectType::KPolygon : MapObjectType::KLine;
    auto object = std::make_unique<CBasicMapObject>(RefCountedString(OsmLayer(aWay).c_str()), type, aProjection, aWay.id, 0);
    object->SetFeatureInfo(OsmFeatureInfo(aWay));
    for (const std::vector<Point2<double>>& ring: aWay.rings)
        {
        Contour& contour = object->AppendContour();
        // Only an area's rings are closed; a line's single contour stays open.
        contour.SetClosed(aWay.area);
        for (const Point2<double>& degrees: ring)
            {
            const Point2<double> p = aProjection->Project(degrees);
            // Projected coordinates are rounded to the nearest integer; lround's long result is
            // narrowed to int32_t.
            contour.AppendPoint(OutlinePoint(Point(int32_t(std::lround(p.x)), int32_t(std::lround(p.y)))));
            }
        }
    // The label is set even when the name is empty.
    object->SetLabel(String(aWay.name));
    if (!aWay.ref.empty())
        object->SetStringAttribute(String("ref"), String(aWay.ref));
    return object;
    }

std::vector<std::unique_ptr<MapObject>> OsmNetworkObjects(std::shared_ptr<Projection> aProjection)
    {
    std::vector<std::unique_ptr<MapObject>> objects;
    for (const OsmWay& way: OsmNetworkWays())
        objects.push_back(OsmMapObject(way, aProjection));
    return objects;
    }

std::unique_ptr<CMemoryMapDataBase> OsmNetworkMemoryMap()
    {
    CWritableDataBaseParam param;
    // The objects are projected with this same projection, so their map coordinates match the
    // database's.
    param.projection = WebMercator();
    param.dataSetName = String("Gothenburg roads (OpenStreetMap)");
    param.copyright = String("© OpenStreetMap contributors, ODbL");
    auto map = std::make_unique<CMemoryMapDataBase>(param);
    for (const std::unique_ptr<MapObject>& object: OsmNetworkObjects(param.projection))
        {
        uint64_t id = object->Id();
        map->InsertMapObject(object->Type(), *object->LayerName(), *object, object->StringAttributes(), object->FeatureInfo(), id, false);
        }
    return map;
    }

} // namespace HalvorineTest
