/*
 * Checks how RoadClassAndFormOfWayFromFeatureInfo turns a feature's road type and flags into an
 * OpenLR functional road class and form of way, including the roundabout and bridge flags and a
 * non-route type whose word has the roundabout bit set.
 */
#include "routing/openlr_road.h"

#include <utility>

#include <gtest/gtest.h>

#include "mapdata/feature_info.h"

using namespace HalvorineCore;

TEST(OpenLR, RoadClassAndFormOfWay)
    {
    struct Case { FeatureType type; LRFunctionalRoadClass roadClass; LRFormOfWay form; };
    // Types 0 to 7 come in pairs, the odd one of each being a slip road of the same class. Types 8
    // to 11 take classes 4 to 7, and the higher and non-route types shown stay at KFrc7, single
    // carriageway.
    const Case cases[] =
        {
        { 0, KFrc0, KFowMotorway }, { 1, KFrc0, KFowSlipRoad }, { 2, KFrc1, KFowMultipleCarriageway }, { 3, KFrc1, KFowSlipRoad },
        { 4, KFrc2, KFowSingleCarriageway }, { 5, KFrc2, KFowSlipRoad }, { 6, KFrc3, KFowSingleCarriageway }, { 7, KFrc3, KFowSlipRoad },
        { 8, KFrc4, KFowSingleCarriageway }, { 9, KFrc5, KFowSingleCarriageway }, { 10, KFrc6, KFowSingleCarriageway },
        { 11, KFrc7, KFowSingleCarriageway }, { 14, KFrc7, KFowSingleCarriageway }, { 22, KFrc7, KFowSingleCarriageway },
        { 31, KFrc7, KFowSingleCarriageway }, { LetterFeatureType("zoo"), KFrc7, KFowSingleCarriageway },
        { KUnknownNonRouteType, KFrc7, KFowSingleCarriageway },
        };
    for (const Case& c: cases)
        EXPECT_EQ(OpenLR::RoadClassAndFormOfWayFromFeatureInfo(FeatureInfo(c.type)), std::pair(c.roadClass, c.form)) << c.type;
    // A roundabout keeps the class of its road; a bridge or tunnel is a road like any other.
    for (FeatureType type: { 0, 3, 10, 20 })
        {
        FeatureInfo roundabout(type);
        roundabout.SetField(FeatureInfo::KRoundabout, 1);
        // The roundabout flag changes only the form of way.
        EXPECT_EQ(OpenLR::RoadClassAndFormOfWayFromFeatureInfo(roundabout),
                  std::pair(OpenLR::RoadClassAndFormOfWayFromFeatureInfo(FeatureInfo(type)).first, KFowRoundabout)) << type;
        FeatureInfo bridge(type);
        bridge.SetField(FeatureInfo::KBridgeOrTunnel, 1);
        EXPECT_EQ(OpenLR::RoadClassAndFormOfWayFromFeatureInfo(bridge), OpenLR::RoadClassAndFormOfWayFromFeatureInfo(FeatureInfo(type))) << type;
        }
    // Bit 13 of a non-route word is part of its type, not a roundabout.
    EXPECT_EQ(OpenLR::RoadClassAndFormOfWayFromFeatureInfo(FeatureInfo::FromWord(FeatureInfo(LetterFeatureType("zoo")).Word() | FeatureInfo::KRoundaboutFlag)),
              std::pair(KFrc7, KFowSingleCarriageway));
    }
