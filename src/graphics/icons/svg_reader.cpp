/*
 * Draws SVG documents from SAX events. CSvgXmlHandler runs a fresh XML reader and ignores events
 * until the first svg start tag. It then creates a CSvgInterpreter, which takes the reader's
 * events until the matching end tag and then hands them back. The interpreter keeps one CSvgState
 * per open svg element, innermost last, and each CSvgState keeps a stack of graphics states for
 * its open g and text elements. Shapes are drawn as soon as their start tag arrives, using a copy
 * of the top state with coordinates in 64ths of a user unit. Failures are thrown as Result and
 * caught by the two Parse overloads.
 */
#include "graphics/icons/svg_reader.h"

#include <algorithm>
#include <cmath>

#include "geometry/path.h"
#include "geometry/shapes.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/icons/svg_parsing.h"
#include "graphics/paint/bitmap.h"

namespace HalvorineCore {

namespace {

/** The value of the attribute named aName; false when there is none. */
bool FindAttribute(const Sax::MAttributes& aAttributes, const char* aName, Text& aValue)
    {
    const unsigned count = aAttributes.Count();
    for (unsigned i = 0; i < count; i++)
        {
        Text name;
        aAttributes.GetQName(name, i);
        // Compares the qualified name and returns at the first match, so with duplicate attributes
        // the first value wins.
        if (name == aName)
            {
            aAttributes.GetValue(aValue, i);
            return true;
            }
        }
    return false;
    }

/** A user coordinate in 64ths, rounded; beyond the 32-bit range throws KErrorCorrupt. */
int32_t In64ths(double aValue)
    {
    // For example, 1.5 becomes 96. The negated comparison also rejects NaN, because every
    // comparison with NaN is false.
    const double value = aValue * 64;
    if (!(std::fabs(value) <= 2147483647.0))
        throw Result(KErrorCorrupt);
    return Round(value);
    }

// Each coordinate is range-checked separately, so a call can serve purely as a check that throws
// KErrorCorrupt.
Point Point64ths(double aX, double aY)
    {
    return Point(In64ths(aX), In64ths(aY));
    }

/** Elements whose content is referred to from elsewhere, or is no picture: it is not drawn. */
bool IsHiddenContainer(const MString& aName)
    {
    return aName == "defs" || aName == "clipPath" || aName == "mask" || aName == "symbol" || aName == "marker" ||
           aName == "pattern" || aName == "metadata";
    }

} // namespace

CSvgState::CSvgState(double aWidth, double aHeight, CGState& aState):
    m_width(aWidth),
    m_height(aHeight)
    {
    // The state is copied, then takes over the opacity group that aState opened, so the group
    // closes when this element's last state goes.
    m_states.push_back(std::make_unique<CGState>(aState));
    m_states.back()->TakeOpacityGroup(aState);
    // Gives the state a pointer back to this element.
    m_states.back()->SetDocument(this);
    }

CSvgState::~CSvgState()
    {
    while (!m_states.empty())
        m_states.pop_back();
    }

const CGradientParam* CSvgState::GradientParam(const MString& aId) const
    {
    // This is a linear search in reading order, so a later gradient with a duplicate id is never
    // found.
    for (const std::unique_ptr<CGradientParam>& gradient: m_gradients)
        if (gradient->Id() == aId)
            return gradient.get();
    return nullptr;
    }

Svg::TDimensionParam CSvgState::ShapeParam(double aReference) const
    {
    // Starts from the top state's parameters, so inherited settings apply, and allows percentages
    // against the axis length the caller passes.
    Svg::TDimensionParam param = m_states.back()->Param();
    param.percentAllowed = true;
    param.reference = aReference;
    return param;
    }

double CSvgState::Length(const Sax::MAttributes& aAttributes, const char* aName, double aReference, double aDefault) const
    {
    Text value;
    // An absent attribute gives the default, but a present one that is malformed throws from
    // Svg::Dimension.
    if (!FindAttribute(aAttributes, aName, value))
        return aDefault;
    return Svg::Dimension(ShapeParam(aReference), value);
    }

void CSvgState::StartGElement(const Sax::MAttributes& aAttributes)
    {
    auto state = std::make_unique<CGState>(GState());
    // A group has no box of its own, so the centre and half sizes passed are zero.
    state->Set(aAttributes, 0, 0, 0, 0);
    m_states.push_back(std::move(state));
    }

void CSvgState::EndGElement()
    {
    // The first state belongs to the svg element itself; popping it would leave GState() with an
    // empty stack.
    if (m_states.size() == 1)
        throw Result(KErrorGeneral);
    m_states.pop_back();
    }

void CSvgState::StartTextElement(const Sax::MAttributes& aAttributes)
    {
    // The new state is pushed first, so the text parameters land on it and are dropped by the
    // matching end tag.
    StartGElement(aAttributes);
    GState().SetTextParam(aAttributes);
    m_inText = true;
    }

void CSvgState::EndTextElement()
    {
    m_inText = false;
    EndGElement();
    }

void CSvgState::Characters(const MString& aText)
    {
    // Character data outside a text element is ignored.
    if (m_inText)
        m_text.Append(aText);
    }

void CSvgState::FlushText()
    {
    if (!m_text.Length())
        return;
    // The buffer is emptied before DrawText, so nothing is drawn twice even if drawing throws. It
    // is reset explicitly rather than relying on the moved-from value.
    const String text(std::move(m_text));
    m_text = String();
    GState().DrawText(text);
    }

void CSvgState::StartRectElement(const Sax::MAttributes& aAttributes)
    {
    // Horizontal values take percentages of the element's width and vertical ones of its height.
    const double x = Length(aAttributes, "x", m_width);
    const double y = Length(aAttributes, "y", m_height);
    const double width = Length(aAttributes, "width", m_width);
    const double height = Length(aAttributes, "height", m_height);
    double rx = Length(aAttributes, "rx", m_width);
    double ry = Length(aAttributes, "ry", m_height);
    // A zero or negative size draws nothing and is not an error, unlike a negative radius.
    if (width <= 0 || height <= 0)
        return;
    if (rx < 0 || ry < 0)
        throw Result(KErrorCorrupt);
    // When only one radius is given it serves for both; for example, rx 4 with no ry gives ry 4.
    if (ry == 0)
        ry = rx;
    else if (rx == 0)
        rx = ry;
    CGState state(GState());
    // Passes the box's centre and half sizes; for example, x 2, y 4, width 10, height 6 give
    // centre (7, 7) and half sizes (5, 3).
    state.Set(aAttributes, x + width / 2, y + height / 2, width / 2, height / 2);
    // The corner in 64ths, not in whole units: icons place edges on half units.
    const Point corner = Point64ths(x, y);
    // Its result is discarded; it only makes a far corner beyond the 64ths range throw
    // KErrorCorrupt.
    Point64ths(x + width, y + height);
    // Radii are capped at half the side; for example, width 10 with rx 8 uses 5.
    state.DrawPath(Contour::RoundedRectangle(corner, width, height, std::min(rx, width / 2), std::min(ry, height / 2)));
    }

void CSvgState::StartCircleElement(const Sax::MAttributes& aAttributes)
    {
    const double cx = Length(aAttributes, "cx", m_width);
    const double cy = Length(aAttributes, "cy", m_height);
    const double r = Length(aAttributes, "r", m_width);
    if (r < 0)
        throw Result(KErrorCorrupt);
    CGState state(GState());
    state.Set(aAttributes, cx, cy, r, r);
    // These two calls only check that the circle's bounding box fits the 64ths range.
    Point64ths(cx - r, cy - r);
    Point64ths(cx + r, cy + r);
    state.DrawPath(Circle(Point64ths(cx, cy), r));
    }

void CSvgState::StartEllipseElement(const Sax::MAttributes& aAttributes)
    {
    const double cx = Length(aAttributes, "cx", m_width);
    const double cy = Length(aAttributes, "cy", m_height);
    const double rx = Length(aAttributes, "rx", m_width);
    const double ry = Length(aAttributes, "ry", m_height);
    if (rx < 0 || ry < 0)
        throw Result(KErrorCorrupt);
    // A zero radius on either axis draws nothing.
    if (rx == 0 || ry == 0 || !aAttributes.Count())
        return;
    CGState state(GState());
    state.Set(aAttributes, cx, cy, rx, ry);
    // These two calls only check that the ellipse's bounding box fits the 64ths range.
    Point64ths(cx - rx, cy - ry);
    Point64ths(cx + rx, cy + ry);
    state.DrawPath(Ellipse(Point64ths(cx, cy), rx, ry, 0));
    }

void CSvgState::StartLineElement(const Sax::MAttributes& aAttributes)
    {
    const double x1 = Length(aAttributes, "x1", m_width);
    const double y1 = Length(aAttributes, "y1", m_height);
    const double x2 = Length(aAttributes, "x2", m_width);
    const double y2 = Length(aAttributes, "y2", m_height);
    Contour line;
    line.AppendPointEvenIfSame(OutlinePoint(Point64ths(x1, y1)));
    line.AppendPointEvenIfSame(OutlinePoint(Point64ths(x2, y2)));
    CGState state(GState());
    // The box is the midpoint and half the absolute extents; for example, (0, 0) to (10, 4) gives
    // centre (5, 2) and half sizes (5, 2).
    state.SetForShape(aAttributes, (x1 + x2) / 2, (y1 + y2) / 2, std::fabs(x2 - x1) / 2, std::fabs(y2 - y1) / 2);
    state.DrawPath(line);
    }

void CSvgState::StartPolylineOrPolygonElement(const Sax::MAttributes& aAttributes, bool aPolygon)
    {
    Text points;
    // A missing points attribute leaves the text empty, so no points are read and an empty outline
    // is drawn.
    FindAttribute(aAttributes, "points", points);
    const uint16_t* text = points.Data();
    const unsigned length = points.Length();
    unsigned position = 0;
    // The next token: a comma alone, or a run up to a comma or a space.
    auto next = [&](Text& aToken) -> bool
        {
        while (position < length && Svg::Detail::IsListSpace(text[position]))
            position++;
        if (position >= length)
            return false;
        const unsigned start = position;
        if (text[position] == ',')
            position++;
        else
            while (position < length && !Svg::Detail::IsListSpace(text[position]) && text[position] != ',')
                position++;
        aToken = Text(text + start, position - start);
        return true;
        };

    Contour contour(aPolygon);
    double left = 0, top = 0, right = 0, bottom = 0;
    Text token;
    while (next(token))
        {
        const double x = Svg::Detail::WholeNumber(token);
        if (!next(token))
            throw Result(KErrorCorrupt);
        // The comma between x and y is optional: "1,2" and "1 2" both give one point. A pair cut
        // short, as in "1," at the end, throws.
        if (token.Length() == 1 && token[0] == ',' && !next(token))
            throw Result(KErrorCorrupt);
        const double y = Svg::Detail::WholeNumber(token);
        contour.AppendPointEvenIfSame(OutlinePoint(Point64ths(x, y)));
        // The bounds start at the first point rather than at the zero initial values, which would
        // wrongly include the origin.
        if (contour.Points() == 1)
            {
            left = right = x;
            top = bottom = y;
            }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        }
    CGState state(GState());
    state.SetForShape(aAttributes, (left + right) / 2, (top + bottom) / 2, (right - left) / 2, (bottom - top) / 2);
    Outline outline;
    // An empty contour is not appended, so an empty points list draws an empty outline.
    if (contour.Points())
        outline.AppendContour() = contour;
    state.DrawPath(outline);
    }

void CSvgState::StartPathElement(const Sax::MAttributes& aAttributes)
    {
    Text data;
    FindAttribute(aAttributes, "d", data);
    Outline outline;
    // A scale of 64 makes the outline's coordinates 64ths, the same units the other shapes use.
    Svg::AppendPathToOutline(outline, data, 64);
    double centreX = 0, centreY = 0, halfWidth = 0, halfHeight = 0;
    if (outline.Contours())
        {
        const Rect box = outline.CBox();
        // The box is in 64ths, so dividing the sum by 128 gives the midpoint in user units; for
        // example, min 0 and max 640 give centre 5 and half size 5. The double cast keeps the sum
        // from overflowing.
        centreX = (double(box.min.x) + box.max.x) / 128;
        centreY = (double(box.min.y) + box.max.y) / 128;
        halfWidth = (double(box.max.x) - box.min.x) / 128;
        halfHeight = (double(box.max.y) - box.min.y) / 128;
        }
    CGState state(GState());
    state.SetForShape(aAttributes, centreX, centreY, halfWidth, halfHeight);

    // A filled path ends closed: its data is read again with a z at the end.
    const Text trimmed = data.Trimmed();
    const uint16_t last = trimmed.Length() ? trimmed[trimmed.Length() - 1] : 0;
    // The path is parsed again only when the fill shows, the data does not already end in z or Z,
    // and something was read; for example, "M0 0 L10 0 L10 10" becomes "M0 0 L10 0 L10 10z".
    if (state.FillVisible() && last != 'z' && last != 'Z' && outline.Contours())
        {
        String closed(data);
        closed.Append(Text(u"z"));
        outline.Clear();
        Svg::AppendPathToOutline(outline, closed, 64);
        }
    state.DrawPath(outline);
    }

void CSvgState::StartGradientElement(const Sax::MAttributes& aAttributes, bool aRadial)
    {
    // Gradients cannot nest; EndGradientElement clears the flag.
    if (m_inGradient)
        throw Result(KErrorCorrupt);
    m_gradients.push_back(std::make_unique<CGradientParam>(aAttributes, aRadial ? CGradientParam::KRadialGradient
                                                                                : CGradientParam::KLinearGradient));
    m_inGradient = true;
    }

void CSvgState::StartStopElement(const Sax::MAttributes& aAttributes)
    {
    if (!m_inGradient)
        throw Result(KErrorCorrupt);
    // A stop belongs to the last gradient read, which is the open one, and its lengths use the top
    // state's parameters.
    m_gradients.back()->StartStopElement(aAttributes, GState().Param());
    }

void CSvgState::StartRangeElement(const Sax::MAttributes& aAttributes)
    {
    if (!m_inGradient)
        throw Result(KErrorCorrupt);
    m_gradients.back()->StartRangeElement(aAttributes);
    }

CSvgInterpreter::CSvgInterpreter(std::shared_ptr<CEngine> aEngine, Sax::CXmlReader& aReader, const Sax::MAttributes& aSvgAttributes,
                                 int aWidth, int aHeight, const AffineTransform* aTransform, GraphicsContext* aContext):
    m_engine(std::move(aEngine)),
    m_reader(aReader),
    m_context(aContext)
    {
    // The attributes are read before the reader's handler is taken, so if this throws, the reader
    // keeps its previous handler.
    StartSvgElement(aSvgAttributes, aWidth, aHeight, aTransform);
    // Counts the outermost svg element itself against KMaxOpenElements.
    m_openElements = 1;
    m_previousHandler = m_reader.ContentHandler();
    m_reader.SetContentHandler(this);
    }

CSvgInterpreter::~CSvgInterpreter()
    {
    // The handler is restored only if it is still this one; EndElement of the last svg element may
    // already have restored it.
    if (m_reader.ContentHandler() == this)
        m_reader.SetContentHandler(m_previousHandler);
    PopAll();
    }

void CSvgInterpreter::PopAll() noexcept
    {
    while (!m_documents.empty())
        m_documents.pop_back();
    }

std::unique_ptr<Bitmap> CSvgInterpreter::RemoveBitmap()
    {
    // Returns null when drawing into a context the caller gave, and when the context has no
    // bitmap.
    if (!m_ownContext || !m_ownContext->Bitmap())
        return nullptr;
    return std::make_unique<Bitmap>(std::move(*m_ownContext->Bitmap()));
    }

void CSvgInterpreter::StartSvgElement(const Sax::MAttributes& aAttributes, int aWidth, int aHeight, const AffineTransform* aTransform)
    {
    // The outermost element measures against 64 by 64 with default parameters. A nested one
    // inherits its parent's top-state parameters and measures percentages against its parent's
    // size.
    const bool outermost = m_documents.empty();
    Svg::TDimensionParam param;
    double width = 64;
    double height = 64;
    if (!outermost)
        {
        param = m_documents.back()->GState().Param();
        param.percentAllowed = true;
        width = m_documents.back()->Width();
        height = m_documents.back()->Height();
        }

    double x = 0, y = 0;
    double documentWidth = width;
    double documentHeight = height;
    std::vector<double> viewBox;
    bool hasViewBox = false;
    Sax::ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        // The reference is set to the width before x, width and viewBox are read, and to the
        // height before y and height, so percentages use the matching axis; for example, width
        // "50%" inside a 64-wide parent gives 32.
        param.reference = width;
        if (aName == "x")
            x = Svg::Dimension(param, aValue);
        else if (aName == "width")
            documentWidth = Svg::Dimension(param, aValue);
        else if (aName == "viewBox")
            {
            viewBox = Svg::NumberArray(aValue);
            // A viewBox needs exactly four numbers.
            if (viewBox.size() != 4)
                throw Result(KErrorCorrupt);
            hasViewBox = true;
            }
        param.reference = height;
        if (aName == "y")
            y = Svg::Dimension(param, aValue);
        else if (aName == "height")
            documentHeight = Svg::Dimension(param, aValue);
        });
    // A zero size is accepted here; only a negative one throws.
    if (documentWidth < 0 || documentHeight < 0)
        throw Result(KErrorCorrupt);
    width = documentWidth;
    height = documentHeight;

    // The output size: what was asked for, the missing side in the document's proportions.
    double w = width;
    double h = height;
    // A missing side follows the document's proportions; for example, a 32 by 16 document asked
    // for width 64 and height 0 gives 64 by 32. A zero document side would divide by zero, so it
    // throws. Nested elements pass -1 for both and keep their own size.
    if (aWidth > 0 && aHeight <= 0)
        {
        if (width == 0)
            throw Result(KErrorCorrupt);
        w = aWidth;
        h = aWidth / width * height;
        }
    else if (aWidth <= 0 && aHeight > 0)
        {
        if (height == 0)
            throw Result(KErrorCorrupt);
        h = aHeight;
        w = aHeight / height * width;
        }
    else if (aWidth > 0 && aHeight > 0)
        {
        w = aWidth;
        h = aHeight;
        }

    if (outermost && !m_context)
        {
        // The negated comparison also rejects NaN, and the 64-bit product keeps the pixel count
        // from overflowing.
        if (!(w <= KMaxSide && h <= KMaxSide) || int64_t(Round(w)) * Round(h) > KMaxPixels)
            throw Result(KErrorCorrupt);
        m_ownContext = std::make_unique<C32BitColorBitmapGraphicsContext>(m_engine, Round(w), Round(h));
        m_context = m_ownContext.get();
        }

    CGState state(*m_context, param);
    // A nested element starts from its parent's top state. Only the outermost state is given the
    // shared group pixel budget.
    if (!outermost)
        state = m_documents.back()->GState();
    else
        state.SetGroupPixelBudget(&m_groupPixelBudget);
    state.Set(aAttributes, 0, 0, 0, 0);

    // The content's place: the outermost element's viewport is the output, scaled to the size asked
    // for; a nested one's lies at its x and y.
    if (outermost && (w != width || h != height))
        state.ApplyViewBox(0, 0, w, h, 0, 0, width, height);
    else if (!outermost && (x != 0 || y != 0) && width != 0 && height != 0)
        state.ApplyViewBox(x, y, width, height, 0, 0, width, height);
    if (hasViewBox)
        {
        // After a viewBox, the element's size becomes the viewBox size, so inner percentages refer
        // to it; for example, viewBox "0 0 24 24" makes a child's 50% equal to 12.
        state.ApplyViewBox(0, 0, width, height, viewBox[0], viewBox[1], viewBox[2], viewBox[3]);
        width = viewBox[2];
        height = viewBox[3];
        }
    if (aTransform && *aTransform != AffineTransform())
        {
        // Moves the output's centre to the origin, applies aTransform, then moves it back, so the
        // turn happens about the centre.
        state.TransformViewBox(AffineTransform(1, 0, 0, 1, -w / 2, -h / 2));
        state.TransformViewBox(*aTransform);
        state.TransformViewBox(AffineTransform(1, 0, 0, 1, w / 2, h / 2));
        }
    m_documents.push_back(std::make_unique<CSvgState>(width, height, state));
    }

