/*
 * Parses the build description once into version and build strings and builds the WGS 84 geodesic,
 * each held in a function static.
 */
#include "core/version.h"

#include <geodesic.h>

#ifndef HALVORINE_DESCRIPTION
#define HALVORINE_DESCRIPTION "0.0-0-unknown"
#endif

namespace HalvorineCore {

VersionAndBuild::VersionAndBuild(const char* description)
    {
    const char* p = description;
    while (*p && *p != '-')
        p++;
    // Example: "2.3-17-g1a2b3c4" gives version "2.3" and build "17"; the rest is not kept.
    m_version.assign(description, p);
    if (*p == '-')
        {
        const char* start = ++p;
        while (*p && *p != '-')
            p++;
        m_build.assign(start, p);
        }
    }

namespace {

geod_geodesic MakeWgs84Geodesic()
    {
    geod_geodesic g;
    // geod_init takes the equatorial radius in metres and the flattening.
    geod_init(&g, 6378137, 1 / 298.257223563);
    return g;
    }

const VersionAndBuild& TheVersionAndBuild()
    {
    static const VersionAndBuild v(HALVORINE_DESCRIPTION);
    return v;
    }

// Builds both at load, so that no caller pays for them later and none races to make them.
const struct StaticSetUp
    {
    StaticSetUp()
        {
        TheVersionAndBuild();
        Wgs84Geodesic();
        }
    } TheStaticSetUp;

} // namespace

const char* Description() { return HALVORINE_DESCRIPTION; }
// The pointer stays valid, because the string lives in a function static.
const char* Version() { return TheVersionAndBuild().Version().c_str(); }
const char* Build() { return TheVersionAndBuild().Build().c_str(); }

const geod_geodesic& Wgs84Geodesic()
    {
    static const geod_geodesic g = MakeWgs84Geodesic();
    return g;
    }

} // namespace HalvorineCore
