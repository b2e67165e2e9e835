// Text and street search of map files through their text index and street index, and the base
// searches they fall back on without them.
#include "mapdata/mapfile/type1_map_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "core/abbreviation.h"
#include "geometry/clip_region.h"
#include "mapdata/feature_info.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/type1_text_index.h"
#include "mapdata/writable/memory_map_database.h"
#include "map_file_test_support.h"
#include "mapdata/database/search_queries.h"
#include "mapdata/database/relevance.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

using Clock = std::chrono::steady_clock;
constexpr Clock::time_point KNever = Clock::time_point::max();

uint32_t Word(FeatureType aType)
    {
    return FeatureInfo(aType).Word();
    }

MapFileObject Named(MapFileObject aObject, const std::string& aLabel, uint32_t aFeature, const std::string& aItems = std::string())
    {
    aObject.attributes = aLabel + aItems;
    aObject.featureInfo = aFeature;
    return aObject;
    }

std::string Item(const char* aKey, const char* aValue)
    {
    return std::string(1, '\0') + aKey + "=" + aValue;
    }

// Layers of the town.
constexpr unsigned KTowns = 0;
constexpr unsigned KVillages = 1;
constexpr unsigned KPostcodes = 2;
constexpr unsigned KRoads = 3;
constexpr unsigned KBuildings = 4;
// Roads, by index in their layer.
constexpr size_t KHighStreetWest = 0;
constexpr size_t KHighStreetEast = 1;
constexpr size_t KMillLane = 2;
constexpr size_t KFarLane = 3;

/**
A town at the origin (units of 1/32 m): Smallville, a town, and Smallville, a village to its
north-east, share High Street (two pieces running east from (1000, 1000) to (6000, 1000)) and
Mill Lane; the town alone the east piece of High Street. Far Lane lies 200 km away but belongs to
the village Otherby by the street index. The west piece of High Street lies in postcode SV1 2AB.
Houses 2, 4, 6 and 10 stand on High Street's north side.
*/
MapFileDescription TownMap(bool aTextIndex = true, bool aStreetIndex = true)
    {
    MapFileDescription map;
    map.global.extent = MapFileBox { -10000, -10000, 7000000, 10000 };
    map.layers.emplace_back("place/town").full.objects = { Named(MapFileObject::Point(0, 0), "Smallville", Word(LetterFeatureType("tow"))) };
    map.layers.emplace_back("place/village").full.objects =
        { Named(MapFileObject::Point(5000, 5000), "Smallville", Word(LetterFeatureType("vil"))),
          Named(MapFileObject::Point(6000000, 0), "Otherby", Word(LetterFeatureType("vil"))) };
    map.layers.emplace_back("postcode").full.objects =
        { Named(MapFileObject::Point(2000, 1100), "", Word(LetterFeatureType("pco")), Item("pco", "SV1 2AB")) };
    const uint32_t residential = Word(FeatureType(10));
    map.layers.emplace_back("road/residential").full.objects =
        { Named(MapFileObject::Line({ { 1000, 1000 }, { 3000, 1000 } }), "High Street", residential),
          Named(MapFileObject::Line({ { 3000, 1000 }, { 6000, 1000 } }), "High Street", residential),
          Named(MapFileObject::Line({ { 1000, -3000 }, { 6000, -3000 } }), "Mill Lane", residential),
          Named(MapFileObject::Line({ { 6500000, 0 }, { 6501000, 0 } }), "Far Lane", residential) };
    MapFileLayer& buildings = map.layers.emplace_back("building");
    for (int number: { 2, 4, 6, 10 })
        {
        const int32_t x = 1000 * number / 2;
        buildings.full.objects.push_back(Named(MapFileObject::Polygon({ { { x, 1300 }, { x + 200, 1300 }, { x + 200, 1500 }, { x, 1500 } } }), "",
                                               Word(LetterFeatureType("bui")), Item("addr:housenumber", std::to_string(number).c_str())));
        }

    if (aTextIndex)
        {
        MapFileTextIndex& index = map.textIndex.emplace();
        index.attributeNames = { "pco" };
        auto ref = MapFileObjectRef::InLayer;
        index.entries =
            {
            { KTowns, 0, u"smallville", { }, { ref(KTowns, 0, -1) } },
            { KVillages, 0, u"smallville", { }, { ref(KVillages, 0, -1) } },
            { KVillages, 0, u"otherby", { }, { ref(KVillages, 1, -1) } },
            { KPostcodes, 1, u"sv1 2ab", { }, { ref(KPostcodes, 0, -1) } },
            { KRoads, 0, u"high street", { }, { ref(KRoads, KHighStreetWest, -1), ref(KRoads, KHighStreetEast, -1) } },
            { KRoads, 0, u"mill lane", { }, { ref(KRoads, KMillLane, -1) } },
            { KRoads, 0, u"far lane", { }, { ref(KRoads, KFarLane, -1) } },
            };
        }
    if (aStreetIndex)
        {
        auto road = [](size_t aIndex) { return MapFileObjectRef::InLayer(KRoads, aIndex); };
        const MapFileObjectRef town = MapFileObjectRef::InLayer(KTowns, 0);
        const MapFileObjectRef village = MapFileObjectRef::InLayer(KVillages, 0);
        const MapFileObjectRef otherby = MapFileObjectRef::InLayer(KVillages, 1);
        const MapFileObjectRef postcode = MapFileObjectRef::InLayer(KPostcodes, 0);
        map.streetIndex = MapFileStreetIndex({ { road(KHighStreetWest), KRoads, { town, village }, { postcode } },
                                               { road(KHighStreetEast), KRoads, { town }, { } },
                                               { road(KMillLane), KRoads, { town, village }, { } },
                                               { road(KFarLane), KRoads, { otherby }, { } } });
        }
    return map;
    }

