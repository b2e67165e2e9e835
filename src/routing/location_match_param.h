// How closely a route point or a position must be matched to a road.
#pragma once

namespace HalvorineCore {

/** A value of 0 stands for its default until the parameters are normalised. */
class LocationMatchParam
    {
    public:
    /** Metres. */
    double locationAccuracyInMeters = 0;
    /** Degrees. */
    double headingAccuracyInDegrees = 0;
    /** Metres: roads further away are not considered. */
    double maxRoadDistanceInMeters = 0;

    /**
    Gives each value of 0 its default (8 m, 22.5 degrees, 100 m), then keeps the values within
    1 to 1000 m, 0.1 to 90 degrees and 5 to 10000 m.
    */
    LocationMatchParam& Normalize() noexcept;

    bool operator==(const LocationMatchParam&) const = default;
    };

} // namespace HalvorineCore
