// The application's entry to the engine: the framework, which owns an engine, a data set, a view
// of it and the bitmap the view is drawn into, and through which an application loads maps and
// style sheets, moves the view, converts and measures, and puts its own objects on the map.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/sax.h"
#include "core/string.h"
#include "framework/framework_observer.h"
#include "geometry/geometry.h"
#include "geometry/point.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/color.h"
#include "mapdata/dataset/auto_map_loader.h"
#include "mapdata/dataset/map_change.h"
#include "mapdata/dataset/map_database_array.h"
#include "mapdata/dataset/tile_param.h"
#include "mapdata/feature_info.h"
#include "navigation/navigator.h"
#include "routing/route_param.h"
#include "routing/route_profile.h"
#include "style/style_sheet_report.h"

namespace HalvorineCore {

class Address;
class Bitmap;
class BitmapView;
class BlendStyleSet;
class CAsyncFinder;
class CEngine;
class CMap;
class CMapDrawParam;
class CMapObjectEditor;
class CMapStore;
class CMapStyle;
class CPerspectiveGraphicsContext;
class CTileServer;
class FindParam;
class Font;
class FontSpec;
class FrameworkEngine;
class FrameworkGraphics;
class FrameworkMapDataSet;
class GraphicsContext;
class LRPoint;
class LocationRef;
class TrafficEvent;
class TrafficInfo;
class HeightProfilePoint;
class InputStream;
class Legend;
class MapMetaData;
class MLabelHandler;
class MapObject;
class MapObjectGroup;
class MapTransform;
class NearestRoadInfo;
class NoticePosition;
class PerspectiveParam;
class PositionedBitmap;
class StyleSheetData;
class TileBitmapParam;
class TimeAndDistanceMatrix;
class Transform3D;
class ViewState;
class WritableCoordSet;
enum class CoordType: int32_t;
enum class FilePolicy;
enum class FileType: int32_t;
enum class LetterCase;
enum class MapObjectType: int32_t;
enum class NoticeAnchor: uint32_t;
enum class RouterType: int32_t;
enum class TLegendType: int32_t;
enum class WritableMapType;

/** What replacing the traffic information by a DATEX II document came to. */
class TrafficUpdateResult
    {
    public:
    /** 0 on success; the document's events added before a failure stay. */
    Result result = KErrorNone;
    /** The events the document yielded. */
    uint32_t eventCount = 0;
    /** The events that became traffic information. */
    uint32_t addedCount = 0;
    };

/** How the view follows the vehicle while navigating: a set of Framework::KFollow... bits. */
using FollowMode = uint32_t;

/**
The framework: the one object through which an application loads maps, style sheets and fonts,
sets the view, draws, searches and routes.

It is made by New (or Copy) and used by one thread at a time, with two exceptions: the data set
reports changes that its background loader commits on the loader's thread (HandleMapChange), and
CancelDrawing may come from anywhere. A change reported on another thread only marks the picture
out of date and tells the observers; what it means for the state the framework's own thread uses
(the navigator, the route profiles of the routing data, the pan limits) is left for that thread,
which takes it up at its next drawing or navigation call. Work on another thread uses a Copy.

Operations that return a Result catch every failure at this boundary: a thrown Result gives its
code, exhausted memory 2 and anything else 1; 0 means success. Every operation that changes what
the picture shows calls ClearMapDrawn, so that the next MapBitmap draws it again, and then tells
the observers what kind of change happened; MapBitmap draws only when something has done so
since it last drew. Every file name the framework takes is a file designation: besides a plain
name, ":N" names the open file descriptor N and "name,offset,length" a slice of a file, so names
from untrusted sources must not be passed through.
*/
class Framework: public MNavigatorObserver, public MMapChangeObserver, public MAutoMapLoaderHost
    {
    public:
    /** The creation parameters. */
    class Param
        {
        public:
        /** The main map: a file designation or an address; required unless a data set is given. */
        String mapFileName;
        /** The style sheet's file, used when not empty. */
        String styleSheetFileName;
        /** The style sheet's XML (UTF-8), used when there is no file name. */
        std::string styleSheetText;
        /** Empty for the built-in font. */
        String fontFileName;
        int32_t viewWidth = 256;
        int32_t viewHeight = 256;
        /** The map file's key; empty for none. */
        std::string key;
        FilePolicy filePolicy {};
        };

    /** The handles of the first two databases, whatever is loaded. */
    static constexpr uint32_t KMainMapHandle = 0x10000;
    static constexpr uint32_t KMemoryMapHandle = 0x10001;

    // Creation, copying and destruction (framework.cpp).

    /** With nothing made: New and Copy complete it. */
    Framework();
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;
    /**
    Tells the observers, cuts the data set off, stops the navigator (so that nothing of it calls
    back here any more) and parks it, then releases everything else.
    */
    ~Framework() override;

    /** A Param with the map, style sheet and font file names, size and key (null for none). */
    static std::unique_ptr<Framework> New(Result& aResult, const String& aMapFileName, const String& aStyleSheetFileName,
                                          const String& aFontFileName, int aWidth, int aHeight, const std::string* aKey);
    /** A new framework with its own engine and data set; null with the failure in aResult. */
    static std::unique_ptr<Framework> New(Result& aResult, const Param& aParam);
    /**
    Fetches a URL: a GET for an empty aBody, else a POST of it, both with the header "Accept:
    application/octet-stream". Blocks until the reply is complete; aStatus receives its HTTP
    status, or a negative code when the transfer failed (-1 when it could not start), and the body
    is returned as it came, whatever the status.
    */
    static std::string ReadFromUrl(const std::string& aUrl, const std::string& aBody, int& aStatus);

    // The map server (framework_map_server.cpp): a server program passes each request of the
    // map-server protocol here and sends back the reply, which this framework's main map answers.

    /**
    The reply to a map-server request: aQuery is the text after the "?" of the request's URL, aBody
    its body (empty for a GET). The reply is always one of the protocol's two frames (online/
    map_server_reply.h): a success holding the payload, or an error holding a result code and a
    message. Never throws.
    */
    std::string HandleQuery(const std::string& aQuery, const std::string& aBody);

    /**
    An independent framework for another thread: its own engine (with copies of the fonts when
    aCopyFonts), a data set of thread-safe copies of the databases (which read their search
    indexes when aLoadSearchIndexes), the same style sheets, variables and colour modes, the same
    view size and resolution, and the same notices and run-time icons (shared, not copied). The
    view starts at its default position. Null with the failure in aResult.
    */
    std::unique_ptr<Framework> Copy(Result& aResult, bool aLoadSearchIndexes, bool aCopyFonts) const;

    uint32_t MainMapHandle() const { return KMainMapHandle; }
    uint32_t MemoryMapHandle() const { return KMemoryMapHandle; }
    /** Makes the route profiles of the routing data again if they are out of date. */
    void CreateBuiltInRouteProfileArray();

    // Drawing (framework_draw.cpp).

    /**
    The bitmap the map is drawn into, drawn first if anything has changed since the last drawing;
    aRedrawn, when not null, receives whether this call drew. The bitmap belongs to the framework
    and lasts until the view is resized or the framework destroyed. Null with the failure in
    aResult; the next call then draws again.
    */
    const BitmapView* MapBitmap(Result& aResult, bool* aRedrawn = nullptr);
    /**
    Draws the map if need be and writes it to the file as PNG (a palette image when aPalette); 7
    for any other type. A file that cannot be written whole leaves the old one of that name.
    */
    Result WriteMapImage(const String& aFileName, FileType aFileType, bool aPalette = false);

    // Fonts, resolution, observers and navigation (framework_observers.cpp).

    /** Adds a font to the engine; the style is compiled again with it. */
    Result LoadFont(const String& aFileName);
    /** The same from bytes, copied unless aCopyData is false (then they must outlive the framework). */
    Result LoadFont(const uint8_t* aData, uint32_t aLength, bool aCopyData);
    Result SetResolutionDpi(double aDpi);
    double ResolutionDpi() const override;
    /** Adds a live observer not yet added; expired and empty pointers are ignored. */
    void AddObserver(std::weak_ptr<MFrameworkObserver> aObserver);
    /** Removes the observer, and every expired entry with it. */
    void RemoveObserver(std::weak_ptr<MFrameworkObserver> aObserver);
    void DeleteNullObservers();
    /** Whether a route is being followed: a navigator with a route, and navigation enabled. */
    bool Navigating() const;
    /** Clears the turns, disables navigation and sets the state to no route; the navigator keeps its route. */
    void EndNavigation();
    /**
    What a navigator of this framework is to report to: it hands the reports to the framework's
    own OnRoute, OnRouteAsync, OnTurn and OnState.
    */
    MNavigatorObserver& NavigatorObserver() { return m_navigator_reports; }

    // The navigator, the router and route profiles (framework_routing_profiles.cpp). Every
    // routing and navigation call makes the navigator first; queries make none and answer 0.

    /**
    Makes the navigator unless there is one: it searches this framework's map and routes, on its
    route server's worker, over the map of a copy of this framework made for it, with the
    preferred router, the navigator parameters, the route profile, the locale and the units.
    Throws the failure to make the copy.
    */
    void CreateNavigator();
    /** Deletes the navigator (and its route) when the type differs from the one in use. */
    void SetPreferredRouterType(RouterType aType);
    RouterType PreferredRouterType() const { return m_preferred_router_type; }
    /** The type of the navigator's router; 0 without a navigator or before the routing data is read. */
    RouterType ActualRouterType() const;
    /**
    Routes with the profile from now on, and sets the style-sheet variable ROUTE_PROFILE to its
    name. KErrorUnimplemented, changing nothing, when the routing data has profiles of its own.
    */
    Result SetRouteProfile(const HalvorineCore::RouteProfile& aProfile);
    Result SetRouteProfileType(RouteProfileType aType);
    const HalvorineCore::RouteProfile& RouteProfile() const { return m_route_profile; }
    /** The profiles stored with the routing data; none when it takes any profile. */
    uint32_t BuiltInRouteProfileCount();
    /** Null beyond the count. */
    const HalvorineCore::RouteProfile* BuiltInRouteProfile(uint32_t aIndex);
    /** Routes with a stored profile from now on; KErrorInvalidParameter beyond the count. */
    Result SetBuiltInRouteProfile(uint32_t aIndex);
    uint32_t BuiltInRouteProfileIndex() const;
    /** Reads the routing data now, on the route server's worker, rather than at the first route. */
    Result LoadNavigationData();
    bool NavigationDataHasGradients() const;
    /** Search steps of the last route calculation. */
    int32_t RouteCalculationCost() const;

