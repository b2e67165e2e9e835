/*
 * Reads and writes the stream form of a map's metadata and of the version pairs inside it. The
 * stream constructor and Write go through the fields in the same order, so a field added to one
 * must be added at the same place in the other. The four booleans travel as one flags varint built
 * from the bit constants below. A reader ignores any other bit that is set.
 */
#include "mapdata/database/map_metadata.h"

#include "core/result.h"
#include "core/stream.h"

namespace HalvorineCore {

namespace {

// Bit values of the flags varint: Write ORs in the bit of each true boolean and the reader tests
// each bit alone, so gradients plus drive-on-left is written as 1 | 8 = 9.
constexpr uint32_t KGradientsFlag = 1;
constexpr uint32_t KLargeFileFlag = 2;
constexpr uint32_t KDrivingSideKnownFlag = 4;
constexpr uint32_t KDriveOnLeftFlag = 8;

// A layer name takes at least its length byte.
constexpr unsigned KMinLayerNameBytes = 1;

} // namespace

// Initialisers run in declaration order, so major is read before minor because majorVersion is
// declared first; each varint is cut to 16 bits, so 65537 reads back as 1.
DataVersion::DataVersion(InputStream& aStream):
    majorVersion(uint16_t(aStream.ReadUint())),
    minorVersion(uint16_t(aStream.ReadUint()))
    {
    }

void DataVersion::Write(OutputStream& aStream) const
    {
    aStream.WriteUint(uint64_t(majorVersion));
    aStream.WriteUint(uint64_t(minorVersion));
    }

MapMetaData::MapMetaData(InputStream& aStream)
    {
    // Any other format version is refused before further bytes are taken from the stream.
    if (aStream.ReadUint() != KFormatVersion)
        throw Result(KErrorUnknownVersion);
    const DataVersion fileVersion(aStream);
    fileVersionMajor = fileVersion.majorVersion;
    fileVersionMinor = fileVersion.minorVersion;
    const DataVersion halvorineVersion(aStream);
    halvorineVersionMajor = halvorineVersion.majorVersion;
    halvorineVersionMinor = halvorineVersion.minorVersion;
    halvorineBuild = aStream.ReadUintMax32();
    dataSetName = aStream.ReadUtf8StringWithLengthToStdString();
    copyright = aStream.ReadUtf8StringWithLengthToStdString();
    projectionName = aStream.ReadUtf8StringWithLengthToStdString();
    projectionParameters = aStream.ReadUtf8StringWithLengthToStdString();

    // The list grows with the names actually read, never ahead of what the data can hold.
    const uint64_t layerCount = aStream.ReadUint();
    // Only the count returned by CheckItemCount, weighed against one byte per name, is reserved,
    // so a huge count in a short stream cannot reserve a huge vector.
    layers.reserve(aStream.CheckItemCount(layerCount, KMinLayerNameBytes));
    for (uint64_t i = 0; i < layerCount; i++)
        layers.push_back(aStream.ReadUtf8StringWithLengthToStdString());

    pointFormat = aStream.ReadUint8();
    extentInMapCoords.min = Point(aStream);
    extentInMapCoords.max = Point(aStream);
    extentInDegrees = RectFP(aStream);
    routeTableType = uint16_t(aStream.ReadUint());
    // Bits other than the four known flags are dropped here, so they are lost when the metadata is
    // written again.
    const uint32_t flags = aStream.ReadUintMax32();
    routeDataHasGradients = (flags & KGradientsFlag) != 0;
    largeFile = (flags & KLargeFileFlag) != 0;
    drivingSideKnown = (flags & KDrivingSideKnownFlag) != 0;
    driveOnLeft = (flags & KDriveOnLeftFlag) != 0;
    }

void MapMetaData::Write(OutputStream& aStream) const
    {
    aStream.WriteUint(KFormatVersion);
    DataVersion(fileVersionMajor, fileVersionMinor).Write(aStream);
    DataVersion(halvorineVersionMajor, halvorineVersionMinor).Write(aStream);
    aStream.WriteUint(uint64_t(halvorineBuild));
    for (const std::string* text: { &dataSetName, &copyright, &projectionName, &projectionParameters })
        aStream.WriteUtf8StringWithLength(*text);
    aStream.WriteUint(uint64_t(layers.size()));
    for (const std::string& layer: layers)
        aStream.WriteUtf8StringWithLength(layer);
    aStream.WriteUint8(pointFormat);
    extentInMapCoords.min.Write(aStream);
    extentInMapCoords.max.Write(aStream);
    extentInDegrees.Write(aStream);
    aStream.WriteUint(uint64_t(routeTableType));
    aStream.WriteUint(uint64_t((routeDataHasGradients ? KGradientsFlag : 0) | (largeFile ? KLargeFileFlag : 0) |
                               (drivingSideKnown ? KDrivingSideKnownFlag : 0) | (driveOnLeft ? KDriveOnLeftFlag : 0)));
    }

} // namespace HalvorineCore
