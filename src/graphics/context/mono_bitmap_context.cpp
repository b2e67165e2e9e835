/*
 * Draws into and tests an 8-bit grey bitmap that the context owns. Fills pass through the engine's
 * rasteriser into T8BitRaster, which blends each span by TGreyPaint's one rule; rectangles and
 * 1-bit and 8-bit bitmaps use that same rule. Tests compare bitmap bytes with a depth z: shape
 * tests stop at the first byte of at least z, while rectangle, point and bitmap tests look for a
 * byte above z. Z drawing writes z straight into the bytes under set source pixels. Every
 * paint-using method calls Sync first, so the cached grey and alpha follow the current paint.
 */
#include "graphics/context/mono_bitmap_context.h"

#include <algorithm>
#include <cstring>

#include "geometry/path.h"
#include "graphics/context/detail/bitmap_placement.h"
#include "graphics/context/rasteriser.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"

namespace HalvorineCore {

using Detail::PlaceBitmap;
using Detail::PlacedRow;
using Detail::TBitmapPlacement;

namespace {

/** The paint as the grey bytes take it. */
struct TGreyPaint
    {
    // Grey level and alpha as cached by Sync from the paint colour; when server is set, Cover
    // ignores both and asks the server per pixel.
    uint8_t grey;
    uint8_t alpha;
    const PaintServer* server;

    /**
    One byte under the paint at coverage c: a server's colour counts by its luminance at its own
    alpha weighted by c; a plain paint by the grey level at the paint's alpha weighted by c.
    Fills, rectangles and coverage bitmaps all follow this one rule (a rectangle or a set bit is
    coverage 255, where the weight is the alpha itself).
    */
    void Cover(uint8_t* aPixel, int32_t aX, int32_t aY, uint32_t aCoverage) const noexcept
        {
        using Context = C8BitMonoBitmapGraphicsContext;
        if (server)
            {
            const Color colour = server->Color(aX, aY);
            // Rounds alpha times coverage back to 0..255: alpha 255 at coverage 255 gives
            // (65025+255)>>8 = 255, alpha 128 gives (32640+255)>>8 = 128, coverage 0 gives 0.
            const uint32_t amount = (colour.Alpha() * aCoverage + 255) >> 8;
            // Computed per pixel, since a server's colour may change with x and y.
            const uint8_t level = Context::Luminance(colour);
            *aPixel = amount == 255 ? level : Context::Lerp(*aPixel, level, amount);
            }
        else if (alpha == 255 && aCoverage == 255)
            *aPixel = grey;
        else
            *aPixel = Context::Lerp(*aPixel, grey, (alpha * aCoverage + 255) >> 8);
        }

    /** Whether full coverage sets bytes to the grey level without reading them. */
    bool Opaque() const noexcept { return !server && alpha == 255; }
    };

/** What the grey rasters write into or read: the bytes, their row bytes and the clip they keep to. */
struct TGreyPixels
    {
    uint8_t* data;
    int32_t rowBytes;
    const Rect* clip;

    // The offset is taken in 64 bits so that y times rowBytes cannot overflow on tall bitmaps;
    // there is no bounds check, so callers must keep x and y inside the bitmap.
    uint8_t* At(int32_t aX, int32_t aY) const noexcept { return data + int64_t(aY) * rowBytes + aX; }
    };

// The result keeps a pointer to aClip, so aClip must outlive every raster or visit that uses it.
TGreyPixels PixelsOf(const BitmapView& aBitmap, const Rect& aClip) noexcept
    {
    return TGreyPixels { aBitmap.Data(), aBitmap.RowBytes(), &aClip };
    }

/** The raster of fills: spans in the paint, runs of full coverage in an opaque paint set at once. */
class T8BitRaster final: public MRaster
    {
    public:
    T8BitRaster(const TGreyPixels& aPixels, const TGreyPaint& aPaint): m_pixels(aPixels), m_paint(aPaint) { }

