// UTF-8 decoding, comparison and search of place names, each next to a plain loop doing the same
// work on the same names.
//
// The names are real: the subdivision names of ISO 3166-2 (many languages in Latin script) and the
// country names of ISO 3166-1 translated into Russian, Greek, Arabic, Hindi, Japanese, Chinese,
// German and French, as the iso-codes package installs them. Without it a short built-in list
// stands in.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_guard.h"
#include "core/string.h"

using namespace HalvorineCore;

namespace {

std::string ReadFile(const char* path)
    {
    // A file that cannot be opened reads as an empty string, which adds no names.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

// Every "name" value of an iso-codes JSON file (its names hold no escapes but \" and \\).
void AddJsonNames(const std::string& json, std::vector<std::string>& names)
    {
    // Each match starts a name just after its opening quote; the next search resumes at the
    // closing quote the inner loop stopped on.
    static constexpr std::string_view KKey = "\"name\": \"";
    for (size_t at = json.find(KKey); at != std::string::npos; at = json.find(KKey, at))
        {
        at += KKey.size();
        std::string name;
        while (at < json.size() && json[at] != '"')
            {
            // A backslash is dropped and the next character copied as it is, so A\"B in the file
            // gives A"B; a name cut off by the end of the data is kept as far as it goes.
            if (json[at] == '\\' && at + 1 < json.size())
                at++;
            name += json[at++];
            }
        names.push_back(name);
        }
    }

uint32_t ReadLe32(const std::string& data, size_t offset)
    {
    uint32_t v = 0;
    // Bytes are taken from the highest offset down, so the first byte lands in the low bits: 01 02
    // 03 04 give 0x04030201.
    for (int i = 3; i >= 0; i--)
        v = (v << 8) | uint8_t(data[offset + size_t(i)]);
    return v;
    }

// The translations of a GNU message catalogue (.mo): a little-endian header, then a table of
// (length, offset) pairs for the translated strings; entry 0 is the catalogue's own header.
void AddCatalogueTranslations(const std::string& mo, std::vector<std::string>& names)
    {
    // Data shorter than the 28-byte header, such as the empty string of a missing file, or with
    // another first word, adds nothing.
    if (mo.size() < 28 || ReadLe32(mo, 0) != 0x950412DE)
        return;
    // The header gives the string count at byte 8 and the translation table's offset at byte 16.
    const uint32_t count = ReadLe32(mo, 8);
    const uint32_t table = ReadLe32(mo, 16);
    // Entry i is 8 bytes at table + 8i, length then offset; the loop stops at the first entry that
    // would run past the data.
    for (uint32_t i = 1; i < count && table + 8 * size_t(i) + 8 <= mo.size(); i++)
        {
        const uint32_t length = ReadLe32(mo, table + 8 * size_t(i));
        const uint32_t offset = ReadLe32(mo, table + 8 * size_t(i) + 4);
        // Empty strings and ones reaching past the data are skipped; the end is summed in size_t,
        // not in 32 bits.
        if (size_t(offset) + length <= mo.size() && length > 0)
            names.emplace_back(mo, offset, length);
        }
    }

const std::vector<std::string>& Names()
    {
    // Files are read once, on the first call, and the list is shared by every benchmark.
    static const std::vector<std::string> names = []
        {
        std::vector<std::string> out;
        AddJsonNames(ReadFile("/usr/share/iso-codes/json/iso_3166-2.json"), out);
        for (const char* language : { "ru", "el", "ar", "hi", "ja", "zh_CN", "de", "fr" })
            {
            const std::string path = std::string("/usr/share/locale/") + language + "/LC_MESSAGES/iso_3166-1.mo";
            AddCatalogueTranslations(ReadFile(path.c_str()), out);
            }
        // Below 100 names the built-in list replaces what was read instead of being added to it.
        if (out.size() < 100)
            out = { "Baden-Württemberg", "Île-de-France", "Provence-Alpes-Côte d'Azur", "Kraków", "Łódź",
                    "Москва", "Санкт-Петербург", "Αθήνα", "Θεσσαλονίκη", "القاهرة", "الإسكندرية", "मुंबई",
                    "東京都", "北海道", "上海市", "São Paulo", "Zürich", "Ciudad Autónoma de Buenos Aires",
                    "Nīmrōz", "St. John's", "Rue de l'Église", "Hauptstraße", "Niederösterreich" };
        return out;
        }();
    return names;
    }

size_t TotalBytes()
    {
    size_t bytes = 0;
    for (const std::string& name : Names())
        bytes += name.size();
    return bytes;
    }

// A textbook decoder of well-formed UTF-8 into UTF-16.
size_t DecodeUtf8(const std::string& in, std::u16string& out)
    {
    // A UTF-8 sequence never gives more UTF-16 units than it has bytes (four bytes give two), so
    // the input size is enough room; the rest is cut off at the end.
    out.resize(in.size());
    size_t n = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(in.data());
    const auto* end = p + in.size();
    while (p < end)
        {
        uint32_t c = *p++;
        // The lead byte's range picks the length, checked against the bytes left; bytes below
        // 0xC0, ASCII among them, pass through unchanged.
        if (c >= 0xF0 && end - p >= 3)
            {
            c = ((c & 0x07) << 18) | ((p[0] & 0x3F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            p += 3;
            }
        else if (c >= 0xE0 && end - p >= 2)
            {
            c = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
            p += 2;
            }
        else if (c >= 0xC0 && end - p >= 1)
            {
            c = ((c & 0x1F) << 6) | (p[0] & 0x3F);
            p += 1;
            }
        if (c >= 0x10000)
            {
            // Code points from 0x10000 up become a surrogate pair: 0xD7C0 is 0xD800 less 0x10000
            // >> 10, so U+1F600 gives 0xD7C0 + 0x7D = 0xD83D, then 0xDC00 + 0x200 = 0xDE00.
            out[n++] = char16_t(0xD7C0 + (c >> 10));
            out[n++] = char16_t(0xDC00 + (c & 0x3FF));
            }
        else
            out[n++] = char16_t(c);
        }
    out.resize(n);
    return n;
    }

void BM_StringSetUtf8(benchmark::State& state)
    {
    // One String is reused and Set for every name, whereas BM_StringFromUtf8 constructs a new one
    // each time.
    String text;
    for (auto _ : state)
        for (const std::string& name : Names())
            {
            text.Set(name.data(), unsigned(name.size()));
            benchmark::DoNotOptimize(text.Data());
            }
    // Each pass counts the bytes of all names, so the rate is UTF-8 input per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TotalBytes()));
    }
HALVORINE_BENCHMARK(BM_StringSetUtf8);

void BM_StringFromUtf8(benchmark::State& state)
    {
    for (auto _ : state)
        for (const std::string& name : Names())
            {
            String text(name.data(), unsigned(name.size()));
            benchmark::DoNotOptimize(text.Data());
            }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TotalBytes()));
    }
HALVORINE_BENCHMARK(BM_StringFromUtf8);

void BM_ReferenceUtf8Decode(benchmark::State& state)
    {
    std::u16string text;
    text.reserve(256);
    for (auto _ : state)
        for (const std::string& name : Names())
            {
            DecodeUtf8(name, text);
            benchmark::DoNotOptimize(text.data());
            }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TotalBytes()));
    }
