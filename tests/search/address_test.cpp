/*
 * Tests the Address value type. IdToString and StringToId pack a 64-bit id into 16-bit string
 * units and back. Clear, ToString and ToStringWithLabels are checked on a full address, a partial
 * one and an empty one. Units exposes a string's raw code units so the id encoding can be checked
 * unit by unit.
 */
#include "search/address.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace HalvorineCore;

namespace {

// Copies the 16-bit code units of the text, so the raw encoding can be compared without any UTF-8
// conversion.
std::vector<uint16_t> Units(const MString& aText)
    {
    return std::vector<uint16_t>(aText.Data(), aText.Data() + aText.Length());
    }

} // namespace

TEST(IdToString, SixteenBitGroupsFromTheFirstThatIsNotZero)
    {
    struct Case { uint64_t id; std::vector<uint16_t> units; };
    // For example, 0x12345 splits into the groups 0x0001 and 0x2345; leading zero groups are
    // dropped, yet 0 still gives one zero unit.
    const Case cases[] =
        {
        { 0, { 0 } },
        { 0xFFFF, { 0xFFFF } },
        { 0x12345, { 0x0001, 0x2345 } },
        { uint64_t(1) << 32, { 0x0001, 0x0000, 0x0000 } },
        { 0x0000FFFF00000001, { 0xFFFF, 0x0000, 0x0001 } },
        { 0x8000000000000000, { 0x8000, 0x0000, 0x0000, 0x0000 } },
        { UINT64_MAX, { 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF } },
        };
    for (const Case& c: cases)
        {
        const String text = IdToString(c.id);
        EXPECT_EQ(Units(text), c.units) << c.id;
        // Every encoding must decode back to the same id.
        EXPECT_EQ(StringToId(text), c.id) << c.id;
        }

    // Only the last four units count; nothing gives 0.
    const uint16_t five[] = { 0x0009, 0x0001, 0x0002, 0x0003, 0x0004 };
    // With five units, the leading 0x0009 lies outside the last four and is ignored.
    EXPECT_EQ(StringToId(String(five, 5)), 0x0001000200030004u);
    EXPECT_EQ(StringToId(String()), 0u);
    }

TEST(Address, ClearEmptiesEveryField)
    {
    Address address;
    address.building = String("12");
    address.postCode = String("N1 9GU");
    address.country = String("United Kingdom");
    address.Clear();
    // All ten fields must be empty, including those never set before Clear.
    for (const String* field: { &address.building, &address.feature, &address.street, &address.subLocality, &address.locality,
                                &address.island, &address.subAdminArea, &address.adminArea, &address.country, &address.postCode })
        EXPECT_EQ(field->Length(), 0u);
    }

TEST(Address, OneLineSummary)
    {
    Address full;
    full.building = String("10");
    full.feature = String("Post Office");
    full.street = String("Downing Street");
    full.subLocality = String("Westminster");
    full.locality = String("London");
    full.island = String("Great Britain");
    full.subAdminArea = String("Greater London");
    full.adminArea = String("England");
    full.country = String("United Kingdom");
    full.postCode = String("SW1A 2AA");
    Address sub;
    sub.feature = String("Post Office");
    sub.subLocality = String("Westminster");
    Address code;
    code.postCode = String("SW1A 2AA");
    const Address empty;

    // Points are longitude then latitude; a negative longitude prints with W, and zero prints as E
    // and N.
    const Point2<double> london(-0.127, 51.507);
    const Point2<double> origin(0, 0);
    const Point2<double> south(151.2093, -33.8688);
    struct Case { const Address& address; bool full; const Point2<double>* point; const char* text; };
    // Island, sub-admin area, feature and sub-locality are absent from the full address's text;
    // full adds admin area and country; a point, when given, goes first in parentheses with six
    // decimals.
    const Case cases[] =
        {
        { empty, false, nullptr, "" },
        { empty, true, &london, "(0.127000W,51.507000N)" },
        { empty, true, &origin, "(0.000000E,0.000000N)" },
        { empty, true, &south, "(151.209300E,33.868800S)" },
        { full, true, nullptr, "10, Downing Street, London, England, United Kingdom, SW1A 2AA" },
        { full, false, nullptr, "10, Downing Street, London, SW1A 2AA" },
        { full, false, &london, "(0.127000W,51.507000N), 10, Downing Street, London, SW1A 2AA" },
        { sub, true, nullptr, "Post Office, Westminster" },
        { code, true, &london, "(0.127000W,51.507000N), SW1A 2AA" },
        };
    for (const Case& c: cases)
        EXPECT_EQ(c.address.ToString(c.full, c.point).CreateUtf8String(), c.text) << c.text;

    // The labelled form lists every non-empty field, including those ToString leaves out, as
    // key=value pairs in a fixed order.
    EXPECT_EQ(full.ToStringWithLabels().CreateUtf8String(),
              "building=10, feature=Post Office, street=Downing Street, sub-locality=Westminster, locality=London, "
              "island=Great Britain, sub-admin-area=Greater London, admin-area=England, country=United Kingdom, postcode=SW1A 2AA");
    EXPECT_EQ(code.ToStringWithLabels().CreateUtf8String(), "postcode=SW1A 2AA");
    EXPECT_EQ(empty.ToStringWithLabels().Length(), 0u);
    }
