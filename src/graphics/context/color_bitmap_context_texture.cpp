// Textures in the 32-bit colour context: 8-bit images drawn through an affine transform, as coverage
// of the paint colour or as indexes into a ramp of colours.

#include "graphics/context/color_bitmap_context.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

#include "geometry/affine_transform.h"
#include "graphics/context/detail/pixel32.h"
#include "graphics/context/detail/texture_mapping.h"
#include "graphics/context/texture.h"
#include "graphics/paint/bitmap.h"

namespace HalvorineCore {

using namespace Pixel32;

namespace {

/**
What a sampled value does to a pixel, looked up by value: the low 32 bits are the source pixel, the
high 32 bits KDraw to blend it or 0 to leave the pixel alone, or KCorrupt for an index that the
palette does not reach.
*/
using TValueTable = std::array<uint64_t, 256>;
constexpr uint64_t KDraw = uint64_t(0xFFFFFFFF) << 32;
constexpr uint64_t KCorrupt = uint64_t(1) << 32;

/** The image sampled, and its last column and row. */
struct TImage
    {
    const uint8_t* data;
    int64_t rowBytes;
    int32_t lastX;
    int32_t lastY;
    };

/** The byte at the position's pixel, as a value with 32 fraction bits. */
struct TNearestSampler
    {
    static uint64_t Sample(const TImage& aImage, int64_t aU, int64_t aV) noexcept
        {
        constexpr int KShift = TTextureMapping::KFractionBits;
        return uint64_t(aImage.data[(aV >> KShift) * aImage.rowBytes + (aU >> KShift)]) << 32;
        }
    };

/**
The four bytes round the position weighted by its fractions (16 bits each), as a value with 32
fraction bits. Beyond the last column or row the neighbour is the pixel itself.
*/
struct TBilinearSampler
    {
    static uint64_t Sample(const TImage& aImage, int64_t aU, int64_t aV) noexcept
        {
        constexpr int KShift = TTextureMapping::KFractionBits;
        const int64_t x = aU >> KShift;
        const int64_t y = aV >> KShift;
        const uint64_t fx = uint64_t(aU >> (KShift - 16)) & 0xFFFF;
        const uint64_t fy = uint64_t(aV >> (KShift - 16)) & 0xFFFF;
        const uint8_t* p = aImage.data + y * aImage.rowBytes + x;
        const int64_t right = x < aImage.lastX ? 1 : 0;
        const int64_t down = y < aImage.lastY ? aImage.rowBytes : 0;
        const uint64_t top = p[0] * (65536 - fx) + p[right] * fx;
        const uint64_t bottom = p[down] * (65536 - fx) + p[down + right] * fx;
        return top * (65536 - fy) + bottom * fy;
        }
    };

/** A source pixel, and all ones to blend it or 0 to leave the destination alone. */
struct TSource
    {
    uint32_t pixel;
    uint32_t draw;
    };

/** Looks the sampled value up; KChecked for tables that may hold indexes beyond a palette. */
template<bool KChecked> struct TTableSource
    {
    const uint64_t* table;

    TSource operator()(uint64_t aValue) const
        {
        const uint64_t entry = table[aValue >> 32];
        if (KChecked && entry >> 32 == KCorrupt >> 32)
            throw Result(KErrorCorrupt);
        return TSource { uint32_t(entry), uint32_t(entry >> 32) };
        }
    };

/**
An interpolated index into a server's ramp: the colour moves from its entry toward the next by the
index's fraction, and is weighted by the paint alpha.
*/
struct TRampSource
    {
    const HalvorineCore::Color* ramp;
    uint32_t paintAlpha;

