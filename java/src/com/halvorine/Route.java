package com.halvorine;

/**
A calculated route, held natively: segments from turn to turn, with its distance in metres, its
time in seconds and its path in map coordinates.
*/
public class Route implements AutoCloseable
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    long routeRef;

    /** Made by the engine with the address of the route it hands over. */
    Route(long routeRef)
        {
        this.routeRef = routeRef;
        }

    /** Lets go of the route; the object cannot be used afterwards. Calling it again does nothing. */
    @Override
    public synchronized void close()
        {
        if (routeRef != 0)
            {
            destroy();
            routeRef = 0;
            }
        }

    public native double distance();
    public native double time();
    /** Metres on toll roads. */
    public native double tollRoadDistance();
    public native int routeSegmentCount();

    /** Segment index, which stays usable after the route is closed; null for an index out of range. */
    public RouteSegment segment(int index)
        {
        RouteSegment segment = new RouteSegment();
        initRouteSegment(segment, index);
        return segment.segmentRef != 0 ? segment : null;
        }

    /** The whole route as one open geometry in map coordinates. */
    public Geometry geometry()
        {
        return Geometry.adopt(getGeometryRef());
        }

    public native int contourCount();
    /** 0 for a contour index out of range. */
    public native int pointCount(int contour);
    /** A point in map coordinates; (0, 0) for an index out of range. */
    public native PathPoint point(int contour, int index);

    /** The place a distance in metres from the start. */
    public NearestSegmentInfo pointAtDistance(double distance)
        {
        NearestSegmentInfo info = new NearestSegmentInfo();
        getPointAlongRouteHelper(0, 0, Math.max(0, distance), -1, info, 0, 0);
        return info;
        }

    /** The place a time in seconds from the start. */
    public NearestSegmentInfo pointAtTime(double time)
        {
        NearestSegmentInfo info = new NearestSegmentInfo();
        getPointAlongRouteHelper(0, 0, -1, Math.max(0, time), info, 0, 0);
        return info;
        }

    /**
    The place of the route nearest a point in map coordinates, on leg startSegment or later; where
    the route passes near more than once, the place nearest previousDistance metres along it.
    */
    public NearestSegmentInfo nearestSegment(double x, double y, int startSegment, double previousDistance)
        {
        NearestSegmentInfo info = new NearestSegmentInfo();
        getPointAlongRouteHelper(x, y, -1, -1, info, startSegment, previousDistance);
        return info;
        }

    /** A copy without the segments closed to all traffic (private roads). */
    public Route copyWithoutRestrictedSegments()
        {
        return new Route(copyWithoutRestrictedSegmentsHelper());
        }

    private static native void initGlobals();
    private native void destroy();
    private native void initRouteSegment(RouteSegment segment, int index);
    private native long getGeometryRef();
    private native void getPointAlongRouteHelper(double x, double y, double distance, double time, NearestSegmentInfo info,
                                                 int startSegment, double maxDistance);
    private native long copyWithoutRestrictedSegmentsHelper();
    }
