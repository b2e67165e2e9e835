// Icons: small pictures drawn at a point or repeated along a line, and tested against the label
// depth buffer so that they and the labels do not overlap.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "geometry/pen.h"
#include "geometry/point.h"
#include "graphics/paint/color.h"
#include "graphics/paint/paint_server.h"
#include "graphics/text/font.h"

namespace HalvorineCore {

class Bitmap;
class CBitmapIcon;
class CEngine;
class CLabelGraphicsContext;
class GraphicsContext;
class InputStream;

/** What all the icons of one repeated drawing share (CIcon::DrawRepeated). */
class TRepeatedIconInfo
    {
    public:
    /** Where icons go when there is no label test. */
    GraphicsContext* graphicsContext = nullptr;
    /** The depth buffer tested against, and where tested icons go; may be null. */
    CLabelGraphicsContext* labelContext = nullptr;
    /** The graphics context's UntransformedBounds(), in pixels. */
    Rect bounds;
    /** The colour of bitmap icons drawn as masks; alpha 0 draws their own colours. */
    Color color;
    /** Test each icon against the label context and draw it there. */
    bool labelTest = false;
    /** Accept icons that run over the bounds. */
    bool noBoundsTest = false;
    /** The transform given is final: a point-transforming context does not turn bitmap icons again. */
    bool keepUntransformed = false;
    };

/**
A small picture with a hot spot, the point that sits on the anchor it is drawn at. Anchors, bounds
and label positions are in whole pixels; outlines and the transforms of repeated icons in 64ths of
a pixel.

Tests answer CLabelGraphicsContext::KFree when the icon may be placed, KOutside when it does not lie
inside the bounds, and otherwise what the label context's test answers (KOccupied for an overlap).

Icons are shared between style objects, run-time icon lists and threads; nothing changes one after
construction except the rendering a bitmap icon keeps, which it guards itself, and SetText.
*/
class CIcon
    {
    public:
    /** DrawRepeated flags: test every copy against the label context and draw it there. */
    static constexpr unsigned KLabelTest = 2;
    /** DrawRepeated flags, without KLabelTest: accept copies that run over the bounds. */
    static constexpr unsigned KNoBoundsTest = 4;

    virtual ~CIcon();
    CIcon(const CIcon&) = delete;
    CIcon& operator=(const CIcon&) = delete;

    /** Draws the icon with its hot spot at aAnchor; a colour with alpha above 0 recolours it. */
    virtual void Draw(GraphicsContext& aContext, const Point& aAnchor, Color aColor) const = 0;
    /** Tests the icon's pixels at aAnchor against ink and reservations; aClip allows it to run over the bounds. */
    virtual Result Test(CLabelGraphicsContext& aContext, const Point& aAnchor, bool aClip) const = 0;
    /** The bounds relative to the hot spot. */
    virtual void GetBounds(Rect& aBounds) const = 0;
    /** Where a label attached to the icon goes: (0, 0) here. */
    virtual void GetLabelPos(Point& aPosition) const;
    /** The icon's bitmap: null here. */
    virtual std::shared_ptr<HalvorineCore::Bitmap> Bitmap() const;
    /** Non-null for a bitmap icon. */
    virtual CBitmapIcon* BitmapIcon();
    /** How far the icon's graphics reach from the hot spot, in pixels: here that of the bounds' corners. */
    virtual double MaxDistanceFromOrigin() const;
    /** Replaces the text of an icon that shows one; nothing here. */
    virtual void SetText(const MString& aText);
    /**
    Tests (aTest) and draws (aDraw) one copy of a repeated drawing, placed by aTransform: a rotation
    and a translation in 64ths of a pixel. aStart and aEnd are the ends of the path segment it lies
    on. Returns KErrorNone when the copy was free (and drawn), else the test outcome or the drawing's result.
    */
    virtual Result DrawRepeated(const TRepeatedIconInfo& aInfo, const AffineTransform& aTransform, const Point2<double>& aStart,
                                const Point2<double>& aEnd, bool aTest, bool aDraw) const = 0;
    /** Where the icon starts to the left of its hot spot, in pixels; repeated drawings start so far in. */
    virtual double LeftEdge() const = 0;