    // Routes (framework_routing.cpp): the routes come back to the caller, leaving the route in
    // use alone. Route points in any coordinate type are matched with their own matching values,
    // where not 0, and else with the framework's, normalised.

    /**
    The points in map coordinates, rounded, with headings brought into [0, 360) and their
    matching values filled in. Throws a failure to convert.
    */
    std::vector<RoutePointInternal> CreateRoutePointArray(const RouteCoordSet& aPoints) const;
    /** The route through the points in order; null with the failure in aResult. */
    std::unique_ptr<HalvorineCore::Route> CreateRoute(Result& aResult, const HalvorineCore::RouteProfile& aProfile,
                                                      const RouteCoordSet& aPoints);
    std::unique_ptr<HalvorineCore::Route> CreateRoute(Result& aResult, const HalvorineCore::RouteProfile& aProfile,
                                                      const CoordSet& aPoints, CoordType aType);
    /** The route through the points in the order of least cost, keeping the first and last where fixed. */
    std::unique_ptr<HalvorineCore::Route> CreateBestRoute(Result& aResult, const HalvorineCore::RouteProfile& aProfile,
                                                          const RouteCoordSet& aPoints, bool aStartFixed, bool aEndFixed,
                                                          uint32_t aIterations);
    std::unique_ptr<HalvorineCore::Route> CreateBestRoute(Result& aResult, const HalvorineCore::RouteProfile& aProfile,
                                                          const CoordSet& aPoints, CoordType aType, bool aStartFixed, bool aEndFixed,
                                                          uint32_t aIterations);
    /**
    Queues the route on the route server's worker, which calls aCallback there with the result
    and the route (null on failure). aOverride drops the routes queued this way before. The
    result tells only whether the route was queued; when it was not, aCallback is not called.
    */
    Result CreateRouteAsync(std::function<void(Result, std::unique_ptr<HalvorineCore::Route>)> aCallback,
                            const HalvorineCore::RouteProfile& aProfile, const RouteCoordSet& aPoints, bool aOverride);
    Result CreateBestRouteAsync(std::function<void(Result, std::unique_ptr<HalvorineCore::Route>)> aCallback,
                                const HalvorineCore::RouteProfile& aProfile, const RouteCoordSet& aPoints, bool aStartFixed, bool aEndFixed,
                                uint32_t aIterations, bool aOverride);
    /** The route of route XML or GPX given as text (starting with "<") or as a file name. */
    std::unique_ptr<HalvorineCore::Route> CreateRouteFromXml(Result& aResult, const HalvorineCore::RouteProfile& aProfile,
                                                             const String& aText);
    /** The route's instructions in the framework's language and units. */
    String RouteInstructions(const HalvorineCore::Route& aRoute) const;
    /**
    The area reachable from the point within aLimit, seconds when aLimitIsTime and else metres,
    with the navigator's profile when aProfile is null: a closed geometry in map coordinates.
    */
    Geometry Range(Result& aResult, const HalvorineCore::RouteProfile* aProfile, double aX, double aY, CoordType aType, double aLimit,
                   bool aLimitIsTime);
    /** Times and distances from every point of aFrom to every point of aTo; empty on failure. */
    HalvorineCore::TimeAndDistanceMatrix TimeAndDistanceMatrix(Result& aResult, const std::vector<Point2<double>>& aFrom,
                                                               const std::vector<Point2<double>>& aTo, CoordType aType,
                                                               std::function<void(double, double)>* aProgress);
    /** Whether every point can reach every other; aGroups, when given, gets the router's group of each point. */
    bool MutuallyAccessible(Result& aResult, const std::vector<Point2<double>>& aPoints, CoordType aType, std::vector<uint32_t>* aGroups);
    /** What the last route or matrix made synchronously cost. */
    HalvorineCore::RouteCreationData RouteCreationData() const { return m_route_creation_data; }

    // The route on the map (framework_route_display.cpp): the route in use, its route points, the
    // vehicle and route choices are objects of the in-memory map in layers "route" and "route/...",
    // drawn as the style sheet says. Positions in map coordinates.

    /**
    Deletes every route object, then with aDisplay shows the navigator's route (none without one):
    its start, end and waypoints, and the route as a line and a band about it.
    */
    Result DisplayRoute(bool aDisplay);
    /** Shows a route made on the navigator's worker since the last display; 0 and nothing done when there is none. */
    Result DisplayNewRoute();
    /** Deletes every object of the layers "route" and "route/..."; a failure is thrown. */
    void DeleteRouteObjects();
    /**
    Shows the route split at the point of it nearest aPosition into the part travelled and the
    part ahead (the whole route ahead without a position), each as a line and a band, replacing
    the objects shown before. Nothing without a route. A failure is thrown.
    */
    void InsertRouteObjects(const Point* aPosition);
    /**
    Inserts the path as a line and a band 10 m about it with the route attributes ("_route:time",
    "_route:distance", "_route:profile_number", "_route:profile_name", "_route:shortest",
    "_route:travelled"), replacing the objects with the ids given (0: new ones); the ids come
    back. A failure is thrown.
    */
    void InsertRouteObject(const MPath& aPath, const MString& aLayer, const HalvorineCore::RouteProfile& aProfile, int aNumber, double aTime,
                           double aDistance, bool aTravelled, uint64_t& aLineId, uint64_t& aEnvelopeId);
    /**
    Forgets the route in use and shows the routes as choices, numbered by their index. 15 for a
    null route, those before it staying shown.
    */
    Result DisplayRouteChoices(const std::vector<std::shared_ptr<HalvorineCore::Route>>& aRoutes);
    /**
    Shows the vehicle at the position and its direction as a line along the vector; a vector of
    (0, 0) keeps the direction shown before. A failure is thrown.
    */
    void SetRoutePositionAndVector(const Point& aPosition, const Point& aVector);
    /**
    Follows the route from now on: it becomes the navigator's route, its profile the current one,
    and it is shown; navigation is enabled. 15 for null or a route without segments,
    KErrorRouteOutsideMap, changing nothing, for one that leaves the loaded maps.
    */
    Result UseRoute(std::shared_ptr<HalvorineCore::Route> aRoute);
    /** UseRoute of the route of route XML or GPX, given as the document (starting with "<") or a file name. */
    Result ReadRouteFromXml(const String& aText);
    /** Writes the route as route XML (type 7) or GPX (type 8); 7 for any other type, before the file is touched. */
    Result WriteRouteAsXml(const HalvorineCore::Route& aRoute, const String& aFileName, FileType aType) const;
    /** The same into aText (UTF-8), which is empty on a failure. */
    Result WriteRouteAsXmlString(const HalvorineCore::Route& aRoute, std::string& aText, FileType aType) const;
    /** Routes again through the route points in reverse order and shows the route; KErrorNoRoute without a navigator. */
    Result ReverseRoute();
    /** Forgets the route and its points and removes the route objects. */
    Result DeleteRoute();

    // Navigation (framework_navigation.cpp): the navigator follows the fixes given along the route
    // in use; the framework keeps copies of its turns and state, shows the route and the vehicle,
    // keeps the view on the vehicle and passes every report on to its own observers.

    /** The bits of FollowMode: what the view does at each fix. */
    static constexpr HalvorineCore::FollowMode KFollowPosition = 1;
    static constexpr HalvorineCore::FollowMode KFollowHeading = 2;
    static constexpr HalvorineCore::FollowMode KFollowSpeed = 4;

