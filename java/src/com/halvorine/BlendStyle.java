package com.halvorine;

/** Colours blended into the layers it names. */
public class BlendStyle
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    /** Layer names or patterns, separated by spaces or commas. */
    public String styles;
    /** Colours as 0xAABBGGRR. */
    public int mainColor;
    public int borderColor;
    public int textColor;
    public int textGlowColor;
    public int iconColor;

    private static native void initGlobals();
    }
