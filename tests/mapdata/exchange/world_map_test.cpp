// The world map of the examples on real data: tools/make_world_map.py turns Natural Earth's
// countries and populated places (shapefiles with Latin-1 attributes, which scripts/install-deps.sh
// takes from Debian's python3-geopandas) into KML, which the engine reads into an in-memory map
// and saves as an SQLite map.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/result.h"
#include "core/stream.h"
#include "geometry/projection.h"
#include "mapdata/exchange/exchange_test_support.h"
#include "mapdata/map_object.h"
#include "mapdata/writable/memory_map_database.h"
#include "mapdata/writable/sqlite_database.h"
#include "mapdata/writable/sqlite_test_support.h"
#include "support/result_of.h"
#include "support/run_tool.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const std::string KNaturalEarth = std::string(HALVORINE_TEST_DATA) + "/naturalearth";
const std::string KTool = std::string(HALVORINE_TEST_DATA) + "/../../tools/make_world_map.py";

// What Natural Earth's data sets hold, as the set-up installs them.
constexpr unsigned KCountries = 177;
constexpr unsigned KPlaces = 243;

/** The number of records a dBASE file's header gives: read apart from the tool's shapefile reader. */
unsigned DbfRecords(const std::string& aSet)
    {
    const std::string dbf = FileContents(KNaturalEarth + "/" + aSet + "/" + aSet + ".dbf");
    EXPECT_GE(dbf.size(), 32u) << aSet << ".dbf is missing: run scripts/install-deps.sh";
    if (dbf.size() < 32)
        return 0;
    const auto byte = [&](unsigned i) { return uint32_t(uint8_t(dbf[i])); };
    return byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24;
    }

/** Runs the tool on the data sets, writing aOutput; its output, and its status into aStatus. */
std::string RunWorldMapTool(const std::string& aData, const std::string& aOutput, int& aStatus)
    {
    return RunCommand("/usr/bin/python3 '" + KTool + "' --data '" + aData + "' '" + aOutput + "' 2>&1", &aStatus);
    }

/** The world map's KML read into an in-memory map in Web Mercator, and that map saved as an SQLite map by the engine. */
class WorldMapTest: public ::testing::Test
    {
    protected:
    void SetUp() override
        {
        ASSERT_TRUE(std::filesystem::is_directory(KNaturalEarth)) << KNaturalEarth << " is missing: run scripts/install-deps.sh";
        int status = -1;
        const std::string output = RunWorldMapTool(KNaturalEarth, m_folder / "world.kml", status);
        ASSERT_EQ(status, 0) << output;
        EXPECT_EQ(output, "177 countries and 243 populated places written to " + m_folder / "world.kml" + "\n");

        m_memory = NewMemoryMap();
        // In small chunks, so that names and coordinates are split between them.
        const std::string kml = FileContents(m_folder / "world.kml");
        UnknownLengthStream stream(reinterpret_cast<const uint8_t*>(kml.data()), kml.size(), 509);
        const uint32_t failure = ResultOf([&] { m_memory->Read(stream, FileType::KKmlFile); });
        ASSERT_EQ(failure, KErrorNone) << std::hex << failure << " " << ResultString(failure);

        ASSERT_EQ(ResultOf([&] { m_memory->Write(String(m_folder / "world.sqlite"), FileType::KSqliteFile); }), KErrorNone);
        m_sqlite = std::make_unique<CSqliteDataBase>((m_folder / "world.sqlite").c_str(), nullptr);
        }

    /** The objects of each layer of a database, by layer name. */
    static std::map<std::string, std::vector<std::unique_ptr<MapObject>>> ObjectsByLayer(CMapDataBase& aDataBase)
        {
        std::map<std::string, std::vector<std::unique_ptr<MapObject>>> layers;
        for (std::unique_ptr<MapObject>& object: ObjectsOf(aDataBase))
            layers[object->LayerName()->CreateUtf8String()].push_back(std::move(object));
        return layers;
        }

    /** The object of the layer whose label is aLabel, given in UTF-16 so that no UTF-8 decoding stands between; null when there is none. */
    static const MapObject* Find(const std::vector<std::unique_ptr<MapObject>>& aObjects, const char16_t* aLabel)
        {
        const String label(aLabel);
        const MapObject* found = nullptr;
        for (const std::unique_ptr<MapObject>& object: aObjects)
            if (object->Label() == label)
                {
                EXPECT_EQ(found, nullptr) << label.CreateUtf8String() << " twice";
                found = object.get();
                }
        return found;
        }

    TestFolder m_folder;
    std::unique_ptr<CMemoryMapDataBase> m_memory;
    std::unique_ptr<CSqliteDataBase> m_sqlite;
    };

