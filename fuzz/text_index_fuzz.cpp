// Text indexes and street indexes of map files from arbitrary bytes: read alone and searched by
// every kind of match, or read inside a map file whose text and street searches run through them.
// Input: one byte of options (bit 0 5-byte positions, bit 1 lower-case search texts, bits 2-3
// the levels read at once, bit 4 small chunks, bit 5 a whole map file), a byte n and n bytes of
// search text (UTF-8); then for an index alone 4 bytes of its position in the data and the data,
// or else the map file.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/abbreviation.h"
#include "core/result.h"
#include "core/stream.h"
#include "core/string.h"
#include "mapdata/database/map_database.h"
#include "mapdata/map_object.h"
#include "mapdata/mapfile/map_file_test_support.h"
#include "mapdata/mapfile/type1_map_database.h"
#include "mapdata/mapfile/type1_text_index.h"

using namespace HalvorineCore;

namespace {

/** The data, in small chunks with a known length (so that values straddle chunk boundaries) or in memory. */
std::unique_ptr<InputStream> NewStream(const std::vector<uint8_t>& aData, bool aChunked)
    {
    if (aChunked)
        return std::make_unique<HalvorineTest::SmallChunkStream>(aData, 5);
    return std::make_unique<MemoryInputStream>(aData.data(), int64_t(aData.size()));
    }

// Exact, prefix, folded, loose, fuzzy alone, fuzzy loose, fuzzy prefix.
constexpr uint16_t KMethods[] = { 0x00, 0x01, 0x14, 0x37, 0x08, 0x3E, 0x3F };

void SearchIndex(CType1TextIndex& aIndex, const String& aText)
    {
    volatile uint64_t sink = 0;
    const unsigned layers[] = { 0, 1, 0xFFFF };
    const std::vector<String> attributes { String("a*"), String(""), String("sc") };
    for (uint16_t method: KMethods)
        {
        const StringMatchMethod m = StringMatchMethod::FromBits(method);
        unsigned count = 0;
        try
            {
            aIndex.FindObjectIds([&](uint64_t aId)
                {
                sink = sink + aId;
                // A callback that stops the search part-way.
                if (++count == 1000)
                    aIndex.Stop();
                }, aText, m, nullptr, 0, nullptr);
            }
        catch (const Result&)
            {
            }
        try
            {
            for (uint64_t id: aIndex.FindObjectIds(aText, m, layers, 3, &attributes, [](uint64_t aId) { return aId % 3 != 0; }))
                sink = sink + id;
            }
        catch (const Result&)
            {
            }
        }
    }

void SearchMapFile(CMapDataBase& aDataBase, const String& aText)
    {
    volatile uint64_t sink = 0;
    const MapObjectCallback take = [&sink](std::unique_ptr<MapObject> aObject)
        {
        sink = sink + aObject->Id() + aObject->StringAttributes().Length();
        return true;
        };
    for (uint16_t method: KMethods)
        try
            {
            FindTextParam param;
            param.text = aText;
            param.matchMethod = StringMatchMethod::FromBits(method);
            aDataBase.FindText(take, param, std::chrono::steady_clock::now() + std::chrono::seconds(1));
            }
        catch (const Result&)
            {
            }
    const AbbreviationDictionary dictionary;
    for (int form = 0; form < 3; form++)
        try
            {
            FindStreetsParam param;
            param.street = aText;
            param.locality = form == 1 ? aText : String();
            param.postcode = form == 2 ? aText : String();
            param.building = form == 2 ? String("1") : String();
            param.matchMethod = StringMatchMethod::Loose;
            aDataBase.FindStreets(take, param, dictionary);
            }
        catch (const Result&)
            {
            }
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size < 2 || size > (1 << 20))
        return 0;
    const uint8_t options = data[0];
    const size_t textLength = data[1] % 65;
    if (size < 2 + textLength)
        return 0;
    const String text(reinterpret_cast<const char*>(data + 2), unsigned(textLength));
    const uint8_t* rest = data + 2 + textLength;
    const bool chunked = options & 16;

    if (options & 32)
        {
        // The streams refer to it, so it outlives the database.
        const std::vector<uint8_t> file(rest, data + size);
        std::unique_ptr<CType1MapDataBase> db;
        try
            {
            db = std::make_unique<CType1MapDataBase>(NewStream(file, chunked));
            }
        catch (const Result&)
            {
            return 0;
            }
        SearchMapFile(*db, text);
        return 0;
        }

    if (data + size - rest < 4)
        return 0;
    const uint32_t start = uint32_t(rest[0]) << 24 | uint32_t(rest[1]) << 16 | uint32_t(rest[2]) << 8 | rest[3];
    const std::vector<uint8_t> bytes(rest + 4, data + size);
    std::unique_ptr<InputStream> stream = NewStream(bytes, chunked);
    stream->SetFilePositionWidth(options & 1 ? 5 : 4);
    const TextIndexSearchTermFormat format = options & 2 ? TextIndexSearchTermFormat::KLowerCase : TextIndexSearchTermFormat::KAsGiven;
    std::unique_ptr<CType1TextIndex> index;
    try
        {
        stream->Seek(bytes.empty() ? 0 : start % bytes.size());
        index = std::make_unique<CType1TextIndex>(*stream, (options >> 2) & 3, format);
        }
    catch (const Result&)
        {
        return 0;
        }
    SearchIndex(*index, text);
    return 0;
    }
