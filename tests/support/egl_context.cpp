/*
 * Builds a headless OpenGL ES 2 context and hides every EGL handle in TState, so the header needs
 * no EGL types. The constructor picks a display (surfaceless Mesa platform, else the first EGL
 * device, else the default display), initialises it and chooses one RGBA8 config with 24-bit depth
 * and 8-bit stencil that supports pbuffers and ES 2. It then creates a pbuffer of the requested
 * size and a context on it, and makes that context current. ReadPixels returns rows top-down, and
 * Pixel indexes that layout. Destruction frees the context and surface but keeps the display
 * initialised.
 */
#include "support/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace HalvorineTest {

// Starts at EGL's "no handle" values; the constructor fills each field in turn and the destructor
// frees them.
class EglContext::TState
    {
    public:
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    };

namespace {

// Adds the name of the step and the code from eglGetError to the message; snprintf cuts any text
// longer than the 96-byte buffer.
[[noreturn]] void EglFail(const char* aWhat)
    {
    char text[96];
    std::snprintf(text, sizeof(text), "%s failed (EGL error 0x%04X)", aWhat, unsigned(eglGetError()));
    throw std::runtime_error(text);
    }

// Matches only a whole space-separated word, so "EGL_X" is not found in "EGL_X_Y". The search
// resumes at p + 1, so a partial hit does not hide a later exact one. A null list gives false.
bool EglHasExtension(const char* aList, const char* aName)
    {
    if (!aList)
        return false;
    const size_t length = std::strlen(aName);
    for (const char* p = std::strstr(aList, aName); p; p = std::strstr(p + 1, aName))
        if ((p == aList || p[-1] == ' ') && (p[length] == ' ' || p[length] == 0))
            return true;
    return false;
    }

/** The surfaceless platform's display, else the first device's, else the default display. */
EGLDisplay EglHeadlessDisplay()
    {
    // Asking with EGL_NO_DISPLAY returns the client extensions; this can be null, which
    // EglHasExtension treats as none.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay && EglHasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY)
            return display;
        }
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    if (getPlatformDisplay && queryDevices && EglHasExtension(clientExtensions, "EGL_EXT_platform_device"))
        {
        EGLDeviceEXT device = nullptr;
        EGLint count = 0;
        // Asks for at most one device and uses the first one reported.
        if (queryDevices(1, &device, &count) && count > 0)
            {
            EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
            if (display != EGL_NO_DISPLAY)
                return display;
            }
        }
    // This can still be EGL_NO_DISPLAY; the constructor checks for that.
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
    }

} // namespace

EglContext::EglContext(int aWidth, int aHeight):
    m_state(std::make_unique<TState>()),
    m_width(aWidth),
    m_height(aHeight)
    {
    // Mesa's software renderer: the same pictures on every machine, GPU or not.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // Overwrite flag 0 keeps any value the environment already set. Both variables must be set
    // before the display is initialised, because the driver is chosen then.
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    TState& s = *m_state;
    s.display = EglHeadlessDisplay();
    if (s.display == EGL_NO_DISPLAY)
        EglFail("eglGetDisplay");
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(s.display, &major, &minor))
        EglFail("eglInitialize");
    const EGLint configAttributes[] = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE };
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Only the first matching config is taken. Because the destructor does not run when a
    // constructor throws, each failure path here frees what has been made so far before it throws.
    if (!eglChooseConfig(s.display, configAttributes, &config, 1, &count) || count < 1)
        {
        eglTerminate(s.display);
        EglFail("eglChooseConfig");
        }
    const EGLint surfaceAttributes[] = { EGL_WIDTH, aWidth, EGL_HEIGHT, aHeight, EGL_NONE };
    s.surface = eglCreatePbufferSurface(s.display, config, surfaceAttributes);
    if (s.surface == EGL_NO_SURFACE)
        {
        eglTerminate(s.display);
        EglFail("eglCreatePbufferSurface");
        }
    // The ES API must be bound before eglCreateContext for the context to be OpenGL ES; the
    // attribute list asks for version 2.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
    s.context = eglCreateContext(s.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (s.context == EGL_NO_CONTEXT)
        {
        eglDestroySurface(s.display, s.surface);
        eglTerminate(s.display);
        EglFail("eglCreateContext");
        }
    MakeCurrent();
    }

EglContext::~EglContext()
    {
    TState& s = *m_state;
    // Unbinding first lets EGL free the context and surface at once, because a context that is
    // still current is only marked for deletion.
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(s.display, s.context);
    eglDestroySurface(s.display, s.surface);
    // The display is left initialised: Mesa shares it between all contexts of the process, and
    // terminating it while another test's context lives would end that one too.
    eglReleaseThread();
    }

void EglContext::MakeCurrent() const
    {
    // Fails, for instance, while the context is still current on another thread.
    if (!eglMakeCurrent(m_state->display, m_state->surface, m_state->surface, m_state->context))
        EglFail("eglMakeCurrent");
    }

void EglContext::ReleaseCurrent() const
    {
    // Errors are ignored, so this can be called whether or not the context is current.
    eglMakeCurrent(m_state->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

std::string EglContext::Renderer() const
    {
    // glGetString needs a current context and returns null without one; null becomes "".
    const GLubyte* text = glGetString(GL_RENDERER);
    return text ? reinterpret_cast<const char*>(text) : "";
    }

std::vector<uint8_t> EglContext::ReadPixels() const
    {
    glFinish();
    const size_t row = size_t(m_width) * 4;
    std::vector<uint8_t> bottomUp(row * size_t(m_height));
    // An RGBA8 row is always a multiple of 4 bytes, so alignment 4 adds no padding and the buffer
    // of row × height bytes is exactly filled.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> pixels(bottomUp.size());
    for (int y = 0; y < m_height; y++)
        std::memcpy(pixels.data() + size_t(y) * row, bottomUp.data() + size_t(m_height - 1 - y) * row, row);
    return pixels;
    }

std::array<uint8_t, 4> EglContext::Pixel(const std::vector<uint8_t>& aPixels, int aWidth, int aX, int aY)
    {
    // aPixels must be top-down RGBA from a surface aWidth wide; no bounds are checked. Width 10, x
    // 2, y 1 gives i = (10 + 2) × 4 = 48.
    const size_t i = (size_t(aY) * size_t(aWidth) + size_t(aX)) * 4;
    return { aPixels[i], aPixels[i + 1], aPixels[i + 2], aPixels[i + 3] };
    }

} // namespace HalvorineTest
