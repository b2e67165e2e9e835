#include "render/scale_bar.h"

#include <algorithm>
#include <cmath>

#include "geometry/point.h"

namespace HalvorineCore {

namespace {

constexpr double KMetresPerYard = 0.9144;
/** Metres in a thousandth of a mile. */
constexpr double KMetresPerMilliMile = 1.609344;

/** The largest power of ten not above aValue; 0 below 1. */
int64_t PowerOfTenBelow(int64_t aValue)
    {
    if (aValue < 1)
        return 0;
    int64_t power = 1;
    while (power <= aValue / 10)
        power *= 10;
    return power;
    }

/** The largest multiple of aStep (positive) not above aValue. */
int64_t FloorToMultiple(int64_t aValue, int64_t aStep)
    {
    const int64_t quotient = aValue / aStep;
    return (aValue % aStep < 0 ? quotient - 1 : quotient) * aStep;
    }

} // namespace

bool TScaleBar::Compute(double aMetres, double aPixels, bool aMetricUnits)
    {
    // Distances beyond 10^15 m are no scale of the Earth; the bound keeps the counts in range.
    if (!(aMetres > 0) || !(aMetres < 1e15))
        return false;
    metric = aMetricUnits;
    yards = false;
    int64_t value = std::llround(metric ? aMetres : aMetres / KMetresPerMilliMile);
    unit = PowerOfTenBelow(value);
    if (unit < 1)
        return false;
    if (!metric && unit < 500)
        {
        yards = true;
        value = std::llround(aMetres / KMetresPerYard);
        unit = PowerOfTenBelow(value);
        if (unit < 1)
            return false;
        unitInMetres = double(unit) * KMetresPerYard;
        }
    else
        unitInMetres = metric ? double(unit) : double(unit) * KMetresPerMilliMile;
    const int32_t across = int32_t(value / unit);
    divisions = across < 5 ? across : across & ~1;
    length = SaturatedRound(unitInMetres * divisions * aPixels / aMetres);
    return true;
    }

int64_t TScaleBar::Value(int aTick) const
    {
    const int64_t value = aTick * unit;
    return unit >= 1000 && !yards ? value / 1000 : value;
    }

const char* TScaleBar::UnitText() const
    {
    if (yards)
        return " yd";
    if (!metric)
        return " mi";
    return unit < 1000 ? "m" : "km";
    }

THeightAxis::THeightAxis(double aLowest, double aHighest, bool aMetricUnits):
    step(aMetricUnits ? 100 : 250),
    unitInMetres(aMetricUnits ? 1 : 0.3048)
    {
    // Heights beyond a million units are no terrain; the bound keeps the sums in range.
    const int64_t lo = std::llround(std::clamp(aLowest / unitInMetres, -1e6, 1e6));
    const int64_t hi = std::llround(std::clamp(aHighest / unitInMetres, -1e6, 1e6));
    if (hi - lo > 10000)
        step = 10000;
    else if (hi - lo > 1000)
        step = 1000;
    bottom = FloorToMultiple(lo, step);
    top = -FloorToMultiple(-hi, step);
    // A level profile on a multiple of the step would have no height to scale into: it is drawn
    // as a level line across the middle.
    if (top == bottom)
        {
        bottom -= step;
        top += step;
        }
    }

double THeightAxis::Fraction(double aHeightInMeters) const
    {
    return (double(top) * unitInMetres - aHeightInMeters) / (double(top - bottom) * unitInMetres);
    }

} // namespace HalvorineCore
