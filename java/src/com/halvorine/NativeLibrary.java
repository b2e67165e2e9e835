package com.halvorine;

/** Loads the engine's shared library once, before the first native of any class runs. */
final class NativeLibrary
    {
    static
        {
        System.loadLibrary("halvorine");
        }

    private NativeLibrary()
        {
        }

    /** Does nothing itself: calling it runs the loading above once. */
    static void load()
        {
        }
    }
