#include "core/bidi.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/result.h"
#include "core/string.h"
#include "support/run_tool.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

constexpr char16_t KLre = 0x202A, KRle = 0x202B, KPdf = 0x202C, KLro = 0x202D, KRlo = 0x202E;
constexpr char16_t KZwsp = 0x200B;

std::u16string U16(const std::string& utf8) { return String(utf8).CreateUtf16String(); }
std::string U8(const std::u16string& units) { return String(units.data(), unsigned(units.size())).CreateUtf8String(); }

std::string Hex(const std::u16string& units)
    {
    std::string out;
    char buffer[8];
    for (char16_t u : units)
        {
        std::snprintf(buffer, sizeof buffer, "%04X ", unsigned(u));
        out += buffer;
        }
    return out;
    }

/** Orders through the engine; indexes, if given, start as 0, 1, 2 ... and come back permuted. */
std::u16string Order(std::u16string text, BidiParDir dir, BidiEngine* engine = nullptr, bool newParagraph = true,
                     std::vector<int>* indexes = nullptr)
    {
    BidiEngine local;
    if (!engine)
        engine = &local;
    std::vector<int> ids(text.size());
    for (size_t i = 0; i < ids.size(); i++)
        ids[i] = int(i);
    unsigned newLength = 0;
    engine->Order(reinterpret_cast<uint16_t*>(text.data()), unsigned(text.size()), newLength, dir, newParagraph, ids.data());
    text.resize(newLength);
    ids.resize(newLength);
    if (indexes)
        *indexes = ids;
    return text;
    }

std::string OrderUtf8(const std::string& text, BidiParDir dir) { return U8(Order(U16(text), dir)); }

std::u16string ShapeVisual(std::u16string visual)
    {
    int ligatures = BidiEngine::ShapeArabic(reinterpret_cast<uint16_t*>(visual.data()), unsigned(visual.size()));
    std::u16string out;
    for (char16_t u : visual)
        if (u != 0xFFFF)
            out += u;
    EXPECT_EQ(out.size() + size_t(ligatures), visual.size());
    return out;
    }

/** What fribidi prints for each line with the options, one call for all of them. */
std::vector<std::string> Fribidi(const std::vector<std::string>& lines, const std::string& options)
    {
    std::string all;
    for (const auto& line : lines)
        all += line + "\n";
    const TemporaryFile file(all);
    std::vector<std::string> out;
    if (file.Ok())
        {
        const std::string text = RunCommand("fribidi --nopad --nobreak --charset UTF-8 " + options + " " + file.Path());
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            out.push_back(text.substr(start, end - start));
        }
    return out;
    }

bool HaveFribidi() { return access("/usr/bin/fribidi", X_OK) == 0; }

struct DirectionMode
    {
    BidiParDir dir;
    const char* option;
    };

const DirectionMode KModes[] =
    {
    { BidiParDir::KAutoLeftToRight, "--wltr" },
    { BidiParDir::KAutoRightToLeft, "--wrtl" },
    { BidiParDir::KLeftToRight, "--ltr" },
    { BidiParDir::KRightToLeft, "--rtl" },
    };

/** The letters of the shaping table. */
const std::pair<int, int> KShapedLetters[] =
    {
    { 0x0622, 0x063A }, { 0x0640, 0x064A }, { 0x0671, 0x0671 }, { 0x0679, 0x067B }, { 0x067E, 0x0680 },
    { 0x0683, 0x0684 }, { 0x0686, 0x0688 }, { 0x068C, 0x068E }, { 0x0691, 0x0691 }, { 0x0698, 0x0698 },
    { 0x06A4, 0x06A4 }, { 0x06A6, 0x06A6 }, { 0x06A9, 0x06A9 }, { 0x06AD, 0x06AD }, { 0x06AF, 0x06AF },
    { 0x06B1, 0x06B1 }, { 0x06B3, 0x06B3 }, { 0x06BA, 0x06BB }, { 0x06BE, 0x06BE }, { 0x06C0, 0x06C1 },
    { 0x06C5, 0x06C9 }, { 0x06CB, 0x06CC }, { 0x06D0, 0x06D0 }, { 0x06D2, 0x06D3 },
    };

