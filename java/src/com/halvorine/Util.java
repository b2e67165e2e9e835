package com.halvorine;

/** Helpers that need no Framework. */
public final class Util
    {
    static
        {
        NativeLibrary.load();
        }

    private Util()
        {
        }

    /** The whole version-and-build text, such as 0.1-94-gabc1234. */
    public static native String description();
    /** The version: the description's part before the first "-". */
    public static native String version();
    /** The build: the description's part between the first and the second "-". */
    public static native String build();
    }
