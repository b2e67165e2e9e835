// The application's entry to the engine: the framework, which owns an engine, a data set, a view
// of it and the bitmap the view is drawn into, draws the map when asked and tells its observers
// what changed.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/sax.h"
#include "core/string.h"
#include "framework/framework_observer.h"
#include "geometry/geometry.h"
#include "geometry/point.h"
#include "mapdata/dataset/tile_param.h"
#include "navigation/navigator.h"
#include "routing/route_profile.h"

namespace HalvorineCore {

class AutoMapLoader;
class BitmapView;
class BlendStyleSet;
class CAsyncFinder;
class CMap;
class CMapDrawParam;
class CMapObjectEditor;
class CPerspectiveGraphicsContext;
class CTileServer;
class Font;
class FontSpec;
class FrameworkEngine;
class FrameworkGraphics;
class FrameworkMapDataSet;
class GraphicsContext;
class Legend;
class MapChange;
class StyleSheetData;
enum class CoordType: int32_t;
enum class FilePolicy;
enum class FileType: int32_t;
enum class RouterType: int32_t;

/**
The framework: the one object through which an application loads maps, style sheets and fonts,
sets the view, draws, searches and routes.

It is made by New (or Copy) and used by one thread at a time, with two exceptions: the data set
reports changes that its background loader commits on the loader's thread (HandleMapChange), and
CancelDrawing may come from anywhere. A change reported on another thread only marks the picture
out of date and tells the observers; what it means for the state the framework's own thread uses
(the navigator, the route profiles of the routing data, the pan limits) is left for that thread,
which takes it up at its next drawing or navigation call. Work on another thread uses a Copy.

Every operation that changes what the picture shows calls ClearMapDrawn, and MapBitmap draws
only when something has done so since it last drew.
*/
class Framework: public MNavigatorObserver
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
    virtual double ResolutionDpi() const;
    /** Adds a live observer not yet added; expired and empty pointers are ignored. */
    void AddObserver(std::weak_ptr<MFrameworkObserver> aObserver);
    /** Removes the observer, and every expired entry with it. */
    void RemoveObserver(std::weak_ptr<MFrameworkObserver> aObserver);
    void DeleteNullObservers();
    /** Whether a route is being followed: a navigator with a route, and navigation enabled. */
    bool Navigating() const;
    /** Clears the turns, disables navigation and sets the state to no route; the navigator keeps its route. */
    void EndNavigation();

    // Map data: what the data set and the automatic loader call (framework.cpp).

    /**
    Reacts to a change the data set has committed: called by the data set, on the thread that
    made the change, with the data set's lock held.
    */
    virtual void HandleMapChange(const MapChange& aChange);
    /** FrameworkMapDataSet::LoadMaps; its failure as a code, 0 on success. */
    Result LoadMaps(int aZoom, const TileParam& aParam, const std::vector<TileFileInfo>& aFiles);

    // View: what the automatic loader, the graphics and map changes need (framework.cpp).

    /** The bounds of the view's four corners in the coordinate type. */
    virtual Result GetView(RectFP& aRect, CoordType aType) const;
    /** The view's scale denominator. */
    virtual double ScaleDenominator() const;
    /** Rotates the view about its centre to the angle in degrees. */
    Result SetRotation(double aDegrees);
    /**
    Moves the map so that the point at (aX1, aY1) comes to (aX2, aY2); display coordinates are
    those of the perspective picture while perspective is on.
    */
    Result Pan(double aX1, double aY1, CoordType aType1, double aX2, double aY2, CoordType aType2);
    /**
    Brings the view back inside the pan-limit area: fills the view with it when it has become
    smaller than the view, else shifts the view to close a gap at one edge while the area sticks
    out at the other. Returns whether the view changed.
    */
    bool EnforcePanAndZoomLimits();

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
    friend class AutoMapLoader;
    friend class FrameworkGraphics;
    // A legend reads the view, engine, locale and units of the framework it explains.
    friend class CLegendFramework;
    friend class Legend;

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
                     const std::vector<std::shared_ptr<StyleSheetData>>* aStyleSheets, const std::map<String, String>* aVariables,
                     const BlendStyleSet* aBlendStyles);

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
    std::unique_ptr<CNavigator> m_navigator;
    /** Guards m_observers alone; no observer is called under it. */
    mutable std::mutex m_observer_mutex;
    std::vector<std::weak_ptr<MFrameworkObserver>> m_observers;
    std::vector<RouteProfile> m_built_in_profiles;
    bool m_built_in_profiles_valid = false;
    std::weak_ptr<Legend> m_turn_instructions;
    NavigatorTurn m_first_turn;
    NavigatorTurn m_second_turn;
    NavigatorTurn m_continuation_turn;
    NavigationState m_navigation_state = NavigationState::KNoRoute;
    NavigatorParam m_navigator_param { 4, 20, 30, true };
    RouteProfile m_route_profile { RouteProfileType::KCar };
    Point2<double> m_vehicle_pos_offset;
    std::shared_ptr<CTileServer> m_tile_server;
    int32_t m_tile_over_size_zoom_levels = 1;
    std::string m_locale;
    bool m_metric_units = true;
    std::unique_ptr<CAsyncFinder> m_async_finder;
    /** The pan-limit area; none while its first contour is empty. */
    Geometry m_view_limits;
    /** The pan-limit area is the data set's extent and follows it. */
    bool m_view_limits_follow_map_extent = false;
    FileLocation m_style_sheet_error_location;
    std::unique_ptr<CMapObjectEditor> m_object_editor;
    std::recursive_mutex m_map_change_mutex;
    std::mutex m_auto_map_loader_mutex;
    std::unique_ptr<AutoMapLoader> m_auto_map_loader;
    std::mutex m_traffic_mutex;
    };

} // namespace HalvorineCore
