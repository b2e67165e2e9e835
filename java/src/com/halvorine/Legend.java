package com.halvorine;

/**
A legend held natively: lines of text, sample map objects, a scale bar, a height profile or turn
instructions, shown as a notice once given to a Framework (setLegend, setScaleBar,
setTurnInstructions), which shows a copy: later changes show at the next installation. Lengths
take a unit: "px", "pt", "pc", "mm", "cm" or "in".
*/
public class Legend implements AutoCloseable
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    long legendRef;

    /** A legend for the framework's map; style 0 is empty, other styles choose standard content. */
    public Legend(Framework framework, int style)
        {
        legendRef = framework != null ? create(framework.frameworkRef, style) : 0;
        if (legendRef == 0)
            throw new HalvorineException(Error.GENERAL, "creating a Legend");
        }

    /** Frees the native legend; the object cannot be used afterwards. Calling it again does nothing. */
    @Override
    public synchronized void close()
        {
        if (legendRef != 0)
            {
            destroy();
            legendRef = 0;
            }
        }

    /** Removes every line. */
    public native void clear();
    /** A sample map object of a type (MapObject.POINT, LINE, POLYGON) drawn in the map's style, with its label. */
    public native void addMapObjectLine(int type, String layer, int featureInfo, String stringAttributes, String label);
    /** A line of text; "{scale}" in it shows the scale. */
    public native void addTextLine(String text);
    public native void addScaleLine();
    public native void addHeightProfileLine();
    /** The style sheet that draws the samples, as the bytes of its XML; null does nothing. */
    public native void setMainStyleSheet(byte[] styleSheet);
    public native void setExtraStyleSheet(byte[] styleSheet);
    /** Colours are 0xAABBGGRR. */
    public native void setBackgroundColor(int color);
    public native void setBorder(int color, double width, double radius, String unit);
    public native void setMarginWidth(double width, String unit);
    public native void setMinLineHeight(double height, String unit);
    public native void setLabelWrapWidth(double width, String unit);
    public native void setFontFamily(String family);
    public native void setFontStyle(int style);
    public native void setFontSize(double size, String unit);
    public native void setTextColor(int color);
    /** The colour of scale bars and height profiles. */
    public native void setDiagramColor(int color);
    public native void setAlignment(int alignment);
    /** The rotation of polygon samples in degrees. */
    public native void setPolygonRotation(double degrees);
    public native void setTurnInstruction(String text);
    public native String turnInstruction();

    private static native void initGlobals();
    private static native long create(long frameworkRef, int style);
    private native void destroy();
    }
