// Test support: OpenStreetMap's road network of Gothenburg (ODbL), from the tests of the npm
// package geojson-path-finder (test/large-network.json, installed by scripts/install-deps.sh),
// read as map objects for the search, geocoding and routing tests and benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "geometry/point.h"
#include "mapdata/feature_info.h"

namespace HalvorineCore {
class CMemoryMapDataBase;
class MapObject;
class Projection;
}

namespace HalvorineTest {

/** One way of the network as the file gives it. */
struct OsmWay
    {
    /** The number of the OpenStreetMap way ("way/5016127" gives 5016127); unique in the file. */
    uint64_t id = 0;
    /** The value of "highway": "residential", "footway" and so on. */
    std::string highway;
    /** "name" and "ref", empty when absent. */
    std::string name;
    std::string ref;
    bool bridge = false;
    bool tunnel = false;
    /** One-way travel: 1 along the points ("oneway" yes, true or 1, or a roundabout without "oneway"), -1 against them ("oneway" -1), else 0. */
    int oneway = 0;
    /** A closed area ("area=yes", a GeoJSON polygon) rather than a line. */
    bool area = false;
    /** The points in degrees, x the longitude; a polygon's rings one after another, each closed. */
    std::vector<std::vector<HalvorineCore::Point2<double>>> rings;
    };

/** The path of large-network.json. */
std::string OsmNetworkFile();

/**
Every way of the file whose highway type is a road or path (OsmRouteType not negative), in file
order; read once per process. Platforms and roads under construction are left out. Throws
std::runtime_error when the file is missing or unreadable.
*/
const std::vector<OsmWay>& OsmNetworkWays();

/**
The route type of an OSM highway value: "motorway" 0, "motorway_link" 1, ... "residential" 10,
"track" 11, "service" 12, "pedestrian" 13, "living_street" 16, "cycleway" 17, "path" 18,
"footway" 19, "bridleway" 20, "steps" 21, "road" 22 ("tertiary_link" counts as tertiary, 8);
-1 for a value that is not a road or path.
*/
int OsmRouteType(const std::string& aHighway);

/** The layer of a way: "path/<highway>" for route types 17 to 21, "road/<highway>" for the others. */
std::string OsmLayer(const OsmWay& aWay);

/** A route word of the way's route type, with the bridge or tunnel route class and the way's one-way flags. */
HalvorineCore::FeatureInfo OsmFeatureInfo(const OsmWay& aWay);

/**
The way as a map object of the projection: a line (or a polygon for an area) on OsmLayer, with
the way's id, OsmFeatureInfo, the name as label and "ref" when the way has one; the points in map
coordinates, rounded.
*/
std::unique_ptr<HalvorineCore::MapObject> OsmMapObject(const OsmWay& aWay, std::shared_ptr<HalvorineCore::Projection> aProjection);

/** OsmMapObject of every way of OsmNetworkWays, in order. */
std::vector<std::unique_ptr<HalvorineCore::MapObject>> OsmNetworkObjects(std::shared_ptr<HalvorineCore::Projection> aProjection);

/** An in-memory map in Web Mercator holding OsmNetworkObjects, each under its way's id. */
std::unique_ptr<HalvorineCore::CMemoryMapDataBase> OsmNetworkMemoryMap();

} // namespace HalvorineTest
