// Test support for textures: an image that is its own texture.
#pragma once

#include <utility>

#include "graphics/context/texture.h"
#include "graphics/paint/bitmap.h"

namespace HalvorineTest {

/** A texture over an image it owns; bounds are the image's own rectangle unless set. */
class ImageTexture final: public HalvorineCore::Texture
    {
    public:
    explicit ImageTexture(HalvorineCore::Bitmap aImage, bool aHasImage = true):
        image(std::move(aImage)), bounds(0, 0, image.Width(), image.Height()), hasImage(aHasImage)
        {
        }

    const HalvorineCore::BitmapView* Bitmap() const override { return hasImage ? &image : nullptr; }
    HalvorineCore::Rect Bounds() const override { return bounds; }
    bool IsEmpty() const override { return empty; }

    HalvorineCore::Bitmap image;
    HalvorineCore::Rect bounds;
    bool hasImage;
    bool empty = false;
    };

} // namespace HalvorineTest
