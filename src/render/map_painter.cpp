/*
 * Paints a map view into a graphics context. The static Draw makes a painter for one call. The
 * constructor compiles the style sheet and takes the style, engine and label contexts from the
 * map, and Construct sets the view and label rectangles in 64ths of a pixel. Draw clears the
 * cancel flag and StartDrawing builds the object store once and paints the background. The layers
 * are then walked in runs that each end at a stratum's closing layer: a run's objects below and
 * from the road split are drawn, then its labels, and notices come last. CheckCancel ends drawing
 * at any point by throwing KErrorInterrupted.
 */
#include "render/map_painter.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/result.h"
#include "geometry/affine_transform.h"
#include "geometry/map_transform.h"
#include "geometry/point_bounds.h"
#include "graphics/context/label_graphics_context.h"
#include "graphics/text/engine.h"
#include "mapdata/map_object.h"
#include "render/bitmap_texture.h"
#include "render/detail/map_painter_paints.h"
#include "render/label_graphics.h"
#include "graphics/context/label_handler.h"
#include "render/map.h"
#include "render/map_store.h"
#include "render/notice.h"
#include "style/draw_param.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {

/** A rectangle of whole pixels in 64ths, each edge held to the 32-bit range. */
Rect In64ths(const Rect& aRect)
    {
    // Pixels times 64 give 64ths, e.g. 100 becomes 6400.
    const auto scale = [](int32_t aValue) { return SaturatedTruncate(double(aValue) * 64); };
    return Rect(scale(aRect.min.x), scale(aRect.min.y), scale(aRect.max.x), scale(aRect.max.y));
    }

} // namespace

void CMapPainter::Draw(CMap& aMap, GraphicsContext* aContext, std::shared_ptr<CMapDrawParam> aDrawParam)
    {
    CMapPainter painter(aMap, aContext, std::move(aDrawParam), true);
    painter.Draw();
    }

CMapPainter::CMapPainter(CMap& aMap, GraphicsContext* aContext, std::shared_ptr<CMapDrawParam> aDrawParam, bool aForDrawing):
    m_map(aMap),
    m_gc(aContext),
    m_drawParam(std::move(aDrawParam)),
    m_forDrawing(aForDrawing)
    {
    // Compiled before the style is read, so m_style is the current compiled style.
    m_map.CompileStyleSheet(nullptr, false);
    m_style = m_map.Style();
    m_engine = m_map.Engine();
    m_labelGc = m_map.LabelGc();
    m_testLabelGc = m_map.TestLabelGc();
    m_testZGc = m_map.TestZGc();
    m_linePen.width = 1;
    m_linePen.lineCap = 1;
    m_linePen.lineJoin = 0;
    m_linePen.miterLimit = 2;
    Construct();
    }

CMapPainter::~CMapPainter() = default;

void CMapPainter::Construct()
    {
    if (m_gc)
        m_gcBounds = m_gc->Clip();
    if (m_drawParam)
        {
        m_drawMapObjects = m_drawParam->drawMapObjects;
        m_drawLabels = m_drawParam->drawLabels;
        }
    // One pixel wider and taller than the view: an 800 by 600 map gives (0, 0, 801, 601), or (0,
    // 0, 51264, 38464) in 64ths.
    m_viewRect = Rect(0, 0, m_map.Width() + 1, m_map.Height() + 1);
    m_labelClipRect = m_visibleRect = In64ths(m_viewRect);
    // A context that transforms its points widens the drawing bounds to its untransformed area,
    // and labels are clipped to that area instead of the view.
    if (m_gc && m_gc->TransformsPoints())
        {
        const Rect untransformed = m_gc->UntransformedBounds();
        m_gcBounds.Combine(untransformed);
        m_labelClipRect = In64ths(untransformed);
        }
    const Point2<double>& up = m_map.LabelUpVector();
    // Only an up vector other than the default (0, 1) is passed to the label infos.
    if (up.x != 0 || up.y != 1)
        {
        m_mainLabelInfo.SetLabelUpVector(up);
        m_extraLabelInfo.SetLabelUpVector(up);
        }
    }

const CMapDrawParam& CMapPainter::DrawParam() const
    {
    // Shared defaults stand in for a painter made without draw parameters.
    static const CMapDrawParam defaults;
    return m_drawParam ? *m_drawParam : defaults;
    }

void CMapPainter::CheckCancel() const
    {
    if (m_engine && m_engine->DrawingCancelled())
        throw Result(KErrorInterrupted);
    }

