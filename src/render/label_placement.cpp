// Label placement: the labels of each run of layers, group by group in the order of the label
// index, for points beside their icons, along lines and inside polygons.
#include "render/map_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/flat_path.h"
#include "geometry/horizontal_paths.h"
#include "geometry/path.h"
#include "geometry/path_shape_ops.h"
#include "graphics/context/camera_view_context.h"
#include "graphics/context/label_graphics_context.h"
#include "graphics/icons/icon.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "graphics/text/font.h"
#include "mapdata/map_object.h"
#include "mapdata/rpn_expression.h"
#include "render/label_info.h"
#include "render/detail/context_transform.h"
#include "render/label_graphics.h"
#include "render/map.h"
#include "render/notice.h"
#include "render/map_store.h"
#include "style/draw_param.h"
#include "style/label_style.h"
#include "style/layer_style.h"
#include "style/line_style.h"
#include "style/map_style.h"
#include "style/object_style.h"

namespace HalvorineCore {

namespace {

/** A transform outcome: the path lies where the context cannot show it. */
constexpr int32_t KNotVisible = 6;

/**
The path a line's label and symbols follow: the line itself, or a copy in aStorage simplified
with the tolerance (a squared distance in 64ths; none at 0) and cut short at its ends as the line
style asks.
*/
const MPath& LabelPath(const MPath& aPath, const TLineStyle& aLine, double aTolerance, Outline& aStorage)
    {
    const bool truncate = aLine.truncationAtStart != 0 || aLine.truncationAtEnd != 0;
    if (aTolerance <= 0 && !truncate)
        return aPath;
    aStorage = aPath;
    if (aTolerance > 0)
        for (unsigned i = 0; i < aStorage.Contours(); i++)
            aStorage.ContourAt(i).Simplify(aTolerance);
    if (truncate)
        aStorage = aStorage.TruncatedPath(aLine.truncationAtStart * 64, aLine.truncationAtEnd * 64);
    return aStorage;
    }

/** A straight line between two points in 64ths, as a path. */
OnCurveContour LinePath(const Point2<double>& aStart, const Point2<double>& aEnd)
    {
    OnCurveContour line;
    line.AppendPointEvenIfSame(Point(SaturatedRound(aStart.x), SaturatedRound(aStart.y)));
    line.AppendPointEvenIfSame(Point(SaturatedRound(aEnd.x), SaturatedRound(aEnd.y)));
    return line;
    }

/**
A line inside a polygon lengthened at both ends, so that a label may run a little beyond where
it was found to fit: by the label's width times the style's extra, but never to more than the
style's longest label length times the line's own length. All in 64ths.
*/
OnCurveContour ExtendedLine(const LineFP& aLine, const CLabelInfo& aInfo)
    {
    const TLabelStyle& style = *aInfo.labelStyle;
    const Point2<double> d = aLine.end - aLine.start;
    const double length = std::hypot(d.x, d.y);
    double extra = aInfo.width * 64 * style.maxPolygonLabelExtra;
    if (style.maxPolygonLabelLength * length < 2 * extra + length)
        extra = (style.maxPolygonLabelLength * length - length) / 2;
    return LinePath(aLine.PointAtLength(-extra), aLine.PointAtLength(length + extra));
    }

/** The boxes, in pixels, of the icon at each point object's first point; an empty box for an object without one. */
std::vector<Rect> IconBoxes(const CIcon& aIcon, const std::vector<std::unique_ptr<MapObject>>& aPoints)
    {
    Rect bounds;
    aIcon.GetBounds(bounds);
    std::vector<Rect> boxes(aPoints.size());
    for (size_t i = 0; i < aPoints.size(); i++)
        {
        const MapObject* object = aPoints[i].get();
        if (!object || !object->Contours() || !object->ContourByIndex(0).Points())
            continue;
        const Point point = object->ContourByIndex(0).Point(0).ToPoint();
        const Point pixel((point.x + 32) >> 6, (point.y + 32) >> 6);
        boxes[i] = Rect(bounds.min.x + pixel.x, bounds.min.y + pixel.y, bounds.max.x + pixel.x, bounds.max.y + pixel.y);
        }
    return boxes;
    }

} // namespace

void CMapPainter::DrawLabels(unsigned aFirst, unsigned aEnd)
    {
    if (!DrawParam().drawLabels)
        return;
    m_labelGc->Clear();
    std::vector<TMapObjectGroup> groups;
    while (aFirst < aEnd)
        {
        ReserveNotices();
        // A label layer ends a run of its own: the labels placed so far go onto the map after it.
        unsigned last = aFirst;
        while (last < aEnd - 1 && m_style->layers[last]->kind == CLayerStyleKind::KOrdinary)
            last++;
        m_mapStore->CreateLabelIndex(groups, aFirst, last, *m_style);
        for (const TMapObjectGroup& group: groups)
            DrawLabels(group);
        if (m_labelGc->LabelHandler())
            m_labelGc->Clear();
        else
            CopyLabelBitmap();
        aFirst = last + 1;
        }
    }

void CMapPainter::ReserveNotices()
    {
    m_map.ApplyToNotices([this](CNotice& aNotice)
        {
        const PositionedBitmap& image = aNotice.GetBitmap(m_map);
        if (image.bitmap)
            m_labelGc->DrawRectZ(Rect(image.position.x, image.position.y, image.position.x + image.bitmap->Width(),
                                      image.position.y + image.bitmap->Height()), 1);
        }, true);
    }

void CMapPainter::DrawLabelLayer()
    {
    if (DrawParam().drawLabels)
        CopyLabelBitmap();
    }

void CMapPainter::CopyLabelBitmap()
    {
    if (m_gc)
        {
        const Bitmap* labels = m_labelGc->Bitmap();
        m_gc->SetAlpha(255);
        Detail::TContextTransform flat(m_gc, false);
        // Reservations have alpha 0 and leave the map as it is.
        if (labels)
            m_gc->DrawBitmap(*labels, Point(0, 0));
        }
    m_labelGc->Clear();
    }

void CMapPainter::DrawLabels(const TMapObjectGroup& aGroup)
    {
    CMapLayerStore& store = *aGroup.layerStore;
    const TObjectStyle& style = m_style->layers[store.layerIndex]->conditionalStyles[aGroup.styleIndex]->style;
    const TLineStyle& line = style.line;
    // A group that draws icons or symbols draws them for objects without text too.
    const bool symbolic = style.icon || style.refAttrib.Length() ||
                          ((line.symbol || line.startSymbol || line.endSymbol) && (line.symbolFlags & TLineStyle::KSymbolIsLabel));
    if (!symbolic && !style.hasLabel)
        return;

    static const String KLabelPointAttribute("_c");
    // Points are placed one by one, the first come first served: the label of a point takes the
    // first place round its icon that is free. Where it has the choice it takes one that leaves the
    // icons of the group's later points free, so that a lesser place beside a greater one keeps
    // its dot, and its name the room beside it. A view in perspective moves icons as it draws them.
    const std::vector<std::unique_ptr<MapObject>>& points = store.List(aGroup.styleIndex, MapObjectType::KPoint);
    m_pendingIcons.Clear();
    if (style.icon && style.hasLabel && points.size() > 1 && m_gc && !m_gc->TransformsPoints() &&
        m_map.LabelUpVector() == Point2<double>(0, 1))
        m_pendingIcons.Set(IconBoxes(*style.icon, points), m_map.Width(), m_map.Height());
    for (MapObjectType kind: { MapObjectType::KPoint, MapObjectType::KLine, MapObjectType::KPolygon })
        for (const std::unique_ptr<MapObject>& object: store.List(aGroup.styleIndex, kind))
            {
            if (kind == MapObjectType::KPoint)
                m_pendingIcons.SetCurrent(uint32_t(&object - points.data()));
            if (!object || (!symbolic && !object->StringAttributes().Length()))
                continue;
            CheckCancel();

            const TLineStyle* lineStyle = &line;
            const TLabelStyle* labelStyle = nullptr;
            if (kind == MapObjectType::KLine)
                {
                const FeatureInfo info = object->FeatureInfo();
                if (info.Bridge())
                    {
                    lineStyle = &style.bridge.line;
                    labelStyle = style.bridge.label.get();
                    }
                else if (info.Tunnel())
                    {
                    lineStyle = &style.tunnel.line;
                    labelStyle = style.tunnel.label.get();
                    }
                }
            if (!labelStyle)
                labelStyle = &style.label;

            m_mainLabelInfo.Set(m_map, &style, labelStyle, *lineStyle, *object);
            m_extraLabelInfo.Set(m_map, &style, labelStyle->extraLabel.get(), *lineStyle, *object);
            CLabelInfo* infos[2] = { };
            unsigned count = 0;
            if (!m_mainLabelInfo.isEmpty || symbolic)
                {
                infos[count++] = &m_mainLabelInfo;
                if (m_extraLabelInfo.isEmpty)
                    m_mainLabelInfo.role = CLabelInfo::KOnlyLabel;
                else
                    {
                    infos[count++] = &m_extraLabelInfo;
                    m_mainLabelInfo.role = CLabelInfo::KMainLabel;
                    m_extraLabelInfo.role = CLabelInfo::KExtraLabel;
                    // The line is closed to other labels only after both of its own.
                    if (!m_mainLabelInfo.allowOtherLabels)
                        {
                        m_mainLabelInfo.allowOtherLabels = true;
                        m_extraLabelInfo.allowOtherLabels = false;
                        }
                    }
                }
            else if (!m_extraLabelInfo.isEmpty)
                {
                infos[count++] = &m_extraLabelInfo;
                m_extraLabelInfo.role = CLabelInfo::KOnlyLabel;
                }

            for (unsigned i = 0; i < count; i++)
                {
                CLabelInfo& info = *infos[i];
                switch (kind)
                    {
                    case MapObjectType::KPoint:
                        {
                        if (!object->Contours())
                            break;
                        const ContourView contour = object->ContourByIndex(0);
                        if (!contour.Points())
                            break;
                        const Point point = contour.Point(0).ToPoint();
                        const Point direction = contour.Points() > 1 ? contour.Point(1).ToPoint() : point;
                        DrawPointLabel(info, point, direction, DrawParam().allowLabelsAtEdge);
                        break;
                        }
                    case MapObjectType::KLine:
                        for (unsigned c = 0; c < object->Contours(); c++)
                            DrawLineLabel(info, object->ContourByIndex(c), object->FeatureInfo());
                        break;
                    default:
                        {
                        if (style.label.once < 1)
                            {
                            DrawPolygonLabel(info, *object, nullptr);
                            break;
                            }
                        // A polygon cut into pieces by tiles carries its label point, so that one
                        // piece labels it for all.
                        const Text centre = object->StringAttributes().Attribute(KLabelPointAttribute);
                        Point labelPoint;
                        bool haveLabelPoint = false;
                        if (centre.Length())
                            {
                            unsigned used = 0;
                            const int32_t x = centre.ToInt32(&used);
                            if (used < centre.Length())
                                {
                                const int32_t y = centre.Substring(used + 1, centre.Length() - used - 1).ToInt32();
                                labelPoint = Point(x, y);
                                m_map.MapTransform().Project(labelPoint);
                                haveLabelPoint = true;
                                }
                            }
                        DrawPolygonLabel(info, *object, haveLabelPoint ? &labelPoint : nullptr);
                        break;
                        }
                    }
                }
            }
    m_pendingIcons.Clear();
    }

void CMapPainter::DrawPointLabel(CLabelInfo& aInfo, const Point& aPoint, const Point& aDirectionPoint, bool aAllowLabelsAtEdge)
    {
    const TObjectStyle& style = *aInfo.objectStyle;
    const TLabelStyle& label = *aInfo.labelStyle;
    if (aInfo.icon && label.position == int32_t(TLabelPosition::KIcon) && style.hasLabel)
        {
        // A path without length: the label goes at the icon, tried once in each form.
        const Point2<double> at(aPoint.x / 64.0, aPoint.y / 64.0);
        m_flatPath = CFlatPath();
        m_flatPath.AppendLine(LineFP(at, at));
        DrawLabelOnPath(aInfo, m_flatPath, true, nullptr);
        return;
        }

    Point point = aPoint;
    Point direction = aDirectionPoint;
    Rect iconRect;
    bool collides = false;
    if (aInfo.icon)
        {
        if (m_gc && (m_gc->Transform(point, 6) || m_gc->Transform(direction, 6)))
            return;
        aInfo.icon->GetBounds(iconRect);
        const Point pixel((point.x + 32) >> 6, (point.y + 32) >> 6);
        iconRect = Rect(iconRect.min.x + pixel.x, iconRect.min.y + pixel.y, iconRect.max.x + pixel.x, iconRect.max.y + pixel.y);
        if (!aAllowLabelsAtEdge && m_gc && m_gc->Bounds().Contains(pixel))
            {
            // Kept wholly on the surface: the icon, and the label beside it, move inwards.
            const Rect& bounds = m_gc->Bounds();
            const int32_t dx = iconRect.min.x < 0 ? -iconRect.min.x : iconRect.max.x > bounds.max.x ? bounds.max.x - iconRect.max.x : 0;
            const int32_t dy = iconRect.min.y < 0 ? -iconRect.min.y : iconRect.max.y > bounds.max.y ? bounds.max.y - iconRect.max.y : 0;
            iconRect = Rect(iconRect.min.x + dx, iconRect.min.y + dy, iconRect.max.x + dx, iconRect.max.y + dy);
            point = Point(point.x + dx * 64, point.y + dy * 64);
            direction = Point(direction.x + dx * 64, direction.y + dy * 64);
            }
        collides = TestIcon(aInfo, point, direction) != 0;
        }

    bool drawn = false;
    if (style.hasLabel && m_labelClipRect.Contains(aPoint) && aInfo.labelText.Length() && !collides)
        {
        Point objectPoint = point;
        if (!aInfo.icon)
            {
            Point pixel((aPoint.x + 32) >> 6, (aPoint.y + 32) >> 6);
            if (m_gc && m_gc->Transform(pixel, 0))
                return;
            iconRect = Rect(pixel, pixel);
            objectPoint = Point(pixel.x * 64, pixel.y * 64);
            }
        drawn = DrawLabelBesideIcon(aInfo, iconRect, objectPoint) == 0;
        }
    if (aInfo.icon && !collides && (drawn || !style.needsLabel))
        DrawIcon(aInfo, point, direction);
    }

void CMapPainter::DrawLineLabel(CLabelInfo& aInfo, const MPath& aPath, FeatureInfo aFeatureInfo)
    {
    const TLineStyle& line = *aInfo.lineStyle;
    const TLabelStyle& label = *aInfo.labelStyle;
    const double fontSize = aInfo.font.Size();

    // A line narrow beside its text bends more often than the text can follow: the label goes
    // along a simpler copy of it.
    const bool simplify = fontSize > 0 && label.simplifyPathRatio > line.width / fontSize;
    const double tolerance = simplify ? (64 * fontSize) * (64 * fontSize) : 0;
    Outline prepared;
    const MPath& path = LabelPath(aPath, line, tolerance, prepared);

    if (aInfo.objectStyle->hasLabel && aInfo.labelText.Length())
        {
        bool placed = false;
        Outline transformed;
        const MPath* labelled = nullptr;
        // Lays the label along the first contour of the path, through the context's own transform.
        const auto tryAlong = [&](const MPath& aCandidate)
            {
            labelled = &aCandidate;
            if (m_gc && m_gc->TransformsPoints())
                {
                TGraphicsContextTransformer transformer(*m_gc);
                DrawResult outcome = DrawResult::KSuccess;
                transformed = aCandidate.TransformedPath(outcome, transformer, 6);
                if (outcome != DrawResult::KSuccess)
                    return int32_t(outcome);
                labelled = &transformed;
                }
            if (labelled->Contours() && labelled->ContourByIndex(0).Points() >= 2)
                {
                m_flatPath.Set(labelled->ContourByIndex(0), 6, 1.0, nullptr);
                DrawLabelOnPath(aInfo, m_flatPath, true, &placed);
                }
            return int32_t(0);
            };
        int32_t outcome = tryAlong(path);
        Outline simpler;
        if (outcome == 0 && !placed && simplify)
            outcome = tryAlong(LabelPath(aPath, line, 1.5 * tolerance, simpler));
        if (outcome != 0 && outcome != KNotVisible)
            return;

        if (placed && !aInfo.allowOtherLabels)
            {
            // No other label may cross the line that carries this one.
            CircularPen pen;
            pen.width = line.width;
            pen.lineCap = 1;
            pen.lineJoin = 0;
            pen.miterLimit = 2;
            m_testZGc->draw = true;
            m_testZGc->z = 1;
            m_testZGc->SetPen(pen);
            const Result stroked = m_testZGc->DrawStroke(*labelled);
            if (stroked != 0 && int32_t(stroked) != KNotVisible)
                return;
            }
        }

    if (!(line.symbolFlags & TLineStyle::KSymbolIsLabel) || !m_gc)
        return;
    // Symbols that count as labels go into the label bitmap, each tested against what is there.
    const Paint paint = m_gc->Paint();
    const CircularPen pen = m_gc->Pen();
    if (line.symbol)
        {
        const bool route = aFeatureInfo.Route();
        if (!(line.symbolFlags & TLineStyle::KOneWayArrow) || (route && aFeatureInfo.OneWay()))
            line.symbol->DrawRepeated(*m_gc, m_labelGc, path, route && aFeatureInfo.Backward(), line.symbolFlags, line.symbolGap,
                                      line.symbolColor);
        }
    if (line.startSymbol || line.endSymbol)
        for (unsigned i = 0; i < path.Contours(); i++)
            DrawEndSymbols(*m_gc, *m_labelGc, path.ContourByIndex(i), line.startSymbol.get(), line.endSymbol.get(), true, line.symbolColor);
    m_gc->SetPaint(paint);
    m_gc->SetPen(pen);
    }

void CMapPainter::DrawPolygonLabel(CLabelInfo& aInfo, const MPath& aPath, const Point* aLabelPoint)
    {
    if (!m_gc || !m_gc->TransformsPoints())
        {
        DrawLabelInPolygon(aInfo, aPath, aPath.CBox(), aLabelPoint);
        // Reserved whether or not the label found room: no other label goes inside.
        if (!aInfo.allowOtherLabels)
            m_labelGc->DrawShapeZ(aPath, 1);
        return;
        }

    TGraphicsContextTransformer transformer(*m_gc);
    DrawResult outcome = DrawResult::KSuccess;
    const Outline path = aPath.TransformedPath(outcome, transformer, 6);
    if (int32_t(outcome) == KNotVisible)
        return;
    if (outcome == DrawResult::KSuccess)
        {
        Point labelPoint;
        const bool labelled = !aLabelPoint || !m_gc->Transform(labelPoint = *aLabelPoint, 6);
        if (labelled)
            {
            Detail::TContextTransform flat(m_gc, false);
            DrawLabelInPolygon(aInfo, path, path.CBox(), aLabelPoint ? &labelPoint : nullptr);
            }
        }
    if (!aInfo.allowOtherLabels)
        m_labelGc->DrawShapeZ(path, 1);
    }

void CMapPainter::DrawLabelInPolygon(CLabelInfo& aInfo, const MPath& aPath, const Rect& aBounds, const Point* aLabelPoint)
    {
    const TLabelStyle& label = *aInfo.labelStyle;
    if ((!aInfo.icon && !aInfo.labelText.Length()) || !aPath.Contours())
        return;
    if (aBounds.Width() / 64 < label.minPolygonSize && aBounds.Height() / 64 < label.minPolygonSize)
        return;
    Rect visible = aBounds;
    visible.Intersection(m_visibleRect);
    if (visible.IsEmpty())
        return;

    // A polygon cut into pieces is labelled where its piece crosses a line of a grid laid from its
    // label point, or, for a label drawn once, only by the piece holding that point.
    if (label.once > 0 && aLabelPoint)
        {
        if (label.once < 0x1FFFFFF)
            {
            const int64_t m = int64_t(label.once) * 64;
            const int64_t x = aLabelPoint->x;
            const int64_t y = aLabelPoint->y;
            if ((visible.max.x - x) / m == (visible.min.x - x) / m || (visible.max.y - y) / m == (visible.min.y - y) / m)
                return;
            }
        else if (!visible.Contains(*aLabelPoint))
            return;
        }

    const int32_t position = label.position;
    bool placed = false;
    if (!aInfo.icon && (position == int32_t(TLabelPosition::KCentralPath) || position == int32_t(TLabelPosition::KCentralPathHorizontal)) &&
        aPath.Contours() == 1)
        {
        LineFP line;
        const Contour central = aPath.ContourByIndex(0).CentralPath(m_engine, m_visibleRect, true, line,
                                                                    position == int32_t(TLabelPosition::KCentralPathHorizontal));
        if (!central.Points())
            return;
        m_flatPath.Set(central, 6, 1.0, nullptr);
        DrawLabelOnPath(aInfo, m_flatPath, true, &placed);
        if (placed)
            return;
        if (line.start != line.end)
            DrawLabelOnPath(aInfo, ExtendedLine(line, aInfo), true, &placed);
        return;
        }

    Rect area = m_visibleRect;
    if (DrawParam().fixedLabels)
        {
        // Fixed labels are placed as if the view were larger, so that they stay put as it moves.
        const int32_t grow = int32_t(std::max(area.Width(), area.Height()));
        area = Rect(SaturatedTruncate(double(area.min.x) - grow), SaturatedTruncate(double(area.min.y) - grow),
                    SaturatedTruncate(double(area.max.x) + grow), SaturatedTruncate(double(area.max.y) + grow));
        }
    const int minLength = SaturatedRound(aInfo.width * 64 / std::max(1.0, label.maxPolygonLabelLength));
    const LabelLines lines = aPath.HorizontalPaths(m_gc, minLength, SaturatedTruncate(std::ceil(aInfo.aboveAnchor)),
                                                   SaturatedTruncate(std::ceil(aInfo.belowAnchor)), m_map.LabelUpVector(), &aBounds, &area);
    for (const LabelLine& candidate: lines.lines)
        {
        if (candidate.start == candidate.end)
            break;
        if (aInfo.icon)
            {
            const Point middle(int32_t((int64_t(candidate.start.x) + candidate.end.x) / 2), int32_t((int64_t(candidate.start.y) + candidate.end.y) / 2));
            DrawPointLabel(aInfo, middle, middle, false);
            return;
            }
        const OnCurveContour extended = ExtendedLine(LineFP(Point2<double>(candidate.start), Point2<double>(candidate.end)), aInfo);
        m_flatPath.Set(extended, 6, 1.0, nullptr);
        DrawLabelOnPath(aInfo, m_flatPath, true, &placed);
        if (placed)
            return;
        }
    }

void CMapPainter::DrawNotice(Font& aFont, const MString& aText, Color aColor, const Point& aPosition)
    {
    if (m_labelGc && m_labelGc->LabelHandler())
        {
        // The text goes to the handler as the label of a point of its own.
        TObjectStyle style;
        style.hasLabel = true;
        TLabelStyle& label = style.label;
        label.enable = true;
        auto format = std::make_shared<RpnExpression>();
        format->push_back(ExpressionOp(ExpressionOpType::KVariable, -1, String("$")));
        label.labelFormat = std::move(format);
        label.color = aColor;
        label.font = aFont.Description();
        label.wrapWidth = m_gc ? double(m_gc->Bounds().Width()) : 0;
        label.position = int32_t(TLabelPosition::KNormal);
        label.baseline = int32_t(TextBaseline::KAlphabetic);
        label.textCase = 0;
        const TLineStyle line;
        CBasicMapObject object(RefCountedString("_temp"), MapObjectType::KPoint, nullptr, 0, -1);
        object.SetStringAttributes(aText);
        object.AppendContour().AppendPoint(OutlinePoint(aPosition.x * 64, aPosition.y * 64));
        CLabelInfo info;
        info.Set(m_map, &style, &label, line, object);
        const Point p(aPosition.x * 64, aPosition.y * 64);
        DrawPointLabel(info, p, p, true);
        return;
        }
    if (!m_gc)
        return;
    // Flat on the display, whatever transform the context has, which is left as it was.
    Detail::TContextTransform flat(m_gc, false);
    TextParam param;
    TextMetrics metrics;
    m_gc->SetColor(Color(0xFFFFFFFF));
    aFont.DrawText(m_gc, aText, Point2<double>(aPosition), param, metrics);
    m_gc->SetColor(aColor);
    aFont.DrawText(m_gc, aText, Point2<double>(aPosition.x + 1, aPosition.y + 1), param, metrics);
    }

} // namespace HalvorineCore