    /**
    Follows a new route through the points, made at once and shown; the turns are cleared and
    navigation enabled first, whatever comes of it.
    */
    Result StartNavigation(const RouteCoordSet& aPoints);
    /** The same through points with the framework's matching values and no headings. */
    Result StartNavigation(const CoordSet& aPoints, CoordType aType);
    /** The same from a start to an end, each in its own coordinate type. */
    Result StartNavigation(double aStartX, double aStartY, CoordType aStartType, double aEndX, double aEndY, CoordType aEndType);
    /**
    As StartNavigation, but the route is made on the navigator's worker, from the position when
    one is known; a later Navigate takes it into use and shows it.
    */
    Result StartNavigationDeferred(const RouteCoordSet& aPoints);
    /** Whether fixes are followed along the route; returns the previous setting. Disabling sets the state to no route. */
    bool EnableNavigation(bool aEnable);
    bool NavigationEnabled() const { return m_navigator_param.navigationEnabled; }
    /** Makes the three turns kept empty. */
    void ClearTurns();
    /** The navigator's parameters, which every navigator of this framework gets. */
    void SetNavigatorParam(const HalvorineCore::NavigatorParam& aParam);
    HalvorineCore::NavigatorParam NavigatorParam() const { return m_navigator_param; }
    void SetNavigationMinimumFixDistance(int aMetres);
    void SetNavigationDistanceOffRouteTolerance(int aMetres);
    void SetNavigationTimeOffRouteTolerance(int aSeconds);
    /** How route points and the nearest road are matched where they do not say; stored as given, 0 meaning the default. */
    void SetLocationMatchParam(const HalvorineCore::LocationMatchParam& aParam)
        {
        // The traffic calls read it under the same lock, on whatever thread they run.
        std::lock_guard navigatorLock(m_navigator_mutex);
        m_location_match_param = aParam;
        }
    HalvorineCore::LocationMatchParam LocationMatchParam() const { return m_location_match_param; }
    /**
    What the view does at each fix (bits KFollowPosition, KFollowHeading, KFollowSpeed), applied at
    once to the last position: KErrorNotFound, the mode kept, when the navigator has none yet.
    */
    Result SetFollowMode(HalvorineCore::FollowMode aMode);
    HalvorineCore::FollowMode FollowMode() const { return m_follow_mode; }
    /**
    The scale denominators of the speed-dependent zoom: the least, the one at 20 km/h, the one at
    80 km/h and the greatest. 15, changing nothing, unless they are in order, from 100 to 1e9.
    */
    Result SetFollowScale(double aScale1, double aScale2, double aScale3, double aScale4);
    /** The scale denominator for the speed in km/h: from the second scale at 20 km/h to the third at 80 km/h, in whole thousands, held within the first and last. */
    double ScaleForSpeed(double aSpeed) const;
    /** Where the vehicle sits, as fractions of the view's width and height from its centre; ignored outside -0.5 ... 0.5. */
    void SetVehiclePosOffset(double aX, double aY);
    /**
    Follows the fix: once the navigator stores it, the view follows the vehicle as the follow
    mode says, the route is shown split at the vehicle, the vehicle shown, the nearby objects
    renewed and the observers told of the view and the notices.
    */
    Result Navigate(const NavigationData& aFix);
    /** The last position in the coordinate type: KErrorNotNavigating without a navigator, KErrorNotFound before the first fix. */
    Result GetNavigationPosition(Point2<double>& aPosition, CoordType aType);
    /** The last fix, and the heading on the map in degrees; KErrorNotNavigating, both zeroed, without a navigator. */
    Result GetNavigationData(NavigationData& aData, double& aHeading) const;
    /** Copies of the turns of the last report. */
    const NavigatorTurn& FirstTurn() const { return m_first_turn; }
    const NavigatorTurn& SecondTurn() const { return m_second_turn; }
    const NavigatorTurn& ContinuationTurn() const { return m_continuation_turn; }
    /** The state of the last report. */
    HalvorineCore::NavigationState NavigationState() const { return m_navigation_state; }
    /** The instruction to speak that the last fix gave; empty when it gave none. */
    String VoiceInstruction() const;
    /** Metres and seconds to the end of the route; 0 without one. */
    double DistanceToDestination() const;
    double EstimatedTimeToDestination() const;
    /** The segment of the route the vehicle is on, and the one after it; null when there is none. */
    std::shared_ptr<RouteSegment> CurrentRouteSegment() const;
    std::shared_ptr<RouteSegment> NextRouteSegment() const;
    /** The first and last route points, map coordinates; (0, 0) without two. */
    Point RouteStart() const;
    Point RouteEnd() const;
    /** Shows the route, then tells the observers. */
    void OnRoute(std::shared_ptr<HalvorineCore::Route> aRoute) override;
    /** On the navigator's worker: only notes that a route is ready, which DisplayNewRoute shows. */
    void OnRouteAsync() override;
    /** Keeps copies of the turns (empty ones for null), then tells the observers. */
    void OnTurn(const NavigatorTurn& aFirst, const NavigatorTurn* aSecond, const NavigatorTurn* aContinuation, double aDistance,
                double aTime) override;
    void OnState(HalvorineCore::NavigationState aState) override;

    // GPS tracks (framework_tracks.cpp): while recording is on, Navigate adds every position it
    // takes from a fix, with the fix's time, to the last segment of the track, which is kept in
    // degrees; each start of recording after recorded points begins a new segment. The track can
    // be shown in the in-memory map's layer "track", measured, copied and written as GPX 1.1.

    /** Records from now on, beginning a new segment when the last one holds points. */
    void StartTracking();
    /** Stops recording; the track and its object stay. */
    void EndTracking();
    bool Tracking() const { return m_tracking; }
    /** Empties the track to one empty segment and removes its object; recording and display stay as they are. */
    void DeleteTrack();
    /**
    Shows the track (as one object under the same id, renewed with every point recorded) or
    hides it; 0 and nothing done when it already is so. Showing passes on the failure of inserting
    the object, KErrorMapDataReadOnly without an in-memory map among them.
    */
    Result DisplayTrack(bool aDisplay);
    bool TrackIsDisplayed() const { return m_track_displayed; }
    /** A copy of the track. */
    TrackGeometry Track() const { return m_track; }
    /** The sum of the segments' geodesic lengths on the WGS 84 ellipsoid, gaps left out; 0 when a point cannot be converted. */
    double TrackLengthInMeters() const;
    /**
    Puts the track into the in-memory map's layer "track", replacing its object; nothing for an
    empty track. A segment of one point among others is drawn as a line of that point twice, and
    an empty one is left out. A failure is thrown.
    */
    void InsertTrackObject();
    /** Writes the track as GPX 1.1 to the file, which is made or overwritten; 15 for an empty name, 6 when it cannot be made. */
    Result WriteTrackAsXml(const String& aFileName) const;
    /** The same into aText, which is empty on a failure. */
    Result WriteTrackAsXmlString(std::string& aText) const;

    // Warnings of objects near the vehicle (framework_navigation_warnings.cpp): what the navigator
    // finds at each fix is shown in the in-memory map's layer "nearby".

    /**
    Warns of the objects of the layers (as FindInLayers takes them) that meet the condition within
    aMaxDistance metres of the vehicle, at most aMaxObjectCount (0: 32) of each map; aId 0 asks
    for a new id. Returns the id, 0 for empty layers; 0 with the failure in aResult when the
    warning could not be set, the id with it when only the objects could not be shown.
    */
    uint32_t SetNearbyObjectWarning(Result& aResult, uint32_t aId, const String& aLayers, const String& aCondition, double aMaxDistance,
                                    uint32_t aMaxObjectCount);
    /** Warns of roads near the vehicle that the route profile's vehicle may not use by its weight, size or load. */
    uint32_t SetVehicleTypeWarning(Result& aResult, double aMaxDistance, uint32_t aMaxObjectCount);
    /** Whether there was such a warning. */
    bool DeleteNearbyObjectWarning(uint32_t aId);
    /** Removes every warning; whether objects had been found, which are gone now. */
    bool ClearNearbyObjectWarnings();
    /** Copies of the objects found at the last fix; an object that cannot be copied is left out. */
    std::vector<std::unique_ptr<MapObject>> CopyNearbyObjects();
    /**
    Shows the objects found in the layer "nearby" in place of those shown before: points as discs
    8 m about them, lines as bands 4 m about them, others as they are, with "_warning" 1 for the
    vehicle-type warning's and 0 for the others, at level 6. A failure is thrown.
    */
    void AddNearbyObjectsToMap();

    // The nearest road (framework_nearest_road.cpp).

    /**
    Fills aInfo with the road the current profile may use nearest the point, rated with aHeading
    (compass degrees; negative for none) as route points are matched. With aDisplayPosition the
    view moves onto the road at 1:10000, turned to its heading, with the vehicle shown there.
    */
    Result FindNearestRoad(NearestRoadInfo& aInfo, double aX, double aY, CoordType aType, double aHeading, bool aDisplayPosition);
    /** FindNearestRoad for a fix, shown on the road; aInfo (when not null) is filled only on success. 15 for a fix without a position. */
    Result DisplayPositionOnNearestRoad(const NavigationData& aFix, NearestRoadInfo* aInfo);

    // Traffic (framework_traffic.cpp): each traffic event is an object of the in-memory map's
    // layer "traffic" and a speed limit of the navigator's router under the object's id, so that
    // one id removes both. The line additions, the clearing and the document updates may come
    // from any thread, the traffic updater's worker among them, while the application uses the
    // framework on its own: they use the navigator only under m_navigator_mutex, which every
    // replacement or deletion of the navigator takes too, and match roads and change the traffic
    // objects through a framework of their own over copies of the maps (m_traffic_framework).
    // The other calls here belong to the application's thread.
    // Points of LRPoint are in degrees; speeds in km/h are held to 0 ... 255, 0 blocking the road.

    /**
    Adds the event: a line or closed line as the line additions below, a circle, rectangle or
    polygon as an area. KErrorUnimplemented for a speed of 255 or more, an orientation against
    the line or both ways, and the kinds of a single point.
    */
    Result AddTrafficEvent(uint64_t& aId, const TrafficEvent& aEvent);
    /**
    Matches each point to a road, routes between them without traffic and limits the speed on the
    roads of that route; the route becomes a traffic object. aId 0 asks for a new id, which comes
    back; another replaces the object of that id. KErrorInvalidParameter for fewer than two
    points, KErrorTrafficRouteNotMatched for a point on no road.
    */
    Result AddLineSpeedLimit(uint64_t& aId, const std::vector<LRPoint>& aPoints, double aSpeed, uint32_t aVehicleTypes);
    /** The same for the area inside the closed route through at least three points. */
    Result AddClosedLineSpeedLimit(uint64_t& aId, const std::vector<LRPoint>& aPoints, double aSpeed, uint32_t aVehicleTypes);
    /** The speed limit inside the closed geometry; KErrorInvalidParameter for an open one. */
    Result AddPolygonSpeedLimit(uint64_t& aId, const Geometry& aPolygon, double aSpeed, uint32_t aVehicleTypes);
    /** The area closed to every vehicle. */
    Result AddForbiddenArea(uint64_t& aId, const Geometry& aPolygon);
    /** Removes the traffic object of the id and the speed limit under it; 0 when there is none. */
    Result DeleteTrafficEvent(uint64_t aId);
    /** Removes every traffic object and all the navigator's traffic information. */
    Result ClearTrafficInfo();
    /** The speed in km/h that traffic allows at the point for the vehicles; 255 when nothing is known. */
    double TrafficInfoSpeed(double aX, double aY, CoordType aType, uint32_t aVehicleTypes);
    /** Whether routes obey the traffic information; makes the navigator. */
    Result EnableTrafficInfo(bool aEnable);
    /** False without a navigator. */
    bool TrafficInfoEnabled() const;
    /**
    Replaces all traffic information by the line events of the DATEX II document; events whose
    points match no road are skipped. A document that cannot be read, or that holds more events
    than MaxTrafficEvents (KErrorTrafficTooManyEvents), changes nothing. The other line additions,
    clearings and updates wait until the whole document is applied. Never throws.
    */
    TrafficUpdateResult UpdateTrafficFromDatex2(const std::string& aText);
    /**
    The most events that UpdateTrafficFromDatex2 takes from one document. Each event costs a
    match of its points and a route, so the bound keeps a round of the traffic updater's worker
    short; a feed that publishes more needs a higher one. May be set on any thread.
    */
    void SetMaxTrafficEvents(uint32_t aMaxEvents) { m_max_traffic_events.store(aMaxEvents); }
    uint32_t MaxTrafficEvents() const { return m_max_traffic_events.load(); }
    /** The bound a framework starts with. */
    static constexpr uint32_t KDefaultMaxTrafficEvents = 10000;
    /** AddLineSpeedLimit (aClosed false) and AddClosedLineSpeedLimit, a failure thrown. */
    void AddLineSpeedLimitHelper(uint64_t& aId, const std::vector<LRPoint>& aPoints, double aSpeed, uint32_t aVehicleTypes, bool aClosed);

