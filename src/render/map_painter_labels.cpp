// Label placement of the map painter: the labels of each run of layers, placed after the run's
// objects are drawn.
//
// Label placement proper is not built yet. Until it is, a drawing places no labels, icons or
// label-like line symbols, and the label bitmap, cleared at the start of every drawing, stays
// empty but for bridge-deck reservations, which never show on the map.

#include "render/map_painter.h"

namespace HalvorineCore {

void CMapPainter::DrawLabels(unsigned, unsigned)
    {
    }

} // namespace HalvorineCore
