/*
 * Tells from the disabled-layer set whether one layer is drawn.
 */
#include "style/draw_param.h"

namespace HalvorineCore {

bool CMapDrawParam::LayerIsEnabled(const String& aLayer) const
    {
    return disabledLayers.empty() || !disabledLayers.contains(aLayer);
    }

} // namespace HalvorineCore
