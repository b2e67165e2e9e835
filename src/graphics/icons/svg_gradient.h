// Gradient definitions as SVG and style sheets write them, turned into paint servers per shape.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/affine_transform.h"
#include "graphics/paint/paint_server.h"

namespace HalvorineCore {

namespace Sax {
class MAttributes;
}

namespace Svg {
struct TDimensionParam;
}

/**
A linear, radial or ramp gradient as read from its element: its attributes, its stops, and the
ranges of a ramp (the engine's range elements, each painting a stretch of ramp entries). The
coordinates stay text until a shape asks for a paint server, because percentages refer to the
shape's box or to user space.
*/
class CGradientParam
    {
    public:
    /** Linear 0, radial 1; any other value makes a ramp gradient. */
    enum TGradientType: int32_t
        {
        KLinearGradient = 0,
        KRadialGradient = 1,
        KRampGradient = 2
        };

    /**
    Reads id, gradientUnits, gradientTransform (rotate without a centre turns about (0, 0)),
    spreadMethod and the coordinates x1, x2, y1, y2, cx, cy, r, fx and fy (the first 16 code units
    of each). Unknown values of gradientUnits and spreadMethod change nothing.
    */
    CGradientParam(const Sax::MAttributes& aAttributes, TGradientType aType);

    /**
    Appends a stop: offset (a length whose 100 % is 1, not clamped), color or stop-color, opacity
    or stop-opacity, and those three in a style attribute. An opacity replaces the colour's alpha.
    */
    void StartStopElement(const Sax::MAttributes& aAttributes, const Svg::TDimensionParam& aParam);
    /**
    Appends a range: start and end (lengths, ft-height allowed, rounded; beyond the 32-bit range
    -2147483648), color or range-color, opacity or range-opacity.
    */
    void StartRangeElement(const Sax::MAttributes& aAttributes);

    /**
    A paint server for a shape whose box has the centre (aCentreX, aCentreY) and the half sizes
    aHalfWidth and aHalfHeight, in user units. User space is aUserWidth by aUserHeight. In box
    units the coordinates are lengths from the box's top-left corner, percentages and defaults
    taken of the box; in user space they are user coordinates. The gradient transform acts first,
    then aTransform (user units to the parent's) and then aViewTransform (to pixels); either may be
    null.
    */
    std::shared_ptr<PaintServer> NewGradient(const Svg::TDimensionParam& aParam, double aCentreX, double aCentreY,
                                             double aHalfWidth, double aHalfHeight, double aUserWidth, double aUserHeight,
                                             const AffineTransform* aTransform, const AffineTransform* aViewTransform) const;

    const String& Id() const { return m_id; }
    TGradientType Type() const { return m_type; }
    bool UserSpace() const { return m_userSpace; }
    const AffineTransform& GradientTransform() const { return m_gradientTransform; }
    SpreadMethod Spread() const { return m_spread; }
    const std::vector<TGradientStop>& Stops() const { return m_stops; }
    const std::vector<TGradientRange>& Ranges() const { return m_ranges; }

    private:
    enum TCoordinate { KX1, KX2, KY1, KY2, KCx, KCy, KR, KFx, KFy, KCoordinateCount };

    String m_id;
    TGradientType m_type;
    bool m_userSpace = false;
    AffineTransform m_gradientTransform;
    SpreadMethod m_spread = SpreadMethod::KPad;
    TextBuffer<16> m_coordinates[KCoordinateCount];
    std::vector<TGradientStop> m_stops;
    std::vector<TGradientRange> m_ranges;
    };

} // namespace HalvorineCore
