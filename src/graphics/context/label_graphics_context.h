// The contexts that label placement draws its labels into and tests them against.
#pragma once

#include <memory>

#include "graphics/context/graphics_context.h"

namespace HalvorineCore {

/**
A graphics context that label placement can test shapes and bitmaps against before it draws them
there, and mark areas of without drawing. So far it only carries the construction through to
GraphicsContext; the tests and marks are declared with the label-placement code that uses them.
*/
class CLabelGraphicsContext: public GraphicsContext
    {
    protected:
    CLabelGraphicsContext(std::shared_ptr<CEngine> aEngine, const Rect& aBounds, std::unique_ptr<HalvorineCore::Bitmap> aBitmap):
        GraphicsContext(std::move(aEngine), aBounds, std::move(aBitmap))
        {
        }
    };

} // namespace HalvorineCore
