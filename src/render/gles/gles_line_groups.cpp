// The line draw groups, solid and dashed, which also draw the borders of areas. Until they are
// built, these makers make no group, and tiles draw without lines.

#include "render/gles/gles_draw_groups.h"

namespace HalvorineCore {

std::unique_ptr<CDrawGroup> NewLineDrawGroup(COpenGLESVectorTileDrawData&, std::shared_ptr<CLineShader>, const TVectorObjectGroup&, double, double)
    {
    return nullptr;
    }

std::unique_ptr<CDrawGroup> NewDashedLineDrawGroup(COpenGLESVectorTileDrawData&, std::shared_ptr<CDashedLineShader>, const TVectorObjectGroup&,
                                                   double, double)
    {
    return nullptr;
    }

} // namespace HalvorineCore