    void DrawSpan(int aY, int aCount, const TRasterSpan* aSpans) override
        {
        for (const TRasterSpan* span = aSpans; span < aSpans + aCount; span++)
            {
            uint8_t* p = m_pixels.At(span->x, aY);
            // Only an opaque plain paint at full coverage can be written without reading the
            // bytes; every other case blends per pixel, because a server's colour depends on the
            // position.
            if (span->coverage == 255 && m_paint.Opaque())
                {
                std::memset(p, m_paint.grey, size_t(span->length));
                continue;
                }
            // At checks nothing, so these writes stay inside the bitmap only while the
            // rasteriser's spans keep to Clip().
            for (int32_t i = 0; i < span->length; i++)
                m_paint.Cover(p + i, span->x + i, aY, uint32_t(span->coverage));
            }
        }

    Rect Clip() const override { return *m_pixels.clip; }

    private:
    TGreyPixels m_pixels;
    TGreyPaint m_paint;
    };

/** The raster of shape tests: finds a byte of at least z under any span. */
class T8BitTestZRaster final: public MRaster
    {
    public:
    T8BitTestZRaster(const TGreyPixels& aPixels, int aZ): m_pixels(aPixels), m_z(aZ) { }

    void DrawSpan(int aY, int aCount, const TRasterSpan* aSpans) override
        {
        // Once a byte is found, the rasteriser still delivers the remaining rows, but they are no
        // longer read.
        if (m_found)
            return;
        for (const TRasterSpan* span = aSpans; span < aSpans + aCount; span++)
            {
            const uint8_t* p = m_pixels.At(span->x, aY);
            for (int32_t i = 0; i < span->length; i++)
                if (p[i] >= m_z)
                    {
                    m_found = 1;
                    return;
                    }
            }
        }

    Rect Clip() const override { return *m_pixels.clip; }

    bool Found() const noexcept { return m_found != 0; }