void CSvgInterpreter::StartElement(const MString&, const MString&, const MString& aName, const Sax::MAttributes& aAttributes)
    {
    // Every start tag counts, svg included, and EndElement decrements the count.
    if (++m_openElements > KMaxOpenElements)
        throw Result(KErrorCorrupt);
    if (aName == "svg")
        {
        StartSvgElement(aAttributes, -1, -1, nullptr);
        return;
        }
    // Text collected before a child tag is drawn before the child, so it is not merged with text
    // that follows the child.
    m_documents.back()->FlushText();
    if (IsHiddenContainer(aName))
        {
        m_hidden++;
        return;
        }
    CSvgState& document = *m_documents.back();
    // g, text and gradient tags are handled even inside hidden containers. This keeps g and text
    // balanced with their end tags, which always pop.
    if (aName == "g")
        document.StartGElement(aAttributes);
    else if (aName == "text")
        document.StartTextElement(aAttributes);
    else if (aName == "linearGradient" || aName == "radialGradient")
        document.StartGradientElement(aAttributes, aName == "radialGradient");
    else if (aName == "stop")
        document.StartStopElement(aAttributes);
    else if (aName == "range")
        document.StartRangeElement(aAttributes);
    else if (m_hidden)
        return;
    else if (aName == "rect")
        document.StartRectElement(aAttributes);
    else if (aName == "circle")
        document.StartCircleElement(aAttributes);
    else if (aName == "ellipse")
        document.StartEllipseElement(aAttributes);
    else if (aName == "line")
        document.StartLineElement(aAttributes);
    else if (aName == "polyline" || aName == "polygon")
        document.StartPolylineOrPolygonElement(aAttributes, aName == "polygon");
    else if (aName == "path")
        document.StartPathElement(aAttributes);
    }

