// Legends: the images that explain the map, shown as the legend, scale-bar and turn-instruction
// notices.
#pragma once

#include <cstdint>
#include <memory>

#include "core/result.h"
#include "geometry/point.h"

namespace HalvorineCore {

class Bitmap;
class ThreadSafeNavigationState;

/**
A legend as its notices use it: lengths with units in pixels at the resolution it was made for,
whether it shows the scale (its image then depends on where it is drawn), the navigation record
it shows, and its image. Its lines and their drawing come with the legend content.
*/
class Legend
    {
    public:
    /** An empty legend for a view of the resolution, with a navigation record of its own. */
    explicit Legend(double aResolutionDpi);
    Legend(const Legend&) = delete;
    Legend& operator=(const Legend&) = delete;
    virtual ~Legend();

    /**
    The length in whole pixels, halves rounded away from zero: "pt" points, "pc" picas (12
    points), "mm", "cm" and "in" at the resolution; any other unit, null, or one not exactly two
    characters long, is pixels.
    */
    int32_t Pixels(double aValue, const char* aUnit) const;
    /** Whether a line shows the scale. */
    bool HasScale() const { return m_hasScale; }
    /** Grows whenever what the legend shows of navigation changes. */
    uint32_t Serial() const;
    std::shared_ptr<ThreadSafeNavigationState> NavigationState() const { return m_navigationState; }
    /** Shows this record from now on, shared with whoever else holds it. */
    void SetNavigationState(std::shared_ptr<ThreadSafeNavigationState> aState);

    /**
    The legend's image, aWidth in aUnit wide, for drawing at aPosition in the main view;
    aScaleDenominator 0 means the view's scale in view. Never null: on a failure aResult gets its
    code and the image is empty (0 × 0).
    */
    std::unique_ptr<Bitmap> CreateBitmap(Result& aResult, double aWidth, const char* aUnit, const Point& aPosition,
                                         unsigned aScaleDenominator);

    protected:
    /** The work of CreateBitmap, throwing its failure; 7 while the legend has no lines to draw. */
    virtual std::unique_ptr<Bitmap> CreateBitmapInternal(double aWidth, const char* aUnit, const Point& aPosition,
                                                         unsigned aScaleDenominator);

    std::shared_ptr<ThreadSafeNavigationState> m_navigationState;
    double m_pixelsPerMeter;
    double m_pixelsPerPoint;
    double m_pixelsPerInch;
    bool m_hasScale = false;
    };

} // namespace HalvorineCore
