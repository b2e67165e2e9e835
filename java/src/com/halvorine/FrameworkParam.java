package com.halvorine;

/** What a Framework is made from: the map, the style sheet (a file or a text), the font, the view size and the map's key. */
public class FrameworkParam
    {
    public String mapFileName;
    public String styleSheetFileName;
    /** The style sheet's XML, used when there is no file name. */
    public String styleSheetText;
    /** Null or empty for the built-in font. */
    public String fontFileName;
    public int viewWidth = 256;
    public int viewHeight = 256;
    /** The map file's key; null or empty for none. */
    public String key;
    }
