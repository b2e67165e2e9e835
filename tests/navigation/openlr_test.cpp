/*
 * Checks the mapping from a feature's type to an OpenLR road class and form of way. Types 0 to 10
 * step through the classes, and those above 10 and letter types all end in class 7, form 3. A
 * roundabout changes only the form.
 */
#include "navigation/openlr.h"

#include <gtest/gtest.h>

using namespace HalvorineCore;

TEST(OpenLR, RoadClassAndFormOfWay)
    {
    struct Case { FeatureType type; int32_t roadClass; int32_t form; };
    const Case cases[] =
        {
        { 0, 0, 1 }, { 1, 0, 6 }, { 2, 1, 2 }, { 3, 1, 6 }, { 4, 2, 3 }, { 5, 2, 6 }, { 6, 3, 3 }, { 7, 3, 6 },
        { 8, 4, 3 }, { 9, 5, 3 }, { 10, 6, 3 }, { 11, 7, 3 }, { 14, 7, 3 }, { 22, 7, 3 }, { 31, 7, 3 },
        { LetterFeatureType("zoo"), 7, 3 },
        };
    for (const Case& c: cases)
        EXPECT_EQ(OpenLR::RoadClassAndFormOfWayFromFeatureInfo(FeatureInfo(c.type)), std::pair(c.roadClass, c.form)) << c.type;
    // A roundabout keeps the class of its road.
    for (FeatureType type: { 0, 3, 10, 20 })
        {
        FeatureInfo roundabout(type);
        roundabout.SetField(FeatureInfo::KRoundabout, 1);
        // A roundabout gives form 4 whatever its type.
        EXPECT_EQ(OpenLR::RoadClassAndFormOfWayFromFeatureInfo(roundabout).second, 4) << type;
        EXPECT_EQ(OpenLR::RoadClassAndFormOfWayFromFeatureInfo(roundabout).first,
                  OpenLR::RoadClassAndFormOfWayFromFeatureInfo(FeatureInfo(type)).first) << type;
        }
    }
