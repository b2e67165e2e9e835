package com.halvorine;

/** Helpers that need no Framework. */
public final class Util
    {
    static
        {
        NativeLibrary.load();
        // The points the geodesic helpers return are of classes whose identifiers Framework caches.
        try
            {
            Class.forName("com.halvorine.Framework");
            }
        catch (ClassNotFoundException e)
            {
            throw new ExceptionInInitializerError(e);
            }
        }

    private Util()
        {
        }

    /** The whole version-and-build text, such as 0.1-94-gabc1234. */
    public static native String description();
    /** The version: the description's part before the first "-". */
    public static native String version();
    /** The build: the description's part between the first and the second "-". */
    public static native String build();

    /**
    The attribute text with the value of key replaced, or the pair appended; an empty key is the
    label and an empty value removes the pair. Null strings are empty.
    */
    public static native String setAttribute(String text, String key, String value);
    /** The area in square metres on the WGS 84 ellipsoid of the polygon of longitudes x and latitudes y (of the shorter length). */
    public static native double sphericalPolygonArea(double[] x, double[] y);
    /** The length in metres on the WGS 84 ellipsoid of the line through longitudes x and latitudes y. */
    public static native double length(double[] x, double[] y);
    /** The geodesic distance in metres between two points in degrees. */
    public static native double greatCircleDistanceInMeters(double x1, double y1, double x2, double y2);
    /** The azimuth in degrees clockwise from north at the first point towards the second. */
    public static native double azimuthInDegrees(double x1, double y1, double x2, double y2);
    /** The point in degrees reached from (x, y) along an azimuth in degrees for a distance in metres, into result. */
    public static native void pointAtAzimuth(PathPoint result, double x, double y, double azimuth, double distance);
    /**
    The distance from (px, py) to the polyline, or when closed the polygon (0 inside), through the
    points x, y, with the nearest point into nearest when it is not null.
    */
    public static native double distanceFromPoint(double[] x, double[] y, boolean closed, double px, double py, PathPoint nearest);
    /** The British national grid reference of a point in degrees, with digits digits per coordinate; null outside the grid. */
    public static native String UKGridReferenceFromDegrees(double x, double y, int digits);
    /** The centre in degrees of the square a grid reference names; (0, 0) for an invalid one. */
    public static native Point pointInDegreesFromUKGridReference(String reference);
    }
