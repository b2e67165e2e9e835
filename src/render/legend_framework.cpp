/*
 * Builds and drives a legend's own framework. The constructor makes it from the explained
 * framework and shows the whole map. The insert methods turn sample shapes given in display pixels
 * into objects of map 0 of the data set. The style-sheet methods edit a copy of the view's sheet
 * list and hand it to ReplaceStyleSheets, which puts the previous list back when the new one fails
 * to compile. Each public style-sheet method returns its failure as a Result, while construction
 * throws it, or reports it through aResult when made with New.
 */
#include "render/legend_framework.h"

#include <utility>

#include "framework/framework_engine.h"
#include "geometry/path.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"
#include "style/draw_param.h"
#include "style/map_style.h"

namespace HalvorineCore {

CLegendFramework::CLegendFramework(const Framework& aSource)
    {
    // ConstructLegendFramework returns a non-zero Result on failure; throwing it here leaves no
    // half-built object, and New turns it back into a code.
    if (const Result result = ConstructLegendFramework(aSource))
        throw result;
    // Sets the view through which the insert methods later convert display pixels to map
    // coordinates.
    m_map->SetViewToWholeMap(nullptr);
    }

std::unique_ptr<CLegendFramework> CLegendFramework::New(Result& aResult, const Framework& aSource)
    {
    try
        {
        return std::make_unique<CLegendFramework>(aSource);
        }
    catch (...)
        {
        // Any exception, not only a thrown Result, becomes the code in aResult; aResult is left
        // untouched on success.
        aResult = CurrentExceptionResult();
        }
    return nullptr;
    }

CLegendFramework::~CLegendFramework() = default;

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
    // The bitmap the samples are drawn into takes the size too.
    Framework::Resize(aWidth, aHeight);
    }

void CLegendFramework::DeleteMapObjects()
    {
    uint64_t count = 0;
    // Deletes every id from 0 to UINT64_MAX in map 0; the number deleted goes into count and is
    // not used.
    m_map_data_set->DeleteMapObjectRange(0, 0, UINT64_MAX, count, String());
    }

void CLegendFramework::InsertMapObject(const MString& aLayer, const std::vector<Point2<double>>& aPoints, bool aClosed,
                                       const MString& aAttributes, FeatureInfo aFeatureInfo)
    {
    OnCurveContour path;
    for (const Point2<double>& point: aPoints)
        {
        // Each point is converted with the view's transform as it is now, so the sample lands
        // where it is drawn only while the view keeps that transform.
        const Point2<double> p = m_map->DisplayPixelsToMapCoordinates(point, nullptr);
        path.AppendPoint(p.x, p.y);
        }
    path.SetClosed(aClosed);
    uint64_t id = 0;
    // A closed point list becomes a polygon and an open one a line; the new id written to id is
    // discarded.
    m_map_data_set->InsertMapObject(0, aClosed ? MapObjectType::KPolygon : MapObjectType::KLine, aLayer, path, aAttributes,
                                    aFeatureInfo, id, false);
    }

void CLegendFramework::InsertPointMapObject(const MString& aLayer, const Point2<double>& aPoint, const MString& aAttributes,
                                            FeatureInfo aFeatureInfo)
    {
    const Point2<double> p = m_map->DisplayPixelsToMapCoordinates(aPoint, nullptr);
    uint64_t id = 0;
    // The converted position goes through SaturatedRound into the integer Point that the point
    // insert takes; the id is discarded.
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
        // Works on a copy of the list, so the view's sheets change only through
        // ReplaceStyleSheets.
        std::vector<std::shared_ptr<HalvorineCore::StyleSheetData>> sheets = m_map->StyleSheets();
        // Code 15 for an index past the end, or for a text longer than the unsigned length
        // StyleSheetData takes; for example, with two sheets index 2 is refused.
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
        // The first sheet is never removed, and an out-of-range index is no error: both return 0
        // and leave the sheets unchanged.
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
        // Compiles every section of the new list; a failure throws from here.
        m_map->SetStyleSheetData(&aSheets, nullptr, nullptr, nullptr);
        return 0;
        }
    catch (...)
        {
        const Result result = CurrentExceptionResult();
        // Puts the previous list back and recompiles it, so the view keeps a style that compiles;
        // the failure of the new list is the one returned.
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
    // Map 0 of the data set, the same one the insert and delete methods use.
    return m_map_data_set->MapDb(0, false);
    }

} // namespace HalvorineCore
