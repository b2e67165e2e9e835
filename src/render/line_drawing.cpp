// The line pass of the map painter: each layer group's lines in four passes (bridge decks and
// their side lines, borders, fills with their symbols, highlights), and icons at the ends of lines.

#include <algorithm>
#include <cmath>

#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "graphics/context/graphics_context.h"
#include "graphics/context/label_graphics_context.h"
#include "graphics/icons/icon.h"
#include "mapdata/map_object.h"
#include "render/detail/map_painter_paints.h"
#include "render/label_graphics.h"
#include "render/map_painter.h"
#include "render/map_store.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {

bool Truncated(const TLineStyle& aLine)
    {
    return aLine.truncationAtStart != 0 || aLine.truncationAtEnd != 0;
    }

/** The line a line object is drawn with: its style's bridge or tunnel line where it is one. */
const TLineStyle& LineStyleOf(const TObjectStyle& aStyle, const MapObject& aObject)
    {
    switch (aObject.FeatureInfo().RouteClass())
        {
        case 1:
            return aStyle.bridge.line;
        case 2:
            return aStyle.tunnel.line;
        default:
            return aStyle.line;
        }
    }

/** Whether a symbol of these flags is drawn on the object here: not when it counts as a label, a one-way arrow only on one-way routes. */
bool SymbolDrawn(uint32_t aFlags, const MapObject& aObject)
    {
    if (aFlags & TLineStyle::KSymbolIsLabel)
        return false;
    return !(aFlags & TLineStyle::KOneWayArrow) || aObject.FeatureInfo().OneWay();
    }

/**
The depth of a bridge deck on a level: one above the level, but at least 1, since depth 0 is no
reservation and would make every test of a bridge's sides fail.
*/
unsigned DeckDepth(int aLevel)
    {
    // For example, level -3 and level 0 both give depth 1, and level 2 gives depth 3.
    return unsigned(std::max(aLevel + 1, 1));
    }

/**
Calls aVisit(object style, line objects, level) for each conditional style with line objects of
the layer stores [aFirst, aEnd) of a level, in order.
*/
template<class F> void ForEachLineStyle(const CMapStyle& aStyle, const CMapLevelStore& aLevel, unsigned aFirst, unsigned aEnd, F&& aVisit)
    {
    for (unsigned k = aFirst; k < aEnd; k++)
        {
        // Stores are visited in index order, and within a store its styles in order, so within
        // each pass later stores and styles draw over earlier ones.
        const CMapLayerStore& store = *aLevel.layerStores[k];
        const CLayerStyle& layer = *aStyle.layers[store.layerIndex];
        for (uint32_t s = 0; s < store.styleCount; s++)
            {
            // Only line objects are taken; store style s is paired with conditional style s of the
            // store's layer.
            const std::vector<std::unique_ptr<MapObject>>& lines = store.List(s, MapObjectType::KLine);
            if (!lines.empty())
                aVisit(layer.conditionalStyles[s]->style, lines, store.level);
            }
        }
    }

/** The graphics context's paint and pen, put back when this goes: drawing icons may change them. */
class TSavedPaintAndPen
    {
    public:
    // Paint and pen are copied at construction, so the destructor restores the values of that
    // moment.
    explicit TSavedPaintAndPen(GraphicsContext& aContext): m_context(aContext), m_paint(aContext.Paint()), m_pen(aContext.Pen()) { }
    ~TSavedPaintAndPen()
        {
        m_context.SetPaint(m_paint);
        m_context.SetPen(m_pen);
        }
    TSavedPaintAndPen(const TSavedPaintAndPen&) = delete;
    TSavedPaintAndPen& operator=(const TSavedPaintAndPen&) = delete;

    private:
    GraphicsContext& m_context;
    const Paint m_paint;
    const CircularPen m_pen;
    };

} // namespace

void CMapPainter::DrawLineObjects(const CMapLevelStore& aLevel, unsigned aFirst, unsigned aEnd)
    {
    // An empty range draws nothing and leaves the shared line pen untouched.
    if (aFirst >= aEnd)
        return;
    // The shared pen is reset to width 1 with fixed cap, join and miter; each pass then changes
    // only the fields it needs.
    m_linePen = CircularPen();
    m_linePen.width = 1;
    m_linePen.lineCap = 1;
    m_linePen.lineJoin = 0;
    m_linePen.miterLimit = 2;
    // The order matters: decks are reserved and bridge sides drawn first, then all borders, then
    // all fills over them, so a fill covers the centre of its own border and the borders of lines
    // it crosses.
    DrawBridges(aLevel, aFirst, aEnd);
    DrawLineBorders(aLevel, aFirst, aEnd);
    // Highlights run only when some line style met in the fill pass has highlights; all highlight
    // borders are drawn before any highlight fill or symbol, so highlight fills lie over
    // neighbouring highlight borders.
    if (DrawLineFills(aLevel, aFirst, aEnd))
        {
        DrawLineHighlights(aLevel, aFirst, aEnd, true, false, false);
        DrawLineHighlights(aLevel, aFirst, aEnd, false, true, true);
        }
    }

