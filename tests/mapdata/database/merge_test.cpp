#include "mapdata/database/merge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/stream.h"
#include "mapdata/map_object.h"
#include "mapdata/database/search_test_database.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Objects = std::vector<std::unique_ptr<MapObject>>;

constexpr Point A(0, 0), B(100, 0), C(200, 0), D(300, 0), E(200, 100);

/** A piece of a street through the points, with the id given and that id as user data. */
std::unique_ptr<CBasicMapObject> Piece(uint64_t aId, std::initializer_list<Point> aPoints, const char* aLabel = "Mill Lane",
                                       const char* aLayer = "road")
    {
    auto piece = NewObject(MapObjectType::KLine, aLayer, aId, aPoints, aLabel);
    piece->SetFeatureInfo(FeatureInfo(FeatureType(10)));
    piece->SetUserData(UserData(int64_t(aId) * 100));
    return piece;
    }

/** The contours of an object, each as its points. */
std::vector<std::vector<Point>> Contours(const MapObject& aObject)
    {
    std::vector<std::vector<Point>> contours;
    for (unsigned c = 0; c < aObject.Contours(); c++)
        {
        const ContourView contour = aObject.ContourByIndex(c);
        std::vector<Point>& points = contours.emplace_back();
        for (unsigned i = 0; i < contour.Points(); i++)
            points.push_back(contour.Point(i).ToPoint());
        }
    return contours;
    }

std::string Attribute(const MapObject& aObject, const char* aKey)
    {
    return aObject.StringAttributes().Attribute(String(aKey)).CreateUtf8String();
    }

} // namespace

TEST(Merge, PiecesThatContinueOneAnotherBecomeOneStreet)
    {
    // Listed as B-C, A-B, C-D.
    auto list = []
        {
        Objects objects;
        objects.push_back(Piece(2, { B, C }));
        objects.push_back(Piece(1, { A, B }));
        objects.push_back(Piece(3, { C, D }));
        return objects;
        };

    // End to start: one chain A-B-C-D headed by A-B, which gives its place, id and user data.
    Objects objects = list();
    Merge(objects, 0, true);
    ASSERT_EQ(objects.size(), 1u);
    const MapObject& chain = *objects[0];
    EXPECT_EQ(chain.Id(), 1u);
    EXPECT_EQ(chain.UserData().Value(), 100);
    EXPECT_EQ(Contours(chain), (std::vector<std::vector<Point>> { { A, B, C, D } }));
    EXPECT_EQ(Attribute(chain, "_merged"), "3");
    EXPECT_EQ(chain.Label(), String("Mill Lane"));
    EXPECT_EQ(*chain.LayerName(), String("road"));
    EXPECT_EQ(chain.Type(), MapObjectType::KLine);
    EXPECT_EQ(chain.Projection(), WebMercator());

    // Any shared point: the whole group in group order, in the place of its first member, B-C;
    // a contour that does not continue the one before starts a new one.
    objects = list();
    Merge(objects, 0, false);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->Id(), 2u);
    EXPECT_EQ(objects[0]->UserData().Value(), 200);
    EXPECT_EQ(Contours(*objects[0]), (std::vector<std::vector<Point>> { { B, C, D }, { A, B } }));
    EXPECT_EQ(Attribute(*objects[0], "_merged"), "3");
    }

TEST(Merge, WhatJoinsAndWhatDoesNot)
    {
    struct Case { const char* name; bool endPoints; std::vector<uint64_t> ids; };
    auto crossing = []
        {
        // Two streets of the same name meeting at C, which is inside both.
        Objects objects;
        objects.push_back(Piece(1, { A, C, D }));
        objects.push_back(Piece(2, { E, C, Point(200, -100) }));
        return objects;
        };
    Objects objects = crossing();
    Merge(objects, 0, false);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->Contours(), 2u);
    objects = crossing();
    Merge(objects, 0, true);
    EXPECT_EQ(Ids(objects), (std::vector<uint64_t> { 1, 2 }));

    // Another label but the same reference joins, and the label goes.
    objects.clear();
    objects.push_back(Piece(1, { A, B }, "High Street"));
    objects.push_back(Piece(2, { B, C }, "Market Place"));
    for (auto& object: objects)
        static_cast<CBasicMapObject&>(*object).SetStringAttribute(String("ref"), String("A1"));
    Merge(objects, 0, true);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->Label().Length(), 0u);
    EXPECT_EQ(Attribute(*objects[0], "ref"), "A1");

    // Other layers, other road types, other names, areas, points and lines of two contours stay apart.
    objects.clear();
    objects.push_back(Piece(1, { A, B }));
    objects.push_back(Piece(2, { B, C }, "Mill Lane", "road/minor"));
    objects.push_back(Piece(3, { B, C }, "Mill Road"));
    objects.push_back(Piece(4, { B, C }));
    objects[3]->SetFeatureInfo(FeatureInfo(FeatureType(9)));
    objects.push_back(NewObject(MapObjectType::KPolygon, "road", 5, { B, C, E }, "Mill Lane"));
    objects.push_back(NewObject(MapObjectType::KPoint, "road", 6, { B }, "Mill Lane"));
    auto twoContours = Piece(7, { B, C });
    Contour& second = twoContours->AppendContour();
    second.AppendPoint(OutlinePoint(C));
    second.AppendPoint(OutlinePoint(D));
    objects.push_back(std::move(twoContours));
    Merge(objects, 0, false);
    EXPECT_EQ(Ids(objects), (std::vector<uint64_t> { 1, 2, 3, 4, 5, 6, 7 }));

    // Nothing to do for fewer than two objects from the start on; objects before it stay as they are.
    objects.clear();
    Merge(objects, 0, false);
    objects.push_back(Piece(1, { A, B }));
    Merge(objects, 0, false);
    objects.push_back(Piece(2, { B, C }));
    Merge(objects, 1, false);
    EXPECT_EQ(Ids(objects), (std::vector<uint64_t> { 1, 2 }));
    objects.push_back(Piece(3, { C, D }));
    Merge(objects, 1, true);
    ASSERT_EQ(Ids(objects), (std::vector<uint64_t> { 1, 2 }));
    EXPECT_EQ(Contours(*objects[0]), (std::vector<std::vector<Point>> { { A, B } }));
    EXPECT_EQ(Contours(*objects[1]), (std::vector<std::vector<Point>> { { B, C, D } }));
    }

