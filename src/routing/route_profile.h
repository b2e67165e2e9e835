// Route profiles: a vehicle with its speeds, bonuses and restrictions by road type.
#pragma once

#include <cstdint>
#include <vector>

namespace HalvorineCore {

class InputStream;

/**
A route profile as a map's routing data stores it. For now the profile keeps the bytes of its
serialised form as they were read; the routers interpret them.
*/
class RouteProfile
    {
    public:
    /** Reads the serialised form: every byte left in the stream. */
    explicit RouteProfile(InputStream& aStream);

    /** The serialised form as read. */
    const std::vector<uint8_t>& SerializedForm() const { return m_serializedForm; }

    bool operator==(const RouteProfile&) const = default;

    private:
    std::vector<uint8_t> m_serializedForm;
    };

} // namespace HalvorineCore
