package com.halvorine;

/**
One stretch of a route from one turn to the next, obtained from Route.segment. It keeps its
segment even after the route is closed. Distances are in metres, times in seconds, points in map
coordinates.
*/
public class RouteSegment implements AutoCloseable
    {
    long segmentRef;

    RouteSegment()
        {
        }

    /** Lets go of the segment; the object cannot be used afterwards. Calling it again does nothing. */
    @Override
    public synchronized void close()
        {
        if (segmentRef != 0)
            {
            destroy();
            segmentRef = 0;
            }
        }

    /** The packed feature-info word of the road. */
    public native FeatureInfo featureInfo();
    /** The road's name. */
    public native String name();
    /** The road's reference, such as a road number. */
    public native String ref();
    public native String destination();
    /** Instructions an online router gave with the segment. */
    public native String instructions();
    public native double distance();
    /** The time of the segment, the turn at its start included. */
    public native double time();
    /** The time of the turn at the segment's start. */
    public native double turnTime();
    /** 0 none, 1 ahead, 2 bear right, 3 right, 4 sharp right, 5 around, 6 sharp left, 7 left, 8 bear left. */
    public native int turnType();
    /** Whether the route simply continues along the same road, needing no instruction. */
    public native boolean isContinue();
    /** 0 none, 1 entering a roundabout, 2 going round it, 3 leaving it. */
    public native int roundaboutState();
    /** The turn angle in degrees, positive to the right. */
    public native double turnAngle();
    /** The roundabout exit to take, 1 the first; 0 for none. */
    public native int exitNumber();
    /** The number of ways the route could go at the junction. */
    public native int choices();
    /** The leg of the route, counted from 0. */
    public native int section();
    /** The number of points of the segment's path: contour 0 is its only contour. */
    public native int pointCount(int contour);
    /** A point of the path; null unless contour is 0 and index is below the point count. */
    public native PathPoint point(int contour, int index);

    private native void destroy();
    }
