// How a display position of the caller's, in fractional pixels, becomes the place and reach of a
// search of what is drawn there.
#pragma once

#include "geometry/point.h"

namespace HalvorineCore {

/** Each coordinate rounded to the nearest pixel, halves away from 0 (-2.5 gives -3), held within 32 bits; NaN gives 0. */
Point FindInDisplayPoint(double aX, double aY);
/** The radius rounded up to whole pixels; 0 for a negative or NaN radius, which the view then raises to 1. */
int FindInDisplayRadius(double aRadius);

} // namespace HalvorineCore
