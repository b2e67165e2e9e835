// What the OpenGL ES helper draws besides tiles: the label sets with their notices, the location
// icon, and rectangles of one colour (missing tiles and stencil masks).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/point.h"
#include "geometry/transform3d.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/color.h"
#include "render/gles/vector_tile_server.h"

namespace HalvorineCore {

class CColorTextureShader;
class CLabelTextureShader;
class CSingleColorPolygonShader;

/** A label set as the helper draws it: the labels fixed to the map, the notice fixed to the screen. */
class CGlesLabelDrawData: public CLabelDrawData
    {
    public:
    /** The labels under the view transform (map coordinates to device coordinates), with the fade parameters. */
    virtual void Draw(const Transform3D& aViewTransform) const = 0;
    /** The notice bitmap, if any, with the fade parameters. */
    virtual void DrawNotices() const = 0;
    };

/**
The label set of the labels laid out on aFramework (the label thread's own copy) for aViewState:
an atlas of the label bitmaps and a quadrilateral a label. Label thread; no GL call. Null when no
set is made. The atlas is held to aMaxTextureSize pixels a side (the GL limit) when that is above 0.
*/
std::unique_ptr<CGlesLabelDrawData> NewOpenGLESLabelDrawData(Framework& aFramework, const std::vector<CPositionedLabel>& aLabels,
                                                             PositionedBitmap aNotices, const HalvorineCore::ViewState& aViewState,
                                                             std::shared_ptr<CLabelTextureShader> aShader, int32_t aMaxTextureSize);

/** The location icon: a texture turned to the heading, drawn last but for the notices. GL thread. */
class CGlesLocationIcon
    {
    public:
    virtual ~CGlesLocationIcon() = default;
    /** This frame's values: visibility, position in view pixels (y down), angle in radians, view size. */
    virtual void SetFrame(bool aVisible, const Point2<double>& aPosition, double aAngle, int32_t aViewWidth, int32_t aViewHeight) = 0;
    /** Draws when visible and textured. */
    virtual void Draw() = 0;
    };

/** The icon of the bitmap with the rectangle in pixels about the location; uploads at once. GL thread. Null when none is made. */
std::unique_ptr<CGlesLocationIcon> NewLocationIconDrawGroup(std::shared_ptr<CColorTextureShader> aShader, const Bitmap& aBitmap,
                                                            const RectFP& aRect);

/** Rectangles and triangles filled in one colour; the caller loads u_vertex_transform first. */
class CBackgroundDrawGroup
    {
    public:
    CBackgroundDrawGroup(std::shared_ptr<CSingleColorPolygonShader> aShader, Color aColor);

    void AddRectArray(const std::vector<RectFP>& aRects);
    /** Triangles (min, max, (min x, max y)) and (min, (max x, min y), max). */
    void AddRect(const RectFP& aRect);
    void AddTriangle(const Point2<double>& aA, const Point2<double>& aB, const Point2<double>& aC);
    /** Loads the colour, draws through a buffer made and deleted for the call. */
    void Draw() const;

    size_t VertexCount() const { return m_vertices.size() / 2; }

    private:
    std::shared_ptr<CSingleColorPolygonShader> m_shader;
    std::vector<float> m_vertices;
    Color m_color;
    };

} // namespace HalvorineCore