Objects Streets(CMapDataBase& aDataBase, const FindStreetsParam& aParam)
    {
    const AbbreviationDictionary dictionary;
    Objects found;
    aDataBase.FindStreets(Collect(found), aParam, dictionary);
    return found;
    }

Objects Texts(CMapDataBase& aDataBase, const FindTextParam& aParam, Clock::time_point aDeadline = KNever)
    {
    Objects found;
    aDataBase.FindText(Collect(found), aParam, aDeadline);
    return found;
    }

std::vector<std::string> Labels(const Objects& aObjects)
    {
    std::vector<std::string> labels;
    for (const auto& object: aObjects)
        labels.push_back(object->Label().CreateUtf8String() + "@" + object->LayerName()->CreateUtf8String());
    return labels;
    }

} // namespace

TEST(MapFileFindText, ThroughTheIndex)
    {
    const MapFile file = WriteMapFile(TownMap());
    auto db = OpenMapFile(file);
    const MapFileLayout& layout = file.layout;

    // Exactly and by prefix, each layer once in pattern order, then layer order.
    EXPECT_EQ(Labels(Texts(*db, TextQuery("SMALLVILLE", StringMatchMethod::Exact, { String("place/village"), String("place/") }))),
              (std::vector<std::string> { "Smallville@place/village", "Smallville@place/town" }));
    EXPECT_EQ(Labels(Texts(*db, TextQuery("small", StringMatchMethod::Exact))), std::vector<std::string> { });
    EXPECT_EQ(Labels(Texts(*db, TextQuery("small", StringMatchMethod::Prefix))),
              (std::vector<std::string> { "Smallville@place/town", "Smallville@place/village" }));
    // Attributes by name; the label alone.
    EXPECT_EQ(Labels(Texts(*db, TextQuery("sv1 2ab", StringMatchMethod::Exact, { }, { String("pco") }))),
              std::vector<std::string> { "@postcode" });
    EXPECT_EQ(Labels(Texts(*db, TextQuery("sv1 2ab", StringMatchMethod::Exact, { }, { String("") }))), std::vector<std::string> { });
    // Ids are the records' positions.
    const Objects high = Texts(*db, TextQuery("High Street", StringMatchMethod::Exact));
    EXPECT_EQ(Ids(high), (std::vector<uint64_t> { layout.Id(MapFileObjectRef::InLayer(KRoads, KHighStreetWest)),
                                                  layout.Id(MapFileObjectRef::InLayer(KRoads, KHighStreetEast)) }));

    // The clip: outside the border extent nothing is read; inside, records outside it are skipped.
    FindTextParam clipped = TextQuery("High Street", StringMatchMethod::Exact);
    clipped.clip = ClipRegion(Rect(-1000000000, 1000000000, -999999000, 1000001000));
    EXPECT_TRUE(Texts(*db, clipped).empty());
    clipped.clip = ClipRegion(Rect(0, 0, 2000, 2000));
    EXPECT_EQ(Ids(Texts(*db, clipped)), std::vector<uint64_t> { layout.Id(MapFileObjectRef::InLayer(KRoads, KHighStreetWest)) });

    // A callback that says stop is not called again; a deadline that has passed reads nothing.
    EXPECT_EQ(Texts(*db, TextQuery("smallville", StringMatchMethod::Exact)).size(), 2u);
    Objects first;
    db->FindText(Collect(first, 1), TextQuery("smallville", StringMatchMethod::Exact), KNever);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_TRUE(Texts(*db, TextQuery("smallville", StringMatchMethod::Exact), Clock::now() - std::chrono::seconds(1)).empty());
    }

