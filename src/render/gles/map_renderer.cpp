// The map renderer: a framework's map drawn through OpenGL ES by the caller or by a redraw thread.

#include "render/gles/map_renderer.h"

#include <chrono>
#include <new>

#include "framework/framework.h"
#include "render/gles/gles_helper.h"

namespace HalvorineCore {

namespace {

// The redraw thread's loop period: 33 ms per pass gives about 30 frames a second, and a frame that
// takes longer is followed by the next one at once.
constexpr std::chrono::milliseconds KMapRendererFramePeriod(33);
// While disabled, the redraw thread still draws once per this period, so its window keeps being
// presented.
constexpr std::chrono::seconds KMapRendererDisabledPeriod(1);

} // namespace

// One mutex is shared by all renderers, so the OpenGL ES work of two renderers never overlaps.
std::mutex CMapRendererImplementation::m_mutex;

CMapRendererImplementation::CMapRendererImplementation(Framework& aFramework, const void* aNativeWindow):
    m_framework(&aFramework),
    m_native_window(aNativeWindow)
    {
    std::lock_guard lock(m_mutex);
    m_server = CreateOpenGLESVectorTileServer(aFramework);
    if (m_native_window)
        {
        m_draw_task = std::make_unique<CMapDrawTask>(*this);
        CMapDrawTask* task = m_draw_task.get();
        // The thread gets the task's raw pointer. m_draw_task must therefore outlive the thread,
        // which is why it is released only after StopRedrawThread has joined.
        m_thread = std::thread([task] { (*task)(); });
        }
    else
        StartOpenGLESVectorTileServer(*m_server);
    }

CMapRendererImplementation::~CMapRendererImplementation()
    {
    // The join comes before the lock is taken: the redraw thread takes the same mutex in Draw, and
    // waiting for it while holding the lock could block both threads forever.
    StopRedrawThread();
        {
        std::lock_guard lock(m_mutex);
        m_server.reset();
        m_window.reset();
        }
    m_draw_task.reset();
    }

void CMapRendererImplementation::StopRedrawThread()
    {
    // m_stop is read at the top of each loop pass, so the join waits for at most one frame and one
    // sleep.
    if (m_draw_task)
        m_draw_task->m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    }

void CMapRendererImplementation::Construct()
    {
    std::lock_guard lock(m_mutex);
    if (m_native_window)
        {
        if (!m_window)
            m_window = CreateEGLWindow(m_native_window);
        // Without a window system there is no surface to start on; the first frame tries again.
        if (!m_window)
            return;
        m_window->MakeCurrent();
        }
    StartOpenGLESVectorTileServer(*m_server);
    }

void CMapRendererImplementation::Draw(bool aFromCaller)
    {
    if (!m_framework.load())
        return;
    // While enabled with a redraw thread, a caller's Draw does nothing because the thread draws.
    // While disabled, the caller may draw, and the thread adds one frame a second.
    if (aFromCaller && m_enabled.load() && m_draw_task)
        return;
    std::lock_guard lock(m_mutex);
    if (!m_server)
        return;
    // The window is made lazily on the drawing thread. The server is started as soon as the
    // window's context is current, so Construct need not run first.
    if (m_native_window && !m_window)
        {
        m_window = CreateEGLWindow(m_native_window);
        // No window object: nothing is drawn, and the next frame tries again.
        if (!m_window)
            return;
        m_window->MakeCurrent();
        StartOpenGLESVectorTileServer(*m_server);
        }
    if (m_window)
        {
        m_window->MakeCurrent();
        m_server->Draw();
        m_window->Present();
        }
    else
        m_server->Draw();
    }

void CMapRendererImplementation::OnFrameworkDestroyed()
    {
    if (m_draw_task)
        {
        // Joined without the mutex: the redraw thread takes it in Draw.
        StopRedrawThread();
        std::lock_guard lock(m_mutex);
        m_draw_task.reset();
        }
    // Draw tests this pointer first, so once it is null no further frame starts.
    m_framework = nullptr;
    }

void CMapDrawTask::operator()()
    {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    while (!m_stop.load())
        {
        const Clock::time_point start = Clock::now();
        // Example: while disabled with the last frame at 0 s, a pass at 0.99 s draws nothing and
        // the pass at 1.0 s draws.
        if (m_renderer.m_enabled.load() || start - last >= KMapRendererDisabledPeriod)
            {
            m_renderer.Draw(false);
            last = Clock::now();
            }
        // Example: a frame that took 20 ms is followed by a 13 ms sleep; one that took 40 ms gets
        // no sleep.
        const Clock::duration rest = KMapRendererFramePeriod - (Clock::now() - start);
        if (rest > Clock::duration::zero())
            std::this_thread::sleep_for(rest);
        }
    }

// MapRenderer

MapRenderer::MapRenderer(Framework& aFramework, const void* aNativeWindow):
    m_implementation(std::make_shared<CMapRendererImplementation>(aFramework, aNativeWindow))
    {
    // The shared pointer is registered so the framework can call OnFrameworkDestroyed on the
    // implementation.
    aFramework.AddObserver(m_implementation);
    }

MapRenderer::~MapRenderer() = default;

std::unique_ptr<MapRenderer> MapRenderer::New(Result& aError, Framework& aFramework, const void* aNativeWindow)
    {
    aError = KErrorNone;
    // Every exception thrown while constructing is turned into a code, so New itself does not
    // throw.
    try
        {
        return std::make_unique<MapRenderer>(aFramework, aNativeWindow);
        }
    catch (const Result& error)
        {
        aError = error;
        }
    catch (const std::bad_alloc&)
        {
        aError = KErrorNoMemory;
        }
    catch (...)
        {
        aError = KErrorGeneral;
        }
    return nullptr;
    }

void MapRenderer::Draw()
    {
    m_implementation->Draw(true);
    }

bool MapRenderer::Enable(bool aEnable)
    {
    return m_implementation->Enable(aEnable);
    }

} // namespace HalvorineCore
