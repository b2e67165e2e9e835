// A texture over a bitmap that someone else owns: how the painter draws raster map objects.
#pragma once

#include "graphics/context/texture.h"
#include "graphics/paint/bitmap.h"

namespace HalvorineCore {

/** Draws a bitmap it does not own, which must outlive it; a null bitmap is an empty texture. */
class BitmapTexture final: public Texture
    {
    public:
    explicit BitmapTexture(const HalvorineCore::Bitmap* aBitmap): m_bitmap(aBitmap) { }

    const BitmapView* Bitmap() const override { return m_bitmap; }
    /** (0, 0, width, height), or empty without a bitmap. */
    Rect Bounds() const override { return m_bitmap ? Rect(0, 0, m_bitmap->Width(), m_bitmap->Height()) : Rect(); }
    bool IsEmpty() const override { return !m_bitmap; }

    private:
    const HalvorineCore::Bitmap* m_bitmap;
    };

} // namespace HalvorineCore
