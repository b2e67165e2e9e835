/*
 * Implements the software 32-bit context: a bitmap of premultiplied pixel words into which shapes,
 * rectangles and bitmaps of several types are blended source-over. Sync turns the paint, glow and
 * texture mask state flagged in m_changes into cached bytes and pixel words, and the drawing calls
 * run it before their pixel loops so those loops read only the caches. Shapes go through the
 * engine's rasteriser, which calls back one of two span rasters writing through a TPixels view.
 * Bitmaps go through DrawBitmap, which picks a per-type method; most of these use ForEachPixel to
 * clip the bitmap and walk its placed pixels. An opaque plain paint takes paths that store whole
 * words instead of blending.
 */
#include "graphics/context/color_bitmap_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/context/detail/bitmap_placement.h"
#include "graphics/context/detail/pixel32.h"
#include "graphics/context/rasteriser.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"

namespace HalvorineCore {

using namespace Pixel32;

namespace {

// Width and height below 1 are raised to 1, as the constructor does for its bounds, so the two
// agree. The row size is checked in 64 bits before narrowing: a width of 600,000,000 needs
// 2,400,000,000 bytes a row, above INT32_MAX, and throws KErrorInvalidParameter.
std::unique_ptr<Bitmap> NewPixels(int aWidth, int aHeight)
    {
    const int64_t width = std::max(aWidth, 1);
    if (4 * width > INT32_MAX)
        throw Result(KErrorInvalidParameter);
    return std::make_unique<Bitmap>(K32BitColorBitmap, int32_t(width), std::max(aHeight, 1), int32_t(4 * width), nullptr);
    }

/** What the span rasters write into. */
struct TPixels
    {
    uint8_t* data;
    int32_t rowBytes;
    // Points at the context's m_clip, which both rasters return from Clip() to the rasteriser.
    const Rect* clip;

    // The offset is computed in 64 bits, so a row offset past the 32-bit range does not wrap.
    uint8_t* At(int32_t aX, int32_t aY) const { return data + int64_t(aY) * rowBytes + 4 * int64_t(aX); }
    };

/**
The raster of an opaque plain paint: spans of full coverage become runs of the opaque pixel,
written without reading the destination; the others are the paint at the span's coverage, blended.
*/
class TFast32BitRaster final: public MRaster
    {
    public:
    TFast32BitRaster(const TPixels& aPixels, uint32_t aOpaquePixel): m_pixels(aPixels), m_opaquePixel(aOpaquePixel) { }

    // Because m_opaquePixel is premultiplied with alpha 255, scaling all four bytes by the
    // coverage gives a premultiplied source whose alpha is the coverage. For example, coverage 128
    // on a red byte of 200 gives (200 × 128 + 255) >> 8 = 100, at alpha (255 × 128 + 255) >> 8 =
    // 128.
    void DrawSpan(int aY, int aCount, const TRasterSpan* aSpans) override
        {
        for (const TRasterSpan* span = aSpans; span < aSpans + aCount; span++)
            {
            uint8_t* p = m_pixels.At(span->x, aY);
            if (span->coverage == 255)
                {
                Fill(p, m_opaquePixel, span->length);
                continue;
                }
            const uint32_t source = Scale(m_opaquePixel, uint32_t(span->coverage));
            for (int32_t i = 0; i < span->length; i++)
                BlendInto(p + 4 * i, source);
            }
        }

    Rect Clip() const override { return *m_pixels.clip; }

