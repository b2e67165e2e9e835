/*
 * Converts lengths in printing units to pixels at a resolution fixed at construction, and builds
 * legend bitmaps. CreateBitmap wraps CreateBitmapInternal, turning any exception into a result
 * code and returning a bitmap in every case, empty on failure. The navigation state sits behind a
 * shared pointer that can be replaced but never made null.
 */
#include "render/legend.h"

#include <cstring>
#include <utility>

#include "graphics/paint/bitmap.h"
#include "render/legend_navigation_state.h"

namespace HalvorineCore {

Legend::Legend(double aResolutionDpi):
    m_navigationState(std::make_shared<ThreadSafeNavigationState>()),
    m_pixelsPerMeter(aResolutionDpi / 2.54 * 100),
    m_pixelsPerPoint(aResolutionDpi / 72),
    m_pixelsPerInch(aResolutionDpi)
    {
    }

Legend::~Legend() = default;

int32_t Legend::Pixels(double aValue, const char* aUnit) const
    {
    double factor = 1;
    // A null unit, or any unit other than these five, leaves the factor at 1, so the value counts
    // as pixels. At 96 dpi, 10 mm is 37.8, rounded to 38.
    if (aUnit && std::strlen(aUnit) == 2)
        {
        if (!std::strcmp(aUnit, "pt"))
            factor = m_pixelsPerPoint;
        else if (!std::strcmp(aUnit, "pc"))
            factor = 12 * m_pixelsPerPoint;
        else if (!std::strcmp(aUnit, "mm"))
            factor = m_pixelsPerMeter / 1000;
        else if (!std::strcmp(aUnit, "cm"))
            factor = m_pixelsPerMeter / 100;
        else if (!std::strcmp(aUnit, "in"))
            factor = m_pixelsPerInch;
        }
    return SaturatedRound(aValue * factor);
    }

uint32_t Legend::Serial() const
    {
    return m_navigationState->Serial();
    }

void Legend::SetNavigationState(std::shared_ptr<ThreadSafeNavigationState> aState)
    {
    // A null state is ignored, so Serial can always dereference the pointer.
    if (aState)
        m_navigationState = std::move(aState);
    }

std::unique_ptr<Bitmap> Legend::CreateBitmap(Result& aResult, double aWidth, const char* aUnit, const Point& aPosition,
                                             unsigned aScaleDenominator)
    {
    try
        {
        std::unique_ptr<Bitmap> bitmap = CreateBitmapInternal(aWidth, aUnit, aPosition, aScaleDenominator);
        // A null bitmap from the builder still gives an empty one, and success is reported.
        if (!bitmap)
            bitmap = std::make_unique<Bitmap>();
        aResult = 0;
        return bitmap;
        }
    catch (...)
        {
        aResult = CurrentExceptionResult();
        }
    return std::make_unique<Bitmap>();
    }

std::unique_ptr<Bitmap> Legend::CreateBitmapInternal(double, const char*, const Point&, unsigned)
    {
    throw Result(7);
    }

} // namespace HalvorineCore
