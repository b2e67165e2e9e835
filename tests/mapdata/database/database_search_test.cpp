// The text and street searches that every kind of map database falls back on.

#include "mapdata/database/map_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <locale.h>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/abbreviation.h"
#include "geometry/clip_region.h"
#include "mapdata/map_object.h"
#include "mapdata/database/search_test_database.h"
#include "mapdata/database/relevance.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Objects = std::vector<std::unique_ptr<MapObject>>;
using Clock = std::chrono::steady_clock;

constexpr Clock::time_point KNever = Clock::time_point::max();

std::vector<std::string> Layers(const std::vector<LayerDataParam>& aQueries)
    {
    std::vector<std::string> layers;
    for (const LayerDataParam& query: aQueries)
        layers.push_back(query.layer.CreateUtf8String());
    return layers;
    }

/** One point per layer named, ids from 1, each labelled "Mill Lane". */
std::unique_ptr<SearchTestDataBase> OnePointPerLayer(std::vector<const char*> aLayers)
    {
    auto db = std::make_unique<SearchTestDataBase>();
    for (size_t i = 0; i < aLayers.size(); i++)
        db->Add(NewObject(MapObjectType::KPoint, aLayers[i], i + 1, { { int(i + 1) * 100, 0 } }, "Mill Lane"));
    return db;
    }

} // namespace

TEST(FindText, EachLayerOnceInPatternOrder)
    {
    auto db = OnePointPerLayer({ "road", "road/major", "water", "road/minor" });
    Objects found;
    db->FindText(Collect(found), TextQuery("Mill", StringMatchMethod::Exact), KNever);
    EXPECT_EQ(Layers(db->queries), (std::vector<std::string> { "road", "road/major", "water", "road/minor" }));
    EXPECT_EQ(Ids(found), (std::vector<uint64_t> { 1, 2, 3, 4 }));

    // "road/major" matches both patterns and is searched under the first; "water" comes last.
    db->queries.clear();
    found.clear();
    db->FindText(Collect(found), TextQuery("Mill", StringMatchMethod::Exact, { String("road/"), String("road/major"), String("wat*") }), KNever);
    EXPECT_EQ(Layers(db->queries), (std::vector<std::string> { "road", "road/major", "road/minor", "water" }));
    EXPECT_EQ(Ids(found), (std::vector<uint64_t> { 1, 2, 4, 3 }));
    for (const LayerDataParam& query: db->queries)
        {
        EXPECT_EQ(query.purpose, KSearchPurpose);
        EXPECT_EQ(query.condition, nullptr);
        }

    // The callback stops everything.
    db->queries.clear();
    found.clear();
    db->FindText(Collect(found, 1), TextQuery("Mill", StringMatchMethod::Exact), KNever);
    EXPECT_EQ(Ids(found), (std::vector<uint64_t> { 1 }));
    EXPECT_EQ(db->queries.size(), 1u);
    }

TEST(FindText, AClipOutsideTheBorderExtentCreatesNoCursor)
    {
    auto db = OnePointPerLayer({ "road", "water" });
    // The extent is (100, 0) to (201, 1); its border reaches 101 units further on every side.
    Objects found;
    FindTextParam param = TextQuery("Mill", StringMatchMethod::Exact);
    param.clip = ClipRegion(Rect(500, 500, 600, 600));
    db->FindText(Collect(found), param, KNever);
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(db->queries.empty());

    // A clip inside the border is handed to each cursor as it is.
    param.clip = ClipRegion(Rect(250, -50, 300, 50));
    db->FindText(Collect(found), param, KNever);
    ASSERT_EQ(db->queries.size(), 2u);
    EXPECT_EQ(db->queries[0].clip.Bounds(), Rect(250, -50, 300, 50));
    }

