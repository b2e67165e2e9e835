// A headless OpenGL ES 2 context for tests and examples: an EGL pbuffer surface on Mesa's software
// renderer (llvmpipe) through the surfaceless platform, so that no display or GPU is needed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace HalvorineTest {

/**
An RGBA8 pbuffer with a 24-bit depth and an 8-bit stencil buffer and an OpenGL ES 2 context on
it. The context is made current on the thread that constructs the object; MakeCurrent moves it
to another thread (release it first with ReleaseCurrent on the thread that holds it).
*/
class EglContext
    {
    public:
    /** Throws std::runtime_error, with the EGL error, when no such context can be made. */
    EglContext(int aWidth, int aHeight);
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    void MakeCurrent() const;
    void ReleaseCurrent() const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    /** The GL renderer string, for messages. */
    std::string Renderer() const;

    /**
    The surface's pixels, read with glReadPixels as RGBA bytes, turned so that row 0 is the top
    row of the picture (GL's row 0 is the bottom one).
    */
    std::vector<uint8_t> ReadPixels() const;
    /** The RGBA bytes of the pixel at column x, row y counted from the top. */
    static std::array<uint8_t, 4> Pixel(const std::vector<uint8_t>& aPixels, int aWidth, int aX, int aY);

    private:
    class TState;
    std::unique_ptr<TState> m_state;
    int m_width = 0;
    int m_height = 0;
    };

} // namespace HalvorineTest
