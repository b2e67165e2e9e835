// The label atlas: shelf packing of label bitmaps and the quadrilaterals of a label set.

#include "render/gles/gles_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/framework.h"
#include "geometry/projection.h"
#include "graphics/context/graphics_context.h"

namespace HalvorineCore {

namespace {

/** The atlas is this much larger than the view each way, so that labels of a view about twice its area fit. */
constexpr double KAtlasGrowth = 1.414;
// The smallest side LabelAtlasSide returns, whatever the view size; EnlargedLabelAtlasSide has no
// such floor.
constexpr int32_t KMinAtlasSide = 1024;

const BitmapView& AtlasLabelBitmap(const CTextureAtlas::TPlacement& aPlacement)
    {
    return aPlacement.second->bitmap;
    }

/** Width, then height, then the pixel bytes compared as unsigned bytes. */
bool AtlasBitmapLess(const BitmapView& aA, const BitmapView& aB)
    {
    if (aA.Width() != aB.Width())
        return aA.Width() < aB.Width();
    if (aA.Height() != aB.Height())
        return aA.Height() < aB.Height();
    const uint8_t* a = aA.Data();
    const uint8_t* b = aB.Data();
    // A null data pointer is compared as an empty byte range, so a bitmap without pixels sorts
    // before any bitmap of the same size that has them.
    return std::lexicographical_compare(a, a + (a ? aA.ByteCount() : 0), b, b + (b ? aB.ByteCount() : 0));
    }

bool AtlasBitmapSame(const BitmapView& aA, const BitmapView& aB)
    {
    if (aA.Width() != aB.Width() || aA.Height() != aB.Height() || aA.ByteCount() != aB.ByteCount())
        return false;
    // Equal sizes and byte counts are needed first; when there are no bytes the bitmaps count as
    // the same without reading either pointer.
    return aA.ByteCount() == 0 || std::memcmp(aA.Data(), aB.Data(), size_t(aA.ByteCount())) == 0;
    }

/** The display point in map coordinates less the origin, as floats. */
void AppendAtlasMapPoint(std::vector<float>& aPositions, const Framework& aFramework, double aX, double aY, const Point2<double>& aOrigin)
    {
    // Display pixels become map coordinates; taking off the origin keeps the values near zero,
    // where float precision is finest.
    const Point2<double> p = aFramework.ConvertPointInternal(Point2<double>(aX, aY), CoordType::KDisplay, CoordType::KMap);
    aPositions.push_back(float(p.x - aOrigin.x));
    aPositions.push_back(float(p.y - aOrigin.y));
    }

/** The corners P0, P1, P2, P0, P2, P3 of a quadrilateral, P0 top-left and P2 bottom-right. */
template<class F> void ForEachAtlasQuadCorner(double aX1, double aY1, double aX2, double aY2, F&& aCorner)
    {
    // The texture coordinates are passed through the same six calls, so each position vertex lines
    // up with its texture vertex.
    aCorner(aX1, aY1);
    aCorner(aX1, aY2);
    aCorner(aX2, aY2);
    aCorner(aX1, aY1);
    aCorner(aX2, aY2);
    aCorner(aX2, aY1);
    }

} // namespace

// CTextureAtlas

CTextureAtlas::CTextureAtlas(GraphicsContext& aContext, const std::vector<CPositionedLabel>& aLabels)
    {
    // Every placement starts at (0, 0) and holds a pointer into aLabels, so aLabels must outlive
    // the atlas.
    m_placements.reserve(aLabels.size());
    for (const CPositionedLabel& label: aLabels)
        m_placements.emplace_back(Point(0, 0), &label);
    // The sort puts identical bitmaps next to each other, so each one is drawn once; stable_sort
    // keeps equal labels in their aLabels order.
    std::stable_sort(m_placements.begin(), m_placements.end(),
                     [](const TPlacement& aA, const TPlacement& aB) { return AtlasBitmapLess(AtlasLabelBitmap(aA), AtlasLabelBitmap(aB)); });
    // The whole context starts as one free region with minimum x 0, the unused rest below the
    // shelves.
    m_free_regions.assign(1, aContext.Bounds());
    m_all_placed = true;

    size_t kept = 0;
    for (size_t i = 0; i < m_placements.size();)
        {
        // A label that does not fit is dropped; it is not moved to kept, so the resize below
        // removes it.
        if (!Insert(m_placements[i]))
            {
            m_all_placed = false;
            i++;
            continue;
            }
        const TPlacement placed = m_placements[i];
        if (Result result = aContext.DrawBitmap(AtlasLabelBitmap(placed), placed.first))
            throw result;
        m_placements[kept++] = placed;
        // Following labels with the same bitmap share the drawn copy's position and are not drawn
        // again.
        for (i++; i < m_placements.size() && AtlasBitmapSame(AtlasLabelBitmap(m_placements[i]), AtlasLabelBitmap(placed)); i++)
            m_placements[kept++] = TPlacement(placed.first, m_placements[i].second);
        }
    m_placements.resize(kept);
    // The pointers all point into aLabels, so sorting by address puts the placements back in
    // aLabels order.
    std::sort(m_placements.begin(), m_placements.end(), [](const TPlacement& aA, const TPlacement& aB) { return aA.second < aB.second; });
    }

bool CTextureAtlas::Insert(TPlacement& aPlacement)
    {
    const int64_t w = AtlasLabelBitmap(aPlacement).Width();
    const int64_t h = AtlasLabelBitmap(aPlacement).Height();
    Rect* best = nullptr;
    int64_t bestLeftover = 0;
    for (Rect& region: m_free_regions)
        {
        const int64_t leftover = region.Height() - h;
        // Best fit: among regions wide enough, the one whose height leaves the least spare. For
        // example, with a shelf 20 high and the region below 984 high, a 50 by 20 bitmap goes on
        // the shelf.
        if (region.Width() >= w && leftover >= 0 && (!best || leftover < bestLeftover))
            {
            best = &region;
            bestLeftover = leftover;
            }
        }
    if (!best)
        return false;
    aPlacement.first = best->min;
    // A shelf only advances its left edge past the new bitmap.
    if (best->min.x != 0)
        best->min.x += int32_t(w);
    else
        {
        // Below minimum x 0 a new shelf opens, as high as this bitmap: for a 100 by 20 bitmap at
        // (0, 0) in a 1024 square, the shelf becomes (100, 0) to (1024, 20) and (0, 20) to (1024,
        // 1024) stays free.
        const Rect below(0, best->min.y + int32_t(h), best->max.x, best->max.y);
        best->max.y = best->min.y + int32_t(h);
        best->min.x = int32_t(w);
        m_free_regions.push_back(below);
        }
    return true;
    }

// Sizes

int32_t LabelAtlasSide(double aViewSide, int32_t aMaxTextureSize)
    {
    // A view side of 800 gives trunc(1131.2) = 1131; 600 gives 848, raised to 1024.
    double side = std::max(double(KMinAtlasSide), std::trunc(aViewSide * KAtlasGrowth));
    if (aMaxTextureSize > 0)
        side = std::min(side, double(aMaxTextureSize));
    return int32_t(side);
    }

int32_t EnlargedLabelAtlasSide(int32_t aSide, int32_t aMaxTextureSize)
    {
    // For example 1024 becomes trunc(1447.936) = 1447. When the first side was already capped at
    // aMaxTextureSize, the second atlas is no larger.
    double side = std::trunc(aSide * KAtlasGrowth);
    if (aMaxTextureSize > 0)
        side = std::min(side, double(aMaxTextureSize));
    return int32_t(side);
    }

// Label vertex data

TLabelVertexData BuildLabelVertexData(Framework& aFramework, const std::vector<CPositionedLabel>& aLabels, PositionedBitmap aNotices,
                                      const HalvorineCore::ViewState& aViewState, int32_t aMaxTextureSize)
    {
    TLabelVertexData data;
    if (aNotices.bitmap)
        data.notice = std::make_unique<Bitmap>(TightColorBitmap(*aNotices.bitmap));
    data.noticePosition = aNotices.position;
    // The origin is the view centre, which the label and notice positions are taken relative to.
    data.origin = aFramework.ConvertPointInternal(aViewState.viewCenter, CoordType::KDegrees, CoordType::KMap);

    RectFP view;
    if (Result result = aFramework.GetView(view, CoordType::KDisplay))
        throw result;
    int32_t width = LabelAtlasSide(view.max.x - view.min.x, aMaxTextureSize);
    int32_t height = LabelAtlasSide(view.max.y - view.min.y, aMaxTextureSize);
    std::unique_ptr<GraphicsContext> context = aFramework.CreateGraphicsContext(width, height);
    std::unique_ptr<CTextureAtlas> atlas = std::make_unique<CTextureAtlas>(*context, aLabels);
    // Only one retry is made: labels that do not fit the enlarged atlas are left out.
    if (!atlas->AllPlaced())
        {
        width = EnlargedLabelAtlasSide(width, aMaxTextureSize);
        height = EnlargedLabelAtlasSide(height, aMaxTextureSize);
        // The first atlas is released before the context it was drawn into is replaced.
        atlas.reset();
        context = aFramework.CreateGraphicsContext(width, height);
        atlas = std::make_unique<CTextureAtlas>(*context, aLabels);
        }

    const std::vector<CTextureAtlas::TPlacement>& placements = atlas->Placements();
    // Six vertices per placed label, matching the six corners made for each below.
    data.labelVertexCount = uint32_t(6 * placements.size());
    data.noticeVertexCount = data.notice ? 6 : 0;
    const size_t floats = 2 * size_t(data.labelVertexCount + data.noticeVertexCount);
    data.positions.reserve(floats);
    data.textureCoords.reserve(floats);
    for (const CTextureAtlas::TPlacement& placement: placements)
        {
        const CPositionedLabel& label = *placement.second;
        const double x1 = label.position.x;
        const double y1 = label.position.y;
        const double x2 = x1 + label.bitmap.Width();
        const double y2 = y1 + label.bitmap.Height();
        ForEachAtlasQuadCorner(x1, y1, x2, y2, [&](double aX, double aY) { AppendAtlasMapPoint(data.positions, aFramework, aX, aY, data.origin); });
        // Texture coordinates run 0 to 1 across the atlas: a label at x 100, 50 wide, in a
        // 1024-wide atlas spans s from about 0.098 to 0.146.
        const double s1 = double(placement.first.x) / width;
        const double t1 = double(placement.first.y) / height;
        const double s2 = double(placement.first.x + label.bitmap.Width()) / width;
        const double t2 = double(placement.first.y + label.bitmap.Height()) / height;
        ForEachAtlasQuadCorner(s1, t1, s2, t2, [&](double aS, double aT) {
            data.textureCoords.push_back(float(aS));
            data.textureCoords.push_back(float(aT));
            });
        }
    // The context's bitmap is moved out; the context is not used after this.
    data.atlas = std::make_unique<Bitmap>(std::move(*context->Bitmap()));

    if (data.notice)
        {
        // View pixels, y downwards, to normalised device coordinates, y upwards.
        const double sx = 2.0 / aViewState.width;
        // With a width of 800, x 0 maps to -1, x 400 to 0 and x 800 to 1; y is flipped so that y 0
        // maps to +1.
        const double sy = 2.0 / aViewState.height;
        const double x1 = data.noticePosition.x;
        const double y1 = data.noticePosition.y;
        const double x2 = x1 + data.notice->Width();
        const double y2 = y1 + data.notice->Height();
        ForEachAtlasQuadCorner(x1, y1, x2, y2, [&](double aX, double aY) {
            data.positions.push_back(float(aX * sx - 1));
            data.positions.push_back(float(-aY * sy + 1));
            });
        // The notice has a texture of its own, so its texture coordinates cover all of it.
        ForEachAtlasQuadCorner(0, 0, 1, 1, [&](double aS, double aT) {
            data.textureCoords.push_back(float(aS));
            data.textureCoords.push_back(float(aT));
            });
        }
    return data;
    }

Bitmap TightColorBitmap(const BitmapView& aBitmap)
    {
    // A bitmap that is already 32-bit with no row padding is copied as it is.
    if (aBitmap.Type() == K32BitColorBitmap && aBitmap.RowBytes() == 4 * aBitmap.Width())
        return Bitmap(aBitmap);
    Bitmap tight(K32BitColorBitmap, aBitmap.Width(), aBitmap.Height(), 0, nullptr);
    // Without source or destination pixels the new bitmap is returned unfilled.
    if (!aBitmap.Data() || !tight.Data())
        return tight;
    const BitmapColorFunction color = aBitmap.ColorFunction();
    for (int32_t y = 0; y < aBitmap.Height(); y++)
        for (int32_t x = 0; x < aBitmap.Width(); x++)
            Write32BitPixel(tight.Data() + size_t(y) * size_t(tight.RowBytes()) + 4 * size_t(x), color(aBitmap, unsigned(x), unsigned(y)));
    return tight;
    }

void ConvertBitmapToRgba(Bitmap& aBitmap)
    {
    // Only 32-bit colour bitmaps with pixel data are changed; any other bitmap is left as it is.
    if (aBitmap.Type() != K32BitColorBitmap || !aBitmap.Data())
        return;
    for (int32_t y = 0; y < aBitmap.Height(); y++)
        {
        uint8_t* pixel = aBitmap.Data() + size_t(y) * size_t(aBitmap.RowBytes());
        for (int32_t x = 0; x < aBitmap.Width(); x++, pixel += 4)
            if (pixel[0])
                {
                // Swapping bytes 0 with 3 and 1 with 2 turns alpha, blue, green, red into red,
                // green, blue, alpha.
                std::swap(pixel[0], pixel[3]);
                std::swap(pixel[1], pixel[2]);
                }
        }
    }

} // namespace HalvorineCore
