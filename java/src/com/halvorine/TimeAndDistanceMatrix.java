package com.halvorine;

/**
The times and distances between each of a list of start points and each of a list of end points,
as the engine calculated them: times in seconds, distances in metres.
*/
public class TimeAndDistanceMatrix
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    long matrixRef;

    /** Made by the engine with the address of the matrix it hands over. */
    TimeAndDistanceMatrix(long matrixRef)
        {
        this.matrixRef = matrixRef;
        }

    /** The number of start points. */
    public native int fromCount();
    /** The number of end points. */
    public native int toCount();
    /** The time from start point fromIndex to end point toIndex; 0 for an index out of range. */
    public native int time(int fromIndex, int toIndex);
    /** The distance from start point fromIndex to end point toIndex; 0 for an index out of range. */
    public native int distance(int fromIndex, int toIndex);

    /** Frees the native matrix when the object is collected. */
    @Override
    @SuppressWarnings({"deprecation", "removal"})
    protected native void finalize();

    private static native void initGlobals();
    }