TEST(Merge, ChainsOfAJunction)
    {
    // A-B meets two branches at B, B-C (which C-D continues) and B-E.
    Objects objects;
    objects.push_back(Piece(1, { A, B }));
    objects.push_back(Piece(2, { B, C }));
    objects.push_back(Piece(3, { B, E }));
    objects.push_back(Piece(4, { C, D }));
    Merge(objects, 0, false);
    ASSERT_EQ(objects.size(), 1u);

    // The group runs 1, 3, 2, 4 (B joined 1, 2 and 3, then C joined 4): the chain from A-B takes
    // B-E, the first branch in group order; B-C starts a chain of its own and takes C-D.
    objects.clear();
    objects.push_back(Piece(1, { A, B }));
    objects.push_back(Piece(2, { B, C }));
    objects.push_back(Piece(3, { B, E }));
    objects.push_back(Piece(4, { C, D }));
    Merge(objects, 0, true);
    ASSERT_EQ(Ids(objects), (std::vector<uint64_t> { 1, 2 }));
    EXPECT_EQ(Contours(*objects[0]), (std::vector<std::vector<Point>> { { A, B, E } }));
    EXPECT_EQ(Contours(*objects[1]), (std::vector<std::vector<Point>> { { B, C, D } }));
    EXPECT_EQ(objects[1]->UserData().Value(), 200);
    EXPECT_EQ(Attribute(*objects[1], "_merged"), "2");
    }

TEST(Merge, AttributesAndFlagsOfTheJoinedObject)
    {
    Objects objects;
    objects.push_back(Piece(1, { A, B }));
    objects.push_back(Piece(2, { B, C }));
    objects.push_back(Piece(3, { C, D }));
    auto set = [&objects](size_t aIndex, const char* aKey, const char* aValue)
        {
        static_cast<CBasicMapObject&>(*objects[aIndex]).SetStringAttribute(String(aKey), String(aValue));
        };
    set(0, "maxspeed", "30");
    set(1, "maxspeed", "30");
    set(0, "surface", "asphalt");
    set(1, "surface", "gravel");        // disagrees: removed ...
    set(2, "surface", "sett");          // ... and set again by a later piece
    set(2, "lit", "yes");
    // One-way bridges driven on the left.
    FeatureInfo bridge(FeatureType(10));
    bridge.SetField(FeatureInfo::KBridgeOrTunnel, 1);
    bridge.SetField(FeatureInfo::KOneWay, 1);
    bridge.SetField(FeatureInfo::KDriveOnLeft, 1);
    for (auto& object: objects)
        object->SetFeatureInfo(bridge);
    Merge(objects, 0, true);
    ASSERT_EQ(objects.size(), 1u);
    const MapObject& street = *objects[0];
    EXPECT_EQ(Attribute(street, "maxspeed"), "30");
    EXPECT_EQ(Attribute(street, "surface"), "sett");
    EXPECT_EQ(Attribute(street, "lit"), "yes");
    EXPECT_FALSE(street.FeatureInfo().Bridge());
    EXPECT_FALSE(street.FeatureInfo().OneWay());
    EXPECT_TRUE(street.FeatureInfo().DriveOnLeft());
    EXPECT_EQ(street.FeatureInfo().Type(), 10);

    // Drive on left only when every piece has it.
    objects.clear();
    objects.push_back(Piece(1, { A, B }));
    objects.push_back(Piece(2, { B, C }));
    objects[0]->SetFeatureInfo(bridge);
    Merge(objects, 0, true);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_FALSE(objects[0]->FeatureInfo().DriveOnLeft());
    EXPECT_EQ(objects[0]->FeatureInfo(), FeatureInfo(FeatureType(10)));
    }