TEST(MapFileFindText, AnObjectUnderTwoKeysOfALayerComesOnce)
    {
    MapFileDescription map = TownMap();
    map.layers[KRoads].full.objects[KMillLane].attributes = std::string("Mill Lane") + Item("name:en", "Mill Lane") + Item("old_name", "Mill Way");
    map.textIndex->attributeNames = { "pco", "name:en", "old_name" };
    const MapFileObjectRef mill = MapFileObjectRef::InLayer(KRoads, KMillLane);
    map.textIndex->entries.push_back({ KRoads, 2, u"mill lane", { }, { mill } });
    map.textIndex->entries.push_back({ KRoads, 3, u"mill way", { }, { mill } });
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file);
    EXPECT_EQ(Ids(Texts(*db, TextQuery("mill", StringMatchMethod::Prefix))), std::vector<uint64_t> { file.layout.Id(mill) });
    // The index without the attribute it is asked for finds nothing.
    EXPECT_TRUE(Texts(*db, TextQuery("mill", StringMatchMethod::Prefix, { }, { String("name:de") })).empty());
    }

TEST(MapFileFindText, WithoutAnIndexTheBaseSearchRuns)
    {
    // The base search finds texts inside labels; the index finds whole keys or their beginnings.
    const MapFile indexed = WriteMapFile(TownMap());
    const MapFile plain = WriteMapFile(TownMap(false, false));
    auto withIndex = OpenMapFile(indexed);
    auto without = OpenMapFile(plain);
    const FindTextParam inside = TextQuery("mall", StringMatchMethod::Exact);
    EXPECT_TRUE(Texts(*withIndex, inside).empty());
    EXPECT_EQ(Texts(*without, inside).size(), 2u);
    // Copies for other threads read their own indexes, or have none.
    EXPECT_TRUE(Texts(*withIndex->ThreadSafeCopy(true), inside).empty());
    EXPECT_EQ(Texts(*withIndex->ThreadSafeCopy(false), inside).size(), 2u);
    }

