/*
 * Finishes line, bridge and tunnel styles. Unset fields are taken from a parent, borders too thin
 * to draw are dropped, the reach of each style from its path is computed, and blend styles are
 * mixed into the paints.
 */
#include "style/line_style.h"

#include <algorithm>
#include <cmath>

#include "graphics/paint/blend_style.h"
#include "graphics/icons/icon.h"

namespace HalvorineCore {

namespace {

/** The share of the border colour a too-thin border leaves in the fill: about a third. */
constexpr int KThinBorderBlend = 85;
constexpr Color KOpaqueWhite = Color(0xFFFFFFFF);

// A paint counts as set when it has a paint server or a colour with nonzero alpha.
bool IsSet(const Paint& aPaint)
    {
    return aPaint.server || aPaint.color.Alpha() != 0;
    }

double Reach(const std::shared_ptr<CIcon>& aIcon)
    {
    return aIcon ? aIcon->MaxDistanceFromOrigin() : 0;
    }

template<class T> void TakeIfNull(std::shared_ptr<T>& aField, const std::shared_ptr<T>& aParent)
    {
    if (!aField)
        aField = aParent;
    }

void TakeIfZero(double& aField, double aParent)
    {
    if (aField == 0)
        aField = aParent;
    }

} // namespace

void TLineStyle::DropThinBorder()
    {
    // The border is kept only when all three tests pass: width 6 with border 2 passes (3 × 2 ≤ 6),
    // but width 6 with border 2.5 fails and the border is dropped.
    if (width >= 2 && borderWidth >= 0.5 && 3 * borderWidth <= width)
        return;
    // Only plain colours are blended; with a server on either side, or with no border at all, the
    // fill stays as it is.
    if (borderWidth > 0 && !fill.server && !border.server)
        fill.color.Blend(border.color, KThinBorderBlend);
    borderWidth = 0;
    }

void TLineStyle::Normalise()
    {
    DropThinBorder();
    maxIntersectionDistance = MaxIntersectionDistance();
    }

double TLineStyle::MaxIntersectionDistance() const
    {
    double reach = width * 0.5;
    // Width 10 gives a reach of 5; a symbol reaching 7 raises it to 7.
    reach = std::max({ reach, Reach(symbol), Reach(startSymbol), Reach(endSymbol) });
    for (const THighlightStyle* highlight = highlights.get(); highlight; highlight = highlight->next.get())
        reach = std::max(reach, std::fabs(highlight->distance) + highlight->MaxIntersectionDistance());
    return reach;
    }

void TLineStyle::Inherit(const TLineStyle& aParent)
    {
    if (!IsSet(fill))
        fill = aParent.fill;
    if (!IsSet(border))
        border = aParent.border;
    TakeIfZero(width, aParent.width);
    TakeIfZero(borderWidth, aParent.borderWidth);
    // The symbol's flags and gap come with it only when the symbol itself is inherited, so a
    // symbol set here keeps its own.
    if (!symbol)
        {
        symbol = aParent.symbol;
        symbolFlags = aParent.symbolFlags;
        symbolGap = aParent.symbolGap;
        }
    TakeIfNull(startSymbol, aParent.startSymbol);
    TakeIfNull(endSymbol, aParent.endSymbol);
    TakeIfNull(dashArray, aParent.dashArray);
    TakeIfNull(highlights, aParent.highlights);
    // Zero means unset for these fields, so an explicit 0 cannot override a nonzero value from the
    // parent.
    TakeIfZero(maxIntersectionDistance, aParent.maxIntersectionDistance);
    TakeIfZero(truncationAtStart, aParent.truncationAtStart);
    TakeIfZero(truncationAtEnd, aParent.truncationAtEnd);
    }

void TLineStyle::SetBlendStyle(const BlendStyle& aStyle)
    {
    fill.SetBlendColor(aStyle.mainColor);
    border.SetBlendColor(aStyle.borderColor);
    }

void TBridgeStyle::Normalise()
    {
    double reach = 0;
    // Below 0.5 the border counts as absent, and the bridge then adds no reach beyond the line's.
    if (borderWidth < 0.5)
        borderWidth = 0;
    else
        reach = width * 0.5 + Reach(endPath) + borderWidth * 0.5;
    line.Normalise();
    maxIntersectionDistance = std::max(reach, line.maxIntersectionDistance);
    }

void TBridgeStyle::SetBlendStyle(const BlendStyle& aStyle)
    {
    line.fill.SetBlendColor(aStyle.mainColor);
    line.border.SetBlendColor(aStyle.borderColor);
    shadow.SetBlendColor(aStyle.mainColor);
    border.SetBlendColor(aStyle.borderColor);
    }

void TTunnelStyle::Inherit(const TLineStyle& aParent)
    {
    line.Inherit(aParent);
    // With fade 0 the line only inherits; with fade 128 each colour moves about half way towards
    // white.
    if (fade == 0)
        return;
    line.fill.color.Blend(KOpaqueWhite, fade);
    line.border.color.Blend(KOpaqueWhite, fade);
    }

} // namespace HalvorineCore
