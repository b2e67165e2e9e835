// The vector-tile server: worker threads that turn map tiles into draw data and views into label
// sets, the task managers between them and the drawing thread, and the frame driver that asks
// for tiles and labels and hands them to the GPU side.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/string.h"
#include "framework/framework_observer.h"
#include "framework/view_state.h"
#include "geometry/contour_fp.h"
#include "geometry/map_transform.h"
#include "geometry/point.h"
#include "geometry/transform3d.h"
#include "graphics/context/label_handler.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/color.h"
#include "render/gles/task_manager.h"
#include "render/notice.h"
#include "mapdata/dataset/map_database_array.h"
#include "style/map_style.h"

namespace HalvorineCore {

class CMapDataBase;
class CVectorTileMapStore;
class Framework;
class FrameworkEngine;
class FrameworkMapDataSet;
class CVectorTileServer;

/** The key of one tile of work. */
class VectorTileSpec
    {
    public:
    bool operator==(const VectorTileSpec&) const = default;
    /** Zoom, x, y and kind as signed numbers, then the generation unsigned. */
    bool operator<(const VectorTileSpec& aOther) const;
    /** The request that ends the tile workers. */
    static VectorTileSpec StopRequest() { return VectorTileSpec { 0, 0, INT_MIN, 0, 0 }; }

    int32_t x = 0;
    int32_t y = 0;
    int32_t zoom = 0;
    /** KWritableKind: the objects of the writable databases; 0: those of all the others. */
    int32_t kind = 0;
    /** The style generation the tile is wanted for or was built with; 0 for a tile made stale by changed map data. */
    uint32_t generation = 0;

    static constexpr int32_t KWritableKind = 1;
    };

/** The key of one label set: the view, and the server's label counter when it was made. */
class TLabelSetSpec
    {
    public:
    bool operator==(const TLabelSetSpec&) const = default;
    /** The request that ends the label thread: a view width of -1. */
    static TLabelSetSpec StopRequest();
    bool IsStop() const { return viewState.width < 0; }

    HalvorineCore::ViewState viewState;
    uint32_t counter = 0;
    };

template<> class TTaskTraits<VectorTileSpec>
    {
    public:
    using TLess = std::less<VectorTileSpec>;
    /** A pending tile of another zoom or an older style generation. */
    static bool Obsolete(const VectorTileSpec& aPending, const VectorTileSpec& aNew)
        {
        return aPending.zoom != aNew.zoom || aPending.generation < aNew.generation;
        }
    static bool IsStop(const VectorTileSpec& aRequest) { return aRequest.zoom == INT_MIN; }
    };

template<> class TTaskTraits<TLabelSetSpec>
    {
    public:
    /** Running label sets are told apart by their view alone. */
    class TLess
        {
        public:
        bool operator()(const TLabelSetSpec& aA, const TLabelSetSpec& aB) const { return aA.viewState < aB.viewState; }
        };
    /** Only the newest label request matters. */
    static bool Obsolete(const TLabelSetSpec& aPending, const TLabelSetSpec& aNew) { return !(aPending == aNew); }
    static bool IsStop(const TLabelSetSpec& aRequest) { return aRequest.IsStop(); }
    };

/** What tile and label draw data share: made away from the drawing thread, made ready there by Init. */
class CDrawDataBase
    {
    public:
    virtual ~CDrawDataBase() = default;
    /** Called once on the drawing thread before the data is first used; whether it can be drawn. */
    virtual bool Init() = 0;

    /** A tile's zoom, written by the drawing thread every frame; 0 for label sets. */
    int32_t zoom = 0;
    };

/**
The GPU data of one tile, made by a tile worker without any GL call and made ready by Init on
the drawing thread. The server writes the frame members every frame before drawing.
*/
class CTileDrawData: public CDrawDataBase
    {
    public:
    // Written by the drawing thread every frame, with the zoom.
    /** Tile-local coordinates to normalised device coordinates. */
    Transform3D transform;
    /** One flag per layer of the style, true while the layer is enabled. */
    std::shared_ptr<std::vector<bool>> enabledLayers;
    /** 1 / 2^(frame zoom - tile zoom). */
    float scaleFactor = 1;

