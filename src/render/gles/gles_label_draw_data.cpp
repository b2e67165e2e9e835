// The label sets and the location icon of the GPU map view. Until they are built, these makers
// make nothing, and frames are drawn without labels, notices or location icon.

#include "render/gles/gles_label_draw_data.h"

namespace HalvorineCore {

std::unique_ptr<CGlesLabelDrawData> NewOpenGLESLabelDrawData(Framework&, const std::vector<CPositionedLabel>&, PositionedBitmap,
                                                             const HalvorineCore::ViewState&, std::shared_ptr<CLabelTextureShader>)
    {
    return nullptr;
    }

std::unique_ptr<CGlesLocationIcon> NewLocationIconDrawGroup(std::shared_ptr<CColorTextureShader>, const Bitmap&, const RectFP&)
    {
    return nullptr;
    }

} // namespace HalvorineCore
