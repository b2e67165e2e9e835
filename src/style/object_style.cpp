/*
 * Finishes and queries one TObjectStyle: Normalise derives the bridge, tunnel and reach values
 * once the style is set, SetBlendStyle tints its paints, and DrawsLabel and DrawsIcon tell whether
 * anything of those kinds is drawn.
 */
#include "style/object_style.h"

#include <algorithm>

#include "graphics/paint/blend_style.h"
#include "graphics/icons/icon.h"

namespace HalvorineCore {

namespace {

bool Enabled(const std::shared_ptr<TLabelStyle>& aLabel)
    {
    return aLabel && aLabel->enable;
    }

} // namespace

void TObjectStyle::Normalise()
    {
    if (label.position == int32_t(TLabelPosition::KAbovePath))
        label.baselineOffset -= 0.5 * line.width;
    line.Normalise();
    // The bridge inherits from the line only after the line is normalised, so this order matters.
    bridge.line.Inherit(line);
    bridge.Normalise();
    tunnel.Inherit(line);
    tunnel.line.DropThinBorder();
    // The tunnel's reach is measured after its thin border is dropped.
    tunnel.line.maxIntersectionDistance = tunnel.line.MaxIntersectionDistance();
    tunnel.maxIntersectionDistance = tunnel.line.maxIntersectionDistance;

    maxIntersectionDistance = borderWidth * 0.5;
    if (icon)
        maxIntersectionDistance = std::max(maxIntersectionDistance, icon->MaxDistanceFromOrigin());
    // The reach is the largest of all parts: half a border of 4 gives 2, and an icon reaching 10
    // raises it to 10 unless a line part reaches further.
    maxIntersectionDistance = std::max({ maxIntersectionDistance, line.maxIntersectionDistance,
                                         bridge.maxIntersectionDistance, tunnel.maxIntersectionDistance });
    }

void TObjectStyle::SetBlendStyle(const BlendStyle& aStyle)
    {
    fill.SetBlendColor(aStyle.mainColor);
    border.SetBlendColor(aStyle.borderColor);
    line.SetBlendStyle(aStyle);
    label.SetBlendStyle(aStyle);
    bridge.SetBlendStyle(aStyle);
    tunnel.SetBlendStyle(aStyle);
    color = aStyle.iconColor;
    }

bool TObjectStyle::DrawsLabel() const
    {
    if (!hasLabel)
        return false;
    if (label.enable || Enabled(label.extraLabel))
        return true;
    if (bridge.label && (bridge.label->enable || Enabled(bridge.label->extraLabel)))
        return true;
    if (!tunnel.label)
        return false;
    return tunnel.label->enable || Enabled(tunnel.label->extraLabel);
    }

bool TObjectStyle::DrawsIcon() const
    {
    if (icon || refAttrib.Length())
        return true;
    // Line symbols count here only when flagged as labels.
    if (line.symbol || line.startSymbol || line.endSymbol)
        return (line.symbolFlags & TLineStyle::KSymbolIsLabel) != 0;
    return false;
    }

} // namespace HalvorineCore