    /**
    Draws the icon along every contour of aPath (64ths of a pixel), every aInterval pixels, turned
    to the path's direction or, when aReversed, against it; an interval of 0 or less draws one
    copy, on the first segment. aFlags: KLabelTest, KNoBoundsTest; other bits are ignored. aColor
    recolours bitmap icons. Copies that would not show, or do not pass the test, are left out and
    do not move the others.
    */
    void DrawRepeated(GraphicsContext& aContext, CLabelGraphicsContext* aLabelContext, const MPath& aPath, bool aReversed,
                      unsigned aFlags, double aInterval, Color aColor) const;
    const CBitmapIcon* BitmapIcon() const { return const_cast<CIcon*>(this)->BitmapIcon(); }

    /** The name by which run-time icon lists find the icon; empty until its keeper sets it. */
    const String& Id() const { return m_id; }
    void SetId(const MString& aId) { m_id = aId; }

    protected:
    CIcon() = default;

    private:
    String m_id;
    };

/**
An icon drawn from a bitmap: one given at construction, or one rendered from SVG source when first
needed and rendered again whenever it is needed under another rotation (each copy of a repeated
drawing). The rendering is made under the icon's own lock, so that threads sharing the icon render
it once and each draws with the bitmap it was given.
*/
class CBitmapIcon: public CIcon
    {
    public:
    /**
    The hot spot's and label position's coordinates as dimension texts (Svg::Dimension: a length
    with units, or a percentage of the bitmap's width for x and height for y); empty means 0.
    */
    class TDimensionText
        {
        public:
        TextBuffer<8> hotSpotX;
        TextBuffer<8> hotSpotY;
        TextBuffer<8> labelX;
        TextBuffer<8> labelY;
        };

    /** Takes over the bitmap; the hot spot and label position are pixels from its top-left corner. */
    CBitmapIcon(std::unique_ptr<HalvorineCore::Bitmap> aBitmap, const Point& aHotSpot, const Point& aLabelPosition);
    /**
    Keeps a copy of the bytes aStart to aEnd - 1 of the stream (the body of an svg element, from
    its start tag up to its end tag), rendered at aWidth by aHeight pixels when first needed (0 or
    less: the document's own size). The stream is left where it was. Throws KErrorInvalidParameter when aEnd <= aStart
    or the engine is null, KErrorEndOfData when the stream ends before aEnd.
    */
    CBitmapIcon(std::shared_ptr<CEngine> aEngine, InputStream& aStream, unsigned aStart, unsigned aEnd, int aWidth, int aHeight,
                const TDimensionText& aDimensions);
    ~CBitmapIcon() override;

    using CIcon::BitmapIcon;
    using CIcon::DrawRepeated;

    /** Colour above alpha 0: the bitmap as a mask in that colour; otherwise its own colours. */
    void Draw(GraphicsContext& aContext, const Point& aAnchor, Color aColor) const override;
    Result Test(CLabelGraphicsContext& aContext, const Point& aAnchor, bool aClip) const override;
    /** A bitmap rendered only for this call is let go again. */
    void GetBounds(Rect& aBounds) const override;
    void GetLabelPos(Point& aPosition) const override;
    std::shared_ptr<HalvorineCore::Bitmap> Bitmap() const override;
    CBitmapIcon* BitmapIcon() override { return this; }
    Result DrawRepeated(const TRepeatedIconInfo& aInfo, const AffineTransform& aTransform, const Point2<double>& aStart,
                        const Point2<double>& aEnd, bool aTest, bool aDraw) const override;
    /** The hot spot's x, as it stands: repeated copies start in by it only when it is negative. */
    double LeftEdge() const override;

    /**
    Makes sure the bitmap exists, rendered under aTransform (turned about its centre) when the icon
    has SVG source. Throws KErrorGeneral with neither source nor bitmap, KErrorCorrupt when the source draws nothing or
    cannot be read, and the dimension texts' failures.
    */
    void CreateBitmap(const AffineTransform& aTransform) const;

    const std::shared_ptr<CEngine>& Engine() const { return m_engine; }
    /** The SVG text rendered from, "</svg>" appended; empty for a given bitmap. */
    const std::vector<uint8_t>& Source() const { return m_source; }

    private:
    /** One rendering, as the icon held it when asked. */
    struct TRendering
        {
        std::shared_ptr<HalvorineCore::Bitmap> bitmap;
        Point hotSpot;
        Point labelPosition;
        };

    /** CreateBitmap, then the rendering; under the lock. */
    TRendering Rendering(const AffineTransform& aTransform) const;
    /** CreateBitmap with the lock held. */
    void CreateBitmapLocked(const AffineTransform& aTransform) const;

    std::shared_ptr<CEngine> m_engine;
    std::vector<uint8_t> m_source;
    int32_t m_renderWidth = 0;
    int32_t m_renderHeight = 0;
    TDimensionText m_dimensions;

