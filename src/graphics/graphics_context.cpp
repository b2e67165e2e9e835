#include "graphics/graphics_context.h"

namespace HalvorineCore {

// Defined here so that the class's virtual table is emitted once, in the library.
GraphicsContext::~GraphicsContext() = default;

} // namespace HalvorineCore
