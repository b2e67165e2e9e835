package com.halvorine;

/** Where the map files of a tiled map set are found; held natively. */
public class TileParam
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    long tileParamRef;

    private static native void initGlobals();
    }