    // The rendering, guarded by the lock.
    mutable std::mutex m_mutex;
    mutable std::shared_ptr<HalvorineCore::Bitmap> m_bitmap;
    mutable AffineTransform m_renderTransform;
    mutable Point m_hotSpot;
    mutable Point m_labelPosition;
    };

/**
An icon drawn from an outline in the SVG path-data syntax, filled with one paint and optionally
bordered with another. Drawn repeatedly, it sets its fill as the paint (and its border's pen) of
the context it draws into and does not restore them.
*/
class CPathIcon: public CIcon
    {
    public:
    /**
    aPath scaled by aSize pixels a unit, turned over in x when aMirror is set; aBorderWidth in path
    units. Throws KErrorOverflow when the border width in pixels lies outside -32768 to 32767, KErrorCorrupt for path data
    that cannot be read.
    */
    CPathIcon(const MString& aPath, double aSize, const HalvorineCore::Paint& aFill, const HalvorineCore::Paint& aBorder,
              double aBorderWidth, bool aMirror);

    using CIcon::DrawRepeated;

    /** Colour above alpha 0 paints fill and border; the border is stroked with the context's own pen. */
    void Draw(GraphicsContext& aContext, const Point& aAnchor, Color aColor) const override;
    Result Test(CLabelGraphicsContext& aContext, const Point& aAnchor, bool aClip) const override;
    void GetBounds(Rect& aBounds) const override { aBounds = m_bounds; }
    double MaxDistanceFromOrigin() const override;
    /** Throws KErrorGeneral without a graphics context in aInfo. */
    Result DrawRepeated(const TRepeatedIconInfo& aInfo, const AffineTransform& aTransform, const Point2<double>& aStart,
                        const Point2<double>& aEnd, bool aTest, bool aDraw) const override;
    double LeftEdge() const override { return m_leftEdge; }

    /** The shape in 64ths of a pixel around the hot spot. */
    const Outline& Shape() const { return m_outline; }

    private:
    bool FillVisible() const { return m_fill.server || m_fill.color.Alpha() > 0; }
    /** Fills and borders aPath in the context's current paint, then the border paint; the first failure stops it. */
    Result DrawShapeAndBorder(GraphicsContext& aContext, const MPath& aPath) const;
    /** The border pen of repeated drawings. */
    CircularPen BorderPen() const;

    Outline m_outline;
    HalvorineCore::Paint m_fill;
    HalvorineCore::Paint m_border;
    /** Pixels. */
    double m_borderWidth = 0;
    /** 64ths of a pixel; 0 when no border is drawn. */
    int32_t m_borderHalfWidth = 0;
    bool m_drawBorder = false;
    /** Pixels. */
    double m_leftEdge = 0;
    Rect m_bounds;
    };

/** An icon showing a short text, centred horizontally on its anchor, its baseline on the anchor. */
class CTextIcon: public CIcon
    {
    public:
    /** Throws KErrorNullFont when the font has no engine or typeface. */
    CTextIcon(const MString& aText, const HalvorineCore::Font& aFont);

    using CIcon::DrawRepeated;

    /** In aColor when its alpha is above 0, else in the font's colour; never with a glow. */
    void Draw(GraphicsContext& aContext, const Point& aAnchor, Color aColor) const override;
    Result Test(CLabelGraphicsContext& aContext, const Point& aAnchor, bool aClip) const override;
    void GetBounds(Rect& aBounds) const override { aBounds = m_bounds; }
    /** Empty text brings back the text given at construction. */
    void SetText(const MString& aText) override;
    /** The text stays upright; it is drawn into the graphics context, in the font's colour, whether tested against labels or not. */
    Result DrawRepeated(const TRepeatedIconInfo& aInfo, const AffineTransform& aTransform, const Point2<double>& aStart,
                        const Point2<double>& aEnd, bool aTest, bool aDraw) const override;
    double LeftEdge() const override { return m_bounds.min.x; }

    const String& Text() const { return m_text; }

    private:
    void Measure();
    /** Draws the text with its origin at aOrigin in aColor, without glow. */
    Result DrawAt(GraphicsContext& aContext, const Point2<double>& aOrigin, Color aColor) const;

    String m_text;
    String m_defaultText;
    // Fonts find their typefaces on first use and keep them, so drawing changes the font.
    mutable HalvorineCore::Font m_font;
    /** The ink of the text, centred on the anchor by half its width. */
    Rect m_bounds;
    };

} // namespace HalvorineCore