    // Written by the tile worker.
    std::shared_ptr<CMapStyle> style;
    uint32_t mapDataGeneration = 0;
    /** CMapDataBase::CombinedHandleAndState of every database the tile was loaded from, ascending. */
    std::vector<uint64_t> databaseStates;
    /** The clip rectangle, in map coordinates, of the store the tile was built from. */
    Rect tileRect;
    };

/** The GPU data of one label set, made ready by Init on the drawing thread. */
class CLabelDrawData: public CDrawDataBase
    {
    public:
    /** The set's opacity and the fade progress of the set that replaces it, written every frame. */
    std::array<float, 2> fade { 1, 0 };
    };

/** A finished tile. */
class CVectorTile
    {
    public:
    VectorTileSpec request;
    std::unique_ptr<CTileDrawData> drawData;
    };

/** A finished label set. */
class CLabelSet
    {
    public:
    TLabelSetSpec request;
    std::unique_ptr<CLabelDrawData> drawData;
    };

/** A label bitmap and the view pixel of its top-left corner. */
class CPositionedLabel
    {
    public:
    Bitmap bitmap;
    Point position;
    };

/** Collects the labels that a drawing hands out, in their order. */
class CLabelHandler: public MLabelHandler
    {
    public:
    virtual ~CLabelHandler() = default;
    void operator()(const BitmapView& aBitmap, const Point& aTopLeft) override;

    std::vector<CPositionedLabel> labels;
    };

/** A rectangle, in map coordinates, in which a substitute tile of the zoom is drawn. */
class TFallbackMask
    {
    public:
    bool operator==(const TFallbackMask&) const = default;
    RectFP rect;
    int32_t zoom = 0;
    };

/** The view as one frame shows it. */
class TMapState
    {
    public:
    static constexpr uint32_t KLocationKnown = 1;
    static constexpr uint32_t KHeadingKnown = 2;
    static constexpr uint32_t KRouteVectorEnabled = 4;

    /** Takes the view, its transforms and the navigation fix from the framework; a failure is thrown. */
    void Set(const Framework& aFramework);
    /**
    The state between this one (t = 0) and aTarget (t = 1). States that differ in perspective,
    view size or camera are not blended: the result is this one before the middle, the target
    after it. aFramework converts the blended centre to degrees.
    */
    TMapState Interpolate(const Framework& aFramework, const TMapState& aTarget, double aT) const;
    /** The view's corners as a closed contour. */
    ContourViewFP Corners() const { return ContourViewFP(viewCorners.data(), viewCorners.data() + viewCorners.size(), true); }

    HalvorineCore::ViewState viewState;
    /** The view centre in map coordinates. */
    Point2<double> center;
    /** Top-left, top-right, bottom-right, bottom-left of the view, in map coordinates. */
    std::array<Point2<double>, 4> viewCorners;
    /** Map coordinates to view pixels, perspective included. */
    Transform3D mapTransform3D;
    HalvorineCore::MapTransform mapTransform;
    Transform3D perspectiveTransform;
    /** The navigation position in map coordinates. */
    Point2<double> location;
    /** Radians. */
    double heading = 0;
    uint32_t flags = 0;
    };

/**
The view state that frames show, animated between view changes: a change that follows a pause of
80 ms or more, keeps the scale within a factor of 8 and overlaps the old view is shown moving
there over 600 ms; any other change is shown at once.

Lock order: the mutex guards only the members here and is never held while the framework is
called (Set reads the framework before taking it, Get interpolates after releasing it), so it
cannot take part in a cycle with the framework's or the data set's locks.
*/
class TThreadSafeMapState
    {
    public:
    static constexpr int64_t KAnimationNanoseconds = 600'000'000;
    static constexpr int64_t KJumpNanoseconds = 80'000'000;

