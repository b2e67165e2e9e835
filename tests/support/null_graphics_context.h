// Test support: a graphics context that draws nothing, for tests of the context's own state and
// of code that only asks a context to transform points.
#pragma once

#include <memory>

#include "graphics/context/graphics_context.h"
#include "graphics/text/engine.h"

namespace HalvorineTest {

/** Strokes still go through an engine: one of its own when none is given. */
class NullGraphicsContext: public HalvorineCore::GraphicsContext
    {
    public:
    explicit NullGraphicsContext(std::shared_ptr<HalvorineCore::CEngine> engine = nullptr,
                                 const HalvorineCore::Rect& bounds = HalvorineCore::Rect(0, 0, 256, 256)):
        GraphicsContext(engine ? std::move(engine) : std::make_shared<HalvorineCore::CEngine>(), bounds, nullptr)
        {
        }

    HalvorineCore::Result DrawBitmap(const HalvorineCore::BitmapView&, const HalvorineCore::Point&) override { return HalvorineCore::KErrorNone; }
    HalvorineCore::Result DrawShape(const HalvorineCore::MPath&) override { return HalvorineCore::KErrorNone; }
    HalvorineCore::Result DrawTexture(const HalvorineCore::Texture& texture, const HalvorineCore::Point2<double>& position,
                                      const HalvorineCore::AffineTransform& transform) override
        {
        return GraphicsContext::DrawTexture(texture, position, transform);
        }
    void Clear() override { }

    // What the setters have marked as changed, and clearing it as a concrete context does.
    using GraphicsContext::m_changes;
    };

} // namespace HalvorineTest
