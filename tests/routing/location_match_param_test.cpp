/*
 * Checks that Normalize replaces zero fields with defaults (8, 22.5, 100), clamps other values
 * into [1, 1000], [0.1, 90] and [5, 10000], and sends NaN to the lower bound.
 */
#include "routing/location_match_param.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace HalvorineCore;

TEST(LocationMatchParam, Normalize)
    {
    struct Case { LocationMatchParam in; LocationMatchParam want; };
    const double nan = std::nan("");
    const Case cases[] =
        {
        { { 0, 0, 0 }, { 8, 22.5, 100 } },
        { { 0.5, 0.01, 1 }, { 1, 0.1, 5 } },
        { { 2000, 180, 20000 }, { 1000, 90, 10000 } },
        { { 1, 0.1, 5 }, { 1, 0.1, 5 } },
        { { 12.5, 45, 250 }, { 12.5, 45, 250 } },
        { { -3, -1, -100 }, { 1, 0.1, 5 } },
        { { -3, 200, 2 }, { 1, 90, 5 } },
        // A NaN matches no road: it becomes the tightest value.
        { { nan, nan, nan }, { 1, 0.1, 5 } },
        };
    for (const Case& c: cases)
        {
        LocationMatchParam p = c.in;
        // Normalize works in place and returns a reference to the same object, not a copy.
        EXPECT_EQ(&p.Normalize(), &p);
        EXPECT_EQ(p, c.want) << c.in.locationAccuracyInMeters << " " << c.in.headingAccuracyInDegrees << " " << c.in.maxRoadDistanceInMeters;
        }
    }
