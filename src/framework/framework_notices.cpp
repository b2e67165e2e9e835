// Notices through the framework: the copyright line, legends, the scale bar and the turn
// instructions over the map; the small framework a legend draws its samples with; bitmaps from
// SVG.

#include "framework/framework.h"

#include <utility>

#include "core/outcome.h"
#include "framework/framework_engine.h"
#include "mapdata/database/writable_database_param.h"
#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "graphics/icons/svg_reader.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/writable/memory_map_database.h"
#include "framework/legend.h"
#include "render/map.h"
#include "render/notice.h"
#include "render/notice_manager.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {

/** The standard content of the legends the framework makes when given none (Legend::Populate). */
constexpr unsigned KStandardLegend = Legend::KTitle | Legend::KScaleText | Legend::KSamples | Legend::KScaleBar;
constexpr unsigned KStandardScaleBar = Legend::KTransparentScaleBar;
constexpr unsigned KStandardTurnInstructions = Legend::KTurnPanel;

/** 10,000 km in 32nds of a metre: the half side of the legend framework's map. */
constexpr int32_t KLegendMapExtent = 320000000;
/** An unknown non-route feature at level 0. */
constexpr uint32_t KLegendMapFeatureInfo = 0x800;

/**
The legend framework's map: one square polygon in the layer "_dummy" about the origin of a
Mercator projection, so that the map has an extent; the samples go into the in-memory map that
the data set puts beside it.
*/
std::unique_ptr<CMapDataBase> NewLegendMap()
    {
    TMercatorParam mercator;
    mercator.centralLongitude = 0;
    CWritableDataBaseParam param;
    param.projection = Projection::NewMercator(mercator);
    auto map = std::make_unique<CMemoryMapDataBase>(param);
    OnCurveContour square;
    square.AppendPoint(-KLegendMapExtent, -KLegendMapExtent);
    square.AppendPoint(KLegendMapExtent, -KLegendMapExtent);
    square.AppendPoint(KLegendMapExtent, KLegendMapExtent);
    square.AppendPoint(-KLegendMapExtent, KLegendMapExtent);
    square.SetClosed(true);
    uint64_t id = 0;
    map->InsertMapObject(MapObjectType::KPolygon, String("_dummy"), square, String(), FeatureInfo::FromWord(KLegendMapFeatureInfo), id,
                         false);
    return map;
    }

/** A position against the anchor with the width and no inset. */
NoticePosition AnchoredPosition(NoticeAnchor aAnchor, double aWidth, const char* aWidthUnit)
    {
    return NoticePosition(aAnchor, aWidth, aWidthUnit, 0, "px", 0, "px");
    }

} // namespace

String Framework::Copyright() const
    {
    const CMapDataBase* mainDb = m_map_data_set->MainDb();
    return mainDb ? mainDb->Copyright() : String();
    }

Result Framework::SetCopyrightNotice()
    {
    return Outcome([&]() -> Result
        {
        m_map->SetCopyrightNotice();
        NoticeChanged();
        return KErrorNone;
        });
    }

Result Framework::SetCopyrightNotice(const String& aText)
    {
    return Outcome([&]() -> Result
        {
        m_map->SetCopyrightNotice(aText);
        NoticeChanged();
        return KErrorNone;
        });
    }

Result Framework::SetLegendNotice(const NoticePosition& aPosition, std::unique_ptr<Legend> aLegend, TLegendType aType, bool aAbbreviate)
    {
    return Outcome([&]() -> Result
        {
        std::shared_ptr<Legend> legend = std::move(aLegend);
        if (!legend)
            {
            const unsigned style = aType == TLegendType::KScaleBar           ? KStandardScaleBar
                                   : aType == TLegendType::KTurnInstructions ? KStandardTurnInstructions
                                                                             : KStandardLegend;
            Result result = KErrorNone;
            legend = Legend::New(result, *this, style);
            if (!legend)
                return result;
            }
        if (aType == TLegendType::KScaleBar)
            legend->AddScaleLine();
        else if (aType == TLegendType::KTurnInstructions)
            {
            legend->SetLabelWrapWidth(aPosition.width, aPosition.widthUnit);
            legend->AddTurnLine(aAbbreviate);
            }
        m_map->SetLegend(legend, aPosition, aType);
        // The turn panel always hears of navigation; it stays reachable for as long as the view keeps it.
        if (aType == TLegendType::KTurnInstructions)
            {
            AddObserver(legend);
            m_turn_instructions = legend;
            }
        else if (legend->UsesRoute())
            AddObserver(legend);
        NoticeChanged();
        return KErrorNone;
        });
    }

Result Framework::SetLegend(const NoticePosition& aPosition, std::unique_ptr<Legend> aLegend)
    {
    return SetLegendNotice(aPosition, std::move(aLegend), TLegendType::KLegend, false);
    }

Result Framework::SetLegend(NoticeAnchor aAnchor, double aWidth, const char* aWidthUnit)
    {
    return SetLegendNotice(AnchoredPosition(aAnchor, aWidth, aWidthUnit), nullptr, TLegendType::KLegend, false);
    }

