// Notices: small images laid over the map at fixed places in the view, redrawn only when what
// they show changes: the copyright line, the legend, the scale bar and the turn instructions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/result.h"
#include "core/string.h"
#include "geometry/point.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/blend_style.h"
#include "graphics/paint/color.h"

namespace HalvorineCore {

class CMap;
class Legend;
class ThreadSafeNavigationState;

/** The corner, edge or centre of the view that a notice is placed against. */
enum class NoticeAnchor: uint32_t
    {
    TopLeft = 0,
    TopRight = 1,
    BottomLeft = 2,
    BottomRight = 3,
    Top = 4,            // centred horizontally
    Right = 5,          // centred vertically
    Left = 6,           // centred vertically
    Bottom = 7,         // centred horizontally
    Center = 8
    };

/**
Where a notice sits: an anchor, a width (the width of a legend) and the distances from the
anchored edges, each with a unit of at most two characters: "px", "pt", "pc", "mm", "cm" or "in",
any other counting as pixels. For a centred direction the inset is an offset from the centred
position. The layout is that of the value the Java binding fills.
*/
class NoticePosition
    {
    public:
    /** Width 0 mm, insets 3 mm, except 0 across a centred direction (x for Top, Bottom and Center, y for Left, Right and Center). */
    explicit NoticePosition(NoticeAnchor aAnchor);
    /**
    The defaults, each length replaced only when its unit is neither null nor empty; the unit is
    then its first two characters.
    */
    NoticePosition(NoticeAnchor aAnchor, double aWidth, const char* aWidthUnit, double aXInset, const char* aXInsetUnit,
                   double aYInset, const char* aYInsetUnit);

    NoticeAnchor anchor;
    double width = 0;
    char widthUnit[4] = "mm";
    double xInset;
    char xInsetUnit[4] = "mm";
    double yInset;
    char yInsetUnit[4] = "mm";
    };

/** An owned image and the display pixel of the view at which its top-left corner goes. */
class PositionedBitmap
    {
    public:
    /** May be null. */
    std::unique_ptr<Bitmap> bitmap;
    Point position;
    };

/**
A notice: its current image with its place, whether it is drawn at all, and whether the map
painter draws it with every map (otherwise only the view's notice drawing and notice bitmap do).
*/
class CNotice
    {
    public:
    CNotice() = default;
    CNotice(const CNotice&) = delete;
    CNotice& operator=(const CNotice&) = delete;
    virtual ~CNotice();

    /** Brings the image and its place up to date for the view and returns them. */
    virtual PositionedBitmap& GetBitmap(const CMap& aMap) = 0;
    /** The navigation record the notice shows; null here. */
    virtual std::shared_ptr<ThreadSafeNavigationState> NavigationState() const;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool aEnabled) { m_enabled = aEnabled; }
    bool DrawAutomatically() const { return m_drawAutomatically; }
    void SetDrawAutomatically(bool aAutomatic) { m_drawAutomatically = aAutomatic; }

    protected:
    /**
    Replaces the image, not its place, by the text at aFontSize points in the engine's default
    typeface: a one-pixel white edge above and to the left of the text in aTextColor, on a
    background of aBackgroundColor unless that is transparent, exactly as large as the text's
    ink. From 5 points up, text wider than the view is first abbreviated with the engine's notice
    abbreviations and then, in full, made smaller a point at a time, down to 4 points.
    */
    void CreateBitmap(const CMap& aMap, const MString& aText, int aFontSize, Color aTextColor, Color aBackgroundColor);

    PositionedBitmap m_bitmap;
    bool m_enabled = true;
    bool m_drawAutomatically = false;
    };

/** The copyright line, in 5-point grey, 2 pixels in from the bottom-right corner of the view. */
class CCopyrightNotice: public CNotice
    {
    public:
    explicit CCopyrightNotice(const String& aText): m_text(aText) { }

    /** Made again only when the view's size changes. */
    PositionedBitmap& GetBitmap(const CMap& aMap) override;

    const String& Text() const { return m_text; }

    private:
    String m_text;
    int32_t m_lastViewWidth = 0;
    int32_t m_lastViewHeight = 0;
    };

/**
What a legend notice asks of the legend it shows: the legend (framework/legend.h) draws through a
framework of its own and observes the facade, so the notices, which every view holds, reach it
only through this. Called on the thread that draws the notice, and from SetLegend under the
notice manager's mutex.
*/
class MNoticeLegend
    {
    public:
    /** A length in whole pixels at the legend's resolution; the unit as in NoticePosition. */
    virtual int32_t Pixels(double aValue, const char* aUnit) const = 0;
    /** Grows whenever what the legend shows changes without the view changing. */
    virtual uint32_t Serial() const = 0;
    /** Whether the image depends on where it is drawn (a scale bar measures the ground there). */
    virtual bool HasScale() const = 0;
    /** The image, aWidth in aUnit wide, for drawing at aPosition; never null, empty on a failure. */
    virtual std::unique_ptr<Bitmap> CreateBitmap(Result& aResult, double aWidth, const char* aUnit, const Point& aPosition,
                                                 unsigned aScaleDenominator) = 0;
    /** The navigation record the legend shows; may be null. */
    virtual std::shared_ptr<ThreadSafeNavigationState> NavigationState() const = 0;
    /** Shows aState from now on, shared with whoever else holds it. */
    virtual void SetNavigationState(std::shared_ptr<ThreadSafeNavigationState> aState) = 0;

    protected:
    ~MNoticeLegend() = default;
    };

/** aLegend as its notice sees it; defined beside the legend, which derives from MNoticeLegend. */
MNoticeLegend& NoticeLegend(HalvorineCore::Legend& aLegend);

/**
A legend, scale bar or turn-instruction panel placed by a notice position. Its image is made
again when the scale (raised to at least 5000), the scale in view, the blend styles or the
legend's serial change, and for a legend that shows the scale also when its place moves, since a
scale bar measures the ground where it is drawn.
*/
class CLegendNotice: public CNotice
    {
    public:
    /** The insets are converted to pixels once, by the legend; KErrorInvalidParameter for a null legend. */
    CLegendNotice(std::shared_ptr<HalvorineCore::Legend> aLegend, const NoticePosition& aPosition);

    PositionedBitmap& GetBitmap(const CMap& aMap) override;
    /** The legend's record. */
    std::shared_ptr<ThreadSafeNavigationState> NavigationState() const override;

    const std::shared_ptr<HalvorineCore::Legend>& Legend() const { return m_legend; }

    private:
    void MakeBitmap();

    std::shared_ptr<HalvorineCore::Legend> m_legend;
    double m_width;
    std::string m_widthUnit;
    NoticeAnchor m_anchor;
    int32_t m_xInsetPixels;
    int32_t m_yInsetPixels;
    // What the image was made for.
    double m_lastScale = 0;
    double m_lastScaleInView = 0;
    BlendStyleSet m_lastBlendStyles;
    uint32_t m_lastSerial = 0;
    };

/**
The top-left corner at which an image of w × h pixels goes in a view of W × H by the anchor, dx
and dy in from the anchored edges (halving rounds towards zero); aCurrent for an anchor of no
known value. Held to the 32-bit range.
*/
Point PlaceNotice(NoticeAnchor aAnchor, const Point& aCurrent, int32_t aViewWidth, int32_t aViewHeight, int32_t aWidth,
                  int32_t aHeight, int32_t aXInset, int32_t aYInset);

} // namespace HalvorineCore
