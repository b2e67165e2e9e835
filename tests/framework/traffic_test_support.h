// Test support for traffic: DATEX II documents written from the published schema's element names,
// places on the Gothenburg roads to put traffic on, gzip bodies, and the traffic objects of a
// framework.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "framework/framework.h"
#include "framework/traffic/openlr.h"
#include "geometry/point.h"
#include "mapdata/map_object.h"

namespace HalvorineTest {

/** One situation record: its id, the element that says what applies, and its line as (longitude, latitude) points. */
struct Datex2Record
    {
    std::string id;
    /** For instance "<networkManagementType>roadClosed</networkManagementType>" or "<speedLimit>30</speedLimit>". */
    std::string management;
    std::vector<HalvorineCore::Point2<double>> line;
    };

inline std::string Datex2SpeedLimit(double aSpeed)
    {
    std::string text = std::to_string(aSpeed);
    return "<d2:speedLimit>" + text + "</d2:speedLimit>";
    }

inline const std::string KDatex2RoadClosed = "<d2:networkManagementType>roadClosed</d2:networkManagementType>";

/**
A situation publication of one situation per record, as a traffic service publishes it: each
record active, with its line as a GML line string (posList: latitude, then longitude).
*/
inline std::string Datex2Document(const std::vector<Datex2Record>& aRecords)
    {
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<d2:d2LogicalModel xmlns:d2="http://datex2.eu/schema/2/2_0" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" modelBaseVersion="2">
  <d2:exchange><d2:supplierIdentification><d2:country>se</d2:country><d2:nationalIdentifier>test</d2:nationalIdentifier></d2:supplierIdentification></d2:exchange>
  <d2:payloadPublication xsi:type="d2:SituationPublication" lang="sv">
    <d2:publicationTime>2026-12-15T08:00:00+01:00</d2:publicationTime>
)";
    for (const Datex2Record& record: aRecords)
        {
        text += "    <d2:situation id=\"S" + record.id + "\" version=\"1\">\n";
        text += "      <d2:situationRecord xsi:type=\"d2:NetworkManagement\" id=\"" + record.id + "\" version=\"1\">\n";
        text += "        <d2:situationRecordCreationTime>2026-12-15T07:00:00+01:00</d2:situationRecordCreationTime>\n";
        text += "        <d2:validity><d2:validityStatus>active</d2:validityStatus></d2:validity>\n";
        text += "        " + record.management + "\n";
        text += "        <d2:groupOfLocations xsi:type=\"d2:ItineraryByIndexedLocations\">\n";
        text += "          <d2:locationContainedInItinerary index=\"0\"><d2:locLinearLocation><d2:locGmlLineString><d2:posList>";
        for (size_t i = 0; i < record.line.size(); i++)
            text += (i ? " " : "") + std::to_string(record.line[i].y) + " " + std::to_string(record.line[i].x);
        text += "</d2:posList></d2:locGmlLineString></d2:locLinearLocation></d2:locationContainedInItinerary>\n";
        text += "        </d2:groupOfLocations>\n      </d2:situationRecord>\n    </d2:situation>\n";
        }
    text += "  </d2:payloadPublication>\n</d2:d2LogicalModel>\n";
    return text;
    }

/** Places on OpenStreetMap's roads of Gothenburg, in degrees. */
namespace GothenburgTraffic {
/** On Molinsgatan (two-way, residential) between Engelbrektsgatan and the first footway. */
inline constexpr HalvorineCore::Point2<double> KMolinsgatanNorth { 11.97168, 57.69716 };
/** On Molinsgatan between Kapellgatan and its south end. */
inline constexpr HalvorineCore::Point2<double> KMolinsgatanSouth { 11.97388, 57.69463 };
/**
The two junctions at the ends of the stretch of Molinsgatan from Vasa Kyrkogata south-east to a
service road, where location-reference points stand; the stretch runs at 154.6 degrees.
*/
inline constexpr HalvorineCore::Point2<double> KMolinsgatanStretchStart { 11.9722786, 57.6964583 };
inline constexpr HalvorineCore::Point2<double> KMolinsgatanStretchEnd { 11.9732591, 57.6953555 };
inline constexpr double KMolinsgatanStretchBearing = 154.6;
/** The middle of that stretch. */
inline constexpr HalvorineCore::Point2<double> KMolinsgatanStretchMiddle { 11.972769, 57.695907 };
/** Two points on Landalagatan, on one stretch 203 m long. */
inline constexpr HalvorineCore::Point2<double> KLandalagatanStart { 11.970829, 57.692374 };
inline constexpr HalvorineCore::Point2<double> KLandalagatanEnd { 11.971949, 57.691459 };
/** Far from any road of the map. */
inline constexpr HalvorineCore::Point2<double> KNowhere { 0.5, 0.5 };
} // namespace GothenburgTraffic

