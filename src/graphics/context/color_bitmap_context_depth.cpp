// The label depth tests and marks of the 32-bit colour context. A pixel's alpha byte (the first in
// memory) tells whether something is drawn there; where nothing is, its red byte (the last) holds
// the depth of a reservation, 0 for none.

#include "graphics/context/color_bitmap_context.h"

#include <algorithm>

#include "geometry/affine_transform.h"
#include "geometry/path.h"
#include "graphics/context/detail/pixel32.h"
#include "graphics/context/rasteriser.h"
#include "graphics/context/texture.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"

namespace HalvorineCore {

namespace {

constexpr int KAlphaByte = 0;
constexpr int KRedByte = 3;

/** Drawn, or reserved at aZ or deeper. */
inline bool OccupiedAtDepth(const uint8_t* aPixel, unsigned aZ) noexcept
    {
    return aPixel[KAlphaByte] != 0 || aPixel[KRedByte] >= aZ;
    }

/** Drawn, or reserved at any depth. */
inline bool Occupied(const uint8_t* aPixel) noexcept
    {
    return Pixel32::Load(aPixel) != 0;
    }

/** Reserves an undrawn pixel at aZ unless it is reserved deeper already. */
inline void Reserve(uint8_t* aPixel, uint8_t aZ) noexcept
    {
    if (aPixel[KAlphaByte] == 0 && aPixel[KRedByte] < aZ)
        aPixel[KRedByte] = aZ;
    }

/** What the depth rasters look at: the label bitmap's pixels, the clip, and a depth. */
class TDepthRasterBase: public MRaster
    {
    public:
    TDepthRasterBase(Bitmap& aBitmap, const Rect& aClip, unsigned aZ):
        m_data(aBitmap.Data()), m_rowBytes(aBitmap.RowBytes()), m_clip(aClip), m_z(aZ)
        {
        }

    Rect Clip() const override { return m_clip; }

    protected:
    uint8_t* At(int32_t aX, int32_t aY) const { return m_data + int64_t(aY) * m_rowBytes + 4 * int64_t(aX); }

    uint8_t* m_data;
    int32_t m_rowBytes;
    const Rect& m_clip;
    unsigned m_z;
    };

/** Looks for an occupied pixel under any span, whatever its coverage, and stops looking once it has one. */
class T32BitTestZRaster final: public TDepthRasterBase
    {
    public:
    using TDepthRasterBase::TDepthRasterBase;

    void DrawSpan(int aY, int aCount, const TRasterSpan* aSpans) override
        {
        for (const TRasterSpan* span = aSpans; span < aSpans + aCount && !found; span++)
            {
            const uint8_t* p = At(span->x, aY);
            for (int32_t i = 0; i < span->length; i++, p += 4)
                if (OccupiedAtDepth(p, m_z))
                    {
                    found = 1;
                    return;
                    }
            }
        }

    int32_t found = 0;
    };

/** Reserves every pixel under any span, whatever its coverage. */
class T32BitZRaster final: public TDepthRasterBase
    {
    public:
    using TDepthRasterBase::TDepthRasterBase;

