// Finding the objects drawn at a place of the display: the place is marked in the view's label
// bitmap, and the painter tests each object of the view by the shape it is drawn with.
#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/clip_region.h"
#include "geometry/map_transform.h"
#include "geometry/path.h"
#include "geometry/path_shape_ops.h"
#include "graphics/context/camera_view_context.h"
#include "graphics/context/label_graphics_context.h"
#include "graphics/icons/icon.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "render/label_graphics.h"
#include "render/map.h"
#include "render/map_painter.h"
#include "mapdata/database/merge.h"
#include "style/draw_param.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {

/** The hit outcome: the shape meets a marked pixel. */
constexpr Result KHit = 1;
/** The clip operation of the query: the databases cut objects at the region's edge. */
constexpr TMapDataClipOperation KClipToRegion = 1;

} // namespace

std::vector<std::unique_ptr<MapObject>> CMap::FindInDisplay(const Point& aPoint, int aRadius, unsigned aMaxObjectCount,
                                                            std::shared_ptr<CMapDrawParam> aDrawParam, GraphicsContext* aContext)
    {
    if (m_width == 0 || m_height == 0)
        return {};

    // The hit area: a disc of whole pixels round the point, at least one pixel across.
    CLabelGraphicsContext& label = *LabelGc();
    label.Clear();
    const int radius = std::clamp(aRadius, 1, 32767);
    Contour disc;
    disc.MakeCircle(double(aPoint.x) * 64, double(aPoint.y) * 64, double(radius) * 64);
    label.SetColor(0xFFFFFFFF);
    label.DrawShape(disc);

    // Objects are looked for as far round the area as their graphics reach.
    CompileStyleSheet(nullptr, false);
    double reach = 0;
    for (const std::shared_ptr<CLayerStyle>& layer: m_compiledStyle->layers)
        reach = std::max(reach, layer->maxIntersectionDistance);
    const int64_t margin = int64_t(radius) + int64_t(std::ceil(reach));
    const auto held = [](int64_t aValue) { return int32_t(std::clamp<int64_t>(aValue, INT32_MIN, INT32_MAX)); };
    const Rect display(held(aPoint.x - margin), held(aPoint.y - margin), held(aPoint.x + margin), held(aPoint.y + margin));
    Rect area;
    m_mapTransform.InverseRect(display, area, false);

    std::vector<std::unique_ptr<MapObject>> objects = CMapPainter::FindInDisplay(*this, aContext, std::move(aDrawParam), aMaxObjectCount, area);
    Merge(objects, 0, false);
    return objects;
    }

std::vector<std::unique_ptr<MapObject>> CMapPainter::FindInDisplay(CMap& aMap, GraphicsContext* aContext, std::shared_ptr<CMapDrawParam> aDrawParam,
                                                                   unsigned aMaxObjectCount, const Rect& aArea)
    {
    CMapPainter painter(aMap, aContext, std::move(aDrawParam), false);
    return painter.FindInDisplayHelper(aMaxObjectCount, aArea);
    }

std::vector<std::unique_ptr<MapObject>> CMapPainter::FindInDisplayHelper(unsigned aMaxObjectCount, const Rect& aArea)
    {
    std::vector<std::unique_ptr<MapObject>> found;
    Rect search;
    m_map.MapTransform().InverseRect(m_viewRect, search, false);
    search.Combine(aArea);
    const MultiLayerDataParam query(m_style->CreateMultiLayerDataParam(ClipRegion(search), KClipToRegion, KDrawingPurpose));
    const std::set<String>* disabledLayers = m_drawParam ? &m_drawParam->disabledLayers : nullptr;

    const auto test = [&](std::unique_ptr<MapObject> aObject)
        {
        // The indexes come from the map data: objects they do not fit are dropped.
        const UserData userData = aObject->UserData();
        if (userData.High() >= m_style->layers.size())
            return true;
        const CLayerStyle& layer = *m_style->layers[userData.High()];
        if (userData.Low() >= layer.conditionalStyles.size())
            return true;
        if (HitTest(layer.conditionalStyles[userData.Low()]->style, *aObject, aArea) == KHit && found.size() < aMaxObjectCount)
            found.push_back(std::move(aObject));
        // Loading goes on even when the result is full.
        return true;
        };

    const std::shared_ptr<CMapDataBaseArray> array = m_map.MapDataBaseArray();
    for (const std::shared_ptr<CMapDataBase>& dataBase: *array)
        {
        if (!dataBase || !dataBase->Enabled() || !dataBase->Extent().Intersects(search))
            continue;
        dataBase->LoadObjects(test, query, disabledLayers, nullptr);
        }
    return found;
    }