TEST(MapFileFindStreets, LocalitiesAndPostcodesFromTheStreetIndex)
    {
    const MapFile file = WriteMapFile(TownMap());
    auto db = OpenMapFile(file);
    const uint64_t west = file.layout.Id(MapFileObjectRef::InLayer(KRoads, KHighStreetWest));

    // Anywhere: both pieces, joined.
    Objects found = Streets(*db, StreetQuery("High Street"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Id(), west);
    EXPECT_EQ(found[0]->StringAttributes().Attribute(String("_merged")), String("2"));
    EXPECT_EQ(AddressRelevanceData(found[0]->UserData().Value()).cityMatch, 0u);

    // In the town: the west piece once for each Smallville, the east piece for the town; joined.
    found = Streets(*db, StreetQuery("High Street", "Smallville"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->StringAttributes().Attribute(String("_merged")), String("3"));
    const AddressRelevanceData inTown(found[0]->UserData().Value());
    EXPECT_EQ(inTown.streetMatch, 4u);
    EXPECT_EQ(inTown.cityMatch, 4u);

    // A street in two matching localities comes once with each; with a building text only end
    // meets start, so the two readings stay apart.
    found = Streets(*db, StreetQuery("Mill Lane", "Smallville", "Town Hall"));
    ASSERT_EQ(found.size(), 2u);
    const AddressRelevanceData a(found[0]->UserData().Value());
    const AddressRelevanceData b(found[1]->UserData().Value());
    EXPECT_EQ(found[0]->Id(), found[1]->Id());
    EXPECT_NE(a.cityGeoCodeType, b.cityGeoCodeType);
    EXPECT_NE(a.cityDistance, b.cityDistance);

    // By postcode alone: the west piece, weighed by the postcode.
    found = Streets(*db, StreetQuery("High Street", "", "", "SV1 2AB"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->Id(), west);
    EXPECT_EQ(AddressRelevanceData(found[0]->UserData().Value()).postcodeMatch, 4u);
    EXPECT_EQ(AddressRelevanceData(found[0]->UserData().Value()).cityMatch, 0u);

    // Town and postcode: every pair for the west piece, the town alone for the east one.
    found = Streets(*db, StreetQuery("High Street", "Smallville", "Town Hall", "SV1 2AB"));
    EXPECT_EQ(found.size(), 2u);

    // A locality that no place matches, or a street that no locality holds, finds nothing.
    EXPECT_TRUE(Streets(*db, StreetQuery("High Street", "Nowhere")).empty());
    EXPECT_TRUE(Streets(*db, StreetQuery("Far Lane", "Smallville")).empty());
    EXPECT_TRUE(Streets(*db, StreetQuery("", "Smallville")).empty());
    }

TEST(MapFileFindStreets, AFoundBuildingHidesTheStreets)
    {
    const MapFile file = WriteMapFile(TownMap());
    auto db = OpenMapFile(file);
    // The west piece, read for the town and for the village, stays two streets (only end meets
    // start with a building text), and the house is found on each.
    const Objects found = Streets(*db, StreetQuery("High Street", "Smallville", "4"));
    ASSERT_EQ(found.size(), 2u);
    for (const auto& building: found)
        {
        EXPECT_EQ(building->Id(), file.layout.Id(MapFileObjectRef::InLayer(KBuildings, 1)));
        EXPECT_EQ(AddressRelevanceData(building->UserData().Value()).buildingMatch, 4u);
        }
    }

TEST(MapFileFindStreets, WithoutTheStreetIndexTheBaseSearchRuns)
    {
    // The street index puts Far Lane into Otherby, 15 km from it; the base search looks for
    // streets near the place and does not find it there.
    const MapFile indexed = WriteMapFile(TownMap());
    const MapFile noStreets = WriteMapFile(TownMap(true, false));
    const FindStreetsParam farLane = StreetQuery("Far Lane", "Otherby");
    auto db = OpenMapFile(indexed);
    EXPECT_EQ(Streets(*db, farLane).size(), 1u);
    EXPECT_EQ(Streets(*db->ThreadSafeCopy(true), farLane).size(), 1u);
    EXPECT_TRUE(Streets(*db->ThreadSafeCopy(false), farLane).empty());
    EXPECT_TRUE(Streets(*OpenMapFile(noStreets), farLane).empty());

    // Where both searches find the street, they agree.
    for (const FindStreetsParam& query: { StreetQuery("High Street", "Smallville"), StreetQuery("High Street") })
        {
        const Objects base = Streets(*OpenMapFile(noStreets), query);
        const Objects own = Streets(*db, query);
        ASSERT_EQ(base.size(), 1u);
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(base[0]->Label(), own[0]->Label());
        EXPECT_EQ(FilePointsOf(*base[0], 0), FilePointsOf(*own[0], 0));
        EXPECT_EQ(AddressRelevanceData(base[0]->UserData().Value()).cityMatch, AddressRelevanceData(own[0]->UserData().Value()).cityMatch);
        }
    }

namespace {

/** A subdivision of iso-codes: its code, its name in its own language (romanised) and its kind. */
struct TSubdivision
    {
    std::string code;
    std::string name;
    std::string type;
    };

std::vector<TSubdivision> Subdivisions()
    {
    std::vector<TSubdivision> list;
    std::ifstream in("/usr/share/iso-codes/json/iso_3166-2.json", std::ios::binary);
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rapidjson::Document document;
    document.Parse(json.c_str(), json.size());
    if (document.HasParseError() || !document.IsObject() || !document.HasMember("3166-2") || !document["3166-2"].IsArray())
        return list;
    for (const auto& entry: document["3166-2"].GetArray())
        if (entry.IsObject() && entry.HasMember("code") && entry.HasMember("name") && entry.HasMember("type"))
            list.push_back({ entry["code"].GetString(), entry["name"].GetString(), entry["type"].GetString() });
    return list;
    }

std::u16string Lower(const std::string& aText)
    {
    String text(aText.c_str());
    text.SetCase(LetterCase::KLower);
    return text.CreateUtf16String();
    }

std::set<std::string> Refs(const Objects& aObjects)
    {
    std::set<std::string> refs;
    for (const auto& object: aObjects)
        refs.insert(object->StringAttributes().Attribute(String("ref")).CreateUtf8String());
    return refs;
    }

} // namespace

TEST(MapFileFindText, RealNamesFindTheSameObjectsAsInMemory)
    {
    const std::vector<TSubdivision> subdivisions = Subdivisions();
    if (subdivisions.size() < 4000)
        GTEST_SKIP() << "iso-codes is not installed";

    // The same points in an in-memory map and in a map file, a layer for each of a few kinds;
    // the file indexes the name, "ref" and "type" of each, lower-cased as index builders do.
    const std::vector<std::string> layers { "admin/province", "admin/district", "admin/municipality", "admin/other" };
    auto layerOf = [&layers](const std::string& aType)
        {
        for (unsigned i = 0; i + 1 < layers.size(); i++)
            if (Lower(aType) == Lower(layers[i].substr(6)))
                return i;
        return unsigned(layers.size() - 1);
        };
    CMemoryMapDataBase memory;
    MapFileDescription map;
    map.global.extent = MapFileBox { 0, 0, int32_t(subdivisions.size()) * 100, 100 };
    for (const std::string& layer: layers)
        map.layers.emplace_back(layer);
    MapFileTextIndex& index = map.textIndex.emplace();
    index.attributeNames = { "ref", "type" };
    for (size_t i = 0; i < subdivisions.size(); i++)
        {
        const TSubdivision& s = subdivisions[i];
        const unsigned layer = layerOf(s.type);
        const std::string attributes = s.name + Item("ref", s.code.c_str()) + Item("type", s.type.c_str());
        const int32_t x = int32_t(i) * 100;
        uint64_t id = 0;
        memory.InsertPointMapObject(String(layers[layer].c_str()), Point(x, 50), String(attributes.c_str(), unsigned(attributes.size())),
                                    FeatureInfo(), id, false);
        MapFileDataSet& objects = map.layers[layer].full;
        objects.objects.push_back(Named(MapFileObject::Point(x, 50), s.name, FeatureInfo().Word(), Item("ref", s.code.c_str()) + Item("type", s.type.c_str())));
        const MapFileObjectRef ref = MapFileObjectRef::InLayer(layer, objects.objects.size() - 1);
        index.entries.push_back({ uint16_t(layer), 0, Lower(s.name), { }, { ref } });
        index.entries.push_back({ uint16_t(layer), 1, Lower(s.code), { }, { ref } });
        index.entries.push_back({ uint16_t(layer), 2, Lower(s.type), { }, { ref } });
        }
    const MapFile file = WriteMapFile(map);
    auto db = OpenMapFile(file);

    // Beginnings of names, codes and kinds, in lower case and as written, under every folding
    // method that searches by beginnings; both find the same objects. Each query reads the whole
    // in-memory map, so a sample of names: ASCII ones and ones with other letters.
    std::vector<size_t> sample;
    for (size_t i = 0, ascii = 0, other = 0; i < subdivisions.size(); i++)
        {
        const bool plain = std::all_of(subdivisions[i].name.begin(), subdivisions[i].name.end(), [](char c) { return (c & 0x80) == 0; });
        if ((plain ? ascii++ : other++) % (plain ? 500 : 150) == 0)
            sample.push_back(i);
        }
    const StringMatchMethod methods[] = { StringMatchMethod::FromBits(0x11), StringMatchMethod::FromBits(0x15), StringMatchMethod::FromBits(0x37) };
    size_t queries = 0, hits = 0;
    for (size_t i: sample)
        {
        const TSubdivision& s = subdivisions[i];
        const String name(s.name.c_str());
        String lower(name);
        lower.SetCase(LetterCase::KLower);
        const std::vector<String> texts { name, String(lower.First(3)), String(s.code.c_str()), String(s.type.substr(0, 4).c_str()) };
        for (const String& text: texts)
            for (const StringMatchMethod method: methods)
                {
                FindTextParam query = TextQuery("", method);
                query.text = text;
                const std::set<std::string> inMemory = Refs(Texts(memory, query));
                const std::set<std::string> inFile = Refs(Texts(*db, query));
                EXPECT_EQ(inFile, inMemory) << text.CreateUtf8String() << " method " << method.Bits();
                EXPECT_EQ(inFile.count(s.code), 1u) << text.CreateUtf8String() << " method " << method.Bits();
                queries++;
                hits += inFile.size();
                }
        }
    EXPECT_GT(queries, 150u);
    EXPECT_GT(hits, 10 * queries);
    }