TEST(FindText, PrefixesContainedTextsAndAttributeKeys)
    {
    SearchTestDataBase db;
    db.Add(NewFeature(MapObjectType::KPoint, "place", 1, KNoFeatureType, { { 0, 0 } }, "Port Mill", { { "name:en", "Harbour Mill" } }));
    db.Add(NewFeature(MapObjectType::KPoint, "place", 2, KNoFeatureType, { { 0, 0 } }, "Mill End", { { "name:de", "Mühlende" } }));
    db.Add(NewFeature(MapObjectType::KPoint, "place", 3, KNoFeatureType, { { 0, 0 } }, "", { { "ref", "MILL" } }));
    db.Add(NewObject(MapObjectType::KPoint, "place", 4, { { 0, 0 } }, ""));
    struct Case { const char* text; StringMatchMethod method; std::vector<String> keys; std::vector<uint64_t> ids; };
    const Case cases[] =
        {
        { "Mill", StringMatchMethod::Exact, { }, { 1, 2 } },                    // anywhere in a value
        { "Mill", StringMatchMethod::Prefix, { }, { 2 } },                      // at its start
        { "mill", StringMatchMethod::FoldCase, { }, { 1, 2, 3 } },
        { "Harbour", StringMatchMethod::Prefix, { }, { 1 } },                   // attributes count too
        { "Mill", StringMatchMethod::Exact, { String("name:en") }, { 1 } },     // only the keys listed
        { "Port", StringMatchMethod::Exact, { String("name:en") }, { } },
        { "Port", StringMatchMethod::Exact, { String(), String("name:en") }, { 1 } },   // the empty key is the label
        { "mühl", StringMatchMethod::FromBits(0x11), { String("name:de") }, { 2 } },
        { "", StringMatchMethod::Exact, { }, { } },
        };
    for (const Case& c: cases)
        {
        Objects found;
        db.FindText(Collect(found), TextQuery(c.text, c.method, { }, c.keys), KNever);
        EXPECT_EQ(Ids(found), c.ids) << c.text << " " << c.method.Bits();
        }
    // With the prefix flag an empty text begins every value, but an object without any text has none.
    Objects found;
    db.FindText(Collect(found), TextQuery("", StringMatchMethod::Prefix), KNever);
    EXPECT_EQ(Ids(found), (std::vector<uint64_t> { 1, 2, 3 }));
    }

TEST(FindText, TheDeadlineIsReadBeforeEveryObject)
    {
    auto db = OnePointPerLayer({ "a", "b", "c", "d", "e" });

    // Already past: nothing is reported, but the first layer's cursor was made before the clock was read.
    Objects found;
    db->FindText(Collect(found), TextQuery("Mill", StringMatchMethod::Exact), Clock::now() - std::chrono::seconds(1));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(Layers(db->queries), (std::vector<std::string> { "a" }));

    // The third object takes until after the deadline: it is still reported, and then nothing more
    // is read, in this layer or any other.
    db->queries.clear();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(300);
    unsigned seen = 0;
    db->beforeObject = [&seen, deadline](const MapObject&)
        {
        if (++seen == 3)
            std::this_thread::sleep_until(deadline + std::chrono::milliseconds(1));
        };
    db->FindText(Collect(found), TextQuery("Mill", StringMatchMethod::Exact), deadline);
    EXPECT_EQ(Ids(found), (std::vector<uint64_t> { 1, 2, 3 }));
    EXPECT_EQ(Layers(db->queries), (std::vector<std::string> { "a", "b", "c" }));
    }

