// Route profiles: a vehicle with its speeds, bonuses and restrictions by road type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace HalvorineCore {

class InputStream;

/** The built-in profiles; any other value means the car. */
enum class RouteProfileType: int32_t
    {
    KCar = 0,
    KWalk = 1,
    KCycle = 2,
    KHike = 3,
    KSki = 4
    };

/**
A route profile. A profile stored with a map's routing data keeps the bytes of its serialised
form as they were read, for the routers to interpret; a built-in profile so far carries its name
alone, the speeds and restrictions by road type coming with the routers.
*/
class RouteProfile
    {
    public:
    /** The built-in profile of the type: "car", "walk", "cycle", "hike" or "ski". */
    explicit RouteProfile(RouteProfileType aType);
    /** Reads the serialised form: every byte left in the stream. */
    explicit RouteProfile(InputStream& aStream);

    /** The serialised form as read; empty for a built-in profile. */
    const std::vector<uint8_t>& SerializedForm() const { return m_serializedForm; }

    bool operator==(const RouteProfile&) const = default;

    /** UTF-8; the application may rename a profile. */
    std::string name;

    private:
    std::vector<uint8_t> m_serializedForm;
    };

} // namespace HalvorineCore
