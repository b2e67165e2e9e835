// The times and distances between two lists of points that Framework::TimeAndDistanceMatrix gives.
#pragma once

#include <cstdint>
#include <vector>

namespace HalvorineCore {

/**
For origin i and destination j, the time in seconds is values[2 * (i * destinations + j)] and the
distance in metres the value after it.
*/
class TimeAndDistanceMatrix
    {
    public:
    uint32_t origins = 0;
    uint32_t destinations = 0;
    std::vector<uint32_t> values;
    };

} // namespace HalvorineCore