namespace {

// Real names: the country names of ISO 3166-1 in English (the labels) and in six translations
// (the attributes "name:xx"), from the GNU message catalogues that the iso-codes package installs.

uint32_t ReadLe32(const std::string& aData, size_t aOffset)
    {
    uint32_t value = 0;
    for (int i = 3; i >= 0; i--)
        value = (value << 8) | uint8_t(aData[aOffset + size_t(i)]);
    return value;
    }

/** The catalogue's pairs of original and translation, without its header entry. */
std::vector<std::pair<std::string, std::string>> ReadCatalogue(const std::string& aPath)
    {
    std::ifstream in(aPath, std::ios::binary);
    const std::string mo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::pair<std::string, std::string>> pairs;
    if (mo.size() < 28 || ReadLe32(mo, 0) != 0x950412DE)
        return pairs;
    const uint32_t count = ReadLe32(mo, 8);
    const uint32_t originals = ReadLe32(mo, 12);
    const uint32_t translations = ReadLe32(mo, 16);
    auto entry = [&mo](uint32_t aTable, uint32_t aIndex)
        {
        const size_t at = aTable + 8 * size_t(aIndex);
        if (at + 8 > mo.size())
            return std::string();
        const uint32_t length = ReadLe32(mo, at);
        const uint32_t offset = ReadLe32(mo, at + 4);
        return size_t(offset) + length <= mo.size() ? mo.substr(offset, length) : std::string();
        };
    for (uint32_t i = 0; i < count; i++)
        {
        std::string original = entry(originals, i);
        std::string translation = entry(translations, i);
        if (original.size() && translation.size())
            pairs.emplace_back(std::move(original), std::move(translation));
        }
    return pairs;
    }

struct TCountry
    {
    std::string english;
    std::vector<std::pair<std::string, std::string>> names;     // key, value
    };

std::vector<TCountry> Countries()
    {
    std::map<std::string, TCountry> countries;
    for (const char* language: { "de", "fr", "ru", "el", "ja", "tr" })
        for (auto& [english, translation]: ReadCatalogue(std::string("/usr/share/locale/") + language + "/LC_MESSAGES/iso_3166-1.mo"))
            {
            TCountry& country = countries[english];
            country.english = english;
            country.names.emplace_back(std::string("name:") + language, translation);
            }
    std::vector<TCountry> list;
    for (auto& [english, country]: countries)
        list.push_back(std::move(country));
    return list;
    }

std::u32string Utf32(const MString& aText)
    {
    std::u32string out;
    for (unsigned i = 0; i < aText.Length(); i++)
        {
        char32_t c = aText[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < aText.Length())
            c = 0x10000 + ((c - 0xD800) << 10) + (aText[++i] - 0xDC00);
        out += c;
        }
    return out;
    }

/** Simple lower-casing by the C library's Unicode tables, which the engine's folding of case must agree with on these names. */
std::u32string Lower(std::u32string aText)
    {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    for (char32_t& c: aText)
        c = char32_t(towlower_l(wint_t(c), utf8));
    return aText;
    }

/** The values of one object (label first), as they are and lower-cased. */
struct TValues
    {
    const MapObject* object;
    std::vector<std::u32string> values;
    std::vector<std::u32string> lowered;
    };

/** The brute-force search: every value of every object, by the text's containment or, with the prefix flag, its beginning. */
std::vector<uint64_t> BruteForce(const std::vector<TValues>& aObjects, const FindTextParam& aParam)
    {
    const bool prefix = aParam.matchMethod.AnyAreSet(StringMatchMethod::Flag::PrefixFlag);
    const bool foldCase = aParam.matchMethod.AnyAreSet(StringMatchMethod::Flag::FoldCaseFlag);
    const bool fuzzy = aParam.matchMethod.AnyAreSet(StringMatchMethod::Flag::FuzzyFlag);
    const std::u32string text = foldCase ? Lower(Utf32(aParam.text)) : Utf32(aParam.text);
    std::vector<uint64_t> ids;
    for (const TValues& object: aObjects)
        {
        bool match = false;
        if (fuzzy)
            {
            unsigned position = 0;
            Text key, value;
            while (!match && object.object->NextStringAttribute(position, key, value))
                match = value.Compare(aParam.text, aParam.matchMethod) == 0;
            }
        else
            for (const std::u32string& v: foldCase ? object.lowered : object.values)
                if (text.size() && (prefix ? v.compare(0, text.size(), text) == 0 : v.find(text) != std::u32string::npos))
                    {
                    match = true;
                    break;
                    }
        if (match)
            ids.push_back(object.object->Id());
        }
    return ids;
    }

} // namespace

