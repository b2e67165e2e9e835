// How a line is drawn: its stroke, border, dashes, symbols and highlights, and the lines drawn
// where it is a bridge or a tunnel. Lengths are in pixels of the bitmap drawn into.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/paint/color.h"
#include "graphics/paint/paint_server.h"
#include "geometry/pen.h"

namespace HalvorineCore {

class CIcon;
class THighlightStyle;
class TLabelStyle;
struct BlendStyle;

/** How a line is stroked, with its symbols and highlights. A colour of alpha 0 counts as not set. */
class TLineStyle
    {
    public:
    /** symbolFlags: the symbol is a one-way arrow. */
    static constexpr uint32_t KOneWayArrow = 1;
    /** symbolFlags: the symbol counts as a label: it is tested against labels and reserves space. */
    static constexpr uint32_t KSymbolIsLabel = 2;
    /** symbolFlags: set in every new line style. */
    static constexpr uint32_t KNewLineStyle = 4;

    /**
    A border too thin to draw (a line narrower than 2, a border below 0.5, or one more than a
    third of the line's width) is dropped; unless a paint server is involved, the fill moves
    85/256 of the way towards the border colour, so that the line keeps some of its look.
    */
    void DropThinBorder();
    /** DropThinBorder, then maxIntersectionDistance. */
    void Normalise();
    /**
    How far the stroke, its symbols and its highlights reach from the path: half the width, the
    symbols' reach, and each highlight's distance plus its own reach. The border is not added.
    */
    double MaxIntersectionDistance() const;
    /** Takes from aParent every field not set here; pointers are shared. */
    void Inherit(const TLineStyle& aParent);
    /** Blends the blend style's main colour into the fill and its border colour into the border. */
    void SetBlendStyle(const BlendStyle& aStyle);

    Paint fill { Color(), nullptr };
    Paint border { Color(), nullptr };
    double width = 0;
    /** On each side of the line. */
    double borderWidth = 0;
    /** Repeated along the line, or a one-way arrow. */
    std::shared_ptr<CIcon> symbol;
    uint32_t symbolFlags = KNewLineStyle;
    double symbolGap = 0;
    Color symbolColor;
    std::shared_ptr<CIcon> startSymbol;
    std::shared_ptr<CIcon> endSymbol;
    /** Already multiplied by the width. */
    std::shared_ptr<const DashArray> dashArray;
    /** The first of the list, the one given last. */
    std::shared_ptr<THighlightStyle> highlights;
    double maxIntersectionDistance = 0;
    double truncationAtStart = 0;
    double truncationAtEnd = 0;
    };

/** An extra stroke drawn over or beside a line, or its centre line. */
class THighlightStyle: public TLineStyle
    {
    public:
    std::shared_ptr<THighlightStyle> next;
    /** Sideways from the line's centre. */
    double distance = 0;
    bool centerLine = false;
    };

/** How a line is drawn where it is a bridge. */
class TBridgeStyle
    {
    public:
    /**
    A border below 0.5 is dropped; the reach is half the width plus the end icon's reach plus
    half the border, or the line's reach when that is larger (the line is normalised here).
    */
    void Normalise();
    /** The main colour into the line's fill and the shadow, the border colour into both borders. */
    void SetBlendStyle(const BlendStyle& aStyle);

    TLineStyle line;
    std::shared_ptr<TLabelStyle> label;
    double width = 0;
    double shadowWidth = 0;
    Paint shadow { Color(), nullptr };
    double shadowOffsetX = 0;
    double shadowOffsetY = 0;
    double borderWidth = 0;
    Paint border { Color(), nullptr };
    /** Drawn at each end of the bridge. */
    std::shared_ptr<CIcon> endPath;
    double maxIntersectionDistance = 0;
    };

/** How a line is drawn where it is a tunnel; its line's start and end symbols are the tunnel's mouths. */
class TTunnelStyle
    {
    public:
    /**
    The line inherits aParent's fields, then its two colours are faded towards opaque white by
    fade / 256, unset colours too (so they become greyish white); paint servers are not faded.
    */
    void Inherit(const TLineStyle& aParent);
    void SetBlendStyle(const BlendStyle& aStyle) { line.SetBlendStyle(aStyle); }

    TLineStyle line;
    std::shared_ptr<TLabelStyle> label;
    double maxIntersectionDistance = 0;
    /** 0 keeps the colours, 255 makes them white. */
    uint8_t fade = 128;
    };

} // namespace HalvorineCore
