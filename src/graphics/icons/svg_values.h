// Readers of the value syntaxes that SVG, style sheets and label styles share: lengths, opacities,
// paints, number lists, style attributes, fonts, text-box styles, transform lists and path data.
// Every reader throws Result KErrorCorrupt for malformed text, numbers that are not finite included.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/string.h"
#include "geometry/point.h"
#include "graphics/paint/color.h"

namespace HalvorineCore {

class AffineTransform;
class CGState;
class FontSpec;
class Outline;
class PaintServer;
struct Paint;
class TextBoxStyle;

namespace Sax {
class MAttributes;
}

namespace Svg {

/** Turns a number written with a unit the length reader does not know into pixels. */
class MUnitConverter
    {
    public:
    virtual ~MUnitConverter() = default;
    /** Replaces aValue, the number read, by its value in pixels; an unknown unit throws KErrorCorrupt. */
    virtual bool Convert(const MString& aUnit, double& aValue) const = 0;
    };

/**
The one unit of ramp gradients, "ft-height": a height in feet given as a ramp index. With n the
value rounded, the index is n / 100 + 15 up to 18,099 ft and n / 200 + 105 above (integer
division), held to 1 ... 255.
*/
class TRampFeetUnitConverter: public MUnitConverter
    {
    public:
    bool Convert(const MString& aUnit, double& aValue) const override;
    };

/** How a length is read. */
struct TDimensionParam
    {
    /** Unit suffixes are interpreted; otherwise a unit is read past and ignored. */
    bool unitsAllowed = true;
    /** A comma and a least magnitude may follow, then optionally a comma and a greatest one. */
    bool rangeAllowed = false;
    /** A percentage of reference is accepted; this also makes unit suffixes interpreted. */
    bool percentAllowed = false;
    double minimum = -2147483648.0;
    double maximum = 2147483647.0;
    /** Scale of pt, pc, in, cm and mm. */
    double pixelsPerPoint = 1;
    double em = 16;
    double ex = 4;
    /** What 100 % stands for. */
    double reference = 0;
    /** Handles further units; not owned; may be null. */
    const MUnitConverter* unitConverter = nullptr;
    };

/**
A length: a number, optional spaces, and a unit running to a space, a comma or the end: px, pt, pc,
in, cm, mm, em, ex, %, or what the converter knows. The result is clamped to the parameters' minimum
and maximum; aConsumed, when given, receives the code units read.
*/
double Dimension(const TDimensionParam& aParam, const MString& aText, unsigned* aConsumed = nullptr);

/** An opacity, a fraction or a percentage, held to 0 ... 1, as 0 ... 255. */
int Opacity(const MString& aText);

/**
A colour in the engine's colour syntax or as rgb(r, g, b), each a number 0 ... 255 or a percentage;
spaces around the text are ignored. Malformed text gives opaque black, as the colour syntax does.
*/
Color ColorValue(const MString& aText);

/**
A paint: url(#id) names one of aServers by its id text, or else a gradient of aState's document;
any other text is a colour (ColorValue), none or empty text giving colour 0. A name found nowhere
gives opaque black.
*/
HalvorineCore::Paint Paint(const MString& aText, const std::vector<std::shared_ptr<PaintServer>>* aServers, CGState* aState);

/**
Appends the numbers of a list such as "4 2", "4,2" or "1, 2 3" to aArray. Numbers are separated by
spaces, tabs, carriage returns, line feeds and commas; a comma must follow a number, so a trailing
comma is read but a leading one or two in a row are not. Each number is read as MString::ToDouble
reads it and must make up its whole token ("1-2" is no list). Malformed text, or a number that is
not finite, throws KErrorCorrupt after the numbers before the fault have been appended.
*/
void AppendNumberListToArray(std::vector<double>& aArray, const MString& aText);
std::vector<double> NumberArray(const MString& aText);

/**
Appends name and value, alternately, of each declaration of a style text "name: value; name:
value", both trimmed of white space. The text may end after a value or after its ";".
*/
void ParseStyleAttrib(std::vector<Text>& aOut, const MString& aStyle);

/**
Applies the declarations font-family, font-style, font-weight, font-stretch, font-size and
text-color, in order, to a font request: from the attributes and the declarations of their style
attribute (the first form) or from a style text (the second form). Other names are ignored, and
what no declaration names stays as it was. Once all are read, a size given sets the request's
instance to that size (TypefaceInstance::SetToSize, which starts its transform again), then a
stretch given scales the glyphs horizontally. The colour is straight.
*/
void Font(FontSpec& aFont, const Sax::MAttributes& aAttributes, const TDimensionParam& aParam);
void Font(FontSpec& aFont, const MString& aStyle, const TDimensionParam& aParam);

/**
Clears aStyle and applies the declarations width, padding, margin, border-width, border-radius
(lengths), background-color and border-color (colours) of a style text. Other names are ignored.
*/
void TextBoxStyle(HalvorineCore::TextBoxStyle& aStyle, const MString& aText, const TDimensionParam& aParam);

/**
Puts the transforms of a list such as "translate(10 5) rotate(45)" in front of aTransform, so that
the last item acts first on a point. rotate without a centre turns about aCentre.
*/
void ParseTransform(AffineTransform& aTransform, const MString& aText, const Point2<double>& aCentre);

/**
Appends the contours of path data to aOutline, every coordinate times aScale and rounded; nothing
when aScale is 0. Contours of a single point are left out; z closes a contour by repeating its
first point. Malformed data, and coordinates whose scaled values leave the 32-bit range, throw KErrorCorrupt
and leave aOutline as it was.
*/
void AppendPathToOutline(Outline& aOutline, const MString& aPathData, double aScale);

} // namespace Svg

} // namespace HalvorineCore
