// Textures in the 32-bit colour context: 8-bit images drawn through an affine transform, as coverage
// of the paint colour or as indexes into a ramp of colours.

#include "graphics/context/color_bitmap_context.h"

#include <array>

#include "geometry/affine_transform.h"
#include "graphics/context/detail/pixel32.h"
#include "graphics/context/detail/texture_mapping.h"
#include "graphics/context/texture.h"
#include "graphics/paint/bitmap.h"

namespace HalvorineCore {

using namespace Pixel32;

namespace {

/**
What a sampled value does to a pixel, looked up by value: 0 leaves the pixel alone; otherwise the
low 32 bits are the source pixel to blend, KDraw is set, and KCorrupt marks an index that the
palette does not reach.
*/
using TValueTable = std::array<uint64_t, 256>;
constexpr uint64_t KDraw = uint64_t(1) << 32;
constexpr uint64_t KCorrupt = uint64_t(1) << 33;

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

/** Draws a looked-up source: the table decides everything, per value. */
struct TTableWriter
    {
    const TValueTable& table;

    void operator()(uint8_t* aPixel, uint64_t aValue) const
        {
        const uint64_t entry = table[aValue >> 32];
        if (!entry)
            return;
        if (entry & KCorrupt)
            throw Result(10);
        Store(aPixel, Over(uint32_t(entry), Load(aPixel)));
        }
    };

/**
Draws an interpolated ramp index: the colour moves from its entry toward the next by the index's
fraction, and is weighted by the paint alpha.
*/
struct TRampWriter
    {
    const HalvorineCore::Color* ramp;
    uint32_t paintAlpha;

    void operator()(uint8_t* aPixel, uint64_t aValue) const
        {
        const uint64_t index = aValue >> 32;
        if (!index)
            return;
        HalvorineCore::Color colour = ramp[index];
        if (index < 255 && ramp[index + 1] != colour)
            colour.Blend(ramp[index + 1], int(((aValue & 0xFFFFFFFF) * 255) >> 32));
        if (!colour.Alpha())
            return;
        const uint32_t source = paintAlpha == 255 ? Word(colour) : Scale(Word(colour), paintAlpha);
        Store(aPixel, Over(source, Load(aPixel)));
        }
    };

/**
Visits every destination pixel of the mapping's box whose sample falls inside the image, except
those holding the mask pixel when KMask is set, and hands each its sampled value.
*/
template<bool KMask, class TSampler, class TWriter>
void MapPixels(const TTextureMapping& aMapping, const TImage& aImage, uint8_t* aPixels, int64_t aRowBytes, uint32_t aMask,
               const TWriter& aWriter)
    {
    const int64_t du = aMapping.StepU();
    const int64_t dv = aMapping.StepV();
    const Rect& box = aMapping.Box();
    for (int32_t y = box.min.y; y < box.max.y; y++)
        {
        TTextureMapping::TRowSpan span;
        if (!aMapping.Row(y, span))
            continue;
        uint8_t* p = aPixels + y * aRowBytes + 4 * int64_t(span.x);
        int64_t u = span.u;
        int64_t v = span.v;
        for (int32_t i = 0; i < span.count; i++, p += 4, u += du, v += dv)
            {
            if (KMask && Load(p) == aMask)
                continue;
            aWriter(p, TSampler::Sample(aImage, u, v));
            }
        }
    }

/** MapPixels with the sampler chosen by enlargement and the mask by whether there is one. */
template<class TWriter>
void MapPixels(const TTextureMapping& aMapping, bool aBilinear, const BitmapView& aImage, HalvorineCore::Bitmap& aDestination,
               uint32_t aMask, const TWriter& aWriter)
    {
    const TImage image { aImage.Data(), aImage.RowBytes(), aImage.Width() - 1, aImage.Height() - 1 };
    uint8_t* pixels = aDestination.Data();
    const int64_t rowBytes = aDestination.RowBytes();
    // A transparent mask colour protects nothing: it would protect every pixel of an empty bitmap.
    if (aMask)
        {
        if (aBilinear)
            MapPixels<true, TBilinearSampler>(aMapping, image, pixels, rowBytes, aMask, aWriter);
        else
            MapPixels<true, TNearestSampler>(aMapping, image, pixels, rowBytes, aMask, aWriter);
        }
    else if (aBilinear)
        MapPixels<false, TBilinearSampler>(aMapping, image, pixels, rowBytes, aMask, aWriter);
    else
        MapPixels<false, TNearestSampler>(aMapping, image, pixels, rowBytes, aMask, aWriter);
    }

AffineTransform FullTransform(const Point2<double>& aPosition, const AffineTransform& aTransform)
    {
    AffineTransform full = aTransform;
    full.tx += aPosition.x;
    full.ty += aPosition.y;
    return full;
    }

bool HasPixels(const BitmapView& aImage)
    {
    return aImage.Width() > 0 && aImage.Height() > 0 && aImage.Data();
    }

} // namespace

Result C32BitColorBitmapGraphicsContext::DrawTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform)
    {
    if (aTexture.IsEmpty())
        return 0;
    const BitmapView* image = aTexture.Bitmap();
    if (!image)
        throw Result(7);
    if (!m_paint.server && !image->Palette())
        return DrawBitmapTexture(*image, aPosition, aTransform);
    return DrawBitmapTextureUsingRamp(*image, aPosition, aTransform);
    }

Result C32BitColorBitmapGraphicsContext::DrawBitmapTexture(const BitmapView& aImage, const Point2<double>& aPosition, const AffineTransform& aTransform)
    {
    if (aImage.Type() != K8BitMonoBitmap)
        throw Result(7);
    if (!HasPixels(aImage))
        return 0;
    const TTextureMapping mapping(aImage.Width(), aImage.Height(), FullTransform(aPosition, aTransform), m_clip);
    if (mapping.Box().IsEmpty())
        return 0;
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
    MapPixels(mapping, mapping.Enlarged(), aImage, *m_bitmap, m_maskPixel, TTableWriter { table });
    return 0;
    }

Result C32BitColorBitmapGraphicsContext::DrawBitmapTextureUsingRamp(const BitmapView& aImage, const Point2<double>& aPosition, const AffineTransform& aTransform)
    {
    const Palette* palette = aImage.Palette().get();
    const HalvorineCore::Color* ramp = palette ? palette->data() : m_paint.server ? m_paint.server->Ramp() : nullptr;
    if (!palette && !ramp)
        throw Result(7);
    if (BitsPerPixel(aImage.Type()) != 8)
        throw Result(7);
    if (!HasPixels(aImage))
        return 0;
    const TTextureMapping mapping(aImage.Width(), aImage.Height(), FullTransform(aPosition, aTransform), m_clip);
    if (mapping.Box().IsEmpty())
        return 0;
    Sync();

    // Indexes between two entries of a server's ramp are worth interpolating; those of a palette
    // are not.
    if (!palette && mapping.Enlarged())
        {
        MapPixels(mapping, true, aImage, *m_bitmap, m_maskPixel, TRampWriter { ramp, m_paintAlpha });
        return 0;
        }
    const size_t entries = palette ? palette->size() : 256;
    TValueTable table {};
    for (uint32_t i = 1; i < 256; i++)
        {
        if (i >= entries)
            table[i] = KDraw | KCorrupt;
        else if (ramp[i].Alpha())
            table[i] = KDraw | (m_paintAlpha == 255 ? Word(ramp[i]) : Scale(Word(ramp[i]), m_paintAlpha));
        }
    MapPixels(mapping, false, aImage, *m_bitmap, m_maskPixel, TTableWriter { table });
    return 0;
    }

} // namespace HalvorineCore
