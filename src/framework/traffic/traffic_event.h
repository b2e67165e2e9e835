// Traffic events: what applies to a stretch of road, and where that stretch is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/string.h"
#include "framework/traffic/openlr.h"
#include "framework/traffic/traffic_info.h"

namespace HalvorineCore {

class Framework;
class OutputStream;

/** The kinds of location a traffic event can refer to, with the points each uses. */
enum class LocationRefKind: int32_t
    {
    /** Two or more points in travel order. */
    KLine = 0,
    /** One point. */
    KGeoCoordinate = 1,
    /** One point. */
    KPointAlongLine = 2,
    /** Two points: the access point on the road, then the point of interest. */
    KPoiWithAccessPoint = 3,
    /** One point, the centre, with the radius. */
    KCircle = 4,
    /** Two opposite corners. */
    KRectangle = 5,
    /** The corners in order. */
    KPolygon = 6,
    /** Three or more points. */
    KClosedLine = 7
    };

/** The OpenLR side of the road a location lies on. */
enum class SideOfRoad: int32_t
    {
    KOnRoadOrUnknown = 0,
    KRight = 1,
    KLeft = 2,
    KBoth = 3
    };

/** The OpenLR direction of a location relative to the line it lies on. */
enum class RoadOrientation: int32_t
    {
    KNoOrientationOrUnknown = 0,
    KWithLineDirection = 1,
    KAgainstLineDirection = 2,
    KBoth = 3
    };

/** The location of a traffic event. */
class LocationRef
    {
    public:
    LocationRefKind kind = LocationRefKind::KLine;
    /** The location's identifier; for a DATEX II record, the record's id. */
    String id;
    /** Positions in degrees: x longitude, y latitude. */
    std::vector<LRPoint> points;
    /** Metres; circles only. */
    double radius = 0;
    SideOfRoad sideOfRoad = SideOfRoad::KOnRoadOrUnknown;
    RoadOrientation roadOrientation = RoadOrientation::KNoOrientationOrUnknown;

    /**
    Writes the location as an OpenLR XML document without a declaration, through an OpenLR XML
    encoder on aFramework: of the points only the positions are used, line-like kinds along the
    car's shortest route through them. Throws KErrorInvalidParameter for a count of points (or a
    radius) that does not suit the kind, KErrorUnimplemented for an unknown kind, and the
    encoder's failures.
    */
    void WriteAsXml(Framework& aFramework, OutputStream& aStream) const;
    };

/** A traffic event: what applies, where, and how far the affected stretch is trimmed at its ends. */
class TrafficEvent
    {
    public:
    TrafficInfo trafficInfo;
    LocationRef location;
    /** Metres from the first point forwards to the start of the affected stretch. */
    double positiveOffset = 0;
    /** Metres from the end of the affected stretch forwards to the last point. */
    double negativeOffset = 0;

    /**
    Reads a document whose root element is one DATEX II situation record into aEvent: its id, its
    speed, and its line as OpenLR binary or GML coordinates; what the record does not give (the
    vehicle types among them) is kept. Returns false, leaving aEvent unchanged, when the text has
    no root element or the record is suspended or ended, has no speed restriction, no location or
    a GML line of fewer than two points. Throws std::invalid_argument, leaving aEvent unchanged,
    for text that is not XML or is too large or nested too deeply to read, a speed limit that is
    not a number, or an OpenLR binary the decoder refuses.
    */
    static bool CreateFromDatex2Xml(const std::string& aText, TrafficEvent& aEvent);
    };

} // namespace HalvorineCore
