// Clipping a bitmap to a path: an 8-bit coverage bitmap is masked by the path's anti-aliased
// coverage, other types are cut to the path's box.
#include "graphics/paint/bitmap.h"

#include <algorithm>

#include "geometry/path.h"
#include "graphics/context/mono_bitmap_context.h"

namespace HalvorineCore {

Bitmap BitmapView::Clip(const MPath& aPath, Rect& aRect) const
    {
    const Rect cbox = aPath.CBox();
    if (m_type == K8BitMonoBitmap)
        {
        Rect inside = cbox;
        inside.Intersection(Rect(0, 0, int32_t(std::min<int64_t>(int64_t(m_width) * 64, INT32_MAX)),
                                 int32_t(std::min<int64_t>(int64_t(m_height) * 64, INT32_MAX))));
        if (inside.IsEmpty())
            {
            aRect = Rect();
            return Bitmap();
            }
        }

    // The control box widened outwards to whole pixels.
    Rect box(int32_t((int64_t(cbox.min.x) - 63) >> 6), int32_t((int64_t(cbox.min.y) - 63) >> 6),
             int32_t((int64_t(cbox.max.x) + 63) >> 6), int32_t((int64_t(cbox.max.y) + 63) >> 6));
    box.Intersection(Rect(0, 0, m_width, m_height));
    if (box.IsEmpty())
        {
        aRect = Rect();
        return Bitmap();
        }
    aRect = box;
    Bitmap result = Clip(box);
    if (m_type == K8BitMonoBitmap && result.Data())
        {
        // The mask is filled through the engine's one rasteriser, so a clipped bitmap has exactly
        // the edges a fill of the same path would have.
        Bitmap mask(K8BitMonoBitmap, m_width, m_height, m_width, nullptr);
        C8BitMonoBitmapGraphicsContext::DrawShape(mask, aPath, Color(0xFFFFFFFF));
        // Pixels at least half covered keep their value.
        for (int32_t y = box.min.y; y < box.max.y; y++)
            {
            const uint8_t* m = mask.Data() + int64_t(y) * mask.RowBytes() + box.min.x;
            uint8_t* p = result.Data() + int64_t(y - box.min.y) * result.RowBytes();
            for (int64_t x = 0; x < box.Width(); x++)
                if (m[x] < 128)
                    p[x] = 0;
            }
        }
    return result;
    }

} // namespace HalvorineCore
