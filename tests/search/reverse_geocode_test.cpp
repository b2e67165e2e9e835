#include "search/reverse_geocode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mapdata/map_object.h"
#include "render/map.h"
#include "render/render_test_support.h"
#include "search/address_helper.h"
#include "search/geocode_test_support.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr FeatureType KSecondary = 6;
constexpr FeatureType KFootway = 19;

Address AddressAt(std::vector<CMapDataBase*> aDataBases, Point aPoint = Point(0, 0), bool aFull = true)
    {
    return ReverseGeocode(aDataBases, aPoint, aFull, TGeocodeParam());
    }

/** A database that records the queries it is asked to load. */
class LoadRecordingDataBase: public TestDataBase
    {
    public:
    void LoadObjects(MapObjectCallback aCallback, const MultiLayerDataParam& aParam, const std::set<String>* aSkipLayers,
                     std::shared_ptr<MapObjectArena> aArena) override
        {
        loads.push_back(aParam);
        TestDataBase::LoadObjects(std::move(aCallback), aParam, aSkipLayers, std::move(aArena));
        }

    std::vector<MultiLayerDataParam> loads;
    };

} // namespace

TEST(LoadObjectsNeededToGetAddress, TheObjectsAroundThePointWithTheirDistancesAndKinds)
    {
    LoadRecordingDataBase db;
    db.Add(RoadInMetres(1, { -100, 20 }, { 100, 20 }, ""));                        // an unnamed road counts
    db.Add(NewFeature(MapObjectType::KPoint, "amenity", 2, LetterFeatureType("pub"), { { 3 * M, 4 * M } }, "The Bull"));
    db.Add(NewFeature(MapObjectType::KPoint, "amenity", 3, LetterFeatureType("pub"), { { 0, 0 } }, ""));   // a building kind
    db.Add(NewFeature(MapObjectType::KPoint, "amenity", 4, LetterFeatureType("bnc"), { { 0, 0 } }, "Bench"));  // no geocode type
    db.Add(NewFeature(MapObjectType::KPoint, "land/wood", 5, LetterFeatureType("woo"), { { 0, 0 } }, ""));  // nameless wood
    db.Add(NewFeature(MapObjectType::KPoint, "land/wood", 6, LetterFeatureType("woo"), { { 0, 0 } }, "", { { "name:fr", "Bois" } }));
    db.Add(Box("building", 7, FeatureInfo(KBuilding), { -10, -10 }, { 10, 10 }, ""));           // inside: distance 0
    db.Add(NewFeature(MapObjectType::KPoint, "address", 8, 32, { { 50 * M, 0 } }, "", { { "addr:housenumber", "12" } }));
    std::vector<CMapDataBase*> dbs { &db };
    const Objects found = LoadObjectsNeededToGetAddress(dbs, Point(0, 0));

    struct Want { uint64_t id; int32_t distance; GeoCodeType type; bool hasName; };
    const Want wants[] = { { 8, 50, 2, true }, { 7, 0, 3, false }, { 2, 5, 3, true }, { 3, 0, 3, false }, { 1, 20, 14, false },
                           { 6, 0, 23, true } };
    ASSERT_EQ(found.size(), std::size(wants));
    for (size_t i = 0; i < found.size(); i++)
        {
        const TAddressObjectInfo info = AddressObjectInfo(*found[i]);
        EXPECT_EQ(found[i]->Id(), wants[i].id);
        EXPECT_EQ(info.distance, wants[i].distance) << wants[i].id;
        EXPECT_EQ(info.type, wants[i].type) << wants[i].id;
        EXPECT_EQ(info.hasName, wants[i].hasName) << wants[i].id;
        }

    // Fourteen squares round the point, smallest first.
    ASSERT_EQ(db.loads.size(), 1u);
    struct Query { const char* layer; int32_t halfSide; int32_t scale; };
    const Query queries[] =
        {
        { "address/", 3200, 2500 }, { "building/", 3200, 2500 }, { "amenity/", 8000, 2500 }, { "tourism/", 8000, 2500 },
        { "road/", 8000, 2500 }, { "railway/", 8000, 2500 }, { "path/", 8000, 2500 }, { "land/", 32000, 25000 },
        { "waterway/", 32000, 25000 }, { "place/minor", 96000, 25000 }, { "outline/", 480000, 250000 },
        { "boundary/", 480000, 250000 }, { "place/major", 480000, 250000 }, { "postcode", 480000, 250000 },
        };
    const MultiLayerDataParam& load = db.loads[0];
    ASSERT_EQ(load.size(), std::size(queries));
    for (size_t i = 0; i < load.size(); i++)
        {
        EXPECT_EQ(Utf8(load[i].layer), queries[i].layer);
        EXPECT_EQ(load[i].clip.Bounds(), Rect(-queries[i].halfSide, -queries[i].halfSide, queries[i].halfSide, queries[i].halfSide));
        EXPECT_EQ(load[i].scale, queries[i].scale);
        EXPECT_EQ(load[i].clipOperation, 1);
        EXPECT_EQ(load[i].purpose, KDrawingPurpose);
        EXPECT_FALSE(load[i].condition);
        }
    }

