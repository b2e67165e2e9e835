/*
 * Drives TAddressHelper without any databases. Each test sets a primary object, feeds the helper
 * hand-made geocode items, roads or postcode points, and checks which Address field each one
 * fills. The Item helper builds GeoCodeItem values from a type, a name and a postcode. Most tests
 * build a fresh Address and helper for each case, so nothing carries over between cases.
 * WhichItemMayWriteWhichField differs: one helper takes a long sequence of items, and each check
 * depends on every item before it. The last test checks GetAddressFast's completeness flag
 * together with the summary text built from the object's own attributes.
 */
#include "search/address_helper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mapdata/map_object.h"
#include "search/address.h"
#include "search/geocode_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

// Builds a geocode item with only type, name and postcode set; the postcode defaults to empty, so
// most calls pass just a type and a name.
GeoCodeItem Item(GeoCodeType aType, const char* aName, const char* aPostcode = "")
    {
    GeoCodeItem item;
    item.type = aType;
    item.name = String(aName);
    item.postcode = String(aPostcode);
    return item;
    }

} // namespace

// One helper and one address take every call in turn, so the order of the HandleItem calls
// matters: each check reflects everything written before it, across all the field groups below.
TEST(TAddressHelper, WhichItemMayWriteWhichField)
    {
    const auto shop = NewFeature(MapObjectType::KPoint, "amenity", 1, LetterFeatureType("sho"), { { 0, 0 } }, "Corner Shop");
    Address address;
    // Only the address is given; the other three constructor arguments are null throughout this
    // file.
    TAddressHelper helper(nullptr, address, nullptr, nullptr);
    // Set makes the shop the primary object before any item is handled.
    helper.Set(*shop);

    // Post codes: only single codes, from items of lower type or nearer items of the same type.
    helper.HandleItem(Item(3, "Town Hall"), 5, false);
    // A named item with no postcode leaves the field empty.
    EXPECT_EQ(Utf8(address.postCode), "");
    // Lists joined by a semicolon or a comma hold more than one code, so both are refused.
    helper.HandleItem(Item(3, "", "AB1 2CD; AB1 2CE"), 5, false);
    helper.HandleItem(Item(3, "", "AB1 2CD, AB1 2CE"), 5, false);
    EXPECT_EQ(Utf8(address.postCode), "");
    helper.HandleItem(Item(14, "", "AB1 2CD"), 50, false);
    // Same type 14 but further away (60 against 50), so AB1 2CD stays.
    helper.HandleItem(Item(14, "", "AB9 9ZZ"), 60, false);
    EXPECT_EQ(Utf8(address.postCode), "AB1 2CD");
    // Type 3 is lower than 14, so it replaces the code even at 80, further than either earlier
    // item.
    helper.HandleItem(Item(3, "", "AB3 4EF"), 80, false);
    EXPECT_EQ(Utf8(address.postCode), "AB3 4EF");

    // Roads: a higher road type replaces the street, until a road is given at distance 0.
    helper.HandleItem(Item(17, "High Street"), 40, false);
    // Type 16 is lower than 17, so Mill Lane does not replace High Street even though it is nearer
    // (30 against 40).
    helper.HandleItem(Item(16, "Mill Lane"), 30, false);
    EXPECT_EQ(Utf8(address.street), "High Street");
    // Distance 0 lets Ring Road in; after that, even the higher type 19 is refused.
    helper.HandleItem(Item(18, "Ring Road"), 0, false);
    EXPECT_EQ(Utf8(address.street), "Ring Road");
    helper.HandleItem(Item(19, "Bypass"), 5, false);
    EXPECT_EQ(Utf8(address.street), "Ring Road");

    // Localities by rank, whatever their distances: a town beats a village, a village a city.
    helper.HandleItem(Item(37, "Bigcity"), 10, false);
    // The rank order here is 36 over 33 over 37, so Ambridge replaces Bigcity at an equal distance
    // of 10.
    helper.HandleItem(Item(33, "Ambridge"), 10, false);
    EXPECT_EQ(Utf8(address.locality), "Ambridge");
    // At 900, far beyond the earlier 10, type 36 still wins by rank.
    helper.HandleItem(Item(36, "Borchester"), 900, false);
    EXPECT_EQ(Utf8(address.locality), "Borchester");
    // Lower-ranked items at distance 1, nearer than anything before, still do not unseat
    // Borchester.
    helper.HandleItem(Item(37, "Bigcity"), 1, false);
    helper.HandleItem(Item(33, "Ambridge"), 1, false);
    EXPECT_EQ(Utf8(address.locality), "Borchester");

    // Areas: a region fills an empty sub-admin area only; a county replaces it.
    helper.HandleItem(Item(39, "Wessex"), 0, false);
    // Type 39 filled the empty sub-admin area with Wessex; 38 replaces it, and the second 39 finds
    // the field filled and is refused.
    helper.HandleItem(Item(38, "Borsetshire"), 0, false);
    helper.HandleItem(Item(39, "Mercia"), 0, false);
    EXPECT_EQ(Utf8(address.subAdminArea), "Borsetshire");
    helper.HandleItem(Item(43, "England"), 0, false);
    helper.HandleItem(Item(35, "Great Britain"), 0, false);
    EXPECT_EQ(Utf8(address.country), "England");
    EXPECT_EQ(Utf8(address.island), "Great Britain");

    // The field the primary object wrote is kept from later items of its kind.
    helper.HandleItem(Item(23, "Village Green"), 0, true);
    helper.HandleItem(Item(24, "Duck Pond"), 0, false);
    EXPECT_EQ(Utf8(address.feature), "Village Green");
    }

