#include "framework/framework.h"

#include "framework/framework_engine.h"
#include "framework/framework_graphics.h"
#include "graphics/context/camera_view_context.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/text/font.h"
#include "mapdata/database/map_object_editor.h"
#include "mapdata/dataset/auto_map_loader.h"
#include "mapdata/dataset/map_data_set.h"
#include "navigation/navigator.h"
#include "render/map.h"

namespace HalvorineCore {

Framework::Framework() = default;

Framework::~Framework() = default;

std::unique_ptr<GraphicsContext> Framework::CreateGraphicsContext(int aWidth, int aHeight)
    {
    return std::make_unique<C32BitColorBitmapGraphicsContext>(m_framework_engine->m_engine, aWidth, aHeight);
    }

HalvorineCore::Font Framework::Font(const FontSpec& aSpec)
    {
    return HalvorineCore::Font(m_framework_engine->m_engine, aSpec);
    }

std::shared_ptr<GraphicsContext> Framework::MapGraphicsContext()
    {
    return m_graphics->GcSharedPtr();
    }

CPerspectiveGraphicsContext* Framework::PerspectiveGc() const
    {
    return m_graphics ? m_graphics->PerspectiveGc() : nullptr;
    }

} // namespace HalvorineCore