TEST(FindText, RealNamesAgainstABruteForceSearch)
    {
    const std::vector<TCountry> countries = Countries();
    if (countries.size() < 200)
        GTEST_SKIP() << "the iso-codes message catalogues are not installed";

    // Countries alternate between two place layers; a third layer of roads is never asked for.
    SearchTestDataBase db;
    for (size_t i = 0; i < countries.size(); i++)
        {
        const char* layer = i % 2 ? "place/territory" : "place/country";
        auto object = NewObject(MapObjectType::KPoint, layer, i + 1, { { int(i) * 10, 0 } }, countries[i].english.c_str());
        for (const auto& [key, value]: countries[i].names)
            object->SetStringAttribute(String(key.c_str()), String(value.c_str()));
        db.Add(std::move(object));
        }
    db.Add(NewObject(MapObjectType::KLine, "road", 100000, { { 0, 0 }, { 100, 0 } }, countries[0].english.c_str()));
    // The order in which the cursor reads: layer by layer.
    std::vector<TValues> inLayerOrder;
    Objects all;
    db.FindInLayer(String("place/country"), ClipRegion(Rect()), all, nullptr);
    db.FindInLayer(String("place/territory"), ClipRegion(Rect()), all, nullptr);
    for (const auto& object: all)
        {
        TValues& values = inLayerOrder.emplace_back(TValues { object.get(), { }, { } });
        unsigned position = 0;
        Text key, value;
        while (object->NextStringAttribute(position, key, value))
            {
            values.values.push_back(Utf32(value));
            values.lowered.push_back(Lower(values.values.back()));
            }
        }

    auto value = [](const TCountry& aCountry, const char* aKey)
        {
        for (const auto& [key, v]: aCountry.names)
            if (key == aKey)
                return String(v.c_str());
        return String(aCountry.english.c_str());
        };
    const StringMatchMethod foldPrefix = StringMatchMethod::FromBits(0x11);
    const StringMatchMethod fuzzyPrefix = StringMatchMethod::FromBits(0x3F);
    size_t queries = 0, hits = 0;
    for (size_t i = 0; i < countries.size(); i += 17)
        {
        const TCountry& country = countries[i];
        String english(country.english.c_str());
        String german = value(country, "name:de");
        String russian = value(country, "name:ru");
        String french = value(country, "name:fr");
        String greek = value(country, "name:el");
        String misspelt(english);
        if (misspelt.Length() > 4)
            misspelt.WritableText()[2] = misspelt[2] == 'x' ? 'y' : 'x';
        struct Query { String text; StringMatchMethod method; };
        std::vector<Query> list =
            {
            { english, StringMatchMethod::Exact },
            { String(german.First(std::min(4u, german.Length()))), StringMatchMethod::Prefix },
            { String(russian.Substring(russian.Length() / 3, 3)), StringMatchMethod::Exact },
            { french, StringMatchMethod::FoldCase },
            { String(greek.First(std::min(3u, greek.Length()))), foldPrefix },
            { misspelt, fuzzyPrefix },
            };
        // Folded queries are given in lower case, so that they must fold to match.
        for (Query& query: list)
            if (query.method.AnyAreSet(StringMatchMethod::Flag::FoldCaseFlag))
                query.text.SetCase(LetterCase::KLower);
        for (const Query& query: list)
            {
            FindTextParam param = TextQuery("", query.method, { String("place/") });
            param.text = query.text;
            Objects found;
            db.FindText(Collect(found), param, KNever);
            const std::vector<uint64_t> ids = Ids(found);
            EXPECT_EQ(ids, BruteForce(inLayerOrder, param)) << query.text.CreateUtf8String() << " " << query.method.Bits();
            // Each query was made from this country's names, so it finds the country.
            if (query.text.Length() && english.Length() > 4)
                {
                EXPECT_EQ(std::count(ids.begin(), ids.end(), i + 1), 1) << query.text.CreateUtf8String() << " " << query.method.Bits();
                }
            queries++;
            hits += found.size();
            }
        }
    EXPECT_GT(queries, 80u);
    EXPECT_GT(hits, queries);
    }

