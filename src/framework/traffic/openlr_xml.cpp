/*
 * Writes OpenLR locations as XML text to an output stream: each helper writes a prefix (an
 * optional XML declaration, the OpenLR root and the LocationID), the nested elements of its kind,
 * and then a suffix. CXmlGroup writes an opening tag when it is constructed and its closing tag on
 * Close, or from its destructor when Close was not reached, so groups are closed innermost first.
 * A route becomes location-reference points segment by segment, each point placed at most 15 km
 * after the one before, with a bearing measured over 20 metres and the distance on the ground to
 * the next point. Errors are thrown as Result codes, and whatever was written before the throw
 * stays in the stream.
 */
#include "framework/traffic/openlr_xml.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "core/result.h"
#include "core/stream.h"
#include "core/string.h"
#include "framework/framework.h"
#include "geometry/path.h"
#include "geometry/spherical.h"
#include "routing/route.h"
#include "routing/route_builder.h"

namespace HalvorineCore {

namespace OpenLR {

namespace {

constexpr const char* KOpenLRXmlNamespace = "http://www.openlr.org/openlr";

// A route's location-reference points stand at most 15 km apart; a road's direction is measured
// over 20 metres. Both in map units of 1/32 metre.
constexpr double KXmlPointStep = 480000;
constexpr double KXmlBearingBaseline = 640;

// Each name is looked up by its enumerated value used as the index, so the position of a name in
// its array decides which value it is written for.
constexpr const char* KFormOfWayNames[] =
    { "UNDEFINED", "MOTORWAY", "MULTIPLE_CARRIAGEWAY", "SINGLE_CARRIAGEWAY", "ROUNDABOUT", "TRAFFICSQUARE", "SLIPROAD", "OTHER" };
constexpr const char* KSideOfRoadNames[] = { "ON_ROAD_OR_UNKNOWN", "RIGHT", "LEFT", "BOTH" };
constexpr const char* KOrientationNames[] = { "NO_ORIENTATION_OR_UNKNOWN", "WITH_LINE_DIRECTION", "AGAINST_LINE_DIRECTION", "BOTH" };

/** The name of an enumerated value; KErrorCorrupt for a value outside the names. */
template<size_t N> const char* XmlValueName(const char* const (&aNames)[N], int32_t aValue)
    {
    // The index is checked at both ends; for example, form of way 8 is past the eight names and
    // throws.
    if (aValue < 0 || size_t(aValue) >= N)
        throw Result(KErrorCorrupt);
    return aNames[aValue];
    }

/** A value rounded to a whole number, halves away from zero; KErrorCorrupt unless it is from aMinimum to aMaximum. */
long long XmlWholeNumber(double aValue, double aMinimum, double aMaximum)
    {
    // The negated comparison also rejects NaN, because every comparison with NaN is false. For
    // example, 359.6 rounds to 360 and 2.5 rounds to 3.
    const double rounded = std::round(aValue);
    if (!(rounded >= aMinimum && rounded <= aMaximum))
        throw Result(KErrorCorrupt);
    return static_cast<long long>(rounded);
    }

/** One line that location-reference points are placed on: a segment's path or an extension of the route. */
struct XmlPointLine
    {
    // Points into a segment or extension of the route being written, so an XmlPointLine is valid
    // only while that route is.
    const MContour* path;
    FeatureInfo featureInfo;
    /** The route's end may lie on this line. */
    bool closing;
    /** A start or end extension rather than a segment. */
    bool extension;
    };

/** Degrees of the line's point at aAlong map units from its start, held at its ends. */
Point2<double> XmlLinePoint(const Framework& aFramework, const MContour& aLine, double aAlong)
    {
    return aFramework.ConvertPointInternal(aLine.PointAtLength(aAlong, 0), CoordType::KMap, CoordType::KDegrees);
    }

// aTo may be below aFrom, which gives the bearing looking backward along the line.
double XmlLineAzimuth(const Framework& aFramework, const MContour& aLine, double aFrom, double aTo)
    {
    const Point2<double> from = XmlLinePoint(aFramework, aLine, aFrom);
    const Point2<double> to = XmlLinePoint(aFramework, aLine, aTo);
    return AzimuthInDegrees(from.x, from.y, to.x, to.y);
    }

/**
The length on the ground, in metres along the WGS 84 geodesics between its points, of the line
from aFrom to aTo map units along it. Map units are metres of the projected plane, which differ
from metres on the ground away from the projection's true scale (by nearly half at 60 degrees of
latitude in Web Mercator), and OpenLR distances are metres on the ground.
*/
double XmlGroundLength(const Framework& aFramework, const MContour& aLine, double aFrom, double aTo)
    {
    // The sum runs from the point at aFrom through every vertex lying strictly between aFrom and
    // aTo, then on to the point at aTo. For example, with vertices at 0, 100 and 300 along the
    // line, aFrom 50 and aTo 250 measure 50 to 100 to 250.
    Point2<double> previous = XmlLinePoint(aFramework, aLine, aFrom);
    double metres = 0;
    double along = 0;
    for (unsigned i = 1; i < aLine.Points() && along < aTo; i++)
        {
        const OutlinePoint a = aLine.Point(i - 1);
        const OutlinePoint b = aLine.Point(i);
        // The map length along the line up to vertex b; the loop stops once this reaches aTo.
        along += std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        if (along > aFrom && along < aTo)
            {
            const Point2<double> vertex = aFramework.ConvertPointInternal(Point2<double>(b.x, b.y), CoordType::KMap, CoordType::KDegrees);
            metres += GreatCircleDistanceInMetersUsingEllipsoid(previous.x, previous.y, vertex.x, vertex.y);
            previous = vertex;
            }
        }
    const Point2<double> end = XmlLinePoint(aFramework, aLine, aTo);
    return metres + GreatCircleDistanceInMetersUsingEllipsoid(previous.x, previous.y, end.x, end.y);
    }

} // namespace

CXmlGroup::CXmlGroup(OutputStream& aStream, const char* aName):
    m_stream(aStream),
    m_name(aName)
    {
    // The opening tag is written at once, so whatever is written next lands inside the group.
    m_stream.WriteUtf8("<");
    m_stream.WriteUtf8(m_name);
    m_stream.WriteUtf8(">\n");
    }

CXmlGroup::~CXmlGroup()
    {
    // A group that was already closed writes nothing more.
    if (!m_open)
        return;
    // The destructor runs during unwinding after a write has thrown, and a second exception
    // leaving a destructor would call std::terminate.
    try
        {
        Close();
        }
    catch (...)
        {
        // The failure that left the group open is the one reported.
        }
    }

void CXmlGroup::Close()
    {
    // The flag is cleared before the write, so when the write throws the destructor does not try
    // to write the tag a second time.
    m_open = false;
    m_stream.WriteUtf8(fmt::format("</{}>\n", m_name));
    }

CXmlEncoder::CXmlEncoder(Framework& aFramework, OutputStream& aStream, bool aDeclaration):
    CEncoder(aFramework),
    m_stream(aStream),
    m_declaration(aDeclaration)
    {
    }

void CXmlEncoder::WritePrefix(const MString& aId)
    {
    // An empty identifier throws before anything has been written.
    if (aId.Length() == 0)
        throw Result(KErrorInvalidParameter);
    if (m_declaration)
        m_stream.WriteUtf8("<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n");
    // Each location gets its own root element, preceded by the declaration when m_declaration is
    // set.
    m_stream.WriteUtf8(fmt::format("<OpenLR xmlns='{}'>\n<LocationID>", KOpenLRXmlNamespace));
    m_stream.WriteXmlText(aId);
    m_stream.WriteUtf8("</LocationID>\n<XMLLocationReference>\n");
    }

void CXmlEncoder::WriteSuffix()
    {
    m_stream.WriteUtf8("</XMLLocationReference>\n</OpenLR>\n");
    }

void CXmlEncoder::Write(const char* aText)
    {
    if (aText)
        m_stream.WriteUtf8(aText);
    }

void CXmlEncoder::WriteCoord(const char* aName, const Point2<double>& aPoint)
    {
    // Ten significant digits: for example, 123.4567890 keeps seven decimals, about a centimetre of
    // latitude.
    m_stream.WriteUtf8(fmt::format("<{}>\n<Longitude>{:.10g}</Longitude>\n<Latitude>{:.10g}</Latitude></{}>\n", aName, aPoint.x, aPoint.y, aName));
    }

void CXmlEncoder::WriteFunctionalRoadClass(LRFunctionalRoadClass aRoadClass)
    {
    m_stream.WriteUtf8(fmt::format("<FRC>FRC{}</FRC>\n", int32_t(aRoadClass)));
    }

void CXmlEncoder::WriteLowestFunctionalRoadClass(LRFunctionalRoadClass aRoadClass)
    {
    m_stream.WriteUtf8(fmt::format("<LFRCNP>FRC{}</LFRCNP>\n", int32_t(aRoadClass)));
    }

void CXmlEncoder::WriteFormOfWay(LRFormOfWay aFormOfWay)
    {
    m_stream.WriteUtf8(fmt::format("<FOW>{}</FOW>\n", XmlValueName(KFormOfWayNames, aFormOfWay)));
    }

void CXmlEncoder::WriteBearing(double aBearing)
    {
    // Bearings from -360 to 360 are accepted. For example, -90 becomes 270, 359.7 rounds to 360
    // and is written as 0, and -400 is still below 0 after the 360 is added, so it throws.
    if (aBearing < 0)
        aBearing += 360;
    long long degrees = XmlWholeNumber(aBearing, 0, 360);
    if (degrees == 360)
        degrees = 0;
    m_stream.WriteUtf8(fmt::format("<BEAR>{}</BEAR>\n", degrees));
    }

void CXmlEncoder::WriteWholeMetres(const char* aElement, double aValue)
    {
    // A distance too large for a whole number is no distance on the earth.
    const long long metres = XmlWholeNumber(aValue, 0, 9007199254740992.0);
    m_stream.WriteUtf8(fmt::format("<{}>{}</{}>\n", aElement, metres, aElement));
    }

void CXmlEncoder::WriteDistanceToNextPoint(double aDistance)
    {
    WriteWholeMetres("DNP", aDistance);
    }

void CXmlEncoder::WriteRadius(double aRadius)
    {
    WriteWholeMetres("Radius", aRadius);
    }

void CXmlEncoder::WriteSideOfRoad(SideOfRoad aSideOfRoad)
    {
    m_stream.WriteUtf8(fmt::format("<SideOfRoad>{}</SideOfRoad>\n", XmlValueName(KSideOfRoadNames, int32_t(aSideOfRoad))));
    }

void CXmlEncoder::WriteOrientation(RoadOrientation aOrientation)
    {
    m_stream.WriteUtf8(fmt::format("<Orientation>{}</Orientation>\n", XmlValueName(KOrientationNames, int32_t(aOrientation))));
    }

void CXmlEncoder::WriteLocationReferencePoint(const Point2<double>& aPoint, LRFunctionalRoadClass aRoadClass, LRFormOfWay aFormOfWay,
                                              double aBearing, double aDistanceToNextPoint, bool aLast)
    {
    // The group is closed explicitly at the end, or by its destructor if one of the writes throws.
    CXmlGroup point(m_stream, aLast ? "LastLocationReferencePoint" : "LocationReferencePoint");
    // aPoint is given in map coordinates and converted to degrees here.
    WriteCoord("Coordinates", m_framework.ConvertPointInternal(aPoint, CoordType::KMap, CoordType::KDegrees));
    m_stream.WriteUtf8("<LineAttributes>");
    WriteFunctionalRoadClass(aRoadClass);
    WriteFormOfWay(aFormOfWay);
    WriteBearing(aBearing);
    m_stream.WriteUtf8("</LineAttributes>");
    // Only points that have a next point carry path attributes.
    if (!aLast)
        {
        m_stream.WriteUtf8("<PathAttributes>");
        // The lowest road class on the way to the next point is written as this point's own road
        // class.
        WriteLowestFunctionalRoadClass(aRoadClass);
        WriteDistanceToNextPoint(aDistanceToNextPoint);
        m_stream.WriteUtf8("</PathAttributes>");
        }
    point.Close();
    }

void CXmlEncoder::WriteLocationReferencePoint(const Route& aRoute, unsigned aSegmentIndex)
    {
    const auto& segments = aRoute.Segments();
    if (aSegmentIndex >= segments.size() || !segments[aSegmentIndex])
        throw Result(KErrorInvalidParameter);
    const RouteSegment& segment = *segments[aSegmentIndex];
    // A path needs at least two points to have a length and a direction.
    if (segment.path.Points() < 2)
        throw Result(KErrorCorrupt);
    // Only the route's last segment writes the LastLocationReferencePoint.
    const bool lastSegment = aSegmentIndex + 1 == segments.size();
    const RouteExtension& start = aRoute.StartExtension();
    const RouteExtension& end = aRoute.EndExtension();

    // The first segment starts at the junction before the route's start, the last ends at the
    // junction after the route's end, where the route has such extensions.
    XmlPointLine lines[3];
    size_t count = 0;
    // For example, a route of one segment with both extensions gives three lines: the start
    // extension, the segment (not closing) and the end extension (closing). Without an end
    // extension, the segment itself closes.
    if (aSegmentIndex == 0 && start.length != 0)
        lines[count++] = { &start.path, start.firstFeatureInfo, false, true };
    const bool segmentCloses = !lastSegment || end.length == 0;
    lines[count++] = { &segment.path, segment.featureInfo, segmentCloses, false };
    if (!segmentCloses)
        lines[count++] = { &end.path, end.firstFeatureInfo, true, true };

    for (size_t i = 0; i < count; i++)
        {
        const XmlPointLine& line = lines[i];
        auto [roadClass, formOfWay] = RoadClassAndFormOfWayFromFeatureInfo(line.featureInfo);
        const double length = line.path->Length();
        // Zero and NaN lengths are both skipped, and such a line contributes no point.
        if (!(length > 0))
            continue;
        // For example, a line of 1,000,000 map units gets points at 0, 480000 and 960000, with q
        // stepping to 480000, 960000 and then 1000000. The third point's distance to the next
        // point is the ground length of the remaining 40000 units.
        for (double p = 0, q = 0; q < length; p = q)
            {
            q = std::min(length, p + KXmlPointStep);
            // The bearing is measured over 20 metres from p, or only as far as q when the step is
            // shorter.
            const double bearing = XmlLineAzimuth(m_framework, *line.path, p, std::min(q, p + KXmlBearingBaseline));
            WriteLocationReferencePoint(line.path->PointAtLength(p, 0), roadClass, formOfWay, bearing,
                                        XmlGroundLength(m_framework, *line.path, p, q), false);
            // The last point stands at the very end of the closing line; its bearing looks back 20
            // metres (but not behind p), and its distance to the next point is 0.
            if (q == length && line.closing && lastSegment)
                {
                const double backBearing = XmlLineAzimuth(m_framework, *line.path, length, std::max(p, length - KXmlBearingBaseline));
                WriteLocationReferencePoint(line.path->PointAtLength(length, 0), roadClass, formOfWay, backBearing, 0, true);
                }
            // Only the first point of an extension carries the attributes taken from the
            // extension. Any later point written for the same extension gets FRC7 and an undefined
            // form of way.
            if (line.extension)
                {
                roadClass = KFrc7;
                formOfWay = KFowUndefined;
                }
            }
        }
    }

void CXmlEncoder::WriteRoutePoints(const Route& aRoute)
    {
    // Each segment writes its own points, so together they chain from the route's start to its
    // end.
    for (unsigned i = 0; i < aRoute.Segments().size(); i++)
        WriteLocationReferencePoint(aRoute, i);
    }

void CXmlEncoder::WriteLineHelper(const MString& aId, const Route& aRoute)
    {
    WritePrefix(aId);
        {
        CXmlGroup line(m_stream, "LineLocationReference");
        WriteRoutePoints(aRoute);
        // The offsets are the extension lengths rounded half up. The start extension's length
        // becomes the positive offset and the end extension's the negative one, and the Offsets
        // element is left out when both lengths are zero.
        const double startLength = aRoute.StartExtension().length;
        const double endLength = aRoute.EndExtension().length;
        if (startLength > 0 || endLength > 0)
            {
            CXmlGroup offsets(m_stream, "Offsets");
            if (startLength > 0)
                m_stream.WriteUtf8(fmt::format("<PosOff>{}</PosOff>", static_cast<long long>(startLength + 0.5)));
            if (endLength > 0)
                m_stream.WriteUtf8(fmt::format("<NegOff>{}</NegOff>", static_cast<long long>(endLength + 0.5)));
            offsets.Close();
            }
        line.Close();
        }
    WriteSuffix();
    }

void CXmlEncoder::WriteGeoCoordinateHelper(const MString& aId, const Point2<double>& aPoint)
    {
    WritePrefix(aId);
        {
        CXmlGroup point(m_stream, "PointLocationReference");
        // Both groups are closed explicitly, the inner one first, so the closing tags nest
        // correctly.
        CXmlGroup coordinate(m_stream, "GeoCoordinate");
        WriteCoord("Coordinates", aPoint);
        coordinate.Close();
        point.Close();
        }
    WriteSuffix();
    }

void CXmlEncoder::WritePointHelper(const MString& aId, const Route& aRoute, const Point& aPoint, const Point2<double>* aPointOfInterest,
                                   SideOfRoad aSideOfRoad, RoadOrientation aOrientation)
    {
    const NearestSegmentInfo nearest = aRoute.NearestSegment(aPoint, -1, 0);
    const auto& segments = aRoute.Segments();
    // A negative or out-of-range index throws before anything has been written.
    if (nearest.segmentIndex < 0 || size_t(nearest.segmentIndex) >= segments.size())
        throw Result(KErrorInvalidParameter);

    // The location lies on the one segment nearest the point, with the route's extension where
    // that segment is the route's first or last.
    Route segmentRoute(aRoute.Profile(), aRoute.Projection());
    segmentRoute.AppendSegment(segments[nearest.segmentIndex]);
    RouteBuilder builder(segmentRoute);
    if (nearest.segmentIndex == 0)
        builder.SetStartExtension(aRoute.StartExtension());
    if (size_t(nearest.segmentIndex) + 1 == segments.size())
        builder.SetEndExtension(aRoute.EndExtension());

    WritePrefix(aId);
        {
        CXmlGroup point(m_stream, "PointLocationReference");
        CXmlGroup kind(m_stream, aPointOfInterest ? "PoiWithAccessPoint" : "PointAlongLine");
        // The point of interest's coordinates come before the location-reference points of its
        // access road.
        if (aPointOfInterest)
            WriteCoord("Coordinates", *aPointOfInterest);
        WriteLocationReferencePoint(segmentRoute, 0);
        WriteSideOfRoad(aSideOfRoad);
        WriteOrientation(aOrientation);
        kind.Close();
        point.Close();
        }
    WriteSuffix();
    }

void CXmlEncoder::WriteCircleHelper(const MString& aId, const Point2<double>& aCentre, double aRadius)
    {
    WritePrefix(aId);
        {
        CXmlGroup area(m_stream, "AreaLocationReference");
        CXmlGroup circle(m_stream, "CircleLocationReference");
            {
            CXmlGroup centre(m_stream, "GeoCoordinate");
            WriteCoord("Coordinates", aCentre);
            centre.Close();
            }
        WriteRadius(aRadius);
        circle.Close();
        area.Close();
        }
    WriteSuffix();
    }

void CXmlEncoder::WriteRectangleElement(const Point2<double>& aLowerLeft, const Point2<double>& aUpperRight)
    {
    // The corners are written in the order given, with no sorting.
    CXmlGroup rectangle(m_stream, "Rectangle");
    WriteCoord("LowerLeft", aLowerLeft);
    WriteCoord("UpperRight", aUpperRight);
    rectangle.Close();
    }

void CXmlEncoder::WriteRectangleHelper(const MString& aId, const Point2<double>& aFirst, const Point2<double>& aSecond)
    {
    WritePrefix(aId);
        {
        CXmlGroup area(m_stream, "AreaLocationReference");
        CXmlGroup reference(m_stream, "RectangleLocationReference");
        WriteRectangleElement(aFirst, aSecond);
        reference.Close();
        area.Close();
        }
    WriteSuffix();
    }

void CXmlEncoder::WriteGridHelper(const MString& aId, const Point2<double>& aFirst, const Point2<double>& aSecond, int aColumns, int aRows)
    {
    // Columns and rows must each be from 1 to 32767; this is checked before anything is written.
    if (aColumns < 1 || aColumns > 32767 || aRows < 1 || aRows > 32767)
        throw Result(KErrorInvalidParameter);
    WritePrefix(aId);
        {
        CXmlGroup area(m_stream, "AreaLocationReference");
        CXmlGroup grid(m_stream, "GridLocationReference");
        WriteRectangleElement(aFirst, aSecond);
        m_stream.WriteUtf8(fmt::format("<NumColumns>{}</NumColumns><NumRows>{}</NumRows>\n", aColumns, aRows));
        grid.Close();
        area.Close();
        }
    WriteSuffix();
    }

void CXmlEncoder::WritePolygonHelper(const MString& aId, const std::vector<Point2<double>>& aCorners)
    {
    // Fewer than three corners throws before the prefix is written.
    if (aCorners.size() < 3)
        throw Result(KErrorInvalidParameter);
    WritePrefix(aId);
        {
        CXmlGroup area(m_stream, "AreaLocationReference");
        CXmlGroup polygon(m_stream, "PolygonLocationReference");
        CXmlGroup corners(m_stream, "PolygonCorners");
        for (const Point2<double>& corner: aCorners)
            WriteCoord("Coordinates", corner);
        corners.Close();
        polygon.Close();
        area.Close();
        }
    WriteSuffix();
    }

void CXmlEncoder::WriteClosedLineHelper(const MString& aId, const Route& aRoute)
    {
    WritePrefix(aId);
        {
        CXmlGroup area(m_stream, "AreaLocationReference");
        CXmlGroup closedLine(m_stream, "ClosedLineLocationReference");
        // A closed line writes only its route points: no Offsets element is written.
        WriteRoutePoints(aRoute);
        closedLine.Close();
        area.Close();
        }
    WriteSuffix();
    }

} // namespace OpenLR

} // namespace HalvorineCore
