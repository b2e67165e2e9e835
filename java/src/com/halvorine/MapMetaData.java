package com.halvorine;

/** What a loaded map says of itself. */
public class MapMetaData
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    public int fileVersionMajor;
    public int fileVersionMinor;
    public int halvorineVersionMajor;
    public int halvorineVersionMinor;
    public int halvorineBuild;
    public String dataSetName;
    public String copyright;
    public String projectionName;
    public String projectionParameters;
    public String[] layers;
    public int pointFormat;
    public Rect extentInMapCoords;
    public Rect extentInDegrees;
    public int routeTableType;
    public boolean routeDataHasGradients;
    public boolean largeFile;
    public boolean drivingSideKnown;
    public boolean driveOnLeft;

    private static native void initGlobals();
    }