Result Framework::SetScaleBar(const NoticePosition& aPosition, std::unique_ptr<Legend> aLegend)
    {
    return SetLegendNotice(aPosition, std::move(aLegend), TLegendType::KScaleBar, false);
    }

Result Framework::SetScaleBar(NoticeAnchor aAnchor, double aWidth, const char* aWidthUnit)
    {
    return SetLegendNotice(AnchoredPosition(aAnchor, aWidth, aWidthUnit), nullptr, TLegendType::KScaleBar, false);
    }

Result Framework::SetTurnInstructions(const NoticePosition& aPosition, std::unique_ptr<Legend> aLegend, bool aAbbreviate)
    {
    return SetLegendNotice(aPosition, std::move(aLegend), TLegendType::KTurnInstructions, aAbbreviate);
    }

Result Framework::SetTurnInstructions(NoticeAnchor aAnchor, double aWidth, const char* aWidthUnit, double aTextSize,
                                      const char* aTextSizeUnit, bool aAbbreviate)
    {
    Result result = KErrorNone;
    std::unique_ptr<Legend> legend = Legend::New(result, *this, KStandardTurnInstructions);
    if (!legend)
        return result;
    if (aTextSize > 0)
        legend->SetFontSize(aTextSize, aTextSizeUnit);
    return SetLegendNotice(AnchoredPosition(aAnchor, aWidth, aWidthUnit), std::move(legend), TLegendType::KTurnInstructions, aAbbreviate);
    }

void Framework::EnableLegend(bool aEnable)
    {
    m_map->EnableLegend(aEnable);
    NoticeChanged();
    }

void Framework::EnableScaleBar(bool aEnable)
    {
    m_map->EnableScaleBar(aEnable);
    NoticeChanged();
    }

void Framework::EnableTurnInstructions(bool aEnable)
    {
    m_map->EnableTurnInstructions(aEnable);
    NoticeChanged();
    }

bool Framework::LegendEnabled() const
    {
    return m_map->LegendEnabled();
    }

bool Framework::ScaleBarEnabled() const
    {
    return m_map->ScaleBarEnabled();
    }

bool Framework::TurnInstructionsEnabled() const
    {
    return m_map->TurnInstructionsEnabled();
    }

void Framework::SetTurnInstructionText(const String& aText)
    {
    if (const std::shared_ptr<Legend> panel = m_turn_instructions.lock())
        panel->SetTurnInstruction(aText);
    }

String Framework::TurnInstructionText() const
    {
    const std::shared_ptr<Legend> panel = m_turn_instructions.lock();
    return panel ? panel->TurnInstruction() : String();
    }

void Framework::DrawNoticesAutomatically(bool aAutomatic)
    {
    m_map->DrawNoticesAutomatically(aAutomatic);
    NoticeChanged();
    }

bool Framework::HasNotices() const
    {
    return m_map->HasNotices();
    }

// The legend framework.

std::unique_ptr<Framework> Framework::CreateLegendFramework(Result& aResult) const
    {
    return Outcome(aResult, [&]() -> std::unique_ptr<Framework>
        {
        auto framework = std::make_unique<Framework>();
        aResult = framework->ConstructLegendFramework(*this);
        if (aResult)
            return nullptr;
        return framework;
        });
    }

Result Framework::ConstructLegendFramework(const Framework& aSource)
    {
    return Outcome([&]() -> Result
        {
        if (!aSource.m_framework_engine || !aSource.m_map)
            return KErrorInvalidParameter;
        std::unique_ptr<CMapDataBase> map = NewLegendMap();
        Result result = KErrorNone;
        std::shared_ptr<FrameworkEngine> engine = aSource.m_framework_engine->Copy(result, true);
        if (!engine)
            return result;
        auto dataSet = std::make_shared<FrameworkMapDataSet>(engine, std::move(map));

        // Only the main sheet, read again from its file when it came from one, without the
        // source's variables or colour modes.
        Param param;
        const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>>& sheets = aSource.m_map->StyleSheets();
        if (!sheets.empty() && sheets.front())
            {
            param.styleSheetFileName = String(sheets.front()->fileName);
            param.styleSheetText = sheets.front()->text;
            }
        if (const Result constructed = Construct(param, std::move(engine), std::move(dataSet), nullptr, nullptr, nullptr))
            return constructed;

        if (const Result resolution = SetResolutionDpi(72 / aSource.m_map->PixelSize()))
            return resolution;
        m_map->EnableNotices(false);
        SetLocale(aSource.m_locale.c_str());
        SetMetricUnits(aSource.m_metric_units);
        return KErrorNone;
        });
    }

// Bitmaps from SVG.

std::unique_ptr<Bitmap> Framework::CreateBitmapFromSvg(InputStream& aStream, FileLocation& aLocation, int aWidth)
    {
    try
        {
        CSvgXmlHandler handler(m_framework_engine->m_engine, aWidth, 0);
        return handler.Parse(aStream, AffineTransform(), &aLocation);
        }
    catch (...)
        {
        // The bitmap is the call's only answer: an SVG that cannot be drawn gives none, and an
        // XML error leaves its position in aLocation.
        return nullptr;
        }
    }

} // namespace HalvorineCore