    private:
    TGreyPixels m_pixels;
    int m_z;
    int32_t m_found = 0;
    };

// Bits are read most significant first: column 10 reads byte 1 under the mask 0x80 >> 2 = 0x20.
bool BitSet(const uint8_t* aRow, int32_t aColumn) noexcept
    {
    return aRow[aColumn >> 3] & (0x80 >> (aColumn & 7));
    }

/**
Calls aVisit(source row, source column, destination pixel, x, y) for every pixel of a bitmap
placed at aTopLeft that lies inside aClip, until aVisit returns true; returns whether it did.
*/
template<class F> bool VisitPlaced(const BitmapView& aBitmap, const Point& aTopLeft, const Rect& aClip, const TGreyPixels& aPixels, F&& aVisit)
    {
    TBitmapPlacement place;
    // When the placement fails, no pixel is visited and the result is false.
    if (!PlaceBitmap(aBitmap, aTopLeft, aClip, place))
        return false;
    for (int32_t y = place.top; y < place.bottom; y++)
        {
        const uint8_t* row = PlacedRow(aBitmap, place, y);
        uint8_t* p = aPixels.At(place.left, y);
        // x walks the destination and column the source; a bitmap cut on its left starts at
        // place.sourceX rather than 0.
        for (int32_t x = place.left, column = place.sourceX; x < place.right; x++, column++, p++)
            if (aVisit(row, column, p, x, y))
                return true;
        }
    return false;
    }

} // namespace

// A width or height below 1 becomes 1, so the bounds and the bitmap are never empty; the row bytes
// equal the width, one byte per pixel.
C8BitMonoBitmapGraphicsContext::C8BitMonoBitmapGraphicsContext(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight):
    GraphicsContext(std::move(aEngine), Rect(0, 0, std::max(aWidth, 1), std::max(aHeight, 1)),
                    std::make_unique<HalvorineCore::Bitmap>(K8BitMonoBitmap, std::max(aWidth, 1), std::max(aHeight, 1), std::max(aWidth, 1), nullptr))
    {
    }

C8BitMonoBitmapGraphicsContext::~C8BitMonoBitmapGraphicsContext() = default;

void C8BitMonoBitmapGraphicsContext::Sync()
    {
    // Only the paint bit is taken in and cleared here; any other change bits stay set.
    if (!(m_changes & KPaintChanged))
        return;
    m_grey = Luminance(m_paint.color);
    m_alpha = m_paint.color.Alpha();
    m_changes &= ~KPaintChanged;
    }

uint8_t* C8BitMonoBitmapGraphicsContext::PixelAt(int32_t aX, int32_t aY) const
    {
    return m_bitmap->Data() + int64_t(aY) * m_bitmap->RowBytes() + aX;
    }

Result C8BitMonoBitmapGraphicsContext::DrawShape(const MPath& aPath)
    {
    Sync();
    T8BitRaster raster(PixelsOf(*m_bitmap, m_clip), TGreyPaint { m_grey, m_alpha, m_paint.server.get() });
    m_engine->Rasteriser().Render(aPath, raster);
    return KErrorNone;
    }

// Fills a separate 8-bit bitmap in an opaque grey with a rasteriser and pool of its own, reading
// none of the context's paint, clip or engine.
void C8BitMonoBitmapGraphicsContext::DrawShape(HalvorineCore::Bitmap& aBitmap, const MPath& aPath, const HalvorineCore::Color& aColor)
    {
    if (aBitmap.Type() != K8BitMonoBitmap)
        throw Result(KErrorInvalidParameter);
    // A bitmap without pixel data is left as it is, without an error.
    if (!aBitmap.Data())
        return;
    const Rect clip(0, 0, aBitmap.Width(), aBitmap.Height());
    // Sized to the bitmap, so that small masks are filled without splitting them into bands; and
    // never below one row of the rasteriser's dense cells, so that no row, however many edges
    // cross it, can run out of room.
    const int64_t oneRow = int64_t(TAntiAliasRender::PoolForOneRow(aBitmap.Width()));
    // For example, a 50×40 mask needs 2000 bytes and is raised to 10000; a 1000×1000 bitmap gets
    // 1,000,000 unless one dense row needs more.
    const size_t poolSize = size_t(std::max<int64_t>({ int64_t(aBitmap.Width()) * aBitmap.Height(), 10000, oneRow }));
    const std::unique_ptr<uint8_t[]> pool = std::make_unique<uint8_t[]>(poolSize);
    TAntiAliasRender rasteriser(pool.get(), poolSize);
    T8BitRaster raster(PixelsOf(aBitmap, clip), TGreyPaint { Luminance(aColor), 255, nullptr });
    rasteriser.Render(aPath, raster);
    }

Result C8BitMonoBitmapGraphicsContext::DrawTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform)
    {
    return GraphicsContext::DrawTexture(aTexture, aPosition, aTransform);
    }

void C8BitMonoBitmapGraphicsContext::Clear()
    {
    // Zeroes every byte, clip or not.
    std::memset(m_bitmap->Data(), 0, size_t(m_bitmap->ByteCount()));
    }

Result C8BitMonoBitmapGraphicsContext::DrawRect(const Rect& aRect)
    {
    Sync();
    Rect r = aRect;
    r.Intersection(m_clip);
    // A rectangle wholly outside the clip draws nothing.
    if (r.IsEmpty())
        return KErrorNone;
    const TGreyPaint paint { m_grey, m_alpha, m_paint.server.get() };
    for (int32_t y = r.min.y; y < r.max.y; y++)
        {
        uint8_t* p = PixelAt(r.min.x, y);
        // An opaque plain paint sets whole rows at once; otherwise each pixel is covered as at
        // coverage 255, the weight then being the paint's alpha.
        if (paint.Opaque())
            std::memset(p, m_grey, size_t(r.Width()));
        else
            for (int32_t x = r.min.x; x < r.max.x; x++, p++)
                paint.Cover(p, x, y, 255);
        }
    return KErrorNone;
    }