    private:
    TPixels m_pixels;
    uint32_t m_opaquePixel;
    };

/** Source-over of a premultiplied source pixel. */
struct TStandardBlender
    {
    static void Blend(uint8_t* aPixel, uint32_t aSource) noexcept { BlendInto(aPixel, aSource); }
    };

/** The raster of every other paint: translucent colours and paint servers, each pixel blended by TBlender. */
template<class TBlender> class T32BitRasterBase final: public MRaster
    {
    public:
    T32BitRasterBase(const TPixels& aPixels, uint32_t aAlpha, uint32_t aRed, uint32_t aGreen, uint32_t aBlue,
                     uint32_t aOpaquePixel, const PaintServer* aServer):
        m_pixels(aPixels), m_alpha(aAlpha), m_red(aRed), m_green(aGreen), m_blue(aBlue), m_opaquePixel(aOpaquePixel), m_server(aServer)
        {
        }

    void DrawSpan(int aY, int aCount, const TRasterSpan* aSpans) override
        {
        for (const TRasterSpan* span = aSpans; span < aSpans + aCount; span++)
            {
            uint8_t* p = m_pixels.At(span->x, aY);
            const uint32_t coverage = uint32_t(span->coverage);
            // Combines the paint alpha with the span's coverage: 128 and 200 give (128 × 200 +
            // 255) >> 8 = 100. The product reaches 255 only when both are 255, so the Fill below
            // runs only for full coverage of an opaque paint, where m_opaquePixel equals the paint
            // colour.
            const uint32_t alpha = m_alpha == 255 ? coverage : Premultiply(m_alpha, coverage);
            if (m_server)
                {
                const bool full = alpha == 255;
                for (int32_t i = 0; i < span->length; i++)
                    {
                    // Each pixel takes the server's colour at its own position, scaled by the
                    // combined alpha unless that alpha is 255.
                    const uint32_t colour = Word(m_server->Color(span->x + i, aY));
                    TBlender::Blend(p + 4 * i, full ? colour : Scale(colour, alpha));
                    }
                continue;
                }
            if (alpha == 255)
                {
                Fill(p, m_opaquePixel, span->length);
                continue;
                }
            // The straight paint bytes are premultiplied by the combined alpha once per span, and
            // that one word is blended into every pixel of the run.
            const uint32_t source = Word(alpha, Premultiply(m_blue, alpha), Premultiply(m_green, alpha), Premultiply(m_red, alpha));
            for (int32_t i = 0; i < span->length; i++)
                TBlender::Blend(p + 4 * i, source);
            }
        }

    Rect Clip() const override { return *m_pixels.clip; }

    private:
    TPixels m_pixels;
    uint32_t m_alpha;
    uint32_t m_red;
    uint32_t m_green;
    uint32_t m_blue;
    uint32_t m_opaquePixel;
    // Null for a plain colour; it comes from the paint for one DrawShape call.
    const PaintServer* m_server;
    };

/** The luminance of a premultiplied pixel of alpha t, taken back to straight and held to 255. */
uint32_t StraightLuminance(uint32_t aRed, uint32_t aGreen, uint32_t aBlue, uint32_t aAlpha)
    {
    // The weights add up to 256, so the shift gives a weighted mean of 0 to 255. The mean is then
    // divided by alpha/255 to undo premultiplication: bytes of 64 at alpha 128 give 64 / 0.502 ≈
    // 127.5, which truncates to 127. The caller never passes alpha 0.
    const uint32_t luminance = (aRed * 77 + aGreen * 150 + aBlue * 29) >> 8;
    if (aAlpha == 255)
        return luminance;
    return uint32_t(std::min(double(luminance) / (double(aAlpha) / 255), 255.0));
    }

} // namespace

// The rectangle given to the base uses the same raised width and height as NewPixels, so it
// matches the bitmap's size.
C32BitColorBitmapGraphicsContext::C32BitColorBitmapGraphicsContext(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight):
    CLabelGraphicsContext(std::move(aEngine), Rect(0, 0, std::max(aWidth, 1), std::max(aHeight, 1)), NewPixels(aWidth, aHeight))
    {
    }

C32BitColorBitmapGraphicsContext::~C32BitColorBitmapGraphicsContext() = default;

void C32BitColorBitmapGraphicsContext::Sync()
    {
    // Recomputes only what m_changes marks and then clears it, so calling it before each draw
    // costs little when nothing changed.
    if (!m_changes)
        return;
    if (m_changes & KPaintChanged)
        {
        const HalvorineCore::Color c = m_paint.color;
        m_red = c.Red();
        m_green = c.Green();
        m_blue = c.Blue();
        // The glow bytes are premultiplied by the paint alpha, so a new alpha marks the glow as
        // changed. This block must run before the glow block for that to apply in the same call.
        if (c.Alpha() != m_paintAlpha)
            m_changes |= KGlowChanged;
        m_paintAlpha = c.Alpha();
        m_premultipliedRed = uint8_t(Premultiply(m_red, m_paintAlpha));
        m_premultipliedGreen = uint8_t(Premultiply(m_green, m_paintAlpha));
        m_premultipliedBlue = uint8_t(Premultiply(m_blue, m_paintAlpha));
        // The word has alpha 255 whatever the paint alpha. It is used for writing only when the
        // paint alpha is 255, where premultiplied bytes equal straight ones: (x × 255 + 255) >> 8
        // is x.
        m_opaquePixel = Word(255, m_premultipliedBlue, m_premultipliedGreen, m_premultipliedRed);
        }
    if (m_changes & KGlowChanged)
        {
        // The glow colour's own alpha is not used: the paint's weights it.
        m_glowRed = m_glowColor.Red();
        m_glowGreen = m_glowColor.Green();
        m_glowBlue = m_glowColor.Blue();
        m_glowPremultipliedRed = uint8_t(Premultiply(m_glowRed, m_paintAlpha));
        m_glowPremultipliedGreen = uint8_t(Premultiply(m_glowGreen, m_paintAlpha));
        m_glowPremultipliedBlue = uint8_t(Premultiply(m_glowBlue, m_paintAlpha));
        // Only used while the paint is opaque, where these bytes are the glow colour's own, so
        // this then means a white glow colour.
        m_whiteGlow = m_glowPremultipliedRed == 255 && m_glowPremultipliedGreen == 255 && m_glowPremultipliedBlue == 255;
        m_glowPixel = Word(255, m_glowPremultipliedBlue, m_glowPremultipliedGreen, m_glowPremultipliedRed);
        }
    if (m_changes & KTextureMaskChanged)
        m_maskPixel = Word(HalvorineCore::Color(m_textureMask).PremultiplyAlpha());
    m_changes = 0;
    }

uint8_t* C32BitColorBitmapGraphicsContext::PixelAt(int32_t aX, int32_t aY) const
    {
    return m_bitmap->Data() + int64_t(aY) * m_bitmap->RowBytes() + 4 * int64_t(aX);
    }

// Unlike m_opaquePixel, this word carries the paint's real alpha, so it is the source for a
// translucent paint at full coverage.
uint32_t C32BitColorBitmapGraphicsContext::PaintPixel() const
    {
    return Word(m_paintAlpha, m_premultipliedBlue, m_premultipliedGreen, m_premultipliedRed);
    }

// For example, alpha 128 with red 200 gives a red byte of (200 × 128 + 255) >> 8 = 100.
uint32_t C32BitColorBitmapGraphicsContext::SourcePixel(uint32_t aAlpha, uint32_t aRed, uint32_t aGreen, uint32_t aBlue)
    {
    return Word(aAlpha, Premultiply(aBlue, aAlpha), Premultiply(aGreen, aAlpha), Premultiply(aRed, aAlpha));
    }

// Called only when m_paint.server is set.
uint32_t C32BitColorBitmapGraphicsContext::ServerPixel(int32_t aX, int32_t aY, uint32_t aAlpha) const
    {
    const uint32_t colour = Word(m_paint.server->Color(aX, aY));
    return aAlpha == 255 ? colour : Scale(colour, aAlpha);
    }

Result C32BitColorBitmapGraphicsContext::DrawShape(const MPath& aPath)
    {
    // Sync must run before the raster copies m_opaquePixel and the paint bytes. The fast raster is
    // used only for an opaque plain colour.
    Sync();
    const TPixels pixels { m_bitmap->Data(), m_bitmap->RowBytes(), &m_clip };
    TAntiAliasRender& rasteriser = m_engine->Rasteriser();
    if (m_paintAlpha == 255 && !m_paint.server)
        {
        TFast32BitRaster raster(pixels, m_opaquePixel);
        rasteriser.Render(aPath, raster);
        }
    else
        {
        T32BitRasterBase<TStandardBlender> raster(pixels, m_paintAlpha, m_red, m_green, m_blue, m_opaquePixel, m_paint.server.get());
        rasteriser.Render(aPath, raster);
        }
    return KErrorNone;
    }

void C32BitColorBitmapGraphicsContext::Clear()
    {
    // Zeroing every byte makes each pixel transparent black.
    if (m_bitmap->Data())
        std::memset(m_bitmap->Data(), 0, size_t(m_bitmap->ByteCount()));
    }

Result C32BitColorBitmapGraphicsContext::DrawRect(const Rect& aRect)
    {
    Rect r = aRect;
    r.Intersection(m_clip);
    // Clipping comes first, so a rectangle outside the clip returns before Sync.
    if (r.IsEmpty())
        return KErrorNone;
    Sync();
    const uint32_t paint = PaintPixel();
    for (int32_t y = r.min.y; y < r.max.y; y++)
        {
        uint8_t* p = PixelAt(r.min.x, y);
        if (m_paint.server)
            for (int32_t x = r.min.x; x < r.max.x; x++, p += 4)
                BlendInto(p, ServerPixel(x, y, m_paintAlpha));
        else if (m_paintAlpha == 255)
            Fill(p, m_opaquePixel, r.max.x - r.min.x);
        else
            for (int32_t x = r.min.x; x < r.max.x; x++, p += 4)
                BlendInto(p, paint);
        }
    return KErrorNone;
    }

void C32BitColorBitmapGraphicsContext::SetGlow(HalvorineCore::Color aColor, double aWidth, const Point2<double>& aOffset)
    {
    // Only the colour feeds cached values, so only it marks KGlowChanged. The width (held at 0 or
    // more) and the offset are read directly when a glow is drawn.
    if (aColor != m_glowColor)
        {
        m_glowColor = aColor;
        m_changes |= KGlowChanged;
        }
    m_glowWidth = std::max(aWidth, 0.0);
    m_glowOffset = aOffset;
    }

void C32BitColorBitmapGraphicsContext::GetGlow(HalvorineCore::Color& aColor, double& aWidth, Point2<double>& aOffset) const
    {
    aColor = m_glowColor;
    aWidth = m_glowWidth;
    aOffset = m_glowOffset;
    }

Result C32BitColorBitmapGraphicsContext::DrawBitmap(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    switch (aBitmap.Type())
        {
        case K1BitMonoBitmap:
            return Draw1BitMonoBitmap(aBitmap, aTopLeft);
        case K8BitMonoBitmap:
            return Draw8BitMonoBitmap(aBitmap, aTopLeft);
        case K24BitColorBitmap:
            return Draw24BitColorBitmap(aBitmap, aTopLeft);
        case K32BitColorBitmap:
            return Draw32BitColorBitmap(aBitmap, aTopLeft);
        case K8BitPaletteBitmap:
            return Draw8BitPaletteBitmap(aBitmap, aTopLeft);
        default:
            // Unlisted types throw rather than return an error.
            throw Result(KErrorUnimplemented);
        }
    }

template<class F> void C32BitColorBitmapGraphicsContext::ForEachPixel(const BitmapView& aBitmap, const Point& aTopLeft, F&& aDraw)
    {
    Detail::TBitmapPlacement place;
    // With no overlap with the clip, nothing is drawn and Sync is skipped. Otherwise place holds
    // the destination rectangle and the first source column.
    if (!Detail::PlaceBitmap(aBitmap, aTopLeft, m_clip, place))
        return;
    Sync();
    for (int32_t y = place.top; y < place.bottom; y++)
        {
        const uint8_t* row = Detail::PlacedRow(aBitmap, place, y);
        uint8_t* p = PixelAt(place.left, y);
        for (int32_t x = place.left, column = place.sourceX; x < place.right; x++, column++, p += 4)
            aDraw(row, column, p, x, y);
        }
    }

Result C32BitColorBitmapGraphicsContext::Draw1BitMonoBitmap(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    ForEachPixel(aBitmap, aTopLeft, [this](const uint8_t* aRow, int32_t aColumn, uint8_t* aPixel, int32_t aX, int32_t aY)
        {
        // Bits are read most significant first: column 10 is in byte 1 under mask 0x80 >> 2, which
        // is 0x20. A clear bit leaves the destination untouched.
        if (!(aRow[aColumn >> 3] & (0x80 >> (aColumn & 7))))
            return;
        if (m_paint.server)
            BlendInto(aPixel, ServerPixel(aX, aY, m_paintAlpha));
        else
            BlendInto(aPixel, m_paintAlpha == 255 ? m_opaquePixel : PaintPixel());
        });
    return KErrorNone;
    }

Result C32BitColorBitmapGraphicsContext::Draw8BitMonoBitmap(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    Detail::TBitmapPlacement place;
    // Tested before the glow, so a bitmap with nothing inside the clip draws no glow either.
    if (!Detail::PlaceBitmap(aBitmap, aTopLeft, m_clip, place))
        return KErrorNone;
    Sync();
    const bool opaque = m_paintAlpha == 255 && !m_paint.server;
    // The glow is drawn first, and only under an opaque plain paint with a glow colour value that
    // is not 0, so the letters land on top of it.
    if (opaque && m_glowColor.Value())
        Draw8BitMonoGlow(aBitmap, aTopLeft);
    ForEachPixel(aBitmap, aTopLeft, [this, opaque](const uint8_t* aRow, int32_t aColumn, uint8_t* aPixel, int32_t aX, int32_t aY)
        {
        const uint32_t coverage = aRow[aColumn];
        if (!coverage)
            return;
        // Without a server, a translucent paint weights the coverage by its alpha. That product is
        // 0 only for paint alpha 0, and such pixels are skipped.
        if (m_paint.server)
            BlendInto(aPixel, ServerPixel(aX, aY, m_paintAlpha == 255 ? coverage : Premultiply(m_paintAlpha, coverage)));
        else if (opaque)
            {
            // Partial coverage under an opaque paint premultiplies the straight paint bytes by the
            // coverage alone.
            if (coverage == 255)
                Store(aPixel, m_opaquePixel);
            else
                BlendInto(aPixel, SourcePixel(coverage, m_red, m_green, m_blue));
            }
        else if (coverage == 255)
            BlendInto(aPixel, PaintPixel());
        else if (const uint32_t alpha = Premultiply(m_paintAlpha, coverage))
            BlendInto(aPixel, SourcePixel(alpha, m_red, m_green, m_blue));
        });
    return KErrorNone;
    }

Result C32BitColorBitmapGraphicsContext::Draw8BitMonoGlow(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    const HalvorineCore::Bitmap blurred = aBitmap.Blur(false, m_glowWidth);
    // The blur widens the bitmap by its kernel's radius on every side: the glow width rounded up,
    // but never below 1 or above the largest kernel.
    const int64_t margin = (int64_t(blurred.Width()) - aBitmap.Width()) / 2;
    // The wider blurred image is centred by moving it up and left by the margin, then shifted by
    // the offset rounded to whole pixels. For example, width 20 blurred to 26 gives a margin of 3,
    // so top-left (100, 50) with offset (1.4, −0.6) draws at (98, 46).
    const Point at(SaturatedRound(double(aTopLeft.x) + std::round(m_glowOffset.x) - double(margin)),
                   SaturatedRound(double(aTopLeft.y) + std::round(m_glowOffset.y) - double(margin)));
    ForEachPixel(blurred, at, [this](const uint8_t* aRow, int32_t aColumn, uint8_t* aPixel, int32_t, int32_t)
        {
        // Pixels already in the paint (the letters of an earlier label) keep it.
        const uint32_t u = aRow[aColumn];
        if (!u || Load(aPixel) == m_opaquePixel)
            return;
        // The paint alpha is 255 here, so the glow bytes are the colour's own. Full coverage
        // stores the glow word, white at coverage u is u in every byte, and any other colour is
        // premultiplied by u.
        if (u == 255)
            Store(aPixel, m_glowPixel);
        else if (m_whiteGlow)
            BlendInto(aPixel, Word(u, u, u, u));
        else
            BlendInto(aPixel, SourcePixel(u, m_glowPremultipliedRed, m_glowPremultipliedGreen, m_glowPremultipliedBlue));
        });
    return KErrorNone;
    }

Result C32BitColorBitmapGraphicsContext::Draw24BitColorBitmap(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    ForEachPixel(aBitmap, aTopLeft, [this](const uint8_t* aRow, int32_t aColumn, uint8_t* aPixel, int32_t, int32_t)
        {
        const uint8_t* s = aRow + 3 * int64_t(aColumn);
        // The three source bytes fill the blue, green and red places of the word in that order,
        // under alpha 255. A translucent paint scales the whole word.
        const uint32_t pixel = Word(255, s[0], s[1], s[2]);
        if (m_paintAlpha == 255)
            Store(aPixel, pixel);
        else
            BlendInto(aPixel, Scale(pixel, m_paintAlpha));
        });
    return KErrorNone;
    }

Result C32BitColorBitmapGraphicsContext::Draw32BitColorBitmap(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    Detail::TBitmapPlacement place;
    if (!Detail::PlaceBitmap(aBitmap, aTopLeft, m_clip, place))
        return KErrorNone;
    Sync();
    const int32_t width = place.right - place.left;
    for (int32_t y = place.top; y < place.bottom; y++)
        {
        const uint8_t* source = Detail::PlacedRow(aBitmap, place, y) + 4 * int64_t(place.sourceX);
        uint8_t* p = PixelAt(place.left, y);
        for (int32_t i = 0; i < width; i++)
            {
            // A layer of labels drawn over the map is mostly empty: its empty pixels go eight at a time.
            if (!(i & 7) && width - i >= 8 && EightTransparent(source + 4 * int64_t(i)))
                {
                // Adding 7 here and 1 in the loop steps past the group. Groups start only at
                // multiples of 8 with eight pixels left, so width 20 can skip at 0 and 8, while 16
                // to 19 are checked one by one.
                i += 7;
                continue;
                }
            const uint32_t pixel = Load(source + 4 * int64_t(i));
            const uint32_t alpha = Alpha(pixel);
            // An opaque pixel weighted by alpha 0 would only empty empty pixels.
            if (!alpha || (alpha == 255 && !m_paintAlpha))
                continue;
            // Scaling every byte of the premultiplied source keeps it premultiplied.
            BlendInto(p + 4 * int64_t(i), m_paintAlpha == 255 ? pixel : Scale(pixel, m_paintAlpha));
            }
        }
    return KErrorNone;
    }

Result C32BitColorBitmapGraphicsContext::Draw8BitPaletteBitmap(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    const Palette* palette = aBitmap.Palette().get();
    // Without a palette there are no entries, so any index other than 0 throws KErrorCorrupt.
    const size_t entries = palette ? palette->size() : 0;
    // The paint is not used here: entries blend at their own alpha.
    ForEachPixel(aBitmap, aTopLeft, [palette, entries](const uint8_t* aRow, int32_t aColumn, uint8_t* aPixel, int32_t, int32_t)
        {
        const uint8_t index = aRow[aColumn];
        // Checked before the bounds, so index 0 never draws and never throws.
        if (!index)
            return;
        if (index >= entries)
            throw Result(KErrorCorrupt);
        // Palettes hold premultiplied colours, as every reader and the palette reduction make them.
        const HalvorineCore::Color entry = (*palette)[index];
        if (entry.Alpha())
            BlendInto(aPixel, Word(entry));
        });
    return KErrorNone;
    }

Result C32BitColorBitmapGraphicsContext::DrawBitmapMonochrome(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    // Only 32-bit bitmaps are tinted.
    if (aBitmap.Type() != K32BitColorBitmap)
        return DrawBitmap(aBitmap, aTopLeft);
    ForEachPixel(aBitmap, aTopLeft, [this](const uint8_t* aRow, int32_t aColumn, uint8_t* aPixel, int32_t, int32_t)
        {
        const uint8_t* s = aRow + 4 * int64_t(aColumn);
        const uint32_t t = s[0];
        const uint32_t alpha = m_paintAlpha == 255 ? t : Premultiply(m_paintAlpha, t);
        // Byte 0 is the source alpha. Skipping alpha 0 also keeps StraightLuminance from dividing
        // by zero.
        if (!t || !alpha)
            return;
        // The paint moved toward white by the pixel's luminance: black keeps it, white is white.
        const uint32_t luminance = StraightLuminance(s[3], s[2], s[1], t);
        // Each channel moves from the paint byte toward 255 by the luminance. Paint red 100 with
        // luminance 128 gives 100 + ((128 × 155 + 255) >> 8) = 178; luminance 0 keeps 100, and 255
        // gives 255.
        const uint32_t red = m_red + Premultiply(luminance, 255 - m_red);
        const uint32_t green = m_green + Premultiply(luminance, 255 - m_green);
        const uint32_t blue = m_blue + Premultiply(luminance, 255 - m_blue);
        // The tinted colour is straight, so below alpha 255 SourcePixel premultiplies it before
        // blending.
        if (alpha == 255)
            Store(aPixel, Word(255, blue, green, red));
        else
            BlendInto(aPixel, SourcePixel(alpha, red, green, blue));
        });
    return KErrorNone;
    }

} // namespace HalvorineCore
