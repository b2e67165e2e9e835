/*
 * Carries SVG graphics state from element to element while an icon is drawn. Each nested element
 * gets a copy, and Set or SetForShape reads its presentation attributes, font and paints. DrawPath
 * and DrawText draw through the element transform followed by the view-box transform. When an
 * element's opacity is below 255 on a bitmap context, drawing goes to an offscreen bitmap, which
 * CloseOpacityGroup composites back at that opacity on destruction, assignment or
 * TakeOpacityGroup. A group depth, a shared pixel budget and a dash count bound the work.
 */
#include "graphics/icons/svg_graphics_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geometry/path.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/icons/svg_gradient.h"
#include "graphics/icons/svg_parsing.h"
#include "graphics/icons/svg_reader.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/font.h"

namespace HalvorineCore {

namespace {

/** Dashes and gaps a stroke may walk through: each dash is a stroke of its own. */
constexpr double KMaxDashes = 100000;

bool Visible(const HalvorineCore::Paint& aPaint)
    {
    return aPaint.server || aPaint.color.Alpha() > 0;
    }

Color WithAlpha(Color aColor, int aAlpha)
    {
    return Color((aColor.Value() & 0xFFFFFF) | uint32_t(aAlpha) << 24);
    }

} // namespace

CGState::CGState(GraphicsContext& aContext, const Svg::TDimensionParam& aParam):
    m_context(&aContext),
    m_param(aParam)
    {
    // Initial pen: width 1, cap 0 and join 2, which HandleStyleAttrib reads as butt and miter, and
    // miter limit 4.
    m_pen.width = 1;
    m_pen.lineCap = 0;
    m_pen.lineJoin = 2;
    m_pen.miterLimit = 4;
    }

// The copy starts with no opacity group: m_opacity, the group pointers and the paint servers are
// not copied. m_context is whatever the other state draws into, so a child inside an open group
// draws into the group's bitmap. The text parameters are shared through the pointer.
CGState::CGState(const CGState& aOther):
    m_document(aOther.m_document),
    m_context(aOther.m_context),
    m_groupDepth(aOther.m_groupDepth),
    m_groupPixelBudget(aOther.m_groupPixelBudget),
    m_param(aOther.m_param),
    m_viewBoxWidth(aOther.m_viewBoxWidth),
    m_viewBoxHeight(aOther.m_viewBoxHeight),
    m_fill(aOther.m_fill),
    m_stroke(aOther.m_stroke),
    m_pen(aOther.m_pen),
    m_transform(aOther.m_transform),
    m_viewBoxTransform(aOther.m_viewBoxTransform),
    m_textParam(aOther.m_textParam),
    m_boxX(aOther.m_boxX),
    m_boxY(aOther.m_boxY),
    m_boxHalfWidth(aOther.m_boxHalfWidth),
    m_boxHalfHeight(aOther.m_boxHalfHeight),
    m_rotationCentre(aOther.m_rotationCentre)
    {
    }

CGState& CGState::operator=(const CGState& aOther)
    {
    if (&aOther == this)
        return *this;
    // Composites this state's own group before it is overwritten; the other state's group is not
    // taken over.
    CloseOpacityGroup();
    m_document = aOther.m_document;
    m_context = aOther.m_context;
    m_groupDepth = aOther.m_groupDepth;
    m_groupPixelBudget = aOther.m_groupPixelBudget;
    m_param = aOther.m_param;
    m_viewBoxWidth = aOther.m_viewBoxWidth;
    m_viewBoxHeight = aOther.m_viewBoxHeight;
    m_fill = aOther.m_fill;
    m_stroke = aOther.m_stroke;
    m_pen = aOther.m_pen;
    m_opacity = aOther.m_opacity;
    m_transform = aOther.m_transform;
    m_viewBoxTransform = aOther.m_viewBoxTransform;
    m_font = aOther.m_font;
    m_textParam = aOther.m_textParam;
    m_boxX = aOther.m_boxX;
    m_boxY = aOther.m_boxY;
    m_boxHalfWidth = aOther.m_boxHalfWidth;
    m_boxHalfHeight = aOther.m_boxHalfHeight;
    m_rotationCentre = aOther.m_rotationCentre;
    m_paintServers = aOther.m_paintServers;
    return *this;
    }

CGState::~CGState()
    {
    // An open group is composited when the state goes away, so the element's drawing reaches the
    // parent's context when the element ends.
    CloseOpacityGroup();
    }

// Set turns rotations about the box centre and SetForShape about (0, 0); Apply hands that centre
// to ParseTransform.
void CGState::Set(const Sax::MAttributes& aAttributes, double aCentreX, double aCentreY, double aHalfWidth, double aHalfHeight)
    {
    Apply(aAttributes, aCentreX, aCentreY, aHalfWidth, aHalfHeight, Point2<double>(aCentreX, aCentreY));
    }

void CGState::SetForShape(const Sax::MAttributes& aAttributes, double aCentreX, double aCentreY, double aHalfWidth, double aHalfHeight)
    {
    Apply(aAttributes, aCentreX, aCentreY, aHalfWidth, aHalfHeight, Point2<double>());
    }

void CGState::Apply(const Sax::MAttributes& aAttributes, double aCentreX, double aCentreY, double aHalfWidth, double aHalfHeight,
                    const Point2<double>& aRotationCentre)
    {
    m_boxX = aCentreX;
    m_boxY = aCentreY;
    m_boxHalfWidth = aHalfWidth;
    m_boxHalfHeight = aHalfHeight;
    m_rotationCentre = aRotationCentre;

    // Fill, stroke and their opacities are collected first and resolved after the font, so their
    // order among the attributes does not matter.
    Text fill, stroke;
    int fillOpacity = -1;
    int strokeOpacity = -1;
    Svg::Detail::ForEachProperty(aAttributes, [&](const Text& aName, const Text& aValue, bool)
        {
        HandleStyleAttrib(aName, aValue, fill, stroke, fillOpacity, strokeOpacity);
        });

    // Lengths read by HandleStyleAttrib above still use the previous em and ex, because the font
    // is applied only after them.
    Svg::TDimensionParam fontParam = m_param;
    fontParam.percentAllowed = true;
    Svg::Font(m_font, aAttributes, fontParam);
    m_param.em = m_font.instance.size;
    m_param.ex = 0.25 * m_font.instance.size;

    if (fill.Length())
        m_fill = Svg::Paint(fill, nullptr, this);
    if (stroke.Length())
        m_stroke = Svg::Paint(stroke, nullptr, this);
    // An opacity replaces the alpha of a paint, but none stays none: drawing programs write
    // "stroke:none;stroke-opacity:1".
    if (fillOpacity != -1 && Visible(m_fill))
        m_fill.color = WithAlpha(m_fill.color, fillOpacity);
    if (strokeOpacity != -1 && Visible(m_stroke))
        m_stroke.color = WithAlpha(m_stroke.color, strokeOpacity);

    // No group is opened when the context has no bitmap.
    if (m_opacity < 255 && m_context->Bitmap())
        OpenOpacityGroup();
    }

void CGState::HandleStyleAttrib(const Text& aName, const Text& aValue, Text& aFill, Text& aStroke, int& aFillOpacity, int& aStrokeOpacity)
    {
    if (aName == "fill")
        aFill = aValue;
    else if (aName == "stroke")
        aStroke = aValue;
    else if (aName == "stroke-width")
        {
        Svg::TDimensionParam param = m_param;
        // Percentages of stroke-width refer to the view box width.
        param.reference = m_viewBoxWidth;
        m_pen.width = Svg::Dimension(param, aValue);
        }
    else if (aName == "opacity")
        m_opacity = Svg::Opacity(aValue);
    else if (aName == "fill-opacity")
        aFillOpacity = Svg::Opacity(aValue);
    else if (aName == "stroke-opacity")
        aStrokeOpacity = Svg::Opacity(aValue);
    else if (aName == "transform")
        Svg::ParseTransform(m_transform, aValue, m_rotationCentre);
    else if (aName == "stroke-linecap")
        Svg::Detail::Keyword(aValue, { { "butt", 0 }, { "round", 1 }, { "square", 2 } }, m_pen.lineCap);
    else if (aName == "stroke-linejoin")
        Svg::Detail::Keyword(aValue, { { "miter", 2 }, { "round", 0 }, { "bevel", 1 } }, m_pen.lineJoin);
    else if (aName == "stroke-miterlimit")
        {
        const double limit = aValue.ToDouble();
        // Infinite or NaN limits are corrupt, and limits below 1 are held at 1.
        if (!std::isfinite(limit))
            throw Result(KErrorCorrupt);
        m_pen.miterLimit = std::max(limit, 1.0);
        }
    else if (aName == "stroke-dasharray")
        {
        if (aValue == "inherit" || aValue == "none")
            return;
        auto dashes = std::make_shared<DashArray>(aValue);
        // An empty dash list clears the dashes.
        m_pen.dashArray = dashes->empty() ? nullptr : std::move(dashes);
        }
    }

void CGState::ApplyViewBox(double aDx, double aDy, double aDw, double aDh, double aSx, double aSy, double aSw, double aSh)
    {
    // A zero source size would divide by zero in the scale.
    if (aSw == 0 || aSh == 0)
        throw Result(KErrorCorrupt);
    m_viewBoxWidth = aSw;
    m_viewBoxHeight = aSh;
    // The source origin goes first, then the scale to the destination, the destination offset and
    // finally the earlier view-box transform: a viewBox of 0 0 24 24 shown 48 by 48 at (10, 10)
    // maps (12, 12) to (34, 34).
    AffineTransform t(1, 0, 0, 1, -aSx, -aSy);
    t.Concat(AffineTransform(aDw / aSw, 0, 0, aDh / aSh, 0, 0));
    t.Concat(AffineTransform(1, 0, 0, 1, aDx, aDy));
    t.Concat(m_viewBoxTransform);
    m_viewBoxTransform = t;
    }

void CGState::TransformViewBox(const AffineTransform& aTransform)
    {
    // The transform is appended, so it acts after everything already in the view-box transform.
    m_viewBoxTransform.Concat(aTransform);
    }

void CGState::DrawPath(const MPath& aPath)
    {
    if (!aPath.Contours())
        return;
    const bool fill = Visible(m_fill);
    if (!fill && !Visible(m_stroke))
        return;
    AffineTransform transform = m_transform;
    transform.Concat(m_viewBoxTransform);
    if (Visible(m_stroke))
        CheckDashCount(aPath);
    m_context->SetPen(m_pen);
    if (fill)
        {
        m_context->SetPaint(m_fill);
        // With a fill, the stroke paint goes to DrawShapeAndStroke even when it is invisible.
        m_context->DrawShapeAndStroke(aPath, m_stroke, &transform);
        }
    else
        {
        m_context->SetPaint(m_stroke);
        m_context->DrawStroke(aPath, &transform, false);
        }
    }

void CGState::CheckDashCount(const MPath& aPath) const
    {
    const DashArray* dashes = m_pen.dashArray.get();
    if (!dashes || dashes->empty())
        return;
    // Over two rounds each element serves once as a dash and once as a gap. The walk counts an
    // element too short to move on by as nothing for a dash and as a pixel for a gap.
    const size_t size = dashes->size();
    // Sums the elements over two rounds. A tiny element adds 0 at an even index and 1 at an odd
    // one, so index 1 keeps the period above 0: dashes {4, 0} give 4 + 1 + 4 + 1 = 10.
    double period = 0;
    for (size_t i = 0; i < 2 * size; i++)
        {
        const double value = (*dashes)[i % size];
        period += value >= 0.00001 ? value : i % 2 ? 1 : 0;
        }
    const double elementsPerPeriod = 2.0 * double(size);
    double elements = 0;
    const unsigned contours = aPath.Contours();
    // Contour lengths are divided by 64 to give pixels, and each contour counts one extra period's
    // elements. The sum stops as soon as it passes the limit. A 10-pixel contour with the period
    // 10 of a two-element array counts (1 + 1) * 4 = 8.
    for (unsigned i = 0; i < contours && elements <= KMaxDashes; i++)
        elements += (aPath.ContourByIndex(i).Length() / 64 / period + 1) * elementsPerPeriod;
    if (!(elements <= KMaxDashes))
        throw Result(KErrorCorrupt);
    }

void CGState::SetTextParam(const Sax::MAttributes& aAttributes)
    {
    // Each text element gets a fresh parameter object; x, y, dx, dy and rotate are number lists.
    auto param = std::make_shared<CTextParam>();
    Sax::ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "x")
            Svg::AppendNumberListToArray(param->x, aValue);
        else if (aName == "y")
            Svg::AppendNumberListToArray(param->y, aValue);
        else if (aName == "dx")
            Svg::AppendNumberListToArray(param->dx, aValue);
        else if (aName == "dy")
            Svg::AppendNumberListToArray(param->dy, aValue);
        else if (aName == "rotate")
            Svg::AppendNumberListToArray(param->rotate, aValue);
        else if (aName == "textLength")
            {
            Svg::TDimensionParam dimension = m_param;
            dimension.percentAllowed = true;
            dimension.reference = m_viewBoxWidth;
            param->textLength = Svg::Dimension(dimension, aValue);
            }
        else if (aName == "lengthAdjust")
            param->spacingAndGlyphs = aValue == "spacingAndGlyphs";
        });
    // Copies of this state share the object, so the position DrawText moves on carries over from
    // one piece of text to the next.
    m_textParam = std::move(param);
    }

