package com.halvorine;

/** A map object handed over by the engine, which this object owns. */
public class MapObject
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    long objectRef;
    /** The engine's Framework the object came from; not owned. */
    long frameworkRef;

    /** Where a text was found in an object's attributes. */
    public static class Match
        {
        public boolean found;
        public String key;
        public String value;
        public int start;
        public int end;
        }

    private static native void initGlobals();
    }
