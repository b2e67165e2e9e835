#include "render/legend_framework.h"

#include <utility>

#include "framework/framework_engine.h"
#include "framework/framework_graphics.h"
#include "framework/writable_database_param.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/writable/memory_map_database.h"
#include "render/map.h"
#include "style/draw_param.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {

constexpr int KViewSize = 256;
/** 10,000 km in 32nds of a metre. */
constexpr int32_t KDummyExtent = 320000000;

std::unique_ptr<CMapDataBase> NewDummyMap()
    {
    TMercatorParam mercator;
    mercator.centralLongitude = 0;
    CWritableDataBaseParam param;
    param.projection = Projection::NewMercator(mercator);
    auto dataBase = std::make_unique<CMemoryMapDataBase>(param);
    OnCurveContour square;
    square.AppendPoint(-KDummyExtent, -KDummyExtent);
    square.AppendPoint(KDummyExtent, -KDummyExtent);
    square.AppendPoint(KDummyExtent, KDummyExtent);
    square.AppendPoint(-KDummyExtent, KDummyExtent);
    square.SetClosed(true);
    uint64_t id = 0;
    dataBase->InsertMapObject(MapObjectType::KPolygon, String("_dummy"), square, String(), FeatureInfo(), id, false);
    return dataBase;
    }

/** The source's first sheet, read again from its file when it came from one; an empty sheet when it has none. */
std::shared_ptr<HalvorineCore::StyleSheetData> FirstStyleSheet(const CMap& aSource)
    {
    if (aSource.StyleSheets().empty() || !aSource.StyleSheets().front())
        {
        static const char KEmptySheet[] = "<HalvorineStyleSheet/>";
        return std::make_shared<HalvorineCore::StyleSheetData>(KEmptySheet, unsigned(sizeof(KEmptySheet) - 1));
        }
    const HalvorineCore::StyleSheetData& first = *aSource.StyleSheets().front();
    if (!first.fileName.empty())
        return std::make_shared<HalvorineCore::StyleSheetData>(first.fileName.c_str());
    return std::make_shared<HalvorineCore::StyleSheetData>(first);
    }

} // namespace

CLegendFramework::CLegendFramework(const Framework& aSource):
    m_draw_param(std::make_shared<CMapDrawParam>())
    {
    if (!aSource.m_framework_engine || !aSource.m_map)
        throw Result(15);
    std::unique_ptr<CMapDataBase> dummy = NewDummyMap();
    Result result = 0;
    std::unique_ptr<FrameworkEngine> engine = aSource.m_framework_engine->Copy(result, true);
    if (!engine)
        throw result;
    m_framework_engine = std::move(engine);
    m_map_data_set = std::make_shared<FrameworkMapDataSet>(m_framework_engine, std::move(dummy));
    m_map = std::make_shared<CMap>(m_map_data_set, KViewSize, KViewSize, m_framework_engine->m_engine);
    m_graphics = std::make_unique<FrameworkGraphics>(*this, KViewSize, KViewSize);
    const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>> sheets { FirstStyleSheet(*aSource.m_map) };
    m_map->SetStyleSheetData(&sheets, nullptr, nullptr, nullptr);
    m_map->SetViewToWholeMap(nullptr);
    m_map->SetPixelSize(aSource.m_map->PixelSize());
    m_locale = aSource.m_locale;
    m_metric_units = aSource.m_metric_units;
    }

std::unique_ptr<CLegendFramework> CLegendFramework::New(Result& aResult, const Framework& aSource)
    {
    try
        {
        return std::make_unique<CLegendFramework>(aSource);
        }
    catch (...)
        {
        aResult = CurrentExceptionResult();
        }
    return nullptr;
    }

CLegendFramework::~CLegendFramework() = default;

Result CLegendFramework::GetView(RectFP& aRect, CoordType aType) const
    {
    const RectFP area = m_map->ViewAreaInMapCoordinates(nullptr);
    aRect = aType == CoordType::KDegrees ? m_map->MapCoordinatesToDegrees(area) : area;
    return 0;
    }

double CLegendFramework::ScaleDenominator() const
    {
    return m_map->ScaleDenominator();
    }

double CLegendFramework::ResolutionDpi() const
    {
    return 72 / m_map->PixelSize();
    }

void CLegendFramework::DrawBackground(bool aDraw)
    {
    m_draw_param->drawBackground = aDraw;
    }

