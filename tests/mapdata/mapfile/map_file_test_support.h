// Test support for the map file reader: opening written bytes, loading layers, reading points,
// and hand-made bytes written as hex.
#pragma once

#include <array>
#include <cctype>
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
#include "support/result_of.h"
#include "support/unknown_length_stream.h"

namespace HalvorineTest {

using Bytes = std::vector<uint8_t>;
using Objects = std::vector<std::unique_ptr<HalvorineCore::MapObject>>;
using Points = std::vector<MapFilePoint>;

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

/** A route profile as route tables store it, route-profile XML; tests tell profiles apart by name. */
inline Bytes StoredRouteProfile(const std::string& aName)
    {
    const std::string xml = "<HalvorineRouteProfile name='" + aName + "'/>";
    return Bytes(xml.begin(), xml.end());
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

/** A memory stream that, with its copies, keeps its bytes alive. */
class SharedBytesStream: public HalvorineCore::MemoryInputStream
    {
    public:
    explicit SharedBytesStream(std::shared_ptr<const Bytes> aBytes):
        MemoryInputStream(aBytes->data(), int64_t(aBytes->size())), m_bytes(std::move(aBytes)) { }
    std::unique_ptr<HalvorineCore::InputStream> Copy() override
        {
        auto copy = std::make_unique<SharedBytesStream>(m_bytes);
        copy->SetFilePositionWidth(FilePositionWidth());
        return copy;
        }

    private:
    std::shared_ptr<const Bytes> m_bytes;
    };

/** A database that keeps the bytes of a file written for it. */
inline std::unique_ptr<HalvorineCore::CType1MapDataBase> OpenMapFile(Bytes&& aBytes)
    {
    return std::make_unique<HalvorineCore::CType1MapDataBase>(std::make_unique<SharedBytesStream>(std::make_shared<const Bytes>(std::move(aBytes))));
    }

inline std::unique_ptr<HalvorineCore::CType1MapDataBase> OpenMapFile(MapFile&& aFile)
    {
    return OpenMapFile(std::move(aFile.bytes));
    }

/** The code with which opening the bytes fails, 0 when it does not. */
inline uint32_t OpenFailure(const Bytes& aBytes)
    {
    return ResultOf([&] { OpenMapFile(aBytes); });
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
inline std::vector<MapFilePoint> FilePointsOf(const HalvorineCore::MPath& aPath, unsigned aContour)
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

namespace HalvorineTest {

/** A table of a hand-made file: its number and bytes. */
struct HandMadeTable
    {
    uint16_t number;
    Bytes bytes;
    };

inline void PutBigEndian(Bytes& aOut, uint64_t aValue, unsigned aWidth)
    {
    for (unsigned i = aWidth; i-- > 0;)
        aOut.push_back(uint8_t(aValue >> (8 * i)));
    }

/**
A file laid out by hand: "HVm1", the version, the width byte (from 5) and the flags (from 7),
the directory in the order given, then the tables one after the other in that order.
*/
inline Bytes HandMadeFile(uint16_t aMajor, uint16_t aMinor, const std::vector<HandMadeTable>& aTables, unsigned aWidth = 4, uint32_t aFlags = 0)
    {
    Bytes out = Hex("48 56 6d 31");
    PutBigEndian(out, aMajor, 2);
    PutBigEndian(out, aMinor, 2);
    if (aMajor >= 5)
        out.push_back(uint8_t(aWidth));
    if (aMajor >= 7)
        PutBigEndian(out, aFlags, 4);
    PutBigEndian(out, aTables.size(), 2);
    uint64_t position = out.size() + aTables.size() * (2 + aWidth);
    for (const HandMadeTable& table: aTables)
        {
        PutBigEndian(out, table.number, 2);
        PutBigEndian(out, position, aWidth);
        position += table.bytes.size();
        }
    for (const HandMadeTable& table: aTables)
        out = Join(out, table.bytes);
    return out;
    }

/**
A global table: check byte, name "T", no copyright, software 4.0 build 7, the extent, point
format, checks; the extent in degrees as the version wants it, all zero.
*/
inline HandMadeTable HandMadeGlobalTable(uint16_t aMajor, uint16_t aMinor, const std::array<int32_t, 4>& aExtent, uint8_t aPointFormat = 8)
    {
    Bytes out = Hex("01  01 54  00  0190 0007");
    for (int32_t value: aExtent)
        PutBigEndian(out, uint32_t(value), 4);
    out = Join(out, Hex("00000000"));
    out.push_back(aPointFormat);
    out = Join(out, Hex("00 01 01"));
    const unsigned version = aMajor * 100u + aMinor;
    if (version >= 402)
        out.resize(out.size() + 16);
    if (version >= 803)
        out.resize(out.size() + 16);
    return { 0, out };
    }

/** A tree node without children holding the records. */
inline Bytes HandMadeNode(const std::vector<Bytes>& aRecords)
    {
    Bytes out = Hex("0000");
    PutBigEndian(out, aRecords.size(), 4);
    for (const Bytes& record: aRecords)
        out = Join(out, record);
    return out;
    }

/** A layer table of one layer, "layer", whose data (a tree) follows the layer list. */
inline HandMadeTable HandMadeLayerTable(const Bytes& aTree, unsigned aWidth = 4)
    {
    Bytes out = Hex("0001 05 6c 61 79 65 72");
    PutBigEndian(out, 2 + 6 + aWidth + 1, aWidth);
    out.push_back(0);
    return { 1, Join(out, aTree) };
    }

/** A version 8.2 file (4-byte positions) with one layer whose one node holds the records; more tables after. */
inline Bytes FileWithRecords(const std::vector<Bytes>& aRecords, uint8_t aPointFormat = 8, std::vector<HandMadeTable> aMore = { })
    {
    std::vector<HandMadeTable> tables { HandMadeGlobalTable(8, 2, { -0x100000, -0x100000, 0x100000, 0x100000 }, aPointFormat),
                                        HandMadeLayerTable(HandMadeNode(aRecords)) };
    tables.insert(tables.end(), aMore.begin(), aMore.end());
    return HandMadeFile(8, 2, tables);
    }

/*
Hand-made records for the cases the format's description calls out, written out byte by byte
from its record layout; the tests read them, and the fuzzing corpus starts from them.
*/
namespace Fixtures {

// A point at (100, 200) with nothing but its position: 13 bytes.
inline const Bytes KSinglePoint = Hex("0000000d 00 00000064 000000c8");
// A line whose box has equal minimum and maximum on both axes.
inline const Bytes KFlatLine = Hex("00000026 01 0000000a 0000000a 0000000a 0000000a 02 0000000a 0000000a 0000000a 0000000a");
// A delta-coded polygon of two contours of 3 and 4 points: 8 + 6 × 4 bytes of points; the
// second contour's first point is a step from the first contour's last.
inline const Bytes KDeltaPolygon = Hex("00000038 26 00000000 00000000 0000001e 0000001e 02 03 07 00000000 00000000"
                                       "000a 0000 0000 000a 000a 000a 000a 0000 0000 000a fff6 0000");
// A point whose attribute text is "A", NUL, "=", U+0003, U+0001: strings 2 and 0.
inline const Bytes KReferences = Hex("00000013 10 00000001 00000001 05 41 00 3d 03 01");
// A line labelled "L" with the items "_ref=7" and "kind=x".
inline const Bytes KLabelledLine = Hex("00000036 11 00000000 00000000 00000005 00000005 0f 4c 00 5f 72 65 66 3d 37 00 6b 69 6e 64 3d 78"
                                       "02 00000000 00000000 00000005 00000005");
// An array of format 1 over (0, 0, 200, 100), 2 by 2, one byte a value: zlib of 1, 1, 1, 253.
inline const Bytes KDifferencesArray = Hex("00000035 03 00000000 00000000 000000c8 00000064 00000001 0000000c 00000001 00000002 00000002"
                                           "789c636464fc0b00010a0101");
// An array of four bytes a value, 2 by 1: read, but without a bitmap.
inline const Bytes KWideArray = Hex("00000031 03 00000000 00000000 000000c8 00000064 00000000 00000008 00000004 00000002 00000001"
                                    "01020304 05060708");
// A line from (10, 20) to (11, 21), in whole metres in a file of point format 2.
inline const Bytes KMetreLine = Hex("00000026 01 0000000a 00000014 0000000b 00000015 02 0000000a 00000014 0000000b 00000015");
// Strings "s0", "s1", "s2".
inline const HandMadeTable KStrings { 5, Hex("00000003 00000010 00000013 00000016 02 73 30 02 73 31 02 73 32") };
// One palette of two colours.
inline const HandMadeTable KPalette { 7, Hex("00000001 00000002 ff0000ff ff00ff00") };

} // namespace Fixtures

/** The hand-made files, by name. */
inline std::vector<std::pair<std::string, Bytes>> HandMadeFiles()
    {
    using namespace Fixtures;
    return
        {
        { "major_version_9", Hex("48 56 6d 31 0009 0000 04 00000000 0000") },
        { "width_byte_6", Hex("48 56 6d 31 0006 0000 06 0000") },
        { "version_4_1", HandMadeFile(4, 1, { HandMadeGlobalTable(4, 1, { 0, 0, 800, 1600 }) }) },
        { "version_5_0", HandMadeFile(5, 0, { HandMadeGlobalTable(5, 0, { 0, 0, 800, 1600 }) }) },
        { "version_7_1_flags", HandMadeFile(7, 1, { HandMadeGlobalTable(7, 1, { 0, 0, 800, 1600 }) }, 5, 7) },
        { "single_point", FileWithRecords({ KSinglePoint }) },
        { "flat_line", FileWithRecords({ KFlatLine }) },
        { "delta_polygon", FileWithRecords({ KDeltaPolygon }) },
        { "string_references", FileWithRecords({ KReferences, KLabelledLine }, 8, { KStrings }) },
        { "arrays", FileWithRecords({ KDifferencesArray, KWideArray }, 8, { KPalette }) },
        { "whole_metres", FileWithRecords({ KMetreLine, KSinglePoint }, 2) },
        };
    }

} // namespace HalvorineTest
