// The bidirectional algorithm of the Unicode 5 era (explicit embeddings and overrides, no
// isolates, no bracket pairs), worked on runs of units of one class rather than on single units,
// and Arabic shaping through the presentation forms.

#include "core/bidi.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>

#include "core/result.h"
#include "core/small_array.h"
#include "core/string.h"
#include "core/utf.h"

namespace HalvorineCore {

namespace {

constexpr uint32_t Mask(BidiClass c) { return uint32_t(c); }
template<class... Classes> constexpr uint32_t Mask(BidiClass c, Classes... others) { return uint32_t(c) | Mask(others...); }
inline bool IsIn(BidiClass c, uint32_t mask) { return (uint32_t(c) & mask) != 0; }

constexpr uint32_t KStrong = Mask(BidiClass::L, BidiClass::R, BidiClass::AL);
constexpr uint32_t KNeutral = Mask(BidiClass::B, BidiClass::S, BidiClass::WS, BidiClass::ON);
constexpr uint32_t KEmbeddingStart = Mask(BidiClass::LRE, BidiClass::LRO, BidiClass::RLE, BidiClass::RLO);

inline BidiClass ClassOf(uint16_t unit) { return Char(unit).BidiType(); }
inline BidiClass Direction(int level) { return level & 1 ? BidiClass::R : BidiClass::L; }

/** How a neutral sees its neighbour: numbers count as R. */
inline BidiClass AsStrong(BidiClass c) { return c == BidiClass::L ? BidiClass::L : BidiClass::R; }

/*
The contextual forms of U+0622 to U+06D3: initial, medial, final; 0 where the letter has none.
They are the characters of Arabic Presentation Forms-A and -B whose compatibility decompositions
are <initial>, <medial> and <final> of the letter, except that U+0649 keeps only its final form and
tatweel stands for itself. Four rows for lam-alef ligatures follow, indexed like KAlefs; the
isolated ligature is its final form minus 1.
*/
constexpr uint16_t KFirstShaped = 0x0622;
constexpr uint16_t KLastShaped = 0x06D3;
constexpr uint16_t KForms[][3] =
    {
    {      0,      0, 0xFE82 }, {      0,      0, 0xFE84 }, {      0,      0, 0xFE86 }, {      0,      0, 0xFE88 },   // U+0622
    { 0xFE8B, 0xFE8C, 0xFE8A }, {      0,      0, 0xFE8E }, { 0xFE91, 0xFE92, 0xFE90 }, {      0,      0, 0xFE94 },   // U+0626
    { 0xFE97, 0xFE98, 0xFE96 }, { 0xFE9B, 0xFE9C, 0xFE9A }, { 0xFE9F, 0xFEA0, 0xFE9E }, { 0xFEA3, 0xFEA4, 0xFEA2 },   // U+062A
    { 0xFEA7, 0xFEA8, 0xFEA6 }, {      0,      0, 0xFEAA }, {      0,      0, 0xFEAC }, {      0,      0, 0xFEAE },   // U+062E
    {      0,      0, 0xFEB0 }, { 0xFEB3, 0xFEB4, 0xFEB2 }, { 0xFEB7, 0xFEB8, 0xFEB6 }, { 0xFEBB, 0xFEBC, 0xFEBA },   // U+0632
    { 0xFEBF, 0xFEC0, 0xFEBE }, { 0xFEC3, 0xFEC4, 0xFEC2 }, { 0xFEC7, 0xFEC8, 0xFEC6 }, { 0xFECB, 0xFECC, 0xFECA },   // U+0636
    { 0xFECF, 0xFED0, 0xFECE }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+063A
    {      0,      0,      0 }, {      0,      0,      0 }, { 0x0640, 0x0640, 0x0640 }, { 0xFED3, 0xFED4, 0xFED2 },   // U+063E
    { 0xFED7, 0xFED8, 0xFED6 }, { 0xFEDB, 0xFEDC, 0xFEDA }, { 0xFEDF, 0xFEE0, 0xFEDE }, { 0xFEE3, 0xFEE4, 0xFEE2 },   // U+0642
    { 0xFEE7, 0xFEE8, 0xFEE6 }, { 0xFEEB, 0xFEEC, 0xFEEA }, {      0,      0, 0xFEEE }, {      0,      0, 0xFEF0 },   // U+0646
    { 0xFEF3, 0xFEF4, 0xFEF2 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+064A
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+064E
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+0652
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+0656
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+065A
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+065E
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+0662
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+0666
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+066A
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0, 0xFB51 },   // U+066E
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+0672
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, { 0xFB68, 0xFB69, 0xFB67 },   // U+0676
    { 0xFB60, 0xFB61, 0xFB5F }, { 0xFB54, 0xFB55, 0xFB53 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+067A
    { 0xFB58, 0xFB59, 0xFB57 }, { 0xFB64, 0xFB65, 0xFB63 }, { 0xFB5C, 0xFB5D, 0xFB5B }, {      0,      0,      0 },   // U+067E
    {      0,      0,      0 }, { 0xFB78, 0xFB79, 0xFB77 }, { 0xFB74, 0xFB75, 0xFB73 }, {      0,      0,      0 },   // U+0682
    { 0xFB7C, 0xFB7D, 0xFB7B }, { 0xFB80, 0xFB81, 0xFB7F }, {      0,      0, 0xFB89 }, {      0,      0,      0 },   // U+0686
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0, 0xFB85 }, {      0,      0, 0xFB83 },   // U+068A
    {      0,      0, 0xFB87 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0, 0xFB8D },   // U+068E
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+0692
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0, 0xFB8B }, {      0,      0,      0 },   // U+0696
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+069A
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+069E
    {      0,      0,      0 }, {      0,      0,      0 }, { 0xFB6C, 0xFB6D, 0xFB6B }, {      0,      0,      0 },   // U+06A2
    { 0xFB70, 0xFB71, 0xFB6F }, {      0,      0,      0 }, {      0,      0,      0 }, { 0xFB90, 0xFB91, 0xFB8F },   // U+06A6
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, { 0xFBD5, 0xFBD6, 0xFBD4 },   // U+06AA
    {      0,      0,      0 }, { 0xFB94, 0xFB95, 0xFB93 }, {      0,      0,      0 }, { 0xFB9C, 0xFB9D, 0xFB9B },   // U+06AE
    {      0,      0,      0 }, { 0xFB98, 0xFB99, 0xFB97 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+06B2
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+06B6
    {      0,      0, 0xFB9F }, { 0xFBA2, 0xFBA3, 0xFBA1 }, {      0,      0,      0 }, {      0,      0,      0 },   // U+06BA
    { 0xFBAC, 0xFBAD, 0xFBAB }, {      0,      0,      0 }, {      0,      0, 0xFBA5 }, { 0xFBA8, 0xFBA9, 0xFBA7 },   // U+06BE
    {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0,      0 }, {      0,      0, 0xFBE1 },   // U+06C2
    {      0,      0, 0xFBDA }, {      0,      0, 0xFBD8 }, {      0,      0, 0xFBDC }, {      0,      0, 0xFBE3 },   // U+06C6
    {      0,      0,      0 }, {      0,      0, 0xFBDF }, { 0xFBFE, 0xFBFF, 0xFBFD }, {      0,      0,      0 },   // U+06CA
    {      0,      0,      0 }, {      0,      0,      0 }, { 0xFBE6, 0xFBE7, 0xFBE5 }, {      0,      0,      0 },   // U+06CE
    {      0,      0, 0xFBAF }, {      0,      0, 0xFBB1 },   // U+06D2
    {      0,      0, 0xFEF6 },   // lam with U+0622
    {      0,      0, 0xFEF8 },   // lam with U+0623
    {      0,      0, 0xFEFA },   // lam with U+0625
    {      0,      0, 0xFEFC },   // lam with U+0627
    };
constexpr int KLigatureRow = KLastShaped - KFirstShaped + 1;
static_assert(std::size(KForms) == KLigatureRow + 4);

constexpr uint16_t KLam = 0x0644;
constexpr uint16_t KAlefs[4] = { 0x0622, 0x0623, 0x0625, 0x0627 };
/** Left where the alef of a lam-alef ligature was, until the unit is removed. */
constexpr uint16_t KFreedUnit = 0xFFFF;

int AlefIndex(uint16_t unit)
    {
    for (int i = 0; i < 4; i++)
        if (unit == KAlefs[i])
            return i;
    return -1;
    }

/** Harakat: transparent to joining. */
inline bool IsHaraka(uint16_t unit) { return unit >= 0x064B && unit <= 0x0655; }

inline int FormRow(uint16_t unit) { return unit >= KFirstShaped && unit <= KLastShaped ? unit - KFirstShaped : -1; }

/** Bit 1: joins to the logically next letter (has an initial form); bit 2: joins to the previous one. */
int JoiningType(int row)
    {
    if (row < 0)
        return 0;
    const uint16_t* forms = KForms[row];
    if (forms[1])
        return 3;
    return (forms[2] ? 2 : 0) | (forms[0] ? 1 : 0);
    }

constexpr int KJoinsNext = 1;
constexpr int KJoinsPrevious = 2;

template<class T> void Reverse(T* data, unsigned start, unsigned end)
    {
    std::reverse(data + start, data + end);
    }

/** Inline style codes of MString::Shape, and the style in force before the first one. */
inline bool IsStyleCode(uint16_t unit) { return unit >= 0xF000 && unit <= 0xF3FF; }
constexpr int KNoStyle = 0xF3FF;
/** Marks the index entry of a style code itself, which Order removes. */
constexpr int KStyleCodeFlag = 0x10000;
/** Class BN: the stand-in for a style code while the text is ordered. */
constexpr uint16_t KZeroWidthSpace = 0x200B;

} // namespace

BidiEngine::BidiEngine()
    {
    Reset();
    }

void BidiEngine::Reset()
    {
    m_depth = 0;
    m_stack[0] = { 0, BidiOverride::KNone };
    }

void BidiEngine::Push(bool rightToLeft, BidiOverride override)
    {
    const int current = m_stack[m_depth].level;
    const int level = rightToLeft ? (current + 1) | 1 : (current + 2) & ~1;
    if (level > KMaxLevel || m_depth + 1 >= int(std::size(m_stack)))
        return;
    m_depth++;
    m_stack[m_depth] = { uint8_t(level), override };
    }

void BidiEngine::Order(uint16_t* text, unsigned length, unsigned& newLength, BidiParDir dir, bool newParagraph, int* indexes)
    {
    if (newParagraph)
        Reset();

    // Runs of one class; each ES and CS unit is a run of its own, and a single space between two
    // units of one strong class joins their run, as it would resolve to that class anyway.
    CSmallArray<BidiRun, 8> runList;
    bool hasArabic = false;
    for (unsigned start = 0; start < length; )
        {
        const BidiClass c = ClassOf(text[start]);
        unsigned end = start + 1;
        if (c != BidiClass::ES && c != BidiClass::CS)
            while (end < length && end - start < unsigned(INT_MAX))
                {
                const BidiClass d = ClassOf(text[end]);
                if (d == c)
                    end++;
                else if (d == BidiClass::WS && IsIn(c, KStrong) && end + 1 < length &&
                         end + 2 - start <= unsigned(INT_MAX) && ClassOf(text[end + 1]) == c)
                    end += 2;
                else
                    break;
                }
        hasArabic |= c == BidiClass::AL;
        runList.push_back({ int(end - start), c, 0 });
        start = end;
        }
    int count = int(runList.size());
    BidiRun* runs = count ? &runList[0] : nullptr;

    // One strong run needs no level machinery. The paragraph level is still set, for the lines
    // that follow; explicit codes take the general path, which removes them and keeps their state.
    if (count == 1 && m_depth == 0)
        {
        const BidiClass c = runs[0].bidiClass;
        if (c == BidiClass::L)
            {
            if (newParagraph)
                m_stack[0].level = dir == BidiParDir::KRightToLeft ? 1 : 0;
            newLength = length;
            return;
            }
        if (c == BidiClass::R || c == BidiClass::AL)
            {
            if (newParagraph)
                m_stack[0].level = dir == BidiParDir::KLeftToRight ? 0 : 1;
            Reverse(text, 0, length);
            if (indexes)
                Reverse(indexes, 0, length);
            runs[0] = { int(length), BidiClass::R, 1 };
            ShapeAndMirror(text, length, hasArabic, indexes, runs, runs + 1);
            newLength = length;
            return;
            }
        }

    if (newParagraph)
        {
        int level = dir == BidiParDir::KAutoRightToLeft || dir == BidiParDir::KRightToLeft ? 1 : 0;
        if (dir != BidiParDir::KLeftToRight && dir != BidiParDir::KRightToLeft)
            for (int k = 0; k < count; k++)
                {
                const BidiClass c = runs[k].bidiClass;
                if (IsIn(c, Mask(BidiClass::L, BidiClass::LRE, BidiClass::LRO)))
                    {
                    level = 0;
                    break;
                    }
                if (IsIn(c, Mask(BidiClass::R, BidiClass::AL, BidiClass::RLE, BidiClass::RLO)))
                    {
                    level = 1;
                    break;
                    }
                }
        m_stack[0].level = uint8_t(level);
        }
    const int paragraphLevel = m_stack[0].level;

    // Explicit levels. A run of several codes holds one code per unit.
    for (int k = 0; k < count; k++)
        {
        BidiRun& run = runs[k];
        if (IsIn(run.bidiClass, KEmbeddingStart))
            {
            const bool rightToLeft = IsIn(run.bidiClass, Mask(BidiClass::RLE, BidiClass::RLO));
            const BidiOverride override =
                run.bidiClass == BidiClass::LRO ? BidiOverride::KLeftToRight :
                run.bidiClass == BidiClass::RLO ? BidiOverride::KRightToLeft : BidiOverride::KNone;
            for (int i = 0; i < run.length && m_stack[m_depth].level < KMaxLevel; i++)
                Push(rightToLeft, override);
            run.bidiClass = BidiClass::BN;
            }
        else if (run.bidiClass == BidiClass::PDF)
            {
            m_depth = std::max(m_depth - run.length, 0);
            run.bidiClass = BidiClass::BN;
            }
        else if (run.bidiClass != BidiClass::BN)
            {
            const BidiOverride override = m_stack[m_depth].override;
            if (override == BidiOverride::KLeftToRight)
                run.bidiClass = BidiClass::L;
            else if (override == BidiOverride::KRightToLeft)
                run.bidiClass = BidiClass::R;
            }
        run.level = m_stack[m_depth].level;
        }

    // Remove the explicit codes and the BN characters with their index entries.
    {
    unsigned read = 0;
    unsigned write = 0;
    int kept = 0;
    for (int k = 0; k < count; k++)
        {
        const unsigned runLength = unsigned(runs[k].length);
        if (runs[k].bidiClass != BidiClass::BN)
            {
            if (write != read)
                {
                std::copy(text + read, text + read + runLength, text + write);
                if (indexes)
                    std::copy(indexes + read, indexes + read + runLength, indexes + write);
                }
            write += runLength;
            runs[kept++] = runs[k];
            }
        read += runLength;
        }
    length = write;
    count = kept;
    }
    if (count == 0)
        {
        newLength = 0;
        return;
        }

    // A level run is a maximal sequence of runs of one level; sor and eor come from the higher of
    // the levels on the two sides of its ends (the paragraph level at the ends of the text).
    auto startsLevelRun = [&](int k) { return k == 0 || runs[k - 1].level != runs[k].level; };
    auto endsLevelRun = [&](int k) { return k + 1 == count || runs[k + 1].level != runs[k].level; };
    auto sor = [&](int k) { return Direction(std::max(k == 0 ? paragraphLevel : runs[k - 1].level, runs[k].level)); };
    auto eor = [&](int k) { return Direction(std::max(k + 1 == count ? paragraphLevel : runs[k + 1].level, runs[k].level)); };

    // Weak types, each rule over the whole text before the next, as their order matters:
    // "1$+2" leaves the plus sign neutral because W4 sees the ET before W5 makes it a number.
    // W1 to W3: marks take the class before them; numbers after Arabic letters are Arabic numbers.
    {
    BidiClass previous = BidiClass::ON;
    BidiClass lastStrong = BidiClass::ON;
    for (int k = 0; k < count; k++)
        {
        if (startsLevelRun(k))
            previous = lastStrong = sor(k);
        BidiClass c = runs[k].bidiClass;
        if (c == BidiClass::NSM)
            c = previous;
        previous = c;
        if (IsIn(c, KStrong))
            lastStrong = c;
        else if (c == BidiClass::EN && lastStrong == BidiClass::AL)
            c = BidiClass::AN;
        if (c == BidiClass::AL)
            c = BidiClass::R;
        runs[k].bidiClass = c;
        }
    }
    // W4: a single separator between two numbers of one kind.
    for (int k = 0; k < count; k++)
        {
        const BidiClass c = runs[k].bidiClass;
        if ((c != BidiClass::ES && c != BidiClass::CS) || startsLevelRun(k) || endsLevelRun(k))
            continue;
        const BidiClass before = runs[k - 1].bidiClass;
        if (before != runs[k + 1].bidiClass)
            continue;
        if (before == BidiClass::EN || (before == BidiClass::AN && c == BidiClass::CS))
            runs[k].bidiClass = before;
        }
    // W5: terminators next to a European number.
    for (int k = 0; k < count; )
        {
        if (runs[k].bidiClass != BidiClass::ET)
            {
            k++;
            continue;
            }
        int end = k + 1;
        while (end < count && runs[end].bidiClass == BidiClass::ET && !startsLevelRun(end))
            end++;
        if ((!startsLevelRun(k) && runs[k - 1].bidiClass == BidiClass::EN) ||
            (!endsLevelRun(end - 1) && runs[end].bidiClass == BidiClass::EN))
            for (int i = k; i < end; i++)
                runs[i].bidiClass = BidiClass::EN;
        k = end;
        }
    // W6 and W7: the remaining separators and terminators are neutral; European numbers in
    // left-to-right context count as L.
    {
    BidiClass lastStrong = BidiClass::L;
    for (int k = 0; k < count; k++)
        {
        if (startsLevelRun(k))
            lastStrong = sor(k);
        BidiClass& c = runs[k].bidiClass;
        if (IsIn(c, Mask(BidiClass::ES, BidiClass::ET, BidiClass::CS)))
            c = BidiClass::ON;
        else if (c == BidiClass::L || c == BidiClass::R)
            lastStrong = c;
        else if (c == BidiClass::EN && lastStrong == BidiClass::L)
            c = BidiClass::L;
        }
    }

    // Neutrals: a sequence takes the class on both sides when they agree, else the embedding
    // direction.
    for (int k = 0; k < count; )
        {
        if (!IsIn(runs[k].bidiClass, KNeutral))
            {
            k++;
            continue;
            }
        int end = k + 1;
        while (end < count && IsIn(runs[end].bidiClass, KNeutral) && runs[end].level == runs[k].level)
            end++;
        const BidiClass before = startsLevelRun(k) ? sor(k) : AsStrong(runs[k - 1].bidiClass);
        const BidiClass after = endsLevelRun(end - 1) ? eor(end - 1) : AsStrong(runs[end].bidiClass);
        const BidiClass resolved = before == after ? before : Direction(runs[k].level);
        for (int i = k; i < end; i++)
            runs[i].bidiClass = resolved;
        k = end;
        }

    // Implicit levels; from here on the class is the mark that reordering toggles.
    int highest = 0;
    int lowestOdd = INT_MAX;
    for (int k = 0; k < count; k++)
        {
        BidiRun& run = runs[k];
        const BidiClass c = run.bidiClass;
        if (run.level & 1)
            {
            if (c != BidiClass::R)
                run.level++;
            }
        else if (c == BidiClass::R)
            run.level++;
        else if (c == BidiClass::EN || c == BidiClass::AN)
            run.level += 2;
        run.bidiClass = BidiClass::L;
        highest = std::max(highest, run.level);
        if (run.level & 1)
            lowestOdd = std::min(lowestOdd, run.level);
        }

    // From the highest level down to the lowest odd one, reverse each maximal sequence of runs at
    // that level or above. Trailing white space keeps its level.
    for (int level = highest; level >= lowestOdd; level--)
        {
        unsigned position = 0;
        for (int k = 0; k < count; )
            {
            if (runs[k].level < level)
                {
                position += unsigned(runs[k].length);
                k++;
                continue;
                }
            int end = k;
            unsigned endPosition = position;
            while (end < count && runs[end].level >= level)
                endPosition += unsigned(runs[end++].length);
            Reverse(text, position, endPosition);
            if (indexes)
                Reverse(indexes, position, endPosition);
            Reverse(runs, unsigned(k), unsigned(end));
            for (int i = k; i < end; i++)
                runs[i].bidiClass = runs[i].bidiClass == BidiClass::L ? BidiClass::R : BidiClass::L;
            position = endPosition;
            k = end;
            }
        }

    ShapeAndMirror(text, length, hasArabic, indexes, runs, runs + count);
    newLength = length;
    }

void BidiEngine::ShapeAndMirror(uint16_t* text, unsigned& length, bool hasArabic, int* indexes, BidiRun* first, BidiRun* end)
    {
    int ligatures = 0;
    unsigned position = 0;
    for (const BidiRun* run = first; run != end && position < length; )
        {
        // Neighbouring runs of one level and mark were neighbours in logical order too: shape
        // them together, so that letters join across their harakat, which are runs of their own.
        const BidiRun* groupEnd = run;
        unsigned groupLength = 0;
        while (groupEnd != end && groupEnd->level == run->level && groupEnd->bidiClass == run->bidiClass)
            groupLength += unsigned(std::max(groupEnd++->length, 0));
        groupLength = std::min(groupLength, length - position);
        uint16_t* units = text + position;
        const bool reversed = run->bidiClass == BidiClass::R;
        // Arabic under a left-to-right override is shaped as it stands, so that the glyphs still
        // join visually: a final form joins to its right, an initial form to its left.
        if (hasArabic && groupLength > 1)
            ligatures += ShapeArabic(units, groupLength);
        if (reversed)
            {
            for (unsigned i = 0; i < groupLength; i++)
                units[i] = uint16_t(Char(units[i]).Mirrored());
            // Reversal turned surrogate pairs round (possible under a right-to-left override).
            for (unsigned i = 0; i + 1 < groupLength; i++)
                if (IsLowSurrogate(units[i]) && IsHighSurrogate(units[i + 1]))
                    {
                    std::swap(units[i], units[i + 1]);
                    if (indexes)
                        std::swap(indexes[position + i], indexes[position + i + 1]);
                    i++;
                    }
            }
        position += groupLength;
        run = groupEnd;
        }

    if (ligatures == 0)
        return;
    unsigned write = 0;
    for (unsigned read = 0; read < length; read++)
        if (text[read] != KFreedUnit)
            {
            text[write] = text[read];
            if (indexes)
                indexes[write] = indexes[read];
            write++;
            }
    length = write;
    }

int BidiEngine::ShapeArabic(uint16_t* text, unsigned length)
    {
    int ligatures = 0;
    // b, the letter at the lower address, skipping harakat: its unit as it was, and its type.
    uint16_t lower = 0;
    int lowerType = 0;
    for (unsigned i = 0; i < length; i++)
        {
        const uint16_t unit = text[i];
        if (IsHaraka(unit))
            continue;
        unsigned j = i + 1;
        while (j < length && IsHaraka(text[j]))
            j++;
        // c, the letter at the higher address, not yet changed. A lam there joins like a lam
        // even when it becomes a ligature with this unit, since this unit is then dropped.
        const int higherType = j < length ? JoiningType(FormRow(text[j])) : 0;

        int row = FormRow(unit);
        int type = JoiningType(row);
        uint16_t base = unit;
        const int alefBelow = unit == KLam ? AlefIndex(lower) : -1;
        if (alefBelow >= 0)
            {
            row = KLigatureRow + alefBelow;
            type = KJoinsPrevious;
            base = uint16_t(KForms[row][2] - 1);
            }
        lower = unit;

        if (j < length && text[j] == KLam && AlefIndex(unit) >= 0)
            {
            text[i] = KFreedUnit;
            ligatures++;
            }
        else if (type)
            {
            const uint16_t* forms = KForms[row];
            const bool joinsHigher = higherType & KJoinsNext;
            const bool joinsLower = lowerType & KJoinsPrevious;
            uint16_t form = base;
            if (joinsHigher && joinsLower)
                form = forms[1] ? forms[1] : forms[2];
            else if (joinsLower)
                form = forms[0] ? forms[0] : base;
            else if (joinsHigher)
                form = forms[2];
            text[i] = form;
            }
        lowerType = type;
        }
    return ligatures;
    }

void MString::Shape(BidiParDir dir, BidiEngine* engine, bool newParagraph, bool styleCodes)
    {
    if (!Writable())
        throw Result(KErrorTextUnmodifiable);
    uint16_t* text = WritableText();
    const unsigned length = m_length;

    // Only text with a right-to-left character or an explicit right-to-left code can change.
    bool needed = false;
    for (unsigned i = 0; i < length && !needed; i++)
        {
        const uint16_t u = text[i];
        needed = (u >= 0x05BE && u <= 0x0900) || u > 0xFB1C || u == 0x200F || u == 0x202B || u == 0x202E;
        }
    if (!needed)
        return;

    // Each unit carries the style in force for it through the reordering. The codes themselves
    // take part as BN, so that they neither split runs nor set the paragraph direction.
    std::unique_ptr<int[]> styles;
    if (styleCodes && std::any_of(text, text + length, IsStyleCode))
        {
        styles.reset(new int[length]);
        int style = KNoStyle;
        for (unsigned i = 0; i < length; i++)
            if (IsStyleCode(text[i]))
                {
                style = text[i];
                styles[i] = style | KStyleCodeFlag;
                text[i] = KZeroWidthSpace;
                }
            else
                styles[i] = style;
        }

    BidiEngine local;
    unsigned newLength = length;
    try
        {
        if (engine)
            engine->Order(text, length, newLength, dir, newParagraph, styles.get());
        else
            local.Order(text, length, newLength, dir, true, styles.get());
        }
    catch (...)
        {
        // Order fails only while building its run list, before it changes the text.
        if (styles)
            for (unsigned i = 0; i < length; i++)
                if (styles[i] & KStyleCodeFlag)
                    text[i] = uint16_t(styles[i] & ~KStyleCodeFlag);
        throw;
        }
    ResizeBuffer(newLength);
    if (m_length != newLength)
        throw Result(KErrorTextTruncated);
    if (!styles)
        return;

    std::unique_ptr<uint16_t[]> visual(new uint16_t[size_t(newLength) * 2]);
    unsigned visualLength = 0;
    int written = KNoStyle;
    text = WritableText();
    for (unsigned i = 0; i < newLength; i++)
        {
        const int style = styles[i] & ~KStyleCodeFlag;
        if (style != written)
            visual[visualLength++] = uint16_t(style);
        written = style;
        visual[visualLength++] = text[i];
        }
    ResizeBuffer(visualLength);
    std::copy(visual.get(), visual.get() + std::min(m_length, visualLength), WritableText());
    if (m_length != visualLength)
        throw Result(KErrorTextTruncated);
    }

} // namespace HalvorineCore
