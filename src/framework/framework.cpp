#include "framework/framework.h"

#include <atomic>
#include <utility>

#include "core/outcome.h"
#include "framework/async_finder.h"
#include "framework/framework_engine.h"
#include "framework/framework_graphics.h"
#include "graphics/context/camera_view_context.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/text/font.h"
#include "mapdata/database/map_object_editor.h"
#include "mapdata/dataset/auto_map_loader.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "style/draw_param.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {

/** The style sheet of a framework given none. */
const std::string& EmptyStyleSheetText()
    {
    static const std::string TheEmptyStyleSheetText("<HalvorineStyleSheet></HalvorineStyleSheet>");
    return TheEmptyStyleSheetText;
    }

/**
The navigator of the framework destroyed last: it stays, with its route server's worker, until
the next framework with a navigator goes, or the library is unloaded. It was stopped before it
came here, so it calls nobody.
*/
class TParkingSlot
    {
    public:
    ~TParkingSlot() { gone = true; }

    std::mutex mutex;
    std::unique_ptr<CNavigator> navigator;
    /**
    Set when the slot has gone at exit. A framework that outlives it (one with static storage
    made before the slot, the first time a framework with a navigator went) destroys its
    navigator itself; it is constant-initialised, so it may be read after the slot has gone.
    */
    static inline std::atomic<bool> gone { false };
    };

/**
Made on first use, after the maps, engines and caches that a parked navigator holds on to, so that
at exit it goes before them.
*/
TParkingSlot& TheParkingSlot()
    {
    static TParkingSlot TheSlot;
    return TheSlot;
    }

void ParkNavigator(std::unique_ptr<CNavigator> aNavigator)
    {
    if (TParkingSlot::gone)
        {
        aNavigator.reset();
        return;
        }
    TParkingSlot& slot = TheParkingSlot();
    std::unique_ptr<CNavigator> previous;
        {
        std::lock_guard lock(slot.mutex);
        previous = std::exchange(slot.navigator, std::move(aNavigator));
        }
    // The previous one goes outside the lock: its destructor joins its worker.
    }

} // namespace

// Creation, copying and destruction.

Framework::Framework() = default;

Framework::~Framework()
    {
    // A destructor cannot pass on an observer's failure; the destruction goes on regardless.
    try
        {
        FrameworkDestroyed();
        }
    catch (...)
        {
        }
    // Under the data set's lock: a change being reported on the loader's thread finishes first.
    if (m_map_data_set)
        m_map_data_set->OnFrameworkDestroyed();
    // A traffic call on the traffic updater's worker ends its use of the navigator first.
    std::lock_guard navigatorLock(m_navigator_mutex);
    if (m_navigator)
        {
        // Its worker goes on routing after this framework has gone: stopped, the navigator
        // reports what comes of that to nobody.
        m_navigator->Stop();
        ParkNavigator(std::move(m_navigator));
        }
    }

std::unique_ptr<Framework> Framework::New(Result& aResult, const String& aMapFileName, const String& aStyleSheetFileName,
                                          const String& aFontFileName, int aWidth, int aHeight, const std::string* aKey)
    {
    return Outcome(aResult, [&]() -> std::unique_ptr<Framework>
        {
        Param param;
        param.mapFileName = aMapFileName;
        param.styleSheetFileName = aStyleSheetFileName;
        param.fontFileName = aFontFileName;
        param.viewWidth = aWidth;
        param.viewHeight = aHeight;
        if (aKey)
            param.key = *aKey;
        return New(aResult, param);
        });
    }

