// Vector-tile decoding: the encoding's rules on small tiles built here, the conformance fixtures of
// @mapbox/mvt-fixtures, and real tiles from that package (OpenStreetMap data, ODbL) compared field
// by field with what @mapbox/vector-tile, an independent decoder, reads from the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <rapidjson/document.h>
#include <sstream>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "geometry/affine_transform.h"
#include "online/mvt.h"
#include "online/mvt_writer.h"
#include "support/result_of.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using HalvorineTest::ResultOf;
using HalvorineTest::Bytes;
using HalvorineTest::Tag;
using HalvorineTest::Varint;
using HalvorineTest::VarintField;

namespace {

const std::string KFixtures = HALVORINE_TEST_DATA "/npm/node_modules/@mapbox/mvt-fixtures";

std::string Layer(const std::string& aFields)
    {
    return Bytes(3, Bytes(1, "roads") + VarintField(15, 2) + aFields);
    }

Mvt::TileData Decode(const std::string& aBytes)
    {
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(aBytes.data()), int64_t(aBytes.size()));
    return Mvt::TileData(stream);
    }

uint32_t DecodeResult(const std::string& aBytes)
    {
    return ResultOf([&] { Decode(aBytes); });
    }

std::string Utf8(const MString& aText)
    {
    return aText.CreateUtf8String();
    }

std::string ReadFile(const std::string& aPath)
    {
    std::ifstream file(aPath, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
    }

const AffineTransform KIdentity(1, 0, 0, 1, 0, 0);

} // namespace

TEST(MvtDecoding, LayersValuesAndFeatures)
    {
    EXPECT_TRUE(Decode("").layers.empty());

    // Layer fields, a key with a dash, and one value message with two fields giving two values.
    const std::string float_bits("\x00\x00\xC0\x3F", 4);   // 1.5f
    const std::string tile = Bytes(3, Bytes(1, "roads") + VarintField(15, 2) + Bytes(3, "name-en") + Bytes(3, "class") +
                                      Bytes(4, VarintField(7, 1) + VarintField(6, 3)) +
                                      Bytes(4, VarintField(4, UINT64_MAX)) + Bytes(4, VarintField(5, UINT64_MAX)) +
                                      Bytes(4, Tag(2, 5) + float_bits) + Bytes(4, Bytes(1, "primary")) +
                                      Bytes(2, VarintField(1, 42) + Bytes(2, Varint(0) + Varint(1) + Varint(1) + Varint(5)) +
                                               VarintField(3, 2) + Bytes(4, Varint(9) + Varint(4) + Varint(4))) +
                                      // Tags given one varint a field are collected like a packed run; type 4 is unknown.
                                      Bytes(2, VarintField(2, 0) + VarintField(2, 2) + VarintField(3, 4) +
                                               VarintField(8, 99))) +
                             VarintField(9, 1234) + Bytes(3, Bytes(1, "water") + VarintField(5, 512));
    const Mvt::TileData data = Decode(tile);
    ASSERT_EQ(data.layers.size(), 2u);
    const Mvt::TileData::Layer& roads = data.layers[0];
    EXPECT_EQ(Utf8(roads.name), "roads");
    EXPECT_EQ(roads.extent, 4096u);
    ASSERT_EQ(roads.keys.size(), 2u);
    EXPECT_EQ(Utf8(roads.keys[0]), "name_en");
    std::vector<std::string> values;
    for (const String& value: roads.values)
        values.push_back(Utf8(value));
    EXPECT_EQ(values, (std::vector<std::string>{ "1", "-2", "-1", "18446744073709551615", "1.5", "primary" }));
    ASSERT_EQ(roads.features.size(), 2u);
    EXPECT_EQ(roads.features[0].id, 42u);
    EXPECT_EQ(roads.features[0].type, 1);
    EXPECT_EQ(roads.features[0].tags, (std::vector<uint32_t>{ 0, 1, 1, 5 }));
    EXPECT_EQ(roads.features[0].geometry, (std::vector<uint32_t>{ 9, 4, 4 }));
    EXPECT_EQ(roads.features[1].id, 0u);
    EXPECT_EQ(roads.features[1].type, -1);
    EXPECT_EQ(roads.features[1].tags, (std::vector<uint32_t>{ 0, 2 }));
    EXPECT_EQ(Utf8(data.layers[1].name), "water");
    EXPECT_EQ(data.layers[1].extent, 512u);

    // A layer without a version is accepted; a string that the data cuts short is what is there.
    const Mvt::TileData short_name = Decode(Tag(3, 2) + Varint(7) + Tag(1, 2) + Varint(10) + "roads");
    ASSERT_EQ(short_name.layers.size(), 1u);
    EXPECT_EQ(Utf8(short_name.layers[0].name), "roads");
    }

