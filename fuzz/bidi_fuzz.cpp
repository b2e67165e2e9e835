// Feeds arbitrary UTF-16 text to the bidirectional algorithm and Arabic shaping: whole strings
// through MString::Shape, the lines of one paragraph through one engine, fixed-size buffers, and
// Order with an index array, whose entries must stay distinct original positions.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <numeric>
#include <vector>

#include "core/bidi.h"
#include "core/result.h"
#include "core/string.h"

using namespace HalvorineCore;

namespace {

// Units that matter to the algorithm, so that short inputs reach its rules often: letters of
// each direction, Arabic letters that join and ligate, harakat, numbers, separators, terminators,
// neutrals, explicit codes, BN, style codes and surrogates.
constexpr uint16_t KPalette[] =
    {
    'a', 'b', ' ', ' ', '1', '2', '+', '-', ',', '.', '$', '%', '(', ')', '!', '\t', 0x0A, 0x2029,
    0x05D0, 0x05D1, 0x05BE, 0x05B0, 0x0300, 0x0627, 0x0622, 0x0623, 0x0625, 0x0644, 0x0644, 0x0628,
    0x0640, 0x0649, 0x062F, 0x06BA, 0x064E, 0x0651, 0x0670, 0x0661, 0x066B, 0x06F1,
    0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x200B, 0x200D, 0x200E, 0x200F, 0xFEFF, 0xFFFF,
    0xF000, 0xF001, 0xF3FF, 0xD83D, 0xDE00, 0xFB1D, 0xFEFB,
    };

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

void CheckIndexes(const std::vector<int>& indexes, unsigned newLength, size_t length)
    {
    std::vector<bool> seen(length);
    for (unsigned i = 0; i < newLength; i++)
        {
        const int index = indexes[i];
        Check(index >= 0 && size_t(index) < length && !seen[size_t(index)]);
        seen[size_t(index)] = true;
        }
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
    {
    if (size < 1 || size > 8192)
        return 0;
    const uint8_t flags = data[0];
    const BidiParDir dir = BidiParDir(flags & 3);
    const bool styleCodes = flags & 4;
    data++;
    size--;

    std::vector<uint16_t> units;
    if (flags & 8)
        for (size_t i = 0; i < size; i++)
            units.push_back(KPalette[data[i] % std::size(KPalette)]);
    else
        {
        units.resize(size / 2);
        if (!units.empty())
            std::memcpy(units.data(), data, units.size() * sizeof(uint16_t));
        }
    const unsigned length = unsigned(units.size());

    // A growable string never fails; without style codes it never grows.
    String text(units.data(), length);
    text.Shape(dir, nullptr, true, styleCodes);
    Check(styleCodes || text.Length() <= length);

    // The lines of one paragraph, split at line feeds, through one engine.
    BidiEngine engine;
    bool first = true;
    for (unsigned start = 0; start <= length; )
        {
        unsigned end = start;
        while (end < length && units[end] != 0x0A)
            end++;
        String line(units.data() + start, end - start);
        line.Shape(dir, &engine, first, styleCodes);
        Check(engine.Depth() >= 0 && engine.Depth() <= BidiEngine::KMaxLevel);
        first = false;
        start = end + 1;
        }

    // Fixed storage may be too small only for style codes put back.
    TextBuffer<16> small;
    small.Set(units.data(), length < 16 ? length : 16);
    try
        {
        small.Shape(dir, nullptr, true, styleCodes);
        }
    catch (const Result& result)
        {
        Check(styleCodes && uint32_t(result) == KErrorTextTruncated);
        }

    // Order directly, carrying the original positions.
    std::vector<uint16_t> ordered(units);
    std::vector<int> indexes(length);
    std::iota(indexes.begin(), indexes.end(), 0);
    unsigned newLength = 0;
    BidiEngine direct;
    direct.Order(ordered.data(), length, newLength, dir, true, indexes.data());
    Check(newLength <= length);
    CheckIndexes(indexes, newLength, length);

    // Shaping alone, on the input taken as visual order.
    std::vector<uint16_t> shaped(units);
    const int ligatures = BidiEngine::ShapeArabic(shaped.data(), length);
    Check(ligatures >= 0 && unsigned(ligatures) * 2 <= length);
    return 0;
    }
