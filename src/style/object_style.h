// Everything that decides how one kind of map object is drawn.
#pragma once

#include <memory>

#include "core/string.h"
#include "geometry/pen.h"
#include "graphics/paint/color.h"
#include "graphics/paint/paint_server.h"
#include "style/label_style.h"
#include "style/line_style.h"

namespace HalvorineCore {

class CIcon;
struct BlendStyle;

/**
The complete style of one kind of object: polygon fill and border, line, label, bridge, tunnel
and icon. A new one draws nothing: every colour is 0, every width 0, the label is disabled and
every pointer null. Copies share icons, paint servers, dash arrays, extra labels, highlight lists
and compiled label formats.
*/
class TObjectStyle
    {
    public:
    TObjectStyle() { label.enable = false; }

    /**
    Once, when the style's layer is complete: shifts an above-path label by half the line width,
    normalises the line, gives the bridge and tunnel lines what they do not set themselves (and
    fades the tunnel), and computes the reach of everything drawn.
    */
    void Normalise();
    /** Blends the blend style into every paint and label colour (not highlights or symbols) and sets the icon colour. */
    void SetBlendStyle(const BlendStyle& aStyle);
    /** Whether a label of this style, its extra label or a bridge or tunnel label is drawn. */
    bool DrawsLabel() const;
    /** Whether an icon is drawn, or a line symbol that counts as a label. */
    bool DrawsIcon() const;

    Paint fill { Color(), nullptr };
    Paint border { Color(), nullptr };
    double borderWidth = 0;
    /** Sideways shift of the polygon border. */
    double borderOffset = 0;
    /** Polygons are drawn extruded as buildings. */
    bool height = false;
    TLineStyle line;
    /** A label element was compiled within its scale range. */
    bool hasLabel = false;
    TLabelStyle label;
    int32_t priority = 0;
    TBridgeStyle bridge;
    TTunnelStyle tunnel;
    std::shared_ptr<CIcon> icon;
    bool canOverlap = false;
    bool canCombine = false;
    bool needsLabel = false;
    /** An object attribute naming the icon. */
    String refAttrib;
    /** An object attribute giving the icon colour. */
    String colorAttrib;
    Color color;
    /** An object attribute giving the icon text. */
    String textAttrib;
    String text;
    /** Degrees; 0 is not set, so an explicit 0 is stored as 360. */
    double angle = 0;
    /** Of the polygon border. */
    std::shared_ptr<const DashArray> dashArray;
    double maxIntersectionDistance = 0;
    };

} // namespace HalvorineCore
