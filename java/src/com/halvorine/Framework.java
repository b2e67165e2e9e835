package com.halvorine;

/**
The engine: a map, a style sheet, a view and the bitmap the view is drawn into. Pixels reach Java
as int values 0xAABBGGRR (red in the low byte), with premultiplied alpha.
*/
public class Framework implements AutoCloseable
    {
    static
        {
        NativeLibrary.load();
        initGlobals();
        }

    /** File policies of map files. */
    public static final int FILE_POLICY_DEFAULT = 0;

    long frameworkRef;
    long lastObjectId;
    int lastError;

    /** Made by the natives' tests, which create it themselves. */
    Framework()
        {
        }

    /** A Framework for the map file, style sheet and font (null or empty for the built-in one), with a view of the size. */
    public Framework(String mapFileName, String key, String styleSheetFileName, String fontFileName, int viewWidth, int viewHeight)
        {
        int code = create(mapFileName, key, styleSheetFileName, fontFileName, viewWidth, viewHeight);
        if (code != 0)
            throw new HalvorineException(code, "creating a Framework");
        }

    public Framework(FrameworkParam param, int filePolicy)
        {
        if (param == null)
            throw new IllegalArgumentException("no FrameworkParam");
        int code = createWithParam(param, filePolicy);
        if (code != 0)
            throw new HalvorineException(code, "creating a Framework");
        }

    /** Frees the engine; the object cannot be used afterwards. Calling it again does nothing. */
    @Override
    public synchronized void close()
        {
        if (frameworkRef != 0)
            {
            destroy();
            frameworkRef = 0;
            }
        }

    /** The code of the last native that returned an object. */
    public int lastError()
        {
        return lastError;
        }

    /** The id of the last map object made. */
    public long lastObjectId()
        {
        return lastObjectId;
        }

    /** Draws the map if anything changed and copies it into the array, as far as it reaches; the result code. */
    public int getMap(int[] pixels)
        {
        if (pixels == null)
            return 15;
        return getMapInternal(pixels);
        }

    /** A tile of the map's tile pyramid, tileSize pixels square, into the array; the result code. */
    public int getTile(int[] pixels, int tileSize, int zoom, int x, int y)
        {
        if (pixels == null)
            return 15;
        return getTileInternal(pixels, tileSize, zoom, x, y);
        }

    /** Loads a map file; the result code. */
    public int loadMap(String fileName, String key)
        {
        return loadMapHelper(null, fileName, key, 0);
        }

    /** Queues the load of a map file; the handler is told, on the loader's thread, how it ended. The code says whether it was queued. */
    public int loadMapAsync(MapLoadHandler handler, String fileName, String key, int filePolicy)
        {
        if (handler == null)
            return 15;
        return loadMapHelper(handler, fileName, key, filePolicy);
        }

    /** The main map's copyright text as the copyright notice, or the text given. */
    public void setCopyrightNotice(String text)
        {
        setCopyrightNoticeHelper(text, false);
        }

    public void setCopyrightNotice()
        {
        setCopyrightNoticeHelper(null, true);
        }

    private static native void initGlobals();
    native int create(String mapFileName, String key, String styleSheetFileName, String fontFileName, int viewWidth, int viewHeight);
    native int createWithParam(FrameworkParam param, int filePolicy);
    private native void destroy();

    // Configuration.
    public native int configure(String configFileName);
    public native int setProviderParam(String key, String value);
    /** The body of the reply, whatever its status: a GET for an empty body, else a POST of it. */
    public static native String readFromUrl(String url, String body);
    /** A colour text (a name, "#" hex forms, blends) as 0xAABBGGRR. */
    public static native int color(String text);
    public native int loadFont(String fontFileName);
    public native int loadIcon(String fileName, String id, int hotSpotX, int hotSpotY, int labelX, int labelY);
    public native void unloadIcon(String id);
    public native void setResolutionDpi(double dpi);
    public native double resolutionDpi();
    public native void setNavigatorParam(NavigatorParam param);
    public native NavigatorParam navigatorParam();
    public native void setLocationMatchParam(LocationMatchParam param);
    public native LocationMatchParam locationMatchParam();

    // Drawing options: each setter returns the setting before.
    public native boolean setDraw3DBuildings(boolean draw);
    public native boolean draw3DBuildings();
    public native boolean setAnimateTransitions(boolean animate);
    public native boolean animateTransitions();
    public native double setLabelFPS(double fps);
    public native double labelFPS();
    public native boolean setFixedLabels(boolean fixed);
    public native boolean fixedLabels();
    public native double setLabelUpAngle(double degrees);
    public native double labelUpAngle();
    public native boolean clipBackgroundToMapBounds(boolean clip);
    public native int setTileOverSizeZoomLevels(int levels);

    // Bitmaps.
    native int getMapInternal(int[] pixels);
    native int getTileInternal(int[] pixels, int tileSize, int zoom, int x, int y);
    public static native int bitmapWidth(long bitmap);
    public static native int bitmapHeight(long bitmap);
    /** The bitmap's bytes, four a pixel in the order red, green, blue, alpha. */
    public static native byte[] bitmapData(long bitmap);
    public static native void destroyBitmap(long bitmap);

    // Notices.
    public native String copyright();
    native void setCopyrightNoticeHelper(String text, boolean mapCopyright);
    public native int setLegend(NoticePosition position, Legend legend);
    public native int setScaleBar(NoticePosition position, Legend legend);
    public native int setTurnInstructions(NoticePosition position, Legend legend, boolean abbreviate);
    public native void enableLegend(boolean enable);
    public native void enableScaleBar(boolean enable);
    public native void enableTurnInstructions(boolean enable);
    public native void setTurnInstructionText(String text);
    public native String turnInstructionText();
    public native void drawNoticesAutomatically(boolean automatic);
    public native boolean hasNotices();

    // Maps and the view.
    native int loadMapHelper(Object handler, String fileName, String key, int filePolicy);
    public native int setViewCenterLatLong(double longitude, double latitude);
    /** The scale 1 : N at the centre of the view. */
    public native int setScaleDenominatorInView(double scale);
    /** Null sets the defaults. */
    public native int setViewState(ViewState state);
    public native ViewState viewState();

    // Map objects and the object editor.

    // Routing and navigation.

    // Traffic.

    // Finding, geocoding, heights, locale and text.

    /** Letter cases of setCase. */
    public static final int CASE_UNCHANGED = 0;
    public static final int CASE_LOWER = 1;
    public static final int CASE_UPPER = 2;
    public static final int CASE_TITLE = 3;

    /** The height where none is known. Coordinate types are those of Geometry. */
    public static final double UNKNOWN_HEIGHT = -32768;

    /** Inserts a copy of the object into the writable map; its new id in lastObjectId. */
    public native int insertCopyOfMapObject(int mapHandle, String layer, MapObject object, double envelopeRadius, int radiusCoordType, long id,
                                            boolean replace);
    /** A null value removes the variable; a null name does nothing. */
    public native void setStyleSheetVariable(String name, String value);
    /** Each setter returns the setting before. */
    public native boolean setNightMode(boolean on);
    public native boolean nightMode();
    /** 0xAABBGGRR. */
    public native int setNightModeColor(int color);
    public native int nightModeColor();
    public native boolean setMonochrome(boolean on);
    public native boolean monochrome();
    /** Null or empty clears the blend styles; returns the set before. */
    public native BlendStyle[] setBlendStyle(BlendStyle[] styles);
    public native BlendStyle[] blendStyleSet();

    /** Converts the x, y pairs in place (an odd last value stays); the result code. */
    public native int convertCoords(double[] coords, int fromCoordType, int toCoordType);
    /** Converts every point of the geometry, or none on a failure; the result code. */
    public native int convertGeometryCoords(Geometry geometry, int toCoordType);
    /** The area in square metres, or the length in metres, of the whole geometry or of one contour, on WGS 84; the code in lastError. */
    public native double geometryAreaOrLength(Geometry geometry, boolean area, boolean oneContour, int contourIndex);

    /** The objects found, which the caller owns; null for none, with the code in lastError (0 when nothing was found). */
    public native MapObject[] find(FindParam param);
    public native MapObjectGroup[] findGroups(FindParam param);
    /** The objects drawn within the radius in pixels of the display point. */
    public native MapObject[] findInDisplay(int maxObjectCount, double x, double y, double radius);
    /** The objects of the layers (names separated by spaces or commas) in the rectangle. */
    public native MapObject[] findInLayer(int maxObjectCount, String layers, double minX, double minY, double maxX, double maxY, int coordType);
    public native MapObject[] findAddress(int maxObjectCount, Address address, boolean fuzzy);
    /** The polygons the path meets; a null param searches everything. */
    public native MapObject[] findPolygonsContainingPath(Geometry path, FindParam param);
    /** The points inside the path. */
    public native MapObject[] findPointsInPath(Geometry path, FindParam param);
    /**
    Queues the search on the engine's finder thread, which calls the handler there with what it
    found (null for nothing); override drops the searches still waiting. The code says whether the
    search was queued. The finder searches the maps loaded at its first search.
    */
    public native int findAsync(FindHandler handler, FindParam param, boolean override);
    public native int findAsyncGroups(FindGroupHandler handler, FindParam param, boolean override);
    public native int findAddressAsync(FindHandler handler, int maxObjectCount, Address address, boolean fuzzy, boolean override);
    /** The full address of the point into the object, whatever the code; the result code. */
    public native int getAddress(Address address, double x, double y, int coordType);
    /** The point in degrees and its address on one line; empty when it cannot be found. */
    public native String geoCodeSummary(double x, double y, int coordType);

    /** The terrain height in metres, UNKNOWN_HEIGHT where none is known; the code in lastError. */
    public native double height(double x, double y, int coordType);
    /** The heights in whole metres (cut towards 0) at the points of the shortest of the arrays; the result code. */
    public native int heights(double[] x, double[] y, int[] heights, int coordType);
    /** The heights along the route every spacing metres and at its end; null for a null route or on a failure. */
    public native HeightProfilePoint[] heightProfile(Route route, double spacing);

    /** The locale ("en", "de-DE"; null for none) of labels and instructions. */
    public native void setLocale(String locale);
    public native String locale();
    public native void setMetricUnits(boolean metric);
    public native boolean metricUnits();
    /** The text in the letter case (CASE_...). */
    public native String setCase(String text, int letterCase);
    public native String distanceToString(double metres, boolean abbreviate);
    public native String timeToString(double seconds);

    // The recorded track.
    }