    void DrawSpan(int aY, int aCount, const TRasterSpan* aSpans) override
        {
        for (const TRasterSpan* span = aSpans; span < aSpans + aCount; span++)
            {
            uint8_t* p = At(span->x, aY);
            for (int32_t i = 0; i < span->length; i++, p += 4)
                Reserve(p, uint8_t(m_z));
            }
        }
    };

/** Corners of a quadrilateral, in pixels, held where 64ths of them still fit 32 bits. */
int32_t In64ths(int32_t aPixels)
    {
    constexpr int32_t KLimit = INT32_MAX / 64;
    return std::clamp(aPixels, -KLimit, KLimit) * 64;
    }

} // namespace

int C32BitColorBitmapGraphicsContext::TestBitmap(const BitmapView& aBitmap, const Point& aTopLeft, bool aClip)
    {
    Rect r(aTopLeft.x, aTopLeft.y,
           int32_t(std::min<int64_t>(int64_t(aTopLeft.x) + std::max(aBitmap.Width(), 0), INT32_MAX)),
           int32_t(std::min<int64_t>(int64_t(aTopLeft.y) + std::max(aBitmap.Height(), 0), INT32_MAX)));
    if (r.min.x < m_bounds.min.x || r.min.y < m_bounds.min.y || r.max.x > m_bounds.max.x || r.max.y > m_bounds.max.y)
        {
        if (!aClip)
            return KOutside;
        r.Intersection(m_bounds);
        }

    // Whether the bitmap's pixel in aRow at aColumn is set.
    bool (*isSet)(const uint8_t* aRow, int32_t aColumn) = nullptr;
    switch (aBitmap.Type())
        {
        case K1BitMonoBitmap:
            isSet = [](const uint8_t* aRow, int32_t aColumn) { return (aRow[aColumn >> 3] & (0x80 >> (aColumn & 7))) != 0; };
            break;
        case K8BitMonoBitmap:
        case K8BitPaletteBitmap:
            isSet = [](const uint8_t* aRow, int32_t aColumn) { return aRow[aColumn] != 0; };
            break;
        case K24BitColorBitmap:
            // Every pixel of a 24-bit bitmap is opaque.
            isSet = [](const uint8_t*, int32_t) { return true; };
            break;
        case K32BitColorBitmap:
            isSet = [](const uint8_t* aRow, int32_t aColumn) { return Pixel32::Load(aRow + 4 * int64_t(aColumn)) != 0; };
            break;
        default:
            throw Result(KErrorUnimplemented);
        }
    if (r.IsEmpty() || !aBitmap.Data())
        return KFree;

    for (int32_t y = r.min.y; y < r.max.y; y++)
        {
        const uint8_t* row = aBitmap.Data() + int64_t(y - aTopLeft.y) * aBitmap.RowBytes();
        const uint8_t* p = PixelAt(r.min.x, y);
        for (int32_t x = r.min.x; x < r.max.x; x++, p += 4)
            if (Occupied(p) && isSet(row, x - aTopLeft.x))
                return KOccupied;
        }
    return KFree;
    }

int C32BitColorBitmapGraphicsContext::TestTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform, bool aClip)
    {
    AffineTransform transform = aTransform;
    transform.tx += aPosition.x;
    transform.ty += aPosition.y;
    const Rect bounds = aTexture.Bounds();
    Point corners[4] = { bounds.min, Point(bounds.max.x, bounds.min.y), bounds.max, Point(bounds.min.x, bounds.max.y) };
    FixedSizeContour<4, true> quadrilateral;
    for (int i = 0; i < 4; i++)
        {
        Point& corner = corners[i];
        transform.Transform(corner);
        if (!aClip && (corner.x < 0 || corner.y < 0 || corner.x > m_bounds.max.x || corner.y > m_bounds.max.y))
            return KOutside;
        quadrilateral.m_points[i] = OutlinePoint(In64ths(corner.x), In64ths(corner.y));
        }
    // Depth 1: any reservation under the texture collides.
    return TestShapeZ(quadrilateral, 1);
    }

int C32BitColorBitmapGraphicsContext::TestRectZ(const Rect& aRect, bool aClip, unsigned aZ)
    {
    Rect r = aRect;
    if (aClip)
        r.Intersection(m_bounds);
    else if (r.min.x < m_bounds.min.x || r.min.y < m_bounds.min.y || r.max.x > m_bounds.max.x || r.max.y > m_bounds.max.y)
        return KOutside;
    const unsigned z = aZ & 0xFF;
    for (int32_t y = r.min.y; y < r.max.y; y++)
        {
        const uint8_t* p = PixelAt(r.min.x, y);
        for (int32_t x = r.min.x; x < r.max.x; x++, p += 4)
            if (OccupiedAtDepth(p, z))
                return KOccupied;
        }
    return KFree;
    }

int C32BitColorBitmapGraphicsContext::TestShapeZ(const MPath& aPath, unsigned aZ)
    {
    T32BitTestZRaster raster(*m_bitmap, m_clip, aZ);
    m_engine->Rasteriser().Render(aPath, raster);
    return raster.found;
    }

Result C32BitColorBitmapGraphicsContext::DrawRectZ(const Rect& aRect, unsigned aZ)
    {
    Rect r = aRect;
    r.Intersection(m_clip);
    for (int32_t y = r.min.y; y < r.max.y; y++)
        {
        uint8_t* p = PixelAt(r.min.x, y);
        for (int32_t x = r.min.x; x < r.max.x; x++, p += 4)
            Reserve(p, uint8_t(aZ));
        }
    return KErrorNone;
    }

Result C32BitColorBitmapGraphicsContext::DrawShapeZ(const MPath& aPath, unsigned aZ)
    {
    T32BitZRaster raster(*m_bitmap, m_clip, aZ & 0xFF);
    m_engine->Rasteriser().Render(aPath, raster);
    return KErrorNone;
    }

} // namespace HalvorineCore
