// The area draw groups: flat fills, repeated symbols, hachures, buildings and textures. Until they
// are built, these makers make no group, and tiles draw without them.

#include "render/gles/gles_draw_groups.h"

namespace HalvorineCore {

std::unique_ptr<CDrawGroup> NewPolygonDrawGroup(COpenGLESVectorTileDrawData&, std::shared_ptr<CPolygonShader>, const TVectorObjectGroup&)
    {
    return nullptr;
    }

std::unique_ptr<CDrawGroup> NewRepeatedPolygonDrawGroup(COpenGLESVectorTileDrawData&, std::shared_ptr<CPolygonShader>, const TVectorObjectGroup&)
    {
    return nullptr;
    }

std::unique_ptr<CDrawGroup> NewHachureDrawGroup(COpenGLESVectorTileDrawData&, std::shared_ptr<CHachureShader>, const TVectorObjectGroup&)
    {
    return nullptr;
    }

std::unique_ptr<CDrawGroup> NewPolyhedronDrawGroup(COpenGLESVectorTileDrawData&, std::shared_ptr<CPolygonShader>, const TVectorObjectGroup&, double)
    {
    return nullptr;
    }

std::unique_ptr<CDrawGroup> NewRepeatingTextureDrawGroup(COpenGLESVectorTileDrawData&, std::shared_ptr<CRepeatingTextureShader>,
                                                         const TVectorObjectGroup&)
    {
    return nullptr;
    }

std::unique_ptr<CDrawGroup> NewTextureDrawGroup(COpenGLESVectorTileDrawData&, std::shared_ptr<CAlphaTextureShader>,
                                                std::shared_ptr<CColorTextureShader>, const TVectorObjectGroup&)
    {
    return nullptr;
    }

} // namespace HalvorineCore
