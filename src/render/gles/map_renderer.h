// GPU drawing of a framework's map for programs that use the engine's classes: frames drawn on the
// caller's GL thread, or on a redraw thread of the renderer's own when it has a native window.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "core/result.h"
#include "framework/framework_observer.h"

namespace HalvorineCore {

class CEGLWindow;
class CMapRendererImplementation;
class CVectorTileServer;
class Framework;

/** The body of the redraw thread: a frame about every 33 ms while enabled, one a second while disabled. */
class CMapDrawTask
    {
    public:
    explicit CMapDrawTask(CMapRendererImplementation& aRenderer): m_renderer(aRenderer) { }
    void operator()();

    CMapRendererImplementation& m_renderer;
    std::atomic<bool> m_stop = false;
    };

/**
Ties a framework to a vector-tile server with the OpenGL ES helper. Without a native window the
server is started at construction on the calling thread, whose GL context must be current, and
each Draw draws one frame there. With one, a redraw thread makes the window, starts the server
on it and draws and presents.
*/
class CMapRendererImplementation: public MFrameworkObserver
    {
    public:
    CMapRendererImplementation(Framework& aFramework, const void* aNativeWindow);
    ~CMapRendererImplementation() override;
    CMapRendererImplementation(const CMapRendererImplementation&) = delete;
    CMapRendererImplementation& operator=(const CMapRendererImplementation&) = delete;

    /** With a native window: makes the window and starts the server, without drawing. */
    void Construct();
    /** One frame, unless the framework is gone, or aFromCaller while the redraw thread draws. */
    void Draw(bool aFromCaller);
    /** Returns the previous value. */
    bool Enable(bool aEnable) { return m_enabled.exchange(aEnable); }
    /** Stops the redraw thread and forgets the framework: no frame is drawn afterwards. */
    void OnFrameworkDestroyed() override;

    std::shared_ptr<CVectorTileServer> Server() const { return m_server; }

    private:
    friend class CMapDrawTask;
    void StopRedrawThread();

    /** Serialises server creation, window creation, frame drawing and server release of every renderer. */
    static std::mutex m_mutex;

    std::atomic<Framework*> m_framework;
    const void* m_native_window = nullptr;
    std::unique_ptr<CEGLWindow> m_window;
    std::shared_ptr<CVectorTileServer> m_server;
    std::unique_ptr<CMapDrawTask> m_draw_task;
    std::thread m_thread;
    std::atomic<bool> m_enabled = true;
    };

/** The public entry to GPU drawing of a framework's map. */
class MapRenderer
    {
    public:
    /** Registers the renderer as an observer of the framework; failures are thrown. */
    MapRenderer(Framework& aFramework, const void* aNativeWindow);
    ~MapRenderer();
    /** Empty on failure, with aError set (a thrown Result as it is, 2 for lack of memory, 1 otherwise). */
    static std::unique_ptr<MapRenderer> New(Result& aError, Framework& aFramework, const void* aNativeWindow);

    /** One frame on the calling thread, unless the redraw thread draws. */
    void Draw();
    /** Returns the previous value; while enabled, a renderer with a window draws on its own thread only. */
    bool Enable(bool aEnable);

    const std::shared_ptr<CMapRendererImplementation>& Implementation() const { return m_implementation; }

    private:
    std::shared_ptr<CMapRendererImplementation> m_implementation;
    };

} // namespace HalvorineCore
