// Feature codes: the packed 32-bit FeatureInfo word and the feature-type vocabulary.
#pragma once

#include <cstdint>

namespace HalvorineCore {

class InputStream;
class OutputStream;
class MString;

/**
A feature type: 0 to 30 route types, 31 unknown route, 32 unknown non-route, otherwise three
lower-case letters packed five bits each (a = 1, first letter highest); 0x7FFF for none.
*/
using FeatureType = uint16_t;

constexpr FeatureType KUnknownRouteType = 31;
constexpr FeatureType KUnknownNonRouteType = 32;
constexpr FeatureType KNoFeatureType = 0x7FFF;

/** The geocoding category of a feature type, 0 (none) to 45. */
using GeoCodeType = int;

/**
One 32-bit word: bits 0-1 route class (0 non-route, 1 bridge, 2 tunnel, 3 route), bits 2-5 a
signed level; a route word then holds its route type, one-way, drive-on-left, roundabout, toll,
speed limit, gradient, backward and access bits; a non-route word a 15-bit feature type and an
11-bit sub-type. The default word is 0x800, the unknown non-route type.
*/
class FeatureInfo
    {
    public:
    constexpr FeatureInfo() noexcept = default;
    static constexpr FeatureInfo FromWord(uint32_t word) noexcept { FeatureInfo f; f.m_word = word; return f; }
    constexpr uint32_t Word() const noexcept { return m_word; }
    constexpr bool operator==(const FeatureInfo&) const noexcept = default;

    private:
    uint32_t m_word = 0x800;
    };

} // namespace HalvorineCore