    private:
    /** Makes the navigator over a copy of aMaps, which may be this framework; the caller holds m_navigator_mutex. */
    void MakeNavigator(const Framework& aMaps);
    /**
    The traffic calls' own framework, made on first use over thread-safe copies of the maps and
    brought up to date with this one's maps at each use. The caller holds m_traffic_mutex.
    */
    Framework& TrafficFramework();
    /**
    Makes the navigator unless there is one, as CreateNavigator does but over a copy of the traffic
    framework's maps: nothing that this framework's own thread uses is read or applied. The caller
    holds m_traffic_mutex and m_navigator_mutex.
    */
    void CreateTrafficNavigator(const Framework& aTraffic);
    /** Tells this framework's data set of a change made to the in-memory map through the traffic framework. */
    void TrafficObjectsChanged(Framework& aTraffic);
    /** ClearTrafficInfo, a failure thrown; the caller holds m_traffic_mutex. */
    void ClearTrafficInfoHelper();
    /** AddLineSpeedLimitHelper for a caller that holds m_traffic_mutex. */
    void AddLineSpeedLimitLocked(uint64_t& aId, const std::vector<LRPoint>& aPoints, double aSpeed, uint32_t aVehicleTypes, bool aClosed);

    public:

    // Traffic messages as XML (traffic_message_xml.cpp): the root "HalvorineTrafficMessage"
    // holding the TrafficInfo element and, in "Location", the location as an OpenLR XML document.
    // The text goes to the stream as it is made; after a failure what was written stays there,
    // without the closing tags.

    /**
    The message with the location of the reference, line-like kinds along the car's shortest
    route through its points. KErrorInvalidParameter for points (or a radius) that do not suit the
    kind, KErrorUnimplemented for an unknown kind.
    */
    Result WriteTrafficMessageAsXml(OutputStream& aStream, const TrafficInfo& aInfo, const LocationRef& aLocation);
    /** The message with the route as an OpenLR line location named aId. */
    Result WriteLineTrafficMessageAsXml(OutputStream& aStream, const TrafficInfo& aInfo, const String& aId,
                                        const HalvorineCore::Route& aRoute);
    /** The message with the route as an OpenLR closed-line location named aId. */
    Result WriteClosedLineTrafficMessageAsXml(OutputStream& aStream, const TrafficInfo& aInfo, const String& aId,
                                              const HalvorineCore::Route& aRoute);

    // Map data (framework_map_data.cpp). Handles: 65536 the main map, 65537 (or 0) the in-memory
    // map, then the maps loaded later.

    /**
    Loads a map file or address with the key (none for null); KErrorMapAlreadyLoaded when a map of that name is
    loaded, KErrorNotFound when a named file does not exist, KErrorMapNotFound or KErrorUnknownDataFormat when it cannot be opened, KErrorIncompatibleMaps when its
    projection does not fit the main map's.
    */
    Result LoadMap(const String& aFileName, const std::string* aKey, FilePolicy aPolicy);
    /** Loads the tile files for the zoom level (the automatic loader's work). */
    Result LoadMaps(int aZoom, const TileParam& aParam, const std::vector<TileFileInfo>& aFiles) override;
    /**
    Queues the file on the data set's background loader, which calls aCallback on its own thread
    with the result, the file name and the key; the result here reports only a failure to queue.
    */
    Result LoadMapAsync(std::function<void(Result, const String&, const std::string&)> aCallback, const String& aFileName,
                        const std::string& aKey, FilePolicy aPolicy);
    /**
    From now on every drawing first loads the tile files of the sets that cover the view; maps
    beyond the first two go at once. The loader replaces any earlier one.
    */
    Result LoadMapsAutomatically(const TileParam& aParam);
    /** Runs the automatic loader, if there is one. */
    void RunAutoMapLoader();
    /** Ends automatic loading; the maps loaded so far stay. */
    void CancelAutomaticMapLoading();
    uint32_t MapCount() const;
    /** The handle of the database at an index; 0 out of range. */
    uint32_t MapHandle(uint32_t aIndex) const;
    /** False out of range. */
    bool MapIsWritable(uint32_t aIndex) const;
    /** Null out of range. */
    std::unique_ptr<HalvorineCore::MapMetaData> MapMetaData(uint32_t aIndex) const;
    uint32_t LastMapHandle() const;
    /** KErrorInvalidParameter for the first two maps, KErrorNotFound for a handle that no map has. */
    Result UnloadMapByHandle(uint32_t aHandle);
    /** Whether the map is drawn and searched; KErrorInvalidParameter for a handle that no map has. */
    Result EnableMapByHandle(uint32_t aHandle, bool aEnable);
    /** Enables every map; the first failure ends it. */
    Result EnableAllMaps();
    /** False for a handle that no map has. */
    bool MapIsEnabled(uint32_t aHandle) const;
    /** True for a handle that no map has. */
    bool MapIsEmpty(uint32_t aHandle) const;
    /** Adds a writable map (in memory, or SQLite in the file); LastMapHandle names it. */
    Result CreateWritableMap(WritableMapType aType, const String& aFileName);
    /** The map writes itself to the file; KErrorInvalidParameter for a handle that no map has. */
    Result SaveMap(uint32_t aHandle, const String& aFileName, FileType aType);
    /** Reads the file into a writable map: KErrorInvalidParameter for a handle that no map has, KErrorMapDataReadOnly for a read-only map. */
    Result ReadMap(uint32_t aHandle, const String& aFileName, FileType aType);
    /** The same from the in-memory map's serialised form. */
    Result ReadMap(uint32_t aHandle, const std::vector<uint8_t>& aBytes);
    /**
    The objects of the map that the search parameters select, in the in-memory map's serialised
    form; their clip and location may be in any coordinate type. 15, with aBytes empty, for a
    handle that no map has.
    */
    Result SaveMap(uint32_t aHandle, std::vector<uint8_t>& aBytes, const FindParam& aParam);
    std::shared_ptr<CMapDataBaseArray> MapDataBaseArray() const;
    /** Makes this framework's data set hold the maps of the other's (copies catch up so). */
    void SyncMapData(const Framework& aOther);
    /** Read without a lock. */
    uint32_t MapDataGeneration() const;
    /** An option or key of an online service; an empty value removes it. */
    Result SetProviderParam(const std::string& aKey, const std::string& aValue);
    /** Reads an engine configuration file (abbreviations). */
    Result Configure(const String& aFileName);
    /**
    Reacts to a change the data set has committed: called by the data set, on the thread that
    made the change, with the data set's lock held (framework.cpp).
    */
    void HandleMapChange(const MapChange& aChange) override;

    // Style sheets and colour modes (framework_styles.cpp). Every change of the style sheets
    // compiles at once; a sheet that does not compile gives its code, StyleSheetErrorLocation
    // says where, and the view keeps the sheets it had.

    /**
    Sets the blend style set (none for null), then the sheets, and the variables unless
    aVariables is null.
    */
    Result SetStyleSheet(const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>>& aSheets,
                         const std::map<String, String>* aVariables, const HalvorineCore::BlendStyleSet* aBlendStyles);
    /** Replaces the sheet at the index (15 beyond the list) by the file's. */
    Result SetStyleSheet(const String& aFileName, unsigned aIndex);
    /** Replaces the sheet at the index by aLength bytes of XML text. */
    Result SetStyleSheet(const char* aText, unsigned aLength, unsigned aIndex);
    /** Replaces the sheet at the index by the source (KErrorInvalidParameter for null). */
    Result SetStyleSheet(std::shared_ptr<HalvorineCore::StyleSheetData> aSheet, unsigned aIndex);
    /** Reads the sheet at the index again from its file: KErrorInvalidParameter beyond the list, KErrorUnimplemented for a sheet given as text. */
    Result ReloadStyleSheet(unsigned aIndex);
    Result AppendStyleSheet(const String& aFileName);
    Result AppendStyleSheet(const char* aText, unsigned aLength);
    /** Removes an appended sheet: KErrorInvalidParameter for the main sheet (index 0) and beyond the list. */
    Result DeleteStyleSheet(unsigned aIndex);
    const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>>& StyleSheetDataArray() const;
    /** The XML of the sheet at the index; empty beyond the list. */
    std::string StyleSheetText(unsigned aIndex) const;
    /** Null beyond the list. */
    std::shared_ptr<HalvorineCore::StyleSheetData> StyleSheetData(unsigned aIndex) const;
    const std::map<String, String>& StyleSheetVariables() const;
    /** Where the last style sheet that failed to compile went wrong; -1 in every field when none did. */
    FileLocation StyleSheetErrorLocation() const { return m_style_sheet_error_location; }
    /** Returns the previous state. */
    bool SetNightMode(bool aOn);
    bool NightMode() const;
    /** Returns the previous colour; the picture changes only while night mode is on. */
    Color SetNightModeColor(Color aColor);
    Color NightModeColor() const;
    /** Returns the previous state. */
    bool SetMonochrome(bool aOn);
    bool Monochrome() const;
    /** Blends the set into the style (null for none); returns the set used before. */
    HalvorineCore::BlendStyleSet SetBlendStyle(const HalvorineCore::BlendStyleSet* aBlendStyles);
    HalvorineCore::BlendStyleSet BlendStyleSet() const;
    /** The colour outside the map data; compiles the style if need be. */
    Color OutlineColor();
    Color MapBorderColor();
    /** The view's style compiled at the scale (0: the view's); a failure is thrown. */
    std::shared_ptr<CMapStyle> CreateStyleSheet(double aScale);
    /**
    What the view's style sheets compile with but is likely a mistake (an attribute no element
    reads, a colour that does not parse), found by compiling every if, scale and zoom section
    once; each with its sheet, line and column. The style drawn does not change.
    */
    std::vector<HalvorineCore::StyleSheetRemark> StyleSheetWarnings();
    /**
    A map store over the map rectangle loaded under the style, in map coordinates, from the
    writable maps alone or from the others alone; a failure is thrown.
    */
    std::unique_ptr<CMapStore> NewMapStore(std::shared_ptr<CMapStyle> aStyle, const Rect& aRect, bool aWritableOnly);

