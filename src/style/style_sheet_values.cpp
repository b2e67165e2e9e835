/*
 * Turns the texts of style-sheet attributes into values for the style being compiled: lengths with
 * units, opacities, colours, paints, dimensions, icons and string references. Convert takes a
 * number already read together with its unit and scales it in place: map metres by the handler's
 * pixels per map metre, feet-height through the SVG converter, and the two-scale "m@" form by
 * interpolating between two lengths on the logarithm of the map scale. Colours and paints go
 * through CheckPaint before the SVG parser reads them, and paints resolve against the style's
 * paint servers. Icons and "#" string references look first in the handler's parameters or style
 * and fall back to the text itself or to null.
 */
#include <algorithm>
#include <cmath>

#include "core/result.h"
#include "graphics/icons/icon.h"
#include "graphics/icons/icon_list.h"
#include "style/map_style.h"
#include "style/style_sheet_handler.h"

namespace HalvorineCore {

namespace {

/** The m@ form gives whole pixels within this range. */
constexpr double KMaxInterpolatedLength = 32767;

/**
Reads a number at aPosition of aText, moving aPosition past it; false when there is none.
*/
bool ReadNumber(const MString& aText, unsigned& aPosition, double& aNumber)
    {
    unsigned used = 0;
    // Parses from aPosition to the end of the text; used is the count of code units the number
    // took, so 0 means no number was there.
    aNumber = aText.Substring(aPosition, aText.Length() - aPosition).ToDouble(&used);
    aPosition += used;
    return used > 0;
    }

// Matches aLiteral code unit by code unit, comparing each char as a UTF-16 unit. On a mismatch
// aPosition is left partway, which callers here accept because they throw.
bool ReadLiteral(const MString& aText, unsigned& aPosition, const char* aLiteral)
    {
    for (; *aLiteral; aLiteral++, aPosition++)
        if (aPosition >= aText.Length() || aText[aPosition] != uint16_t(*aLiteral))
            return false;
    return true;
    }

} // namespace

// aValue holds the number read before the unit and is replaced by the converted length; an unknown
// unit throws KStyleSheetError rather than returning false.
bool CStyleSheetHandler::Convert(const MString& aUnit, double& aValue) const
    {
    if (aUnit == "m")
        {
        aValue *= m_pixelsPerMapMetre;
        return true;
        }
    if (aUnit == "ft-height")
        {
        const Svg::TRampFeetUnitConverter feet;
        feet.Convert(aUnit, aValue);
        aValue /= 255;
        return true;
        }

    // V1 "m@" S1 "_" V2 "m@" S2, the number V1 already read.
    unsigned position = 0;
    double firstScale;
    double secondValue;
    double secondScale;
    // Every piece must be present and the unit must end exactly after the second scale, so
    // trailing text such as "m@1000_8m@100000x" is refused.
    if (!ReadLiteral(aUnit, position, "m@") || !ReadNumber(aUnit, position, firstScale) ||
        !ReadLiteral(aUnit, position, "_") || !ReadNumber(aUnit, position, secondValue) ||
        !ReadLiteral(aUnit, position, "m@") || !ReadNumber(aUnit, position, secondScale) || position != aUnit.Length())
        throw Result(KStyleSheetError);
    // Interpolation runs on logarithms of the scales. For "2m@1000_8m@100000" at scale 10000, span
    // is ln 100 and share is ln 10 / ln 100 = 0.5, so the length is (8 - 2) * 0.5 + 2 = 5 map
    // metres before the pixel factor.
    const double span = std::log(secondScale) - std::log(firstScale);
    // Two equal scales leave nothing to interpolate between.
    if (span == 0)
        throw Result(KErrorDivideByZero);
    // Scales beyond either end take that end's length. Reversed scales also work: span is then
    // negative and share still runs from 0 to 1.
    const double share = std::clamp((std::log(m_param.scale) - std::log(firstScale)) / span, 0.0, 1.0);
    const double pixels = ((secondValue - aValue) * share + aValue) * m_pixelsPerMapMetre;
    // A zero or negative scale makes a logarithm infinite or NaN, and the result is then NaN.
    if (std::isnan(pixels))
        throw Result(KStyleSheetError);
    // The result is kept within ±32767 and cut toward zero to whole pixels.
    aValue = std::trunc(std::clamp(pixels, -KMaxInterpolatedLength, KMaxInterpolatedLength));
    return true;
    }

int CStyleSheetHandler::Opacity(const MString& aText) const
    {
    return Svg::Opacity(aText);
    }

Color CStyleSheetHandler::Color(const MString& aText) const
    {
    // The colour is parsed without paint servers, so only its colour part is kept.
    CheckPaint(aText, false);
    return Svg::Paint(aText, nullptr, nullptr).color;
    }

Paint CStyleSheetHandler::Paint(const MString& aText) const
    {
    CheckPaint(aText, true);
    return Svg::Paint(aText, &m_style.paintServers, nullptr);
    }

// Works on a copy of the handler's dimension settings, so one call's limits never carry over to
// the next. Percentages are allowed only when a non-zero reference is given.
double CStyleSheetHandler::Dimension(const MString& aText, double aMin, double aMax, bool aUnitsAndClamp, double aPercentReference,
                                     unsigned* aConsumed) const
    {
    Svg::TDimensionParam param = m_dimensionParam;
    param.unitsAllowed = aUnitsAndClamp;
    param.rangeAllowed = aUnitsAndClamp;
    param.percentAllowed = aPercentReference != 0;
    param.reference = aPercentReference;
    param.minimum = aMin;
    param.maximum = aMax;
    return Svg::Dimension(param, aText, aConsumed);
    }

// A custom icon hides a style icon with the same id; null when neither has it.
std::shared_ptr<CIcon> CStyleSheetHandler::FindIconByName(const MString& aId) const
    {
    if (m_param.customIcons)
        if (std::shared_ptr<CIcon> icon = m_param.customIcons->Find(aId))
            return icon;
    for (const std::shared_ptr<CIcon>& icon: m_style.icons)
        if (icon->Id() == aId)
            return icon;
    return nullptr;
    }

// "#id" is replaced by the style's string with that id. A lone "#" or an unknown id gives back
// aText, so the reference is valid only as long as aText is.
const MString& CStyleSheetHandler::StringReference(const MString& aText) const
    {
    if (aText.Length() > 1 && aText[0] == '#')
        if (const String* text = m_style.FindStringById(aText.Substring(1, aText.Length() - 1)))
            return *text;
    return aText;
    }

} // namespace HalvorineCore
