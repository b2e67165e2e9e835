// Found objects grouped by the names they are listed under, best group first.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/framework_find_support.h"
#include "framework/framework_test_support.h"
#include "framework/map_object_group.h"
#include "mapdata/feature_info.h"
#include "search/find.h"
#include "search/reverse_geocode.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

/** An object as a search hands it over: a label and its rank in the user data. */
struct TFound
    {
    // Becomes the object's label, from which the group name is taken.
    const char* label;
    // Stored as the object's user data; grouping orders objects and groups by it.
    int64_t rank;
    };

std::vector<std::unique_ptr<MapObject>> Objects(const std::vector<TFound>& aFound)
    {
    std::vector<std::unique_ptr<MapObject>> objects;
    // Ids start at 1 so each object is distinct.
    uint64_t id = 1;
    for (const TFound& found: aFound)
        {
        auto object = NewObject(MapObjectType::KPoint, "poi", id++, { Point(0, 0) }, found.label);
        object->SetUserData(UserData(found.rank));
        objects.push_back(std::move(object));
        }
    return objects;
    }

/** Each group as its name and the ranks of its objects: "Name 3 5". */
std::vector<std::string> Described(const std::vector<MapObjectGroup>& aGroups)
    {
    std::vector<std::string> described;
    for (const MapObjectGroup& group: aGroups)
        {
        std::string text = group.name.CreateUtf8String();
        for (const std::unique_ptr<MapObject>& object: group.objects)
            text += " " + std::to_string(object->UserData().Value());
        described.push_back(text);
        }
    return described;
    }

} // namespace

TEST(MapObjectGroups, OneGroupPerNameInRankOrder)
    {
    struct Case { const char* what; std::vector<TFound> found; std::vector<std::string> groups; };
    const Case cases[] =
        {
        { "nothing", {}, {} },
        { "one name", { { "Same", 5 }, { "Same", 3 } }, { "Same 3 5" } },
        { "the best group first, whatever its name", { { "abc", 7 }, { "Zoo", 2 }, { "abc", 1 }, { "Zoo", 9 } }, { "abc 1 7", "Zoo 2 9" } },
        { "equal ranks by unit value, prefixes first", { { "abc", 4 }, { "Zoo", 4 }, { "Abcd", 4 }, { "Abc", 4 } },
          { "Abc 4", "Abcd 4", "Zoo 4", "abc 4" } },
        { "letter case tells names apart", { { "main", 1 }, { "Main", 2 }, { "main", 3 } }, { "main 1 3", "Main 2" } },
        { "negative ranks", { { "b", -1 }, { "a", 0 }, { "b", -5 } }, { "b -5 -1", "a 0" } },
        };
    const TGeocodeParam geocode;
    for (const Case& c: cases)
        {
        std::vector<std::unique_ptr<MapObject>> objects = Objects(c.found);
        std::vector<MapObjectGroup> groups;
        // The grouping takes the objects out of the source array, which the loop below checks by
        // finding every pointer null.
        CreateMapObjectGroupArray(groups, objects, FindParam(), geocode);
        EXPECT_EQ(Described(groups), c.groups) << c.what;
        for (const std::unique_ptr<MapObject>& object: objects)
            EXPECT_EQ(object, nullptr) << c.what;
        }
    }

TEST(MapObjectGroups, NamesFromWhatTheTextMatchedTheLabelOrTheFeatureType)
    {
    FeatureInfo restaurant;
    restaurant.SetType(LetterFeatureType("rst"));
    auto pizza = NewObject(MapObjectType::KPoint, "poi", 1, { Point(0, 0) });
    pizza->SetStringAttribute(String("cuisine"), String("pizza"));
    auto hut = NewObject(MapObjectType::KPoint, "poi", 2, { Point(0, 0) }, "Pizza Hut");
    auto nameless = NewObject(MapObjectType::KPoint, "poi", 3, { Point(0, 0) });
    nameless->SetFeatureInfo(restaurant);
    auto labelled = NewObject(MapObjectType::KPoint, "poi", 4, { Point(0, 0) }, "Luigi's");
    labelled->SetFeatureInfo(restaurant);

    FindParam withText;
    withText.text = String("pizza");
    withText.stringMatchMethod = StringMatchMethod::Loose;
    // The name comes from the attribute the search text matched, else the label, else the feature
    // type in braces.
    struct Case { const MapObject& object; const FindParam& param; const char* name; };
    const Case cases[] =
        {
        { *pizza, withText, "[cuisine=pizza]" },
        { *hut, withText, "Pizza Hut" },
        { *labelled, withText, "Luigi's" },
        { *nameless, withText, "{restaurant}" },
        { *nameless, FindParam(), "{restaurant}" },
        };
    for (const Case& c: cases)
        EXPECT_EQ(MapObjectGroupName(c.object, c.param, TGeocodeParam()).CreateUtf8String(), c.name) << c.name;
    }

TEST_F(FrameworkFindOnTestMap, FindGroupsWhatItFinds)
    {
    FindParam param;
    param.layers = String("road land");
    std::vector<MapObjectGroup> groups;
    ASSERT_EQ(framework->Find(groups, param), KErrorNone);
    std::vector<std::string> names;
    for (const MapObjectGroup& group: groups)
        {
        // Each group holds one object; names are sorted because group order follows rank, not
        // name.
        ASSERT_EQ(group.objects.size(), 1u);
        names.push_back(group.name.CreateUtf8String());
        }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "Main Road", "Square" }));
    }
