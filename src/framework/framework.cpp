#include "framework/framework.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
The navigator of the framework destroyed last: it stays until the next framework with a navigator
goes, or the library is unloaded. It was stopped before it came here, so it calls nobody.
*/
std::mutex TheParkedNavigatorMutex;
std::unique_ptr<CNavigator> TheParkedNavigator;

void ParkNavigator(std::unique_ptr<CNavigator> aNavigator)
    {
    std::unique_ptr<CNavigator> previous;
        {
        std::lock_guard lock(TheParkedNavigatorMutex);
        previous = std::exchange(TheParkedNavigator, std::move(aNavigator));
        }
    // The previous one goes outside the lock: its destructor may join a thread.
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
    if (m_navigator)
        {
        m_navigator->Stop();
        ParkNavigator(std::move(m_navigator));
        }
    }

std::unique_ptr<Framework> Framework::New(Result& aResult, const String& aMapFileName, const String& aStyleSheetFileName,
                                          const String& aFontFileName, int aWidth, int aHeight, const std::string* aKey)
    {
    try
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
        }
    catch (...)
        {
        aResult = CurrentExceptionResult();
        return nullptr;
        }
    }

std::unique_ptr<Framework> Framework::New(Result& aResult, const Param& aParam)
    {
    try
        {
        auto framework = std::make_unique<Framework>();
        aResult = framework->Construct(aParam, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (aResult)
            return nullptr;
        return framework;
        }
    catch (...)
        {
        aResult = CurrentExceptionResult();
        return nullptr;
        }
    }

Result Framework::Construct(const Param& aParam, std::shared_ptr<FrameworkEngine> aEngine, std::shared_ptr<FrameworkMapDataSet> aDataSet,
                            const std::vector<std::shared_ptr<StyleSheetData>>* aStyleSheets, const std::map<String, String>* aVariables,
                            const BlendStyleSet* aBlendStyles)
    {
    try
        {
        if (aEngine)
            m_framework_engine = std::move(aEngine);
        else
            {
            Result result = 0;
            m_framework_engine = FrameworkEngine::New(result, aParam.fontFileName);
            if (!m_framework_engine)
                return result;
            }

        if (aDataSet)
            m_map_data_set = std::move(aDataSet);
        else if (!aParam.mapFileName.Length())
            return 15;
        else
            m_map_data_set = std::make_shared<FrameworkMapDataSet>(m_framework_engine, aParam.filePolicy, aParam.mapFileName, aParam.key);
        m_map_data_set->SetFramework(this);

        m_map = std::make_shared<CMap>(m_map_data_set, aParam.viewWidth, aParam.viewHeight, m_framework_engine->m_engine);
        m_draw_param = std::make_shared<CMapDrawParam>();

        // Nothing is drawn and nobody is watching yet, and a fault leaves nothing to restore: the
        // view takes the sheets and compiles them at once, and the failure is the framework's.
        std::vector<std::shared_ptr<StyleSheetData>> sheets;
        const std::map<String, String>* variables = nullptr;
        if (aStyleSheets)
            {
            m_map->SetBlendStyleSet(aBlendStyles);
            sheets = *aStyleSheets;
            variables = aVariables;
            }
        else if (aParam.styleSheetFileName.Length())
            sheets.push_back(std::make_shared<StyleSheetData>(aParam.styleSheetFileName.CreateUtf8String().c_str()));
        else if (!aParam.styleSheetText.empty())
            sheets.push_back(std::make_shared<StyleSheetData>(aParam.styleSheetText.data(), unsigned(aParam.styleSheetText.size())));
        else
            sheets.push_back(std::make_shared<StyleSheetData>(EmptyStyleSheetText().data(), unsigned(EmptyStyleSheetText().size())));
        m_style_sheet_error_location = FileLocation();
        m_map->SetStyleSheetData(&sheets, variables, nullptr, &m_style_sheet_error_location);

        m_graphics = std::make_unique<FrameworkGraphics>(*this, aParam.viewWidth, aParam.viewHeight);

        CreateBuiltInRouteProfileArray();
        if (!m_built_in_profiles.empty())
            m_route_profile = m_built_in_profiles.front();

        if (m_map_data_set->MapDb(0, true))
            m_object_editor = std::make_unique<CMapObjectEditor>(m_map_data_set);
        return 0;
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

std::unique_ptr<Framework> Framework::Copy(Result& aResult, bool aLoadSearchIndexes, bool aCopyFonts) const
    {
    try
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
        }
    catch (...)
        {
        aResult = CurrentExceptionResult();
        return nullptr;
        }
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
            m_view_limits = Geometry(m_map_data_set->MapExtent(), CoordType::KMap);
        if (EnforcePanAndZoomLimits())
            {
            ClearMapDrawn();
            ViewChanged();
            }
        }
    }

Result Framework::LoadMaps(int aZoom, const TileParam& aParam, const std::vector<TileFileInfo>& aFiles)
    {
    try
        {
        if (!m_map_data_set)
            throw Result(15);
        m_map_data_set->LoadMaps(aZoom, aParam, aFiles);
        return 0;
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

// View control.

Result Framework::GetView(RectFP& aRect, CoordType aType) const
    {
    const double width = m_map->Width();
    const double height = m_map->Height();
    if (aType == CoordType::KDisplay)
        {
        aRect = RectFP(0, 0, width, height);
        return 0;
        }
    try
        {
        double corners[8] = { 0, 0, width, 0, width, height, 0, height };
        m_map->ConvertCoords(corners, 8, CoordType::KDisplay, aType, PerspectiveGc());
        RectFP bounds(corners[0], corners[1], corners[0], corners[1]);
        for (int i = 2; i < 8; i += 2)
            {
            bounds.min.x = std::min(bounds.min.x, corners[i]);
            bounds.min.y = std::min(bounds.min.y, corners[i + 1]);
            bounds.max.x = std::max(bounds.max.x, corners[i]);
            bounds.max.y = std::max(bounds.max.y, corners[i + 1]);
            }
        aRect = bounds;
        return 0;
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

double Framework::ScaleDenominator() const
    {
    return m_map->ScaleDenominator();
    }

Result Framework::SetRotation(double aDegrees)
    {
    try
        {
        m_map->SetRotationDegrees(aDegrees);
        return 0;
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

Result Framework::Pan(double aX1, double aY1, CoordType aType1, double aX2, double aY2, CoordType aType2)
    {
    try
        {
        m_map->Pan(aX1, aY1, aType1, aX2, aY2, aType2, PerspectiveGc());
        return 0;
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

bool Framework::EnforcePanAndZoomLimits()
    {
    if (m_view_limits.contours.empty() || m_view_limits.contours.front().empty())
        return false;
    Geometry area = m_view_limits;
    try
        {
        m_map->ConvertCoords(area, CoordType::KDisplay, PerspectiveGc());
        }
    catch (...)
        {
        return false;
        }

    const OutlinePointFP& first = area.contours.front().front();
    RectFP box(first.x, first.y, first.x, first.y);
    for (const std::vector<OutlinePointFP>& contour: area.contours)
        for (const OutlinePointFP& point: contour)
            {
            box.min.x = std::min(box.min.x, point.x);
            box.min.y = std::min(box.min.y, point.y);
            box.max.x = std::max(box.max.x, point.x);
            box.max.y = std::max(box.max.y, point.y);
            }

    const int32_t width = m_map->Width();
    const int32_t height = m_map->Height();
    if (width - 1 > box.max.x - box.min.x && height - 1 > box.max.y - box.min.y)
        {
        m_map->SetViewArea(m_view_limits, 0, 0, true, PerspectiveGc());
        return true;
        }

    // The shift closes a gap at one edge while the area sticks out at the other, by the smaller of the two.
    const auto shift = [](int32_t aGap, int32_t aOtherGap)
        {
        if (aGap > 0 && aOtherGap < 0)
            return std::min(-aOtherGap, aGap);
        if (aGap < 0 && aOtherGap > 0)
            return -std::min(aOtherGap, -aGap);
        return 0;
        };
    const int32_t dx = shift(int32_t(box.min.x), int32_t(width - box.max.x));
    const int32_t dy = shift(int32_t(box.min.y), int32_t(height - box.max.y));
    if (!dx && !dy)
        return false;
    m_map->Pan(width / 2, height / 2, CoordType::KDisplay, width / 2 - dx, height / 2 - dy, CoordType::KDisplay, PerspectiveGc());
    return true;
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
