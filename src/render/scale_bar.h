// The round ground distance a scale bar shows: how many divisions, of what unit, and how long.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace HalvorineCore {

/**
A scale bar's layout: n divisions of u units each (metres, yards or thousandths of a mile), drawn
over a length in pixels.
*/
class TScaleBar
    {
    public:
    /**
    The bar for aMetres of ground across aPixels: the largest power of ten u of metres (metric),
    else of thousandths of a mile, or of yards when less than a mile is across, with c = the
    whole number of u across (1 to 9) and n = c below 5, else c made even. False when not even one
    unit fits, or aMetres is not a positive number.
    */
    bool Compute(double aMetres, double aPixels, bool aMetricUnits);
    /** The label of tick i: i × u, in kilometres or miles when u is 1000 or more and not yards. */
    int64_t Value(int aTick) const;
    /** "m", "km", " yd" or " mi", written after the last label. */
    const char* UnitText() const;

    int32_t divisions = 0;
    /** A power of ten. */
    int64_t unit = 0;
    double unitInMetres = 0;
    int32_t length = 0;
    bool metric = true;
    bool yards = false;
    };

} // namespace HalvorineCore
