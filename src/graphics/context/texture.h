// An image that a context draws through an affine transform.
#pragma once

#include "geometry/point.h"

namespace HalvorineCore {

class BitmapView;

/** An 8-bit image, coverage or colour indexes, for GraphicsContext::DrawTexture. */
class Texture
    {
    public:
    virtual ~Texture() = default;
    /** The image; null when there is none. */
    virtual const BitmapView* Bitmap() const = 0;
    /** The image's rectangle in its own pixels. */
    virtual Rect Bounds() const = 0;
    /** Whether there is nothing to draw. */
    virtual bool IsEmpty() const = 0;

    protected:
    Texture() = default;
    Texture(const Texture&) = default;
    Texture& operator=(const Texture&) = default;
    };

} // namespace HalvorineCore