void CMapPainter::DrawBridges(const CMapLevelStore& aLevel, unsigned aFirst, unsigned aEnd)
    {
    // All decks of a layer store are reserved before any of its side lines is tested.
    for (unsigned k = aFirst; k < aEnd; k++)
        {
        const int level = aLevel.layerStores[k]->level;
        bool any = false;
        // Set again for each store, because DrawBridgeGraphics leaves the test context in testing
        // mode.
        m_testZGc->draw = true;
        // The store's bridges are reserved at its deck depth, stroked at the full width of the
        // style's plain line.
        m_testZGc->z = DeckDepth(level);
        ForEachLineStyle(*m_style, aLevel, k, k + 1, [&](const TObjectStyle& aStyle, const std::vector<std::unique_ptr<MapObject>>& aLines, int)
            {
            // Styles without a positive bridge border width, NaN included, are neither reserved
            // nor drawn here, even when they have a shadow.
            if (!(aStyle.bridge.borderWidth > 0))
                return;
            for (const std::unique_ptr<MapObject>& object: aLines)
                if (object->FeatureInfo().Bridge())
                    {
                    m_linePen.width = aStyle.line.width;
                    m_testZGc->SetPen(m_linePen);
                    m_testZGc->DrawStroke(*object);
                    any = true;
                    }
            });
        // A store without any bridge skips its second scan.
        if (!any)
            continue;
        ForEachLineStyle(*m_style, aLevel, k, k + 1, [&](const TObjectStyle& aStyle, const std::vector<std::unique_ptr<MapObject>>& aLines, int)
            {
            if (!(aStyle.bridge.borderWidth > 0))
                return;
            for (const std::unique_ptr<MapObject>& object: aLines)
                if (object->FeatureInfo().Bridge())
                    DrawBridgeGraphics(*object, aStyle.bridge, level);
            });
        }
    }

void CMapPainter::DrawLineBorders(const CMapLevelStore& aLevel, unsigned aFirst, unsigned aEnd)
    {
    ForEachLineStyle(*m_style, aLevel, aFirst, aEnd, [&](const TObjectStyle& aStyle, const std::vector<std::unique_ptr<MapObject>>& aLines, int aLevelNumber)
        {
        // A style whose plain line has no border skips its bridge and tunnel lines too.
        if (aStyle.line.borderWidth == 0)
            return;
        // current holds the line style whose paint and pen are set, so they are set again only
        // when the next object uses a different one of the plain, bridge and tunnel lines.
        const TLineStyle* current = nullptr;
        bool drawn = false;
        for (const std::unique_ptr<MapObject>& object: aLines)
            {
            CheckCancel();
            const TLineStyle& line = LineStyleOf(aStyle, *object);
            if (&line != current)
                {
                current = &line;
                // Thin solid borders would only blur the line; a dashed tunnel in a solid road has none.
                drawn = Detail::Visible(line.border) && (line.dashArray || (line.width >= 2.0 && line.borderWidth >= 0.5)) &&
                        !(object->FeatureInfo().Tunnel() && line.dashArray && !aStyle.line.dashArray);
                if (drawn)
                    {
                    m_gc->SetPaint(line.border);
                    // The border is a solid stroke of the full line width; the fill pass later
                    // strokes a narrower line on top, which leaves the border showing at the
                    // edges.
                    m_linePen.width = line.width;
                    m_linePen.dashArray.reset();
                    m_linePen.lineCap = Truncated(line) || aLevelNumber > 0 ? 0 : 1;
                    m_gc->SetPen(m_linePen);
                    }
                }
            if (!drawn)
                continue;
            Paint own;
            // An object's own border colour applies to its stroke only; the style's border paint
            // is restored right after, which keeps the cached settings valid.
            const bool coloured = Detail::ObjectColor(*object, Detail::BorderColorAttribute(), own);
            if (coloured)
                m_gc->SetPaint(own);
            if (Truncated(line))
                m_gc->DrawStroke(object->TruncatedPath(line.truncationAtStart * 64, line.truncationAtEnd * 64));
            else
                m_gc->DrawStroke(*object);
            if (coloured)
                m_gc->SetPaint(line.border);
            }
        });
    }

