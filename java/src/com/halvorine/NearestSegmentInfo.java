package com.halvorine;

/** Where a position, a distance or a time falls on a route. Coordinates are map coordinates. */
public class NearestSegmentInfo
    {
    /** The segment; -1 when none was found. */
    public int segmentIndex = -1;
    /** The line of the segment's path, from point lineIndex to the next. */
    public int lineIndex;
    public double nearestPointX;
    public double nearestPointY;
    /** Metres from the position to the route. */
    public double distanceToRoute;
    /** Metres from the start of the route. */
    public double distanceAlongRoute;
    public double distanceAlongSegment;
    /** Seconds from the start of the route. */
    public double timeAlongRoute;
    public double timeAlongSegment;
    /** The direction of the line, in degrees anticlockwise from east (the x axis of map coordinates). */
    public double heading;
    }