    /** A new target from the framework; on the thread that changed the framework. */
    void Set(Framework& aFramework);
    /** The same at a given steady-clock time in nanoseconds (Set uses now). */
    void Set(Framework& aFramework, int64_t aNow);
    /** The state to show now; on the drawing thread. */
    void Get(const Framework& aFramework, TMapState& aState);
    void Get(const Framework& aFramework, TMapState& aState, int64_t aNow);
    double Progress() const;

    private:
    mutable std::mutex m_mutex;
    TMapState m_from;
    TMapState m_to;
    TMapState m_shown;
    int64_t m_last_change = 0;
    double m_progress = 1;
    /** Counts the changes of the target, so that an interpolation made without the lock is not stored over a newer one. */
    uint64_t m_change_count = 0;
    };

/** The layers that are switched off, as the framework had them at the last Set. */
class TThreadSafeDrawParam
    {
    public:
    /** Whether the set of disabled layers changed. */
    bool Set(const Framework& aFramework);
    std::set<String> DisabledLayers() const;
    /** One flag per layer of the style, in its order, true unless a disabled name matches the layer. */
    std::unique_ptr<std::vector<bool>> CreateEnabledLayerArray(const CMapStyle& aStyle) const;

    private:
    mutable std::mutex m_mutex;
    std::set<String> m_disabled_layers;
    uint32_t m_map_data_generation = 0;
    };

/** What the per-zoom styles and the label thread's style are compiled from. */
class TThreadSafeStyleSheetData
    {
    public:
    void Set(const Framework& aFramework);
    void Get(MapStyleParam& aParam) const;

    private:
    mutable std::mutex m_mutex;
    MapStyleParam m_param;
    };

/**
The GPU side of the server. CreateDrawData and CreateLabelDrawData run on the workers and must
not call GL; the others run on the drawing thread.
*/
class CVectorTileHelper
    {
    public:
    virtual ~CVectorTileHelper() = default;
    virtual std::unique_ptr<CTileDrawData> CreateDrawData(const CVectorTileMapStore& aStore) = 0;
    virtual std::unique_ptr<CLabelDrawData> CreateLabelDrawData(Framework& aFramework, const std::vector<CPositionedLabel>& aLabels,
                                                                PositionedBitmap aNotices, const HalvorineCore::ViewState& aViewState) = 0;
    virtual void OnLocationIconChange(const Bitmap& aIcon, const RectFP& aRect) = 0;
    /** Once a frame before DrawFrame: the state, the rectangles of missing tiles inside the map, the outline, building and border colours. */
    virtual void OnStartDrawing(const TMapState& aState, const std::vector<RectFP>& aMissing, Color aOutline, Color aBuilding,
                                Color aBorder) = 0;
    virtual void DrawFrame(const std::vector<CTileDrawData*>& aTiles, const std::vector<CLabelDrawData const*>& aLabels,
                           const std::vector<TFallbackMask>& aMasks, bool aDraw3DBuildings) = 0;

    /** Label sets are requested and drawn. */
    bool labels = false;
    };

/** A tile worker with its own copy of the data set. */
class CDrawTileTask
    {
    public:
    CDrawTileTask(CVectorTileServer& aServer, std::unique_ptr<FrameworkMapDataSet> aDataSet);
    ~CDrawTileTask();
    void operator()();

    private:
    /** Builds the tile of the request; a failure is thrown. */
    std::shared_ptr<CVectorTile> Build(VectorTileSpec aRequest);

    CVectorTileServer& m_server;
    std::unique_ptr<FrameworkMapDataSet> m_data_set;
    };

/** The label worker with its own framework. */
class CDrawLabelTask
    {
    public:
    CDrawLabelTask(CVectorTileServer& aServer, std::unique_ptr<Framework> aFramework);
    ~CDrawLabelTask();
    void operator()();

    private:
    void Build(const TLabelSetSpec& aRequest);