TEST(MvtDecoding, RefusesCorruptTiles)
    {
    const struct
        {
        const char* what;
        std::string bytes;
        uint32_t result;
        } cases[] =
        {
        { "a layer of version 1", Bytes(3, VarintField(15, 1)), KErrorCorrupt },
        { "a layer sent as a varint", VarintField(3, 1), KErrorCorrupt },
        { "a value field numbered 8", Layer(Bytes(4, VarintField(8, 1))), KErrorCorrupt },
        { "a string value sent as a varint", Layer(Bytes(4, VarintField(1, 1))), KErrorCorrupt },
        { "a float value with 8 bytes", Layer(Bytes(4, Tag(2, 1) + std::string(8, '\0'))), KErrorCorrupt },
        { "a name sent as a varint", Bytes(3, VarintField(1, 1)), KErrorCorrupt },
        { "an extent sent as bytes", Layer(Bytes(5, "x")), KErrorCorrupt },
        { "an extent of more than 5 bytes", Layer(Tag(5, 0) + Varint(uint64_t(1) << 35)), KErrorCorrupt },
        { "an id sent as bytes", Layer(Bytes(2, Bytes(1, "x"))), KErrorCorrupt },
        { "geometry of fixed bytes", Layer(Bytes(2, Tag(4, 5) + std::string(4, '\0'))), KErrorCorrupt },
        { "a varint of 11 bytes", Layer(Bytes(2, Tag(1, 0) + std::string(10, '\x80') + '\x01')), KErrorCorrupt },
        { "a key longer than 32 bits", Layer(Tag(3, 2) + Varint(uint64_t(1) << 32)), KErrorOverflow },
        { "a varint cut off", Layer(Tag(5, 0) + "\x80"), KErrorEndOfData },
        { "a double cut off", Layer(Bytes(4, Tag(3, 1) + "\x01\x02")), KErrorEndOfData },
        { "a packed word of 6 bytes", Layer(Bytes(2, Bytes(4, std::string(5, '\x80') + '\x01'))), KErrorCorrupt },
        { "a packed word running past its run", Layer(Bytes(2, Bytes(4, "\x81") + VarintField(3, 2))), KErrorCorrupt },
        { "packed words cut off", Layer(Tag(2, 2) + Varint(5) + Tag(4, 2) + Varint(3) + "\x09"), KErrorEndOfData },
        };
    for (const auto& test: cases)
        EXPECT_EQ(DecodeResult(test.bytes), test.result) << test.what;

    // Fields the decoder does not know are skipped, in tiles, layers and features alike.
    EXPECT_EQ(DecodeResult(Bytes(8, "x") + Layer(Bytes(8, "y") + Bytes(2, Bytes(8, "z") + Tag(9, 5) + "abcd"))), KErrorNone);
    }

TEST(MvtDecoding, LongPackedRunsKeepEveryWord)
    {
    // Words of one to five bytes, over several thousand bytes, so that words straddle the places
    // where a reader that takes the bytes in blocks cuts them.
    std::vector<uint32_t> words;
    std::string packed;
    for (uint32_t i = 0; packed.size() < 20000; i++)
        {
        words.push_back(i % 5 == 4 ? UINT32_MAX - i : i * i * 37);
        packed += Varint(words.back());
        }
    const Mvt::TileData data = Decode(Layer(Bytes(2, Bytes(4, packed) + Bytes(2, packed))));
    ASSERT_EQ(data.layers.size(), 1u);
    ASSERT_EQ(data.layers[0].features.size(), 1u);
    EXPECT_EQ(data.layers[0].features[0].geometry, words);
    EXPECT_EQ(data.layers[0].features[0].tags, words);
    }