bool CMapPainter::DrawLineFills(const CMapLevelStore& aLevel, unsigned aFirst, unsigned aEnd)
    {
    // Set when any line style whose pen is set in this pass has highlights; the result tells
    // DrawLineObjects whether to run the highlight passes.
    bool highlights = false;
    ForEachLineStyle(*m_style, aLevel, aFirst, aEnd, [&](const TObjectStyle& aStyle, const std::vector<std::unique_ptr<MapObject>>& aLines, int)
        {
        const TLineStyle* current = nullptr;
        for (const std::unique_ptr<MapObject>& object: aLines)
            {
            CheckCancel();
            const TLineStyle& line = LineStyleOf(aStyle, *object);
            if (&line != current)
                {
                current = &line;
                m_gc->SetPaint(line.fill);
                // For example, width 6 with border width 1 gives a fill 4 wide; without a border
                // the fill takes the whole width.
                m_linePen.width = line.borderWidth > 0 ? line.width - 2 * line.borderWidth : line.width;
                m_linePen.dashArray = line.dashArray;
                m_linePen.lineCap = Truncated(line) || line.dashArray ? 0 : 1;
                m_gc->SetPen(m_linePen);
                if (line.highlights)
                    highlights = true;
                }
            // Built only for truncated lines; path then refers to it, and it lives to the end of
            // the iteration, past the symbols drawn along it.
            Outline truncated;
            if (Truncated(line))
                truncated = object->TruncatedPath(line.truncationAtStart * 64, line.truncationAtEnd * 64);
            const MPath& path = Truncated(line) ? static_cast<const MPath&>(truncated) : *object;
            Paint own;
            const bool coloured = Detail::ObjectColor(*object, Detail::ColorAttribute(), own);
            if (coloured)
                m_gc->SetPaint(own);
            m_gc->DrawStroke(path);
            if (coloured)
                m_gc->SetPaint(line.fill);
            // Symbols go on right after each object's fill, so they lie over it but under the
            // fills of later objects.
            DrawLineSymbols(line, *object, path);
            }
        });
    return highlights;
    }

void CMapPainter::DrawLineSymbols(const TLineStyle& aLine, const MapObject& aObject, const MPath& aPath)
    {
    if (aLine.symbol && SymbolDrawn(aLine.symbolFlags, aObject))
        {
        // The restore matters because DrawLineFills sets paint and pen only on a style change, so
        // a symbol that left them changed would colour the objects after it.
        TSavedPaintAndPen saved(*m_gc);
        aLine.symbol->DrawRepeated(*m_gc, m_labelGc, aPath, aObject.FeatureInfo().Backward(), aLine.symbolFlags, aLine.symbolGap, aLine.symbolColor);
        }
    // End icons are skipped only when the flags mark the symbol as a label; the one-way flag does
    // not restrict them.
    if ((aLine.startSymbol || aLine.endSymbol) && !(aLine.symbolFlags & TLineStyle::KSymbolIsLabel))
        {
        TSavedPaintAndPen saved(*m_gc);
        // Each contour gets its own start and end icons; aEdge true turns off the bounds test in
        // DrawEndSymbols.
        for (unsigned c = 0; c < aPath.Contours(); c++)
            DrawEndSymbols(*m_gc, *m_labelGc, aPath.ContourByIndex(c), aLine.startSymbol.get(), aLine.endSymbol.get(), true, aLine.symbolColor);
        }
    }

void CMapPainter::DrawLineHighlights(const CMapLevelStore& aLevel, unsigned aFirst, unsigned aEnd, bool aBorders, bool aFills, bool aSymbols)
    {
    // True only in the first highlight pass, which draws borders alone; there, styles whose
    // highlights all have border width 0 are skipped.
    const bool bordersOnly = aBorders && !aFills && !aSymbols;
    ForEachLineStyle(*m_style, aLevel, aFirst, aEnd, [&](const TObjectStyle& aStyle, const std::vector<std::unique_ptr<MapObject>>& aLines, int)
        {
        // The test is on the style's plain line; the object's own line is tested again for each
        // object.
        if (!aStyle.line.highlights)
            return;
        if (bordersOnly)
            {
            bool bordered = false;
            for (const THighlightStyle* h = aStyle.line.highlights.get(); h && !bordered; h = h->next.get())
                bordered = h->borderWidth != 0;
            if (!bordered)
                return;
            }
        for (const std::unique_ptr<MapObject>& object: aLines)
            DrawLineHighlightsForOneObject(aStyle, *object, aBorders, aFills, aSymbols);
        });
    }

