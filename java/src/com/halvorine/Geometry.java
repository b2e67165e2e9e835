package com.halvorine;

/** A geometry held natively. */
public class Geometry
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    long geometryRef;

    private static native void initGlobals();
    }
