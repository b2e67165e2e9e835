package com.halvorine;

/** The camera of a perspective view. */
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

    private static native void initGlobals();
    }
