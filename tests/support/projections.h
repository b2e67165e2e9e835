// Test support: the Web Mercator projection most test maps are in.
#pragma once

#include <memory>

#include "core/string.h"
#include "geometry/projection.h"

namespace HalvorineTest {

/** One projection for the whole run: a projection is not changed once made. */
inline std::shared_ptr<HalvorineCore::Projection> WebMercator()
    {
    static const std::shared_ptr<HalvorineCore::Projection> projection =
        std::make_shared<HalvorineCore::Projection>(HalvorineCore::String(HalvorineCore::KWebMercatorProj4Text));
    return projection;
    }

} // namespace HalvorineTest
