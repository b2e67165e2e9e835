#include "search/address.h"

namespace HalvorineCore {

void Address::Clear()
    {
    for (String* field: { &building, &feature, &street, &subLocality, &locality, &island, &subAdminArea, &adminArea, &country, &postCode })
        *field = String();
    }

String IdToString(uint64_t aId)
    {
    uint16_t units[4];
    unsigned count = 0;
    for (int shift = 48; shift >= 0; shift -= 16)
        {
        const uint16_t unit = uint16_t(aId >> shift);
        if (unit || count || shift == 0)
            units[count++] = unit;
        }
    return String(units, count);
    }

uint64_t StringToId(const MString& aText)
    {
    uint64_t id = 0;
    for (unsigned i = 0; i < aText.Length(); i++)
        id = (id << 16) + aText[i];
    return id;
    }

} // namespace HalvorineCore
