// The options of one drawing that are not part of the style: disabled layers and switches.
#pragma once

#include <set>

#include "core/string.h"

namespace HalvorineCore {

/**
What one drawing draws besides what the style says. Shared by pointer between a framework and
its view's drawings, copied by value for the tile server; it has no lock of its own.
*/
class CMapDrawParam
    {
    public:
    bool operator==(const CMapDrawParam&) const = default;

    /** True while no layer is disabled, else when aLayer is not one of them (exact names, no patterns). */
    bool LayerIsEnabled(const String& aLayer) const;
    void EnableLayer(const String& aLayer) { disabledLayers.erase(aLayer); }
    void DisableLayer(const String& aLayer) { disabledLayers.insert(aLayer); }

    /** Map layers neither drawn nor loaded. */
    std::set<String> disabledLayers;
    /** Fill the view with the style's border and background paints first. */
    bool drawBackground = true;
    /** Clear the context where the background does not cover it. */
    bool clearBeforeDrawing = true;
    bool clipBackgroundToMapBounds = false;
    /** Draw the layers' graphics; when false, objects are loaded for labels only. */
    bool drawMapObjects = true;
    bool drawLabels = true;
    /** Labels stay where they were from one drawing to the next. */
    bool fixedLabels = false;
    bool draw3DBuildings = false;
    bool animateTransitions = false;
    /** Labels and icons may run over the edge of the drawing surface. */
    bool allowLabelsAtEdge = true;
    /** Label updates a second, for the GL renderer. */
    double labelFPS = 2.0;
    };

} // namespace HalvorineCore
