// Label trials: one label tried at candidate positions beside an icon or along a path, each
// candidate drawn first through the test context and then, once it is free, into the label bitmap.
#include "render/map_painter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/affine_transform.h"
#include "geometry/envelope.h"
#include "graphics/context/label_graphics_context.h"
#include "graphics/icons/detail/icon_drawing.h"
#include "graphics/icons/icon.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "graphics/context/label_handler.h"
#include "render/label_info.h"
#include "render/detail/context_transform.h"
#include "render/label_graphics.h"
#include "render/map.h"
#include "style/draw_param.h"
#include "style/label_style.h"
#include "style/object_style.h"

namespace HalvorineCore {

namespace {

/** The pixel nearest a coordinate in 64ths. */
int32_t NearestPixel(int32_t a64ths)
    {
    return int32_t((int64_t(a64ths) + 32) >> 6);
    }

Point PixelOf(const Point& a64ths)
    {
    return Point(NearestPixel(a64ths.x), NearestPixel(a64ths.y));
    }

/** Rounded halves away from zero, held to the 32-bit range. */
Point RoundedPoint(const Point2<double>& aPoint)
    {
    return Point(SaturatedRound(aPoint.x), SaturatedRound(aPoint.y));
    }

/** The rotation that turns the default label up vector (0, 1) into aUp. */
AffineTransform UpRotation(const Point2<double>& aUp)
    {
    AffineTransform rotation;
    rotation.Rotate(std::atan2(aUp.x, aUp.y));
    return rotation;
    }

bool IsDefaultUp(const Point2<double>& aUp)
    {
    return aUp.x == 0 && aUp.y == 1;
    }

/**
A place beside an icon: the label's anchor is, from the icon's centre, q times the label's width
plus l times the icon's half width and the triangle across, and r times the icon's half height
and the triangle down, plus m times the text's extent below its anchor and o times its extent
above it.
*/
struct TIconCandidate
    {
    double q;
    double l;
    double m;
    double o;
    double r;
    };

constexpr TIconCandidate KIconCandidates[] =
    {
    { 0, 1, 0, 0, 0 },          // right, centred vertically
    { -1, -1, 0, 0, 0 },        // left
    { -0.5, 0, -1, 0, -1 },     // above, centred
    { -0.5, 0, 0, 1, 1 },       // below, centred
    { -0.25, 0, -1, 0, -1 },    // above, shifted right
    { -0.25, 0, 0, 1, 1 },      // below, shifted right
    { -0.75, 0, -1, 0, -1 },    // above, shifted left
    { -0.75, 0, 0, 1, 1 },      // below, shifted left
    { -0.5, 0, 0, 0, 0 },       // centred on the icon
    };
constexpr unsigned KCentredCandidate = 8;

/** The forms a label may take when it fits nowhere as it is, in the order they are tried. */
class TLabelForms
    {
    public:
    /**
    Wraps a text that is wider than the style's wrap width at once, when wrapping is allowed; the
    forms then are the text as it is, abbreviated, wrapped, and both, as far as allowed.
    */
    TLabelForms(CLabelInfo& aInfo, const std::shared_ptr<CEngine>& aEngine): m_info(aInfo), m_engine(aEngine)
        {
        const TLabelStyle& style = *aInfo.labelStyle;
        m_wrap = (style.labelFlags & TLabelStyle::KWrap) && style.position != int32_t(TLabelPosition::KIcon);
        m_abbreviate = (style.labelFlags & TLabelStyle::KAbbreviate) != 0;
        if (!aInfo.textBox && style.wrapWidth > 0 && aInfo.width > style.wrapWidth && m_wrap)
            {
            aInfo.Reformat(aEngine, CLabelInfo::KInTextBox);
            m_wrap = false;
            }
        m_format = aInfo.format;
        }

    /** Whether the pass, 0 to 3, is allowed. */
    bool Allowed(unsigned aPass) const
        {
        return (!(aPass & 1) || m_abbreviate) && (!(aPass & 2) || m_wrap);
        }
    /** Puts the label into the form of the pass. */
    void Apply(unsigned aPass)
        {
        if (aPass)
            m_info.Reformat(m_engine, m_format | (aPass & 1 ? CLabelInfo::KAbbreviated : 0) | (aPass & 2 ? CLabelInfo::KInTextBox : 0));
        }

    static constexpr unsigned KPasses = 4;