namespace {

constexpr FeatureType KTown = LetterFeatureType("tow");
constexpr FeatureType KResidential = 10;
constexpr FeatureType KBuilding = LetterFeatureType("bui");
constexpr FeatureType KPostcode = LetterFeatureType("pco");

/**
A town at the origin, where one unit is 1/32 m: High Street in two pieces running east from
(1000, 1000) to (6000, 1000), with numbered houses on its north side, and Low Road further south.
*/
std::unique_ptr<SearchTestDataBase> Town()
    {
    auto db = std::make_unique<SearchTestDataBase>();
    db->Add(NewFeature(MapObjectType::KPoint, "place/town", 1, KTown, { { 0, 0 } }, "Smallville"));
    db->Add(NewFeature(MapObjectType::KLine, "road/residential", 10, KResidential, { { 1000, 1000 }, { 3000, 1000 } }, "High Street"));
    db->Add(NewFeature(MapObjectType::KLine, "road/residential", 11, KResidential, { { 3000, 1000 }, { 6000, 1000 } }, "High Street"));
    db->Add(NewFeature(MapObjectType::KLine, "road/residential", 12, KResidential, { { 1000, -3000 }, { 6000, -3000 } }, "Low Road"));
    db->Add(NewFeature(MapObjectType::KPoint, "postcode", 20, KPostcode, { { 2000, 1100 } }, "", { { "pco", "SV1 2AB" } }));
    uint64_t id = 30;
    for (int number: { 2, 4, 6, 10 })
        {
        const std::string text = std::to_string(number);
        const int x = 1000 * number / 2;
        db->Add(NewFeature(MapObjectType::KPolygon, "building", id++, KBuilding, { { x, 1300 }, { x + 200, 1300 }, { x + 200, 1500 }, { x, 1500 } },
                           "", { { "addr:housenumber", text.c_str() } }));
        }
    return db;
    }

} // namespace

TEST(FindStreets, WithoutAStreetNothingIsSought)
    {
    auto db = Town();
    const AbbreviationDictionary dictionary;
    Objects found;
    db->FindStreets(Collect(found), StreetQuery("", "Smallville"), dictionary);
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(db->queries.empty());
    EXPECT_TRUE(db->textQueries.empty());
    }

TEST(FindStreets, StreetsOfACityArePiecedTogetherAndWeighed)
    {
    auto db = Town();
    const AbbreviationDictionary dictionary;
    Objects found;
    db->FindStreets(Collect(found), StreetQuery("High Street", "Smallville"), dictionary);
    ASSERT_EQ(found.size(), 1u);
    const MapObject& street = *found[0];
    EXPECT_EQ(street.Id(), 10u);
    EXPECT_EQ(street.Label(), String("High Street"));
    EXPECT_EQ(street.StringAttributes().Attribute(String("_merged")), String("2"));
    ASSERT_EQ(street.Contours(), 1u);
    EXPECT_EQ(street.ContourByIndex(0).Points(), 3u);
    const AddressRelevanceData relevance(street.UserData().Value());
    EXPECT_EQ(relevance.streetMatch, 4u);
    EXPECT_EQ(relevance.cityMatch, 4u);
    EXPECT_EQ(relevance.cityGeoCodeType, 36u);
    // The street comes within 1414 units (44.2 m) of the town's point, on the equator.
    EXPECT_EQ(relevance.cityDistance, 44u);
    // The city was sought on the place layers for 2 s, then its boundary.
    ASSERT_EQ(db->textQueries.size(), 2u);
    EXPECT_EQ(db->textQueries[0].layers, std::vector<String> { String("place/") });
    EXPECT_EQ(db->textQueries[1].layers, std::vector<String> { String("boundary/minor") });
    }

TEST(FindStreets, WithoutACityOrPostcodeTheRoadsAreSearchedForHalfASecond)
    {
    auto db = Town();
    const AbbreviationDictionary dictionary;
    Objects found;
    const Clock::time_point before = Clock::now();
    db->FindStreets(Collect(found), StreetQuery("High"), dictionary);
    const Clock::time_point after = Clock::now();
    ASSERT_EQ(db->textQueries.size(), 1u);
    EXPECT_EQ(db->textQueries[0].layers, std::vector<String> { String("road/") });
    EXPECT_TRUE(db->textQueries[0].clip.Bounds().IsEmpty());
    EXPECT_GE(db->deadlines[0] - before, std::chrono::milliseconds(500));
    EXPECT_LE(db->deadlines[0] - after, std::chrono::milliseconds(500));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->StringAttributes().Attribute(String("_merged")), String("2"));
    EXPECT_EQ(AddressRelevanceData(found[0]->UserData().Value()).streetMatch, 3u);
    }

