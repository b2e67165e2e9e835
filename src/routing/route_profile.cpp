#include "routing/route_profile.h"

#include "core/result.h"
#include "core/stream.h"

namespace HalvorineCore {

RouteProfile::RouteProfile(RouteProfileType aType)
    {
    switch (aType)
        {
        case RouteProfileType::KWalk:
            name = "walk";
            break;
        case RouteProfileType::KCycle:
            name = "cycle";
            break;
        case RouteProfileType::KHike:
            name = "hike";
            break;
        case RouteProfileType::KSki:
            name = "ski";
            break;
        default:
            name = "car";
            break;
        }
    }

RouteProfile::RouteProfile(InputStream& aStream)
    {
    const int64_t remaining = aStream.KnownRemaining();
    if (remaining >= 0)
        {
        if (uint64_t(remaining) > 0xFFFFFFFF)
            throw Result(KErrorCorrupt);
        m_serializedForm.resize(size_t(remaining));
        unsigned read = 0;
        if (remaining)
            aStream.ReadBytes(m_serializedForm.data(), unsigned(remaining), read);
        if (read != uint64_t(remaining))
            throw Result(KErrorEndOfData);
        return;
        }
    // A stream that cannot tell its length ends with an empty chunk.
    uint8_t piece[4096];
    unsigned read;
    do
        {
        aStream.ReadBytes(piece, sizeof piece, read);
        m_serializedForm.insert(m_serializedForm.end(), piece, piece + read);
        }
    while (read == sizeof piece);
    }

} // namespace HalvorineCore
