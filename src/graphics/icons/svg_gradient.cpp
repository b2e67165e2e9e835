#include "graphics/icons/svg_gradient.h"

#include <cmath>

#include "core/sax.h"
#include "graphics/icons/svg_values.h"

namespace HalvorineCore {

namespace {

constexpr const char* KCoordinateNames[] = { "x1", "x2", "y1", "y2", "cx", "cy", "r", "fx", "fy" };

/** An opacity as stops and ranges take it: a fraction or a percentage, 0 ... 255. */
int StopOpacity(const MString& aValue)
    {
    return Svg::Opacity(aValue);
    }

Color WithOpacity(Color aColor, int aOpacity)
    {
    return aOpacity < 0 ? aColor : Color((aColor.Value() & 0xFFFFFF) | uint32_t(aOpacity) << 24);
    }

/** A length rounded to a 32-bit integer, or -2147483648 beyond that range. */
int32_t RampIndex(const MString& aValue)
    {
    static const Svg::TRampFeetUnitConverter converter;
    Svg::TDimensionParam param;
    param.unitConverter = &converter;
    const double value = std::round(Svg::Dimension(param, aValue));
    return value >= -2147483648.0 && value <= 2147483647.0 ? int32_t(value) : INT32_MIN;
    }

} // namespace

CGradientParam::CGradientParam(const Sax::MAttributes& aAttributes, TGradientType aType):
    m_type(aType)
    {
    const unsigned count = aAttributes.Count();
    for (unsigned i = 0; i < count; i++)
        {
        Text name, value;
        aAttributes.GetQName(name, i);
        aAttributes.GetValue(value, i);
        if (name == "id")
            m_id = value;
        else if (name == "gradientUnits")
            {
            if (value == "userSpaceOnUse")
                m_userSpace = true;
            else if (value == "objectBoundingBox")
                m_userSpace = false;
            }
        else if (name == "gradientTransform")
            Svg::ParseTransform(m_gradientTransform, value, Point2<double>());
        else if (name == "spreadMethod")
            {
            if (value == "pad")
                m_spread = SpreadMethod::KPad;
            else if (value == "reflect")
                m_spread = SpreadMethod::KReflect;
            else if (value == "repeat")
                m_spread = SpreadMethod::KRepeat;
            }
        else
            for (unsigned c = 0; c < KCoordinateCount; c++)
                if (name == KCoordinateNames[c])
                    m_coordinates[c] = value;
        }
    }

void CGradientParam::StartStopElement(const Sax::MAttributes& aAttributes, const Svg::TDimensionParam& aParam)
    {
    Svg::TDimensionParam param = aParam;
    param.percentAllowed = true;
    param.reference = 1;
    TGradientStop stop { 0, Color(0xFF000000) };
    int opacity = -1;
    auto apply = [&](const MString& aName, const MString& aValue)
        {
        if (aName == "offset")
            stop.offset = Svg::Dimension(param, aValue);
        else if (aName == "color" || aName == "stop-color")
            stop.color = Svg::ColorValue(aValue);
        else if (aName == "opacity" || aName == "stop-opacity")
            opacity = StopOpacity(aValue);
        };
    const unsigned count = aAttributes.Count();
    for (unsigned i = 0; i < count; i++)
        {
        Text name, value;
        aAttributes.GetQName(name, i);
        aAttributes.GetValue(value, i);
        if (name == "style")
            {
            std::vector<Text> declarations;
            Svg::ParseStyleAttrib(declarations, value);
            for (size_t d = 0; d + 1 < declarations.size(); d += 2)
                if (declarations[d] != "opacity" && declarations[d] != "color")
                    apply(declarations[d], declarations[d + 1]);
            }
        else
            apply(name, value);
        }
    stop.color = WithOpacity(stop.color, opacity);
    m_stops.push_back(stop);
    }

void CGradientParam::StartRangeElement(const Sax::MAttributes& aAttributes)
    {
    TGradientRange range { 0, 0, Color(0xFF000000) };
    int opacity = -1;
    const unsigned count = aAttributes.Count();
    for (unsigned i = 0; i < count; i++)
        {
        Text name, value;
        aAttributes.GetQName(name, i);
        aAttributes.GetValue(value, i);
        if (name == "start")
            range.start = RampIndex(value);
        else if (name == "end")
            range.end = RampIndex(value);
        else if (name == "color" || name == "range-color")
            range.color = Svg::ColorValue(value);
        else if (name == "opacity" || name == "range-opacity")
            opacity = StopOpacity(value);
        }
    range.color = WithOpacity(range.color, opacity);
    m_ranges.push_back(range);
    }

std::shared_ptr<PaintServer> CGradientParam::NewGradient(const Svg::TDimensionParam& aParam, double aCentreX, double aCentreY,
                                                         double aHalfWidth, double aHalfHeight, double aUserWidth,
                                                         double aUserHeight, const AffineTransform* aTransform,
                                                         const AffineTransform* aViewTransform) const
    {
    const double width = m_userSpace ? aUserWidth : 2 * aHalfWidth;
    const double height = m_userSpace ? aUserHeight : 2 * aHalfHeight;
    Svg::TDimensionParam param = aParam;
    param.percentAllowed = true;
    auto coordinate = [&](TCoordinate aWhich, double aReference, double aDefault)
        {
        if (!m_coordinates[aWhich].Length())
            return aDefault;
        param.reference = aReference;
        return Svg::Dimension(param, m_coordinates[aWhich]);
        };

    // From gradient space to pixels: the gradient's own transform, the box's corner in box units,
    // the shape's transform and the view's.
    AffineTransform t = m_gradientTransform;
    if (!m_userSpace)
        t.Concat(AffineTransform(1, 0, 0, 1, aCentreX - aHalfWidth, aCentreY - aHalfHeight));
    if (aTransform)
        t.Concat(*aTransform);
    if (aViewTransform)
        t.Concat(*aViewTransform);
    auto mapped = [&](double aX, double aY)
        {
        Point2<double> p(aX, aY);
        t.Transform(p);
        return p;
        };
    auto rounded = [](const Point2<double>& aPoint) { return Point(SaturatedRound(aPoint.x), SaturatedRound(aPoint.y)); };

    std::shared_ptr<CLinearOrRadialGradient> gradient;
    if (m_type == KLinearGradient)
        {
        const Point2<double> start = mapped(coordinate(KX1, width, 0), coordinate(KY1, height, 0));
        const Point2<double> end = mapped(coordinate(KX2, width, width), coordinate(KY2, height, 0));
        gradient = std::make_shared<CLinearGradient>(rounded(start), rounded(end));
        }
    else if (m_type == KRadialGradient)
        {
        const double cx = coordinate(KCx, width, width / 2);
        const double cy = coordinate(KCy, height, height / 2);
        const double r = coordinate(KR, width, width / 2);
        const Point2<double> centre = mapped(cx, cy);
        const Point2<double> edge = mapped(cx + r, cy);
        const double radius = std::hypot(edge.x - centre.x, edge.y - centre.y) + 0.5;
        gradient = std::make_shared<CRadialGradient>(rounded(centre), SaturatedTruncate(radius));
        }
    else
        gradient = std::make_shared<CRampGradient>();
    gradient->spread = m_spread;
    gradient->SetStops(m_stops.data(), unsigned(m_stops.size()));
    gradient->SetRanges(m_ranges.data(), unsigned(m_ranges.size()));
    gradient->id = m_id;
    return gradient;
    }

} // namespace HalvorineCore
