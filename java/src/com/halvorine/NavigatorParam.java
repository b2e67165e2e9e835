package com.halvorine;

/** How the navigator follows positions. */
public class NavigatorParam
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    /** Metres: a fix closer than this to the last one stored is not stored. */
    public int minimumFixDistance = 4;
    /** Metres: a position farther than this from the route is off it. */
    public int routeDistanceTolerance = 20;
    /** Seconds a position may stay off the route before a new one is made. */
    public int routeTimeTolerance = 30;
    public boolean navigationEnabled = true;

    private static native void initGlobals();
    }