/**
fribidi writes an isolated letter as its isolated presentation form; the engine keeps the letter.
The map from the one to the other, as fribidi gives it.
*/
const std::map<char16_t, char16_t>& IsolatedForms()
    {
    static const std::map<char16_t, char16_t> forms = []
        {
        std::vector<std::string> lines;
        std::vector<char16_t> letters;
        for (const auto& [first, last] : KShapedLetters)
            for (int c = first; c <= last; c++)
                {
                letters.push_back(char16_t(c));
                lines.push_back(U8(std::u16string(1, char16_t(c))));
                }
        std::map<char16_t, char16_t> map;
        std::vector<std::string> shaped = Fribidi(lines, "--clean --rtl");
        for (size_t i = 0; i < shaped.size() && i < letters.size(); i++)
            {
            std::u16string form = U16(shaped[i]);
            if (form.size() == 1)
                map[form[0]] = letters[i];
            }
        return map;
        }();
    return forms;
    }

/**
fribidi always moves the marks of a right-to-left character behind it (the optional rule L3 of
the algorithm); the engine leaves them where the reordering put them, in front. Does to the
engine's output what fribidi does, with the levels that fribidi found: each mark at an odd level
and the units before it at the same level up to its base (marks, explicit codes and BN) are turned
round.
*/
std::u16string MarksBehindTheirBase(const std::u16string& logical, const std::u16string& visual, const std::vector<int>& indexes,
                                    const std::vector<int>& levels)
    {
    if (levels.size() != logical.size())
        return u"(levels do not match the text)";
    // fribidi leaves a lam-alef ligature where the alef was, the engine where the lam was.
    std::vector<int> visualOf(logical.size(), -1);
    for (size_t p = 0; p < indexes.size(); p++)
        {
        size_t index = size_t(indexes[p]);
        if (visual[p] >= 0xFEF5 && visual[p] <= 0xFEFC && index + 1 < logical.size())
            index++;
        visualOf[index] = int(p);
        }
    auto bidiClass = [&](int i) { return Char(logical[size_t(i)]).BidiType(); };
    const uint32_t skipped = uint32_t(BidiClass::NSM) | uint32_t(BidiClass::BN) | uint32_t(BidiClass::LRE) |
                             uint32_t(BidiClass::RLE) | uint32_t(BidiClass::LRO) | uint32_t(BidiClass::RLO) |
                             uint32_t(BidiClass::PDF);
    std::u16string out = visual;
    for (int i = int(logical.size()) - 1; i >= 0; i--)
        {
        if (!(levels[size_t(i)] & 1) || bidiClass(i) != BidiClass::NSM)
            continue;
        const int end = i;
        const int level = levels[size_t(i)];
        for (i--; i >= 0 && (uint32_t(bidiClass(i)) & skipped) && levels[size_t(i)] == level; i--)
            ;
        if (i < 0 || levels[size_t(i)] != level)
            i++;
        std::vector<int> positions;
        for (int k = i; k <= end; k++)
            if (visualOf[size_t(k)] >= 0)
                positions.push_back(visualOf[size_t(k)]);
        std::sort(positions.begin(), positions.end());
        for (size_t k = 0; k < positions.size(); k++)
            out[size_t(positions[k])] = visual[size_t(positions[positions.size() - 1 - k])];
        }
    return out;
    }

/** Compares the engine with fribidi over lines, in the modes given; reports every difference. */
void ExpectSameAsFribidi(const std::vector<std::string>& lines, bool autoModes)
    {
    ASSERT_TRUE(HaveFribidi()) << "fribidi (libfribidi-bin) is needed";
    const auto& isolated = IsolatedForms();
    ASSERT_FALSE(isolated.empty());
    for (const auto& mode : KModes)
        {
        if (!autoModes && (mode.dir == BidiParDir::KAutoLeftToRight || mode.dir == BidiParDir::KAutoRightToLeft))
            continue;
        std::vector<std::string> expected = Fribidi(lines, std::string("--clean ") + mode.option);
        std::vector<std::string> levelLines = Fribidi(lines, std::string("--levels --novisual ") + mode.option);
        ASSERT_EQ(expected.size(), lines.size()) << mode.option;
        ASSERT_EQ(levelLines.size(), lines.size()) << mode.option;
        int failures = 0;
        for (size_t i = 0; i < lines.size() && failures < 10; i++)
            {
            const std::u16string logical = U16(lines[i]);
            std::vector<int> indexes;
            std::vector<int> levels;
            std::istringstream levelStream(levelLines[i]);
            for (int level; levelStream >> level; )
                levels.push_back(level);
            const std::u16string ours = MarksBehindTheirBase(logical, Order(logical, mode.dir, nullptr, true, &indexes), indexes, levels);
            std::u16string theirs = U16(expected[i]);
            for (char16_t& u : theirs)
                if (auto it = isolated.find(u); it != isolated.end())
                    u = it->second;
            if (ours != theirs)
                {
                ADD_FAILURE() << mode.option << " on " << Hex(logical) << "\n  fribidi: " << Hex(theirs)
                              << "\n  ours:    " << Hex(ours);
                failures++;
                }
            }
        }
    }

} // namespace

