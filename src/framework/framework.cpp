#include "framework/framework.h"

#include "framework/framework_engine.h"
#include "framework/framework_graphics.h"
#include "graphics/context/camera_view_context.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/text/font.h"
#include "mapdata/dataset/map_data_set.h"
#include "render/map.h"

namespace HalvorineCore {

Framework::Framework() = default;

Framework::~Framework() = default;

Result Framework::LoadMaps(int aZoom, const TileParam& aParam, const std::vector<TileFileInfo>& aFiles)
    {
    try
        {
        if (!m_map_data_set)
            throw Result(15);
        m_map_data_set->LoadMaps(aZoom, aParam, aFiles);
        return 0;
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

Result Framework::SetRotation(double aDegrees)
    {
    try
        {
        m_map->SetRotationDegrees(aDegrees);
        return 0;
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

Result Framework::Pan(double aX1, double aY1, CoordType aType1, double aX2, double aY2, CoordType aType2)
    {
    try
        {
        m_map->Pan(aX1, aY1, aType1, aX2, aY2, aType2, PerspectiveGc());
        return 0;
        }
    catch (...)
        {
        return CurrentExceptionResult();
        }
    }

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