    // View control (framework_view.cpp). After every change of the view the picture goes out of
    // date, the view is brought back inside the pan and zoom limits and the observers hear of it.

    /** Nothing when the size is the view's. */
    Result Resize(int aWidth, int aHeight);
    /** Zooms about the view centre to the scale, within the scale limits. */
    Result SetScaleDenominator(double aScale);
    double ScaleDenominator() const override;
    /** The scale as measured in the picture, allowing for the projection's distortion. */
    Result SetScaleDenominatorInView(double aScale);
    double ScaleDenominatorInView() const;
    double ScaleDenominatorFromZoomLevel(double aZoom, int aTileSizeInPixels) const;
    double ZoomLevelFromScaleDenominator(double aScale, int aTileSizeInPixels) const;
    /** Zooms by the factor about the view centre. */
    Result Zoom(double aFactor);
    Result ZoomAt(double aFactor, double aX, double aY, CoordType aType);
    /** Rotates by the angle in degrees about the view centre. */
    Result Rotate(double aDegrees);
    Result RotateAt(double aDegrees, double aX, double aY, CoordType aType);
    /**
    Rotates by the angle and zooms by the factor about the point, which stays where it is; zooming
    out stops where the pan-limit area would become smaller than the view both ways. 13, with the
    view as it was, when the view centre would not be a number.
    */
    Result RotateAndZoom(double aDegrees, double aFactor, double aX, double aY, CoordType aType);
    /** Rotates the view about its centre to the angle in degrees. */
    Result SetRotation(double aDegrees);
    /** 0 ..< 360 degrees. */
    double Rotation() const;
    Result SetRotationAt(double aDegrees, double aX, double aY, CoordType aType);
    /** Moves the map point at the view centre by (-dx, -dy) pixels. */
    Result Pan(int aDx, int aDy);
    /** Moves the map point at display point aFrom to aTo. */
    Result Pan(const Point& aFrom, const Point& aTo);
    /**
    Moves the map so that the point at (aX1, aY1) comes to (aX2, aY2); display coordinates are
    those of the perspective picture while perspective is on.
    */
    Result Pan(double aX1, double aY1, CoordType aType1, double aX2, double aY2, CoordType aType2);
    /** Puts the point at the view centre. */
    Result SetViewCenter(double aX, double aY, CoordType aType);
    /**
    Shows the rectangle with aMargin pixels to spare at each side, its centre kept inside the map
    extent, at a scale no larger than 1 : aMinScale.
    */
    Result SetView(double aX1, double aY1, double aX2, double aY2, CoordType aType, int aMargin, int aMinScale);
    /** Shows the objects (null entries skipped); nothing, and 0, when there are none or they have no point. */
    Result SetView(const MapObject* const* aObjects, unsigned aCount, int aMargin, int aMinScale);
    Result SetView(const std::vector<std::unique_ptr<MapObject>>& aObjects, int aMargin, int aMinScale);
    Result SetView(const MapObject& aObject, int aMargin, int aMinScale);
    /** Shows the geometry; nothing, and 0, when its first contour is empty. */
    Result SetView(const Geometry& aGeometry, int aMargin, int aMinScale);
    /** Shows the route being used; nothing, and 0, without one. */
    Result SetViewToRoute(int aMargin, int aMinScale);
    /** The navigator's route; null when there is none. */
    std::shared_ptr<HalvorineCore::Route> Route();
    Result SetViewToWholeMap();
    /**
    The view's corners (0, 0), (W, 0), (W, H), (0, H) in the coordinate type; on a failure those
    converted so far.
    */
    Result GetView(FixedSizeContourFP<4, true>& aCorners, CoordType aType) const;
    /** The bounds of the four corners; on a failure the outputs stay as they were. */
    Result GetView(double& aMinX, double& aMinY, double& aMaxX, double& aMaxY, CoordType aType) const;
    Result GetView(RectFP& aRect, CoordType aType) const override;
    /**
    The extent of the loaded maps: in degrees the union of their extents in degrees ((0, 0, 0, 0)
    for none), else the bounds of the converted corners of the data set's extent.
    */
    Result GetMapExtent(double& aMinX, double& aMinY, double& aMaxX, double& aMaxY, CoordType aType) const;
    Result GetMapExtent(RectFP& aRect, CoordType aType) const;
    /**
    Sets the view's scale limits and the area the view is held on; an area without
    points removes that limit. They take effect at the next change of the view. When the area
    cannot be converted to map coordinates its code is returned and the old area stays.
    */
    Result SetViewLimits(double aMinScale, double aMaxScale, const Geometry& aArea);
    /** The same with the extent of the loaded maps as the area, which then follows the extent. */
    Result SetViewLimits(double aMinScale, double aMaxScale);
    /**
    Brings the view back inside the pan-limit area: fills the view with it when it has become
    smaller than the view, else shifts the view to close a gap at one edge while the area sticks
    out at the other. Returns whether the view changed.
    */
    bool EnforcePanAndZoomLimits();
    /** For callers that changed the view through the map view themselves: out of date, limits, observers. */
    void HandleChangedView();
    /** The proj4 text of the main map's projection. */
    String ProjectionAsProj4Param() const;

    // Perspective and view states (framework_view_state.cpp).

    /**
    The view as a value: its size, the map point at its centre ((0, 0) when it cannot be
    converted), scale, rotation, and the perspective switch and camera.
    */
    HalvorineCore::ViewState ViewState() const;
    /**
    Applies a view state in one change of the view: size, rotation, perspective and camera, then
    the centre (brought inside the map extent) and the scale (within the scale limits). 15, with
    nothing changed, for a size outside 1 ... 16384 pixels or a number that is not finite. A
    failure on the way is returned with what came before it done.
    */
    Result SetView(const HalvorineCore::ViewState& aState);
    /** Perspective on or off; nothing, and no one told, when it already is. */
    Result SetPerspective(bool aOn);
    bool Perspective() const;
    /**
    Sets the camera; 15, with nothing changed, for a number that is not finite. While perspective
    is off the picture stays as it is and no one is told. When the change of the view fails, the
    view state from before is applied again and the failure returned.
    */
    Result SetPerspectiveParam(const HalvorineCore::PerspectiveParam& aParam);
    /** The camera as the graphics state holds it: a fixed position or azimuth, once applied, is automatic again. */
    HalvorineCore::PerspectiveParam PerspectiveParam() const;

    // Coordinates and measurement (framework_coordinates.cpp). Conversions between any two
    // coordinate types pass through map coordinates and use the perspective picture's display
    // coordinates while perspective is on, where a display point above the horizon fails with KErrorProjectionOverflow.

    /** (0, 0) on a failure, with its code in aResult (0 on success). */
    Point2<double> ConvertPoint(Result& aResult, const Point2<double>& aPoint, CoordType aFrom, CoordType aTo) const;
    /** In place; on a failure x and y become 0. */
    Result ConvertPoint(double& aX, double& aY, CoordType aFrom, CoordType aTo) const;
    /** A failure is thrown. */
    Point2<double> ConvertPointInternal(const Point2<double>& aPoint, CoordType aFrom, CoordType aTo) const;
    /** aCount doubles as x, y pairs, in place; an odd last value is left alone. On a failure those converted so far stay converted. */
    Result ConvertCoords(double* aValues, unsigned aCount, CoordType aFrom, CoordType aTo) const;
    /** A failure is thrown. */
    void ConvertCoordsInternal(double* aValues, unsigned aCount, CoordType aFrom, CoordType aTo) const;
    Result ConvertCoords(const WritableCoordSet& aSet, CoordType aFrom, CoordType aTo) const;
    /** Converts every contour and takes the coordinate type; on a failure the geometry stays as it was. */
    template<class T> Result ConvertCoords(GeneralGeometry<T>& aGeometry, CoordType aTo) const;
    /** The geodesic distance on the WGS 84 ellipsoid; NaN when a point cannot be converted. */
    double DistanceInMeters(double aX1, double aY1, double aX2, double aY2, CoordType aType) const;
    /** Display pixels as projected metres at the view's scale. */
    double PixelsToMeters(double aPixels) const;
    double MetersToPixels(double aMetres) const;
    /** The main map projection's scale distortion at the point; (1, 1) when it cannot be known. */
    Point2<double> DistortionAtPoint(const Point2<double>& aPoint, CoordType aType) const;
    /**
    The geodesic area (square metres, signed: anticlockwise contours count positive, holes
    negative; 0 when the geometry is not closed) and length (metres; the perimeter when closed)
    summed over every contour. On a failure the sums of the contours before it.
    */
    Result GetAreaAndLength(const Geometry& aGeometry, double& aArea, double& aLength) const;
    /** The same for one contour; 15, with both 0, for an index beyond the contours. */
    Result GetContourAreaAndLength(const Geometry& aGeometry, unsigned aContourIndex, double& aArea, double& aLength) const;
    /** The geodesic area of the points as a closed polygon; 0 when one cannot be converted. */
    double PolygonArea(const CoordSet& aPoints, CoordType aType) const;
    /** The geodesic length of the points as a line; 0 when one cannot be converted. */
    double PolylineLength(const CoordSet& aPoints, CoordType aType) const;
    /** Map coordinates to display 64ths of a pixel. */
    HalvorineCore::MapTransform MapTransform2D() const;
    /** Map coordinates to display pixels, through the perspective camera while perspective is on. */
    Transform3D MapTransform3D() const;
    /** The perspective camera's transform of the display plane. */
    Transform3D PerspectiveTransform() const;