void CSvgInterpreter::EndElement(const MString& aUri, const MString& aLocalName, const MString& aName)
    {
    // The guard keeps the count from wrapping below zero.
    if (m_openElements)
        m_openElements--;
    // Pending text is drawn with the state it was read in, before any state is popped.
    m_documents.back()->FlushText();
    if (aName == "svg")
        {
        // Popping the element's CSvgState closes its states and opacity groups.
        m_documents.pop_back();
        if (m_documents.empty())
            {
            // The previous handler saw the outermost svg start tag, so it also receives its end
            // tag, which keeps its view balanced.
            m_reader.SetContentHandler(m_previousHandler);
            if (m_previousHandler)
                m_previousHandler->EndElement(aUri, aLocalName, aName);
            }
        return;
        }
    if (IsHiddenContainer(aName))
        {
        // The guard keeps the count from wrapping below zero.
        if (m_hidden)
            m_hidden--;
        return;
        }
    CSvgState& document = *m_documents.back();
    if (aName == "g")
        document.EndGElement();
    else if (aName == "text")
        document.EndTextElement();
    else if (aName == "linearGradient" || aName == "radialGradient")
        document.EndGradientElement();
    }

void CSvgInterpreter::Characters(const MString& aText)
    {
    // Character data is dropped inside hidden containers and after the last svg element has
    // closed.
    if (!m_hidden && !m_documents.empty())
        m_documents.back()->Characters(aText);
    }

