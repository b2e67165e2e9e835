// Paint servers: colours that vary from pixel to pixel (gradients, repeated bitmaps, hatching),
// and the paint that pairs one with a plain colour.
#pragma once

#include <array>
#include <memory>

#include "core/string.h"
#include "geometry/affine_transform.h"
#include "geometry/point.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/color.h"

namespace HalvorineCore {

struct THachureParam;

/**
The source of a colour for every pixel of a fill. Coordinates are whole pixels of the bitmap drawn
into; the colours given back are premultiplied. Servers are shared between paints, styles and
copies, and used by one thread at a time.
*/
class PaintServer
    {
    public:
    virtual ~PaintServer() = default;

    /** The colour of the pixel (aX, aY). */
    virtual HalvorineCore::Color Color(int aX, int aY) const = 0;
    /** A bitmap that tiles the paint, for renderers that repeat textures; null when there is none. */
    virtual const Bitmap* Texture() = 0;
    /** A new server like this one, recoloured by Color::Blend(aColor); this one is not changed. */
    virtual std::shared_ptr<PaintServer> Blended(HalvorineCore::Color aColor) const = 0;
    /** The 256 premultiplied colours of a gradient's ramp, or null. */
    virtual const HalvorineCore::Color* Ramp() const { return nullptr; }
    /** The parameters of hatching, or null. */
    virtual const THachureParam* HachureParam() const { return nullptr; }

    /** The name by which style sheets and SVG refer to the server; empty unless its maker sets it. */
    String id;

    protected:
    PaintServer() = default;
    PaintServer(const PaintServer&) = default;
    PaintServer& operator=(const PaintServer&) = default;
    };

/** What fills and strokes are painted with: a colour, or a server when one is set. */
struct Paint
    {
    HalvorineCore::Color color = HalvorineCore::Color(0xFF000000);
    std::shared_ptr<PaintServer> server;

    /**
    Mixes aColor into the colour (Color::Blend(aColor)) and replaces the server by its blended
    copy; a transparent aColor changes nothing. Holders of the old server keep it unchanged.
    */
    void SetBlendColor(HalvorineCore::Color aColor);

    bool operator==(const Paint&) const = default;
    };

/** A gradient stop: an offset along the gradient, 0 to 1, and a straight colour. */
struct TGradientStop
    {
    double offset;
    HalvorineCore::Color color;
    };

/** A run of ramp entries from start up to end (exclusive), 0 to 256, given one straight colour. */
struct TGradientRange
    {
    int32_t start;
    int32_t end;
    HalvorineCore::Color color;
    };

/** How a gradient goes on beyond its ends. */
enum class SpreadMethod: int32_t
    {
    KPad = 0,       // the end colours continue
    KReflect = 1,   // the ramp runs back and forth
    KRepeat = 2     // the ramp starts again
    };

/**
A gradient through a ramp of 256 premultiplied colours, all transparent until set. Ramp position
0 is the start of the gradient and 255 its end.
*/
class CLinearOrRadialGradient: public PaintServer
    {
    public:
    static constexpr int KRampSize = 256;

    const Bitmap* Texture() override { return nullptr; }
    const HalvorineCore::Color* Ramp() const override { return m_ramp.data(); }

    /**
    Rebuilds the whole ramp from stops in order: the colours are joined linearly in straight form
    and premultiplied entry by entry; the first colour fills the ramp before the first stop and the
    last after the last. A stop whose offset lies outside 0 to 1 ends its stretch at the ramp's end,
    and one out of order moves the start back. No stops leave the ramp as it is.
    */
    void SetStops(const TGradientStop* aStops, unsigned aCount);
    /** Sets the entries of each range in turn, clamped to the ramp, to its premultiplied colour. */
    void SetRanges(const TGradientRange* aRanges, unsigned aCount);
    /** Recolours every ramp entry in place by Color::Blend(aColor). */
    void Blend(HalvorineCore::Color aColor) noexcept;
    /** A ramp position taken back into 0 to 255 by the spread method. */
    int Snap(int aPosition) const noexcept;

    SpreadMethod spread = SpreadMethod::KPad;

    protected:
    CLinearOrRadialGradient() = default;
    /** The ramp entry for a position that has been rounded to an integer. */
    HalvorineCore::Color RampColor(int aPosition) const noexcept
        {
        return m_ramp[size_t(aPosition >= 0 && aPosition < KRampSize ? aPosition : Snap(aPosition))];
        }
    /** Premultiplies a straight colour. */
    static HalvorineCore::Color Premultiplied(HalvorineCore::Color aColor) noexcept;