    // Map objects (framework_objects.cpp). Positions and geometries may be in any coordinate type
    // and are stored in integer map coordinates; radii in any coordinate type are measured from
    // a reference point in map units. Unknown handles give KErrorInvalidParameter, read-only maps KErrorMapDataReadOnly.

    /** The object's type follows from the geometry: a point, lines or closed polygons. */
    Result InsertMapObject(uint32_t aHandle, const String& aLayer, const Geometry& aGeometry, const String& aAttributes,
                           FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace);
    Result InsertPointMapObject(uint32_t aHandle, const String& aLayer, double aX, double aY, CoordType aType, const String& aAttributes,
                                FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace);
    /** KErrorInvalidParameter for a radius of 0 or less. */
    Result InsertCircleMapObject(uint32_t aHandle, const String& aLayer, double aX, double aY, CoordType aType, double aRadius,
                                 CoordType aRadiusType, const String& aAttributes, FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace);
    /** KErrorInvalidParameter for a radius of 0 or less. */
    Result InsertEllipseMapObject(uint32_t aHandle, const String& aLayer, double aX, double aY, CoordType aType, double aRadiusX,
                                  double aRadiusY, CoordType aRadiusType, double aRotationDegrees, const String& aAttributes,
                                  FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace);
    /** The polygon within the radius of the geometry, with round ends; KErrorInvalidParameter for a radius of 0 or less or no point. */
    Result InsertEnvelopeMapObject(uint32_t aHandle, const String& aLayer, const Geometry& aGeometry, double aRadius, CoordType aRadiusType,
                                   const String& aAttributes, FeatureInfo aFeatureInfo, uint64_t& aId, bool aReplace);
    /** A point in the in-memory map's layer "pushpin", coloured (unless empty) and marked with the character (unless 0). */
    Result InsertPushPin(double aX, double aY, CoordType aType, const String& aAttributes, const String& aColor, int aCharacter,
                         uint64_t& aId);
    /**
    A copy of the object, or with a radius above 0 the polygon within the radius of it; its own
    attributes and feature info unless others are given.
    */
    Result InsertCopyOfMapObject(uint32_t aHandle, const String& aLayer, const MapObject& aObject, double aEnvelopeRadius,
                                 CoordType aRadiusType, uint64_t& aId, bool aReplace, const String* aAttributes,
                                 const FeatureInfo* aFeatureInfo);
    /** Deletes the objects with ids from aFirstId to aLastId that meet the condition (empty: all). */
    Result DeleteMapObjects(uint32_t aHandle, uint64_t aFirstId, uint64_t aLastId, uint64_t& aDeletedCount, const String& aCondition);
    /** Null when there is none, or on a failure with its code in aResult. */
    std::unique_ptr<MapObject> LoadMapObject(Result& aResult, uint32_t aHandle, uint64_t aId);
    /** Reads a GPX file's waypoints, tracks and routes into the layers "gpx/wpt", "gpx/trk" and "gpx/rte". */
    Result ReadGpx(uint32_t aHandle, const String& aFileName);

    // Object editing (framework_objects.cpp): points in display pixels. KErrorInvalidParameter when the framework has
    // no editor (its data set had no writable map); KErrorNotFound when an operation needs an object under
    // edit and there is none.

    /** Chooses the writable map that edited objects go into, leaving any object under edit. */
    Result EditSetWritableMap(uint32_t aHandle);
    Result EditNewLineObject(const Point2<double>& aPoint);
    Result EditNewPolygonObject(const Point2<double>& aPoint);
    Result EditMoveCurrentPoint(const Point2<double>& aPoint);
    Result EditAddCurrentPoint();
    /** KErrorGeneral when the object would be left with too few points. */
    Result EditDeleteCurrentPoint();
    Result EditDeleteCurrentObject();
    /** Edits the editable object nearest the point within the radius in millimetres (at least 0.5). */
    Result EditSelectNearestPoint(const Point2<double>& aPoint, double aRadiusInMillimetres);
    Result EditInsertCurrentObject(const String& aLayer, uint64_t& aId, bool aReplace);
    Result EditSetCurrentObjectStringAttribute(const String& aKey, const String& aValue);
    Result EditSetCurrentObjectFeatureInfo(FeatureInfo aFeatureInfo);
    /** Square metres and metres; both 0 on a failure. */
    Result EditGetCurrentObjectAreaAndLength(double& aArea, double& aLength);

    // Layers, drawing options and icons (framework_layers.cpp).

    void EnableLayer(const String& aLayer, bool aEnable);
    bool LayerIsEnabled(const String& aLayer) const;
    /** Replaces the disabled layers without telling anyone (for copies on other threads). */
    void SetDisabledLayersInternal(const std::set<String>& aLayers);
    /** A copy of the names of the disabled layers. */
    std::set<String> DisabledLayers() const;
    /** The layers of every loaded map, sorted, each once. */
    std::vector<String> LayerNames() const;
    /** Each switch returns its previous state. */
    bool SetDraw3DBuildings(bool aDraw);
    bool Draw3DBuildings() const;
    bool DrawBackground(bool aDraw);
    bool ClipBackgroundToMapBounds(bool aClip);
    bool SetAnimateTransitions(bool aAnimate);
    bool AnimateTransitions() const;
    bool SetFixedLabels(bool aFixed);
    bool FixedLabels() const;
    /** Held to 1 ... 30 frames a second; returns the previous rate. */
    double SetLabelFPS(double aFps);
    double LabelFPS() const;
    /** 0, 1 or 2; any other value is ignored. Returns the value before. */
    unsigned SetTileOverSizeZoomLevels(int aLevels);
    /** Whether the style would draw such an object at the current scale; false on a failure, with its code. */
    bool ObjectWouldBeDrawn(Result& aResult, uint64_t aId, MapObjectType aType, const String& aLayer, FeatureInfo aFeatureInfo,
                            const String& aAttributes);
    /**
    Draws the labels of the view alone, as chosen for the view's whole vector-tile zoom level,
    each finished label going to the handler; the background and the map objects are not drawn
    (for the GL renderer's label task). The handler and the drawing options are put back after.
    */
    Result DrawLabelsToLabelHandler(MLabelHandler& aHandler);
    /** Draws the notices that are not drawn with the map into the context. */
    void DrawNotices(GraphicsContext& aContext);
    /** The notices that are not drawn with the map in one image, with its place in the view. */
    PositionedBitmap NoticeBitmap();
    /** The context the map is drawn into, made if need be. */
    GraphicsContext* Gc();
    /** A length with a unit ("pt", "pc", "in", "cm", "mm") in pixels at the resolution; other units are pixels already. */
    double Pixels(double aValue, const char* aUnit) const;
    /** Stops a drawing in progress, which then fails with KErrorInterrupted; may be called from any thread. */
    void CancelDrawing();
    /** Loads a PNG or JPEG icon that style sheets find by the id; KErrorInvalidParameter for an empty name or id. */
    Result LoadIcon(const String& aFileName, const String& aId, const Point& aHotSpot, const Point& aLabelPosition);
    void UnloadIcon(const String& aId);
    /** The direction in which labels stand upright; a zero vector means (0, 1). */
    Result SetLabelUpVector(const Point2<double>& aVector);
    Point2<double> LabelUpVector() const;
    /** The same as an angle in degrees clockwise from straight up; returns the previous angle. */
    double SetLabelUpAngle(double aDegrees);
    double LabelUpAngle() const;
    /** The name of the main map's data set. */
    String DataSetName() const;
    /** Not owned by the caller. */
    CMapDataBase* MainDb() const override;

    // Raster tiles (framework_tiles.cpp): tiles of the pyramid that the main map's projection
    // chooses (framework/tile_server.h) and rectangles of the map, drawn by a tile server with a view
    // of its own, which the framework's view does not follow: tiles are drawn whatever it shows.
    // Each request first runs the automatic map loader, if there is one. On a failure the bitmap
    // is empty and aResult has the code.

    /**
    Makes the tile server for tiles of the larger of the width and height, unless the one there
    is for that size and the over-size levels set now; it observes the framework. Throws KErrorInvalidParameter for a
    width or height of 0 or less.
    */
    void CreateTileServer(int aWidth, int aHeight);
    /** A tile of the pyramid, aTileSize pixels square; null options draw everything. */
    Bitmap TileBitmap(Result& aResult, int aTileSize, int aZoom, int aX, int aY, const TileBitmapParam* aParam);
    /** The tile of a quadkey. */
    Bitmap TileBitmap(Result& aResult, int aTileSize, const String& aQuadkey, const TileBitmapParam* aParam);
    /**
    The rectangle, in the coordinate type, drawn as large as it fits into a bitmap of the size:
    its corners are converted to map coordinates (display pixels as the framework's view shows
    them) and rounded.
    */
    Bitmap TileBitmap(Result& aResult, int aWidth, int aHeight, const RectFP& aRect, CoordType aType, const TileBitmapParam* aParam);

    // Notices (framework_notices.cpp): the copyright line, the legend, the scale bar and the turn
    // instructions drawn over the map. A change of them tells the observers but leaves the map's
    // picture as it is; each legend kind holds one legend, which a new one replaces.

