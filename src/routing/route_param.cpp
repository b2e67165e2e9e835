/*
 * Builds route point sets from caller coordinates and converts a route request to and from the
 * binary query body. RouteParam::Write sends the version, the profile index, the profile as
 * length-prefixed XML, the points (each written by RoutePointInternal::Write), the iteration count
 * and the five options packed into one flag word. Read takes the same fields in the same order, so
 * a change to one side must be made on both.
 */
#include "routing/route_param.h"

#include <string>

#include "core/result.h"
#include "core/stream.h"

namespace HalvorineCore {

namespace {

// Bit values of the flag word; Read tests the same constants, so a value changed here changes the
// meaning of requests already encoded.
constexpr uint32_t KBestRoute = 1;
constexpr uint32_t KStartFixed = 2;
constexpr uint32_t KEndFixed = 4;
constexpr uint32_t KUseNearestNode = 8;
constexpr uint32_t KCarryHeading = 16;

// The fewest bytes a point takes: four one-byte varints, the heading and the match flag.
constexpr unsigned KMinPointBytes = 4 + 8 + 1;

} // namespace

// Points are taken by index through the set's X and Y accessors; each gets heading 0, headingKnown
// false and its own copy of aMatch.
RouteCoordSet::RouteCoordSet(const CoordSet& aPoints, CoordType aCoordType, const LocationMatchParam& aMatch):
    coordType(aCoordType)
    {
    points.reserve(aPoints.count);
    for (unsigned i = 0; i < aPoints.count; i++)
        points.push_back(RoutePoint { Point2<double>(aPoints.X(i), aPoints.Y(i)), 0, false, aMatch });
    }

// Forwards to the pointer form; the vector's size is narrowed to unsigned.
RouteCoordSet::RouteCoordSet(const std::vector<Point2<double>>& aPoints, CoordType aCoordType, const LocationMatchParam& aMatch):
    RouteCoordSet(aPoints.data(), unsigned(aPoints.size()), aCoordType, aMatch)
    {
    }

RouteCoordSet::RouteCoordSet(const Point2<double>* aPoints, unsigned aCount, CoordType aCoordType, const LocationMatchParam& aMatch):
    coordType(aCoordType)
    {
    points.reserve(aCount);
    for (unsigned i = 0; i < aCount; i++)
        points.push_back(RoutePoint { aPoints[i], 0, false, aMatch });
    }

void RoutePointInternal::Write(OutputStream& aStream) const
    {
    point.Write(aStream);
    aStream.WriteDouble(headingInDegrees);
    headingVector.Write(aStream);
    const LocationMatchParam& m = locationMatchParam;
    // A match parameter equal to the default is sent as a lone 0 marker. Read restores the default
    // when it sees 0, so only a non-default value costs the three doubles.
    const bool zero = m == LocationMatchParam();
    aStream.WriteUint(uint64_t(zero ? 0 : 1));
    if (zero)
        return;
    aStream.WriteDouble(m.locationAccuracyInMeters);
    aStream.WriteDouble(m.headingAccuracyInDegrees);
    aStream.WriteDouble(m.maxRoadDistanceInMeters);
    }

void RoutePointInternal::Read(InputStream& aStream)
    {
    point = Point(aStream);
    headingInDegrees = aStream.ReadDouble();
    headingVector = Point(aStream);
    LocationMatchParam& m = locationMatchParam;
    // Any nonzero marker, not only 1, means the three doubles follow.
    if (aStream.ReadUint() == 0)
        {
        m = LocationMatchParam();
        return;
        }
    m.locationAccuracyInMeters = aStream.ReadDouble();
    m.headingAccuracyInDegrees = aStream.ReadDouble();
    m.maxRoadDistanceInMeters = aStream.ReadDouble();
    }

void RouteParam::Write(OutputStream& aStream) const
    {
    // The profile goes into memory first because its byte length precedes its bytes; a failing
    // profile throws before anything reaches aStream.
    MemoryOutputStream xml;
    if (const Result result = profile.WriteAsXml(xml))
        throw result;
    aStream.WriteUint(KVersion);
    aStream.WriteUint(uint64_t(profileIndex));
    aStream.WriteUint(uint64_t(xml.Data().size()));
    if (!xml.Data().empty())
        aStream.Write(xml.Data().data(), unsigned(xml.Data().size()));
    aStream.WriteUint(uint64_t(routePoints.size()));
    for (const RoutePointInternal& point: routePoints)
        point.Write(aStream);
    aStream.WriteUint(uint64_t(iterations));
    // Example: bestRoute and carryHeading alone give 1 | 16 = 17.
    const uint32_t flags = (bestRoute ? KBestRoute : 0) | (startFixed ? KStartFixed : 0) | (endFixed ? KEndFixed : 0) |
                           (useNearestNode ? KUseNearestNode : 0) | (carryHeading ? KCarryHeading : 0);
    aStream.WriteUint(uint64_t(flags));
    }

void RouteParam::Read(InputStream& aStream)
    {
    if (aStream.ReadUint() != KVersion)
        throw Result(KErrorUnknownVersion);
    profileIndex = aStream.ReadUintMax32();
    // Reads the length-prefixed profile bytes that Write produced.
    const std::string xml = aStream.ReadUtf8StringWithLengthToStdString();
    MemoryInputStream xmlStream(reinterpret_cast<const uint8_t*>(xml.data()), int64_t(xml.size()));
    if (const Result result = profile.ReadFromXml(xmlStream))
        throw result;
    // The count comes from the peer: it is checked against the bytes left, and the list grows
    // only with the points actually read.
    const uint64_t count = aStream.ReadUint();
    routePoints.clear();
    // CheckItemCount bounds only the reservation; the loop still runs count times.
    routePoints.reserve(aStream.CheckItemCount(count, KMinPointBytes));
    for (uint64_t i = 0; i < count; i++)
        routePoints.emplace_back().Read(aStream);
    iterations = aStream.ReadUintMax32();
    const uint32_t flags = aStream.ReadUintMax32();
    // Bits outside the five constants are ignored.
    bestRoute = flags & KBestRoute;
    startFixed = flags & KStartFixed;
    endFixed = flags & KEndFixed;
    useNearestNode = flags & KUseNearestNode;
    carryHeading = flags & KCarryHeading;
    }

} // namespace HalvorineCore