    CVectorTileServer& m_server;
    std::unique_ptr<Framework> m_framework;
    uint32_t m_style_generation = 0;
    uint32_t m_layer_generation = 0;
    };

/**
Prepares, away from the drawing thread, the draw data of map tiles and the label sets of views
for a GPU renderer, and composes frames from them (Draw).

Threads: the drawing thread calls StartRunning, Draw, GetTile and GetLabelSet; the tile threads
and the label thread run the tasks; the framework's own thread calls the observer operations.
The workers read no data set of the framework's: each tile worker synchronises its own copy, and
the label worker its own framework. Locks: each task manager's mutex; the style-slot mutex,
under which the style-parameter mutex may be taken, never the other way round; the map-state and
draw-parameter mutexes, which are taken last and call out to nothing.
*/
class CVectorTileServer: public MFrameworkObserver
    {
    public:
    static constexpr int KStyleSlots = 22;
    static constexpr int KMaxFrameZoom = 19;
    /**
    The columns, and the rows, of tiles one frame asks for at most: a view of the largest size,
    16384 pixels, turned by 45 degrees spans about 64 tiles (of 362 to 724 pixels) and their
    neighbours. Only a perspective view reaching far towards the horizon spans more; it gets the
    tiles nearest its centre.
    */
    static constexpr int32_t KMaxFrameTileSpan = 72;

    /** Throws the failure to copy the engine; starts nothing. */
    CVectorTileServer(Framework& aFramework, unsigned aThreadCount, unsigned aTileCacheSize);
    CVectorTileServer(const CVectorTileServer&) = delete;
    CVectorTileServer& operator=(const CVectorTileServer&) = delete;
    /** Stops and joins the threads that run, then releases everything. */
    ~CVectorTileServer() override;

    /** The tile threads for a thread count of 0: 4 below 7 hardware threads, then two fewer, at most 16. */
    static unsigned DefaultThreadCount(unsigned aHardwareThreads);
    /** Copies the data the workers need and starts them; once, on the drawing thread. Throws std::runtime_error. */
    void StartRunning(std::shared_ptr<CVectorTileHelper> aHelper);
    /** Stops and joins every worker that runs; Draw must not be called afterwards. */
    void StopRunning();

    double ZoomLevelFromScaleDenominator(double aScale) const;
    double ScaleDenominatorFromZoomLevel(double aZoom) const;
    /** The frame zoom for a scale: rounded half away from 0, held to 0 ... 19. */
    int FrameZoom(double aScale) const;
    /**
    The tiles of the frame zoom that the rectangle (map coordinates) touches: first and last
    column and row, held to the tiles of the zoom and to KMaxFrameTileSpan about aCentre.
    */
    static Rect FrameTileRange(const RectFP& aRect, int aZoom, const Point2<double>& aCentre);
    /** The label period for a frame rate: 1000 / fps ms rounded, or 500 ms outside 1 ... 30. */
    static std::chrono::milliseconds LabelPeriod(double aFps);
    /** The style slot of a tile: the zoom of its scale corrected by the distortion at its centre, 0 ... 21. */
    int StyleSlot(const VectorTileSpec& aRequest, Point2<double> aDistortion) const;

    std::unique_ptr<CTileDrawData> CreateDrawData(const CVectorTileMapStore& aStore);
    std::unique_ptr<CLabelDrawData> CreateLabelDrawData(Framework& aFramework, const std::vector<CPositionedLabel>& aLabels,
                                                        PositionedBitmap aNotices, const HalvorineCore::ViewState& aViewState);
    void EndLabelBitmapTask(const TLabelSetSpec& aRequest);

    /**
    The compiled style for the tile, compiled for its slot when that is empty. aMainDb, the
    worker's own main database, gives the projection's distortion at the tile's centre.
    */
    std::shared_ptr<CMapStyle> GetStyleSheet(const VectorTileSpec& aRequest, const CMapDataBase* aMainDb);
    /** The style of a slot, or empty. */
    std::shared_ptr<CMapStyle> StyleInSlot(int aSlot) const;

    /** One frame; on the drawing thread, after StartRunning. */
    void Draw();
    /** The cached tile, a stale one of the same place, or empty; with aQueue a missing exact tile is queued. */
    std::shared_ptr<CVectorTile> GetTile(const VectorTileSpec& aRequest, bool aQueue);
    /** The current label set, or the previous one; a new set is requested when the current one is not for the request. */
    std::shared_ptr<CLabelSet> GetLabelSet(const TLabelSetSpec& aRequest);