    TSource operator()(uint64_t aValue) const
        {
        const uint64_t index = aValue >> 32;
        if (!index)
            return TSource { 0, 0 };
        HalvorineCore::Color colour = ramp[index];
        if (index < 255 && ramp[index + 1] != colour)
            colour.Blend(ramp[index + 1], int(((aValue & 0xFFFFFFFF) * 255) >> 32));
        if (!colour.Alpha())
            return TSource { 0, 0 };
        return TSource { paintAlpha == 255 ? Word(colour) : Scale(Word(colour), paintAlpha), 0xFFFFFFFF };
        }
    };

// Source-over of four pixels at once, lane by lane exactly as Pixel32::Over, in the vector types
// of GCC and Clang (SSE2 on x86-64, NEON on ARM).
using TVector32 = uint32_t __attribute__((vector_size(16)));
using TVector16 = uint16_t __attribute__((vector_size(16)));
using TVector8 = uint8_t __attribute__((vector_size(16)));
constexpr int KBlock = 4;
/** Where the alpha byte, first in memory, lies in a pixel word. */
constexpr int KAlphaShift = std::endian::native == std::endian::little ? 0 : 24;

inline TVector32 LoadBlock(const void* aFrom) noexcept
    {
    TVector32 v;
    std::memcpy(&v, aFrom, sizeof v);
    return v;
    }

/**
Blends aCount sources into the pixels from aPixel on, where the draw word is all ones and the
pixel is not the mask pixel (when KMask).
*/
template<bool KMask>
void BlendRun(uint8_t* aPixel, const uint32_t* aSources, const uint32_t* aDraws, int32_t aCount, uint32_t aMask) noexcept
    {
    int32_t i = 0;
    for (; i + KBlock <= aCount; i += KBlock, aPixel += 4 * KBlock)
        {
        uint64_t anyDraw[2];
        std::memcpy(anyDraw, aDraws + i, sizeof anyDraw);
        if (!(anyDraw[0] | anyDraw[1]))
            continue;
        const TVector32 draw = LoadBlock(aDraws + i);
        const TVector32 s = LoadBlock(aSources + i);
        const TVector32 d = LoadBlock(aPixel);
        const TVector32 sourceAlpha = (s >> KAlphaShift) & 0xFF;
        // d × (255 − sA) rounded, each byte in a 16-bit lane of its own: even bytes, then odd ones.
        const TVector32 keep = 255 - sourceAlpha;
        const TVector16 factor = TVector16(keep | keep << 16);
        const TVector32 even = TVector32((TVector16(d & 0x00FF00FF) * factor + 0xFF) >> 8);
        const TVector32 odd = TVector32(TVector16((d >> 8) & 0x00FF00FF) * factor + 0xFF) & 0xFF00FF00;
        const TVector32 blended = TVector32(TVector8(s) + TVector8(even | odd));
        const TVector32 whole = TVector32((sourceAlpha == 255) | (((d >> KAlphaShift) & 0xFF) == 0));
        TVector32 out = (whole & s) | (~whole & blended);
        TVector32 leave = ~draw;
        if (KMask)
            leave |= TVector32(d == aMask);
        out = (leave & d) | (~leave & out);
        std::memcpy(aPixel, &out, sizeof out);
        }
    for (; i < aCount; i++, aPixel += 4)
        if (aDraws[i] && !(KMask && Load(aPixel) == aMask))
            Store(aPixel, Over(aSources[i], Load(aPixel)));
    }

/**
Visits every destination pixel of the mapping's box whose sample falls inside the image and blends
into it what aSource makes of the sample, except into pixels holding the mask pixel when KMask is
set. Samples are taken a stretch of up to KStretch pixels at a time and then blended together.

A reduced image is drawn in tiles of KStretch × KStretch pixels: its samples lie far apart, and
when it is turned a row of the destination reads it along a line across its rows, so tiles keep the
lines that neighbouring rows read in the cache. An enlarged image is small beside what it covers,
and rows are drawn whole, which streams the destination better.
*/
template<bool KMask, class TSampler, class TSourceFunction>
void MapPixels(const TTextureMapping& aMapping, const TImage& aImage, uint8_t* aPixels, int64_t aRowBytes, uint32_t aMask,
               const TSourceFunction& aSource)
    {
    constexpr int32_t KStretch = 64;
    TTextureMapping::TRowSpan spans[KStretch];
    alignas(16) uint32_t sources[KStretch];
    alignas(16) uint32_t draws[KStretch];
    const int64_t du = aMapping.StepU();
    const int64_t dv = aMapping.StepV();
    const Rect& box = aMapping.Box();
    const int32_t tileWidth = aMapping.Enlarged() ? INT32_MAX : KStretch;
    for (int32_t top = box.min.y; top < box.max.y; top += KStretch)
        {
        const int32_t rows = int32_t(std::min<int64_t>(KStretch, int64_t(box.max.y) - top));
        int32_t left = box.max.x;
        int32_t right = box.min.x;
        for (int32_t r = 0; r < rows; r++)
            {
            if (!aMapping.Row(top + r, spans[r]))
                spans[r].count = 0;
            else
                {
                left = std::min(left, spans[r].x);
                right = std::max(right, spans[r].x + spans[r].count);
                }
            }
        for (int32_t tileLeft = left; tileLeft < right; tileLeft += std::min(tileWidth, right - tileLeft))
            {
            const int32_t tileRight = tileLeft + std::min(tileWidth, right - tileLeft);
            for (int32_t r = 0; r < rows; r++)
                {
                const TTextureMapping::TRowSpan& span = spans[r];
                int32_t from = std::max(span.x, tileLeft);
                const int32_t to = std::min(span.x + span.count, tileRight);
                if (from >= to)
                    continue;
                int64_t u = span.u + (from - span.x) * du;
                int64_t v = span.v + (from - span.x) * dv;
                uint8_t* p = aPixels + (top + r) * aRowBytes + 4 * int64_t(from);
                for (; from < to; from += KStretch, p += 4 * KStretch)
                    {
                    const int32_t count = std::min(to - from, KStretch);
                    for (int32_t i = 0; i < count; i++, u += du, v += dv)
                        {
                        const TSource source = aSource(TSampler::Sample(aImage, u, v));
                        sources[i] = source.pixel;
                        draws[i] = source.draw;
                        }
                    BlendRun<KMask>(p, sources, draws, count, aMask);
                    }
                }
            }
        }
    }

/** MapPixels with the sampler chosen by enlargement and the mask by whether there is one. */
template<class TSourceFunction>
void MapPixels(const TTextureMapping& aMapping, bool aBilinear, const BitmapView& aImage, HalvorineCore::Bitmap& aDestination,
               uint32_t aMask, const TSourceFunction& aSource)
    {
    const TImage image { aImage.Data(), aImage.RowBytes(), aImage.Width() - 1, aImage.Height() - 1 };
    uint8_t* pixels = aDestination.Data();
    const int64_t rowBytes = aDestination.RowBytes();
    // A transparent mask colour protects nothing: it would protect every pixel of an empty bitmap.
    if (aMask)
        {
        if (aBilinear)
            MapPixels<true, TBilinearSampler>(aMapping, image, pixels, rowBytes, aMask, aSource);
        else
            MapPixels<true, TNearestSampler>(aMapping, image, pixels, rowBytes, aMask, aSource);
        }
    else if (aBilinear)
        MapPixels<false, TBilinearSampler>(aMapping, image, pixels, rowBytes, aMask, aSource);
    else
        MapPixels<false, TNearestSampler>(aMapping, image, pixels, rowBytes, aMask, aSource);
    }

/**
The mapping of an image under the transform, its translation moved by the position; nothing when
the image has no pixels or no pixel of the clip is near it.
*/
std::optional<TTextureMapping> Mapping(const BitmapView& aImage, const Point2<double>& aPosition, const AffineTransform& aTransform,
                                       const Rect& aClip)
    {
    if (aImage.Width() <= 0 || aImage.Height() <= 0 || !aImage.Data())
        return std::nullopt;
    AffineTransform full = aTransform;
    full.tx += aPosition.x;
    full.ty += aPosition.y;
    std::optional<TTextureMapping> mapping(std::in_place, aImage.Width(), aImage.Height(), full, aClip);
    if (mapping->Box().IsEmpty())
        return std::nullopt;
    return mapping;
    }

} // namespace

Result C32BitColorBitmapGraphicsContext::DrawTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform)
    {
    if (aTexture.IsEmpty())
        return KErrorNone;
    const BitmapView* image = aTexture.Bitmap();
    if (!image)
        throw Result(KErrorUnimplemented);
    if (!m_paint.server && !image->Palette())
        return DrawBitmapTexture(*image, aPosition, aTransform);
    return DrawBitmapTextureUsingRamp(*image, aPosition, aTransform);
    }

