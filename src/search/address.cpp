/*
 * Formats an Address as one comma-separated line or as labelled fields, and packs a 64-bit object
 * id into at most four UTF-16 code units and back. Both formatters pass one running count through
 * every String::AppendCommaSeparated call, so whether a separator is written depends on what came
 * before, and the position prefix counts as the first part.
 */
#include "search/address.h"

#include <cmath>
#include <string>

#include <fmt/format.h>

namespace HalvorineCore {

namespace {

// The largest 32-bit unsigned value, passed as the limit argument of every AppendCommaSeparated
// call below.
constexpr unsigned KNoLimit = 0xFFFFFFFF;

} // namespace

void Address::Clear()
    {
    for (String* field: { &building, &feature, &street, &subLocality, &locality, &island, &subAdminArea, &adminArea, &country, &postCode })
        *field = String();
    }

String Address::ToString(bool aFull, const Point2<double>* aPoint) const
    {
    String text;
    unsigned count = 0;
    if (aPoint)
        {
        // No blank after the comma: the position reads as one token.
        const std::string position = fmt::format("({:.6f}{},{:.6f}{})", std::fabs(aPoint->x), aPoint->x < 0 ? 'W' : 'E',
                                                 std::fabs(aPoint->y), aPoint->y < 0 ? 'S' : 'N');
        text.Set(position.c_str());
        // The position counts as one part already, so the first field appended after it is
        // separated from it.
        count = 1;
        }
    // An empty label makes ToString append bare values, where ToStringWithLabels passes each
    // field's label.
    const String none;
    text.AppendCommaSeparated(none, building.Length() ? building : feature, count, KNoLimit);
    text.AppendCommaSeparated(none, street, count, KNoLimit);
    text.AppendCommaSeparated(none, locality.Length() ? locality : subLocality, count, KNoLimit);
    if (aFull)
        {
        text.AppendCommaSeparated(none, adminArea, count, KNoLimit);
        text.AppendCommaSeparated(none, country, count, KNoLimit);
        }
    text.AppendCommaSeparated(none, postCode, count, KNoLimit);
    return text;
    }

String Address::ToStringWithLabels() const
    {
    struct TLabelled { const char* label; const String& value; };
    const TLabelled fields[] =
        {
        { "building", building }, { "feature", feature }, { "street", street }, { "sub-locality", subLocality },
        { "locality", locality }, { "island", island }, { "sub-admin-area", subAdminArea }, { "admin-area", adminArea },
        { "country", country }, { "postcode", postCode }
        };
    String text;
    unsigned count = 0;
    for (const TLabelled& field: fields)
        text.AppendCommaSeparated(String(field.label), field.value, count, KNoLimit);
    return text;
    }

String IdToString(uint64_t aId)
    {
    uint16_t units[4];
    unsigned count = 0;
    // Leading zero groups are skipped; the lowest group is always kept. For example,
    // 0x0000000100020003 gives the units {1, 2, 3}, and 0 gives the single unit 0.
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
    // Units {1, 2, 3} give ((1 << 16) + 2) << 16 + 3. With more than four units, the earliest ones
    // are shifted out of the 64 bits.
    for (unsigned i = 0; i < aText.Length(); i++)
        id = (id << 16) + aText[i];
    return id;
    }

} // namespace HalvorineCore