TEST_F(WorldMapTest, EveryCountryAndPlaceArrivesWithItsNameAndAttributes)
    {
    EXPECT_EQ(DbfRecords("naturalearth_lowres"), KCountries);
    EXPECT_EQ(DbfRecords("naturalearth_cities"), KPlaces);

    for (CMapDataBase* db: { static_cast<CMapDataBase*>(m_memory.get()), static_cast<CMapDataBase*>(m_sqlite.get()) })
        {
        SCOPED_TRACE(db == m_sqlite.get() ? "SQLite map" : "in-memory map");
        const auto layers = ObjectsByLayer(*db);
        ASSERT_EQ(layers.size(), 2u);
        const auto& countries = layers.at("boundary/major");
        const auto& places = layers.at("place/major");
        EXPECT_EQ(countries.size(), KCountries);
        EXPECT_EQ(places.size(), KPlaces);
        for (const auto& object: countries)
            EXPECT_EQ(object->Type(), MapObjectType::KPolygon) << object->Label().CreateUtf8String();
        for (const auto& object: places)
            {
            EXPECT_EQ(object->Type(), MapObjectType::KPoint) << object->Label().CreateUtf8String();
            EXPECT_EQ(object->Contours(), 1u);
            }

        // The attribute files are Latin-1: every accented name comes through whole, and the two
        // whose letters Latin-1 lacks are mended.
        for (const char16_t* name: { u"Lomé", u"Reykjavík", u"Asunción", u"São Tomé", u"Malé", u"København", u"Brasília", u"Ürümqi",
                                     u"São Paulo", u"Yaoundé", u"Ōsaka", u"Chișinău" })
            EXPECT_NE(Find(places, name), nullptr) << String(name).CreateUtf8String();
        const MapObject* ivoryCoast = Find(countries, u"Côte d'Ivoire");
        ASSERT_NE(ivoryCoast, nullptr);
        EXPECT_EQ(ivoryCoast->StringAttributes().Attribute(String("continent")), String("Africa"));
        EXPECT_EQ(ivoryCoast->StringAttributes().Attribute(String("iso_a3")), String("CIV"));
        EXPECT_EQ(ivoryCoast->StringAttributes().Attribute(String("pop_est")), String("25716544"));
        EXPECT_EQ(ivoryCoast->StringAttributes().Attribute(String("gdp_md_est")), String("58539"));
        // Natural Earth's "-99", no code, is left out.
        const MapObject* kosovo = Find(countries, u"Kosovo");
        ASSERT_NE(kosovo, nullptr);
        EXPECT_EQ(kosovo->StringAttributes().Attribute(String("iso_a3")).Length(), 0u);
        EXPECT_EQ(kosovo->StringAttributes().Attribute(String("continent")), String("Europe"));
        }

    // Labels are placed in the order of the objects: the most prominent come first.
    const auto layers = ObjectsByLayer(*m_memory);
    EXPECT_EQ(layers.at("boundary/major").front()->Label(), String("China"));
    EXPECT_EQ(layers.at("place/major").front()->Label(), String("Hong Kong"));
    EXPECT_EQ(layers.at("place/major").back()->Label(), String("Vatican City"));
    // Each carries its rank, 1 for the first, which style sheets choose names by.
    for (const char* layer: { "boundary/major", "place/major" })
        {
        const auto& objects = layers.at(layer);
        for (size_t i = 0; i < objects.size(); i++)
            ASSERT_EQ(objects[i]->StringAttributes().Attribute(String("rank")), String(std::to_string(i + 1))) << layer << " " << i;
        }
    }

