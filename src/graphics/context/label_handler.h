// Where label drawing can send its bitmaps instead of drawing them.
#pragma once

#include "geometry/point.h"

namespace HalvorineCore {

class BitmapView;

/**
Receives label bitmaps with the pixel at which their top-left corner would be drawn. Label
placement sets one on its label context when it replays drawn glyphs for some other consumer; the
context does not own it.
*/
class MLabelHandler
    {
    public:
    virtual void operator()(const BitmapView& aBitmap, const Point& aTopLeft) = 0;

    protected:
    // Handlers are owned by whoever sets them, never deleted through this interface.
    ~MLabelHandler() = default;
    };

} // namespace HalvorineCore
