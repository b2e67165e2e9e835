// What the parts of the TECH router share: the road types of connectors, lengths on the
// ellipsoid, and saturating sums of 32-bit costs and values.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/result.h"
#include "geometry/path.h"
#include "geometry/projection.h"
#include "mapdata/database/map_database.h"

namespace HalvorineCore::TechDetail {

/** A connector to a road is priced as a service road; one of a matrix is timed as an unclassified road. */
constexpr unsigned KServiceRoad = 12;
constexpr unsigned KUnclassifiedRoad = 9;
constexpr uint32_t KNone = 0xFFFFFFFF;

/** Metres on the WGS 84 ellipsoid of a path in the database's map coordinates; KErrorNoProjection for a database without one. */
inline double SphericalLength(const MPath& aPath, const CMapDataBase& aDataBase)
    {
    const std::shared_ptr<HalvorineCore::Projection> projection = aDataBase.Projection();
    if (!projection)
        throw Result(KErrorNoProjection);
    double length = 0;
    aPath.GetSphericalAreaAndLength(*projection, nullptr, &length);
    return length;
    }

/** The sum, or KNone when it reaches that. */
inline uint32_t SaturatedSum(uint64_t aA, uint64_t aB)
    {
    return uint32_t(std::min<uint64_t>(aA + aB, KNone));
    }

} // namespace HalvorineCore::TechDetail