void CGState::DrawText(const MString& aText)
    {
    if (!m_textParam || !aText.Length())
        return;
    CTextParam& param = *m_textParam;
    AffineTransform toPixels = m_transform;
    toPixels.Concat(m_viewBoxTransform);
    // Text in a space collapsed to a line or a point covers nothing.
    if (toPixels.a * toPixels.d - toPixels.b * toPixels.c == 0)
        return;
    // The determinant check above ensures an inverse, which maps each advance back to user space.
    AffineTransform toUser = toPixels;
    toUser.Invert();

    // Glyphs turn and scale with user space; where they go is the position's business alone.
    FontSpec request = m_font;
    AffineTransform linear = toPixels;
    // Dropping the translation leaves only the rotation, scale and shear for the glyphs.
    linear.tx = linear.ty = 0;
    request.instance.transform.Concat(linear);
    const AffineTransform& glyphs = request.instance.transform;
    // The em in pixels uses the longer of the two column lengths: size 16 under a scale of 2 gives
    // 32.
    const double em = request.instance.size * std::max(std::hypot(glyphs.a, glyphs.b), std::hypot(glyphs.c, glyphs.d));
    if (!(em <= KMaxGlyphEm))
        throw Result(KErrorCorrupt);
    HalvorineCore::Font font(m_context->Engine(), request);

    m_context->SetPaint(m_fill);
    if (!param.x.empty())
        param.position.x = param.x.front();
    if (!param.y.empty())
        param.position.y = param.y.front();

    // Draws a piece at the position, rounded to whole pixels, and moves the position past it.
    auto draw = [&](HalvorineCore::Font& aFont, const MString& aPiece)
        {
        Point2<double> at = param.position;
        toPixels.Transform(at);
        at = Point2<double>(SaturatedRound(at.x), SaturatedRound(at.y));
        TextMetrics metrics;
        const Result result = aFont.DrawText(m_context, aPiece, at, HalvorineCore::TextParam(), metrics);
        // A missing glyph is not an error; any other failure is thrown.
        if (result && result != HalvorineCore::Font::KNoGlyph)
            throw result;
        // The advance is added in pixels and the result mapped back to user space, so the next
        // piece starts after this one.
        at += metrics.advance;
        toUser.Transform(at);
        param.position = at;
        };

    // A one-value x or y list only sets the start, so it does not split the text.
    const auto placed = [](const std::vector<double>& aList) { return aList.size() > 1 ? aList.size() : 0; };
    const size_t count = std::max({ param.dx.size(), param.dy.size(), param.rotate.size(), placed(param.x), placed(param.y) });
    const unsigned length = aText.Length();
    unsigned i = 0;
    // Each unit before count is drawn alone at its own position, and the rest is drawn as one run:
    // with x of 10 20 30 and the text abcde, a, b and c go to 10, 20 and 30, and de follows c.
    for (; i < count && i < length; i++)
        {
        if (i < param.x.size())
            param.position.x = param.x[i];
        if (i < param.y.size())
            param.position.y = param.y[i];
        if (i < param.dx.size())
            param.position.x += param.dx[i];
        if (i < param.dy.size())
            param.position.y += param.dy[i];
        const Text piece = aText.Substring(i, 1);
        if (i < param.rotate.size())
            {
            // The rotation, given in degrees, acts before the glyph transform, so the glyph turns
            // in its own space.
            FontSpec turned = request;
            const double angle = param.rotate[i] * 3.14159265358979323846 / 180;
            turned.instance.transform = AffineTransform(std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0);
            turned.instance.transform.Concat(request.instance.transform);
            HalvorineCore::Font turnedFont(m_context->Engine(), turned);
            draw(turnedFont, piece);
            }
        else
            draw(font, piece);
        }
    if (i < length)
        draw(font, aText.Substring(i, length - i));
    }

