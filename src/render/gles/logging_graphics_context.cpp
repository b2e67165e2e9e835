// The graphics context that collects filled shapes.

#include "render/gles/logging_graphics_context.h"

#include "graphics/icons/icon.h"
#include "graphics/text/engine.h"
#include "mapdata/map_object.h"
#include "render/gles/polygon_adder.h"
#include "render/gles/vector_tile_map_store.h"

namespace HalvorineCore {

namespace {

/** An engine (rasteriser and stroke scratch) a thread: contexts over one engine must not run at once. */
std::shared_ptr<CEngine> LoggingContextThreadEngine()
    {
    // Made on first use on each thread, then shared by every context that thread creates without
    // an engine of its own.
    thread_local std::shared_ptr<CEngine> engine = std::make_shared<CEngine>();
    return engine;
    }

} // namespace

CLoggingGraphicsContext::CLoggingGraphicsContext(std::function<void(const MPath&)> aCallback, std::shared_ptr<CEngine> aEngine):
    GraphicsContext(aEngine ? std::move(aEngine) : LoggingContextThreadEngine(), Rect(-256, -256, 256, 256), nullptr),
    m_callback(std::move(aCallback))
    {
    }

CLoggingGraphicsContext::~CLoggingGraphicsContext() = default;

Result CLoggingGraphicsContext::DrawBitmap(const BitmapView&, const Point&)
    {
    // Thrown rather than returned, so the drawing of a symbol stops at once.
    throw Result(KErrorUnimplemented);
    }

Result CLoggingGraphicsContext::DrawShape(const MPath& aPath)
    {
    m_callback(aPath);
    return KErrorNone;
    }

Result CLoggingGraphicsContext::DrawTexture(const Texture&, const Point2<double>&, const AffineTransform&)
    {
    throw Result(KErrorUnimplemented);
    }

size_t AppendRepeatedSymbols(std::vector<int16_t>& aTarget, const TVectorObjectStyle& aStyle,
                             const std::vector<std::unique_ptr<MapObject>>& aObjects, uint32_t aFirst, uint32_t aEnd)
    {
    if (!aStyle.repeatedSymbol)
        return 0;
    size_t added = 0;
    TPolygonAdder<int16_t> adder(aTarget);
    // Each shape the symbol draws is triangulated straight into aTarget, and added counts the
    // vertices appended.
    CLoggingGraphicsContext context([&adder, &added](const MPath& aPath) { added += adder.AddPolygon(aPath, nullptr, false); });
    // aEnd is also bounded by the number of objects.
    for (uint32_t i = aFirst; i < aEnd && i < aObjects.size(); i++)
        {
        const MapObject& object = *aObjects[i];
        bool reverse = false;
        if (aStyle.flags & TVectorObjectStyle::KOneWaySymbols)
            {
            const FeatureInfo info = object.FeatureInfo();
            // Objects that are not routes, or routes without the one-way flag, get no symbols.
            if (!info.Route() || !(info.Word() & FeatureInfo::KOneWayFlag))
                continue;
            reverse = (info.Word() & FeatureInfo::KBackwardFlag) != 0;
            }
        // Symbols start at offset 0 and repeat every symbolInterval. reverse turns them for
        // backward one-way routes.
        aStyle.repeatedSymbol->DrawRepeated(context, nullptr, object, reverse, 0, double(aStyle.symbolInterval), aStyle.symbolColor);
        }
    return added;
    }

} // namespace HalvorineCore
