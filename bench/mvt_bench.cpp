// Decoding the real-world vector tiles of @mapbox/mvt-fixtures (OpenStreetMap data, ODbL; every
// uncompressed tile of the package) into layers, tag tables and features, with Mvt::TileData and
// with the same decoding written here on protozero, a protocol-buffer reader made for this kind of
// data. Both build the same records: texts as String, values as text, "-" in keys turned to "_",
// geometry and tag words copied out.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <protozero/pbf_reader.hpp>

#include "bench_guard.h"
#include "core/stream.h"
#include "core/string.h"
#include "online/mvt.h"

using namespace HalvorineCore;

namespace {

// The tiles are read on the first call only and kept for the whole run. When the fixture folder is
// absent the list stays empty, and both benchmarks check for that and skip.
const std::vector<std::string>& Tiles()
    {
    static const std::vector<std::string> tiles = []
        {
        std::vector<std::string> read;
        const std::filesystem::path folder(HALVORINE_SOURCE_DIR "/tests/data/npm/node_modules/@mapbox/mvt-fixtures/real-world");
        if (!std::filesystem::exists(folder))
            return read;
        std::vector<std::filesystem::path> files;
        for (const auto& entry: std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".mvt")
                files.push_back(entry.path());
        // Directory iteration order is unspecified, so the paths are sorted to decode the tiles in
        // the same order on every run and file system.
        std::sort(files.begin(), files.end());
        for (const auto& file: files)
            {
            std::ifstream in(file, std::ios::binary);
            // Opening the file in binary mode and reading through istreambuf_iterator keeps every
            // byte of the tile unaltered, including zero bytes.
            read.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return read;
        }();
    return tiles;
    }

// This adds up the sizes of all tiles on every call. The benchmarks call it only after their timed
// loops, so the sum is not timed.
int64_t TotalBytes()
    {
    int64_t bytes = 0;
    for (const std::string& tile: Tiles())
        bytes += int64_t(tile.size());
    return bytes;
    }

// The peer: the same records, read with protozero.

struct TPeerFeature
    {
    // The id stays 0 when the feature has no field 1. The type stays -1 when field 3 is absent or
    // outside 1..3.
    uint64_t id = 0;
    int32_t type = -1;
    std::vector<uint32_t> geometry;
    std::vector<uint32_t> tags;
    };

struct TPeerLayer
    {
    String name;
    // 4096 is the vector tile format's default extent, kept when the layer has no field 5.
    uint32_t extent = 4096;
    std::vector<String> keys;
    std::vector<String> values;
    std::vector<TPeerFeature> features;
    };

// An empty view gives a default String, so data() is never read for a zero-length text.
String PeerText(protozero::data_view aView)
    {
    return aView.size() ? String(aView.data(), unsigned(aView.size())) : String();
    }

// Numbers in the decoder's own form, fmt's shortest round trip (to_chars writes 100000 as 1e+05).
template<class T> String PeerNumber(T aValue)
    {
    char text[32];
    // format_to_n writes at most 32 characters, and .out points just past the last one written.
    // For example, 100000 becomes the six characters "100000" and 0.5f becomes "0.5".
    const char* const end = fmt::format_to_n(text, sizeof text, "{}", aValue).out;
    return String(text, unsigned(end - text));
    }

// Fields are dispatched by number: 1 is the id, 2 the packed tag words, 3 the geometry type and 4
// the packed geometry words. Anything else is skipped. A wire type of 1, 2 or 3 is stored as 0, 1
// or 2, so a wire 3 becomes 2. A repeated field replaces the earlier one because assign
// overwrites.
TPeerFeature PeerFeature(protozero::pbf_reader aMessage)
    {
    TPeerFeature feature;
    while (aMessage.next())
        switch (aMessage.tag())
            {
            case 1: feature.id = aMessage.get_uint64(); break;
            case 2:
                {
                // The packed range reads from the tile's buffer; assign copies the words out, so
                // the record does not depend on the tile's bytes staying alive.
                const auto words = aMessage.get_packed_uint32();
                feature.tags.assign(words.begin(), words.end());
                break;
                }
            case 3:
                {
                const uint32_t type = aMessage.get_uint32();
                if (type >= 1 && type <= 3)
                    feature.type = int32_t(type) - 1;
                break;
                }
            case 4:
                {
                const auto words = aMessage.get_packed_uint32();
                feature.geometry.assign(words.begin(), words.end());
                break;
                }
            default: aMessage.skip(); break;
            }
    return feature;
    }

// The layer fields are 1 for the name, 2 for a feature, 3 for a key, 4 for a value message, 5 for
// the extent and 15 for the version. Keys, values and features keep the order in which they appear
// in the tile. The comparison with the decoder relies on that order.
TPeerLayer PeerLayer(protozero::pbf_reader aMessage)
    {
    TPeerLayer layer;
    while (aMessage.next())
        switch (aMessage.tag())
            {
            case 1: layer.name = PeerText(aMessage.get_view()); break;
            case 2: layer.features.push_back(PeerFeature(aMessage.get_message())); break;
            case 3: layer.keys.push_back(PeerText(aMessage.get_view())); break;
            case 4:
                {
                protozero::pbf_reader value = aMessage.get_message();
                while (value.next())
                    switch (value.tag())
                        {
                        // Value fields 1 to 7 are string, float, double, int64, uint64, sint64 and
                        // bool. Every field inside a value message adds one text, and any other
                        // field number throws.
                        case 1: layer.values.push_back(PeerText(value.get_view())); break;
                        case 2: layer.values.push_back(PeerNumber(value.get_float())); break;
                        case 3: layer.values.push_back(PeerNumber(value.get_double())); break;
                        case 4: layer.values.push_back(PeerNumber(value.get_int64())); break;
                        case 5: layer.values.push_back(PeerNumber(value.get_uint64())); break;
                        case 6: layer.values.push_back(PeerNumber(value.get_sint64())); break;
                        case 7: layer.values.push_back(String(value.get_bool() ? "1" : "0")); break;
                        default: throw Result(KErrorCorrupt);
                        }
                break;
                }
            case 5: layer.extent = aMessage.get_uint32(); break;
            case 15:
                // The version is checked when its field is read, and any value but 2 throws. A
                // layer with no field 15 passes unchecked.
                if (aMessage.get_uint32() != 2)
                    throw Result(KErrorCorrupt);
                break;
            default: aMessage.skip(); break;
            }
    // Keys are rewritten only after the whole layer is read, so keys that come after features are
    // covered too. For example, "name-en" becomes "name_en". Values are left as they are.
    for (String& key: layer.keys)
        for (unsigned i = 0; i < key.Length(); i++)
            if (key[i] == '-')
                key.WritableText()[i] = '_';
    return layer;
    }

std::vector<TPeerLayer> PeerTile(const std::string& aBytes)
    {
    std::vector<TPeerLayer> layers;
    protozero::pbf_reader message(aBytes);
    // next(3) skips every top-level field other than the layers, which keep their order in the
    // file.
    while (message.next(3))
        layers.push_back(PeerLayer(message.get_message()));
    return layers;
    }

void BM_MvtDecodeRealTiles(benchmark::State& aState)
    {
    if (Tiles().empty())
        {
        aState.SkipWithError("no fixture tiles: run scripts/install-test-deps.sh");
        return;
        }
    // Each iteration decodes every tile once, so an iteration's bytes and items are the whole
    // fixture set.
    for (auto _: aState)
        for (const std::string& tile: Tiles())
            {
            MemoryInputStream stream(reinterpret_cast<const uint8_t*>(tile.data()), int64_t(tile.size()));
            const Mvt::TileData data(stream);
            // Keeping the layers' address observable stops the decode from being removed as dead
            // code.
            benchmark::DoNotOptimize(data.layers.data());
            }
    // For example, tiles of 10, 20 and 30 bytes over 100 iterations count 6,000 bytes and 300
    // items.
    aState.SetBytesProcessed(int64_t(aState.iterations()) * TotalBytes());
    aState.SetItemsProcessed(int64_t(aState.iterations()) * int64_t(Tiles().size()));
    }

void BM_MvtDecodeRealTilesProtozero(benchmark::State& aState)
    {
    if (Tiles().empty())
        {
        aState.SkipWithError("no fixture tiles: run scripts/install-test-deps.sh");
        return;
        }
    // Both decodings give the same records, or the comparison means nothing.
    for (const std::string& tile: Tiles())
        {
        MemoryInputStream stream(reinterpret_cast<const uint8_t*>(tile.data()), int64_t(tile.size()));
        const Mvt::TileData ours(stream);
        const std::vector<TPeerLayer> theirs = PeerTile(tile);
        // The comparison checks the layer count, then each layer's name, extent, keys, values and
        // feature count, then each feature's id, type, geometry and tags. The `same &&` in each
        // loop condition stops at the first mismatch. All of this runs before the timed loop.
        bool same = ours.layers.size() == theirs.size();
        for (size_t i = 0; same && i < theirs.size(); i++)
            {
            const Mvt::TileData::Layer& a = ours.layers[i];
            const TPeerLayer& b = theirs[i];
            same = a.name == b.name && a.extent == b.extent && a.keys == b.keys && a.values == b.values &&
                   a.features.size() == b.features.size();
            for (size_t f = 0; same && f < b.features.size(); f++)
                same = a.features[f].id == b.features[f].id && a.features[f].type == b.features[f].type &&
                       a.features[f].geometry == b.features[f].geometry && a.features[f].tags == b.features[f].tags;
            }
        if (!same)
            {
            // A single differing tile skips the benchmark, so no timing is reported for a decoding
            // that builds other records.
            aState.SkipWithError("the two decodings differ");
            return;
            }
        }
    for (auto _: aState)
        for (const std::string& tile: Tiles())
            {
            // Only the protozero decoding is timed here; the records are built and dropped each
            // pass.
            const std::vector<TPeerLayer> layers = PeerTile(tile);
            benchmark::DoNotOptimize(layers.data());
            }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * TotalBytes());
    aState.SetItemsProcessed(int64_t(aState.iterations()) * int64_t(Tiles().size()));
    }

} // namespace

// Two seconds each: a single pass, the first, pays for the heap's growth and measures that.
HALVORINE_BENCHMARK(BM_MvtDecodeRealTiles)->Unit(benchmark::kMillisecond)->MinTime(2);
HALVORINE_BENCHMARK(BM_MvtDecodeRealTilesProtozero)->Unit(benchmark::kMillisecond)->MinTime(2);
