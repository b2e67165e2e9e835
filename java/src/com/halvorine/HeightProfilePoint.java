package com.halvorine;

/** A point of a height profile. */
public class HeightProfilePoint
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    public double longitude;
    public double latitude;
    public double heightInMeters;
    public double timeInSeconds;
    public double distanceInMeters;

    private static native void initGlobals();
    }
