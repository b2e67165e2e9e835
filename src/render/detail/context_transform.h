// A graphics context's own transform switched for a while.
#pragma once

#include "graphics/context/graphics_context.h"

namespace HalvorineCore::Detail {

/**
Switches a context's own transform on or off, and back to what it was when this goes, however
the work in between ends. A null context is left alone.
*/
class TContextTransform
    {
    public:
    TContextTransform(GraphicsContext* aContext, bool aOn): m_context(aContext), m_was(aContext ? aContext->EnableTransform(aOn) : false) { }
    ~TContextTransform()
        {
        if (m_context)
            m_context->EnableTransform(m_was);
        }
    TContextTransform(const TContextTransform&) = delete;
    TContextTransform& operator=(const TContextTransform&) = delete;

    private:
    GraphicsContext* m_context;
    bool m_was;
    };

} // namespace HalvorineCore::Detail
