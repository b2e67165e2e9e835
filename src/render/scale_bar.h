// The round ground distance a scale bar shows: how many divisions, of what unit, and how long;
// and the round heights between which a height profile is drawn.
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

/**
The height axis of a route's height profile: the lowest and highest heights rounded outwards to
multiples of a step of 100 m (250 ft), 1000 when they lie more than 1000 apart, 10000 when more
than 10000.
*/
class THeightAxis
    {
    public:
    /** Heights in metres; the axis in metres, or feet when not metric. */
    THeightAxis(double aLowest, double aHighest, bool aMetricUnits);
    /** Where a height in metres lies from the top (0) to the bottom (1). */
    double Fraction(double aHeightInMeters) const;

    int64_t bottom = 0;
    int64_t top = 0;
    int64_t step = 0;
    /** Metres per unit of the axis. */
    double unitInMetres = 1;
    };

} // namespace HalvorineCore
