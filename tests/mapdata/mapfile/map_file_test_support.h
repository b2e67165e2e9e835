// Test support for the map file reader: opening written bytes, loading layers, reading points,
// and hand-made bytes written as hex.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/clip_region.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "support/map_file_writer.h"
#include "support/unknown_length_stream.h"

namespace HalvorineTest {

using Bytes = std::vector<uint8_t>;
using Objects = std::vector<std::unique_ptr<HalvorineCore::MapObject>>;

/** Hex digits, spaces and line breaks ignored: "48 56 6d 31". */
inline Bytes Hex(const std::string& aText)
    {
    Bytes bytes;
    std::string digits;
    for (char c: aText)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
    }

inline Bytes Join(Bytes aFirst, const Bytes& aSecond)
    {
    aFirst.insert(aFirst.end(), aSecond.begin(), aSecond.end());
    return aFirst;
    }

/** Small chunks in allocations of their own, as UnknownLengthStream, but with a known length. */
class SmallChunkStream: public UnknownLengthStream
    {
    public:
    SmallChunkStream(const Bytes& aData, unsigned aChunk): UnknownLengthStream(aData, aChunk), m_data(aData), m_chunk(aChunk) { }
    int64_t StreamLength() override { return int64_t(m_data.size()); }
    std::unique_ptr<HalvorineCore::InputStream> Copy() override
        {
        auto copy = std::make_unique<SmallChunkStream>(m_data, m_chunk);
        copy->SetFilePositionWidth(FilePositionWidth());
        return copy;
        }

    private:
    const Bytes& m_data;
    unsigned m_chunk;
    };

/** A database over the bytes, which must outlive it; chunk 0 reads them as one block. */
inline std::unique_ptr<HalvorineCore::CType1MapDataBase> OpenMapFile(const Bytes& aBytes, unsigned aChunk = 0)
    {
    std::unique_ptr<HalvorineCore::InputStream> stream;
    if (aChunk)
        stream = std::make_unique<SmallChunkStream>(aBytes, aChunk);
    else
        stream = std::make_unique<HalvorineCore::MemoryInputStream>(aBytes.data(), int64_t(aBytes.size()));
    return std::make_unique<HalvorineCore::CType1MapDataBase>(std::move(stream));
    }

inline std::unique_ptr<HalvorineCore::CType1MapDataBase> OpenMapFile(const MapFile& aFile, unsigned aChunk = 0)
    {
    return OpenMapFile(aFile.bytes, aChunk);
    }

/** The code with which opening the bytes fails, 0 when it does not. */
inline uint32_t OpenFailure(const Bytes& aBytes)
    {
    return FailureOf([&] { OpenMapFile(aBytes); });
    }

inline HalvorineCore::LayerDataParam LayerQuery(const char* aLayer, const HalvorineCore::Rect& aClip = HalvorineCore::Rect(), int32_t aScale = 0,
                                                HalvorineCore::MapObjectPurpose aPurpose = HalvorineCore::KDrawingPurpose)
    {
    HalvorineCore::LayerDataParam param;
    param.layer = HalvorineCore::String(aLayer);
    param.clip = HalvorineCore::ClipRegion(aClip);
    param.scale = aScale;
    param.purpose = aPurpose;
    return param;
    }

/** Every object one cursor hands out for the query. */
inline Objects Search(HalvorineCore::CMapDataBase& aDataBase, const HalvorineCore::LayerDataParam& aParam)
    {
    Objects objects;
    std::unique_ptr<HalvorineCore::CMapDataContext> context = aDataBase.NewContext();
    if (context->Search(aParam))
        while (std::unique_ptr<HalvorineCore::MapObject> object = context->Next())
            objects.push_back(std::move(object));
    return objects;
    }

inline Objects Search(HalvorineCore::CMapDataBase& aDataBase, const char* aLayer, const HalvorineCore::Rect& aClip = HalvorineCore::Rect(),
                      int32_t aScale = 0)
    {
    return Search(aDataBase, LayerQuery(aLayer, aClip, aScale));
    }

inline std::vector<uint64_t> Ids(const Objects& aObjects)
    {
    std::vector<uint64_t> ids;
    for (const auto& object: aObjects)
        ids.push_back(object->Id());
    return ids;
    }

/** The points of one contour as the writer describes them. */
inline std::vector<MapFilePoint> Points(const HalvorineCore::MPath& aPath, unsigned aContour)
    {
    std::vector<MapFilePoint> points;
    const HalvorineCore::ContourView contour = aPath.ContourByIndex(aContour);
    for (unsigned i = 0; i < contour.Points(); i++)
        points.push_back({ contour.Point(i).x, contour.Point(i).y });
    return points;
    }

/** A map of version 8.3 with one layer of the given objects, its extent fixed. */
inline MapFileDescription OneLayerMap(std::vector<MapFileObject> aObjects, const MapFileBox& aExtent = { 0, 0, 100000, 100000 })
    {
    MapFileDescription map;
    map.global.extent = aExtent;
    map.layers.emplace_back("layer", std::move(aObjects));
    return map;
    }

} // namespace HalvorineTest