TEST(ReverseGeocode, TheBuildingAtThePosition)
    {
    // Inside a building: its own street wins over the nearest named road's.
    SearchTestDataBase db;
    db.Add(Box("building", 1, FeatureInfo(KBuilding), { -10, -10 }, { 10, 10 }, "",
               { { "addr:housenumber", "221B" }, { "addr:street", "Baker Street" }, { "addr:postcode", "NW1 6XE" } }));
    db.Add(RoadInMetres(2, { -100, -15 }, { 100, -15 }, "Marylebone Road"));
    Address address = AddressAt({ &db });
    EXPECT_EQ(Utf8(address.ToString(true, nullptr)), "221B, Baker Street, NW1 6XE");

    // 30 m from a building that names another street, with that street nearer the building than
    // the position's named road: the building is not the position's.
    SearchTestDataBase db2;
    db2.Add(Box("building", 1, FeatureInfo(KBuilding), { -10, 30 }, { 10, 50 }, "", { { "addr:housenumber", "7" }, { "addr:street", "Dorset Street" } }));
    db2.Add(RoadInMetres(2, { -100, -5 }, { 100, -5 }, "Marylebone Road"));
    db2.Add(RoadInMetres(3, { -100, 55 }, { 100, 55 }, "Dorset Street"));
    address = AddressAt({ &db2 });
    EXPECT_EQ(Utf8(address.building), "");
    EXPECT_EQ(Utf8(address.street), "Marylebone Road");

    // Without the other street the building stands on the position's.
    SearchTestDataBase db3;
    db3.Add(Box("building", 1, FeatureInfo(KBuilding), { -10, 30 }, { 10, 50 }, "", { { "addr:housenumber", "7" }, { "addr:street", "Dorset Street" } }));
    db3.Add(RoadInMetres(2, { -100, -5 }, { 100, -5 }, "Marylebone Road"));
    address = AddressAt({ &db3 });
    EXPECT_EQ(Utf8(address.building), "7");
    EXPECT_EQ(Utf8(address.street), "Dorset Street");
    }

TEST(ReverseGeocode, TheRoadAtThePosition)
    {
    struct Case { int namedDistance; bool tunnel; const char* street; };
    const Case cases[] =
        {
        // A named road within 50 m is preferred to a nearer unnamed one.
        { 40, false, "X" },
        { 60, false, "[unnamed residential road] near X" },
        // A road in a tunnel under the position does not count.
        { 60, true, "X" },
        };
    for (const Case& c: cases)
        {
        SearchTestDataBase db;
        auto unnamed = RoadInMetres(1, { -100, 5 }, { 100, 5 }, "");
        if (c.tunnel)
            {
            FeatureInfo info(KResidential);
            info.SetField(FeatureInfo::KBridgeOrTunnel, 2);
            ASSERT_TRUE(info.Tunnel());
            unnamed->SetFeatureInfo(info);
            }
        db.Add(std::move(unnamed));
        db.Add(RoadInMetres(2, { -100, -c.namedDistance }, { 100, -c.namedDistance }, "X", KSecondary));
        EXPECT_EQ(Utf8(AddressAt({ &db }).street), c.street) << c.namedDistance;
        }

    // A footpath nearer than any road is the primary object; it gives the street.
    SearchTestDataBase db;
    db.Add(RoadInMetres(1, { -100, 3 }, { 100, 3 }, "Church Walk", KFootway));
    db.Add(RoadInMetres(2, { -100, -20 }, { 100, -20 }, "High Street"));
    EXPECT_EQ(Utf8(AddressAt({ &db }).street), "Church Walk");
    }