TEST(BidiEngine, OrdersLatinHebrewArabicAndNumbers)
    {
    struct Case { const char* in; BidiParDir dir; const char* want; };
    const Case cases[] =
        {
        { "abc אבג xyz", BidiParDir::KAutoLeftToRight, "abc גבא xyz" },
        { "אבג", BidiParDir::KAutoLeftToRight, "גבא" },
        { "אבג דהו", BidiParDir::KLeftToRight, "והד גבא" },
        // The comma and space between Hebrew words resolve to R: the phrase turns as a whole.
        { "abc אבג, דהו xyz", BidiParDir::KAutoLeftToRight, "abc והד ,גבא xyz" },
        // Brackets in a right-to-left paragraph are at an odd level and mirrored.
        { "(א)", BidiParDir::KRightToLeft, "(א)" },
        { "a<b", BidiParDir::KRightToLeft, "a<b" },
        { "א<ב", BidiParDir::KAutoLeftToRight, "ב>א" },
        // Digits after an Arabic letter are Arabic numbers and keep their order.
        { "بيت 123", BidiParDir::KAutoLeftToRight, "123 ﺖﻴﺑ" },
        { "א 12.5%", BidiParDir::KAutoLeftToRight, "12.5% א" },
        { "abc 123 אבג", BidiParDir::KRightToLeft, "גבא abc 123" },
        // W4 sees the terminator before W5 turns it into a number: the plus sign stays neutral.
        { "1$+2", BidiParDir::KRightToLeft, "2+1$" },
        { "1+2", BidiParDir::KRightToLeft, "1+2" },
        // Explicit codes are removed; overrides turn what they cover.
        { "\u202Eabc\u202C", BidiParDir::KLeftToRight, "cba" },
        { "x \u202Eabc\u202C y", BidiParDir::KLeftToRight, "x cba y" },
        { "\u202Dאבג\u202C", BidiParDir::KRightToLeft, "אבג" },
        { "\u202Bab cd\u202C ef", BidiParDir::KLeftToRight, "ab cd ef" },
        { "\u202Bab !\u202C ef", BidiParDir::KLeftToRight, "! ab ef" },
        { "\u202B\u202A", BidiParDir::KAutoLeftToRight, "" },
        { "", BidiParDir::KAutoLeftToRight, "" },
        { "!?", BidiParDir::KRightToLeft, "?!" },
        };
    for (const auto& c : cases)
        EXPECT_EQ(OrderUtf8(c.in, c.dir), c.want) << c.in << " dir " << int(c.dir);
    }

TEST(BidiEngine, SetsTheParagraphLevel)
    {
    struct Case { const char* in; BidiParDir dir; int level; };
    const Case cases[] =
        {
        { "אבג", BidiParDir::KAutoLeftToRight, 1 },
        { "abc", BidiParDir::KAutoRightToLeft, 0 },
        { "123", BidiParDir::KAutoLeftToRight, 0 },
        { "123", BidiParDir::KAutoRightToLeft, 1 },
        { "abc", BidiParDir::KRightToLeft, 1 },
        { "אבג", BidiParDir::KLeftToRight, 0 },
        { "1 אבג abc", BidiParDir::KAutoLeftToRight, 1 },
        { "\u202Babc", BidiParDir::KAutoLeftToRight, 1 },
        };
    for (const auto& c : cases)
        {
        BidiEngine engine;
        Order(U16(c.in), c.dir, &engine);
        EXPECT_EQ(engine.ParagraphLevel(), c.level) << c.in;
        }
    }