Result C32BitColorBitmapGraphicsContext::DrawBitmapTexture(const BitmapView& aImage, const Point2<double>& aPosition, const AffineTransform& aTransform)
    {
    if (aImage.Type() != K8BitMonoBitmap)
        throw Result(KErrorUnimplemented);
    const std::optional<TTextureMapping> mapping = Mapping(aImage, aPosition, aTransform, m_clip);
    if (!mapping)
        return KErrorNone;
    Sync();

    // The source for each coverage: the paint colour at the coverage, or at the paint alpha
    // weighted by it, nothing where that is 0.
    TValueTable table {};
    for (uint32_t v = 1; v < 256; v++)
        {
        const uint32_t alpha = Premultiply(m_paintAlpha, v);
        if (v == 255)
            table[v] = KDraw | (m_paintAlpha == 255 ? m_opaquePixel : PaintPixel());
        else if (alpha)
            table[v] = KDraw | SourcePixel(alpha, m_red, m_green, m_blue);
        }
    MapPixels(*mapping, mapping->Enlarged(), aImage, *m_bitmap, m_maskPixel, TTableSource<false> { table.data() });
    return KErrorNone;
    }

Result C32BitColorBitmapGraphicsContext::DrawBitmapTextureUsingRamp(const BitmapView& aImage, const Point2<double>& aPosition, const AffineTransform& aTransform)
    {
    const Palette* palette = aImage.Palette().get();
    const HalvorineCore::Color* ramp = palette ? palette->data() : m_paint.server ? m_paint.server->Ramp() : nullptr;
    if (!palette && !ramp)
        throw Result(KErrorUnimplemented);
    if (BitsPerPixel(aImage.Type()) != 8)
        throw Result(KErrorUnimplemented);
    const std::optional<TTextureMapping> mapping = Mapping(aImage, aPosition, aTransform, m_clip);
    if (!mapping)
        return KErrorNone;
    Sync();

    // Indexes between two entries of a server's ramp are worth interpolating; those of a palette
    // are not.
    if (!palette && mapping->Enlarged())
        {
        MapPixels(*mapping, true, aImage, *m_bitmap, m_maskPixel, TRampSource { ramp, m_paintAlpha });
        return KErrorNone;
        }
    const size_t entries = palette ? palette->size() : 256;
    TValueTable table {};
    for (uint32_t i = 1; i < 256; i++)
        {
        if (i >= entries)
            table[i] = KCorrupt;
        else if (ramp[i].Alpha())
            table[i] = KDraw | (m_paintAlpha == 255 ? Word(ramp[i]) : Scale(Word(ramp[i]), m_paintAlpha));
        }
    if (entries < 256)
        MapPixels(*mapping, false, aImage, *m_bitmap, m_maskPixel, TTableSource<true> { table.data() });
    else
        MapPixels(*mapping, false, aImage, *m_bitmap, m_maskPixel, TTableSource<false> { table.data() });
    return KErrorNone;
    }

} // namespace HalvorineCore
