#include "graphics/text/detail/glyph_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/traverse.h"
#include "graphics/paint/bitmap.h"

namespace HalvorineCore {

namespace {

// A control point may lie this far (in 64ths) from the chord of a curve drawn as a line: the curve
// then strays at most half as far, 1/16 of a pixel, as in FreeType's own renderer.
constexpr double KFlatness = 8;

// Transformed coordinates are held within 2^30 64ths, far beyond any glyph's pixels, so that the
// rasteriser's arithmetic on them stays within 32 bits.
constexpr int64_t KCoordinateLimit = int64_t(1) << 30;

/** FreeType's FT_MulFix: a × b / 65536, rounded to nearest with halves away from zero. */
inline int64_t MulFix(int64_t a, int64_t b) noexcept
    {
    const __int128 product = __int128(a) * b;
    return int64_t((product + 0x8000 - (product < 0)) >> 16);
    }

inline int32_t Clamped(__int128 value) noexcept
    {
    return int32_t(std::clamp<__int128>(value, -KCoordinateLimit, KCoordinateLimit));
    }

/** Writes the rasteriser's spans into an 8-bit coverage bitmap placed at the box's top left. */
class TCoverageRaster final: public MRaster
    {
    public:
    TCoverageRaster(Bitmap& aBitmap, const Rect& aBox): m_bitmap(aBitmap), m_box(aBox) { }

    void DrawSpan(int aY, int aCount, const TRasterSpan* aSpans) override
        {
        uint8_t* row = m_bitmap.Data() + int64_t(aY - m_box.min.y) * m_bitmap.RowBytes() - m_box.min.x;
        for (int i = 0; i < aCount; i++)
            std::memset(row + aSpans[i].x, aSpans[i].coverage, size_t(aSpans[i].length));
        }
    Rect Clip() const override { return m_box; }

    private:
    Bitmap& m_bitmap;
    Rect m_box;
    };

} // namespace

ContourView CGlyphRenderer::TPath::ContourByIndex(unsigned aIndex) const
    {
    const uint32_t start = aIndex ? contourEnds[aIndex - 1] : 0;
    return ContourView(points.data() + start, contourEnds[aIndex] - start, true);
    }

/** Appends the flattened contours to a path, points rounded to 64ths. */
class CGlyphRenderer::TFlattener final: public TFlattenTraverser
    {
    public:
    explicit TFlattener(TPath& aPath) noexcept: TFlattenTraverser(KFlatness * KFlatness), m_path(aPath) { }

    void FlatMoveTo(const Point2<double>& aPoint) override
        {
        if (!m_path.points.empty())
            m_path.contourEnds.push_back(uint32_t(m_path.points.size()));
        Append(aPoint);
        }
    void FlatLineTo(const Point2<double>& aPoint) override { Append(aPoint); }
    /** Ends the last contour. */
    void Finish()
        {
        if (!m_path.points.empty())
            m_path.contourEnds.push_back(uint32_t(m_path.points.size()));
        }

    private:
    void Append(const Point2<double>& aPoint) { m_path.points.emplace_back(int32_t(std::lround(aPoint.x)), int32_t(std::lround(aPoint.y))); }

    TPath& m_path;
    };

CGlyphRenderer::CGlyphRenderer():
    m_pool(new uint8_t[KPoolSize]),
    m_rasteriser(m_pool.get(), KPoolSize)
    {
    }

std::shared_ptr<Bitmap> CGlyphRenderer::Render(const TGlyphOutline& aOutline, const TFixedTransform& aTransform, const Rect& aLimit,
                                               Rect& aBounds)
    {
    const size_t count = aOutline.points.size();
    if (!count)
        {
        aBounds = Rect();
        return nullptr;
        }

    m_transformed.resize(count);
    int64_t minX = INT64_MAX;
    int64_t minY = INT64_MAX;
    int64_t maxX = INT64_MIN;
    int64_t maxY = INT64_MIN;
    for (size_t i = 0; i < count; i++)
        {
        const OutlinePoint& p = aOutline.points[i];
        const __int128 x = __int128(MulFix(p.x, aTransform.xx)) + MulFix(p.y, aTransform.xy) + aTransform.dx;
        const __int128 y = __int128(MulFix(p.x, aTransform.yx)) + MulFix(p.y, aTransform.yy) + aTransform.dy;
        // y turns downwards.
        OutlinePoint& q = m_transformed[i];
        q = OutlinePoint(Clamped(x), Clamped(-y), p.type);
        minX = std::min<int64_t>(minX, q.x);
        maxX = std::max<int64_t>(maxX, q.x);
        minY = std::min<int64_t>(minY, q.y);
        maxY = std::max<int64_t>(maxY, q.y);
        }

    // The whole pixels the control box touches, as FreeType sizes its glyph bitmaps.
    Rect box(int32_t(minX >> 6), int32_t(minY >> 6), int32_t((maxX + 63) >> 6), int32_t((maxY + 63) >> 6));
    box.Intersection(aLimit);
    if (box.IsEmpty())
        {
        aBounds = Rect(box.min.x, box.min.y, std::max(box.min.x, box.max.x), std::max(box.min.y, box.max.y));
        return nullptr;
        }
    aBounds = box;

    m_path.Clear();
    TFlattener flattener(m_path);
    uint32_t start = 0;
    for (const uint32_t end: aOutline.contourEnds)
        {
        if (end <= start || end > count)
            break;
        Traverse(flattener, m_transformed.data() + start, end - start, true);
        start = end;
        }
    flattener.Finish();

    auto bitmap = std::make_shared<Bitmap>(K8BitMonoBitmap, int32_t(box.Width()), int32_t(box.Height()), 0, nullptr);
    TCoverageRaster raster(*bitmap, box);
    m_rasteriser.Render(m_path, raster);
    return bitmap;
    }

} // namespace HalvorineCore
