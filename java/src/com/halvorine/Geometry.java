package com.halvorine;

/**
A geometry held natively: contours of points with one coordinate type and one closed flag. It
always has at least one contour, to which new points go until beginContour starts another.
*/
public class Geometry implements AutoCloseable
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    /** Coordinate types. */
    public static final int DEGREES = 0;
    public static final int DISPLAY = 1;
    public static final int MAP = 2;
    public static final int MAP_METERS = 3;

    /** Point types. */
    public static final int ON_CURVE = 0;
    public static final int QUADRATIC_CONTROL = 1;
    public static final int CUBIC_CONTROL = 2;

    /** Clip operations: the map object is the subject, so DIFFERENCE is the object minus the geometry. */
    public static final int INTERSECTION = 0;
    public static final int UNION = 1;
    public static final int DIFFERENCE = 2;
    public static final int EXCLUSIVE_OR = 3;

    /** Intersection types of a geometry and a map object. */
    public static final int UNKNOWN = 0;
    public static final int SEPARATE = 1;
    public static final int INTERSECTING = 2;
    public static final int CONTAINS = 3;
    public static final int CONTAINED = 4;

    long geometryRef;

    /** An empty open geometry in map coordinates or degrees. */
    public Geometry(boolean mapCoordinates)
        {
        construct(mapCoordinates, null, null);
        }

    /** The closed rectangle, in map coordinates or degrees. */
    public Geometry(boolean mapCoordinates, Rect rect)
        {
        construct(mapCoordinates, rect, null);
        }

    /** The object's geometry in map coordinates, closed for polygons and arrays. */
    public Geometry(MapObject object)
        {
        construct(true, null, object);
        }

    /** A copy of one contour of other; an empty geometry in map coordinates when there is no such contour. */
    public Geometry(Geometry other, int contour)
        {
        constructFromGeometry(other, contour);
        }

    /** Takes over a geometry the engine made; null for address 0. */
    static Geometry adopt(long geometryRef)
        {
        return geometryRef != 0 ? new Geometry(geometryRef) : null;
        }

    private Geometry(long geometryRef)
        {
        this.geometryRef = geometryRef;
        }

    /** Frees the native geometry; the object cannot be used afterwards. Calling it again does nothing. */
    @Override
    public synchronized void close()
        {
        if (geometryRef != 0)
            {
            destroy();
            geometryRef = 0;
            }
        }

    public int coordType()
        {
        return coordTypeHelper();
        }

    public native int contourCount();
    public native int pointCount(int contour);
    /** A point with its type; null for a contour or index out of range. */
    public native PathPoint point(int contour, int index);
    /** Whether the first contour has no points. */
    public native boolean isEmpty();
    public native boolean isClosed();
    public native void setClosed(boolean closed);
    /** Appends a point of a point type to the last contour; an unknown type is taken as on-curve. */
    public native void appendPoint(double x, double y, int type);

    public void appendPoint(double x, double y)
        {
        appendPoint(x, y, ON_CURVE);
        }

    /** Starts a new contour, unless the last one is still empty. */
    public native void beginContour();
    /** Whether the contour runs anticlockwise with y upwards; false for fewer than 3 points. */
    public native boolean contourIsOuter(int contour);
    /** Reverses the order of the contours and of the points in each. */
    public native void reverse();
    /** Replaces straight lines of a geometry in degrees by great circles with points at most spacing metres apart; a result code. */
    public native int convertLinesToGreatCircles(double spacing);

    /** How the geometry and the object meet (UNKNOWN ... CONTAINED); UNKNOWN for null. */
    public int intersectionType(MapObject object)
        {
        return intersectionTypeHelper(object);
        }

    /**
    The intersection type (as a double), the distance in metres, the point of the geometry nearest
    the object and the point of the object nearest the geometry, in degrees; all 0 for null.
    */
    public double[] intersectionInfo(MapObject object)
        {
        return intersectionInfoHelper(object);
        }

    /** One intersection type per object; UNKNOWN for a null element. */
    public int[] intersectionTypes(MapObject[] objects)
        {
        return intersectionTypeArrayHelper(objects);
        }

    /** Six values per object, as intersectionInfo gives them, one object after another. */
    public double[] intersectionInfos(MapObject[] objects)
        {
        return intersectionInfoArrayHelper(objects);
        }

    /** The object clipped by the geometry, in degrees; empty when the geometry is open. */
    public Geometry clip(int operation, MapObject object)
        {
        return adopt(clipHelper(operation, object));
        }

    /** One clipped geometry per object; all null when the geometry is open. */
    public Geometry[] clip(int operation, MapObject[] objects)
        {
        long[] refs = clipArrayHelper(operation, objects);
        Geometry[] result = new Geometry[refs.length];
        for (int i = 0; i < refs.length; i++)
            result[i] = adopt(refs[i]);
        return result;
        }

    /** The area within offset metres of the object, in degrees; null for a null object. */
    public static Geometry envelope(MapObject object, double offset)
        {
        return adopt(envelopeHelper(object, offset));
        }

    private static native void initGlobals();
    private native void construct(boolean mapCoordinates, Rect rect, MapObject object);
    private native void constructFromGeometry(Geometry other, int contour);
    private native void destroy();
    private native int coordTypeHelper();
    private native int intersectionTypeHelper(MapObject object);
    private native double[] intersectionInfoHelper(MapObject object);
    private native int[] intersectionTypeArrayHelper(MapObject[] objects);
    private native double[] intersectionInfoArrayHelper(MapObject[] objects);
    private native long clipHelper(int operation, MapObject object);
    private native long[] clipArrayHelper(int operation, MapObject[] objects);
    private static native long envelopeHelper(MapObject object, double offset);
    }