HALVORINE_BENCHMARK(BM_ReferenceUtf8Decode);

/*
Comparison pairs: each name against a variant that differs after the first few characters, so
that folding has the whole rest of the name to do. The case variant has its letters after the
first two in upper case; the loose variant also drops its spaces, hyphens and apostrophes.
*/
struct Pairs
    {
    // Parallel vectors: entry i of each belongs to the i-th name, and the compare and find loops
    // index them all by that i.
    std::vector<String> names;
    std::vector<String> copies;
    std::vector<String> upper;
    std::vector<String> loose;
    // UTF-16 copies for the plain loops, which work on std::u16string.
    std::vector<std::u16string> names16;
    std::vector<std::u16string> copies16;
    std::vector<std::u16string> upper16;
    // For Find: the second half of each name, as is and in upper case.
    std::vector<String> tails;
    std::vector<String> upperTails;
    std::vector<std::u16string> tails16;
    };

String UpperCase(const MString& text, unsigned from)
    {
    // The whole text is upper-cased, then the first from units come from the original: "Kraków"
    // with from 2 gives "KrAKÓW".
    String out(text);
    out.SetCase(LetterCase::KUpper);
    // std::min keeps a text shorter than from whole, with nothing appended.
    String head(text.Data(), std::min(from, text.Length()));
    if (from < out.Length())
        head.Append(out.Data() + from, out.Length() - from);
    return head;
    }

const Pairs& ThePairs()
    {
    static const Pairs pairs = []
        {
        Pairs p;
        for (const std::string& name : Names())
            {
            const String text(name);
            const String upper = UpperCase(text, 2);
            String loose;
            // The first two units are always kept: "St. John's" has upper form "St. JOHN'S" and
            // loose form "St.JOHNS".
            for (unsigned i = 0; i < upper.Length(); i++)
                if (i < 2 || (upper[i] != ' ' && upper[i] != '-' && upper[i] != '\''))
                    loose.Append(upper.Data() + i, 1);
            // The tail starts at half the length, rounded down, and runs to the end: a 7-unit name
            // gives units 3 to 6.
            const Text tail = text.Substring(text.Length() / 2, text.Length() - text.Length() / 2);
            p.names.push_back(text);
            // copies is a second String equal to the name, so the exact compare sets two separate
            // strings side by side, not one against itself.
            p.copies.push_back(text);
            p.upper.push_back(upper);
            p.loose.push_back(loose);
            p.names16.push_back(text.CreateUtf16String());
            p.copies16.push_back(text.CreateUtf16String());
            p.upper16.push_back(upper.CreateUtf16String());
            p.tails.push_back(String(tail));
            p.upperTails.push_back(UpperCase(tail, 0));
            p.tails16.push_back(String(tail).CreateUtf16String());
            }
        return p;
        }();
    return pairs;
    }

