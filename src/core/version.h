// The library's version strings, cut from the build description fixed at build time.
#pragma once

#include <string>

struct geod_geodesic;

namespace HalvorineCore {

/** Splits a build description "version-build-revision" (for example 2.3-17-g1a2b3c4). */
class VersionAndBuild
    {
    public:
    explicit VersionAndBuild(const char* description);
    /** The characters before the first hyphen, or the whole description without one. */
    const std::string& Version() const { return m_version; }
    /** The characters after the first hyphen up to the next one; empty without a hyphen. */
    const std::string& Build() const { return m_build; }

    private:
    std::string m_version;
    std::string m_build;
    };

/** The build description of this library (static lifetime). */
const char* Description();
const char* Version();
const char* Build();

/** The one WGS 84 ellipsoid geodesic (a = 6378137 m, f = 1/298.257223563); read-only, any thread. */
const geod_geodesic& Wgs84Geodesic();

} // namespace HalvorineCore