TEST(BidiEngine, RemovesBoundaryNeutralsWithTheirIndexes)
    {
    std::vector<int> indexes;
    std::u16string text = u"\u05D0\u05D1\u200B\u05D2";
    std::u16string visual = Order(text, BidiParDir::KAutoLeftToRight, nullptr, true, &indexes);
    EXPECT_EQ(visual, u"\u05D2\u05D1\u05D0");
    EXPECT_EQ(indexes, (std::vector<int> { 3, 1, 0 }));

    text = u"ab\u202B\u05D0\u200D\u05D1 12\u202Ccd";
    visual = Order(text, BidiParDir::KAutoLeftToRight, nullptr, true, &indexes);
    ASSERT_EQ(visual.size(), indexes.size());
    EXPECT_EQ(visual, u"ab12 \u05D1\u05D0cd");
    for (size_t i = 0; i < visual.size(); i++)
        EXPECT_EQ(visual[i], text[size_t(indexes[i])]) << i;
    }

TEST(BidiEngine, CarriesEmbeddingsFromLineToLine)
    {
    // The first line opens a right-to-left embedding that the second line continues.
    BidiEngine engine;
    EXPECT_EQ(Order(u"abc \u202Bdef", BidiParDir::KLeftToRight, &engine), u"abc def");
    EXPECT_EQ(engine.Depth(), 1);
    EXPECT_EQ(Order(u"1 2", BidiParDir::KLeftToRight, &engine, false), u"2 1");
    EXPECT_EQ(Order(u"\u202C1 2", BidiParDir::KLeftToRight, &engine, false), u"1 2");
    EXPECT_EQ(engine.Depth(), 0);
    // An embedding code alone on a line still opens its embedding.
    EXPECT_EQ(Order(u"\u202B", BidiParDir::KLeftToRight, &engine, true), u"");
    EXPECT_EQ(engine.Depth(), 1);
    // A new paragraph starts afresh.
    EXPECT_EQ(Order(u"gh 12", BidiParDir::KLeftToRight, &engine, true), u"gh 12");
    EXPECT_EQ(engine.Depth(), 0);

    // A forced left-to-right paragraph whose first line is one Hebrew word stays left to right.
    EXPECT_EQ(Order(u"\u05D0\u05D1", BidiParDir::KLeftToRight, &engine, true), u"\u05D1\u05D0");
    EXPECT_EQ(engine.ParagraphLevel(), 0);
    EXPECT_EQ(Order(u"ab \u05D0\u05D1", BidiParDir::KLeftToRight, &engine, false), u"ab \u05D1\u05D0");
    }

TEST(BidiEngine, CapsEmbeddingsAtLevel61)
    {
    BidiEngine engine;
    for (int i = 0; i < 40; i++)
        engine.Push(true, BidiOverride::KNone);
    EXPECT_EQ(engine.Depth(), 31);   // levels 1, 3 ... 61
    engine.Push(false, BidiOverride::KNone);
    EXPECT_EQ(engine.Depth(), 31);

    BidiEngine even;
    for (int i = 0; i < 40; i++)
        even.Push(false, BidiOverride::KLeftToRight);
    EXPECT_EQ(even.Depth(), 30);     // levels 2, 4 ... 60
    even.Push(true, BidiOverride::KNone);
    EXPECT_EQ(even.Depth(), 31);

    // Codes beyond the limit are removed all the same; unmatched PDFs are ignored.
    std::u16string text(100, KRle);
    text += u"ab \u05D0";
    text += std::u16string(150, KPdf);
    text += u" cd";
    std::u16string visual = Order(text, BidiParDir::KLeftToRight);
    EXPECT_EQ(visual, u"\u05D0 ab cd");
    }

TEST(BidiEngine, KeepsSurrogatePairsUnderOverrides)
    {
    std::vector<int> indexes;
    std::u16string visual = Order(u"\u202Ea\U0001F600b\u202C", BidiParDir::KLeftToRight, nullptr, true, &indexes);
    EXPECT_EQ(visual, u"b\U0001F600a");
    EXPECT_EQ(indexes, (std::vector<int> { 4, 2, 3, 1 }));
    }

TEST(BidiEngine, SpillsManyRunsToTheHeap)
    {
    std::u16string text;
    std::u16string want;
    for (int i = 0; i < 50; i++)
        {
        text += u"ab \u05D0\u05D1 ";
        want += u"ab \u05D1\u05D0 ";
        }
    text += u"z";
    want += u"z";
    EXPECT_EQ(Order(text, BidiParDir::KLeftToRight), want);
    }