    private:
    CLabelInfo& m_info;
    const std::shared_ptr<CEngine>& m_engine;
    uint32_t m_format = 0;
    bool m_wrap = false;
    bool m_abbreviate = false;
    };

/** Sets the triangle that points from the label at aCandidate back to the icon; all in 64ths but the sizes. */
void SetTriangle(CLabelInfo& aInfo, const TIconCandidate& aCandidate, const Point& aObjectPoint, const AffineTransform& aRotation,
                 double aHalfWidth, double aHalfHeight, int32_t aSize)
    {
    Point2<double> offset(aCandidate.l * aHalfWidth, aCandidate.r * aHalfHeight);
    aRotation.Transform(offset);
    const Point apex(SaturatedRound(aObjectPoint.x + 64 * offset.x), SaturatedRound(aObjectPoint.y + 64 * offset.y));
    // The base stands beyond the apex, away from the icon, and is not turned with the labels.
    const int32_t distance = 64 * aSize + 32;
    const int32_t half = 32 * aSize;
    Point2<double> along;
    Point2<double> across;
    if (aCandidate.l < 0)
        along = Point2<double>(-1, 0);
    else if (aCandidate.r < 0)
        along = Point2<double>(0, -1);
    else if (aCandidate.r == 0)
        along = Point2<double>(1, 0);
    else
        along = Point2<double>(0, 1);
    across = Point2<double>(along.y, along.x);
    const Point centre(SaturatedRound(apex.x + along.x * distance), SaturatedRound(apex.y + along.y * distance));
    aInfo.triangle.m_points[0] = OutlinePoint(apex);
    aInfo.triangle.m_points[1] = OutlinePoint(SaturatedRound(centre.x + across.x * half), SaturatedRound(centre.y + across.y * half));
    aInfo.triangle.m_points[2] = OutlinePoint(SaturatedRound(centre.x - across.x * half), SaturatedRound(centre.y - across.y * half));
    aInfo.hasTriangle = true;
    }

} // namespace

int CMapPainter::DrawLabel(CLabelInfo& aInfo, const Point& aAnchor, const Point* aIconPoint)
    {
    if (!aIconPoint && !aInfo.labelText.Length())
        return 0;
    const TLabelStyle& style = *aInfo.labelStyle;
    const bool atIcon = style.position == int32_t(TLabelPosition::KIcon);
    Point anchor = aAnchor;
    if (atIcon)
        anchor = Point(anchor.x + style.iconLabelOffsetX, anchor.y + style.iconLabelOffsetY);

    // The trial logs the glyphs it places; an accepted label is drawn again from them.
    const int logStart = m_engine->GlyphLogIndex();
    Rect bounds;
    const Result trial = aInfo.DrawText(*m_testLabelGc, anchor, bounds);
    if (trial == CLabelGraphicsContext::KOutside)
        {
        if (!atIcon)
            return CLabelGraphicsContext::KOutside;
        }
    else if (trial != 0 && trial != Font::KNoGlyph)
        return int(trial);

    // Equal texts whose first glyphs fall into one cell of a grid, centred on the view, are drawn once.
    String duplicateKey;
    if (style.duplicate > 0)
        {
        const int64_t d = style.duplicate;
        Point first = anchor;
        if (m_engine->GlyphLogIndex() != logStart)
            first = m_engine->LoggedGlyph(logStart).position;
        const int64_t cx = ((int64_t(m_viewRect.max.x) - (int64_t(m_viewRect.min.x) + d)) / 2 + first.x) / d;
        const int64_t cy = ((int64_t(m_viewRect.max.y) - (int64_t(m_viewRect.min.y) + d)) / 2 + first.y) / d;
        duplicateKey = aInfo.labelText;
        const uint16_t cell[2] = { uint16_t(cx), uint16_t(cy) };
        duplicateKey.Append(cell, 2);
        if (m_drawnLabels.count(duplicateKey))
            return CLabelGraphicsContext::KOccupied;
        }

    // Text spread out along its path, or spaced, leaves gaps between its glyphs that other labels
    // could take: the whole band it runs along is tested, and reserved once the label is placed.
    CEnvelope band;
    const bool spaced = (aInfo.textParam.flags & TextParam::KJustify) || style.letterSpacing > 0 || style.wordSpacing > 0;
    if (spaced)
        {
        Contour stretch;
        if (const CFlatPath* path = aInfo.textParam.path)
            {
            const double length = path->Length();
            double start = aInfo.textParam.pathStart;
            if (aInfo.textParam.flags & TextParam::KJustify)
                start = (length - aInfo.width) * 0.5;
            else if (aInfo.textParam.flags & TextParam::KReverse)
                start = length - aInfo.textParam.pathStart - aInfo.width;
            stretch = path->SubPath(start, aInfo.width);
            }
        else
            {
            stretch.AppendPointEvenIfSame(OutlinePoint(anchor.x * 64, anchor.y * 64));
            stretch.AppendPointEvenIfSame(OutlinePoint(SaturatedRound((anchor.x + aInfo.width) * 64), anchor.y * 64));
            }
        CircularPen pen;
        pen.width = (aInfo.textBox ? aInfo.textBox->LineCount() : 1) * double(aInfo.font.Metrics().size + 2);
        pen.lineCap = 0;
        pen.lineJoin = 0;
        pen.miterLimit = 2;
        band.Create(stretch, pen, &m_labelClipRect);
        if (const Result result = m_testLabelGc->DrawShape(band))
            return int(result);
        }

    if (atIcon && aIconPoint && aInfo.icon)
        {
        const Point at(aIconPoint->x * 64, aIconPoint->y * 64);
        const int result = TestAndDrawIcon(aInfo, at, at);
        if (result != 0 && result != CLabelGraphicsContext::KOutside)
            return result;
        }

    if (aInfo.hasTriangle)
        {
        m_labelGc->SetColor(aInfo.objectStyle->label.triangleColor);
        if (const int result = m_labelGc->TestShapeZ(aInfo.triangle, 1))
            return result;
        }

    // Placed: from here nothing can refuse the label.
    if (spaced)
        m_labelGc->DrawShapeZ(band, 1);
    if (duplicateKey.Length())
        m_drawnLabels.insert(std::move(duplicateKey));
    const Detail::TContextTransform transform(m_gc, true);
    return int(aInfo.FinishDrawingLabel(*m_labelGc, anchor, bounds, logStart));
    }

int CMapPainter::DrawLabelBesideIcon(CLabelInfo& aInfo, const Rect& aIconRect, const Point& aObjectPoint)
    {
    const TLabelStyle& style = *aInfo.labelStyle;
    TLabelForms forms(aInfo, m_engine);

    const bool hasTriangle = style.triangleColor.Alpha() && style.triangleSize >= 1;
    const int32_t triangleSize = hasTriangle ? style.triangleSize : 0;
    const bool centredOnly = style.position == int32_t(TLabelPosition::KPoint) && !hasTriangle;
    const Point2<double>& up = m_map.LabelUpVector();
    const bool turned = !IsDefaultUp(up);
    const AffineTransform rotation = turned ? UpRotation(up) : AffineTransform();
    const bool hasRect = !aIconRect.IsEmpty();
    const Point2<double> centre((double(aIconRect.min.x) + aIconRect.max.x) / 2, (double(aIconRect.min.y) + aIconRect.max.y) / 2);

    // How far a label's glow reaches beyond its text, in pixels.
    const double glow =
        style.glow.Alpha() ? std::max(0.0, style.glowWidth) + std::max(std::fabs(style.glowOffsetX), std::fabs(style.glowOffsetY)) : 0;
    int result = CLabelGraphicsContext::KOccupied;
    for (unsigned pass = 0; pass < TLabelForms::KPasses; pass++)
        {
        if (!forms.Allowed(pass))
            continue;
        forms.Apply(pass);
        const double w = aInfo.width;
        const double a = aInfo.aboveAnchor;
        const double b = aInfo.belowAnchor;
        double hx = double(aIconRect.Width()) / 2;
        double hy = double(aIconRect.Height()) / 2;
        if (turned)
            hx = hy = std::hypot(double(aIconRect.Width()), double(aIconRect.Height())) / 2;

        // Two sweeps over the places: first those that leave the icons of later points free (the
        // painter keeps them while it labels a group of points), then the others, each in the
        // usual order. Without such icons the first sweep tries them all.
        const unsigned first = centredOnly ? KCentredCandidate : 0;
        const unsigned count = centredOnly ? 1 : KCentredCandidate;
        for (unsigned step = 0; step < 2 * count; step++)
            {
            const TIconCandidate& c = KIconCandidates[first + step % count];
            Point2<double> offset(c.q * w + c.l * (hx + triangleSize), c.r * (hy + triangleSize) + c.m * b + c.o * a);
            // A pixel apart from the icon.
            if (hasRect)
                {
                offset.x += c.l > 0 ? 1 : c.l < 0 ? -1 : 0;
                offset.y += c.r > 0 ? 1 : c.r < 0 ? -1 : 0;
                }
            rotation.Transform(offset);
            const Point anchor = RoundedPoint(Point2<double>(offset.x + centre.x, offset.y + centre.y));
            // The text runs from the anchor along its baseline, its ascent above and descent below,
            // and its glow round it.
            const bool leavesIconsFree =
                turned || !m_pendingIcons.Covers(Rect(int32_t(std::floor(anchor.x - glow)), int32_t(std::floor(anchor.y - a - glow)),
                                                      int32_t(std::ceil(anchor.x + w + glow)), int32_t(std::ceil(anchor.y + b + glow))));
            if (leavesIconsFree != (step < count))
                continue;
            if (triangleSize)
                SetTriangle(aInfo, c, aObjectPoint, rotation, hx, hy, triangleSize);
            result = DrawLabel(aInfo, anchor, nullptr);
            aInfo.hasTriangle = false;
            if (result == 0)
                return 0;
            }
        }
    return result;
    }

int CMapPainter::DrawLabelOnPath(CLabelInfo& aInfo, const CFlatPath& aPath, bool aAllowCopyFit, bool* aPlaced)
    {
    if (aPlaced)
        *aPlaced = false;
    const double length = aPath.Length();
    // A label much longer than its path would need more abbreviation and wrapping than could help.
    if (length > 0 && aInfo.width > 3 * length)
        return CLabelGraphicsContext::KOccupied;
    if (!aAllowCopyFit)
        aInfo.textParam.flags &= uint8_t(~TextParam::KJustify);

    const TLabelStyle& style = *aInfo.labelStyle;
    const bool level = style.position == int32_t(TLabelPosition::KHorizontal) || style.position == int32_t(TLabelPosition::KIcon);
    if (!level)
        aInfo.textParam.path = &aPath;
    TLabelForms forms(aInfo, m_engine);
    const Point2<double>& up = m_map.LabelUpVector();

    int result = CLabelGraphicsContext::KOccupied;
    unsigned tries = 0;
    for (unsigned pass = 0; pass < TLabelForms::KPasses; pass++)
        {
        if (!forms.Allowed(pass))
            {
            if (pass == 3)
                break;
            continue;
            }
        forms.Apply(pass);
        const double w = aInfo.width;
        if (length > 0 && w > length)
            continue;

        const int32_t role = aInfo.role;
        const double start = length == 0 || role == CLabelInfo::KMainLabel ? 0 : role == CLabelInfo::KExtraLabel ? length - w : (length - w) * 0.5;
        double backward = start;
        double forward = start;
        bool goingBack = role != CLabelInfo::KMainLabel;
        for (;;)
            {
            double at = 0;
            if (length != 0)
                {
                const bool backDone = backward <= 0;
                const bool forwardDone = forward + w >= length;
                if (goingBack && backDone)
                    goingBack = false;
                if (forwardDone && !goingBack)
                    {
                    if (backDone)
                        break;
                    goingBack = true;
                    }
                at = goingBack ? backward : forward;
                }

            result = TryOnPath(aInfo, aPath, at, level, up);
            if (result == 0)
                {
                if (aPlaced)
                    *aPlaced = true;
                return 0;
                }
            if (length == 0)
                break;
            if (tries == KMaxPathTries - 1)
                return result;
            // At the start both candidates stand at the same place: both move on from it.
            if (at == backward)
                backward = at - w - 1;
            if (at == forward)
                forward = at + w + 1;
            if (role == CLabelInfo::KOnlyLabel)
                goingBack = !goingBack;
            tries++;
            }
        }
    return result;
    }

int CMapPainter::TryOnPath(CLabelInfo& aInfo, const CFlatPath& aPath, double aAt, bool aLevel, const Point2<double>& aUp)
    {
    const double w = aInfo.width;
    if (!aLevel)
        {
        // Text that would read upside down runs the other way along the path, from its far end.
        const Point2<double> from = aPath.Point(aAt);
        const Point2<double> to = aPath.Point(aAt + w);
        const Point2<double> d(to.x - from.x, to.y - from.y);
        if (-d.y * aUp.x - d.x * aUp.y > 0)
            {
            aInfo.textParam.pathStart = aPath.Length() - aAt - w;
            aInfo.textParam.flags |= TextParam::KReverse;
            }
        else
            {
            aInfo.textParam.pathStart = aAt;
            aInfo.textParam.flags &= uint8_t(~TextParam::KReverse);
            }
        return DrawLabel(aInfo, Point(), nullptr);
        }

    // Half the text along its baseline.
    const Point2<double> half(aUp.y * w / 2, aUp.x * w / 2);
    if (aInfo.icon)
        {
        Point iconPoint = RoundedPoint(aPath.Point(aAt));
        if (m_gc && m_gc->TransformsPoints())
            if (const Result transformed = m_gc->Transform(iconPoint, 0))
                return int(transformed);
        Point labelPosition;
        aInfo.icon->GetLabelPos(labelPosition);
        Point2<double> offset(labelPosition);
        if (!IsDefaultUp(aUp))
            UpRotation(aUp).Transform(offset);
        const Point anchor = RoundedPoint(Point2<double>(iconPoint.x + offset.x - half.x, iconPoint.y + offset.y - half.y));
        return DrawLabel(aInfo, anchor, &iconPoint);
        }
    const Point2<double> middle = aPath.Point(aAt + w / 2);
    return DrawLabel(aInfo, RoundedPoint(Point2<double>(middle.x - half.x, middle.y - half.y)), nullptr);
    }

int CMapPainter::DrawLabelOnPath(CLabelInfo& aInfo, const MPath& aPath, bool aAllowCopyFit, bool* aPlaced)
    {
    if (aPlaced)
        *aPlaced = false;
    if (!aPath.Contours())
        return CLabelGraphicsContext::KOccupied;
    const ContourView contour = aPath.ContourByIndex(0);
    if (contour.Points() < 2)
        return CLabelGraphicsContext::KOccupied;
    m_flatPath.Set(contour, 6, 1.0, nullptr);
    return DrawLabelOnPath(aInfo, m_flatPath, aAllowCopyFit, aPlaced);
    }

int CMapPainter::TestIcon(const CLabelInfo& aInfo, const Point& aPoint, const Point& aDirectionPoint)
    {
    if (!aInfo.icon || aInfo.objectStyle->canOverlap)
        return 0;
    if (aPoint == aDirectionPoint)
        return int(aInfo.icon->Test(*m_labelGc, PixelOf(aPoint), DrawParam().allowLabelsAtEdge));
    return int(DrawIconAlong(aInfo, aPoint, aDirectionPoint, true, false, Color(0xFF000000)));
    }

void CMapPainter::DrawIcon(const CLabelInfo& aInfo, const Point& aPoint, const Point& aDirectionPoint)
    {
    if (!aInfo.icon)
        return;
    if (aPoint != aDirectionPoint)
        {
        DrawIconAlong(aInfo, aPoint, aDirectionPoint, false, true, aInfo.labelIconColor);
        return;
        }
    const Point pixel = PixelOf(aPoint);
    if (MLabelHandler* handler = m_labelGc->LabelHandler())
        {
        // The handler gets the icon alone; the label bitmap gets it too, for the labels after it.
        Rect bounds;
        aInfo.icon->GetBounds(bounds);
        if (!bounds.IsEmpty())
            {
            std::unique_ptr<Bitmap> image;
                {
                Detail::TLabelHandlerCanvas canvas(*m_labelGc, int32_t(bounds.Width()), int32_t(bounds.Height()));
                aInfo.icon->Draw(*m_labelGc, Point(-bounds.min.x, -bounds.min.y), aInfo.labelIconColor);
                image = canvas.Release();
                }
            (*handler)(*image, Point(pixel.x + bounds.min.x, pixel.y + bounds.min.y));
            }
        }
    aInfo.icon->Draw(*m_labelGc, pixel, aInfo.labelIconColor);
    }

int CMapPainter::TestAndDrawIcon(const CLabelInfo& aInfo, const Point& aPoint, const Point& aDirectionPoint)
    {
    const int result = TestIcon(aInfo, aPoint, aDirectionPoint);
    if (result == 0)
        DrawIcon(aInfo, aPoint, aDirectionPoint);
    return result;
    }

Result CMapPainter::DrawIconAlong(const CLabelInfo& aInfo, const Point& aPoint, const Point& aDirectionPoint, bool aTest, bool aDraw,
                                  Color aColor)
    {
    // The icon's up direction points from the point towards the direction point.
    AffineTransform transform;
    transform.Rotate(std::atan2(double(aDirectionPoint.x) - aPoint.x, double(aPoint.y) - aDirectionPoint.y));
    transform.tx = aPoint.x;
    transform.ty = aPoint.y;
    TRepeatedIconInfo info;
    info.graphicsContext = m_gc;
    info.labelContext = m_labelGc;
    info.bounds = m_labelGc->UntransformedBounds();
    info.color = aColor;
    info.labelTest = true;
    info.noBoundsTest = DrawParam().allowLabelsAtEdge;
    return aInfo.icon->DrawRepeated(info, transform, Point2<double>(aPoint), Point2<double>(aDirectionPoint), aTest, aDraw);
    }

} // namespace HalvorineCore