HalvorineCore::Paint CGState::Paint(const MString& aId)
    {
    const CGradientParam* gradient = m_document ? m_document->GradientParam(aId) : nullptr;
    // Without a document, or without a gradient of that id, the paint is opaque black.
    if (!gradient)
        return HalvorineCore::Paint { Color(0xFF000000), nullptr };
    std::shared_ptr<PaintServer> server =
        gradient->NewGradient(m_param, m_boxX, m_boxY, m_boxHalfWidth, m_boxHalfHeight, m_viewBoxWidth, m_viewBoxHeight,
                              &m_transform, &m_viewBoxTransform);
    // The state holds the server for as long as the state lives.
    m_paintServers.push_back(server);
    return HalvorineCore::Paint { Color(0xFF000000), std::move(server) };
    }

void CGState::TakeOpacityGroup(CGState& aOther)
    {
    CloseOpacityGroup();
    // The other state is left with no group and opacity 255, so closing it composites nothing.
    m_savedContext = std::exchange(aOther.m_savedContext, nullptr);
    m_offscreen = std::move(aOther.m_offscreen);
    m_opacity = std::exchange(aOther.m_opacity, 255);
    m_groupDepth = aOther.m_groupDepth;
    }

void CGState::OpenOpacityGroup()
    {
    const Bitmap& bitmap = *m_context->Bitmap();
    // Zero sides count as 1, so every group uses some of the budget.
    const uint64_t pixels = uint64_t(std::max(bitmap.Width(), 1)) * uint64_t(std::max(bitmap.Height(), 1));
    if (m_groupDepth >= KMaxGroupDepth || (m_groupPixelBudget && *m_groupPixelBudget < pixels))
        throw Result(KErrorCorrupt);
    // The budget is shared through copies and not given back on close, so it bounds all the groups
    // of one drawing together.
    if (m_groupPixelBudget)
        *m_groupPixelBudget -= pixels;
    // The offscreen bitmap matches the target's size, so it can be drawn back at (0, 0).
    m_offscreen = std::make_unique<C32BitColorBitmapGraphicsContext>(m_context->Engine(), bitmap.Width(), bitmap.Height());
    m_savedContext = m_context;
    m_context = m_offscreen.get();
    m_groupDepth++;
    }

void CGState::CloseOpacityGroup() noexcept
    {
    if (!m_savedContext)
        return;
    try
        {
        if (const Bitmap* bitmap = m_offscreen->Bitmap())
            {
            // The target's alpha is read from its paint colour and restored after the group is
            // drawn at the group's opacity.
            const int alpha = m_savedContext->Paint().color.Alpha();
            m_savedContext->SetAlpha(m_opacity);
            m_savedContext->DrawBitmap(*bitmap, Point(0, 0));
            m_savedContext->SetAlpha(alpha);
            }
        }
    catch (...)
        {
        // A group that cannot be composited is lost; the state goes all the same.
        }
    // The context, the group and the depth are restored whether or not compositing worked.
    m_context = m_savedContext;
    m_savedContext = nullptr;
    m_offscreen.reset();
    m_groupDepth--;
    }

} // namespace HalvorineCore