TEST(BidiEngine, MatchesFribidiOnChosenTexts)
    {
    // Paragraph direction from the text only where no explicit code comes first: here those
    // codes count as strong, as they did for the algorithm of Unicode 5.
    const std::vector<std::string> lines =
        {
        "abc אבג xyz", "אבג, דהו", "abc אבג, דהו xyz", "א 12.5% ב", "ب 12.5% ج", "عربي ١٢٣ abc",
        "a 1/2 b", "א 1/2 ב", "ب 1/2 ج", "א 1:2 ב", "ب ١,٢ ج", "א $12 ב", "א 12$ ב", "א 1$+2",
        "א -12 ב", "א +1 ב", "א #1 ב", "abc! אבג!", "<abc> «אבג»", "1 2 3 א", "א 1 2 3",
        "بِسْمِ اللَّهِ", "الله", "لا إله", "مرحبا بالعالم", "ـبـ", "شكرا جزيلا",
        "זה 2 ב-3 abc", "a\u200Bb א\u200Bב", "x\u0300y א\u05B0ב",
        };
    ExpectSameAsFribidi(lines, true);

    const std::vector<std::string> explicitLines =
        {
        "\u202Babc def\u202C ghi", "\u202Aאבג דהו\u202C וזח", "\u202Eabc\u202C", "\u202Dאבג\u202C",
        "a \u202B1 2\u202C b", "א \u202A1 2\u202C ב", "\u202Bא \u202Aabc\u202C ב\u202C",
        "\u202E\u202Aab\u202C cd\u202C", "ab\u202E12 ب\u202Ccd", "\u202Dبيت\u202C",
        };
    ExpectSameAsFribidi(explicitLines, false);
    }

TEST(BidiEngine, MatchesFribidiOnRandomTexts)
    {
    // Characters whose classes are those of Unicode 5.1 still, and no bracket pairs or isolates,
    // where the newer algorithm of fribidi gives other results.
    const std::vector<std::u16string> pool =
        {
        u"a", u"b", u"c",                                   // L
        u"\u05D0", u"\u05D1", u"\u05D2",                    // R
        u"\u0628", u"\u0644", u"\u0627", u"\u0645", u"\u062F", u"\u0647",   // AL
        u"1", u"2", u"\u0661", u"\u0662",                   // EN, AN
        u"+", u"-", u"$", u"%", u"#", u",", u".", u":", u"/",   // ES, ET, CS
        u"\u064E", u"\u0650",                               // NSM
        u" ", u" ", u" ", u"!", u"\"", u"&", u"*", u"?", u"<", u">", u"\u00AB", u"\u00BB",   // WS, ON
        u"\u202A", u"\u202B", u"\u202C", u"\u202D", u"\u202E", u"\u202C", u"\u200B",   // explicit, BN
        };
    std::mt19937 random(20240611);
    std::vector<std::string> plain;
    std::vector<std::string> withCodes;
    while (plain.size() < 3000 || withCodes.size() < 3000)
        {
        std::u16string text;
        const int length = 1 + int(random() % 16);
        for (int i = 0; i < length; i++)
            text += pool[random() % pool.size()];
        // What is left after the explicit codes and BN must not end in white space (trailing
        // white space is not reset to the paragraph level here), and a lam-alef pair must be
        // adjacent (fribidi makes no ligature across marks or codes).
        std::u16string visible;
        bool codes = false;
        for (char16_t u : text)
            if ((u >= KLre && u <= KRlo) || u == KZwsp)
                codes = true;
            else
                visible += u;
        if (visible.empty() || visible.back() == u' ')
            continue;
        bool split = false;
        for (size_t i = 0; i + 1 < text.size(); i++)
            if (text[i] == 0x0644 && text[i + 1] != 0x0627)
                {
                size_t j = i + 1;
                while (j < text.size() && (text[j] == 0x064E || text[j] == 0x0650 || (text[j] >= KZwsp && text[j] <= KRlo)))
                    j++;
                split |= j > i + 1 && j < text.size() && text[j] == 0x0627;
                }
        // Under a left-to-right override the engine shapes the letters as they stand, so that alef,
        // lam in logical order looks like a ligature to it; fribidi makes none.
        if (split || (text.find(KLro) != std::u16string::npos && text.find(u"\u0627\u0644") != std::u16string::npos))
            continue;
        if (codes && withCodes.size() < 3000)
            withCodes.push_back(U8(text));
        else if (!codes && plain.size() < 3000)
            plain.push_back(U8(text));
        }
    ExpectSameAsFribidi(plain, true);
    ExpectSameAsFribidi(withCodes, false);
    }

