#include "framework/traffic/openlr.h"

#include <cstdint>
#include <stdexcept>

namespace HalvorineCore {

namespace OpenLR {

namespace {

/*
A binary line location, big-endian:
  byte 0      header: bits 0-2 version, bit 5 point flag; the attribute, area and reserved bits are not read
  1-9         first point: longitude and latitude as 24-bit two's complement in units of 360 / 2^24
              degrees, attribute 1, attribute 2, attribute 3
  then        7 bytes for each intermediate point: longitude and latitude differences from the point
              before, signed 16-bit in 0.00001 degree, attributes 1, 2 and 3
  then        6 bytes for the last point: differences as above, attribute 1, attribute 4
  then        0 to 2 offset bytes, positive first
Attribute 1: bits 5-3 road class, 2-0 form of way. Attribute 2: bits 7-5 lowest road class to the
next point, 4-0 bearing sector. Attribute 3: distance interval to the next point. Attribute 4: bit 6
positive offset present, bit 5 negative offset present, 4-0 bearing sector.
*/
constexpr size_t KBinaryFirstPointSize = 9;
constexpr size_t KBinaryIntermediatePointSize = 7;
constexpr size_t KBinaryLastPointSize = 6;
constexpr size_t KBinaryMinimumLineSize = 1 + KBinaryFirstPointSize + KBinaryLastPointSize;
constexpr unsigned char KVersionAndPointFlagMask = 0x27;
constexpr unsigned char KVersion3Line = 3;
constexpr unsigned char KPositiveOffsetFlag = 0x40;
constexpr unsigned char KNegativeOffsetFlag = 0x20;

constexpr double KBinaryDegreesPerAbsoluteUnit = 360.0 / (1 << 24);
constexpr double KBinaryRelativeUnitsPerDegree = 100000;
// Sectors and intervals decode to their starts.
constexpr double KBinaryDegreesPerBearingSector = 360.0 / 32;
constexpr double KBinaryMetresPerDistanceInterval = 15000.0 / 256;
// An offset byte is a fraction of the distance to the next point in 255ths.
constexpr double KBinaryOffsetDivisor = 255;

double DecodeAbsoluteCoordinate(const unsigned char* aBytes) noexcept
    {
    int32_t value = (int32_t(aBytes[0]) << 16) | (int32_t(aBytes[1]) << 8) | int32_t(aBytes[2]);
    if (value & 0x800000)
        value -= 1 << 24;
    return value * KBinaryDegreesPerAbsoluteUnit;
    }

double DecodeRelativeCoordinate(const unsigned char* aBytes) noexcept
    {
    return int16_t(uint16_t((aBytes[0] << 8) | aBytes[1])) / KBinaryRelativeUnitsPerDegree;
    }

void DecodeAttribute1(unsigned char aByte, LRPoint& aPoint) noexcept
    {
    aPoint.functionalRoadClass = LRFunctionalRoadClass((aByte >> 3) & 7);
    aPoint.formOfWay = LRFormOfWay(aByte & 7);
    }

double DecodeBearing(unsigned char aByte) noexcept
    {
    return (aByte & 0x1F) * KBinaryDegreesPerBearingSector;
    }

/** An intermediate or the last point: its position from the point before and its attribute 1. */
LRPoint DecodeRelativePoint(const unsigned char* aBytes, const LRPoint& aPrevious) noexcept
    {
    LRPoint point;
    point.position = Point2<double>(aPrevious.position.x + DecodeRelativeCoordinate(aBytes), aPrevious.position.y + DecodeRelativeCoordinate(aBytes + 2));
    DecodeAttribute1(aBytes[4], point);
    point.bearingFlag = true;
    return point;
    }

/** Attributes 2 and 3 of a point that is not the last. */
void DecodePathAttributes(const unsigned char* aBytes, LRPoint& aPoint) noexcept
    {
    aPoint.lowestFunctionalRoadClassToNextPoint = LRFunctionalRoadClass(aBytes[0] >> 5);
    aPoint.bearing = DecodeBearing(aBytes[0]);
    aPoint.distanceToNextPoint = aBytes[1] * KBinaryMetresPerDistanceInterval;
    }

} // namespace

std::vector<LRPoint> DecodeLineLocation(const std::vector<unsigned char>& aData, double& aPositiveOffset, double& aNegativeOffset)
    {
    aPositiveOffset = 0;
    aNegativeOffset = 0;
    if (aData.size() < KBinaryMinimumLineSize)
        throw std::invalid_argument("Payload too small for a valid OpenLR Line Location.");
    if ((aData[0] & KVersionAndPointFlagMask) != KVersion3Line)
        throw std::invalid_argument("Decoder currently only supports OpenLR v3 Line Locations.");

    // What the points leave over is room for the offset bytes, never a whole intermediate point.
    const size_t intermediates = (aData.size() - KBinaryMinimumLineSize) / KBinaryIntermediatePointSize;
    std::vector<LRPoint> points;
    points.reserve(intermediates + 2);

    const unsigned char* bytes = aData.data() + 1;
    LRPoint& first = points.emplace_back();
    first.position = AbsolutePointFromBinary(aData);
    DecodeAttribute1(bytes[6], first);
    first.bearingFlag = true;
    DecodePathAttributes(bytes + 7, first);
    bytes += KBinaryFirstPointSize;

    for (size_t i = 0; i < intermediates; i++, bytes += KBinaryIntermediatePointSize)
        {
        LRPoint point = DecodeRelativePoint(bytes, points.back());
        DecodePathAttributes(bytes + 5, point);
        points.push_back(point);
        }

    LRPoint last = DecodeRelativePoint(bytes, points.back());
    const unsigned char attribute4 = bytes[5];
    last.bearing = DecodeBearing(attribute4);
    last.lowestFunctionalRoadClassToNextPoint = KNoFrc;
    points.push_back(last);
    bytes += KBinaryLastPointSize;

    // A flag whose byte is missing leaves its offset at 0.
    const unsigned char* const end = aData.data() + aData.size();
    if ((attribute4 & KPositiveOffsetFlag) && bytes < end)
        aPositiveOffset = *bytes++ * points.front().distanceToNextPoint / KBinaryOffsetDivisor;
    if ((attribute4 & KNegativeOffsetFlag) && bytes < end)
        aNegativeOffset = *bytes * points[points.size() - 2].distanceToNextPoint / KBinaryOffsetDivisor;
    return points;
    }

Point2<double> AbsolutePointFromBinary(const std::vector<unsigned char>& aData)
    {
    if (aData.size() < 7)
        throw std::invalid_argument("Payload too small for absolute coordinates.");
    return Point2<double>(DecodeAbsoluteCoordinate(aData.data() + 1), DecodeAbsoluteCoordinate(aData.data() + 4));
    }

} // namespace OpenLR

} // namespace HalvorineCore