TEST(ReverseGeocode, AParkAroundThePosition)
    {
    // 224 m square: about 50000 m², a small area.
    SearchTestDataBase db;
    db.Add(Box("land/park", 1, FeatureInfo(LetterFeatureType("par")), { -112, -112 }, { 112, 112 }, "Hyde Park"));
    db.Add(NewFeature(MapObjectType::KPoint, "building", 2, KBuilding, { { 20 * M, 0 } }, "Kiosk", { { "addr:housenumber", "1" } }));
    db.Add(RoadInMetres(3, { -200, -40 }, { 200, -40 }, "Park Lane"));
    const Address address = AddressAt({ &db });
    EXPECT_EQ(Utf8(address.building), "");
    EXPECT_EQ(Utf8(address.feature), "Hyde Park");
    EXPECT_EQ(Utf8(address.street), "Park Lane");

    // A building within 10 m keeps the address.
    db.Add(NewFeature(MapObjectType::KPoint, "building", 4, KBuilding, { { 5 * M, 0 } }, "Lodge", { { "addr:housenumber", "2" } }));
    EXPECT_EQ(Utf8(AddressAt({ &db }).building), "Lodge, 2");
    }

TEST(ReverseGeocode, NothingButAreasAndPlaces)
    {
    SearchTestDataBase db;
    db.Add(Box("boundary/major", 1, FeatureInfo(LetterFeatureType("bou"), 2), { -20000, -20000 }, { 20000, 20000 }, "Ruritania"));
    db.Add(Box("boundary/minor", 2, FeatureInfo(LetterFeatureType("bou"), 4), { -10000, -10000 }, { 10000, 10000 }, "Upper Province"));
    db.Add(NewFeature(MapObjectType::KPoint, "place/major", 3, LetterFeatureType("cit"), { { 5000 * M, 0 } }, "Strelsau"));
    db.Add(NewFeature(MapObjectType::KPoint, "place/major", 4, LetterFeatureType("cit"), { { 9000 * M, 0 } }, "Zenda"));
    EXPECT_EQ(Utf8(AddressAt({ &db }).ToStringWithLabels()), "locality=Strelsau, admin-area=Upper Province, country=Ruritania");
    EXPECT_EQ(Utf8(AddressAt({ &db }, Point(0, 0), false).ToStringWithLabels()), "");
    }

// The address must not depend on the order the maps were loaded in, nor on the order of a map's
// objects: the second road that rules a building out is the second-nearest road whatever order
// the roads come in.
TEST(ReverseGeocode, TheOrderOfTheMapsDoesNotMatter)
    {
    auto fill = [](SearchTestDataBase& aNear, SearchTestDataBase& aOther)
        {
        aNear.Add(RoadInMetres(1, { -100, -5 }, { 100, -5 }, "A Street"));
        aOther.Add(RoadInMetres(2, { -100, 20 }, { 100, 20 }, "B Street"));
        aOther.Add(NewFeature(MapObjectType::KPoint, "building", 3, KBuilding, { { 0, -30 * M } }, "",
                              { { "addr:housenumber", "9" }, { "addr:street", "A Street" } }));
        };
    SearchTestDataBase first, second;
    fill(first, second);
    const std::string forward = Utf8(AddressAt({ &first, &second }).ToStringWithLabels());
    const std::string backward = Utf8(AddressAt({ &second, &first }).ToStringWithLabels());
    EXPECT_EQ(forward, backward);
    // The building lies beyond the second road.
    EXPECT_EQ(forward, "street=A Street");

    // Two streets meeting 10 m from the position are equally near: the choice goes by name.
    for (bool kingsFirst: { true, false })
        {
        SearchTestDataBase kings, queens;
        kings.Add(RoadInMetres(1, { -100, -60 }, { 0, -10 }, "Kings Road"));
        queens.Add(RoadInMetres(2, { 0, -10 }, { 100, -60 }, "Queens Road"));
        const Address address = kingsFirst ? AddressAt({ &kings, &queens }) : AddressAt({ &queens, &kings });
        EXPECT_EQ(Utf8(address.street), "Kings Road") << kingsFirst;
        }
    }

