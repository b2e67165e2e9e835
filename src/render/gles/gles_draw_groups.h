// Where the draw groups of a tile are made from its object groups. The tile draw data chooses the
// kinds of group for each object group (fill, border, symbols, buildings, textures) and calls the
// maker of each kind; every maker builds its group on the tile's vertex arrays, on a tile worker,
// without GL calls. A maker returns null for a group that has nothing to draw.
#pragma once

#include <memory>

#include "render/gles/gles_tile_draw_data.h"

namespace HalvorineCore {

class CAlphaTextureShader;
class CColorTextureShader;
class CDashedLineShader;
class CHachureShader;
class CLineShader;
class CPolygonShader;
class CRepeatingTextureShader;

/** Flat areas (polygon objects) filled with the style's colour; array 0. */
std::unique_ptr<CDrawGroup> NewPolygonDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CPolygonShader> aShader,
                                                const TVectorObjectGroup& aGroup);
/** The line style's repeated symbol along the group's lines, as triangles in the symbol colour; array 0, key + 1. */
std::unique_ptr<CDrawGroup> NewRepeatedPolygonDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CPolygonShader> aShader,
                                                        const TVectorObjectGroup& aGroup);
/** Areas hatched by the style's paint server; array 7. */
std::unique_ptr<CDrawGroup> NewHachureDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CHachureShader> aShader,
                                                const TVectorObjectGroup& aGroup);
/** Lit three-dimensional buildings with roofs; arrays 5 and 6; aUnitsPerMetre of height. */
std::unique_ptr<CDrawGroup> NewPolyhedronDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CPolygonShader> aShader,
                                                   const TVectorObjectGroup& aGroup, double aUnitsPerMetre);
/** Areas filled with the paint server's pattern; array 10 and one bitmap. */
std::unique_ptr<CDrawGroup> NewRepeatingTextureDrawGroup(COpenGLESVectorTileDrawData& aDrawData,
                                                         std::shared_ptr<CRepeatingTextureShader> aShader, const TVectorObjectGroup& aGroup);
/** Array objects, each a textured rectangle; arrays 8 and 9 and a bitmap each. Exactly one shader is given. */
std::unique_ptr<CDrawGroup> NewTextureDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CAlphaTextureShader> aAlphaShader,
                                                std::shared_ptr<CColorTextureShader> aColorShader, const TVectorObjectGroup& aGroup);
/**
Solid lines, or the borders of an area group (its kind is KPolygon), with their borders; arrays 1
and 2. aUnitsPerPixel: tile-local units a pixel; aPixelSize: one pixel in points (72 / dpi).
*/
std::unique_ptr<CDrawGroup> NewLineDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CLineShader> aShader,
                                             const TVectorObjectGroup& aGroup, double aUnitsPerPixel, double aPixelSize);
/** Dashed lines or area borders; arrays 3 and 4. aDashSum: the sum of the style's dash values. */
std::unique_ptr<CDrawGroup> NewDashedLineDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CDashedLineShader> aShader,
                                                   const TVectorObjectGroup& aGroup, double aUnitsPerPixel, double aDashSum);

} // namespace HalvorineCore
