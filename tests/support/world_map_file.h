// Test support: the world map of world_map.h (Natural Earth's countries and populated places) as
// a binary map file, written by the independent map-file writer from the objects the engine read
// from the KML, for tests that need a map file of real data: the map server serves only map
// files' metadata.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geometry/clip_region.h"
#include "geometry/projection.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "support/map_file_writer.h"
#include "support/test_files.h"
#include "support/world_map.h"

namespace HalvorineTest {

/** The bytes of the map file, made once per process: layers "country" and "city" in Web Mercator. */
inline const std::vector<uint8_t>& WorldMapFileBytes()
    {
    static const std::vector<uint8_t> TheBytes = []
        {
        using namespace HalvorineCore;
        MapFileDescription map;
        map.projection = MapFileProjection();
        map.projection->type = 10;
        map.projection->proj4 = KWebMercatorProj4Text;
        map.global.dataSetName = "Natural Earth";
        map.global.copyright = "Natural Earth, public domain";
        std::map<std::string, size_t> layers;
        std::unique_ptr<CMemoryMapDataBase> world = NewWorldMap();
        world->Find(ClipRegion(Outline()), [&](std::unique_ptr<MapObject> aObject)
            {
            const std::string layer = aObject->LayerName()->CreateUtf8String();
            if (!layers.count(layer))
                {
                layers[layer] = map.layers.size();
                map.layers.emplace_back(layer);
                }
            std::vector<std::vector<MapFilePoint>> contours;
            for (unsigned c = 0; c < aObject->Contours(); c++)
                {
                const ContourView contour = aObject->ContourByIndex(c);
                std::vector<MapFilePoint>& points = contours.emplace_back();
                for (unsigned i = 0; i < contour.Points(); i++)
                    points.push_back(MapFilePoint { contour.Point(i).x, contour.Point(i).y });
                }
            MapFileObject record = aObject->Type() == MapObjectType::KPolygon ? MapFileObject::Polygon(contours)
                                 : aObject->Type() == MapObjectType::KLine    ? MapFileObject::Line(contours.front())
                                                                              : MapFileObject::Point(contours.front().front().x,
                                                                                                     contours.front().front().y);
            record.featureInfo = aObject->FeatureInfo().Word();
            record.attributes = aObject->StringAttributes().CreateUtf8String();
            map.layers[layers[layer]].full.objects.push_back(std::move(record));
            return true;
            }, nullptr);
        return WriteMapFile(map).bytes;
        }();
    return TheBytes;
    }

/** The map file, written once per process into a temporary folder. */
inline const std::string& WorldMapFile()
    {
    static const std::string TheName = []
        {
        const std::string name = TemporaryDirectory("world_map_file") + "/world.hvm";
        SaveMapFile(WorldMapFileBytes(), name);
        return name;
        }();
    return TheName;
    }

} // namespace HalvorineTest
