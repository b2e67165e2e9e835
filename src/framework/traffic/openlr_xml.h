// OpenLR XML: location references written as documents of the published OpenLR XML schema.
#pragma once

#include <vector>

#include "framework/traffic/openlr.h"
#include "framework/traffic/openlr_encode.h"

namespace HalvorineCore {

class OutputStream;

namespace OpenLR {

/**
One element, open while the object lives: made, it writes the start tag; closed, the end tag. A
group destroyed unclosed, as when a failure passes through, writes the end tag then, so that the
elements around a failed write are closed; a destructor never throws, so that failure is dropped.
*/
class CXmlGroup
    {
    public:
    /** aName must outlive the group. */
    CXmlGroup(OutputStream& aStream, const char* aName);
    ~CXmlGroup();
    CXmlGroup(const CXmlGroup&) = delete;
    CXmlGroup& operator=(const CXmlGroup&) = delete;

    /** Writes the end tag; a failure to write it is thrown. */
    void Close();

    private:
    OutputStream& m_stream;
    const char* m_name;
    bool m_open = true;
    };

/**
Writes each location as one OpenLR XML document on the stream, piece by piece as it goes. A
failure is thrown as a Result; what was written before it stays on the stream, with the elements
opened through CXmlGroup closed and the document's end missing.
*/
class CXmlEncoder: public CEncoder
    {
    public:
    /** aStream must outlive the encoder; with aDeclaration each document starts with an XML declaration. */
    CXmlEncoder(Framework& aFramework, OutputStream& aStream, bool aDeclaration);

    void WriteLineHelper(const MString& aId, const Route& aRoute) override;
    void WriteGeoCoordinateHelper(const MString& aId, const Point2<double>& aPoint) override;
    void WritePointHelper(const MString& aId, const Route& aRoute, const Point& aPoint, const Point2<double>* aPointOfInterest,
                          SideOfRoad aSideOfRoad, RoadOrientation aOrientation) override;
    void WriteCircleHelper(const MString& aId, const Point2<double>& aCentre, double aRadius) override;
    void WriteRectangleHelper(const MString& aId, const Point2<double>& aFirst, const Point2<double>& aSecond) override;
    void WriteGridHelper(const MString& aId, const Point2<double>& aFirst, const Point2<double>& aSecond, int aColumns, int aRows) override;
    void WritePolygonHelper(const MString& aId, const std::vector<Point2<double>>& aCorners) override;
    void WriteClosedLineHelper(const MString& aId, const Route& aRoute) override;

    /**
    The start of a document up to the opening of "XMLLocationReference", with the identifier
    escaped. KErrorInvalidParameter, before anything is written, for an empty identifier.
    */
    void WritePrefix(const MString& aId);
    /** The end of a document: closes "XMLLocationReference" and the root. */
    void WriteSuffix();
    /** The characters of a NUL-terminated text, as they are. */
    void Write(const char* aText);

    /** The element aName with the point's longitude and latitude (degrees) to 10 significant digits. */
    void WriteCoord(const char* aName, const Point2<double>& aPoint);
    void WriteFunctionalRoadClass(LRFunctionalRoadClass aRoadClass);
    void WriteLowestFunctionalRoadClass(LRFunctionalRoadClass aRoadClass);
    /** KErrorCorrupt for a value that is not one of the eight forms of way. */
    void WriteFormOfWay(LRFormOfWay aFormOfWay);
    /** Whole degrees from 0 to 359, negative bearings turned once round; KErrorCorrupt outside -360 to 360. */
    void WriteBearing(double aBearing);
    /** Whole metres; KErrorCorrupt for a negative or endless distance. */
    void WriteDistanceToNextPoint(double aDistance);
    void WriteRadius(double aRadius);
    void WriteSideOfRoad(SideOfRoad aSideOfRoad);
    void WriteOrientation(RoadOrientation aOrientation);
    /**
    One location-reference point at aPoint (map coordinates) with the road leaving it, and, unless
    it is the last, the path to the next point, whose lowest road class is the point's own.
    */
    void WriteLocationReferencePoint(const Point2<double>& aPoint, LRFunctionalRoadClass aRoadClass, LRFormOfWay aFormOfWay,
                                     double aBearing, double aDistanceToNextPoint, bool aLast);
    /**
    The location-reference points of segment aSegmentIndex of the route: one at its start (or at
    the start of the route's start extension for the first segment), one every 15 km further on,
    and for the route's last segment one at the route's very end (or its end extension's), with
    the bearing looking back. KErrorCorrupt for a segment of fewer than two points.
    */
    void WriteLocationReferencePoint(const Route& aRoute, unsigned aSegmentIndex);

    private:
    /** The element "Rectangle" with its corners in the order given. */
    void WriteRectangleElement(const Point2<double>& aLowerLeft, const Point2<double>& aUpperRight);
    /** The points of every segment of the route, in order. */
    void WriteRoutePoints(const Route& aRoute);
    /** A whole-number value of the element, from a value rounded halves away from zero; KErrorCorrupt below 0 or not finite. */
    void WriteWholeMetres(const char* aElement, double aValue);

    OutputStream& m_stream;
    bool m_declaration;
    };

} // namespace OpenLR

} // namespace HalvorineCore
