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

    /**
    Reads the XML element of a view state written by toXml; the fields change only when the whole text
    reads. The result code.
    */
    public native int readFromXml(String xml);
    /** The XML element of the view state, on one line. */
    public native String toXml();

    private static native void initGlobals();
    }