TEST(MvtGeometry, CommandsBecomeContours)
    {
    // MoveTo (2,2), LineTo (2,10) and (10,10), ClosePath: one closed ring, its points reversed.
    std::vector<Contour> ring = Mvt::DecodeGeometry({ 9, 4, 4, 18, 0, 16, 16, 0, 15 }, KIdentity);
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_TRUE(ring[0].Closed());
    EXPECT_EQ(ring[0].PointVector(), (std::vector<OutlinePoint>{ Point(10, 10), Point(2, 10), Point(2, 2) }));

    // The same ring with its three points in one place has no length and is dropped.
    EXPECT_TRUE(Mvt::DecodeGeometry({ 9, 4, 4, 18, 0, 0, 0, 0, 15 }, KIdentity).empty());

    // Two MoveTo points give two contours; a LineTo with no points is ignored; repeated points collapse.
    ring = Mvt::DecodeGeometry({ 17, 2, 2, 3, 3, 2, 10, 4, 0, 0, 0, 0 }, KIdentity);
    ASSERT_EQ(ring.size(), 2u);
    EXPECT_EQ(ring[0].PointVector(), (std::vector<OutlinePoint>{ Point(1, 1) }));
    EXPECT_EQ(ring[1].PointVector(), (std::vector<OutlinePoint>{ Point(-1, -1), Point(1, -1) }));
    EXPECT_FALSE(ring[1].Closed());

    // Through a transform, rounded half away from zero.
    ring = Mvt::DecodeGeometry({ 9, 2, 3 }, AffineTransform(2.5, 0, 0, -2.5, 0, 0));
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0].PointVector(), (std::vector<OutlinePoint>{ Point(3, 5) }));   // (2.5, -5) after (1, -2)

    // A cursor pushed past the 32-bit range wraps instead of overflowing.
    ring = Mvt::DecodeGeometry({ 9, 0xFFFFFFFE, 0, 10, 0xFFFFFFFE, 0 }, KIdentity);
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0].PointVector(), (std::vector<OutlinePoint>{ Point(INT32_MAX, 0), Point(INT32_MIN + INT32_MAX - 1, 0) }));

    EXPECT_EQ(ResultOf([] { Mvt::DecodeGeometry({ 11, 0, 0 }, KIdentity); }), KErrorCorrupt);     // command 3
    EXPECT_EQ(ResultOf([] { Mvt::DecodeGeometry({ 17, 2, 2, 3 }, KIdentity); }), KErrorCorrupt);  // parameters cut off
    EXPECT_EQ(ResultOf([] { Mvt::DecodeGeometry({ 0xFFFFFFF9, 0 }, KIdentity); }), KErrorCorrupt);
    }

// The fixtures that break the encoding in ways the decoder refuses; the others it reads.
TEST(MvtDecoding, ConformanceFixtures)
    {
    const std::map<std::string, uint32_t> refused =
        {
        { "007", KErrorCorrupt },   // a layer version given as a string
        { "008", KErrorCorrupt },   // an extent given as a string
        { "010", KErrorCorrupt },   // a string value given as a varint
        { "011", KErrorCorrupt },   // a value type outside the encoding
        { "012", KErrorCorrupt },   // an unknown layer version
        { "013", KErrorCorrupt },   // a key given as a varint
        { "026", KErrorCorrupt },   // another value type outside the encoding
        { "039", KErrorCorrupt },   // a layer of version 1
        };
    unsigned seen = 0;
    for (const auto& entry: std::filesystem::directory_iterator(KFixtures + "/fixtures"))
        {
        const std::string name = entry.path().filename().string();
        const std::string bytes = ReadFile(entry.path().string() + "/tile.mvt");
        const auto found = refused.find(name);
        EXPECT_EQ(DecodeResult(bytes), found == refused.end() ? KErrorNone : found->second) << name;
        seen++;
        }
    EXPECT_GT(seen, 50u);
    }

