// Test support: OpenStreetMap's roads of Gothenburg (osm_network.h) as a binary map file with
// route table 10, as the engine writes it from the roads, so that whole frameworks and navigators
// route over real roads as they would over a map file they were given.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/stream.h"
#include "geometry/point.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "routing/algorithms/astar_network.h"
#include "support/astar_table_database.h"
#include "support/map_file_writer.h"
#include "support/osm_network.h"
#include "support/projections.h"
#include "support/test_files.h"

namespace HalvorineTest {

namespace Detail {

inline MapFileDescription OsmRouteMapDescription()
    {
    using namespace HalvorineCore;
    MapFileDescription map;
    // The engine writes the current forms of road types, which data version 8.4 reads as they are.
    map.minorVersion = 4;
    map.projection = MapFileProjection();
    map.projection->type = 10;
    map.projection->proj4 = KWebMercatorProj4Text;
    map.global.dataSetName = "Gothenburg";
    map.global.copyright = "OpenStreetMap contributors, ODbL";
    std::map<std::string, size_t> layers;
    for (const std::unique_ptr<MapObject>& object: OsmNetworkObjects(WebMercator()))
        {
        const std::string layer = object->LayerName()->CreateUtf8String();
        if (!layers.count(layer))
            {
            layers[layer] = map.layers.size();
            map.layers.emplace_back(layer);
            }
        std::vector<std::vector<MapFilePoint>> contours;
        for (unsigned c = 0; c < object->Contours(); c++)
            {
            const ContourView contour = object->ContourByIndex(c);
            std::vector<MapFilePoint>& points = contours.emplace_back();
            for (unsigned i = 0; i < contour.Points(); i++)
                points.push_back(MapFilePoint { contour.Point(i).x, contour.Point(i).y });
            }
        MapFileObject record = object->Type() == MapObjectType::KPolygon ? MapFileObject::Polygon(contours)
                                                                           : MapFileObject::Line(contours.front());
        record.featureInfo = object->FeatureInfo().Word();
        record.attributes = object->StringAttributes().CreateUtf8String();
        map.layers[layers[layer]].full.objects.push_back(std::move(record));
        }
    return map;
    }

} // namespace Detail

/**
The bytes of the map file, made once per process: the roads in layers "road/..." and "path/...",
in Web Mercator, and route tables 10 and 12 written by the engine from the network of the file's
own objects, so that the tables name the objects by their ids in the file.
*/
inline const std::vector<uint8_t>& OsmRouteMapBytes()
    {
    static const std::vector<uint8_t> TheBytes = []
        {
        using namespace HalvorineCore;
        MapFileDescription map = Detail::OsmRouteMapDescription();
        // The route tables follow the layers, so filling them in leaves every object's id as it is.
        map.routeTables = { MapFileRouteTable(10), MapFileRouteTable(12) };
        const MapFile draft = WriteMapFile(map);
        CType1MapDataBase roads(std::make_unique<MemoryInputStream>(draft.bytes.data(), int64_t(draft.bytes.size())));
        AStar::CRouteInfo network(nullptr, { &roads }, false, false, nullptr, nullptr);
        const WrittenAStarTables tables = WriteAStarTables(network);
        map.routeTables[0].bytes = tables.table10;
        map.routeTables[1].bytes = tables.table12;
        return WriteMapFile(map).bytes;
        }();
    return TheBytes;
    }

/** The map file, written once per process into a temporary folder. */
inline const std::string& OsmRouteMapFile()
    {
    static const std::string TheName = []
        {
        const std::string name = TemporaryDirectory("osm_route_map") + "/gothenburg.hvm";
        SaveMapFile(OsmRouteMapBytes(), name);
        return name;
        }();
    return TheName;
    }

/** Places in Gothenburg, in degrees, within 40 m of roads that cars may use and joined by them. */
namespace Gothenburg {
/** On Kungsportsavenyen. */
inline constexpr HalvorineCore::Point2<double> KAvenyn { 11.9745, 57.7010 };
/** Beside Järntorget, some 1.7 km west of the Avenyn point by road. */
inline constexpr HalvorineCore::Point2<double> KJarntorget { 11.9518, 57.6999 };
/** Near Gyllenkrooksgatan, some 3.4 km south-east of Järntorget by road. */
inline constexpr HalvorineCore::Point2<double> KGyllenkrooksgatan { 11.9900, 57.6900 };
} // namespace Gothenburg

} // namespace HalvorineTest
