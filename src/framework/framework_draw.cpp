// Drawing the map and writing it as PNG.
#include "framework/framework.h"

#include "core/file.h"
#include "core/outcome.h"
#include "framework/framework_graphics.h"
#include "graphics/context/camera_view_context.h"
#include "graphics/context/graphics_context.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/auto_map_loader.h"
#include "render/map.h"

namespace HalvorineCore {

const BitmapView* Framework::MapBitmap(Result& aResult, bool* aRedrawn)
    {
    aResult = KErrorNone;
    return Outcome(aResult, [&]() -> const BitmapView*
        {
            {
            std::lock_guard lock(m_auto_map_loader_mutex);
            if (m_auto_map_loader)
                if (const Result result = m_auto_map_loader->Run())
                    throw Result(result);
            }
        ApplyMapChanges();

        // Read before drawing: a change made while the drawing runs moves the count past it.
        const uint64_t changes = m_map_change_count.load(std::memory_order_acquire);
        const bool redraw = changes != m_map_drawn_count;
        if (aRedrawn)
            *aRedrawn = redraw;
        if (redraw)
            {
            CPerspectiveGraphicsContext* perspective = m_graphics->PerspectiveGc();
            GraphicsContext& context = perspective ? static_cast<GraphicsContext&>(*perspective) : *m_graphics->Gc();
            m_map->Draw(context, m_draw_param);
            m_map_drawn_count = changes;
            }
        // The perspective context projects into this same bitmap.
        return m_graphics->Gc()->Bitmap();
        });
    }

Result Framework::WriteMapImage(const String& aFileName, FileType aFileType, bool aPalette)
    {
    if (aFileType != FileType::KPngFile)
        return KErrorUnimplemented;
    Result result = KErrorNone;
    const BitmapView* bitmap = MapBitmap(result);
    if (!bitmap)
        return result;
    // An image that cannot be written whole leaves any file of that name as it was.
    return Outcome([&]
        {
        ReplaceFile(aFileName.CreateUtf8String(), [&](OutputStream& aStream)
            {
            if (const Result written = bitmap->WritePng(aStream, aPalette))
                throw Result(written);
            });
        });
    }

} // namespace HalvorineCore