void CMapPainter::Draw()
    {
    // A view of no size, or empty drawing bounds, draws nothing.
    if (m_map.Width() <= 0 || m_map.Height() <= 0 || m_gcBounds.IsEmpty())
        return;
    // Cleared first, so a cancel from an earlier drawing does not stop this one.
    if (m_engine)
        m_engine->SetDrawingCancelled(false);
    StartDrawing();

    const unsigned layerCount = unsigned(m_style->layers.size());
    // A negative first road layer means no split; a larger one is held to the layer count.
    const unsigned split = m_style->firstRoadLayer < 0 ? layerCount : std::min(unsigned(m_style->firstRoadLayer), layerCount);
    for (unsigned first = 0; first < layerCount;)
        {
        // A run ends after the layer that closes a stratum.
        unsigned end = first;
        // With kinds [A, end, B, C], the first run is layers 0 and 1; the next starts at 2, finds
        // no end and stops at the count, giving layers 2 and 3.
        while (end < layerCount && m_style->layers[end]->kind != CLayerStyleKind::KEndOfStratum)
            end++;
        end = std::min(end + 1, layerCount);
        if (m_drawMapObjects)
            {
            // Objects below the road split come first and the rest after; a run lying wholly on
            // one side makes one call empty, e.g. split 3 and run [2, 4) give [2, 3) and [3, 4).
            DrawLayers(first, std::min(split, end));
            DrawLayers(std::max(first, split), end);
            }
        if (m_drawLabels)
            DrawLabels(first, end);
        first = end;
        }

    DrawNotices();
    }

void CMapPainter::StartDrawing()
    {
    if (m_labelGc)
        m_labelGc->Clear();
    // Built once per painter, and so once per Draw call.
    if (!m_mapStore)
        {
        RectFP area;
        m_map.MapTransform().InverseRect(RectFP(m_labelClipRect), area, true);
        // Widened by the largest reach of any style's graphics, so that objects just outside the
        // view whose drawing reaches into it are loaded.
        const double margin = m_style->maxIntersectionDistanceInMapUnits;
        area.min.x -= margin;
        area.min.y -= margin;
        area.max.x += margin;
        area.max.y += margin;
        const CMapDrawParam& param = DrawParam();
        // Objects are left unclipped when fixed labels are drawn.
        const bool clipObjects = !(param.drawLabels && param.fixedLabels);
        m_mapStore = std::make_shared<CMapStore>(m_map, m_drawParam, area, m_forDrawing, clipObjects);
        if (param.drawLabels)
            m_mapStore->CombinePoints(area, m_map.MapTransform());
        }
    // Without a context the store is prepared, but nothing is painted.
    if (!m_gc)
        return;
    DrawBackground();
    m_gc->SetTextureMask(m_style->background.color);
    }

void CMapPainter::DrawBackground()
    {
    const CMapDrawParam& param = DrawParam();
    // A visible border paint is used in place of the background.
    const Paint& paint = Detail::Visible(m_style->border) ? m_style->border : m_style->background;
    const bool filled = m_drawMapObjects && param.drawBackground && Detail::Visible(paint);
    Rect fill = m_gcBounds;
    // An opaque fill of the whole drawing bounds covers everything, so no clearing is needed.
    bool covers = filled && Detail::Opaque(paint);
    if (filled && param.clipBackgroundToMapBounds)
        {
        const RectFP view = m_map.ViewAreaInMapCoordinates(m_gc);
        const RectFP extent = m_map.MapExtent();
        // When the view is not wholly inside the map extent, only their overlap is filled. Its
        // four corners are taken to display pixels and the result is held within the drawing
        // bounds; the rest is then cleared.
        if (!(extent.min.x <= view.min.x && extent.min.y <= view.min.y && view.max.x <= extent.max.x && view.max.y <= extent.max.y))
            {
            const RectFP map(std::max(view.min.x, extent.min.x), std::max(view.min.y, extent.min.y), std::min(view.max.x, extent.max.x),
                             std::min(view.max.y, extent.max.y));
            const Point2<double> corners[4] = { map.min, Point2<double>(map.max.x, map.min.y), map.max, Point2<double>(map.min.x, map.max.y) };
            TPointBounds bounds;
            for (const Point2<double>& corner: corners)
                bounds.Add(m_map.MapCoordinatesToDisplayPixels(corner, m_gc));
            RectFP& display = bounds.bounds;
            display.min.x = std::max(display.min.x, double(m_gcBounds.min.x));
            display.min.y = std::max(display.min.y, double(m_gcBounds.min.y));
            display.max.x = std::min(display.max.x, double(m_gcBounds.max.x));
            display.max.y = std::min(display.max.y, double(m_gcBounds.max.y));
            fill = Rect(display);
            covers = false;
            }
        }
    if (!covers && param.clearBeforeDrawing)
        m_gc->Clear();
    if (filled)
        {
        m_gc->SetPaint(paint);
        // Turned off so the fill rectangle is taken in display pixels, then restored.
        const bool transform = m_gc->EnableTransform(false);
        m_gc->DrawRect(fill);
        m_gc->EnableTransform(transform);
        }
    }