    void OnViewChange() override;
    void OnMapChange() override;
    void OnStyleChange() override;
    void OnLayerChange() override;
    void OnNoticeChange() override;
    /** The framework goes: its workers, which read it, are stopped and joined. */
    void OnFrameworkDestroyed() override;

    // What tests and hosts read.
    unsigned ThreadCount() const { return m_thread_count; }
    unsigned TileCacheLimit() const { return m_tile_cache_limit; }
    size_t TileCacheSize() const { return m_tile_cache.size(); }
    uint32_t StyleGeneration() const { return m_style_generation.load(); }
    uint32_t LayerGeneration() const { return m_layer_generation.load(); }
    uint32_t LabelCounter() const { return m_label_counter.load(); }
    uint32_t MapDataGeneration() const { return m_map_data_generation.load(); }
    TaskManager<VectorTileSpec, CVectorTile>& TileTasks() { return m_tile_task_manager; }
    TaskManager<TLabelSetSpec, CLabelSet>& LabelTasks() { return m_label_task_manager; }
    /** Replaces the clock of Draw (steady-clock nanoseconds); for tests. */
    void SetClock(std::function<int64_t()> aClock) { m_clock = std::move(aClock); }
    /** The steady clock in nanoseconds. */
    static int64_t SteadyNow();

    private:
    friend class CDrawTileTask;
    friend class CDrawLabelTask;

    int64_t Now() const { return m_clock ? m_clock() : SteadyNow(); }
    /** The main colour of the blend style of "building", or 0. */
    static Color BuildingBlendColor(const Framework& aFramework);
    /** Marks cached tiles stale whose databases changed (Draw step 4). */
    void MarkStaleTiles(uint32_t aGeneration, const CMapDataBaseArray& aDataBases);
    void AdoptFinishedTiles();
    /** Joins the threads that run; the stop requests must be queued. */
    void JoinWorkers();

    Framework& m_framework;
    std::shared_ptr<FrameworkEngine> m_engine;
    std::shared_ptr<CVectorTileHelper> m_helper;
    /** Written on the framework's thread by a change of style, read by the drawing thread. */
    std::atomic<int32_t> m_location_icon_zoom = INT_MIN;
    TaskManager<VectorTileSpec, CVectorTile> m_tile_task_manager;
    uint32_t m_tile_cache_limit = 0;
    std::vector<std::shared_ptr<CVectorTile>> m_tile_cache;
    std::vector<std::unique_ptr<CDrawTileTask>> m_tile_tasks;
    std::vector<std::thread> m_tile_threads;
    std::array<std::shared_ptr<CMapStyle>, KStyleSlots> m_styles;
    mutable std::mutex m_style_mutex;
    std::atomic<uint32_t> m_outline_color = 0;
    Color m_map_border_color;
    std::atomic<uint32_t> m_building_color = 0;
    double m_resolution_factor = 1;
    std::atomic<uint32_t> m_style_generation = 1;
    std::atomic<uint32_t> m_layer_generation = 0;
    std::atomic<uint32_t> m_label_counter = 0;
    std::atomic<uint32_t> m_map_data_generation = 0;
    TMapState m_map_state;
    TThreadSafeMapState m_thread_safe_map_state;
    TThreadSafeStyleSheetData m_style_sheet_data;
    TThreadSafeDrawParam m_draw_param;
    TaskManager<TLabelSetSpec, CLabelSet> m_label_task_manager;
    std::shared_ptr<CLabelSet> m_label_set;
    std::shared_ptr<CLabelSet> m_previous_label_set;
    int64_t m_label_set_time = 0;
    std::unique_ptr<CDrawLabelTask> m_label_task;
    std::thread m_label_thread;
    unsigned m_thread_count = 0;
    int64_t m_last_auto_load_time = 0;
    std::function<int64_t()> m_clock;
    };

} // namespace HalvorineCore
