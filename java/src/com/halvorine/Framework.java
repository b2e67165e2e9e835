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
    /**
    What the style sheets compile with but is likely a mistake (an attribute no element reads, a
    colour that does not parse), one line each as "sheet.xml:3:2: warning: ..."; the map is drawn
    as before.
    */
    public native String[] styleSheetWarnings();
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
    /** Router types: the map's choice, A*, turn-expanded, contraction hierarchy, with hub labels, online service. */
    public static final int ROUTER_DEFAULT = 0;
    public static final int ROUTER_A_STAR = 1;
    public static final int ROUTER_TURN_EXPANDED = 2;
    public static final int ROUTER_CONTRACTION_HIERARCHY = 3;
    public static final int ROUTER_HUB_LABELS = 4;
    public static final int ROUTER_ONLINE = 5;

    /** Navigation states. */
    public static final int NAVIGATION_NO_ROUTE = 0;
    public static final int NAVIGATION_NO_POSITION = 1;
    public static final int NAVIGATION_ON_ROUTE = 2;
    public static final int NAVIGATION_OFF_ROUTE = 3;
    public static final int NAVIGATION_RE_ROUTING = 4;
    public static final int NAVIGATION_RE_ROUTE_DONE = 5;
    public static final int NAVIGATION_TURN_ROUND = 6;
    public static final int NAVIGATION_ARRIVED = 7;
    public static final int NAVIGATION_DEPARTURE = 8;

    /** Bits of the validity of a position fix given to navigate. */
    public static final int FIX_TIME_VALID = 1;
    public static final int FIX_POSITION_VALID = 2;
    public static final int FIX_SPEED_VALID = 4;
    public static final int FIX_COURSE_VALID = 8;

    /** File types of routes: route XML and GPX. */
    public static final int FILE_ROUTE_XML = 7;
    public static final int FILE_GPX = 8;

    /** Bits of the follow mode: the view follows the position, the heading, the speed. */
    public static final int FOLLOW_POSITION = 1;
    public static final int FOLLOW_HEADING = 2;
    public static final int FOLLOW_SPEED = 4;

    public int preferredRouterType()
        {
        return preferredRouterTypeHelper();
        }

    /** The type of the router in use; 0 before the routing data is read. */
    public int actualRouterType()
        {
        return actualRouterTypeHelper();
        }

    /**
    The times and distances between each start point and each end point (interleaved x, y pairs
    in the coordinate type); null on failure, with the code in lastError().
    */
    public TimeAndDistanceMatrix timeAndDistanceMatrix(double[] from, double[] to, int coordType)
        {
        long ref = timeAndDistanceMatrixHelper(from, to, coordType);
        return ref != 0 ? new TimeAndDistanceMatrix(ref) : null;
        }

    /**
    Whether every point (interleaved x, y pairs) can reach every other; groups, when not null,
    receives the router's group of each point, as far as it reaches. The code is in lastError().
    */
    public boolean mutuallyAccessible(double[] points, int coordType, int[] groups)
        {
        return mutuallyAccessibleHelper(points, coordType, groups);
        }

    /** The route through the points in order; null when none was made, with the code in lastError(). */
    public Route createRoute(RouteProfile profile, RoutePoint[] points, int coordType)
        {
        return routeOf(createRouteHelper(false, profile, points, coordType, false, false, 0));
        }

    /**
    The route through the points in the order of least cost, keeping the first and the last point
    where fixed; null when none was made, with the code in lastError().
    */
    public Route createBestRoute(RouteProfile profile, RoutePoint[] points, int coordType, boolean startFixed, boolean endFixed,
                                 int iterations)
        {
        return routeOf(createRouteHelper(true, profile, points, coordType, startFixed, endFixed, iterations));
        }

    /**
    Queues the route on the router's thread, where the handler receives it; override drops the
    routes queued before. The code says whether it was queued.
    */
    public int createRouteAsync(RouteHandler handler, RouteProfile profile, RoutePoint[] points, int coordType, boolean override)
        {
        return createRouteAsyncHelper(handler, false, profile, points, coordType, false, false, 0, override);
        }

    public int createBestRouteAsync(RouteHandler handler, RouteProfile profile, RoutePoint[] points, int coordType, boolean startFixed,
                                    boolean endFixed, int iterations, boolean override)
        {
        return createRouteAsyncHelper(handler, true, profile, points, coordType, startFixed, endFixed, iterations, override);
        }

    /** The route of route XML or GPX, given as text (starting with "<") or as a file name; null with the code in lastError(). */
    public Route createRouteFromXml(RouteProfile profile, String text)
        {
        return routeOf(createRouteFromXmlHelper(profile, text));
        }

    /** A copy of the route in use, sharing it; null when there is none. */
    public Route route()
        {
        long ref = copyRoute();
        return ref != 0 ? new Route(ref) : null;
        }

    public int navigationState()
        {
        return navigationStateHelper();
        }

    /** The Route a handle stands for, or null when it holds none (the handle is freed then). */
    private Route routeOf(long ref)
        {
        if (ref == 0)
            return null;
        Route route = new Route(ref);
        if (lastError != 0)
            {
            route.close();
            return null;
            }
        return route;
        }

    public native void setPreferredRouterType(int type);
    native int preferredRouterTypeHelper();
    native int actualRouterTypeHelper();
    native long timeAndDistanceMatrixHelper(double[] from, double[] to, int coordType);
    native boolean mutuallyAccessibleHelper(double[] points, int coordType, int[] groups);
    native long createRouteHelper(boolean bestOrder, RouteProfile profile, RoutePoint[] points, int coordType, boolean startFixed,
                                  boolean endFixed, int iterations);
    native int createRouteAsyncHelper(Object handler, boolean bestOrder, RouteProfile profile, RoutePoint[] points, int coordType,
                                      boolean startFixed, boolean endFixed, int iterations, boolean override);
    native long createRouteFromXmlHelper(RouteProfile profile, String text);
    /** Null sets the car profile. */
    public native int setRouteProfile(RouteProfile profile);
    public native int setRouteProfileType(int type);
    public native RouteProfile routeProfile();
    public native int builtInRouteProfileCount();
    /** Null for an index without a profile. */
    public native RouteProfile builtInRouteProfile(int index);
    public native int setBuiltInRouteProfile(int index);
    public native int displayRoute(boolean show);
    public native int displayRouteChoices(Route[] routes);
    /** Makes the route of route XML or GPX (text or file name) the route in use. */
    public native int readRouteFromXml(String text);
    public native int useRoute(Route route);
    native long copyRoute();
    public native String routeInstructions(Route route);
    public native int reverseRoute();
    public native int deleteRoute();
    /** Writes the route as GPX (FILE_GPX) or route XML. */
    public native int writeRouteAsXml(Route route, String fileName, int fileType);
    /** The route as GPX (FILE_GPX) or route XML; null when it cannot be written. */
    public native String writeRouteAsXmlString(Route route, int fileType);
    /** Follows a new route through the points; deferred, the route is made at the first fix. */
    public native int startNavigation(RoutePoint[] points, int coordType, boolean deferred);
    public native void endNavigation();
    public native void enableNavigation(boolean enable);
    public native boolean navigationEnabled();
    public native int loadNavigationData();
    /** A position fix: validity bits (FIX_...), time in seconds, longitude and latitude, km/h, course and height. */
    public native int navigate(int validity, double time, double x, double y, double speed, double course, double height);
    native int navigationStateHelper();
    public native String voiceInstruction();
    /** Fill the turn and return its distance in metres; a null turn gives 0 with 15 in lastError(). */
    public native double firstTurn(Turn turn);
    public native double secondTurn(Turn turn);
    public native double continuationTurn(Turn turn);
    public native double distanceToDestination();
    public native double estimatedTimeToDestination();
    public native void setNavigatorMinimumFixDistance(int metres);
    public native void setNavigatorTimeTolerance(int seconds);
    public native void setNavigatorDistanceTolerance(int metres);
    /** Writes x and y of the last position into the first two elements. */
    public native int getNavigationPosition(double[] point, int coordType);
    public native int setFollowMode(int mode);
    public native int followMode();
    public native int setFollowScale(double scale1, double scale2, double scale3, double scale4);
    public native void setVehiclePosOffset(double x, double y);
    /** The warning's id, 0 when it could not be set. */
    public native int setNearbyObjectWarning(int id, String layer, String condition, double maxDistance, int maxObjectCount);
    public native int setVehicleTypeWarning(double maxDistance, int maxObjectCount);
    public native boolean deleteNearbyObjectWarning(int id);
    public native boolean clearNearbyObjectWarnings();
    /** Null when there are none. */
    public native MapObject[] copyNearbyObjects();
    /** The road nearest the point into info (which may be null); the nearest point is in map coordinates. */
    public native int findNearestRoad(NearestRoadInfo info, double x, double y, int coordType, double heading, boolean displayPosition);
    /** The position in degrees shown on the nearest road; a heading outside 0 ... 360 is ignored. */
    public native int displayPositionOnNearestRoad(double x, double y, double heading, NearestRoadInfo info);

    // Traffic.
    /**
    The speed limit in km/h (0 closes the roads) inside the closed polygon for the vehicle types (0:
    motor vehicles): a new event for id 0, else the event of that id replaced. The event's id is
    then lastObjectId().
    */
    public native int addPolygonSpeedLimit(long id, Geometry polygon, double speed, int vehicleTypes);
    public native int deleteTrafficEvent(long id);
    public native int clearTrafficInfo();
    public native void enableTrafficInfo(boolean enable);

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