void CMapPainter::DrawLayers(unsigned aFirst, unsigned aEnd)
    {
    if (aFirst >= aEnd)
        return;
    const std::vector<std::shared_ptr<CLayerStyle>>& layers = m_style->layers;
    for (const CMapLevelStore& level: m_mapStore->Levels())
        {
        const unsigned count = unsigned(level.layerStores.size());
        unsigned k = 0;
        // Stores are taken in list order: those below aFirst are skipped, then those below aEnd
        // are drawn.
        while (k < count && level.layerStores[k]->layerIndex < aFirst)
            k++;
        while (k < count && level.layerStores[k]->layerIndex < aEnd)
            {
            // The group: the layer stores up to the end of the unbroken stretch of layers of one group number.
            const uint32_t start = level.layerStores[k]->layerIndex;
            uint32_t last = start;
            // The group runs over the following layers that share the start layer's group number,
            // e.g. group numbers [5, 5, 5, 7] starting at 0 give last 2.
            while (last + 1 < layers.size() && layers[last + 1]->groupNumber == layers[start]->groupNumber)
                last++;
            unsigned groupEnd = k + 1;
            // Also stops at aEnd, so the road split can divide a group.
            while (groupEnd < count && level.layerStores[groupEnd]->layerIndex <= last && level.layerStores[groupEnd]->layerIndex < aEnd)
                groupEnd++;
            DrawLayerGroup(level, k, groupEnd);
            k = groupEnd;
            }
        }
    }

void CMapPainter::DrawLayerGroup(const CMapLevelStore& aLevel, unsigned aFirst, unsigned aEnd)
    {
    // The clip is reset for each group, because drawing may change it.
    m_gc->SetClip(m_gcBounds);
    std::optional<unsigned> firstWithLines;
    for (unsigned k = aFirst; k < aEnd; k++)
        {
        const CMapLayerStore& store = *aLevel.layerStores[k];
        const CLayerStyle& layer = *m_style->layers[store.layerIndex];
        for (uint32_t s = 0; s < store.styleCount; s++)
            {
            const TObjectStyle& style = layer.conditionalStyles[s]->style;
            DrawPolygonObjects(style, store.List(s, MapObjectType::KPolygon));
            DrawImages(style, store.List(s, MapObjectType::KArray));
            // Polygons and images are drawn style by style; all of the group's lines are drawn
            // afterwards, starting from the first store that has any.
            if (!firstWithLines && !store.List(s, MapObjectType::KLine).empty())
                firstWithLines = k;
            }
        }
    if (firstWithLines)
        DrawLineObjects(aLevel, *firstWithLines, aEnd);
    }

void CMapPainter::DrawImages(const TObjectStyle& aStyle, const std::vector<std::unique_ptr<MapObject>>& aObjects)
    {
    if (aObjects.empty())
        return;
    // Relief shading and the like keep their colours over the background.
    const Color mask = m_gc->TextureMask();
    // Decided from the first object's layer, and applied to the whole list.
    const bool unmasked = aObjects.front()->LayerName()->LayerMatch("image/");
    if (unmasked)
        m_gc->SetTextureMask(0);
    for (const std::unique_ptr<MapObject>& object: aObjects)
        {
        // Checked for each image, so a cancel takes effect between images.
        CheckCancel();
        const Bitmap* bitmap = object->Bitmap();
        const AffineTransform* bitmapTransform = object->BitmapTransform();
        if (!bitmap || !bitmapTransform)
            continue;
        AffineTransform transform = *bitmapTransform;
        transform.Concat(m_map.MapTransform().Transform());
        // The map transform works in 64ths of a pixel, so the result is scaled down to whole
        // pixels.
        transform.Scale(1.0 / 64, 1.0 / 64);
        m_gc->SetPaint(aStyle.fill);
        m_gc->DrawTexture(BitmapTexture(bitmap), Point2<double>(), transform);
        }
    if (unmasked)
        m_gc->SetTextureMask(mask);
    }

void CMapPainter::DrawNotices()
    {
    // Notices lie over the view, in its pixels: a context drawing in perspective draws them flat.
    const bool transform = m_gc->EnableTransform(false);
    // The context's transform setting is restored before any exception is passed on, and again on
    // the normal path.
    try
        {
        m_map.ApplyToNotices([this](CNotice& aNotice)
            {
            const PositionedBitmap& image = aNotice.GetBitmap(m_map);
            if (!image.bitmap)
                return;
            // When the label context has a label handler, the notice bitmap goes to it instead of
            // being drawn.
            if (MLabelHandler* handler = m_labelGc ? m_labelGc->LabelHandler() : nullptr)
                (*handler)(*image.bitmap, image.position);
            else
                m_gc->DrawBitmap(*image.bitmap, image.position);
            }, true);
        }
    catch (...)
        {
        m_gc->EnableTransform(transform);
        throw;
        }
    m_gc->EnableTransform(transform);
    }

} // namespace HalvorineCore
