package com.halvorine;

/** A legend held natively. */
public class Legend
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    long legendRef;

    private static native void initGlobals();
    }
