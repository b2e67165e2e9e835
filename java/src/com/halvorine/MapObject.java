package com.halvorine;

/**
A map object handed over by the engine, which this object owns: a path in map coordinates (32nds
of a projected metre) with a layer, an id, a type, a feature-info word and attributes (a label,
then key=value pairs).
*/
public class MapObject implements AutoCloseable
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    /** Map object types. */
    public static final int POINT = 0;
    public static final int LINE = 1;
    public static final int POLYGON = 2;
    public static final int ARRAY = 3;

    long objectRef;
    /** The engine's Framework the object came from; not owned. */
    long frameworkRef;

    /** Where a text was found in an object's attributes. */
    public static class Match
        {
        public boolean found;
        public String key;
        public String value;
        public int start;
        public int end;
        }

    /** Frees the native object; the object cannot be used afterwards. Calling it again does nothing. */
    @Override
    public synchronized void close()
        {
        if (objectRef != 0)
            {
            destroy();
            objectRef = 0;
            }
        }

    public native String label();
    public native FeatureInfo featureInfo();
    /** The value of an attribute; empty when there is none. */
    public native String stringAttribute(String key);
    /** The attributes after the label as keys and values in turn: key 0, value 0, key 1, ...; null when they cannot be made. */
    public native String[] stringAttributesArray();
    public native long id();

    /** POINT, LINE, POLYGON or ARRAY. */
    public int type()
        {
        return typeHelper();
        }

    public native String layerName();
    public native int contourCount();
    /** 0 for a contour index out of range. */
    public native int pointCount(int contour);
    /** A point in map coordinates with its type; null for an index out of range. */
    public native PathPoint point(int contour, int index);
    /** True for polygons and arrays. */
    public native boolean isClosed();
    /** The area in square metres on the WGS 84 ellipsoid. */
    public native double area();
    /** The length of a line, or the perimeter of a polygon, in metres on the WGS 84 ellipsoid. */
    public native double lengthOrPerimeter();
    /** The centre in map coordinates into point's x and y; a result code (15 for null). */
    public native int center(PathPoint point);
    /** The centre in degrees into point's x and y; a result code. */
    public native int centerInDegrees(PathPoint point);
    /** The bounding box of the points in map coordinates; a result code. */
    public native int bounds(Rect rect);
    /** The bounds in degrees; a result code. */
    public native int boundsInDegrees(Rect rect);
    /** Replaces the contents of geometry by the object's geometry in degrees; a result code. */
    public native int geometryInDegrees(Geometry geometry);
    /** A one-line summary of the object's address, found through its Framework. */
    public native String geoCodeSummary();
    /** The object's address, found through its Framework, into address; a result code. */
    public native int getAddress(Address address);
    /** As getAddress, by a faster search. */
    public native int getAddressFast(Address address);
    /**
    Looks for text in the label and the attributes named in attributes (separated by spaces or
    commas, "$" the label; null or empty for all) with a string match method, and writes what it
    found into match.
    */
    public native void match(Match match, String text, int stringMatchMethod, String attributes, boolean phrase);

    private static native void initGlobals();
    private native int typeHelper();
    private native void destroy();
    }