namespace {

/**
What @mapbox/vector-tile reads from each tile named on standard input: per layer its name, extent
and features, per feature its id, type, properties, raw geometry words and the rings it draws.
*/
const char* const KJavaScriptDecoder = R"((async () => {
const folder = process.argv[2];
const { VectorTile } = await import(folder + '/@mapbox/vector-tile/index.js');
const { PbfReader } = await import(folder + '/pbf/index.js');
const fs = require('fs');
const files = fs.readFileSync(0, 'utf8').split('\n').filter(Boolean);
const tiles = [];
for (const file of files) {
    const tile = new VectorTile(new PbfReader(fs.readFileSync(file)));
    const layers = [];
    for (const name of Object.keys(tile.layers)) {
        const layer = tile.layers[name];
        const features = [];
        for (let i = 0; i < layer.length; i++) {
            const feature = layer.feature(i);
            const pbf = feature._pbf;
            const words = [];
            if (feature._geometry >= 0) {
                pbf.pos = feature._geometry;
                const end = pbf.readVarint() + pbf.pos;
                while (pbf.pos < end) words.push(pbf.readVarint());
            }
            const properties = {};
            for (const [key, value] of Object.entries(feature.properties))
                properties[key] = typeof value === 'string' ? { s: value } : { n: Number(value) };
            const rings = feature._geometry >= 0 ? feature.loadGeometry().map(ring => ring.map(p => [p.x, p.y])) : [];
            features.push({ id: feature.id === undefined ? 0 : feature.id, type: feature.type, properties, words, rings });
        }
        layers.push({ name, extent: layer.extent, features });
    }
    tiles.push(layers);
}
console.log(JSON.stringify(tiles));
})();
)";

using Ring = std::vector<std::pair<int64_t, int64_t>>;

/** Rings without repeated neighbours; a ring left with one point of several, which we drop as a ring of no length, goes. */
std::vector<Ring> Normalised(std::vector<Ring> aRings, bool aDropCollapsed)
    {
    std::vector<Ring> rings;
    for (Ring& ring: aRings)
        {
        const size_t points = ring.size();
        ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
        if (!(aDropCollapsed && points > 1 && ring.size() == 1))
            rings.push_back(ring);
        }
    return rings;
    }

/** Our contours in the other decoder's form: rings in drawing order, closed ones ending at their start. */
std::vector<Ring> Rings(const std::vector<Contour>& aContours)
    {
    std::vector<Ring> rings;
    for (const Contour& contour: aContours)
        {
        Ring ring;
        for (const OutlinePoint& point: contour.PointVector())
            ring.emplace_back(point.x, point.y);
        if (contour.Closed())
            {
            std::reverse(ring.begin(), ring.end());
            ring.push_back(ring.front());
            }
        rings.push_back(ring);
        }
    return rings;
    }