    /** The main map's copyright text. */
    String Copyright() const;
    /** The main map's copyright text as the copyright notice. */
    Result SetCopyrightNotice();
    /** The text as the copyright notice; an empty text removes it. */
    Result SetCopyrightNotice(const String& aText);
    /**
    Installs the legend at the position, or a standard legend of this framework's map when
    aLegend is null. A legend that shows the route is told of navigation as an observer.
    */
    Result SetLegend(const NoticePosition& aPosition, std::unique_ptr<Legend> aLegend);
    /** A standard legend aWidth in aWidthUnit wide against the anchor, with no inset. */
    Result SetLegend(NoticeAnchor aAnchor, double aWidth, const char* aWidthUnit);
    /** The same for the scale bar: a scale line is added to the legend, given or made. */
    Result SetScaleBar(const NoticePosition& aPosition, std::unique_ptr<Legend> aLegend);
    Result SetScaleBar(NoticeAnchor aAnchor, double aWidth, const char* aWidthUnit);
    /**
    The same for the turn-instruction panel: the legend's text wraps at the position's width and a
    turn line is added, with abbreviated names and units when aAbbreviate. The panel is told of
    navigation, and its text can be read and replaced while it is installed.
    */
    Result SetTurnInstructions(const NoticePosition& aPosition, std::unique_ptr<Legend> aLegend, bool aAbbreviate);
    /** A standard panel against the anchor, with no inset; its text aTextSize in aTextSizeUnit when that is above 0. */
    Result SetTurnInstructions(NoticeAnchor aAnchor, double aWidth, const char* aWidthUnit, double aTextSize, const char* aTextSizeUnit,
                               bool aAbbreviate);
    void EnableLegend(bool aEnable);
    void EnableScaleBar(bool aEnable);
    void EnableTurnInstructions(bool aEnable);
    /** False when there is none. */
    bool LegendEnabled() const;
    bool ScaleBarEnabled() const;
    bool TurnInstructionsEnabled() const;
    /** Replaces the generated instructions of the installed panel while not empty; nothing without a panel. */
    void SetTurnInstructionText(const String& aText);
    /** The installed panel's own text; empty without a panel. */
    String TurnInstructionText() const;
    /** Whether the notices installed now are drawn with every map, or only by DrawNotices and NoticeBitmap. */
    void DrawNoticesAutomatically(bool aAutomatic);
    bool HasNotices() const;
    /**
    The framework with which a legend draws its samples: a copy of this one's engine with its
    fonts over an in-memory map holding only a square of 10,000 km either way about the
    projection origin in the layer "_dummy", a 256 by 256 view in this one's first style sheet
    alone (read again from its file when it came from one), this one's resolution, locale and
    units, and notices off. Null with the failure in aResult.
    */
    std::unique_ptr<Framework> CreateLegendFramework(Result& aResult) const;
    /**
    The SVG document drawn aWidth pixels wide, its height following (at its own size for a width
    below 1); null when it cannot be read, with the place of an XML error in aLocation.
    */
    std::unique_ptr<Bitmap> CreateBitmapFromSvg(InputStream& aStream, FileLocation& aLocation, int aWidth);

    // Locale, units and text (framework_locale.cpp).

    /** The locale ("en", "de-DE"; null for none): labels come from "name:" and it, and instructions speak its language. */
    void SetLocale(const char* aLocale);
    std::string Locale() const { return m_locale; }
    void SetMetricUnits(bool aMetric);
    bool MetricUnits() const { return m_metric_units; }
    /** Appends the distance in words of the locale's language and the units. */
    void AppendDistance(MString& aText, double aMetres, bool aAbbreviate) const;
    String DistanceToString(double aMetres, bool aAbbreviate) const;
    /** Appends the time in hours, minutes and seconds, in words of the locale's language. */
    void AppendTime(MString& aText, double aSeconds) const;
    String TimeToString(double aSeconds) const;
    /** Changes the letter case by the rules of the engine's exceptions. */
    void SetCase(MString& aText, LetterCase aCase) const;
    /** Abbreviates place-name words with the engine's dictionary. */
    void AbbreviatePlacename(MString& aText) const;
    /** An empty value removes the variable. */
    void SetStyleSheetVariable(const String& aName, const String& aValue);
    void SetStyleSheetVariable(const String& aName, int aValue);
    std::shared_ptr<CEngine> Engine() const;
    /**
    The shared parts that a renderer serving this framework copies for its worker threads: the
    engine with its fonts, the data set and the view the style is compiled for. The framework's
    own thread (or the renderer's drawing thread) uses them; workers use copies.
    */
    const std::shared_ptr<FrameworkEngine>& SharedFrameworkEngine() const { return m_framework_engine; }
    FrameworkMapDataSet& MapDataSet() const { return *m_map_data_set; }
    CMap& Map() const { return *m_map; }

    // Finding and geocoding (framework_find.cpp, framework_find_async.cpp, map_object_group.cpp,
    // framework_geocode.cpp) and terrain heights (framework_heights.cpp). Each search first empties
    // its output and leaves it empty on a failure; display pixels are read as the view is drawn,
    // through the perspective picture while perspective is on.

    /** Where an asynchronous search delivers, on the finder's worker thread; the callee owns what it gets. */
    using TFindCallback = std::function<void(std::unique_ptr<std::vector<std::unique_ptr<MapObject>>>)>;
    using TFindGroupCallback = std::function<void(std::unique_ptr<std::vector<MapObjectGroup>>)>;

    /** The objects the search finds; its geometries may be of any coordinate type. */
    Result Find(std::vector<std::unique_ptr<MapObject>>& aObjects, const FindParam& aParam) const;
    /** The same, grouped by name (CreateMapObjectGroupArray). */
    Result Find(std::vector<MapObjectGroup>& aGroups, const FindParam& aParam) const;
    /**
    The objects drawn within aRadius pixels of the display point, joined where they continue each
    other: the point is rounded to the nearest pixel (halves away from 0), the radius up.
    */
    Result FindInDisplay(std::vector<std::unique_ptr<MapObject>>& aObjects, unsigned aMaxObjectCount, double aX, double aY,
                         double aRadius) const;
    /** The objects of the layers (names separated by spaces or commas) in the rectangle. */
    Result FindInLayer(std::vector<std::unique_ptr<MapObject>>& aObjects, unsigned aMaxObjectCount, const String& aLayer, double aX1,
                       double aY1, double aX2, double aY2, CoordType aType) const;
    /** The objects whose label or attributes hold the text, anywhere on the map. */
    Result FindText(std::vector<std::unique_ptr<MapObject>>& aObjects, unsigned aMaxObjectCount, const String& aText,
                    StringMatchMethod aMethod, const String& aLayers, const String& aAttributes) const;
    /** The objects the address names, compared loosely, or allowing spelling errors when aFuzzy. */
    Result FindAddress(std::vector<std::unique_ptr<MapObject>>& aObjects, unsigned aMaxObjectCount, const Address& aAddress,
                       bool aFuzzy) const;
    /** The polygons that the path meets, searched as aParam (or a default search) asks otherwise; none for an empty path. */
    Result FindPolygonsContainingPath(std::vector<std::unique_ptr<MapObject>>& aObjects, const Geometry& aPath,
                                      const FindParam* aParam) const;
    /** The same for the points inside the path. */
    Result FindPointsInPath(std::vector<std::unique_ptr<MapObject>>& aObjects, const Geometry& aPath, const FindParam* aParam) const;
    /**
    Groups the objects, found best first by aParam, by the name each is shown under, best group
    first; the objects are moved out of aObjects. Throws a failure.
    */
    void CreateMapObjectGroupArray(std::vector<MapObjectGroup>& aGroups, std::vector<std::unique_ptr<MapObject>>& aObjects,
                                   const FindParam& aParam) const;
    /**
    Queues the search on the finder's worker, which searches a copy of this framework made at the
    first asynchronous search, and hands what it finds to aCallback; a search that fails calls
    nothing. aOverride drops the searches still waiting. Display pixels are read as the view is
    now. The result tells only whether the search was queued.
    */
    Result FindAsync(TFindCallback aCallback, const FindParam& aParam, bool aOverride);
    /** The same, the objects grouped with the locale and words of title case as they are now. */
    Result FindAsync(TFindGroupCallback aCallback, const FindParam& aParam, bool aOverride);
    /** The same for an address search, which always calls back, with nothing when it failed. */
    Result FindAddressAsync(TFindCallback aCallback, unsigned aMaxObjectCount, const Address& aAddress, bool aFuzzy, bool aOverride);
    /** The address of the object, in the framework's locale; cleared on a failure. */
    Result GetAddress(Address& aAddress, const MapObject& aObject) const;
    /** The address of a point; aFull adds what the areas round it give (locality, admin area, country). */
    Result GetAddress(Address& aAddress, double aX, double aY, CoordType aType, bool aFull) const;
    /** The address from the object's own attributes only; KErrorNotFound, keeping what was found, when they give none. */
    Result GetAddressFast(Address& aAddress, const MapObject& aObject) const;
    /** The object's full address on one line; empty on a failure. */
    Result GetGeoCodeSummary(String& aSummary, const MapObject& aObject) const;
    /** The point in degrees, as "(0.100000W,51.500000N)", then its full address; empty on a failure. */
    Result GetGeoCodeSummary(String& aSummary, double aX, double aY, CoordType aType) const;
    /**
    The terrain height in metres at each point, in order; -32768 where none is known, a point that
    cannot be converted to map coordinates among them. KErrorNotFound when no height is known.
    */
    std::vector<double> Heights(Result& aResult, const CoordSet& aPoints, CoordType aType) const;
    /** Samples of the route's heights every aSpacing metres (100 when not above 0) and at its end; empty on a failure. */
    std::vector<HeightProfilePoint> HeightProfile(Result& aResult, const HalvorineCore::Route& aRoute, double aSpacing) const;

    // Graphics (framework.cpp).

    /** A new 32-bit colour bitmap context of the size on the framework's engine, for the caller. */
    std::unique_ptr<GraphicsContext> CreateGraphicsContext(int aWidth, int aHeight);
    /** A font on the framework's engine, with nothing cached yet. */
    HalvorineCore::Font Font(const FontSpec& aSpec);
    /** The context the map is drawn into, made if need be. */
    std::shared_ptr<GraphicsContext> MapGraphicsContext();
    /** The perspective context over it; null while perspective is off. */
    CPerspectiveGraphicsContext* PerspectiveGc() const;