std::unique_ptr<Framework> Framework::New(Result& aResult, const Param& aParam)
    {
    return Outcome(aResult, [&]() -> std::unique_ptr<Framework>
        {
        auto framework = std::make_unique<Framework>();
        aResult = framework->Construct(aParam, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (aResult)
            return nullptr;
        return framework;
        });
    }

Result Framework::Construct(const Param& aParam, std::shared_ptr<FrameworkEngine> aEngine, std::shared_ptr<FrameworkMapDataSet> aDataSet,
                            const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>>* aStyleSheets,
                            const std::map<String, String>* aVariables, const HalvorineCore::BlendStyleSet* aBlendStyles)
    {
    return Outcome([&]() -> Result
        {
        if (aEngine)
            m_framework_engine = std::move(aEngine);
        else
            {
            Result result = KErrorNone;
            m_framework_engine = FrameworkEngine::New(result, aParam.fontFileName);
            if (!m_framework_engine)
                return result;
            }

        if (aDataSet)
            m_map_data_set = std::move(aDataSet);
        else if (!aParam.mapFileName.Length())
            return KErrorInvalidParameter;
        else
            m_map_data_set = std::make_shared<FrameworkMapDataSet>(m_framework_engine, aParam.filePolicy, aParam.mapFileName, aParam.key);
        m_map_data_set->SetFramework(this);

        m_map = std::make_shared<CMap>(m_map_data_set, aParam.viewWidth, aParam.viewHeight);
        m_draw_param = std::make_shared<CMapDrawParam>();

        Result result = KErrorNone;
        if (aStyleSheets)
            {
            m_map->SetBlendStyleSet(aBlendStyles);
            ChangeStyleSheet(*aStyleSheets, aVariables, nullptr);
            }
        else if (aParam.styleSheetFileName.Length())
            result = SetStyleSheet(aParam.styleSheetFileName, 0);
        else if (!aParam.styleSheetText.empty())
            result = SetStyleSheet(aParam.styleSheetText.data(), unsigned(aParam.styleSheetText.size()), 0);
        else
            result = SetStyleSheet(EmptyStyleSheetText().data(), unsigned(EmptyStyleSheetText().size()), 0);
        if (result)
            return result;

        m_graphics = std::make_unique<FrameworkGraphics>(*this, aParam.viewWidth, aParam.viewHeight);

        CreateBuiltInRouteProfileArray();
        if (!m_built_in_profiles.empty())
            m_route_profile = m_built_in_profiles.front();

        if (m_map_data_set->MapDb(0, true))
            m_object_editor = std::make_unique<CMapObjectEditor>(m_map_data_set);
        return KErrorNone;
        });
    }

std::unique_ptr<Framework> Framework::Copy(Result& aResult, bool aLoadSearchIndexes, bool aCopyFonts) const
    {
    return Outcome(aResult, [&]() -> std::unique_ptr<Framework>
        {
        std::shared_ptr<FrameworkMapDataSet> dataSet = m_map_data_set->Copy(aResult, aLoadSearchIndexes, true, aCopyFonts);
        if (!dataSet)
            return nullptr;

        auto copy = std::make_unique<Framework>();
        Param param;
        param.viewWidth = m_map->Width();
        param.viewHeight = m_map->Height();
        std::shared_ptr<FrameworkEngine> engine = dataSet->Engine();
        aResult = copy->Construct(param, std::move(engine), std::move(dataSet), &m_map->StyleSheets(), &m_map->Variables().Variables(),
                                  m_map->BlendStyles().get());
        if (aResult)
            return nullptr;

        copy->m_draw_param = std::make_shared<CMapDrawParam>(*m_draw_param);
        copy->m_navigator_param = m_navigator_param;
        copy->m_vehicle_pos_offset = m_vehicle_pos_offset;
        copy->SetResolutionDpi(ResolutionDpi());
        copy->m_locale = m_locale;
        copy->m_map->CopyNoticeManager(*m_map);
        copy->m_map->CopyCustomIconList(*m_map);
        copy->m_map->SetLabelUpVector(m_map->LabelUpVector());
        copy->m_route_profile = m_route_profile;
        return copy;
        });
    }

void Framework::CreateBuiltInRouteProfileArray()
    {
    ApplyMapChanges();
    if (m_built_in_profiles_valid)
        return;
    m_built_in_profiles = CNavigator::CreateBuiltInProfileArray(*m_map, m_preferred_router_type);
    m_built_in_profiles_valid = true;
    }

// Map data.

void Framework::HandleMapChange(const MapChange& aChange)
    {
    std::lock_guard lock(m_map_change_mutex);
    // Only flags and counters are touched here: the change may come on the loader's thread while
    // the framework's own thread draws or navigates.
    const uint32_t pending = (aChange.databasesChanged ? KRoutingDataChanged : 0) | (aChange.extentChanged ? KExtentChanged : 0);
    if (pending)
        m_pending_map_changes.fetch_or(pending, std::memory_order_release);
    ClearMapDrawn();
    // The change is committed whatever an observer does with the news.
    try
        {
        MapChanged();
        }
    catch (...)
        {
        }
    }

void Framework::ApplyMapChanges()
    {
    if (!m_pending_map_changes.load(std::memory_order_relaxed))
        return;
    // The traffic calls may apply the changes on the traffic updater's worker, and the navigator
    // deleted here may be in use there.
    std::lock_guard navigatorLock(m_navigator_mutex);
    const uint32_t pending = m_pending_map_changes.exchange(0, std::memory_order_acquire);
    if (pending & KRoutingDataChanged)
        {
        // The routing data may differ: the navigator is made again on next use.
        if (m_navigator)
            {
            if (m_navigator->Route() && m_navigator_param.navigationEnabled)
                EndNavigation();
            m_navigator.reset();
            }
        m_built_in_profiles_valid = false;
        }
    if (pending & KExtentChanged)
        {
        if (m_view_limits_follow_map_extent)
            m_view_limits = GeneralGeometry<OutlinePointFP>(m_map_data_set->MapExtent(), CoordType::KMap);
        if (EnforcePanAndZoomLimits())
            {
            ClearMapDrawn();
            ViewChanged();
            }
        }
    }

// Graphics.

std::unique_ptr<GraphicsContext> Framework::CreateGraphicsContext(int aWidth, int aHeight)
    {
    return std::make_unique<C32BitColorBitmapGraphicsContext>(m_framework_engine->m_engine, aWidth, aHeight);
    }

HalvorineCore::Font Framework::Font(const FontSpec& aSpec)
    {
    return HalvorineCore::Font(m_framework_engine->m_engine, aSpec);
    }

std::shared_ptr<GraphicsContext> Framework::MapGraphicsContext()
    {
    return m_graphics->GcSharedPtr();
    }

CPerspectiveGraphicsContext* Framework::PerspectiveGc() const
    {
    return m_graphics ? m_graphics->PerspectiveGc() : nullptr;
    }

} // namespace HalvorineCore
