// Addresses and one-line summaries through the framework, on the small test map and on
// OpenStreetMap's roads of Gothenburg.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "core/result.h"
#include "framework/framework_find_support.h"
#include "mapdata/map_object.h"
#include "search/address.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

std::string Utf8(const MString& aText)
    {
    return aText.CreateUtf8String();
    }

/** The point as a summary begins: "(0.100000W,51.500000N)". */
std::string InDegrees(Point2<double> aPoint)
    {
    char text[64];
    std::snprintf(text, sizeof(text), "(%.6f%c,%.6f%c)", std::fabs(aPoint.x), aPoint.x < 0 ? 'W' : 'E', std::fabs(aPoint.y),
                  aPoint.y < 0 ? 'S' : 'N');
    return text;
    }

} // namespace

TEST_F(FrameworkFindOnTestMap, SummariesStartWithThePointAskedAboutInDegrees)
    {
    // The test map has land and a line, but nothing that makes an address: the summaries are
    // the points alone.
    Point2<double> centre(128, 128);
    ASSERT_EQ(framework->ConvertPoint(centre.x, centre.y, CoordType::KDisplay, CoordType::KDegrees), KErrorNone);
    const std::string centreText = InDegrees(centre);
    struct Case { double x; double y; CoordType type; std::string summary; };
    const Case cases[] =
        {
        { -0.1, 51.5, CoordType::KDegrees, "(0.100000W,51.500000N)" },
        { 0, 0, CoordType::KDegrees, "(0.000000E,0.000000N)" },
        { 1.25, -0.0005, CoordType::KDegrees, "(1.250000E,0.000500S)" },
        { -170.5, -80.25, CoordType::KDegrees, "(170.500000W,80.250000S)" },
        { 0, 0, CoordType::KMap, "(0.000000E,0.000000N)" },
        { 128, 128, CoordType::KDisplay, centreText },
        };
    for (const Case& c: cases)
        {
        String summary("old");
        EXPECT_EQ(framework->GetGeoCodeSummary(summary, c.x, c.y, c.type), KErrorNone) << c.summary;
        EXPECT_EQ(Utf8(summary), c.summary);
        }
    }

TEST_F(FrameworkFindOnTestMap, AFailedLookUpLeavesTheAddressAndSummaryEmpty)
    {
    Address address;
    address.street = String("old");
    String summary("old");
    // So near the pole that the point lies beyond the 32 bits of map coordinates.
    EXPECT_EQ(framework->GetAddress(address, 10, 89.99999, CoordType::KDegrees, true), KErrorProjectionOverflow);
    EXPECT_EQ(Utf8(address.ToStringWithLabels()), "");
    EXPECT_EQ(framework->GetGeoCodeSummary(summary, 10, 89.99999, CoordType::KDegrees), KErrorProjectionOverflow);
    EXPECT_EQ(Utf8(summary), "");
    }

TEST_F(FrameworkFindOnTestMap, AnAddressFromTheObjectsOwnAttributes)
    {
    Address address;
    // Without a locality and a region the object's own attributes make no usable address, but
    // what they give is kept.
    const auto shop = NewObject(MapObjectType::KPoint, "shop", 7, { Point(0, 0) }, "Corner Shop");
    shop->SetStringAttribute(String("addr:street"), String("High Street"));
    address.country = String("old");
    EXPECT_EQ(framework->GetAddressFast(address, *shop), KErrorNotFound);
    EXPECT_EQ(Utf8(address.street), "High Street");
    EXPECT_EQ(Utf8(address.country), "");
    const auto bare = NewObject(MapObjectType::KPoint, "shop", 8, { Point(0, 0) });
    EXPECT_EQ(framework->GetAddressFast(address, *bare), KErrorNotFound);
    EXPECT_EQ(Utf8(address.ToStringWithLabels()), "");
    }

TEST_F(FrameworkFindOnGothenburg, ThePointOnAStreetIsAddressedByIt)
    {
    // Points in the middle of the first stretch of ways, and the name (with the reference, where
    // the way has one) of the nearest named road as a plain planar scan of the GeoJSON file in
    // Web Mercator gives it.
    struct Case { Point2<double> degrees; const char* street; };
    const Case cases[] =
        {
        { { 11.9778041, 57.70714245 }, "Ullevigatan" },
        { { 11.9775192, 57.72581670 }, "Lundbyleden (E 6.21)" },
        };
    for (const Case& c: cases)
        {
        Address address;
        EXPECT_EQ(framework->GetAddress(address, c.degrees.x, c.degrees.y, CoordType::KDegrees, false), KErrorNone);
        EXPECT_EQ(Utf8(address.street), c.street);
        String summary;
        EXPECT_EQ(framework->GetGeoCodeSummary(summary, c.degrees.x, c.degrees.y, CoordType::KDegrees), KErrorNone);
        EXPECT_EQ(Utf8(summary), InDegrees(c.degrees) + ", " + c.street);
        }

    // An object's summary is its address alone.
    std::vector<std::unique_ptr<MapObject>> found;
    ASSERT_EQ(framework->Find(found, UnhurriedTextSearch("Ullevigatan", 1)), KErrorNone);
    ASSERT_EQ(found.size(), 1u);
    Address address;
    EXPECT_EQ(framework->GetAddress(address, *found[0]), KErrorNone);
    EXPECT_EQ(Utf8(address.street), "Ullevigatan");
    String summary;
    EXPECT_EQ(framework->GetGeoCodeSummary(summary, *found[0]), KErrorNone);
    EXPECT_EQ(Utf8(summary).rfind("Ullevigatan", 0), 0u) << Utf8(summary);
    EXPECT_EQ(Utf8(summary).find('('), std::string::npos) << Utf8(summary);
    }