/** Compares our decoding of each file with the other decoder's; returns how many features were compared. */
unsigned CompareWithJavaScript(const std::vector<std::string>& aFiles)
    {
    std::string list;
    for (const std::string& file: aFiles)
        list += file + "\n";
    int status = -1;
    const HalvorineTest::TemporaryFile script(KJavaScriptDecoder);
    const std::string output = HalvorineTest::RunTool("node '" + script.Path() + "' '" HALVORINE_TEST_DATA "/npm/node_modules'", list,
                                                      &status);
    EXPECT_EQ(status, 0) << output.substr(0, 2000);
    rapidjson::Document tiles;
    tiles.Parse(output.c_str());
    if (tiles.HasParseError() || !tiles.IsArray() || tiles.Size() != aFiles.size())
        {
        ADD_FAILURE() << "node gave no decoding: " << output.substr(0, 2000);
        return 0;
        }
    unsigned compared = 0;
    for (size_t t = 0; t < aFiles.size(); t++)
        {
        SCOPED_TRACE(aFiles[t]);
        const Mvt::TileData data = Decode(ReadFile(aFiles[t]));
        const rapidjson::Value& layers = tiles[rapidjson::SizeType(t)];
        for (const rapidjson::Value& theirs: layers.GetArray())
            {
            const std::string name = theirs["name"].GetString();
            const auto ours = std::find_if(data.layers.begin(), data.layers.end(),
                                           [&](const Mvt::TileData::Layer& layer) { return Utf8(layer.name) == name; });
            if (ours == data.layers.end())
                {
                ADD_FAILURE() << "no layer " << name;
                continue;
                }
            SCOPED_TRACE(name);
            EXPECT_EQ(ours->extent, theirs["extent"].GetUint());
            const rapidjson::Value& features = theirs["features"];
            if (ours->features.size() != features.Size())
                {
                ADD_FAILURE() << ours->features.size() << " features, not " << features.Size();
                continue;
                }
            for (rapidjson::SizeType i = 0; i < features.Size(); i++)
                {
                SCOPED_TRACE(i);
                const rapidjson::Value& feature = features[i];
                const Mvt::TileData::Feature& our = ours->features[i];
                EXPECT_EQ(double(our.id), feature["id"].GetDouble());
                const int type = feature["type"].GetInt();
                EXPECT_EQ(our.type, type >= 1 && type <= 3 ? type - 1 : -1);

                // Properties: the last value of a key counts, as in the other decoder.
                std::map<std::string, std::string> properties;
                for (size_t k = 0; k + 1 < our.tags.size(); k += 2)
                    properties[Utf8(ours->keys.at(our.tags[k]))] = Utf8(ours->values.at(our.tags[k + 1]));
                EXPECT_EQ(properties.size(), feature["properties"].MemberCount());
                for (const auto& property: feature["properties"].GetObject())
                    {
                    std::string key = property.name.GetString();
                    std::replace(key.begin(), key.end(), '-', '_');
                    const auto found = properties.find(key);
                    if (found == properties.end())
                        {
                        ADD_FAILURE() << "no property " << key;
                        continue;
                        }
                    if (property.value.HasMember("s"))
                        EXPECT_EQ(found->second, property.value["s"].GetString()) << key;
                    else
                        {
                        const double number = property.value["n"].GetDouble();
                        EXPECT_NEAR(std::strtod(found->second.c_str(), nullptr), number, std::abs(number) * 1e-7) << key;
                        }
                    }

                std::vector<uint32_t> words;
                for (const rapidjson::Value& word: feature["words"].GetArray())
                    words.push_back(word.GetUint());
                EXPECT_EQ(our.geometry, words);
                std::vector<Ring> rings;
                for (const rapidjson::Value& ring: feature["rings"].GetArray())
                    {
                    rings.emplace_back();
                    for (const rapidjson::Value& point: ring.GetArray())
                        rings.back().emplace_back(point[0].GetInt64(), point[1].GetInt64());
                    }
                EXPECT_EQ(Normalised(Rings(Mvt::DecodeGeometry(our.geometry, KIdentity)), false), Normalised(rings, true));
                compared++;
                }
            }
        }
    return compared;
    }

std::vector<std::string> RealWorldTiles(bool aAll)
    {
    std::vector<std::string> files;
    for (const auto& place: std::filesystem::directory_iterator(KFixtures + "/real-world"))
        {
        std::vector<std::string> tiles;
        for (const auto& tile: std::filesystem::directory_iterator(place.path()))
            if (tile.path().extension() == ".mvt")
                tiles.push_back(tile.path().string());
        std::sort(tiles.begin(), tiles.end());
        if (!aAll && tiles.size() > 1)
            tiles.resize(1);
        files.insert(files.end(), tiles.begin(), tiles.end());
        }
    std::sort(files.begin(), files.end());
    return files;
    }

} // namespace

TEST(MvtDecoding, ValidFixturesReadAsAnotherDecoderReadsThem)
    {
    std::vector<std::string> files;
    for (const char* name: { "002", "009", "017", "018", "019", "020", "021", "022", "027", "032", "033", "034", "035", "036", "037", "038" })
        files.push_back(KFixtures + "/fixtures/" + name + "/tile.mvt");
    EXPECT_GT(CompareWithJavaScript(files), 15u);
    }

TEST(MvtDecoding, RealTilesReadAsAnotherDecoderReadsThem)
    {
    EXPECT_GT(CompareWithJavaScript(RealWorldTiles(false)), 500u);
    }

TEST(MvtDecodingFull, RealTilesReadAsAnotherDecoderReadsThem)
    {
    EXPECT_GT(CompareWithJavaScript(RealWorldTiles(true)), 10000u);
    }
