package com.halvorine;

/** A rectangle of doubles. */
public class Rect
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    public double minX;
    public double minY;
    public double maxX;
    public double maxY;

    private static native void initGlobals();
    }
