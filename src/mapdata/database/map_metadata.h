// What a map database tells about itself, and the version pairs of data formats, in memory and in
// the stream form of the map server's metadata reply.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/point.h"

namespace HalvorineCore {

class InputStream;
class OutputStream;

/** The version of a data format: a major and a minor number. Stream form: two varints. */
class DataVersion
    {
    public:
    constexpr DataVersion() noexcept = default;
    constexpr DataVersion(uint16_t aMajor, uint16_t aMinor) noexcept: majorVersion(aMajor), minorVersion(aMinor) { }
    /** Keeps the low 16 bits of each varint. */
    explicit DataVersion(InputStream& aStream);
    void Write(OutputStream& aStream) const;

    /** Major first, then minor. */
    constexpr auto operator<=>(const DataVersion&) const noexcept = default;

    uint16_t majorVersion = 0;
    uint16_t minorVersion = 0;
    };

/** No route table: the value of MapMetaData::routeTableType. */
constexpr uint16_t KNoRouteTable = 0xFFFF;

/**
A map database described for the map server's clients.

Stream form, in order: the varint 0 (the format version); the file version and the engine version
as DataVersions; the build as a varint; the data-set name, copyright, projection name and
projection parameters as texts (varint byte length, UTF-8); a varint layer count and each layer
name as a text; the point format as one byte; the extent in map coordinates as four zigzag
varints (min x, min y, max x, max y); the extent in degrees as four big-endian doubles in the
same order; the route-table type as a varint; the flags as a varint (1 route data has
gradients, 2 large file, 4 driving side known, 8 drive on the left).
*/
class MapMetaData
    {
    public:
    MapMetaData() = default;
    /**
    Reads the stream form: KErrorUnknownVersion for another version, KErrorCorrupt for a layer count the data cannot hold and
    for an extent coordinate outside 32 bits.
    */
    explicit MapMetaData(InputStream& aStream);
    void Write(OutputStream& aStream) const;

    uint16_t fileVersionMajor = 0;
    uint16_t fileVersionMinor = 0;
    uint16_t halvorineVersionMajor = 0;
    uint16_t halvorineVersionMinor = 0;
    uint32_t halvorineBuild = 0;
    std::string dataSetName;
    std::string copyright;
    std::string projectionName;
    /** The proj4 text. */
    std::string projectionParameters;
    std::vector<std::string> layers;
    /** 8: map coordinates are 32nds of a metre. */
    uint8_t pointFormat = 0;
    Rect extentInMapCoords;
    RectFP extentInDegrees;
    uint16_t routeTableType = KNoRouteTable;
    bool routeDataHasGradients = false;
    bool largeFile = false;
    bool drivingSideKnown = false;
    bool driveOnLeft = false;

    static constexpr uint64_t KFormatVersion = 0;
    };

} // namespace HalvorineCore