TEST(BidiEngine, IndexesFollowTheUnits)
    {
    // Random texts without Arabic: every unit left is the unit its index names, or its mirror.
    const std::u16string pool = u"ab\u05D0\u05D112\u0661+$,\u0300 !<(\u202A\u202B\u202C\u202D\u202E\u200B";
    std::mt19937 random(7);
    for (int n = 0; n < 2000; n++)
        {
        std::u16string text;
        const int length = int(random() % 40);
        for (int i = 0; i < length; i++)
            text += pool[random() % pool.size()];
        std::vector<int> indexes;
        const BidiParDir dir = BidiParDir(random() % 4);
        std::u16string visual = Order(text, dir, nullptr, true, &indexes);
        ASSERT_EQ(visual.size(), indexes.size());
        std::vector<bool> seen(text.size());
        for (size_t i = 0; i < visual.size(); i++)
            {
            const int index = indexes[i];
            ASSERT_TRUE(index >= 0 && size_t(index) < text.size() && !seen[size_t(index)]) << Hex(text);
            seen[size_t(index)] = true;
            const char16_t from = text[size_t(index)];
            EXPECT_TRUE(visual[i] == from || visual[i] == char16_t(Char(from).Mirrored())) << Hex(text);
            }
        }
    }

TEST(BidiEngine, ShapesEachJoiningPosition)
    {
    // Visual order: the logically next letter stands at the lower address. Forms from the
    // Unicode charts: isolated, final, initial, medial.
    struct Case { char16_t letter; char16_t isolated, final, initial, medial; };
    const Case cases[] =
        {
        { 0x0628, 0x0628, 0xFE90, 0xFE91, 0xFE92 },   // beh
        { 0x062C, 0x062C, 0xFE9E, 0xFE9F, 0xFEA0 },   // jeem
        { 0x0639, 0x0639, 0xFECA, 0xFECB, 0xFECC },   // ain
        { 0x0647, 0x0647, 0xFEEA, 0xFEEB, 0xFEEC },   // heh
        { 0x064A, 0x064A, 0xFEF2, 0xFEF3, 0xFEF4 },   // yeh
        { 0x067E, 0x067E, 0xFB57, 0xFB58, 0xFB59 },   // peh
        { 0x06A9, 0x06A9, 0xFB8F, 0xFB90, 0xFB91 },   // keheh
        { 0x06AF, 0x06AF, 0xFB93, 0xFB94, 0xFB95 },   // gaf
        { 0x06CC, 0x06CC, 0xFBFD, 0xFBFE, 0xFBFF },   // farsi yeh
        { 0x0640, 0x0640, 0x0640, 0x0640, 0x0640 },   // tatweel
        // Letters that join only to the letter before them.
        { 0x0627, 0x0627, 0xFE8E, 0x0627, 0xFE8E },   // alef
        { 0x062F, 0x062F, 0xFEAA, 0x062F, 0xFEAA },   // dal
        { 0x0629, 0x0629, 0xFE94, 0x0629, 0xFE94 },   // teh marbuta
        { 0x0648, 0x0648, 0xFEEE, 0x0648, 0xFEEE },   // waw
        { 0x0649, 0x0649, 0xFEF0, 0x0649, 0xFEF0 },   // alef maksura: final form only
        { 0x06D2, 0x06D2, 0xFBAF, 0x06D2, 0xFBAF },   // yeh barree
        // Noon ghunna has no initial or medial form, so it does not join to the next letter.
        { 0x06BA, 0x06BA, 0xFB9F, 0x06BA, 0xFB9F },
        };
    const char16_t beh = 0x0628;
    for (const auto& c : cases)
        {
        const char16_t x = c.letter;
        EXPECT_EQ(ShapeVisual({ x }), std::u16string({ c.isolated })) << Hex({ x });
        EXPECT_EQ(ShapeVisual({ x, beh })[0], c.final) << Hex({ x });             // after beh
        EXPECT_EQ(ShapeVisual({ beh, x })[1], c.initial) << Hex({ x });           // before beh
        EXPECT_EQ(ShapeVisual({ beh, x, beh })[1], c.medial) << Hex({ x });
        }
    // Beh between beh letters is medial; alef after beh is final and ends the joining.
    EXPECT_EQ(ShapeVisual(u"\u0628\u0628\u0628"), u"\uFE90\uFE92\uFE91");
    EXPECT_EQ(ShapeVisual(u"\u0628\u0627\u0628"), u"\u0628\uFE8E\uFE91");
    // Harakat are transparent and keep their code; other characters break the joining.
    EXPECT_EQ(ShapeVisual(u"\u0628\u064E\u0628"), u"\uFE90\u064E\uFE91");
    EXPECT_EQ(ShapeVisual(u"\u0628 \u0628"), u"\u0628 \u0628");
    EXPECT_EQ(ShapeVisual(u"\u0628\u0670\u0628"), u"\u0628\u0670\u0628");
    EXPECT_EQ(ShapeVisual(u"abc\u05D0"), u"abc\u05D0");
    }