void CMapPainter::DrawLineHighlightsForOneObject(const TObjectStyle& aStyle, const MapObject& aObject, bool aBorders, bool aFills, bool aSymbols)
    {
    const TLineStyle& line = LineStyleOf(aStyle, aObject);
    if (!line.highlights)
        return;
    const FeatureInfo info = aObject.FeatureInfo();
    // A positive distance is on the right of the line's direction on the screen, where traffic
    // drives; a backward route, or one on which traffic keeps left, has it on the left.
    const bool reverse = info.Backward() || info.DriveOnLeft();
    const auto faded = [&](const Paint& aPaint, const THighlightStyle& aHighlight)
        {
        Paint paint = aPaint;
        // Only centre-line highlights of tunnels are faded, blended toward white by the tunnel's
        // fade amount.
        if (info.Tunnel() && aHighlight.centerLine)
            paint.color.Blend(0xFFFFFFFF, aStyle.tunnel.fade);
        return paint;
        };

    for (const THighlightStyle* h = line.highlights.get(); h; h = h->next.get())
        {
        // Truncations add up: a line cut by 2 at its start and a highlight cut by 1 give 3.
        const double start = line.truncationAtStart + h->truncationAtStart;
        const double end = line.truncationAtEnd + h->truncationAtEnd;
        Outline truncated;
        if (start != 0 || end != 0)
            truncated = aObject.TruncatedPath(start * 64, end * 64);
        const MPath& path = start != 0 || end != 0 ? static_cast<const MPath&>(truncated) : aObject;
        // Side 1 when the sign of the distance and the reversal differ. For example, distance -2
        // on a forward route with traffic on the right gives side 1, and the same distance where
        // traffic keeps left gives side 0.
        const unsigned side = (h->distance < 0) != reverse ? 1 : 0;
        for (unsigned c = 0; c < path.Contours(); c++)
            {
            // A fresh pen for each contour, because the border step narrows it.
            CircularPen pen;
            pen.width = h->width;
            pen.lineCap = 1;
            pen.lineJoin = 0;
            pen.miterLimit = 2;
            pen.dashArray = h->dashArray;
            m_gc->SetPen(pen);

            const ContourView contour = path.ContourByIndex(c);
            ContourView highlight = contour;
            Contour smoothed;
            // At distance 0 the highlight follows the line itself.
            if (h->distance != 0)
                {
                const double distance = std::fabs(h->distance);
                // Smoothed at the offset distance before the sides are made; sides 2 × distance
                // apart lie at the distance from the centre, so distance 3 gives sides 6 apart.
                smoothed = contour.Smooth(distance * 64);
                m_sides.CreateSides(smoothed.ContourByIndex(0), 2 * distance, nullptr);
                // When fewer sides than needed come back, the smoothed centre line is used;
                // highlight then points into m_sides or smoothed, both valid until the next
                // contour.
                highlight = m_sides.Contours() > side ? m_sides.ContourByIndex(side) : smoothed.ContourByIndex(0);
                }
            if (h->borderWidth > 0)
                {
                if (aBorders)
                    {
                    m_gc->SetPaint(faded(h->border, *h));
                    m_gc->DrawStroke(highlight);
                    }
                // Narrowed even in passes that draw no borders, so the fill is equally wide in
                // every pass: width 5 with border 1 gives a fill 3 wide.
                pen.width -= 2 * h->borderWidth;
                m_gc->SetPen(pen);
                }
            if (aFills && h->width > 0)
                {
                m_gc->SetPaint(faded(h->fill, *h));
                m_gc->DrawStroke(highlight);
                }
            // Symbols along a highlight take reverse as their direction flag.
            if (aSymbols && h->symbol && SymbolDrawn(h->symbolFlags, aObject))
                h->symbol->DrawRepeated(*m_gc, m_labelGc, highlight, reverse, h->symbolFlags, h->symbolGap, h->symbolColor);
            }
        }
    }