/** Location-reference points at the positions, with no road class, form of way or bearing to compare. */
inline std::vector<HalvorineCore::LRPoint> LRPoints(const std::vector<HalvorineCore::Point2<double>>& aPositions)
    {
    std::vector<HalvorineCore::LRPoint> points;
    for (const HalvorineCore::Point2<double>& position: aPositions)
        points.emplace_back().position = position;
    return points;
    }

/** The stretch of Molinsgatan as location-reference points, with their bearings as OpenLR gives them (the last one looking back). */
inline std::vector<HalvorineCore::LRPoint> MolinsgatanStretch()
    {
    std::vector<HalvorineCore::LRPoint> points = LRPoints({ GothenburgTraffic::KMolinsgatanStretchStart, GothenburgTraffic::KMolinsgatanStretchEnd });
    points[0].bearing = GothenburgTraffic::KMolinsgatanStretchBearing;
    points[1].bearing = GothenburgTraffic::KMolinsgatanStretchBearing + 180;
    for (HalvorineCore::LRPoint& point: points)
        point.bearingFlag = true;
    return points;
    }

/** The text deflated in one call with the window bits (31 for a gzip stream, -15 for raw deflate) and the flush. */
inline std::string Deflate(const std::string& aText, int aWindowBits, int aFlush)
    {
    z_stream stream {};
    if (deflateInit2(&stream, 9, Z_DEFLATED, aWindowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    std::string out(deflateBound(&stream, uLong(aText.size())) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aText.data()));
    stream.avail_in = uInt(aText.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, aFlush);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
    }

/** The text compressed as a gzip stream. */
inline std::string Gzip(const std::string& aText)
    {
    return Deflate(aText, 15 + 16, Z_FINISH);
    }

/**
A valid gzip stream of aMebibytes MiB of zero bytes, some thousand times smaller: one deflated
mebibyte, fully flushed so that it stands alone, repeated, then an empty final block and the
trailer's CRC and length.
*/
inline std::string GzipOfZeros(unsigned aMebibytes)
    {
    const std::string zeros(1 << 20, '\0');
    const std::string block = Deflate(zeros, -15, Z_FULL_FLUSH);
    const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), uInt(zeros.size()));
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    uLong crc = 0;
    for (unsigned i = 0; i < aMebibytes; i++)
        {
        out += block;
        crc = crc32_combine(crc, blockCrc, z_off_t(zeros.size()));
        }
    // The final block: fixed codes, no symbols but the end of block.
    out += std::string("\x03\x00", 2);
    const uint32_t length = uint32_t(uint64_t(aMebibytes) << 20);
    for (const uint32_t word: { uint32_t(crc), length })
        for (int shift = 0; shift < 32; shift += 8)
            out += char((word >> shift) & 0xFF);
    return out;
    }

/** The objects of the layer "traffic" of the framework's maps. */
inline std::vector<std::unique_ptr<HalvorineCore::MapObject>> TrafficObjects(const HalvorineCore::Framework& aFramework)
    {
    std::vector<std::unique_ptr<HalvorineCore::MapObject>> objects;
    const HalvorineCore::Result result =
        aFramework.FindInLayer(objects, 100000, HalvorineCore::String("traffic"), -180, -80, 180, 80, HalvorineCore::CoordType::KDegrees);
    EXPECT_EQ(result, HalvorineCore::KErrorNone);
    return objects;
    }

} // namespace HalvorineTest