Result C8BitMonoBitmapGraphicsContext::DrawBitmap(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    // Only 1-bit and 8-bit sources are drawn; any other type throws.
    switch (aBitmap.Type())
        {
        case K1BitMonoBitmap:
            return Draw1BitMonoBitmap(aBitmap, aTopLeft);
        case K8BitMonoBitmap:
            return Draw8BitMonoBitmap(aBitmap, aTopLeft);
        default:
            throw Result(KErrorUnimplemented);
        }
    }

Result C8BitMonoBitmapGraphicsContext::Draw1BitMonoBitmap(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    Sync();
    const TGreyPaint paint { m_grey, m_alpha, m_paint.server.get() };
    VisitPlaced(aBitmap, aTopLeft, m_clip, PixelsOf(*m_bitmap, m_clip),
                [&paint](const uint8_t* aRow, int32_t aColumn, uint8_t* aPixel, int32_t aX, int32_t aY)
        {
        // Each set bit counts as full coverage, so it blends exactly as a rectangle pixel would.
        if (BitSet(aRow, aColumn))
            paint.Cover(aPixel, aX, aY, 255);
        return false;
        });
    return KErrorNone;
    }

Result C8BitMonoBitmapGraphicsContext::Draw8BitMonoBitmap(const BitmapView& aBitmap, const Point& aTopLeft)
    {
    Sync();
    const TGreyPaint paint { m_grey, m_alpha, m_paint.server.get() };
    VisitPlaced(aBitmap, aTopLeft, m_clip, PixelsOf(*m_bitmap, m_clip),
                [&paint](const uint8_t* aRow, int32_t aColumn, uint8_t* aPixel, int32_t aX, int32_t aY)
        {
        // Each source byte is the coverage; zero bytes leave the destination untouched.
        if (const uint8_t v = aRow[aColumn])
            paint.Cover(aPixel, aX, aY, v);
        return false;
        });
    return KErrorNone;
    }

// Occupied when any byte inside the rectangle, cut to the clip, is above aZ; with aZ 0 any
// non-zero byte counts. A rectangle that misses the clip is free.
bool C8BitMonoBitmapGraphicsContext::TestRect(const Rect& aRect, int aZ) const
    {
    Rect r = aRect;
    r.Intersection(m_clip);
    if (r.IsEmpty())
        return false;
    for (int32_t y = r.min.y; y < r.max.y; y++)
        {
        const uint8_t* p = PixelAt(r.min.x, y);
        for (int64_t i = 0; i < r.Width(); i++)
            if (p[i] > aZ)
                return true;
        }
    return false;
    }

bool C8BitMonoBitmapGraphicsContext::TestShape(const MPath& aPath, int aZ) const
    {
    T8BitTestZRaster raster(PixelsOf(*m_bitmap, m_clip), aZ);
    m_engine->Rasteriser().Render(aPath, raster);
    return raster.Found();
    }

bool C8BitMonoBitmapGraphicsContext::TestPoint(const Point& aPoint, bool aClip, int aZ) const
    {
    // Outside the bitmap there is nothing to be occupied, whatever the caller asked about the clip.
    if ((aClip && !m_clip.Contains(aPoint)) || !m_bounds.Contains(aPoint))
        return false;
    return *PixelAt(aPoint.x, aPoint.y) > aZ;
    }

int C8BitMonoBitmapGraphicsContext::TestBitmap(const BitmapView& aBitmap, const Point& aTopLeft, int aZ) const
    {
    // A bitmap that does not fit wholly inside the bounds is 2 before any type is looked at, so
    // these tests never cut it: at x 80, a bitmap 30 wide in bounds 100 wide ends at 110 and is
    // refused. The sums are taken in 64 bits so that they cannot overflow.
    if (aTopLeft.x < 0 || aTopLeft.y < 0 || int64_t(aTopLeft.x) + aBitmap.Width() > m_bounds.max.x
        || int64_t(aTopLeft.y) + aBitmap.Height() > m_bounds.max.y)
        return 2;
    switch (aBitmap.Type())
        {
        case K1BitMonoBitmap:
            return Test1BitMonoBitmap(aBitmap, aTopLeft, aZ);
        case K8BitMonoBitmap:
            return Test8BitMonoBitmap(aBitmap, aTopLeft, aZ);
        case K32BitColorBitmap:
            return Test32BitColorBitmap(aBitmap, aTopLeft, aZ);
        default:
            throw Result(KErrorUnimplemented);
        }
    }

