package com.halvorine;

/** Feature types: what kind of thing a map object is, as held in its feature-info word. */
public final class FeatureType
    {
    static
        {
        NativeLibrary.load();
        }

    /** The type of a name that names no feature type. */
    public static final int NONE = 0x7FFF;

    private FeatureType()
        {
        }

    /** The name of a feature type (its low 16 bits): a name of the type table, its three letters or its number. */
    public static native String name(int type);
    /** The feature type of a name or three-letter code; NONE when it is neither. A null name is empty. */
    public static native int type(String name);
    }
