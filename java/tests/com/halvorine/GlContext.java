package com.halvorine;

/**
A headless OpenGL ES 2 context for the tests (natives in java/tests/fixtures): made current on the
thread that creates it, with the pixels drawn into it read back.
*/
final class GlContext
    {
    static
        {
        NativeLibrary.load();
        System.load(System.getProperty("halvorine.fixtures"));
        }

    private GlContext()
        {
        }

    /** A context of the size, current on the calling thread; 0 when none can be made. */
    static native long create(int width, int height);

    /** The pixels, 0xAARRGGBB, the top row first. */
    static native int[] pixels(long context);

    static native void destroy(long context);
    }