    std::array<HalvorineCore::Color, KRampSize> m_ramp {};
    };

/** A gradient along a line: the colour changes along it and is constant across it. */
class CLinearGradient: public CLinearOrRadialGradient
    {
    public:
    CLinearGradient(const Point& aStart, const Point& aEnd);
    /** With the stops (0, aStartColor) and (1, aEndColor). */
    CLinearGradient(const Point& aStart, const Point& aEnd, HalvorineCore::Color aStartColor, HalvorineCore::Color aEndColor);

    HalvorineCore::Color Color(int aX, int aY) const override;
    std::shared_ptr<PaintServer> Blended(HalvorineCore::Color aColor) const override;

    /**
    Appends to the transform the mapping of aStart to ramp position 0 and aEnd to 255; on a fresh
    gradient positions then grow along the line from aStart to aEnd.
    */
    void SetRange(const Point& aStart, const Point& aEnd) noexcept;

    /** From pixel coordinates to ramp position, read from its x. */
    AffineTransform transform;
    };

/** A gradient in circles round a centre. */
class CRadialGradient: public CLinearOrRadialGradient
    {
    public:
    CRadialGradient(const Point& aCentre, int aRadius) noexcept;
    /** With the stops (0, aCentreColor) and (1, aEdgeColor). */
    CRadialGradient(const Point& aCentre, int aRadius, HalvorineCore::Color aCentreColor, HalvorineCore::Color aEdgeColor);

    HalvorineCore::Color Color(int aX, int aY) const override;
    std::shared_ptr<PaintServer> Blended(HalvorineCore::Color aColor) const override;

    /** Ramp position 255 at aRadius pixels from aCentre; a radius below 2 counts as 1. */
    void SetRange(const Point& aCentre, int aRadius) noexcept;

    Point centre;
    /** Ramp units per pixel of distance from the centre. */
    double factor = 255;
    };

/** A ramp laid along x alone, repeating every 256 pixels. */
class CRampGradient: public CLinearOrRadialGradient
    {
    public:
    CRampGradient() = default;

    HalvorineCore::Color Color(int aX, int aY) const override;
    std::shared_ptr<PaintServer> Blended(HalvorineCore::Color aColor) const override;
    };

/** A bitmap repeated over the plane, shifted by an offset. */
class Pattern: public PaintServer
    {
    public:
    Pattern(std::shared_ptr<HalvorineCore::Bitmap> aBitmap, int aDx, int aDy);

    /** The bitmap's colour at ((x + dx) mod width, (y + dy) mod height); transparent for an empty bitmap. */
    HalvorineCore::Color Color(int aX, int aY) const override;
    const HalvorineCore::Bitmap* Texture() override { return m_bitmap.get(); }
    /** A pattern of the same bitmap: a bitmap's own colours are not recoloured. */
    std::shared_ptr<PaintServer> Blended(HalvorineCore::Color aColor) const override;

    private:
    std::shared_ptr<HalvorineCore::Bitmap> m_bitmap;
    BitmapColorFunction m_colorFunction;
    int32_t m_dx;
    int32_t m_dy;
    };

/** The parameters of hatching; lengths in pixels, the angle in radians. */
struct THachureParam
    {
    HalvorineCore::Color color;     // straight
    double width;                   // of each line
    double interval;                // from the start of one line to the start of the next
    double angle;                   // of the lines' normal, from the x axis toward y
    };

/**
Parallel lines, anti-aliased through a ramp of 256 colours spread over one interval. The ramp
position of a pixel is (x cos θ + y sin θ) × 255 / interval, taken modulo 256, so the ramp of 256
entries drifts a little against the interval: the lines repeat every 256/255 intervals.
*/
class CHachure: public PaintServer
    {
    public:
    /** An interval of 0 or less, or one that is not finite, paints nothing. */
    CHachure(HalvorineCore::Color aColor, double aWidth, double aInterval, double aAngle);

    HalvorineCore::Color Color(int aX, int aY) const override;
    /**
    A 32-bit tile that repeats the hatching seamlessly, made on the first call and kept. Its pixels
    hold the colour word stored little-endian (red, green, blue, alpha in memory), the order in
    which textures are uploaded to the GPU, not the order of 32-bit bitmap pixels.
    */
    const HalvorineCore::Bitmap* Texture() override;
    std::shared_ptr<PaintServer> Blended(HalvorineCore::Color aColor) const override;
    const THachureParam* HachureParam() const override { return &m_param; }

    private:
    void BuildRamp() noexcept;

    AffineTransform m_transform;
    std::array<HalvorineCore::Color, 256> m_ramp {};
    THachureParam m_param;
    std::shared_ptr<HalvorineCore::Bitmap> m_tile;
    };

} // namespace HalvorineCore