CSvgXmlHandler::CSvgXmlHandler(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight):
    m_engine(std::move(aEngine)),
    m_width(aWidth),
    m_height(aHeight)
    {
    }

CSvgXmlHandler::~CSvgXmlHandler()
    {
    // The interpreter holds a reference to the reader, so it is destroyed explicitly first.
    m_interpreter.reset();
    }

CSvgXmlHandler::TEndOfParse::~TEndOfParse()
    {
    // The interpreter goes before the reader it listens to.
    handler.m_interpreter.reset();
    handler.m_reader.reset();
    // These point at the caller's arguments, which are valid only during that call.
    handler.m_transform = nullptr;
    handler.m_context = nullptr;
    }

void CSvgXmlHandler::Run(InputStream& aStream, const AffineTransform& aTransform, GraphicsContext* aContext, FileLocation* aLocation)
    {
    m_transform = &aTransform;
    m_context = aContext;
    m_interpreter.reset();
    // Each run gets a new reader whose events come here until an svg start tag creates an
    // interpreter.
    m_reader = std::make_unique<Sax::CXmlReader>();
    m_reader->SetContentHandler(this);
    m_reader->Parse(aStream, aLocation);
    }

std::unique_ptr<Bitmap> CSvgXmlHandler::Parse(InputStream& aStream, const AffineTransform& aTransform, FileLocation* aLocation)
    {
    // The guard is made before the try, so it cleans up on every exit, including exceptions other
    // than Result.
    const TEndOfParse end { *this };
    try
        {
        Run(aStream, aTransform, nullptr, aLocation);
        }
    catch (const Result&)
        {
        return nullptr;
        }
    // RemoveBitmap runs before the guard's destructor drops the interpreter. There is no
    // interpreter when the document had no svg element.
    return m_interpreter ? m_interpreter->RemoveBitmap() : nullptr;
    }

void CSvgXmlHandler::Parse(Result& aResult, InputStream& aStream, const AffineTransform& aTransform, GraphicsContext& aContext)
    {
    const TEndOfParse end { *this };
    // Set before the run, so a parse that throws nothing reports KErrorNone.
    aResult = KErrorNone;
    try
        {
        Run(aStream, aTransform, &aContext, nullptr);
        }
    catch (const Result& result)
        {
        aResult = result;
        }
    }

void CSvgXmlHandler::StartElement(const MString&, const MString&, const MString& aName, const Sax::MAttributes& aAttributes)
    {
    // Everything before the first svg element is ignored here.
    if (aName != "svg")
        return;
    // The old interpreter and its bitmap are freed before the new one allocates.
    m_interpreter.reset();
    m_interpreter = std::make_unique<CSvgInterpreter>(m_engine, *m_reader, aAttributes, m_width, m_height, m_transform, m_context);
    }

} // namespace HalvorineCore