TEST(TAddressHelper, ANeighbourhoodHasNoStreet)
    {
    // With this place as the primary object, a road item at distance 10 sets no street.
    const auto neighbourhood = NewFeature(MapObjectType::KPoint, "place", 1, LetterFeatureType("nei"), { { 0, 0 } }, "Soho");
    Address address;
    TAddressHelper helper(nullptr, address, nullptr, nullptr);
    helper.Set(*neighbourhood);
    helper.HandleItem(Item(14, "Greek Street"), 10, false);
    EXPECT_EQ(address.street.Length(), 0u);
    }

// Each case builds a fresh helper around an unnamed building and calls HandleRoad with a road, a
// named road and distance 5.
TEST(TAddressHelper, UnnamedRoadsAreNamedAfterTheirKindAndTheNamedRoad)
    {
    const auto building = NewFeature(MapObjectType::KPoint, "building", 1, KBuilding, { { 0, 0 } }, "");
    const auto unnamed = NewFeature(MapObjectType::KLine, "road", 2, KResidential, { { 0, 0 }, { 10, 0 } }, "");
    const auto named = NewFeature(MapObjectType::KLine, "road", 3, KResidential, { { 0, 10 }, { 10, 10 } }, "X");
    struct Case { const MapObject* road; const MapObject* named; const char* street; };
    // An unnamed road gets a bracketed text naming its kind, with " near X" added when a named
    // road is given; a named road gives its own name; a null road gives an empty street even with
    // a named road.
    const Case cases[] =
        {
        { unnamed.get(), named.get(), "[unnamed residential road] near X" },
        { unnamed.get(), nullptr, "[unnamed residential road]" },
        { named.get(), named.get(), "X" },
        { nullptr, named.get(), "" },
        };
    for (const Case& c: cases)
        {
        Address address;
        TAddressHelper helper(nullptr, address, nullptr, nullptr);
        helper.Set(*building);
        helper.HandleRoad(c.road, c.named, 5);
        EXPECT_EQ(Utf8(address.street), c.street);
        }
    }

