// Comparison, search and matching of texts under a StringMatchMethod.

#include "core/string.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/char_properties.h"
#include "core/detail/folding_iterator.h"
#include "core/tokenizer.h"
#include "core/utf.h"

namespace HalvorineCore {

namespace {

using Flag = StringMatchMethodFlag;

// Every flag but PrefixFlag: the flags that make a comparison fold its texts.
constexpr uint16_t KFoldingFlags = 0x3E;

bool IsAsciiDigit(int c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlphanumeric(int c) { return IsAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/** The length of 8-bit text given as pointer and length; null counts as empty. */
unsigned ByteLength(const char* text, unsigned length)
    {
    if (!text)
        return 0;
    return length == KNulTerminated ? NulTerminatedLength(text) : length;
    }

/** The ordering result from the last pair of code points read; -1 stands for an ended text. */
int Ordering(int p, int q, bool prefix)
    {
    if (p == q)
        return 0;
    if (p < q)
        return p == -1 ? -1 : -2;
    if (q == -1)
        return prefix ? 0 : 1;
    return 2;
    }

/**
Compares UTF-16 texts: the units are compared in place up to the first difference, and only from
there are they decoded, so that the order stays that of code points. The decoding starts at the
code point holding the difference: one unit earlier when the last equal unit is a high surrogate.
*/
int CompareUnits(const uint16_t* a, unsigned aLength, const uint16_t* b, unsigned bLength, StringMatchMethod method)
    {
    const unsigned common = std::min(aLength, bLength);
    unsigned i = 0;
    while (i < common && a[i] == b[i])
        i++;
    if (i == aLength && i == bLength)
        return 0;
    if (i > 0 && IsHighSurrogate(a[i - 1]))
        i--;

    // Folding acts on each character alone, so runs of ASCII on both sides can be folded in place
    // without iterators; the general comparison takes over at the first other unit or at an end.
    // The fuzzy comparison looks at whole windows and always takes the general path.
    unsigned j = i;
    const uint16_t flags = method.Bits();
    if ((flags & KFoldingFlags) && !(flags & uint16_t(Flag::FuzzyFlag)))
        {
        const bool foldCase = (flags & uint16_t(Flag::FoldCaseFlag)) != 0;
        const bool ignores = (flags & (uint16_t(Flag::IgnoreSymbolsFlag) | uint16_t(Flag::IgnoreWhitespaceFlag))) != 0;
        for (;;)
            {
            if (ignores)
                {
                while (i < aLength && a[i] < 0x80 && method.Ignore(a[i]))
                    i++;
                while (j < bLength && b[j] < 0x80 && method.Ignore(b[j]))
                    j++;
                }
            if (i == aLength || j == bLength || a[i] >= 0x80 || b[j] >= 0x80)
                break;
            int p = a[i];
            int q = b[j];
            if (foldCase)
                {
                if (p >= 'A' && p <= 'Z')
                    p += 'a' - 'A';
                if (q >= 'A' && q <= 'Z')
                    q += 'a' - 'A';
                }
            if (p != q)
                return Ordering(p, q, false);
            i++;
            j++;
            }
        }

    Utf16ToUtf32 first(a + i, aLength - i);
    Utf16ToUtf32 second(b + j, bLength - j);
    return MString::Compare(first, second, method);
    }

/**
The banded restricted edit distance of FuzzyCompare, in a window that slides along both texts.

Each text has nine slots: slot s holds the code point of matrix row (or column) s + 1, so the
matrix covers slots 0 to 7 and slot 8 is read ahead; a slot past the end of a text holds -1. Row i
of the matrix is the state after the first i characters of the window. A slide moves the window
four characters along both texts: slot 4 becomes slot 0 and row 4 becomes row 0.
*/
class FuzzyWindow
    {
    public:
    FuzzyWindow(MIter<int>& a, MIter<int>& b, int maxErrors): m_a(a), m_b(b), m_maxErrors(maxErrors)
        {
        for (int k = 0; k < KSize; k++)
            {
            m_d[0][k] = uint8_t(k);
            m_d[k][0] = uint8_t(k);
            }
        }

    int Run()
        {
        int firstSlot = 0;
        for (;;)
            {
            Fill(m_a, firstSlot);
            Fill(m_b, firstSlot);
            for (int s = firstSlot; s < KSlots && m_sign == 0; s++)
                if (m_a.slot[s] != m_b.slot[s])
                    m_sign = m_a.slot[s] < m_b.slot[s] ? -1 : 1;

            const int rows = Extent(m_a);
            const int columns = Extent(m_b);
            ComputeMatrix(rows, columns);

            if (m_a.length != KUnknown && m_b.length != KUnknown)
                return BothEnded();

            bool near = false;
            for (int i = 0; i <= rows && !near; i++)
                near = Within(m_d[i][columns]);
            for (int j = 0; j < columns && !near; j++)
                near = Within(m_d[rows][j]);
            if (!near)
                return Differ();

            // A text that ends before row 4 of the window cannot slide: row 4 would hold nothing
            // computed. The other text runs on past the window, so the outcome is known now.
            if (m_a.length != KUnknown && m_a.length < KSlide)
                {
                for (int j = m_a.length; j <= columns; j++)
                    if (Within(m_d[m_a.length][j]))
                        return -1;
                return Differ();
                }
            if (m_b.length != KUnknown && m_b.length < KSlide)
                {
                for (int i = m_b.length; i <= rows; i++)
                    if (Within(m_d[i][m_b.length]))
                        return 1;
                return Differ();
                }

            Slide();
            firstSlot = KSlots - KSlide;
            }
        }

    private:
    static constexpr int KSlots = 9;
    static constexpr int KSize = 9;
    static constexpr int KLast = KSize - 1;
    static constexpr int KSlide = 4;
    static constexpr int KUnknown = -1;
    static constexpr int KCap = 255;

    struct Side
        {
        explicit Side(MIter<int>& source): iter(&source) { }

        MIter<int>* iter;
        int slot[KSlots] = { };
        // The number of the text's code points in the window, once the text has ended.
        int length = KUnknown;
        };

    static void Fill(Side& side, int firstSlot)
        {
        for (int s = firstSlot; s < KSlots; s++)
            {
            int c = -1;
            if (side.length == KUnknown && side.iter->Next(c) != 0)
                {
                side.length = s;
                c = -1;
                }
            side.slot[s] = c;
            }
        }

    static int Extent(const Side& side) { return side.length == KUnknown ? KLast : std::min(side.length, KLast); }
    bool Within(int value) const { return value <= m_maxErrors; }
    int Differ() const { return m_sign < 0 ? -2 : 2; }

    void ComputeMatrix(int rows, int columns)
        {
        for (int i = 1; i <= rows; i++)
            {
            const int ai = m_a.slot[i - 1];
            for (int j = 1; j <= columns; j++)
                {
                if (std::abs(i - j) > m_maxErrors)
                    {
                    m_d[i][j] = KCap;
                    continue;
                    }
                const int bj = m_b.slot[j - 1];
                const int cost = ai != bj;
                int value = std::min({ m_d[i - 1][j] + 1, m_d[i][j - 1] + 1, m_d[i - 1][j - 1] + cost });
                if (i > 1 && j > 1 && ai == m_b.slot[j - 2] && m_a.slot[i - 2] == bj)
                    value = std::min(value, m_d[i - 2][j - 2] + cost);
                m_d[i][j] = uint8_t(std::min(value, KCap));
                }
            }
        }

    int BothEnded() const
        {
        const int la = m_a.length;
        const int lb = m_b.length;
        if (Within(m_d[la][lb]))
            return 0;
        if (la < lb)
            {
            for (int j = la; j < lb; j++)
                if (Within(m_d[la][j]))
                    return -1;
            }
        else if (la > lb)
            {
            for (int i = lb; i < la; i++)
                if (Within(m_d[i][lb]))
                    return 1;
            }
        return Differ();
        }

    // Row 4 and column 4 become the new borders; the border cells beyond index 4 keep what they
    // held before.
    void Slide()
        {
        for (Side* side : { &m_a, &m_b })
            {
            for (int s = 0; s + KSlide < KSlots; s++)
                side->slot[s] = side->slot[s + KSlide];
            if (side->length != KUnknown)
                side->length = std::max(side->length - KSlide, 0);
            }
        for (int k = 0; k + KSlide < KSize; k++)
            m_d[0][k] = m_d[KSlide][k + KSlide];
        for (int k = 1; k + KSlide < KSize; k++)
            m_d[k][0] = m_d[k + KSlide][KSlide];
        }

    Side m_a;
    Side m_b;
    const int m_maxErrors;
    uint8_t m_d[KSize][KSize] = { };
    // The sign of the first difference between slots read at the same place in both texts.
    int m_sign = 0;
    };

/** A position is a word boundary unless the units on both sides belong to one word or number. */
bool IsWordUnit(unsigned u)
    {
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= 0xC0 && u <= 0x17F) || u == '\'' || u == ':' || u == 0x2019)
        return true;
    return u >= 0x80 && Char(int(u)).IsCategory(KLetterOrMarkCategories);
    }

bool IsWordBoundary(const MString& text, unsigned position)
    {
    if (position == 0 || position >= text.Length())
        return true;
    const unsigned x = text[position - 1];
    const unsigned y = text[position];
    const bool xDigit = IsAsciiDigit(int(x));
    const bool yDigit = IsAsciiDigit(int(y));
    if (xDigit || yDigit)
        return !(xDigit && yDigit);
    return !(IsWordUnit(x) && IsWordUnit(y));
    }

bool BetweenDigits(const MString& text, unsigned position)
    {
    return position > 0 && position < text.Length() && IsAsciiDigit(text[position - 1]) && IsAsciiDigit(text[position]);
    }

// House numbers longer than this many digits stop growing, so that no run of digits overflows.
constexpr uint64_t KHouseNumberLimit = 1000000000000000000ull;

void AppendDigit(uint64_t& number, unsigned digit)
    {
    if (number < KHouseNumberLimit)
        number = number * 10 + digit;
    }

/** The first run of ASCII digits in the text as a decimal number, 0 when there is none. */
uint64_t FirstNumber(const MString& text)
    {
    unsigned i = 0;
    while (i < text.Length() && !IsAsciiDigit(text[i]))
        i++;
    uint64_t number = 0;
    for (; i < text.Length() && IsAsciiDigit(text[i]); i++)
        AppendDigit(number, text[i] - '0');
    return number;
    }

/**
Whether a name read as house numbers holds the number n: single numbers and ranges ("10-14")
separated by commas or semicolons, and Cyrillic forms with korpus (U+043A) and stroenie (U+0441).
*/
bool HouseNumbersHold(const MString& name, uint64_t n)
    {
    static const uint16_t KSeparators[] = { ' ', '\'', ':', 0 };
    static const uint16_t KDelimiters[] = { '-', ',', ';', 0x043A, 0x0441, 0 };
    TStringTokenizer tokenizer(name, KSeparators, KDelimiters, false);

    uint64_t first = 0, rangeEnd = 0, afterKorpus = 0, afterStroenie = 0;
    uint64_t* target = &first;
    for (;;)
        {
        const Text token = tokenizer.NextToken();
        const unsigned c = token.Length() == 1 ? token[0] : 0;
        const bool atEnd = token.Length() == 0;
        if (atEnd || c == ',' || c == ';')
            {
            if (first == n || (first <= n && n <= rangeEnd) ||
                (first == 0 && rangeEnd == 0 && (afterKorpus == n || (afterKorpus == 0 && afterStroenie == n))))
                return true;
            if (atEnd)
                return false;
            first = rangeEnd = afterKorpus = afterStroenie = 0;
            target = &first;
            }
        else if (c == '-')
            {
            if (first > 0)
                target = &rangeEnd;
            }
        else if (c == 0x043A)
            target = &afterKorpus;
        else if (c == 0x0441)
            target = &afterStroenie;
        else
            {
            for (unsigned i = 0; i < token.Length() && IsAsciiDigit(token[i]); i++)
                AppendDigit(*target, token[i] - '0');
            }
        }
    }

/** Units equal, or '?' in the pattern. */
bool SegmentMatches(const uint16_t* text, const uint16_t* pattern, unsigned length)
    {
    for (unsigned i = 0; i < length; i++)
        if (pattern[i] != '?' && pattern[i] != text[i])
            return false;
    return true;
    }

bool WildMatchUnits(const uint16_t* text, unsigned textLength, const uint16_t* pattern, unsigned patternLength)
    {
    if (patternLength == 0)
        return textLength == 0;

    const uint16_t* const patternEnd = pattern + patternLength;
    const uint16_t* segmentEnd = std::find(pattern, patternEnd, u'*');
    unsigned length = unsigned(segmentEnd - pattern);
    if (segmentEnd == patternEnd)
        return length == textLength && SegmentMatches(text, pattern, length);
    if (length > textLength || !SegmentMatches(text, pattern, length))
        return false;

    unsigned position = length;
    const uint16_t* p = segmentEnd;
    for (;;)
        {
        while (p != patternEnd && *p == '*')
            p++;
        if (p == patternEnd)
            return true;
        segmentEnd = std::find(p, patternEnd, u'*');
        length = unsigned(segmentEnd - p);
        const unsigned left = textLength - position;
        if (length > left)
            return false;
        if (segmentEnd == patternEnd)
            return SegmentMatches(text + textLength - length, p, length);
        unsigned at = position;
        while (at + length <= textLength && !SegmentMatches(text + at, p, length))
            at++;
        if (at + length > textLength)
            return false;
        position = at + length;
        p = segmentEnd;
        }
    }

} // namespace

bool StringMatchMethod::Ignore(int c) const
    {
    const bool symbols = (m_flags & uint16_t(Flag::IgnoreSymbolsFlag)) != 0;
    const bool whitespace = (m_flags & uint16_t(Flag::IgnoreWhitespaceFlag)) != 0;
    if (!symbols && !whitespace)
        return false;

    bool alphanumeric = false;
    bool space = false;
    if (c >= 0 && c < 0x80)
        {
        alphanumeric = IsAsciiAlphanumeric(c);
        space = c == ' ' || (c >= '\t' && c <= '\r');
        }
    else if (c >= 0x80)
        {
        const Char ch(c);
        alphanumeric = ch.IsAlphanumeric();
        space = !alphanumeric && ch.IsWhitespace();
        }

    if (symbols && whitespace)
        return !alphanumeric;
    if (whitespace)
        return space;
    return !alphanumeric && !space;
    }

int MString::Compare(MIter<int>& a, MIter<int>& b, StringMatchMethod method)
    {
    const bool prefix = method.AnyAreSet(Flag::PrefixFlag);
    int p = -1, q = -1;
    for (;;)
        {
        const bool aEnded = a.Next(p) != 0;
        if (aEnded)
            p = -1;
        const bool bEnded = b.Next(q) != 0;
        if (bEnded)
            q = -1;
        if (p != q)
            break;
        if (aEnded && bEnded)
            return 0;
        }

    if ((method.Bits() & KFoldingFlags) == 0)
        return Ordering(p, q, prefix);

    // Folding is per character, so the equal stretch read so far folds alike on both sides.
    a.Back();
    b.Back();
    FoldingIterator foldedA(a, method);
    FoldingIterator foldedB(b, method);
    if (method.AnyAreSet(Flag::FuzzyFlag))
        {
        const int result = FuzzyCompare(foldedA, foldedB, 2);
        return result == 1 && prefix ? 0 : result;
        }
    for (;;)
        {
        const bool aEnded = foldedA.Next(p) != 0;
        foldedB.Next(q);
        if (p != q || aEnded)
            break;
        }
    return Ordering(p, q, prefix);
    }

int MString::Compare(const MString& other, StringMatchMethod method) const
    {
    return CompareUnits(Data(), Length(), other.Data(), other.Length(), method);
    }

int MString::Compare(const uint16_t* text, unsigned length, StringMatchMethod method) const
    {
    if (!text)
        length = 0;
    else if (length == KNulTerminated)
        length = NulTerminatedLength(text);
    return CompareUnits(Data(), Length(), text, length, method);
    }

int MString::Compare(MIter<int>& other, StringMatchMethod method) const
    {
    Utf16ToUtf32 self(Data(), Length());
    return Compare(self, other, method);
    }

int MString::Compare(const char* text, unsigned length, StringMatchMethod method) const
    {
    if (method == StringMatchMethod::FoldCase)
        return CompareFoldCase(text, length);
    if (method == StringMatchMethod::Exact)
        return CompareExact(text, length);
    Utf16ToUtf32 self(Data(), Length());
    Utf8ToUtf32 other(reinterpret_cast<const uint8_t*>(text), ByteLength(text, length));
    return Compare(self, other, method);
    }

int MString::CompareExact(const char* text, unsigned length) const
    {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    const unsigned byteLength = ByteLength(text, length);
    const uint16_t* units = Data();
    const unsigned n = Length();
    for (unsigned i = 0;; i++)
        {
        if (i == n)
            return i == byteLength ? 0 : -1;
        if (i == byteLength)
            return 1;
        if (units[i] != bytes[i])
            return units[i] < bytes[i] ? -2 : 2;
        }
    }

int MString::CompareFoldCase(const char* text, unsigned length) const
    {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    const unsigned byteLength = ByteLength(text, length);
    const uint16_t* units = Data();
    const unsigned n = Length();
    auto upper = [](unsigned c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; };
    unsigned i = 0;
    for (;; i++)
        {
        if (i == n)
            return i == byteLength ? 0 : -1;
        if (i == byteLength)
            return 1;
        const unsigned u = units[i];
        if (u > 126)
            break;
        const unsigned b = bytes[i];
        if (u == b)
            continue;
        const unsigned uu = upper(u);
        const unsigned ub = upper(b);
        if (uu != ub)
            return uu < ub ? -2 : 2;
        }

    // Every byte so far matched a unit below 127, so byte i starts a UTF-8 sequence.
    Utf16ToUtf32 rest(units + i, n - i);
    Utf8ToUtf32 restOfText(bytes + i, byteLength - i);
    return Compare(rest, restOfText, StringMatchMethod::FoldCase);
    }

bool MString::operator==(const MString& other) const
    {
    return Length() == other.Length() && std::equal(Data(), Data() + Length(), other.Data());
    }

bool MString::operator==(const char* text) const
    {
    if (!text)
        text = "";
    const uint16_t* units = Data();
    const unsigned n = Length();
    for (unsigned i = 0; i < n; i++)
        if (text[i] == 0 || units[i] != uint8_t(text[i]))
            return false;
    return text[n] == 0;
    }

bool MString::operator%(const char* text) const
    {
    return CompareFoldCase(text, KNulTerminated) == 0;
    }

unsigned MString::Find(const MString& pattern, StringMatchMethod method, unsigned* end) const
    {
    if (end)
        *end = KNotFound;
    if (pattern.Length() == 0)
        return KNotFound;

    if ((method.Bits() & KFoldingFlags) == 0)
        {
        const uint16_t* text = Data();
        const uint16_t* textEnd = text + Length();
        const uint16_t* found = std::search(text, textEnd, pattern.Data(), pattern.Data() + pattern.Length());
        if (found == textEnd)
            return KNotFound;
        const unsigned position = unsigned(found - text);
        if (end)
            *end = position + pattern.Length();
        return position;
        }

    Utf16ToUtf32 patternCursor(pattern);
    FoldingIterator patternFolded(patternCursor, method);
    int first;
    if (patternFolded.Next(first) != 0)
        return KNotFound;
    // Where the pattern stands after its first folded code point, to compare the rest again at
    // every candidate.
    const unsigned patternRest = patternCursor.Position();
    const FoldingIterator patternRestFolded = patternFolded;

    Utf16ToUtf32 cursor(*this);
    FoldingIterator folded(cursor, method);
    for (;;)
        {
        // Taken before the step, so that characters skipped before the first matched one belong
        // to the match.
        const unsigned start = cursor.Position();
        int c;
        if (folded.Next(c) != 0)
            return KNotFound;
        if (c != first)
            continue;

        const unsigned resume = cursor.Position();
        const FoldingIterator resumeFolded = folded;
        patternCursor.SetPosition(patternRest);
        patternFolded = patternRestFolded;
        for (;;)
            {
            int p;
            if (patternFolded.Next(p) != 0)
                {
                // Reading the code point after the match and stepping back over it leaves the
                // characters skipped before it inside the match.
                int following;
                folded.Next(following);
                cursor.Back();
                if (end)
                    *end = cursor.Position();
                return start;
                }
            int s;
            if (folded.Next(s) != 0)
                return KNotFound; // a later start leaves even less of the text
            if (s != p)
                break;
            }
        cursor.SetPosition(resume);
        folded = resumeFolded;
        }
    }

int MString::FuzzyCompare(MIter<int>& a, MIter<int>& b, int maxErrors)
    {
    if (maxErrors < 1)
        return Compare(a, b, StringMatchMethod::Exact);
    FuzzyWindow window(a, b, maxErrors);
    return window.Run();
    }

bool MString::FuzzyMatch(MIter<int>& a, MIter<int>& b, int maxErrors)
    {
    return FuzzyCompare(a, b, maxErrors) == 0;
    }

bool MString::FuzzyMatch(const char* a, const char* b, int maxErrors)
    {
    Utf8ToUtf32 first(reinterpret_cast<const uint8_t*>(a), ByteLength(a, KNulTerminated));
    Utf8ToUtf32 second(reinterpret_cast<const uint8_t*>(b), ByteLength(b, KNulTerminated));
    return FuzzyCompare(first, second, maxErrors) == 0;
    }

int MString::MatchType(const MString& pattern) const
    {
    if (pattern.Length() == 0)
        return 0;
    const int maxErrors = pattern.Length() < 12 ? 1 : 2;

    const uint64_t houseNumber = FirstNumber(pattern);
    unsigned end = KNotFound;
    const unsigned start = Find(pattern, StringMatchMethod::Loose, &end);
    if (start == 0 && end == Length())
        return 4;
    int level = 0;
    if (start != KNotFound)
        {
        if (IsWordBoundary(*this, start) && IsWordBoundary(*this, end))
            return 3;
        level = BetweenDigits(*this, start) || BetweenDigits(*this, end) ? 0 : 1;
        }

    if (houseNumber != 0)
        {
        if (level == 1)
            return 1;
        return HouseNumbersHold(*this, houseNumber) ? 3 : 0;
        }

    Utf16ToUtf32 patternIter(pattern.Data(), pattern.Length());
    Utf16ToUtf32 nameIter(Data(), Length());
    FoldingIterator patternFolded(patternIter, StringMatchMethod::Loose);
    FoldingIterator nameFolded(nameIter, StringMatchMethod::Loose);
    return FuzzyCompare(patternFolded, nameFolded, maxErrors) == 0 ? 2 : level;
    }

bool MString::WildMatch(const MString& pattern) const
    {
    return WildMatchUnits(Data(), Length(), pattern.Data(), pattern.Length());
    }

bool MString::WildMatch(const char* pattern) const
    {
    const String units(pattern ? pattern : "");
    return WildMatch(units);
    }

bool MString::LayerMatch(const MString& pattern) const
    {
    const unsigned n = pattern.Length();
    if (n == 0 || pattern[n - 1] != '/')
        return WildMatch(pattern);
    if (WildMatchUnits(Data(), Length(), pattern.Data(), n - 1))
        return true;
    String withStar(pattern);
    const uint16_t star = '*';
    withStar.Append(&star, 1);
    return WildMatch(withStar);
    }

bool MString::LayerMatch(const char* pattern) const
    {
    const String units(pattern ? pattern : "");
    return LayerMatch(units);
    }

} // namespace HalvorineCore
