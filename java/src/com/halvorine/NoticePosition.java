package com.halvorine;

/** Where a notice is placed on the map; held natively. */
public class NoticePosition
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    long ref;

    private static native void initGlobals();
    }