TEST(FindStreets, AFoundBuildingHidesTheStreets)
    {
    auto db = Town();
    const AbbreviationDictionary dictionary;
    Objects found;
    db->FindStreets(Collect(found), StreetQuery("High Street", "Smallville", "4"), dictionary);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Id(), 31u);
    const AddressRelevanceData relevance(found[0]->UserData().Value());
    EXPECT_EQ(relevance.buildingMatch, 4u);
    EXPECT_EQ(relevance.streetMatch, 4u);
    EXPECT_EQ(relevance.cityMatch, 4u);

    // A number between known ones is placed between them; the streets are not reported.
    found.clear();
    db->FindStreets(Collect(found), StreetQuery("High Street", "Smallville", "8"), dictionary);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Id(), 0u);
    EXPECT_EQ(found[0]->StringAttributes().Attribute(String("addr:housenumber")), String("8"));
    EXPECT_EQ(found[0]->StringAttributes().Attribute(String("addr:street")), String("High Street"));

    // No number can be placed for a name: the street is reported.
    found.clear();
    db->FindStreets(Collect(found), StreetQuery("High Street", "Smallville", "Town Hall"), dictionary);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Id(), 10u);
    }

TEST(FindStreets, APostcodeFindsItsStreets)
    {
    auto db = Town();
    const AbbreviationDictionary dictionary;
    Objects found;
    db->FindStreets(Collect(found), StreetQuery("High Street", "", "", "SV1 2AB"), dictionary);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Id(), 10u);
    const AddressRelevanceData relevance(found[0]->UserData().Value());
    EXPECT_EQ(relevance.postcodeMatch, 4u);
    EXPECT_EQ(relevance.cityMatch, 0u);
    ASSERT_EQ(db->textQueries.size(), 1u);
    EXPECT_EQ(db->textQueries[0].layers, std::vector<String> { String("postcode/") });
    EXPECT_EQ(db->textQueries[0].attributes, std::vector<String> { String("pco") });
    }

TEST(FindStreets, TheBuildingSearchStartsNoStreetAfterOneSecond)
    {
    // Two separate streets of the same name; the houses by the first take more than a second to read.
    auto db = std::make_unique<SearchTestDataBase>();
    db->Add(NewFeature(MapObjectType::KLine, "road", 1, KResidential, { { 0, 0 }, { 1000, 0 } }, "Mill Lane"));
    db->Add(NewFeature(MapObjectType::KLine, "road", 2, KResidential, { { 500000, 0 }, { 501000, 0 } }, "Mill Lane"));
    db->Add(NewFeature(MapObjectType::KPoint, "building", 3, KBuilding, { { 500, 300 } }, "", { { "addr:housenumber", "1" } }));
    db->Add(NewFeature(MapObjectType::KPoint, "building", 4, KBuilding, { { 500500, 300 } }, "", { { "addr:housenumber", "1" } }));
    bool slept = false;
    db->beforeObject = [&slept](const MapObject& aObject)
        {
        if (*aObject.LayerName() == "building" && !slept)
            {
            slept = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1050));
            }
        };
    const AbbreviationDictionary dictionary;
    Objects found;
    db->FindStreets(Collect(found), StreetQuery("Mill Lane", "", "7"), dictionary);
    // The first street was searched for the building, the second not; nothing was found there, so
    // both streets are reported.
    const std::vector<std::string> layers = Layers(db->queries);
    EXPECT_EQ(std::count(layers.begin(), layers.end(), "building"), 1);
    EXPECT_EQ(Ids(found), (std::vector<uint64_t> { 1, 2 }));
    }
