// What the icon kinds share in drawing: bitmaps in a colour or their own, pixel positions from
// 64ths, and the bitmaps of their own that labels are drawn into for a label handler.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "core/result.h"
#include "geometry/point.h"
#include "graphics/paint/color.h"

namespace HalvorineCore {

class Bitmap;
class BitmapView;
class CLabelGraphicsContext;
class GraphicsContext;

namespace Detail {

/** With aColor's alpha above 0 the bitmap is a mask in that colour; otherwise it keeps its own colours, at full alpha. */
Result DrawIconBitmap(GraphicsContext& aContext, const BitmapView& aBitmap, const Point& aTopLeft, Color aColor);

/** The whole 64ths of a coordinate, floor(aValue), held to the 32-bit range. */
inline int32_t Floor64ths(double aValue) noexcept
    {
    return SaturatedTruncate(std::floor(aValue));
    }

/** The pixel nearest a position in whole 64ths: halves go up, shifts are arithmetic. */
inline int32_t NearestPixel(int32_t a64ths) noexcept
    {
    return int32_t((int64_t(a64ths) + 32) >> 6);
    }

/** A rectangle moved by aOffset, its coordinates held to the 32-bit range. */
inline Rect MovedRect(const Rect& aRect, const Point& aOffset) noexcept
    {
    const auto moved = [](int32_t a, int32_t b) { return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); };
    return Rect(moved(aRect.min.x, aOffset.x), moved(aRect.min.y, aOffset.y), moved(aRect.max.x, aOffset.x), moved(aRect.max.y, aOffset.y));
    }

/** Whether aInner lies inside aOuter, edges included. */
inline bool LiesInside(const Rect& aInner, const Rect& aOuter) noexcept
    {
    return aInner.min.x >= aOuter.min.x && aInner.min.y >= aOuter.min.y && aInner.max.x <= aOuter.max.x && aInner.max.y <= aOuter.max.y;
    }

/**
A transparent 32-bit bitmap that stands in for the label context's own while a label is drawn
into it for the label handler, its clip the whole new bitmap. The context's bitmap and clip come
back on Release or when this goes, whichever is first.
*/
class TLabelHandlerCanvas
    {
    public:
    TLabelHandlerCanvas(CLabelGraphicsContext& aContext, int32_t aWidth, int32_t aHeight);
    ~TLabelHandlerCanvas();
    TLabelHandlerCanvas(const TLabelHandlerCanvas&) = delete;
    TLabelHandlerCanvas& operator=(const TLabelHandlerCanvas&) = delete;

    /** Puts the context's bitmap and clip back and hands over the one drawn into. */
    std::unique_ptr<Bitmap> Release();

    private:
    CLabelGraphicsContext& m_context;
    std::unique_ptr<Bitmap> m_bitmap;
    Rect m_clip;
    bool m_exchanged = false;
    };

} // namespace Detail

} // namespace HalvorineCore