TEST(BidiEngine, MakesLamAlefLigatures)
    {
    struct Case { char16_t alef, isolated, final; };
    const Case cases[] =
        {
        { 0x0622, 0xFEF5, 0xFEF6 }, { 0x0623, 0xFEF7, 0xFEF8 }, { 0x0625, 0xFEF9, 0xFEFA }, { 0x0627, 0xFEFB, 0xFEFC },
        };
    for (const auto& c : cases)
        {
        // Logical lam, alef: in visual order the alef comes first.
        EXPECT_EQ(ShapeVisual({ c.alef, 0x0644 }), std::u16string({ c.isolated }));
        EXPECT_EQ(ShapeVisual({ c.alef, 0x0644, 0x0628 }), std::u16string({ c.final, 0xFE91 }));
        EXPECT_EQ(ShapeVisual({ 0x0628, c.alef, 0x0644 }), std::u16string({ 0x0628, c.isolated }));
        EXPECT_EQ(ShapeVisual({ c.alef, 0x064E, 0x0644 }), std::u16string({ 0x064E, c.isolated }));
        }
    // Alef, lam, lam: one ligature, the other lam initial.
    EXPECT_EQ(ShapeVisual(u"\u0627\u0644\u0644"), u"\uFEFC\uFEDF");
    // Alef, lam in logical order is no ligature, and alef does not join to the next letter.
    EXPECT_EQ(ShapeVisual(u"\u0644\u0627"), u"\u0644\u0627");

    // Through the whole algorithm: the length drops by one, the index array with it.
    std::vector<int> indexes;
    EXPECT_EQ(Order(u"\u0644\u0627", BidiParDir::KAutoLeftToRight, nullptr, true, &indexes), u"\uFEFB");
    EXPECT_EQ(indexes, std::vector<int> { 0 });
    EXPECT_EQ(Order(u"\u0628\u0644\u0627 ab", BidiParDir::KLeftToRight, nullptr, true, &indexes), u"\uFEFC\uFE91 ab");
    EXPECT_EQ(indexes, (std::vector<int> { 1, 0, 3, 4, 5 }));
    }

TEST(BidiEngine, ShapesLikeFribidi)
    {
    // Every letter of the shaping table in every position, and the forms written out above.
    std::vector<std::string> lines;
    for (const auto& [first, last] : KShapedLetters)
        for (int c = first; c <= last; c++)
            {
            // Alef maksura has only its final form here and noon ghunna joins only to the letter
            // before it, as their presentation forms allow; fribidi joins both on both sides.
            if (c == 0x0649 || c == 0x06BA)
                continue;
            const char16_t x = char16_t(c);
            const char16_t beh = 0x0628;
            for (const std::u16string& text : { std::u16string { x }, std::u16string { x, beh }, std::u16string { beh, x },
                                                std::u16string { beh, x, beh }, std::u16string { x, 0x064E, beh } })
                lines.push_back(U8(text));
            }
    // Lam-alef ligatures alone and between letters.
    for (char16_t alef : { 0x0622, 0x0623, 0x0625, 0x0627 })
        for (const std::u16string& text : { std::u16string { 0x0644, alef }, std::u16string { 0x0628, 0x0644, alef, 0x0628 },
                                            std::u16string { 0x0644, 0x0644, alef } })
            lines.push_back(U8(text));
    ExpectSameAsFribidi(lines, false);
    }

