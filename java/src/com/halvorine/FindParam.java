package com.halvorine;

/** What a search looks for. */
public class FindParam
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    public int maxObjectCount = -1;
    public Geometry clip;
    public Geometry location;
    public String layers;
    public String attributes;
    public String text;
    /** String-match flags: prefix 1, ignore symbols 2, fold accents 4, fuzzy 8, fold case 16, ignore white space 32. */
    public int stringMatchMethod;
    public String condition;
    public boolean merge;
    /** Seconds. */
    public double timeOut = 0.5;

    /**
    Sets the request of a nearby search for objects of the feature type (FeatureType.NONE for any):
    at most 64 objects, every layer and attribute, and the condition on the type. The other fields
    stay as they were.
    */
    public native void init(int featureType);

    private static native void initGlobals();
    }
