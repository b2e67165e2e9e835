package com.halvorine;

/**
Where a notice is placed on the map, held natively: an anchor, a width and the distances from the
anchored edges, each with a unit ("px", "pt", "pc", "mm", "cm" or "in"; of a longer unit the first
two characters count). A length whose unit is null or empty keeps its default: width 0, insets
3 mm (0 across a centred direction).
*/
public class NoticePosition implements AutoCloseable
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    /** Anchors. */
    public static final int TOP_LEFT = 0;
    public static final int TOP_RIGHT = 1;
    public static final int BOTTOM_LEFT = 2;
    public static final int BOTTOM_RIGHT = 3;
    public static final int TOP = 4;
    public static final int RIGHT = 5;
    public static final int LEFT = 6;
    public static final int BOTTOM = 7;
    public static final int CENTER = 8;

    long ref;

    public NoticePosition(int anchor, double width, String widthUnit, double xInset, String xInsetUnit, double yInset,
                          String yInsetUnit)
        {
        construct(anchor, width, widthUnit, xInset, xInsetUnit, yInset, yInsetUnit);
        }

    /** Frees the native object; the object cannot be used afterwards. Calling it again does nothing. */
    @Override
    public synchronized void close()
        {
        if (ref != 0)
            {
            destroy();
            ref = 0;
            }
        }

    private static native void initGlobals();
    private native void construct(int anchor, double width, String widthUnit, double xInset, String xInsetUnit, double yInset,
                                  String yInsetUnit);
    private native void destroy();
    }
