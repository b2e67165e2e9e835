package com.halvorine;

/** A point a route passes through, with the heading there when it is known. */
public class RoutePoint
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    public double x;
    public double y;
    public double heading;
    public boolean headingKnown;
    public LocationMatchParam locationMatchParam;

    private static native void initGlobals();
    }
