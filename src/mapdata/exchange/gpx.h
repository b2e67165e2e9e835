// Reading GPX 1.1: waypoints, tracks and routes as points in map coordinates.
#pragma once

#include <string>
#include <vector>

#include "core/string.h"
#include "geometry/point.h"

namespace HalvorineCore {

class InputStream;
class Projection;
struct FileLocation;

/** One waypoint: its position in map coordinates and its name. */
class CWayPoint
    {
    public:
    Point point;
    String name;
    };

/** One track, or one route, which has the same shape: its points in map coordinates and its name. */
class CTrack
    {
    public:
    std::vector<Point> points;
    String name;
    };

/** What a GPX document holds, in document order within each kind. */
class CGpxData
    {
    public:
    void Clear();

    std::vector<CWayPoint> waypoints;
    std::vector<CTrack> tracks;
    std::vector<CTrack> routes;
    };

/** Reads the whole stream, from its start, as a GPX document (see the other form). */
void ReadGpx(CGpxData& aData, const Projection& aProjection, InputStream& aStream, FileLocation& aLocation);

/**
Fills aData from a GPX document: every gpx/wpt, then every gpx/trk with the points of its
trkseg/trkpt elements joined (a track without points is dropped), then every gpx/rte with its
rtept points (likewise). Names come from the first name child. Element names are compared exactly,
so a document whose GPX elements carry a namespace prefix holds nothing this reads.

Fails with KErrorInvalidParameter for an empty text; with KErrorCorrupt for XML that is not well formed (aLocation's byte index
then gives the place when it can be told), a document element other than gpx, or a point without
lat or lon; with KErrorProjectionOverflow for a position that is not a number in the range of degrees (lat and lon
are read as their leading numbers, without the locale) or that projects outside the 32-bit range.
*/
void ReadGpx(CGpxData& aData, const Projection& aProjection, const std::string& aText, FileLocation& aLocation);

} // namespace HalvorineCore
