#include "search/address.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace HalvorineCore;

namespace {

std::vector<uint16_t> Units(const MString& aText)
    {
    return std::vector<uint16_t>(aText.Data(), aText.Data() + aText.Length());
    }

} // namespace

TEST(IdToString, SixteenBitGroupsFromTheFirstThatIsNotZero)
    {
    struct Case { uint64_t id; std::vector<uint16_t> units; };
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
        EXPECT_EQ(StringToId(text), c.id) << c.id;
        }

    // Only the last four units count; nothing gives 0.
    const uint16_t five[] = { 0x0009, 0x0001, 0x0002, 0x0003, 0x0004 };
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
    for (const String* field: { &address.building, &address.feature, &address.street, &address.subLocality, &address.locality,
                                &address.island, &address.subAdminArea, &address.adminArea, &address.country, &address.postCode })
        EXPECT_EQ(field->Length(), 0u);
    }