bool CLegendFramework::DrawsBackground() const
    {
    return m_draw_param->drawBackground;
    }

void CLegendFramework::SetBlendStyle(const HalvorineCore::BlendStyleSet* aSet)
    {
    m_map->SetBlendStyleSet(aSet);
    }

void CLegendFramework::SetScaleDenominator(double aScale)
    {
    m_map->SetScale(aScale);
    }

void CLegendFramework::Resize(int aWidth, int aHeight)
    {
    m_map->Resize(aWidth, aHeight, nullptr, nullptr);
    }

void CLegendFramework::DeleteMapObjects()
    {
    uint64_t count = 0;
    m_map_data_set->DeleteMapObjectRange(0, 0, UINT64_MAX, count, String());
    }

void CLegendFramework::InsertMapObject(const MString& aLayer, const std::vector<Point2<double>>& aPoints, bool aClosed,
                                       const MString& aAttributes, FeatureInfo aFeatureInfo)
    {
    OnCurveContour path;
    for (const Point2<double>& point: aPoints)
        {
        const Point2<double> p = m_map->DisplayPixelsToMapCoordinates(point, nullptr);
        path.AppendPoint(p.x, p.y);
        }
    path.SetClosed(aClosed);
    uint64_t id = 0;
    m_map_data_set->InsertMapObject(0, aClosed ? MapObjectType::KPolygon : MapObjectType::KLine, aLayer, path, aAttributes,
                                    aFeatureInfo, id, false);
    }

void CLegendFramework::InsertPointMapObject(const MString& aLayer, const Point2<double>& aPoint, const MString& aAttributes,
                                            FeatureInfo aFeatureInfo)
    {
    const Point2<double> p = m_map->DisplayPixelsToMapCoordinates(aPoint, nullptr);
    uint64_t id = 0;
    m_map_data_set->InsertPointMapObject(0, aLayer, Point(SaturatedRound(p.x), SaturatedRound(p.y)), aAttributes, aFeatureInfo, id, false);
    }

bool CLegendFramework::ObjectWouldBeDrawn(MapObjectType aType, const MString& aLayer, FeatureInfo aFeatureInfo, const MString& aAttributes)
    {
    return m_map->ObjectWouldBeDrawn(*m_draw_param, 0, aType, aLayer, aFeatureInfo, aAttributes, nullptr);
    }

Result CLegendFramework::SetStyleSheet(const char* aText, size_t aLength, size_t aIndex)
    {
    try
        {
        std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>> sheets = m_map->StyleSheets();
        if (aIndex >= sheets.size() || aLength > UINT32_MAX)
            throw Result(15);
        sheets[aIndex] = std::make_shared<HalvorineCore::StyleSheetData>(aText, unsigned(aLength));
        return ReplaceStyleSheets(sheets);
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

Result CLegendFramework::AppendStyleSheet(const char* aText, size_t aLength)
    {
    try
        {
        if (aLength > UINT32_MAX)
            throw Result(15);
        std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>> sheets = m_map->StyleSheets();
        sheets.push_back(std::make_shared<HalvorineCore::StyleSheetData>(aText, unsigned(aLength)));
        return ReplaceStyleSheets(sheets);
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

Result CLegendFramework::DeleteStyleSheet(size_t aIndex)
    {
    try
        {
        std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>> sheets = m_map->StyleSheets();
        if (aIndex == 0 || aIndex >= sheets.size())
            return 0;
        sheets.erase(sheets.begin() + ptrdiff_t(aIndex));
        return ReplaceStyleSheets(sheets);
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

Result CLegendFramework::ReplaceStyleSheets(const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>>& aSheets)
    {
    // The view keeps new sheets that do not compile; the ones that did stay in use instead.
    const std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>> before = m_map->StyleSheets();
    try
        {
        m_map->SetStyleSheetData(&aSheets, nullptr, nullptr, nullptr);
        return 0;
        }
    catch (...)
        {
        const Result result = CurrentExceptionResult();
        m_map->SetStyleSheetData(&before, nullptr, nullptr, nullptr);
        return result;
        }
    }

std::shared_ptr<CEngine> CLegendFramework::Engine() const
    {
    return m_framework_engine->m_engine;
    }

std::shared_ptr<CMapDataBase> CLegendFramework::SampleDb() const
    {
    return m_map_data_set->MapDb(0, false);
    }

} // namespace HalvorineCore