void CMapPainter::DrawBridgeGraphics(const MPath& aPath, const TBridgeStyle& aBridge, int aLevel)
    {
    // With no border and no shadow nothing is drawn, and the test context is left as it was.
    if (aBridge.borderWidth == 0 && aBridge.shadowWidth == 0)
        return;
    // Side lines are tested against the decks reserved at this depth and above, never reserved.
    m_testZGc->draw = false;
    m_testZGc->z = DeckDepth(aLevel);
    CircularPen pen;
    pen.width = 1;
    pen.lineCap = 1;
    pen.lineJoin = 0;
    pen.miterLimit = 2;
    for (unsigned c = 0; c < aPath.Contours(); c++)
        {
        const ContourView contour = aPath.ContourByIndex(c);
        // A contour of fewer than two points has no direction and is skipped.
        if (contour.Points() < 2)
            continue;
        if (aBridge.shadowWidth > 0 && Detail::Visible(aBridge.shadow))
            {
            pen.width = aBridge.shadowWidth;
            pen.lineCap = 0;
            m_gc->SetPen(pen);
            m_gc->SetPaint(aBridge.shadow);
            // The shadow is the centre line shifted by the shadow offset, stroked at the shadow
            // width with cap 0, and is not tested against the reserved decks.
            const AffineTransform offset(1, 0, 0, 1, aBridge.shadowOffsetX, aBridge.shadowOffsetY);
            m_gc->DrawStroke(contour, &offset);
            }
        // Sides are aBridge.width apart; a contour that gives fewer than two sides gets only its
        // shadow.
        m_sides.CreateSides(contour, aBridge.width, nullptr);
        if (m_sides.Contours() < 2)
            continue;
        pen.width = aBridge.borderWidth;
        pen.lineCap = 1;
        m_gc->SetPen(pen);
        m_gc->SetPaint(aBridge.border);
        // The test context strokes the sides at the same border width as the drawing.
        m_testZGc->SetPen(pen);
        CIcon* end = aBridge.endPath.get();
        for (unsigned side = 0; side < 2; side++)
            {
            // Paint and pen are set again for the second side, because the end icons drawn on the
            // first may have changed them.
            if (side == 1)
                {
                m_gc->SetPen(pen);
                m_gc->SetPaint(aBridge.border);
                }
            const ContourView sideLine = m_sides.ContourByIndex(side);
            // A side that crosses another deck, or label ink, is left out whole.
            const bool free = m_testZGc->DrawStroke(sideLine) == 0 && (!end || DrawEndSymbols(*m_testZGc, *m_labelGc, sideLine, end, end, true, 0) == 0);
            if (!free)
                continue;
            // Drawn only after both the stroke and its end icons passed the test.
            m_gc->DrawStroke(sideLine);
            if (end)
                DrawEndSymbols(*m_gc, *m_labelGc, sideLine, end, end, true, 0);
            }
        }
    }

int DrawEndSymbols(GraphicsContext& aContext, CLabelGraphicsContext& aLabelContext, const ContourView& aContour, CIcon* aStartSymbol,
                   CIcon* aEndSymbol, bool aEdge, Color aColor)
    {
    // Fewer than two points give no direction; the 0 returned is what callers read as nothing in
    // the way.
    const unsigned count = aContour.Points();
    if (count < 2)
        return 0;
    // Drawn into the context itself, not tested against the label bitmap nor drawn into it.
    TRepeatedIconInfo info;
    info.graphicsContext = &aContext;
    info.labelContext = &aLabelContext;
    info.bounds = aContext.UntransformedBounds();
    info.color = aColor;
    info.labelTest = false;
    info.noBoundsTest = aEdge;
    info.keepUntransformed = false;
    if (aStartSymbol)
        {
        // The start icon is turned to the direction of the first segment, from point 0 toward
        // point 1, and placed at point 0.
        const Point2<double> p0(aContour.Point(0).ToPoint());
        const Point2<double> p1(aContour.Point(1).ToPoint());
        AffineTransform transform;
        transform.Rotate(p1.x - p0.x, p1.y - p0.y);
        transform.tx = p0.x;
        transform.ty = p0.y;
        // A non-zero result from the start icon is returned at once, and the end icon is then not
        // drawn.
        if (const Result result = aStartSymbol->DrawRepeated(info, transform, p0, p1, true, true))
            return int(result);
        }
    if (aEndSymbol)
        {
        // Mirrored, so that the end icon is the start icon seen from the other end.
        const Point2<double> q0(aContour.Point(count - 1).ToPoint());
        const Point2<double> q1(aContour.Point(count - 2).ToPoint());
        AffineTransform transform(-1, 0, 0, 1, 0, 0);
        // Turned to the direction of the last segment, pointing out past the last point.
        transform.Rotate(q0.x - q1.x, q0.y - q1.y);
        transform.tx = q0.x;
        transform.ty = q0.y;
        // The end icon's result becomes the function's result.
        return int(aEndSymbol->DrawRepeated(info, transform, q0, q1, true, true));
        }
    return 0;
    }

} // namespace HalvorineCore