// A street cut in two at the edge of a map is one street: a building nearest the other piece of
// the position's street stands on the position's street.
TEST(ReverseGeocode, AStreetInPiecesIsOneStreet)
    {
    SearchTestDataBase west, east;
    west.Add(RoadInMetres(1, { -100, -5 }, { 20, -5 }, "Baker Street"));
    east.Add(RoadInMetres(1, { 20, -5 }, { 200, -3 }, "Baker Street"));
    east.Add(Box("building", 2, FeatureInfo(KBuilding), { 15, 0 }, { 35, 10 }, "", { { "addr:housenumber", "221B" }, { "addr:street", "Baker St" } }));
    for (const std::vector<CMapDataBase*>& dbs: { std::vector<CMapDataBase*> { &west, &east }, std::vector<CMapDataBase*> { &east, &west } })
        {
        const Address address = AddressAt(dbs);
        EXPECT_EQ(Utf8(address.building), "221B");
        EXPECT_EQ(Utf8(address.street), "Baker St");
        }
    }

TEST(ReverseGeocode, TheAddressOfAnObject)
    {
    SearchTestDataBase db;
    db.Add(Box("building", 1, FeatureInfo(KBuilding), { -10, -10 }, { 10, 10 }, "", { { "addr:housenumber", "4" } }));
    db.Add(RoadInMetres(2, { -100, -15 }, { 100, -15 }, "Station Road"));
    db.Add(RoadInMetres(3, { -100, 12 }, { 100, 12 }, ""));
    db.Add(NewFeature(MapObjectType::KPoint, "place/minor", 4, LetterFeatureType("vil"), { { 600 * M, 0 } }, "Ambridge"));
    const auto shop = NewFeature(MapObjectType::KPoint, "amenity", 9, LetterFeatureType("sho"), { { 0, 0 } }, "Village Stores");
    const Address address = ReverseGeocode({ &db }, *shop, TGeocodeParam());
    // The shop's building adds its number; the nearer road has no name, so the named one is the
    // street; the village's point stands for an area reaching 250 m towards the shop.
    EXPECT_EQ(Utf8(address.ToString(true, nullptr)), "Village Stores, 4, Station Road, Ambridge");
    }

TEST(CMapGetAddress, ThePositionIsRoundedAwayFromZero)
    {
    auto main = std::make_unique<LoadRecordingDataBase>();
    LoadRecordingDataBase* db = main.get();
    db->Add(RoadInMetres(1, { -100, -5 }, { 100, -5 }, "A Street"));
    const auto view = NewView(NewDataSet(std::move(main)), 100, 100);
    const Address address = view->GetAddress(-2.5, 2.5, CoordType::KMap, nullptr, nullptr, true);
    EXPECT_EQ(Utf8(address.street), "A Street");
    ASSERT_EQ(db->loads.size(), 1u);
    EXPECT_EQ(db->loads[0][0].clip.Bounds(), Rect(-3 - 3200, 3 - 3200, -3 + 3200, 3 + 3200));
    }

TEST(CMapGetAddress, AMainMapThatGeocodesAnswersItself)
    {
    class GeocodingDataBase: public TestDataBase
        {
        public:
        bool CanReverseGeocode() const override { return true; }
        Address ReverseGeocode(double aLongitude, double aLatitude, const char* aLocale) override
            {
            asked = Point2<double>(aLongitude, aLatitude);
            locale = aLocale;
            Address address;
            address.locality = String("Online");
            return address;
            }
        Point2<double> asked;
        std::string locale;
        };
    auto main = std::make_unique<GeocodingDataBase>();
    GeocodingDataBase* db = main.get();
    db->Add(RoadInMetres(1, { -100, -5 }, { 100, -5 }, "A Street"));
    const auto view = NewView(NewDataSet(std::move(main)), 100, 100);
    const Address address = view->GetAddress(2.35, 48.85, CoordType::KDegrees, nullptr, "fr", true);
    EXPECT_EQ(Utf8(address.ToStringWithLabels()), "locality=Online");
    EXPECT_NEAR(db->asked.x, 2.35, 1e-9);
    EXPECT_NEAR(db->asked.y, 48.85, 1e-9);
    EXPECT_EQ(db->locale, "fr");
    // An object's address is always made from the maps.
    const auto object = NewFeature(MapObjectType::KPoint, "amenity", 9, LetterFeatureType("pub"), { { 0, 0 } }, "The Bull");
    EXPECT_EQ(Utf8(view->GetAddress(*object, nullptr).street), "A Street");
    }