    protected:
    friend class FrameworkGraphics;
    // A legend reads the view and data set of the framework it explains.
    friend class Legend;

    /**
    Compiles the sheets at once with the variables and blend styles (each kept as it is when
    null). When they do not compile the view gets back what it had, compiled again, and the
    failure is thrown on.
    */
    void ChangeStyleSheet(const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>>& aSheets,
                          const std::map<String, String>* aVariables, const HalvorineCore::BlendStyleSet* aBlendStyles);
    /** Replaces, appends (an index at the list's end) or, for a null source, deletes one sheet. */
    void ChangeOneStyleSheet(unsigned aIndex, std::shared_ptr<HalvorineCore::StyleSheetData> aSheet);
    /** The editor; KErrorInvalidParameter when there is none. */
    CMapObjectEditor& Editor();
    /** Makes this framework a legend framework for aSource (CreateLegendFramework). */
    Result ConstructLegendFramework(const Framework& aSource);
    /** Installs a legend notice of the kind (framework_notices.cpp). */
    Result SetLegendNotice(const NoticePosition& aPosition, std::unique_ptr<Legend> aLegend, TLegendType aType, bool aAbbreviate);

    /** The map changes that HandleMapChange leaves for the framework's own thread (m_pending_map_changes). */
    static constexpr uint32_t KRoutingDataChanged = 1;
    static constexpr uint32_t KExtentChanged = 2;

    /**
    Makes the shared parts in their order: the engine (or aEngine), the data set (or aDataSet;
    15 without either it or a map file name), the view, the draw parameters, the style sheets
    (aStyleSheets with aVariables and aBlendStyles, else the Param's file, else its text, else an
    empty style sheet), the graphics, the route profiles and the object editor. A failure is
    returned at once, leaving what was made for the destructor.
    */
    Result Construct(const Param& aParam, std::shared_ptr<FrameworkEngine> aEngine, std::shared_ptr<FrameworkMapDataSet> aDataSet,
                     const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>>* aStyleSheets,
                     const std::map<String, String>* aVariables, const HalvorineCore::BlendStyleSet* aBlendStyles);

    /** After a font was loaded with aResult: on success the style is compiled again and the map drawn again. */
    Result FontLoaded(Result aResult);
    /** Makes the next MapBitmap draw. Safe on any thread. */
    void ClearMapDrawn() { m_map_change_count.fetch_add(1, std::memory_order_release); }
    /**
    Takes up on the framework's own thread what map changes reported on any thread left for it:
    after a change of the databases the navigator is deleted (ending navigation first) and the
    route profiles go out of date; after a change of the extent a pan limit that follows it is
    renewed and enforced. Every operation that uses the navigator, the route profiles or the pan
    limits calls it first; it costs one atomic load when nothing is pending.
    */
    void ApplyMapChanges();

    // Notifiers: each tells every live observer, in order, on the calling thread.
    void NotifyObservers(const std::function<void(MFrameworkObserver&)>& aFunction);
    void ViewChanged();
    void MapChanged();
    void StyleChanged();
    void LayerChanged();
    void NoticeChanged();
    void FrameworkDestroyed();

    /**
    Hands a navigator's reports to the framework's handlers by name, without a virtual call: a
    report under way on the navigator's thread while the framework is being destroyed (until the
    destructor stops the navigator) then reads nothing that the destruction writes.
    */
    class TNavigatorReports: public MNavigatorObserver
        {
        public:
        explicit TNavigatorReports(Framework& aFramework): m_framework(aFramework) { }
        void OnRoute(std::shared_ptr<HalvorineCore::Route> aRoute) override { m_framework.Framework::OnRoute(std::move(aRoute)); }
        void OnRouteAsync() override { m_framework.Framework::OnRouteAsync(); }
        void OnTurn(const NavigatorTurn& aFirst, const NavigatorTurn* aSecond, const NavigatorTurn* aContinuation, double aDistance,
                    double aTime) override
            {
            m_framework.Framework::OnTurn(aFirst, aSecond, aContinuation, aDistance, aTime);
            }
        void OnState(HalvorineCore::NavigationState aState) override { m_framework.Framework::OnState(aState); }

        private:
        Framework& m_framework;
        };

    /** The navigator, or null when there is none or a change of the routing data has doomed it (for queries, which cannot apply that change). */
    const CNavigator* CurrentNavigator() const;

    // Members, in the order in which they are made; they are released in the reverse order.

    std::shared_ptr<FrameworkEngine> m_framework_engine;
    std::shared_ptr<FrameworkMapDataSet> m_map_data_set;
    std::shared_ptr<CMap> m_map;
    std::shared_ptr<CMapDrawParam> m_draw_param;
    std::unique_ptr<FrameworkGraphics> m_graphics;
    /**
    Moves on with every change the picture must show, on whatever thread; the bitmap holds the
    current picture while it equals m_map_drawn_count, the count read before the last complete
    drawing. A change made during a drawing thus moves it past what that drawing records.
    */
    std::atomic<uint64_t> m_map_change_count = 1;
    uint64_t m_map_drawn_count = 0;
    /** The map changes left for the framework's thread (KRoutingDataChanged, KExtentChanged). */
    std::atomic<uint32_t> m_pending_map_changes = 0;
    RouterType m_preferred_router_type {};
    TNavigatorReports m_navigator_reports { *this };
    std::unique_ptr<CNavigator> m_navigator;
    /** Guards m_observers alone; no observer is called under it. */
    mutable std::mutex m_observer_mutex;
    std::vector<std::weak_ptr<MFrameworkObserver>> m_observers;
    std::vector<HalvorineCore::RouteProfile> m_built_in_profiles;
    bool m_built_in_profiles_valid = false;
    std::weak_ptr<Legend> m_turn_instructions;
    NavigatorTurn m_first_turn;
    NavigatorTurn m_second_turn;
    NavigatorTurn m_continuation_turn;
    HalvorineCore::NavigationState m_navigation_state = HalvorineCore::NavigationState::KNoRoute;
    HalvorineCore::NavigatorParam m_navigator_param;
    HalvorineCore::RouteProfile m_route_profile { RouteProfileType::KCar };
    /** How route points are matched to roads where they do not say; all 0 for the defaults. */
    HalvorineCore::LocationMatchParam m_location_match_param;
    /** Of the last route or matrix made synchronously. */
    HalvorineCore::RouteCreationData m_route_creation_data;
    Point2<double> m_vehicle_pos_offset;
    std::shared_ptr<CTileServer> m_tile_server;
    int32_t m_tile_over_size_zoom_levels = 1;
    std::string m_locale;
    bool m_metric_units = true;
    std::unique_ptr<CAsyncFinder> m_async_finder;
    /** The pan-limit area; none while its first contour is empty. */
    GeneralGeometry<OutlinePointFP> m_view_limits;
    /** The pan-limit area is the data set's extent and follows it. */
    bool m_view_limits_follow_map_extent = false;
    FileLocation m_style_sheet_error_location;
    std::unique_ptr<CMapObjectEditor> m_object_editor;
    std::recursive_mutex m_map_change_mutex;
    std::mutex m_auto_map_loader_mutex;
    std::unique_ptr<AutoMapLoader> m_auto_map_loader;
    /**
    Serialises the clearing of traffic information, the line additions and the document updates
    (each held for the whole document), and guards m_traffic_framework.
    */
    std::mutex m_traffic_mutex;
    /** Made by TrafficFramework. */
    std::unique_ptr<Framework> m_traffic_framework;
    std::atomic<uint32_t> m_max_traffic_events = KDefaultMaxTrafficEvents;
    /**
    Held by every use of m_navigator: the traffic calls may make the navigator and use it on the
    traffic updater's worker while the application uses it, replaces it or deletes it on its own
    thread. Taken after m_traffic_mutex, never before. The navigator's reports reach the framework
    on the thread that holds it, apart from OnRouteAsync, which takes no lock.
    */
    mutable std::recursive_mutex m_navigator_mutex;

    // The route display, navigation and nearby-object warnings.

    /** The route objects shown (0: none): the travelled part and the part ahead, each a line and a band. */
    uint64_t m_route_travelled_line_id = 0;
    uint64_t m_route_travelled_envelope_id = 0;
    uint64_t m_route_ahead_line_id = 0;
    uint64_t m_route_ahead_envelope_id = 0;
    uint64_t m_route_position_id = 0;
    uint64_t m_route_vector_id = 0;
    /** Set on the navigator's worker when it has made a route, cleared by DisplayRoute. */
    std::atomic<bool> m_new_route = false;
    HalvorineCore::FollowMode m_follow_mode = KFollowPosition | KFollowHeading | KFollowSpeed;
    /** The scale denominators of the speed-dependent zoom, in order. */
    double m_follow_scales[4] = { 2000, 2000, 8000, 1000000 };
    /** The objects shown in the layer "nearby". */
    std::vector<uint64_t> m_nearby_object_ids;

    // The GPS track.

    /** The track as a framework starts it: one empty segment, in degrees, open. */
    static TrackGeometry NewTrack();
    /** Adds the navigator's position with its fix's time to the track, and renews the track object when it is shown. */
    void RecordTrackPoint();
    bool m_tracking = false;
    bool m_track_displayed = false;
    /** The id of the track object in the in-memory map; 0 before it is first shown and after it is hidden. */
    uint64_t m_track_object_id = 0;
    TrackGeometry m_track = NewTrack();
    };

/**
The geometry as an integer outline in map coordinates: rounded, with every contour closed when
the geometry is, and with the order of the points turned round when it was given in display
pixels, so that a polygon keeps its winding on the map, whose y runs the other way. A failure is
thrown.
*/
template<class T> Outline OutlineInMapCoords(const Framework& aFramework, const GeneralGeometry<T>& aGeometry);

} // namespace HalvorineCore
