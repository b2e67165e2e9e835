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

    /**
    The area reachable from the point within the limit (seconds when limitIsTime, else metres) with
    the profile (null for the current one), as a closed geometry in map coordinates; without points,
    and the code in lastError, when it cannot be made.
    */
    public Geometry range(RouteProfile profile, double x, double y, int coordType, double limit, boolean limitIsTime)
        {
        return Geometry.adopt(rangeHelper(profile, x, y, coordType, limit, limitIsTime));
        }

    /** Sets the feature info of the object under edit; 15 for null, else a result code. */
    public int editSetCurrentObjectFeatureInfo(FeatureInfo featureInfo)
        {
        if (featureInfo == null)
            return 15;
        return editSetCurrentObjectFeatureAttributeHelper(featureInfo.value);
        }

    /**
    Inserts an object of the geometry into the writable map with the handle: the id of an object to
    replace when replace is set, else 0 or the id to give it. The id of the new object goes into
    lastObjectId on success. A result code: 15 for a null geometry, 2 for a destroyed one.
    */
    public native int insertMapObject(int mapHandle, String layer, Geometry geometry, String stringAttributes, int featureInfo, long id,
                                      boolean replace);
    public native int insertPointMapObject(int mapHandle, String layer, double x, double y, int coordType, String stringAttributes,
                                           int featureInfo, long id, boolean replace);
    /** An ellipse polygon round the centre; the radii in their own coordinate type, the rotation in degrees. */
    public native int insertEllipseMapObject(int mapHandle, String layer, double centerX, double centerY, int centerCoordType, double radiusX,
                                             double radiusY, int radiusCoordType, double rotationDegrees, String stringAttributes,
                                             int featureInfo, long id, boolean replace);
    /** The polygon enclosing the geometry at the radius. */
    public native int insertEnvelopeMapObject(int mapHandle, String layer, Geometry geometry, double radius, int radiusCoordType,
                                              String stringAttributes, int featureInfo, long id, boolean replace);
    /** A point in the layer "pushpin" of the in-memory map, of the colour (a colour text) and marked with the character, unless 0. */
    public native int insertPushPin(double x, double y, int coordType, String stringAttributes, String color, int iconCharacter, long id);
    /** Deletes the objects with ids from firstId to lastId that meet the condition (empty or null for all); how many, 0 on failure. */
    public native long deleteMapObjects(int mapHandle, long firstId, long lastId, String condition);
    /** The object with the id, or null. */
    public native MapObject loadMapObject(int mapHandle, long id);
    /** Reads a GPX file's waypoints, tracks and routes into the writable map (layers "gpx/wpt", "gpx/trk", "gpx/rte"). */
    public native int readGpx(int mapHandle, String fileName);
    native long rangeHelper(RouteProfile profile, double x, double y, int coordType, double limit, boolean limitIsTime);
    /** The object editor, with points in display pixels; each returns a result code. */
    public native int editSetWritableMap(int mapHandle);
    public native int editNewLineObject(double x, double y);
    public native int editNewPolygonObject(double x, double y);
    public native int editMoveCurrentPoint(double x, double y);
    public native int editAddCurrentPoint();
    public native int editDeleteCurrentPoint();
    public native int editDeleteCurrentObject();
    /** Edits the object of the edit layer nearest the point within the radius (at least 0.5 mm). */
    public native int editSelectNearestPoint(double x, double y, double radiusInMillimetres);
    /** Moves the object under edit into the layer; the new id goes into lastObjectId on success. */
    public native int editInsertCurrentObject(String layer, long id, boolean replace);
    public native int editSetCurrentObjectStringAttribute(String key, String value);
    native int editSetCurrentObjectFeatureAttributeHelper(int featureInfo);
    /** Square metres and metres of the object under edit; 0 when there is none. */
    public native double editGetCurrentObjectArea();
    public native double editGetCurrentObjectLength();

    // Routing and navigation.

    // Traffic.

    // Finding, geocoding, heights, locale and text.

    // The recorded track.

    /** The track in degrees, one contour a segment; null when the engine is closed. */
    public Geometry track()
        {
        return Geometry.adopt(trackHelper());
        }

    /** Records the positions that navigation takes from fixes, in a new segment. */
    public native void startTracking();
    public native void endTracking();
    /** Empties the track and removes it from the map. */
    public native void deleteTrack();
    public native boolean tracking();
    /** Shows or hides the track in the in-memory map; true when that failed. */
    public native boolean displayTrack(boolean display);
    native long trackHelper();
    /** The geodesic length of the segments on WGS 84. */
    public native double trackLengthInMeters();
    /** Writes the track as GPX 1.1; a result code. */
    public native int writeTrackAsXml(String fileName);
    /** The track as GPX 1.1 text. */
    public native String writeTrackAsXmlString();
    }