void CompareAll(benchmark::State& state, const std::vector<String>& others, StringMatchMethod method)
    {
    const Pairs& p = ThePairs();
    for (auto _ : state)
        for (size_t i = 0; i < p.names.size(); i++)
            benchmark::DoNotOptimize(p.names[i].Compare(others[i], method));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.names.size()));
    }

void BM_CompareExact(benchmark::State& state) { CompareAll(state, ThePairs().copies, StringMatchMethod::Exact); }
HALVORINE_BENCHMARK(BM_CompareExact);

void BM_ReferenceExactCompare(benchmark::State& state)
    {
    const Pairs& p = ThePairs();
    for (auto _ : state)
        for (size_t i = 0; i < p.names16.size(); i++)
            benchmark::DoNotOptimize(p.names16[i].compare(p.copies16[i]));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.names16.size()));
    }
HALVORINE_BENCHMARK(BM_ReferenceExactCompare);

void BM_CompareFoldCase(benchmark::State& state) { CompareAll(state, ThePairs().upper, StringMatchMethod::FoldCase); }
HALVORINE_BENCHMARK(BM_CompareFoldCase);

// Folds ASCII letters only: the least any case-insensitive comparison must do.
void BM_ReferenceAsciiFoldCompare(benchmark::State& state)
    {
    const Pairs& p = ThePairs();
    // Only A to Z are lowered, by adding 32; accented and non-Latin letters are compared as they
    // are.
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (auto _ : state)
        for (size_t i = 0; i < p.names16.size(); i++)
            {
            const std::u16string& a = p.names16[i];
            const std::u16string& b = p.upper16[i];
            const size_t n = std::min(a.size(), b.size());
            // The length difference gives -1 or 1 when one string is a prefix of the other; a
            // differing unit replaces it with -2 or 2 and ends the loop.
            int result = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
            for (size_t k = 0; k < n; k++)
                {
                const char16_t x = lower(a[k]);
                const char16_t y = lower(b[k]);
                if (x != y)
                    {
                    result = x < y ? -2 : 2;
                    break;
                    }
                }
            benchmark::DoNotOptimize(result);
            }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.names16.size()));
    }
HALVORINE_BENCHMARK(BM_ReferenceAsciiFoldCompare);

void BM_CompareLoose(benchmark::State& state) { CompareAll(state, ThePairs().loose, StringMatchMethod::Loose); }
HALVORINE_BENCHMARK(BM_CompareLoose);

// Fuzzy uses the same loose pairs as Loose, so both times are for the same inputs.
void BM_CompareFuzzy(benchmark::State& state) { CompareAll(state, ThePairs().loose, StringMatchMethod::Fuzzy); }
HALVORINE_BENCHMARK(BM_CompareFuzzy);

void FindAll(benchmark::State& state, const std::vector<String>& patterns, StringMatchMethod method)
    {
    const Pairs& p = ThePairs();
    for (auto _ : state)
        for (size_t i = 0; i < p.names.size(); i++)
            benchmark::DoNotOptimize(p.names[i].Find(patterns[i], method));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.names.size()));
    }

// Each tail starts at half its name's length, so every exact search has a match to find.
void BM_FindExact(benchmark::State& state) { FindAll(state, ThePairs().tails, StringMatchMethod::Exact); }
HALVORINE_BENCHMARK(BM_FindExact);

void BM_ReferenceStringViewFind(benchmark::State& state)
    {
    const Pairs& p = ThePairs();
    for (auto _ : state)
        for (size_t i = 0; i < p.names16.size(); i++)
            benchmark::DoNotOptimize(std::u16string_view(p.names16[i]).find(p.tails16[i]));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.names16.size()));
    }
HALVORINE_BENCHMARK(BM_ReferenceStringViewFind);

void BM_FindFoldCase(benchmark::State& state) { FindAll(state, ThePairs().upperTails, StringMatchMethod::FoldCase); }
HALVORINE_BENCHMARK(BM_FindFoldCase);

// Loose searches the upper-case tails, which keep their spaces, hyphens and apostrophes, unlike
// the loose variants used for comparing.
void BM_FindLoose(benchmark::State& state) { FindAll(state, ThePairs().upperTails, StringMatchMethod::Loose); }
HALVORINE_BENCHMARK(BM_FindLoose);

} // namespace