// UseFullPostCodeData reads the country code from _c, the post town from _p and the sub-admin area
// from _a2 of a postcode point, and weighs the post town against the locality already in the
// address using rank.
TEST(TAddressHelper, FullPostCodeData)
    {
    struct Case
        {
        const char* country;
        const char* postTown;
        const char* subAdminArea;
        const char* locality;
        // Rank passed with the existing locality; 2 lets the post town replace it outright, with
        // no sub-locality kept.
        int rank;
        const char* wantCountry;
        const char* wantLocality;
        const char* wantSubLocality;
        const char* wantSubAdminArea;
        };
    // The last row shows that a lower-case code still gives the country's name, and that empty
    // fields leave the rest empty.
    const Case cases[] =
        {
        // British post towns are ignored, and " County" goes from a British county.
        { "GB", "Ambridge", "Kent County", "Borchester", 0, "Great Britain", "Borchester", "", "Kent" },
        { "IE", "Cork", "Cork County", "", 0, "Ireland", "Cork", "", "Cork County" },
        // Elsewhere the post town is the locality and the old one becomes the sub-locality.
        { "FR", "Paris", "", "Montmartre", 0, "France", "Paris", "Montmartre", "" },
        { "FR", "Paris", "", "Paris", 0, "France", "Paris", "", "" },
        // A city's name (rank 2) gives way to the post town.
        { "FR", "Lyon", "", "Villeurbanne", 2, "France", "Lyon", "", "" },
        { "us", "", "", "", 0, "United States", "", "", "" },
        };
    for (const Case& c: cases)
        {
        const auto point = NewFeature(MapObjectType::KPoint, "postcode", 1, LetterFeatureType("pco"), { { 0, 0 } }, "",
                                      { { "_c", c.country }, { "_p", c.postTown }, { "_a1", "Somewhere" }, { "_a2", c.subAdminArea } });
        Address address;
        address.locality = String(c.locality);
        // A filled admin area must survive the point's _a1 value, Somewhere, in every case.
        address.adminArea = String("Kept");
        TAddressHelper helper(nullptr, address, nullptr, nullptr);
        // The same address is passed both to the constructor and to this call.
        helper.UseFullPostCodeData(address, *point, c.rank);
        EXPECT_EQ(Utf8(address.country), c.wantCountry) << c.country;
        EXPECT_EQ(Utf8(address.locality), c.wantLocality) << c.country << " " << c.locality;
        EXPECT_EQ(Utf8(address.subLocality), c.wantSubLocality) << c.country << " " << c.locality;
        EXPECT_EQ(Utf8(address.subAdminArea), c.wantSubAdminArea) << c.country;
        EXPECT_EQ(Utf8(address.adminArea), "Kept");
        }
    }

// GetAddressFast fills the address from the object's own addr:, _c, _p and _a1 attributes and
// returns whether the result counts as complete; the texts from ToString with full set and no
// point show which fields were filled.
TEST(TAddressHelper, FastAddressFromTheObjectsOwnAttributes)
    {
    struct Case
        {
        FeatureType type;
        std::vector<std::pair<const char*, const char*>> attributes;
        bool complete;
        const char* text;
        };
    // In these rows, completeness needs a street plus an area field such as the country; for a
    // village, a post town or city with a country or an _a1 region is enough, while a country
    // alone is not.
    const Case cases[] =
        {
        { KBuilding, { { "addr:housenumber", "10" }, { "addr:street", "Downing Street" }, { "addr:city", "London" }, { "_c", "GB" } },
          true, "Number Ten, 10, Downing Street, London, Great Britain" },
        // No area field.
        { KBuilding, { { "addr:housenumber", "10" }, { "addr:street", "Downing Street" }, { "addr:city", "London" } }, false,
          "Number Ten, 10, Downing Street, London" },
        // No street.
        { KBuilding, { { "addr:city", "London" }, { "_c", "GB" } }, false, "Number Ten, London, Great Britain" },
        // A village is read as a suburb: its own name is no locality.
        { LetterFeatureType("vil"), { { "_c", "GB" } }, false, "Number Ten, Great Britain" },
        { LetterFeatureType("vil"), { { "_c", "FR" }, { "_p", "Lyon" } }, true, "Lyon, France" },
        { LetterFeatureType("vil"), { { "addr:city", "Lyon" }, { "_a1", "Rhône" } }, true, "Lyon, Rhône" },
        // A county is always complete with an area.
        { LetterFeatureType("cou"), { { "_a1", "England" } }, true, "England" },
        };
    for (const Case& c: cases)
        {
        auto object = NewFeature(MapObjectType::KPoint, "place", 1, c.type, { { 0, 0 } }, "Number Ten");
        // Attributes are set after construction, so each case carries only its own keys.
        for (const auto& [key, value]: c.attributes)
            object->SetStringAttribute(String(key), String(value));
        Address address;
        TAddressHelper helper(nullptr, address, nullptr, nullptr);
        helper.Set(*object);
        EXPECT_EQ(helper.GetAddressFast(), c.complete) << c.text;
        EXPECT_EQ(Utf8(address.ToString(true, nullptr)), c.text);
        }
    }
