package com.halvorine;

/** The view: its size, centre, scale, rotation and perspective. */
public class ViewState
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    public int widthInPixels = 256;
    public int heightInPixels = 256;
    public double viewCenterDegreesX;
    public double viewCenterDegreesY;
    public double scaleDenominator;
    public double rotationDegrees;
    public boolean perspective;
    public PerspectiveParam perspectiveParam = new PerspectiveParam();

    private static native void initGlobals();
    }
