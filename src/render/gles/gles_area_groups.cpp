// The area draw groups: flat fills, repeated symbols, hachures, buildings and textures.

#include "render/gles/gles_draw_groups.h"

#include "render/gles/gles_buildings.h"
#include "render/gles/gles_polygon_groups.h"
#include "render/gles/gles_shaders.h"
#include "render/gles/gles_texture_groups.h"

namespace HalvorineCore {

std::unique_ptr<CDrawGroup> NewPolygonDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CPolygonShader> aShader,
                                                const TVectorObjectGroup& aGroup)
    {
    return std::make_unique<CPolygonDrawGroup>(aDrawData, std::move(aShader), aGroup);
    }

std::unique_ptr<CDrawGroup> NewRepeatedPolygonDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CPolygonShader> aShader,
                                                        const TVectorObjectGroup& aGroup)
    {
    return std::make_unique<CRepeatedPolygonDrawGroup>(aDrawData, std::move(aShader), aGroup);
    }

std::unique_ptr<CDrawGroup> NewHachureDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CHachureShader> aShader,
                                                const TVectorObjectGroup& aGroup)
    {
    return std::make_unique<CHachureDrawGroup>(aDrawData, std::move(aShader), aGroup);
    }

std::unique_ptr<CDrawGroup> NewPolyhedronDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CPolygonShader> aShader,
                                                   const TVectorObjectGroup& aGroup, double aUnitsPerMetre)
    {
    return std::make_unique<CPolyhedronDrawGroup>(aDrawData, std::move(aShader), aGroup, aUnitsPerMetre);
    }

std::unique_ptr<CDrawGroup> NewRepeatingTextureDrawGroup(COpenGLESVectorTileDrawData& aDrawData,
                                                         std::shared_ptr<CRepeatingTextureShader> aShader, const TVectorObjectGroup& aGroup)
    {
    return std::make_unique<CRepeatingTextureDrawGroup>(aDrawData, std::move(aShader), aGroup);
    }

std::unique_ptr<CDrawGroup> NewTextureDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CAlphaTextureShader> aAlphaShader,
                                                std::shared_ptr<CColorTextureShader> aColorShader, const TVectorObjectGroup& aGroup)
    {
    return std::make_unique<CTextureDrawGroup>(aDrawData, std::move(aAlphaShader), std::move(aColorShader), aGroup);
    }

} // namespace HalvorineCore
