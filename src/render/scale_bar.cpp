#include "render/scale_bar.h"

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

} // namespace HalvorineCore
