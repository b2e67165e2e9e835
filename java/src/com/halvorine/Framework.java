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

    /** File types of maps and map images. */
    public static final int FILE_TYPE_PNG = 0;
    public static final int FILE_TYPE_HVMS = 4;
    public static final int FILE_TYPE_KML = 5;
    public static final int FILE_TYPE_SQLITE = 6;
    public static final int FILE_TYPE_GPX = 8;

    /** Kinds of writable map. */
    public static final int WRITABLE_MAP_MEMORY = 0;
    public static final int WRITABLE_MAP_SQLITE = 1;

    /**
    The objects of a map that the search parameters choose (all of them for null) in the compact
    stream form that readMap takes; null on a failure, whose code lastError then gives.
    */
    public byte[] saveMap(int mapHandle, FindParam param)
        {
        return saveMapHelper(mapHandle, param);
        }

    /** Reads objects in the compact stream form into a writable map; an empty array reads nothing. */
    public int readMap(int mapHandle, byte[] bytes)
        {
        return readMapHelper(mapHandle, bytes);
        }

    /** A new size of the view in pixels; getMap's arrays must then hold width times height pixels. */
    public int resize(int width, int height)
        {
        return resizeInternal(width, height);
        }

    native int loadMapHelper(Object handler, String fileName, String key, int filePolicy);
    /** Keeps the tile files that cover the view loaded, from the sets of the TileParam, which is copied. */
    public native int loadMapsAutomatically(TileParam param);
    /** Ends automatic loading; the maps loaded so far stay. */
    public native void cancelAutomaticMapLoading();
    /** Adds a writable map (WRITABLE_MAP_...); lastMapHandle names it. */
    public native int createWritableMap(int type);
    public native int saveMap(int mapHandle, String fileName, int fileType);
    /** Reads the objects of a file into a writable map. */
    public native int readMap(int mapHandle, String fileName, int fileType);
    native byte[] saveMapHelper(int mapHandle, FindParam param);
    native int readMapHelper(int mapHandle, byte[] bytes);
    /** Draws the map and writes it as a PNG file (FILE_TYPE_PNG; other types are not written). */
    public native int writeMapImage(String fileName, int fileType, boolean palettize);
    public native boolean mapIsEmpty(int mapHandle);
    /** The main map and the in-memory map cannot be unloaded. */
    public native int unloadMap(int mapHandle);
    /** Whether the map is drawn and searched. */
    public native int enableMap(int mapHandle, boolean enable);
    public native int mapCount();
    public native int lastMapHandle();
    public native int mainMapHandle();
    public native int memoryMapHandle();
    /** What the map at a position of the data set (0 the main map, not a handle) says of itself; null beyond the last. */
    public native MapMetaData mapMetaData(int index);
    /** The main map's data-set name. */
    public native String dataSetName();
    public native String projectionAsProj4Param();

    /**
    Replaces the style sheet at the index by the file's, or when fileName is null by the UTF-8 XML
    text of the bytes.
    */
    public native int setStyleSheet(String fileName, byte[] text, int index);
    /** Adds a style sheet from the file, or when fileName is null from the UTF-8 XML text of the bytes. */
    public native int appendStyleSheet(String fileName, byte[] text);
    public native int reloadStyleSheet(int index);
    /** Removes an appended style sheet; the first cannot be removed. */
    public native int deleteStyleSheet(int index);
    native int resizeInternal(int width, int height);
    public native void enableLayer(String layer, boolean enable);
    /** The layers of all loaded maps. */
    public native String[] layerNames();
    /** The scale 1 : N of the map projection. */
    public native int setScale(double scale);
    /** The scale 1 : N at the centre of the view. */
    public native int setScaleDenominatorInView(double scale);
    public native int scale();
    public native int scaleDenominatorInView();
    /** The distance in metres on the ellipsoid between two points of a coordinate type (Geometry.DEGREES ...); NaN for a point that cannot be converted. */
    public native double distanceInMeters(double x1, double y1, double x2, double y2, int coordType);
    public native double pixelsToMeters(double pixels);
    public native double metersToPixels(double meters);

    public native int zoom(double factor);
    /** Rotates by the angle in degrees. */
    public native int rotate(double degrees);
    /** Rotates to the angle in degrees. */
    public native int setRotation(double degrees);
    /** Rotates to the angle about the point, which stays where it is. */
    public native int setRotationAt(double degrees, double x, double y, int coordType);
    /** Rotates and zooms about the point, which stays where it is. */
    public native int rotateAndZoom(double degrees, double factor, double x, double y, int coordType);
    /** Degrees, 0 up to 360. */
    public native double rotation();
    /** Moves the map by pixels. */
    public native void pan(int dx, int dy);
    /** Moves the map so that the first point comes to the second. */
    public native int panFromTo(double x1, double y1, int coordType1, double x2, double y2, int coordType2);
    public native int setViewCenterLatLong(double longitude, double latitude);
    /** Shows the rectangle with margin pixels to spare, at a scale no larger than 1 : minScale. */
    public native int setViewRect(double minX, double minY, double maxX, double maxY, int coordType, int margin, int minScale);
    public native int setViewObject(MapObject object, int margin, int minScale);
    /** Null elements are left out. */
    public native int setViewObjects(MapObject[] objects, int margin, int minScale);
    public native int setViewGeometry(Geometry geometry, int margin, int minScale);
    /** Shows the route being followed. */
    public native int setViewToRoute(int margin, int minScale);
    public native int setViewToWholeMap();
    /** The scale limits, and the area the view centre stays within: the geometry, or for null the maps' extent. */
    public native int setViewLimits(double minScale, double maxScale, Geometry area);
    /**
    The view into the array: centre x and y, then minimum x, minimum y, maximum x and maximum y,
    as far as the array reaches, in the coordinate type; left as it was on a failure.
    */
    public native void getViewDimensions(double[] values, int coordType);
    /** The extent of the loaded maps, as getViewDimensions gives the view. */
    public native void getMapExtent(double[] values, int coordType);
    public native void setPerspective(boolean on);
    public native boolean perspective();
    /** Null sets the defaults. */
    public native void setPerspectiveParam(PerspectiveParam param);
    public native PerspectiveParam perspectiveParam();
    /** Null sets the defaults. */
    public native int setViewState(ViewState state);
    public native ViewState viewState();

    // Map objects and the object editor.

    // Routing and navigation.

    // Traffic.

    // Finding, geocoding, heights, locale and text.

    // The recorded track.
    }
