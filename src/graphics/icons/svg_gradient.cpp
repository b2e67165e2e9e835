/*
 * Collects a gradient element's attributes, then its stop and range children as they are read,
 * keeping the coordinates as text. NewGradient resolves them when a shape is painted, against the
 * shape's box or against user space. It maps them to pixels through the gradient, shape and view
 * transforms. It then builds a linear, radial or ramp gradient that carries the stops, ranges,
 * spread method and id.
 */
#include "graphics/icons/svg_gradient.h"

#include <cmath>

#include "graphics/icons/svg_parsing.h"
#include "graphics/icons/svg_values.h"

namespace HalvorineCore {

namespace {

// Indexed by TCoordinate, so this order must stay in step with that enum.
constexpr const char* KCoordinateNames[] = { "x1", "x2", "y1", "y2", "cx", "cy", "r", "fx", "fy" };

Color WithOpacity(Color aColor, int aOpacity)
    {
    // An opacity of -1, the callers' starting value, keeps the colour's alpha; any other value
    // becomes the top byte.
    return aOpacity < 0 ? aColor : Color((aColor.Value() & 0xFFFFFF) | uint32_t(aOpacity) << 24);
    }

/** A length rounded to a 32-bit integer, or -2147483648 beyond that range. */
int32_t RampIndex(const MString& aValue)
    {
    static const Svg::TRampFeetUnitConverter converter;
    Svg::TDimensionParam param;
    param.unitConverter = &converter;
    const double value = std::round(Svg::Dimension(param, aValue));
    // A NaN fails both comparisons and also gives INT32_MIN.
    return value >= -2147483648.0 && value <= 2147483647.0 ? int32_t(value) : INT32_MIN;
    }

} // namespace

CGradientParam::CGradientParam(const Sax::MAttributes& aAttributes, TGradientType aType):
    m_type(aType)
    {
    Sax::ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        // A repeated attribute overwrites the earlier value. Coordinate attributes are stored as
        // text for NewGradient to resolve.
        if (aName == "id")
            m_id = aValue;
        else if (aName == "gradientUnits")
            Svg::Detail::Keyword(aValue, { { "userSpaceOnUse", true }, { "objectBoundingBox", false } }, m_userSpace);
        else if (aName == "gradientTransform")
            Svg::ParseTransform(m_gradientTransform, aValue, Point2<double>());
        else if (aName == "spreadMethod")
            Svg::Detail::Keyword(aValue, { { "pad", SpreadMethod::KPad }, { "reflect", SpreadMethod::KReflect },
                                           { "repeat", SpreadMethod::KRepeat } }, m_spread);
        else
            for (unsigned c = 0; c < KCoordinateCount; c++)
                if (aName == KCoordinateNames[c])
                    m_coordinates[c] = aValue;
        });
    }

void CGradientParam::StartStopElement(const Sax::MAttributes& aAttributes, const Svg::TDimensionParam& aParam)
    {
    Svg::TDimensionParam param = aParam;
    param.percentAllowed = true;
    // Percentages refer to 1, so an offset of 50% gives 0.5.
    param.reference = 1;
    // A stop without a colour is opaque black at offset 0.
    TGradientStop stop { 0, Color(0xFF000000) };
    int opacity = -1;
    // A style attribute holds only the stop's own names.
    Svg::Detail::ForEachProperty(aAttributes, [&](const Text& aName, const Text& aValue, bool aInStyle)
        {
        if (aName == "offset")
            stop.offset = Svg::Dimension(param, aValue);
        else if (aName == "stop-color" || (aName == "color" && !aInStyle))
            stop.color = Svg::ColorValue(aValue);
        else if (aName == "stop-opacity" || (aName == "opacity" && !aInStyle))
            opacity = Svg::Opacity(aValue);
        });
    // Applied after all properties, so an opacity written before the colour still takes effect.
    stop.color = WithOpacity(stop.color, opacity);
    m_stops.push_back(stop);
    }

void CGradientParam::StartRangeElement(const Sax::MAttributes& aAttributes)
    {
    // An unset start and end stay 0; the default colour is opaque black.
    TGradientRange range { 0, 0, Color(0xFF000000) };
    int opacity = -1;
    Sax::ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "start")
            range.start = RampIndex(aValue);
        else if (aName == "end")
            range.end = RampIndex(aValue);
        else if (aName == "color" || aName == "range-color")
            range.color = Svg::ColorValue(aValue);
        else if (aName == "opacity" || aName == "range-opacity")
            opacity = Svg::Opacity(aValue);
        });
    range.color = WithOpacity(range.color, opacity);
    m_ranges.push_back(range);
    }

std::shared_ptr<PaintServer> CGradientParam::NewGradient(const Svg::TDimensionParam& aParam, double aCentreX, double aCentreY,
                                                         double aHalfWidth, double aHalfHeight, double aUserWidth,
                                                         double aUserHeight, const AffineTransform* aTransform,
                                                         const AffineTransform* aViewTransform) const
    {
    // In box units, percentages and defaults refer to the full box, twice the half sizes.
    const double width = m_userSpace ? aUserWidth : 2 * aHalfWidth;
    const double height = m_userSpace ? aUserHeight : 2 * aHalfHeight;
    Svg::TDimensionParam param = aParam;
    param.percentAllowed = true;
    auto coordinate = [&](TCoordinate aWhich, double aReference, double aDefault)
        {
        // An absent coordinate, left as empty text, takes the default.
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

    // Any type other than linear or radial becomes a ramp, which uses no coordinates.
    std::shared_ptr<CLinearOrRadialGradient> gradient;
    if (m_type == KLinearGradient)
        {
        const Point2<double> start = mapped(coordinate(KX1, width, 0), coordinate(KY1, height, 0));
        // By default the line runs along the box's top edge across its full width, from (0, 0) to
        // (width, 0).
        const Point2<double> end = mapped(coordinate(KX2, width, width), coordinate(KY2, height, 0));
        gradient = std::make_shared<CLinearGradient>(rounded(start), rounded(end));
        }
    else if (m_type == KRadialGradient)
        {
        const double cx = coordinate(KCx, width, width / 2);
        const double cy = coordinate(KCy, height, height / 2);
        const double r = coordinate(KR, width, width / 2);
        const Point2<double> centre = mapped(cx, cy);
        // The radius is the mapped length of a horizontal radius, so a vertical scale alone leaves
        // it unchanged. Adding 0.5 before truncating rounds it: 9.6 gives 10.
        const Point2<double> edge = mapped(cx + r, cy);
        const double radius = std::hypot(edge.x - centre.x, edge.y - centre.y) + 0.5;
        gradient = std::make_shared<CRadialGradient>(rounded(centre), SaturatedTruncate(radius));
        }
    else
        gradient = std::make_shared<CRampGradient>();
    gradient->spread = m_spread;
    // Stops and ranges go in the order their elements were read.
    gradient->SetStops(m_stops.data(), unsigned(m_stops.size()));
    gradient->SetRanges(m_ranges.data(), unsigned(m_ranges.size()));
    gradient->id = m_id;
    return gradient;
    }

} // namespace HalvorineCore
