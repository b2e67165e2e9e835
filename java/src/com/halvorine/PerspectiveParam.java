package com.halvorine;

/**
The camera of a view drawn in three dimensions: where it stands (or placed by the engine), its
height, the direction it looks in, how far it tilts down, its roll and its field of view, in degrees.
*/
public class PerspectiveParam
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    public double positionX;
    public double positionY;
    public boolean autoPosition = true;
    public double heightMeters;
    public double azimuthDegrees;
    public boolean autoAzimuth = true;
    public double declinationDegrees = 30;
    public double rotationDegrees;
    public double fieldOfViewDegrees = 22.5;

    /**
    Reads the XML element of a camera written by toXml; the fields change only when the whole text
    reads. The result code.
    */
    public native int readFromXml(String xml);
    /** The XML element of the camera, on one line. */
    public native String toXml();

    private static native void initGlobals();
    }