TEST(MStringShape, ShapesOnlyRightToLeftText)
    {
    String hebrew(u"\u05D0\u200B\u05D1 abc");
    hebrew.Shape(BidiParDir::KAutoLeftToRight, nullptr, true, false);
    EXPECT_EQ(hebrew.CreateUtf16String(), u"abc \u05D1\u05D0");

    // Without right-to-left characters the text is left alone: its U+200B stays.
    String latin(u"a\u200Bb (c)");
    latin.Shape(BidiParDir::KRightToLeft, nullptr, true, false);
    EXPECT_EQ(latin.CreateUtf16String(), u"a\u200Bb (c)");

    // An explicit right-to-left code is enough.
    String embedded(u"\u202Eabc\u202C");
    embedded.Shape(BidiParDir::KAutoLeftToRight, nullptr, true, false);
    EXPECT_EQ(embedded.CreateUtf16String(), u"cba");

    String arabic(u"\u0644\u0627");
    arabic.Shape(BidiParDir::KAutoLeftToRight, nullptr, true, false);
    EXPECT_EQ(arabic.CreateUtf16String(), u"\uFEFB");

    // A long text, on the heap, shrinks back into the inline buffer.
    std::u16string longText(20, u'x');
    longText += u"\u05D0" + std::u16string(20, u'\u200B');
    String spilled(longText.data(), unsigned(longText.size()));
    spilled.Shape(BidiParDir::KLeftToRight, nullptr, true, false);
    EXPECT_EQ(spilled.CreateUtf16String(), std::u16string(20, u'x') + u"\u05D0");

    // The caller's engine keeps the paragraph going.
    BidiEngine engine;
    String first(u"ab \u202Bcd");
    first.Shape(BidiParDir::KLeftToRight, &engine, true, false);
    EXPECT_EQ(first.CreateUtf16String(), u"ab cd");
    EXPECT_EQ(engine.Depth(), 1);
    }

TEST(MStringShape, KeepsInlineStyleCodes)
    {
    struct Case { const char16_t* in; BidiParDir dir; const char16_t* want; };
    const Case cases[] =
        {
        // The codes neither split the Hebrew word nor decide the paragraph direction.
        { u"\uF001\u05D0\u05D1\uF002\u05D2\u05D3", BidiParDir::KAutoLeftToRight, u"\uF002\u05D3\u05D2\uF001\u05D1\u05D0" },
        { u"ab \uF001\u05D0\u05D1", BidiParDir::KAutoLeftToRight, u"ab \uF001\u05D1\u05D0" },
        { u"\uF001ab \uF002\u05D0\u05D1\uF001 cd", BidiParDir::KLeftToRight, u"\uF001ab \uF002\u05D1\u05D0\uF001 cd" },
        // Before the first code the style is U+F3FF: no code is written for it.
        { u"\u05D0\uF001\u05D1 x", BidiParDir::KRightToLeft, u"\uF001x \u05D1\uF3FF\u05D0" },
        { u"\u05D0\u05D1 \uF005", BidiParDir::KLeftToRight, u"\u05D1\u05D0 " },
        };
    for (const auto& c : cases)
        {
        String text(c.in);
        text.Shape(c.dir, nullptr, true, true);
        EXPECT_EQ(text.CreateUtf16String(), std::u16string(c.want)) << Hex(c.in);
        }

    // Without the flag the codes are ordinary characters.
    String plain(u"\uF001\u05D0\u05D1");
    plain.Shape(BidiParDir::KAutoLeftToRight, nullptr, true, false);
    EXPECT_EQ(plain.CreateUtf16String(), u"\uF001\u05D1\u05D0");
    }

TEST(MStringShape, ThrowsForReadOnlyOrTooSmallStorage)
    {
    Text view(u"\u05D0\u05D1");
    try
        {
        view.Shape(BidiParDir::KAutoLeftToRight, nullptr, true, false);
        ADD_FAILURE() << "no exception";
        }
    catch (const Result& result)
        {
        EXPECT_EQ(uint32_t(result), KErrorTextUnmodifiable);
        }

    // The reordered text needs one code more than it had, and the buffer has no room for it.
    TextBuffer<5> buffer;
    buffer.Set(u"\u05D0\uF001\u05D1 \u05D2", 5);
    try
        {
        buffer.Shape(BidiParDir::KLeftToRight, nullptr, true, true);
        ADD_FAILURE() << "no exception";
        }
    catch (const Result& result)
        {
        EXPECT_EQ(uint32_t(result), KErrorTextTruncated);
        }
    EXPECT_EQ(buffer.CreateUtf16String(), u"\uF001\u05D2 \u05D1\uF3FF");
    }