TEST_F(WorldMapTest, PlacesLieInTheirCountries)
    {
    struct TCase
        {
        const char16_t* place;
        const char16_t* country;
        bool inside;
        };
    const TCase cases[] =
        {
        { u"Yamoussoukro", u"Côte d'Ivoire", true },
        { u"Paris", u"France", true },
        { u"Brasília", u"Brazil", true },
        // A country of many islands, and one on both sides of the antimeridian.
        { u"Jakarta", u"Indonesia", true },
        { u"Suva", u"Fiji", true },
        // Lesotho is a hole in South Africa.
        { u"Maseru", u"Lesotho", true },
        { u"Maseru", u"South Africa", false },
        { u"Pretoria", u"South Africa", true },
        { u"Paris", u"Spain", false },
        };
    for (CMapDataBase* db: { static_cast<CMapDataBase*>(m_memory.get()), static_cast<CMapDataBase*>(m_sqlite.get()) })
        {
        SCOPED_TRACE(db == m_sqlite.get() ? "SQLite map" : "in-memory map");
        const auto layers = ObjectsByLayer(*db);
        for (const TCase& c: cases)
            {
            const MapObject* place = Find(layers.at("place/major"), c.place);
            const MapObject* country = Find(layers.at("boundary/major"), c.country);
            ASSERT_TRUE(place && country) << String(c.place).CreateUtf8String();
            const Point p = place->ContourByIndex(0).Point(0).ToPoint();
            EXPECT_EQ(country->Contains(p.x, p.y), c.inside) << String(c.place).CreateUtf8String() << " in " << String(c.country).CreateUtf8String();
            }
        const MapObject* southAfrica = Find(layers.at("boundary/major"), u"South Africa");
        ASSERT_NE(southAfrica, nullptr);
        EXPECT_EQ(southAfrica->Contours(), 2u);
        }
    }

TEST_F(WorldMapTest, TheSqliteMapHoldsWhatTheInMemoryMapHolds)
    {
    const auto memory = ObjectsByLayer(*m_memory);
    auto sqlite = ObjectsByLayer(*m_sqlite);
    ASSERT_EQ(memory.size(), sqlite.size());
    for (const auto& [layer, objects]: memory)
        {
        // The SQLite map hands its objects out in its index's order.
        std::map<std::string, const MapObject*> byLabel;
        for (const auto& object: sqlite.at(layer))
            byLabel[object->Label().CreateUtf8String()] = object.get();
        ASSERT_EQ(byLabel.size(), objects.size()) << layer;
        for (const auto& object: objects)
            {
            const MapObject* saved = byLabel[object->Label().CreateUtf8String()];
            ASSERT_NE(saved, nullptr) << object->Label().CreateUtf8String();
            EXPECT_EQ(saved->StringAttributeMap(), object->StringAttributeMap());
            EXPECT_EQ(saved->Type(), object->Type());
            ASSERT_EQ(saved->Contours(), object->Contours());
            for (unsigned k = 0; k < object->Contours(); k++)
                {
                const ContourView a = object->ContourByIndex(k);
                const ContourView b = saved->ContourByIndex(k);
                ASSERT_EQ(a.Points(), b.Points());
                for (unsigned i = 0; i < a.Points(); i++)
                    ASSERT_EQ(a.Point(i).ToPoint(), b.Point(i).ToPoint()) << object->Label().CreateUtf8String();
                }
            }
        }

    // Antarctica is cut where Web Mercator's square world ends, so the map is as tall as it is wide
    // to the south.
    const Rect extent = m_sqlite->Extent();
    const double half = 6378137 * std::numbers::pi * 32;
    EXPECT_NEAR(extent.min.x, -half, 2);
    EXPECT_NEAR(extent.max.x, half, 2);
    EXPECT_NEAR(extent.min.y, -half, 2);
    }

TEST(WorldMapTool, MissingDataIsReportedAndWritesNothing)
    {
    const TestFolder folder;
    int status = 0;
    const std::string output = RunWorldMapTool(folder / "none", folder / "none.kml", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find("naturalearth_lowres.shp is missing: run scripts/install-deps.sh"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(folder / "none.kml"));
    EXPECT_FALSE(std::filesystem::exists(folder / "none.kml.part"));
    }

} // namespace
