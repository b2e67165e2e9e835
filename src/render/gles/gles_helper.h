// The OpenGL ES 2 side of the vector-tile server: it owns the nine programs and the location icon,
// makes the draw data of tiles and label sets for the workers, and sets up and draws each frame on
// the GL thread; and the two functions that make and start a server that draws through it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "geometry/transform3d.h"
#include "render/gles/gles_label_draw_data.h"
#include "render/gles/gles_shaders.h"
#include "render/gles/vector_tile_server.h"

namespace HalvorineCore {

class CDrawGroup;

/**
Draws frames with the caller's GL context, which must be current on the thread that makes,
uses and destroys the helper. Only CreateDrawData (tile workers) and CreateLabelDrawData (label
thread) run elsewhere: they read nothing but the shader references, fixed at construction.
*/
class COpenGLESVectorTileHelper: public CVectorTileHelper
    {
    public:
    /** Compiles the nine programs; a compile or link failure is thrown as std::runtime_error. */
    COpenGLESVectorTileHelper();
    ~COpenGLESVectorTileHelper() override;

    std::unique_ptr<CTileDrawData> CreateDrawData(const CVectorTileMapStore& aStore) override;
    std::unique_ptr<CLabelDrawData> CreateLabelDrawData(Framework& aFramework, const std::vector<CPositionedLabel>& aLabels,
                                                        PositionedBitmap aNotices, const HalvorineCore::ViewState& aViewState) override;
    void OnLocationIconChange(const Bitmap& aIcon, const RectFP& aRect) override;
    void OnStartDrawing(const TMapState& aState, const std::vector<RectFP>& aMissing, Color aOutline, Color aBuilding,
                        Color aBorder) override;
    void DrawFrame(const std::vector<CTileDrawData*>& aTiles, const std::vector<CLabelDrawData const*>& aLabels,
                   const std::vector<TFallbackMask>& aMasks, bool aDraw3DBuildings) override;

    /** Map coordinates to normalised device coordinates, as set by the last OnStartDrawing. */
    const Transform3D& ViewTransform() const { return m_view_transform; }
    /** The location-icon angle for a heading h (radians clockwise from map north) at p under the view transform aTransform. */
    static double LocationIconAngle(const Transform3D& aTransform, const Point2<double>& aLocation, double aHeading);
    /** The draw groups of the tiles that DrawFrame draws, in drawing order; no GL call. */
    static std::vector<CDrawGroup*> SortedDrawGroups(const std::vector<CTileDrawData*>& aTiles, bool aDraw3DBuildings);

    const std::shared_ptr<CPolygonShader> polygonShader;
    const std::shared_ptr<CSingleColorPolygonShader> singleColorPolygonShader;
    const std::shared_ptr<CHachureShader> hachureShader;
    const std::shared_ptr<CLineShader> lineShader;
    const std::shared_ptr<CDashedLineShader> dashedLineShader;
    const std::shared_ptr<CAlphaTextureShader> alphaTextureShader;
    const std::shared_ptr<CColorTextureShader> colorTextureShader;
    const std::shared_ptr<CLabelTextureShader> labelTextureShader;
    const std::shared_ptr<CRepeatingTextureShader> repeatingTextureShader;

    private:
    Transform3D m_view_transform;
    std::unique_ptr<CGlesLocationIcon> m_location_icon;
    /** GL_MAX_TEXTURE_SIZE, which label atlases are held to; read at construction, read-only afterwards. */
    int32_t m_max_texture_size = 0;
    };

/** A server for the framework (thread count chosen by the server, 128 tiles cached), registered as its observer; no GL call, no thread. */
std::shared_ptr<CVectorTileServer> CreateOpenGLESVectorTileServer(Framework& aFramework);
/** Makes a helper with the GL context current on the calling thread and starts the server's workers with it. */
void StartOpenGLESVectorTileServer(CVectorTileServer& aServer);

/** A drawing surface with an OpenGL ES 2 context, made from a native window handle. */
class CEGLWindow
    {
    public:
    virtual ~CEGLWindow() = default;
    /** Makes the window's context current on the calling thread. */
    virtual void MakeCurrent() = 0;
    /** Presents the frame just drawn. */
    virtual void Present() = 0;
    };

/** Makes a window object from a native window handle; null when it cannot. */
using TEGLWindowFactory = std::function<std::unique_ptr<CEGLWindow>(const void* aNativeWindow)>;

/**
The window object of a native window through the factory installed by SetEGLWindowFactory; null
when none is installed, since the engine binds no window system of its own.
*/
std::unique_ptr<CEGLWindow> CreateEGLWindow(const void* aNativeWindow);
/**
Installs the maker of window objects for renderers with a native window (empty: none). A host
that owns a window system, or a context it made itself, supplies here the surface and context
that the redraw thread makes current and presents. Installed before renderers are made.
*/
void SetEGLWindowFactory(TEGLWindowFactory aFactory);

} // namespace HalvorineCore