int C8BitMonoBitmapGraphicsContext::Test1BitMonoBitmap(const BitmapView& aBitmap, const Point& aTopLeft, int aZ) const
    {
    // VisitPlaced stops at the first occupied pixel, which yields 1; otherwise 0.
    return VisitPlaced(aBitmap, aTopLeft, m_clip, PixelsOf(*m_bitmap, m_clip),
                       [aZ](const uint8_t* aRow, int32_t aColumn, const uint8_t* aPixel, int32_t, int32_t)
        {
        return BitSet(aRow, aColumn) && *aPixel > aZ;
        }) ? 1 : 0;
    }

int C8BitMonoBitmapGraphicsContext::Test8BitMonoBitmap(const BitmapView& aBitmap, const Point& aTopLeft, int aZ) const
    {
    return VisitPlaced(aBitmap, aTopLeft, m_clip, PixelsOf(*m_bitmap, m_clip),
                       [aZ](const uint8_t* aRow, int32_t aColumn, const uint8_t* aPixel, int32_t, int32_t)
        {
        return aRow[aColumn] && *aPixel > aZ;
        }) ? 1 : 0;
    }

// A 32-bit source pixel counts as set when any of its four bytes is non-zero; pixels are 4 bytes
// apart in the row.
int C8BitMonoBitmapGraphicsContext::Test32BitColorBitmap(const BitmapView& aBitmap, const Point& aTopLeft, int aZ) const
    {
    return VisitPlaced(aBitmap, aTopLeft, m_clip, PixelsOf(*m_bitmap, m_clip),
                       [aZ](const uint8_t* aRow, int32_t aColumn, const uint8_t* aPixel, int32_t, int32_t)
        {
        const uint8_t* s = aRow + 4 * int64_t(aColumn);
        return (s[0] | s[1] | s[2] | s[3]) && *aPixel > aZ;
        }) ? 1 : 0;
    }

// Only 1-bit and 8-bit sources can mark depths; any other type throws.
void C8BitMonoBitmapGraphicsContext::DrawBitmapZ(const BitmapView& aBitmap, const Point& aTopLeft, int aZ)
    {
    switch (aBitmap.Type())
        {
        case K1BitMonoBitmap:
            Draw1BitMonoBitmapZ(aBitmap, aTopLeft, aZ);
            return;
        case K8BitMonoBitmap:
            Draw8BitMonoBitmapZ(aBitmap, aTopLeft, aZ);
            return;
        default:
            throw Result(KErrorUnimplemented);
        }
    }

void C8BitMonoBitmapGraphicsContext::Draw1BitMonoBitmapZ(const BitmapView& aBitmap, const Point& aTopLeft, int aZ)
    {
    VisitPlaced(aBitmap, aTopLeft, m_clip, PixelsOf(*m_bitmap, m_clip),
                [aZ](const uint8_t* aRow, int32_t aColumn, uint8_t* aPixel, int32_t, int32_t)
        {
        // The byte is replaced outright, whatever it held, and aZ is cut to its low byte, so 256
        // is written as 0.
        if (BitSet(aRow, aColumn))
            *aPixel = uint8_t(aZ);
        return false;
        });
    }

void C8BitMonoBitmapGraphicsContext::Draw8BitMonoBitmapZ(const BitmapView& aBitmap, const Point& aTopLeft, int aZ)
    {
    VisitPlaced(aBitmap, aTopLeft, m_clip, PixelsOf(*m_bitmap, m_clip),
                [aZ](const uint8_t* aRow, int32_t aColumn, uint8_t* aPixel, int32_t, int32_t)
        {
        // Any non-zero source byte marks the pixel at depth aZ, whatever its coverage.
        if (aRow[aColumn])
            *aPixel = uint8_t(aZ);
        return false;
        });
    }

} // namespace HalvorineCore