Result CMapPainter::HitTest(const TObjectStyle& aStyle, const MapObject& aObject, const Rect& aArea)
    {
    const MapObjectType type = aObject.Type();
    if (type == MapObjectType::KArray)
        return KErrorNone;
    std::shared_ptr<CIcon> icon;
    if (type == MapObjectType::KPoint)
        {
        Color color;
        icon = m_map.GetIconInfo(color, aStyle, aObject);
        }

    Result result = KErrorNone;
    for (unsigned c = 0; c < aObject.Contours() && result == KErrorNone; c++)
        {
        const ContourView view = aObject.ContourByIndex(c);
        Rect box = view.CBox();
        // A box of one point has an area.
        box.max.x = box.max.x == INT32_MAX ? box.max.x : box.max.x + 1;
        box.max.y = box.max.y == INT32_MAX ? box.max.y : box.max.y + 1;
        if (!box.Intersects(aArea))
            continue;
        Contour contour;
        contour.AppendContour(view);
        contour.SetClosed(view.Closed());
        m_map.MapTransform().ProjectContour(contour);

        if (type == MapObjectType::KPoint)
            {
            result = HitTestPoints(contour, icon.get(), aStyle.canOverlap);
            continue;
            }
        if (contour.Points() < 2)
            continue;
        // Through the context's own transform, when there is a context; a path it cannot show is not found.
        Outline transformed;
        const MPath* path = &contour;
        if (m_gc)
            {
            TGraphicsContextTransformer transformer(*m_gc);
            DrawResult outcome = DrawResult::KSuccess;
            transformed = contour.TransformedPath(outcome, transformer, 6);
            result = Result(uint32_t(outcome));
            if (result)
                continue;
            path = &transformed;
            }
        if (type == MapObjectType::KLine)
            {
            // The line itself, at its style's width: not its border, highlights, symbols or bridge.
            CircularPen pen;
            pen.width = std::round(aStyle.line.width);
            pen.lineCap = 1;
            pen.lineJoin = 0;
            pen.miterLimit = 2;
            m_testLabelGc->SetPen(pen);
            result = m_testLabelGc->DrawStroke(*path);
            }
        else
            result = m_testLabelGc->DrawShape(*path);
        }
    return result;
    }

Result CMapPainter::HitTestPoints(const Contour& aPoints, const CIcon* aIcon, bool aCanOverlap)
    {
    // An icon drawn over labels is found by its own pixels at the first point.
    if (aIcon && aCanOverlap)
        {
        if (!aPoints.Points())
            return KErrorNone;
        Point point = aPoints.Point(0).ToPoint();
        if (m_gc)
            if (const Result transformed = m_gc->Transform(point, 6))
                return transformed;
        return aIcon->Test(*m_labelGc, Point(point.x >> 6, point.y >> 6), true);
        }
    Result result = KErrorNone;
    const Rect& bounds = m_testLabelGc->Bounds();
    for (unsigned i = 0; i < aPoints.Points() && result == KErrorNone; i++)
        {
        Point point = aPoints.Point(i).ToPoint();
        if (m_gc)
            {
            result = m_gc->Transform(point, 6);
            if (result)
                break;
            }
        const Point pixel(point.x >> 6, point.y >> 6);
        if (bounds.Contains(pixel))
            result = m_testLabelGc->DrawRect(Rect(pixel.x, pixel.y, pixel.x + 1, pixel.y + 1));
        }
    return result;
    }

} // namespace HalvorineCore
