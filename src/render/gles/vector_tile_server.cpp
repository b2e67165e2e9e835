// The vector-tile server: its creation, its worker threads and their tasks, and what it does
// when the framework changes.

#include "render/gles/vector_tile_server.h"

#include <cmath>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "framework/framework.h"
#include "framework/framework_engine.h"
#include "geometry/tile.h"
#include "graphics/paint/blend_style.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/gles/vector_tile_map_store.h"
#include "render/map.h"

namespace HalvorineCore {

namespace {

// BuildingBlendColor looks this name up among the framework's blend styles; its main colour
// becomes the building colour passed to the helper.
const String KVtServerBuildingLayer("building");

/** The thread counts chosen for a server given none. */
constexpr unsigned KVtServerFewHardwareThreads = 7;
// DefaultThreadCount's thresholds. For example, 4 hardware threads give 4 workers, 8 give 6, 17
// give 15, and 18 or more give 16. Because the middle band ends at 17, the result never exceeds
// 16.
constexpr unsigned KVtServerManyHardwareThreads = 18;
constexpr unsigned KVtServerFewThreadsCount = 4;
constexpr unsigned KVtServerMaxTileThreads = 16;
// The constructor raises any smaller cache size to this value, so a requested size of 0 gives a
// limit of 16.
constexpr unsigned KVtServerMinTileCacheLimit = 16;

constexpr double KVtServerMinLabelFps = 1;
constexpr double KVtServerMaxLabelFps = 30;
constexpr std::chrono::milliseconds KVtServerDefaultLabelPeriod(500);

} // namespace

// Keys and results

bool VectorTileSpec::operator<(const VectorTileSpec& aOther) const
    {
    // std::tie compares field by field, with zoom first. An ordered container of specs therefore
    // keeps all tiles of one zoom together, then orders them by x, y, kind and generation.
    return std::tie(zoom, x, y, kind, generation) < std::tie(aOther.zoom, aOther.x, aOther.y, aOther.kind, aOther.generation);
    }

TLabelSetSpec TLabelSetSpec::StopRequest()
    {
    TLabelSetSpec request;
    // A negative width is the only thing IsStop tests; every other field, the counter included,
    // keeps its default.
    request.viewState.width = -1;
    request.viewState.height = 256;
    return request;
    }

void CLabelHandler::operator()(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    // Labels are appended in the order the drawing hands them out.
    labels.push_back(CPositionedLabel { Bitmap(aBitmap), aTopLeft });
    }

// TThreadSafeDrawParam

bool TThreadSafeDrawParam::Set(const Framework& aFramework)
    {
    // The framework is read before the mutex is taken, so this mutex is never held while the
    // framework is called.
    std::set<String> layers = aFramework.DisabledLayers();
    const uint32_t generation = aFramework.MapDataGeneration();
    std::lock_guard lock(m_mutex);
    // The generation is stored even when the layers are unchanged and false is returned.
    m_map_data_generation = generation;
    // Sets of strings compare name by name, unit by unit.
    if (layers == m_disabled_layers)
        return false;
    m_disabled_layers = std::move(layers);
    return true;
    }

std::set<String> TThreadSafeDrawParam::DisabledLayers() const
    {
    std::lock_guard lock(m_mutex);
    return m_disabled_layers;
    }

std::unique_ptr<std::vector<bool>> TThreadSafeDrawParam::CreateEnabledLayerArray(const CMapStyle& aStyle) const
    {
    // The array is allocated before the lock is taken. With no disabled layers it is returned all
    // true.
    auto enabled = std::make_unique<std::vector<bool>>(aStyle.layers.size(), true);
    std::lock_guard lock(m_mutex);
    if (m_disabled_layers.empty())
        return enabled;
    // For example, with three style layers and one disabled name that matches only layer 1, the
    // result is {true, false, true}. The first matching name settles a layer, so further names are
    // not tested.
    for (size_t i = 0; i < aStyle.layers.size(); i++)
        for (const String& name: m_disabled_layers)
            if (name.LayerMatch(aStyle.layers[i]->name))
                {
                (*enabled)[i] = false;
                break;
                }
    return enabled;
    }

// TThreadSafeStyleSheetData

void TThreadSafeStyleSheetData::Set(const Framework& aFramework)
    {
    // As in TThreadSafeDrawParam::Set, the framework is read outside the lock.
    MapStyleParam param = aFramework.Map().NewStyleParam();
    std::lock_guard lock(m_mutex);
    m_param = std::move(param);
    }

void TThreadSafeStyleSheetData::Get(MapStyleParam& aParam) const
    {
    std::lock_guard lock(m_mutex);
    // The copy is made under the lock, so a concurrent Set never leaves a half-written parameter
    // in aParam.
    aParam = m_param;
    }

// CVectorTileServer: creation, start and end

CVectorTileServer::CVectorTileServer(Framework& aFramework, unsigned aThreadCount, unsigned aTileCacheSize):
    m_framework(aFramework),
    m_tile_cache_limit(std::max(aTileCacheSize, KVtServerMinTileCacheLimit))
    {
    m_outline_color = aFramework.OutlineColor().Value();
    m_map_border_color = aFramework.MapBorderColor();
    Result result = KErrorNone;
    std::unique_ptr<FrameworkEngine> engine = aFramework.SharedFrameworkEngine()->Copy(result, true);
    // A copy that returns null without an error is still a failure, thrown as KErrorGeneral.
    if (result || !engine)
        throw result ? result : Result(KErrorGeneral);
    m_engine = std::move(engine);
    m_building_color = BuildingBlendColor(aFramework).Value();
    m_thread_safe_map_state.Set(aFramework);
    m_draw_param.Set(aFramework);
    m_style_sheet_data.Set(aFramework);
    m_resolution_factor = 72 / aFramework.ResolutionDpi();
    // std::thread::hardware_concurrency may report 0. That falls in the lowest band and gives 4
    // threads.
    m_thread_count = aThreadCount ? aThreadCount : DefaultThreadCount(std::thread::hardware_concurrency());
    }

CVectorTileServer::~CVectorTileServer()
    {
    // Workers are stopped and joined first. Each thread runs through a raw pointer to a task owned
    // by m_tile_tasks or m_label_task, and both task managers are still in use until the join.
    StopRunning();
    m_tile_task_manager.Clear();
    m_tile_tasks.clear();
    m_label_task_manager.Clear();
    }

unsigned CVectorTileServer::DefaultThreadCount(unsigned aHardwareThreads)
    {
    if (aHardwareThreads < KVtServerFewHardwareThreads)
        return KVtServerFewThreadsCount;
    if (aHardwareThreads < KVtServerManyHardwareThreads)
        return aHardwareThreads - 2;
    return KVtServerMaxTileThreads;
    }

void CVectorTileServer::StartRunning(std::shared_ptr<CVectorTileHelper> aHelper)
    {
    // Every data-set copy is made before any thread starts. A failing copy therefore throws with
    // no worker running.
    std::vector<std::unique_ptr<FrameworkMapDataSet>> copies;
    for (unsigned i = 0; i < m_thread_count; i++)
        {
        Result result = KErrorNone;
        std::unique_ptr<FrameworkMapDataSet> copy = m_framework.MapDataSet().Copy(result, true, false, false);
        if (result || !copy)
            throw std::runtime_error("CVectorTileServer::CVectorTileServer: FrameworkMapDataSet::Copy failed");
        copies.push_back(std::move(copy));
        }
    // The helper is set before any worker starts, because workers call it through CreateDrawData.
    m_helper = std::move(aHelper);
    for (std::unique_ptr<FrameworkMapDataSet>& copy: copies)
        {
        m_tile_tasks.push_back(std::make_unique<CDrawTileTask>(*this, std::move(copy)));
        CDrawTileTask* task = m_tile_tasks.back().get();
        // The thread captures only a raw pointer. The task must stay in m_tile_tasks until this
        // thread has been joined.
        m_tile_threads.emplace_back([task] { (*task)(); });
        }
    Result result = KErrorNone;
    std::unique_ptr<Framework> framework = m_framework.Copy(result, false, true);
    // If this copy fails, the tile threads are already running; StopRunning in the destructor
    // stops and joins them.
    if (result || !framework)
        throw std::runtime_error("CVectorTileServer::CVectorTileServer: Framework::Copy failed");
    // A label thread of an earlier start is stopped before its task is replaced.
    if (m_label_thread.joinable())
        {
        m_label_task_manager.AddTask(TLabelSetSpec::StopRequest());
        m_label_thread.join();
        // The old label thread re-queues its stop request on exit. Clearing removes it, or the new
        // label thread would stop at once.
        m_label_task_manager.Clear();
        }
    m_label_task = std::make_unique<CDrawLabelTask>(*this, std::move(framework));
    CDrawLabelTask* task = m_label_task.get();
    m_label_thread = std::thread([task] { (*task)(); });
    }

void CVectorTileServer::StopRunning()
    {
    // One stop request per manager is enough: each worker that takes it ends it and queues it
    // again, so every tile thread sees it in turn.
    m_tile_task_manager.AddTask(VectorTileSpec::StopRequest());
    m_label_task_manager.AddTask(TLabelSetSpec::StopRequest());
    JoinWorkers();
    }

void CVectorTileServer::JoinWorkers()
    {
    // Only threads that were started are joined: a start that failed part of the way leaves
    // some, or the label thread, never started.
    for (std::thread& thread: m_tile_threads)
        if (thread.joinable())
            thread.join();
    if (m_label_thread.joinable())
        m_label_thread.join();
    }

double CVectorTileServer::ZoomLevelFromScaleDenominator(double aScale) const
    {
    return VectorTileZoomLevelFromScaleDenominator(aScale, m_resolution_factor);
    }

double CVectorTileServer::ScaleDenominatorFromZoomLevel(double aZoom) const
    {
    return VectorTileScaleDenominatorFromZoomLevel(aZoom, m_resolution_factor);
    }

std::chrono::milliseconds CVectorTileServer::LabelPeriod(double aFps)
    {
    // The negated test also sends NaN to the default period. For example, 24 fps gives
    // lround(41.67) = 42 ms, while 0 or 40 fps give 500 ms.
    if (!(aFps >= KVtServerMinLabelFps && aFps <= KVtServerMaxLabelFps))
        return KVtServerDefaultLabelPeriod;
    return std::chrono::milliseconds(std::lround(1000 / aFps));
    }

std::unique_ptr<CTileDrawData> CVectorTileServer::CreateDrawData(const CVectorTileMapStore& aStore)
    {
    // m_helper is null until StartRunning. Only workers call this, and they start after the helper
    // is set.
    return m_helper->CreateDrawData(aStore);
    }

std::unique_ptr<CLabelDrawData> CVectorTileServer::CreateLabelDrawData(Framework& aFramework, const std::vector<CPositionedLabel>& aLabels,
                                                                       PositionedBitmap aNotices, const HalvorineCore::ViewState& aViewState)
    {
    return m_helper->CreateLabelDrawData(aFramework, aLabels, std::move(aNotices), aViewState);
    }

void CVectorTileServer::EndLabelBitmapTask(const TLabelSetSpec& aRequest)
    {
    m_label_task_manager.EndTask(aRequest);
    }

Color CVectorTileServer::BuildingBlendColor(const Framework& aFramework)
    {
    const BlendStyleSet blendStyles = aFramework.BlendStyleSet();
    const BlendStyle* style = blendStyles.FindStyle(KVtServerBuildingLayer);
    // A style sheet without a "building" blend style gives colour 0.
    return style ? style->mainColor : Color(0);
    }

int64_t CVectorTileServer::SteadyNow()
    {
    // Steady-clock time does not jump when the wall clock is changed, so differences between
    // values are safe to use as durations.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

// Per-zoom styles

int CVectorTileServer::StyleSlot(const VectorTileSpec& aRequest, Point2<double> aDistortion) const
    {
    double scale = ScaleDenominatorFromZoomLevel(aRequest.zoom);
    // Below zoom 4 the distortion is ignored. Otherwise the scale is divided by the mean of the
    // two distortion factors, unless that mean is not positive or not finite.
    if (aRequest.zoom >= 4)
        {
        const double factor = (aDistortion.x + aDistortion.y) / 2;
        if (factor > 0 && std::isfinite(factor))
            scale /= factor;
        }
    const double zoom = std::round(ZoomLevelFromScaleDenominator(scale));
    // For example, a corrected zoom of 25.4 rounds to 25 and is held to 21, and one of -0.6 rounds
    // to -1 and is held to 0.
    return int(std::clamp(zoom, 0.0, double(KStyleSlots - 1)));
    }

std::shared_ptr<CMapStyle> CVectorTileServer::GetStyleSheet(const VectorTileSpec& aRequest, const CMapDataBase* aMainDb)
    {
    Point2<double> distortion(1, 1);
    // Without a main database or a projection, the tile keeps the distortion (1, 1).
    if (aRequest.zoom >= 4 && aMainDb && aMainDb->Projection())
        {
        try
            {
            const RectFP bounds = VectorTileXYZ(aRequest.x, aRequest.y, aRequest.zoom).Bounds();
            const Point2<double> centre((bounds.min.x + bounds.max.x) / 2, (bounds.min.y + bounds.max.y) / 2);
            distortion = aMainDb->Projection()->DistortionAtPoint(aMainDb->MapCoordinatesToDegrees(centre));
            }
        catch (const Result&)
            {
            // A tile centre that cannot be converted is styled as undistorted.
            distortion = Point2<double>(1, 1);
            }
        }
    const int slot = StyleSlot(aRequest, distortion);
    // The slot is read under its mutex: a change of style empties the slots on another thread.
    std::lock_guard lock(m_style_mutex);
    std::shared_ptr<CMapStyle>& style = m_styles[size_t(slot)];
    if (!style)
        {
        MapStyleParam param;
        m_style_sheet_data.Get(param);
        param.engine = m_engine->m_engine;
        // The style is compiled for the slot's zoom, not the tile's, so every tile mapped to one
        // slot shares a single compiled style.
        param.SetScale(ScaleDenominatorFromZoomLevel(slot));
        style = std::make_shared<CMapStyle>(param, nullptr);
        }
    // The caller holds its own reference, so the style stays alive after OnStyleChange empties the
    // slot.
    return style;
    }

std::shared_ptr<CMapStyle> CVectorTileServer::StyleInSlot(int aSlot) const
    {
    // An out-of-range slot returns empty without taking the lock.
    if (aSlot < 0 || aSlot >= KStyleSlots)
        return nullptr;
    std::lock_guard lock(m_style_mutex);
    return m_styles[size_t(aSlot)];
    }

// Observer operations

void CVectorTileServer::OnViewChange()
    {
    m_thread_safe_map_state.Set(m_framework);
    }

void CVectorTileServer::OnMapChange()
    {
    m_draw_param.Set(m_framework);
    m_map_data_generation = m_framework.MapDataGeneration();
    // The counter is part of TLabelSetSpec's equality, so label requests made after this no longer
    // equal earlier ones.
    m_label_counter++;
    }

void CVectorTileServer::OnStyleChange()
    {
    {
    // The slots are emptied and the parameters replaced under one lock. A worker inside
    // GetStyleSheet therefore cannot compile a fresh slot from the old parameters.
    std::lock_guard lock(m_style_mutex);
    for (std::shared_ptr<CMapStyle>& style: m_styles)
        style.reset();
    m_style_sheet_data.Set(m_framework);
    }
    m_label_counter++;
    m_layer_generation++;
    // 0 marks a tile made stale by changed map data, so the generation skips 0 when it wraps.
    if (++m_style_generation == 0)
        m_style_generation = 1;
    m_location_icon_zoom = INT_MIN;
    m_outline_color = m_framework.OutlineColor().Value();
    m_building_color = BuildingBlendColor(m_framework).Value();
    }

void CVectorTileServer::OnLayerChange()
    {
    // Nothing is invalidated when the set of disabled layers is unchanged.
    if (m_draw_param.Set(m_framework))
        {
        m_layer_generation++;
        m_label_counter++;
        m_thread_safe_map_state.Set(m_framework);
        }
    }

void CVectorTileServer::OnNoticeChange()
    {
    m_label_counter++;
    }

void CVectorTileServer::OnFrameworkDestroyed()
    {
    // The workers read the framework, so they must be joined before it goes.
    StopRunning();
    }

// CDrawTileTask

CDrawTileTask::CDrawTileTask(CVectorTileServer& aServer, std::unique_ptr<FrameworkMapDataSet> aDataSet):
    m_server(aServer),
    m_data_set(std::move(aDataSet))
    {
    }

CDrawTileTask::~CDrawTileTask() = default;

std::shared_ptr<CVectorTile> CDrawTileTask::Build(VectorTileSpec aRequest)
    {
    // The style is chosen from the worker's own main database, before that copy is synchronised.
    std::shared_ptr<CMapStyle> style = m_server.GetStyleSheet(aRequest, m_data_set->MainDb());
    // The worker's data-set copy is brought up to date with the framework's before loading, so the
    // workers never read the framework's own data set.
    m_data_set->Sync(m_server.m_framework.MapDataSet());
    std::unique_ptr<CTileDrawData> drawData;
        {
        // The store and the groups that point into it live only inside this block. The draw data
        // takes its own style reference and values from it before the block ends.
        CVectorTileMapStore store(*m_data_set, aRequest, style, CVectorTileMapStore::Mode::KTileLocal);
        drawData = m_server.CreateDrawData(store);
        // A helper that returns no draw data counts as a failure. The exception is swallowed in
        // operator(), and the tile is not published.
        if (!drawData)
            throw Result(KErrorGeneral);
        drawData->style = style;
        drawData->mapDataGeneration = store.MapDataGeneration();
        drawData->databaseStates = store.MapStateArray();
        drawData->tileRect = store.ClipRect();
        }
    // The tile is good for the style generation of now, whatever generation it was asked for.
    aRequest.generation = m_server.m_style_generation.load();
    auto tile = std::make_shared<CVectorTile>();
    tile->request = aRequest;
    tile->drawData = std::move(drawData);
    return tile;
    }

void CDrawTileTask::operator()()
    {
    TaskManager<VectorTileSpec, CVectorTile>& tasks = m_server.m_tile_task_manager;
    // StartTask hands out queued requests until a stop request arrives.
    VectorTileSpec request = tasks.StartTask();
    while (request.zoom != INT_MIN)
        {
        try
            {
            // The tile is published before its request leaves the running set, so that the
            // request is never seen neither running nor done.
            tasks.AddOutput(Build(request));
            }
        catch (...)
            {
            // Nothing may leave the worker's thread: a tile that cannot be built is not published,
            // and the view asks for it again when it next needs it.
            }
        tasks.EndTask(request);
        request = tasks.StartTask();
        }
    // The stop request is ended and queued again, so the next tile worker also receives it and
    // stops.
    tasks.EndTask(request);
    tasks.AddTask(request);
    }

// CDrawLabelTask

CDrawLabelTask::CDrawLabelTask(CVectorTileServer& aServer, std::unique_ptr<Framework> aFramework):
    m_server(aServer),
    m_framework(std::move(aFramework))
    {
    }

CDrawLabelTask::~CDrawLabelTask() = default;

void CDrawLabelTask::Build(const TLabelSetSpec& aRequest)
    {
    Framework& served = m_server.m_framework;
    const uint32_t styleGeneration = m_server.m_style_generation.load();
    // The server's style generation starts at 1 and this task's at 0. The first request therefore
    // always gives the label framework its style sheets.
    if (styleGeneration != m_style_generation)
        {
        MapStyleParam param;
        m_server.m_style_sheet_data.Get(param);
        std::vector<std::shared_ptr<StyleSheetData>> sheets = param.styleSheets;
        const std::map<String, String>& variables = param.variables.Variables();
        if (Result result = m_framework->SetStyleSheet(sheets, &variables, &param.blendStyles))
            throw result;
        m_style_generation = styleGeneration;
        }
    const uint32_t layerGeneration = m_server.m_layer_generation.load();
    if (layerGeneration != m_layer_generation)
        {
        m_framework->SetDisabledLayersInternal(m_server.m_draw_param.DisabledLayers());
        m_layer_generation = layerGeneration;
        }

    // With fixed labels and no perspective, labels are drawn into a view twice as wide and high,
    // then shifted back. For example, an 800×600 view is drawn at 1600×1200, and a label at (500,
    // 400) moves by (400, 300) to (100, 100).
    const bool doubled = served.FixedLabels() && !served.Perspective();
    HalvorineCore::ViewState view = aRequest.viewState;
    if (doubled)
        {
        view.width *= 2;
        view.height *= 2;
        }
    if (Result result = m_framework->SetView(view))
        throw result;
    m_framework->SyncMapData(served);
    CLabelHandler handler;
    const Result drawn = m_framework->DrawLabelsToLabelHandler(handler);
    if (doubled)
        {
        // The label framework is given back the requested view before the notice bitmap is taken.
        if (Result result = m_framework->SetView(aRequest.viewState))
            throw result;
        const Point shift(aRequest.viewState.width / 2, aRequest.viewState.height / 2);
        for (CPositionedLabel& label: handler.labels)
            label.position = Point(label.position.x - shift.x, label.position.y - shift.y);
        }
    PositionedBitmap notices = m_framework->NoticeBitmap();
    // A zero Result means the labels were drawn. A failed drawing publishes nothing, but its
    // request is still ended below.
    if (!drawn)
        {
        std::unique_ptr<CLabelDrawData> drawData =
            m_server.CreateLabelDrawData(*m_framework, handler.labels, std::move(notices), aRequest.viewState);
        // A helper that returns no data publishes nothing for this request.
        if (drawData)
            {
            auto set = std::make_shared<CLabelSet>();
            set->request = aRequest;
            set->drawData = std::move(drawData);
            m_server.m_label_task_manager.AddOutput(std::move(set));
            }
        }
    // As with tiles, the set is published before its request is ended.
    m_server.EndLabelBitmapTask(aRequest);
    }

void CDrawLabelTask::operator()()
    {
    TaskManager<TLabelSetSpec, CLabelSet>& tasks = m_server.m_label_task_manager;
    TLabelSetSpec request = tasks.StartTask();
    while (!request.IsStop())
        {
        // The deadline is taken before Build, so the build time counts toward the period. For
        // example, at 10 fps with a 30 ms build, the pause lasts about the remaining 70 ms. The
        // frame rate is read again on each request.
        const auto deadline = std::chrono::steady_clock::now() + CVectorTileServer::LabelPeriod(m_server.m_framework.LabelFPS());
        try
            {
            Build(request);
            }
        catch (...)
            {
            // Nothing may leave the worker's thread: a label set that cannot be built is not
            // published, and its request ends as a built one would.
            m_server.EndLabelBitmapTask(request);
            }
        // The pause limits label builds to one per period, whatever the rate of requests.
        tasks.PauseUntil(deadline);
        request = tasks.StartTask();
        }
    // As with the tile workers, the stop request is ended and queued again, leaving it for
    // StartRunning to clear on a restart.
    tasks.EndTask(request);
    tasks.AddTask(request);
    }

} // namespace HalvorineCore
