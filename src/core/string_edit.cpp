// Editing MString in place, views into it, letter case and file-path parts.

#include "core/string.h"

#include <cstring>
#include <functional>
#include <vector>

#include "core/char_properties.h"
#include "core/tokenizer.h"
#include "core/utf.h"

namespace HalvorineCore {

namespace {

// 8-bit text is converted through a buffer of this many units on the stack; a chunk is written
// out once it holds KChunkUnits - 1 units, so that a surrogate pair always fits.
constexpr unsigned KChunkUnits = 128;

// What an iterator reports when nothing is left.

struct Placement
    {
    unsigned position;      // where the new units went, after clamping
    unsigned count;         // how many of them were stored
    };

/**
The core of every replacement. The string must be writable and the units must not lie in its
buffer. Fixed storage keeps the tail whole and stores only as many new units as fit.
*/
Placement ReplaceRange(MString& target, unsigned start, unsigned end, const uint16_t* text, unsigned length)
    {
    // Start and end are clamped into the string and end is never before start. With 10 units,
    // start 12 and end 3 give s = e = 10, an append; kept is what survives the removal and tail is
    // what follows the range.
    const unsigned current = target.Length();
    const unsigned s = start < current ? start : current;
    const unsigned e = end < s ? s : (end < current ? end : current);
    const unsigned kept = current - (e - s);
    const unsigned tail = current - e;
    unsigned count = length;
    // When the new units fit in the removed range, the tail must move left before the resize,
    // which may drop units past the new length. Equal widths need no move at all.
    if (length <= e - s)
        {
        // Shrinking: the tail moves left while the old buffer is still there.
        if (tail && length != e - s)
            {
            uint16_t* units = target.WritableText();
            std::memmove(units + s + length, units + e, tail * sizeof(uint16_t));
            }
        target.ResizeBuffer(kept + length);
        const unsigned got = target.Length();
        // The buffer may hold fewer than kept + length units, so count is cut to what lies between
        // s and the length it really got.
        if (got < s + count)
            count = got > s ? got - s : 0;
        }
    else
        {
        // The sum is taken in 64 bits so that a long insertion cannot wrap; the request is capped
        // at the largest unsigned length.
        const uint64_t wanted = uint64_t(kept) + length;
        target.ResizeBuffer(wanted > 0xFFFFFFFFu ? 0xFFFFFFFFu : unsigned(wanted));
        const unsigned got = target.Length();
        // The tail stays whole, so only the units gained beyond kept take new text. Example: kept
        // 10, length 5, got 12 stores 2 units.
        count = got > kept ? got - kept : 0;
        if (count > length)
            count = length;
        // Growing moves the tail right after the resize. When count is 0, room can be shorter than
        // the tail, so the move is capped at room.
        if (tail && count != e - s)
            {
            const unsigned room = got > s + count ? got - (s + count) : 0;
            uint16_t* units = target.WritableText();
            std::memmove(units + s + count, units + e, (tail < room ? tail : room) * sizeof(uint16_t));
            }
        }
    // The copy is skipped for zero units, which is how Erase and empty replacements pass a null
    // text.
    if (count)
        std::memcpy(target.WritableText() + s, text, count * sizeof(uint16_t));
    // Callers continue at position + count, just after the units that were really stored.
    return { s, count };
    }

// Checks writability here, because ReplaceRange assumes it; an empty or reversed range leaves the
// string alone.
void Erase(MString& target, unsigned start, unsigned end)
    {
    if (target.Writable() && start < end)
        ReplaceRange(target, start, end, nullptr, 0);
    }

/** The UTF-16 form of a code point; values that are not code points become U+FFFF. */
unsigned EncodeUtf16(int code, uint16_t* out)
    {
    if (code < 0 || code > 0x10FFFF)
        code = 0xFFFF;
    if (code < 0x10000)
        {
        out[0] = uint16_t(code);
        return 1;
        }
    // 0xD7C0 folds the subtraction of 0x10000 into the high surrogate. U+1F600 gives 0xD7C0 + 0x7D
    // = 0xD83D, and 0xDC00 + 0x200 = 0xDE00.
    out[0] = uint16_t(0xD7C0 + (code >> 10));
    out[1] = uint16_t(0xDC00 + (code & 0x3FF));
    return 2;
    }

/**
Writes converted 8-bit text in chunks: the first chunk replaces the range, each later one is
inserted after what the previous chunks stored.
*/
class ChunkWriter
    {
    public:
    ChunkWriter(MString& target, unsigned start, unsigned end): m_target(target), m_start(start), m_end(end) { }

    void Put(uint16_t unit)
        {
        m_units[m_count++] = unit;
        if (m_count >= KChunkUnits - 1)
            Flush();
        }
    void PutCodePoint(int code)
        {
        // m_count is at most 126 here, since every Put and PutCodePoint flushes at 127, so a
        // surrogate pair always fits.
        m_count += EncodeUtf16(code, m_units + m_count);
        if (m_count >= KChunkUnits - 1)
            Flush();
        }
    void Finish()
        {
        // Flushes even with no units when nothing was written yet, so empty input still removes
        // the range from start to end.
        if (m_count || !m_flushed)
            Flush();
        }

    private:
    void Flush()
        {
        // Only the first flush removes the original range; each later one inserts at m_start with
        // an empty range.
        Placement placed = ReplaceRange(m_target, m_start, m_flushed ? m_start : m_end, m_units, m_count);
        // Moves on by the count stored, not the count sent, so when fixed storage drops units the
        // next chunk lands right after what was kept.
        m_start = placed.position + placed.count;
        m_flushed = true;
        m_count = 0;
        }

    MString& m_target;
    unsigned m_start;
    unsigned m_end;
    bool m_flushed = false;
    unsigned m_count = 0;
    uint16_t m_units[KChunkUnits];
    };

/** Units gathered on the stack, spilling to the heap only when there are many. */
class UnitCollector
    {
    public:
    void PutCodePoint(int code)
        {
        uint16_t units[2];
        unsigned n = EncodeUtf16(code, units);
        for (unsigned i = 0; i < n; i++)
            {
            // The first KChunkUnits units stay inline. The next unit copies them all to the heap
            // once, since m_heap is empty only until then, and later units are pushed after them.
            if (m_count < KChunkUnits)
                m_inline[m_count] = units[i];
            else
                {
                if (m_heap.empty())
                    m_heap.assign(m_inline, m_inline + KChunkUnits);
                m_heap.push_back(units[i]);
                }
            m_count++;
            }
        }
    // At exactly KChunkUnits units the heap is still empty, so the inline buffer is returned;
    // above that the heap holds every unit.
    const uint16_t* Data() const { return m_count > KChunkUnits ? m_heap.data() : m_inline; }
    unsigned Length() const { return m_count; }

    private:
    uint16_t m_inline[KChunkUnits];
    std::vector<uint16_t> m_heap;
    unsigned m_count = 0;
    };

inline bool IsPathSeparator(uint16_t c)
    {
    return c == '/' || c == '\\' || c == ':';
    }

/** The position of the extension's dot, or the length when there is no extension. */
unsigned ExtensionStart(const MString& path)
    {
    const unsigned length = path.Length();
    // Scans from the last unit down to index 1, so a dot at index 0 is not an extension. A
    // separator ends the scan, so "dir.x/file" has none; "a/b.txt" gives 3.
    for (unsigned i = length; i-- > 1; )
        {
        uint16_t c = path[i];
        if (IsPathSeparator(c))
            break;
        if (c == '.')
            return i;
        }
    return length;
    }

/** The position after the last path separator, or 0 when there is none. */
unsigned FileNameStart(const MString& path)
    {
    // "a/b.txt" gives 2; "c:x" gives 2, because ':' also separates.
    for (unsigned i = path.Length(); i > 0; i--)
        if (IsPathSeparator(path[i - 1]))
            return i;
    return 0;
    }

Text View(const uint16_t* text, unsigned length)
    {
    return length ? Text(text, length) : Text();
    }

/** A view of length units from start; no pointer is formed for an empty one. */
Text View(const MString& text, unsigned start, unsigned length)
    {
    return length ? Text(text.Data() + start, length) : Text();
    }

inline bool IsTrimmed(uint16_t c)
    {
    // Only tab, line feed, carriage return and space are trimmed.
    return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20;
    }

Text TrimmedView(const uint16_t* text, unsigned length)
    {
    unsigned start = 0;
    while (start < length && IsTrimmed(text[start]))
        start++;
    // "  ab \n" leaves start 2 and length 4, so the view is "ab".
    while (length > start && IsTrimmed(text[length - 1]))
        length--;
    return View(text + start, length - start);
    }

bool IsWordUnit(uint16_t c)
    {
    // The apostrophes and ':' keep forms like O'Neill inside one word for SetCase.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x17F) ||
        c == '\'' || c == ':' || c == 0x2019)
        return true;
    return Char(c).IsCategory(KLetterOrMarkCategories);
    }

enum class UnitCase { Lower, Upper, Title };

/** Upper-cases ASCII and Latin-1 in place; returns where it had to stop. */
unsigned UpperCaseLatin1(uint16_t* units, unsigned length)
    {
    unsigned i = 0;
    for (; i < length; i++)
        {
        uint16_t c = units[i];
        // Maps a to z and U+00E0 to U+00FE, but not U+00F7, by subtracting 0x20. U+00DF and any
        // unit above U+00FE outside the skipped block stop the pass and go to the general one.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            units[i] = uint16_t(c - 0x20);
        else if (c >= 0x2E00 && c <= 0xA63F)
            continue;       // CJK and other caseless scripts
        else if (c > 0xFE || c == 0xDF)
            break;
        }
    return i;
    }

/** Lower-cases ASCII and Latin-1 in place; returns where it had to stop. */
unsigned LowerCaseLatin1(uint16_t* units, unsigned length)
    {
    unsigned i = 0;
    for (; i < length; i++)
        {
        uint16_t c = units[i];
        // Unlike the upper-case pass, there is no skipped block, so the first unit above U+00FE
        // ends this pass.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            units[i] = uint16_t(c + 0x20);
        else if (c > 0xFE)
            break;
        }
    return i;
    }

} // namespace

void MString::Replace(unsigned start, unsigned end, const uint16_t* text, unsigned length)
    {
    if (!Writable())
        return;
    if (!text)
        length = 0;
    else if (length == KNulTerminated)
        length = NulTerminatedLength(text);
    const uint16_t* data = Data();
    // Units in spare capacity past the length count as inside the buffer, since a resize can write
    // there as well.
    const unsigned extent = MaxWritableLength() > m_length ? MaxWritableLength() : m_length;
    // std::greater_equal and std::less give a total order on pointers into unrelated buffers,
    // unlike the built-in operators.
    if (length && data && std::greater_equal<const uint16_t*>()(text, data) &&
        std::less<const uint16_t*>()(text, data + extent))
        {
        // The units would move or be overwritten while the buffer changes.
        std::vector<uint16_t> copy(text, text + length);
        ReplaceRange(*this, start, end, copy.data(), length);
        return;
        }
    ReplaceRange(*this, start, end, text, length);
    }

void MString::Replace(unsigned start, unsigned end, const char* text, unsigned length, int codePage)
    {
    if (!Writable())
        return;
    // A code page of 0 reads the bytes as UTF-8; any other value converts them through that page's
    // table.
    if (codePage)
        {
        ReplaceAndConvert(start, end, text, length, codePage);
        return;
        }
    if (!text)
        length = 0;
    else if (length == KNulTerminated)
        length = NulTerminatedLength(text);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    ChunkWriter writer(*this, start, end);
    // Leading ASCII bytes are written as units without decoding. Decoding starts at the first byte
    // of 0x80 or above and stops at the first nonzero result from Next.
    unsigned ascii = 0;
    while (ascii < length && bytes[ascii] < 0x80)
        writer.Put(bytes[ascii++]);
    if (ascii < length)
        {
        Utf8ToUtf32 iter(bytes + ascii, length - ascii);
        int code;
        while (iter.Next(code) == 0)
            writer.PutCodePoint(code);
        }
    writer.Finish();
    }

void MString::ReplaceAndConvert(unsigned start, unsigned end, const char* text, unsigned length, int codePage)
    {
    if (!Writable())
        return;
    const uint16_t* table = nullptr;
    // An unknown code page leaves the string unchanged.
    if (!CodePageTable(codePage, table))
        return;
    if (!text)
        length = 0;
    else if (length == KNulTerminated)
        length = NulTerminatedLength(text);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text);
    ChunkWriter writer(*this, start, end);
    for (unsigned i = 0; i < length; i++)
        writer.Put(table[bytes[i]]);
    writer.Finish();
    }

Result MString::Replace(unsigned start, unsigned end, MIter<int>& iter, unsigned maxCount)
    {
    if (!Writable())
        return KErrorNone;
    // Everything is read before the string changes: the iterator may walk this very string.
    UnitCollector units;
    Result error = KErrorNone;
    // maxCount limits code points, not units. End of data ends reading quietly; any other error
    // ends it too, but what was read is still written and the error is returned.
    for (unsigned i = 0; i < maxCount; i++)
        {
        int code;
        Result r = iter.Next(code);
        if (r == KErrorEndOfData)
            break;
        if (r != 0)
            {
            error = r;
            break;
            }
        units.PutCodePoint(code);
        }
    ReplaceRange(*this, start, end, units.Data(), units.Length());
    return error;
    }

void MString::DeletePrefix(const MString& prefix)
    {
    const unsigned n = prefix.Length();
    // Units are compared exactly, without folding. An empty prefix or one longer than the string
    // deletes nothing.
    if (n && n <= m_length && std::memcmp(Data(), prefix.Data(), n * sizeof(uint16_t)) == 0)
        Erase(*this, 0, n);
    }

void MString::DeleteSuffix(const MString& suffix)
    {
    const unsigned n = suffix.Length();
    if (n && n <= m_length && std::memcmp(Data() + (m_length - n), suffix.Data(), n * sizeof(uint16_t)) == 0)
        Erase(*this, m_length - n, m_length);
    }

void MString::AppendCommaSeparated(const String& key, const String& value, unsigned& count, unsigned max)
    {
    // An empty value is skipped and not counted. With count 1, key "a" and value "b", this appends
    // ", a=b" and leaves count at 2.
    if (count >= max || value.Length() == 0)
        return;
    static const uint16_t KCommaSpace[] = { ',', ' ' };
    static const uint16_t KEquals[] = { '=' };
    if (count > 0)
        Append(KCommaSpace, 2);
    if (key.Length())
        {
        Append(key);
        Append(KEquals, 1);
        }
    Append(value);
    count++;
    }

void MString::SetCase(LetterCase letterCase, const std::map<String, int>* titleCaseExceptions)
    {
    if (letterCase == LetterCase::KUnchanged || !Writable() || m_length == 0)
        return;

    // The Latin-1 passes change units in place up to where they stop; the word walk below picks up
    // from there. Title case starts it at 0.
    unsigned i = 0;
    if (letterCase == LetterCase::KUpper)
        i = UpperCaseLatin1(WritableText(), m_length);
    else if (letterCase == LetterCase::KLower)
        i = LowerCaseLatin1(WritableText(), m_length);

    const UnitCase baseCase = letterCase == LetterCase::KUpper ? UnitCase::Upper :
                              letterCase == LetterCase::KLower ? UnitCase::Lower : UnitCase::Title;
    // A KTitleCaseLower exception is ignored for the first word, which keeps its title case;
    // KTitleCaseUnchanged leaves any word as written.
    bool firstWord = true;
    while (i < m_length)
        {
        if (!IsWordUnit(Data()[i]))
            {
            i++;
            continue;
            }
        unsigned wordEnd = i + 1;
        while (wordEnd < m_length && IsWordUnit(Data()[wordEnd]))
            wordEnd++;

        UnitCase wordCase = baseCase;
        if (baseCase == UnitCase::Title && titleCaseExceptions)
            {
            // The lookup uses the word's units as they stand, before any change of case.
            auto found = titleCaseExceptions->find(String(Data() + i, wordEnd - i));
            if (found != titleCaseExceptions->end())
                {
                if (found->second == KTitleCaseUnchanged)
                    {
                    i = wordEnd;
                    firstWord = false;
                    continue;
                    }
                if (found->second == KTitleCaseLower && !firstWord)
                    wordCase = UnitCase::Lower;
                }
            }
        firstWord = false;

        // Title case covers the first unit, or the first three in O'Neill and l'Été.
        unsigned titled = 0;
        if (wordCase == UnitCase::Title)
            titled = wordEnd - i > 2 && IsApostrophe(Data()[i + 1]) ? 3 : 1;

        // k counts the units done in this word and is checked against titled. In O'Neill, O, the
        // apostrophe and N take title case and "eill" lower case.
        for (unsigned k = 0; i < wordEnd; k++)
            {
            Char c(Data()[i]);
            int mapped[2];
            int count = 0;
            if (wordCase == UnitCase::Upper)
                c.GetUpperCase(mapped, count);
            else if (wordCase == UnitCase::Lower || k >= titled)
                c.GetLowerCase(mapped, count);
            else
                c.GetTitleCase(mapped, count);

            // A one-to-one mapping inside the BMP is written in place, and the length stays the
            // same.
            if (count == 1 && mapped[0] >= 0 && mapped[0] <= 0xFFFF)
                {
                WritableText()[i] = uint16_t(mapped[0]);
                i++;
                continue;
                }
            // A mapping of at most two code points needs at most four units.
            uint16_t units[4];
            unsigned n = 0;
            for (int m = 0; m < count; m++)
                n += EncodeUtf16(mapped[m], units + n);
            // Fixed storage may keep fewer units than the mapping has; the walk goes on after those kept.
            unsigned stored = ReplaceRange(*this, i, i + 1, units, n).count;
            // The end of the word moves by stored - 1. When nothing was stored the unit is gone, i
            // stays put and the word ends one unit sooner.
            wordEnd = wordEnd - 1 + stored;
            i += stored;
            }
        }
    }

void MString::SetSentenceCase()
    {
    if (!Writable() || m_length == 0)
        return;
    Char first(Data()[0]);
    // Only a first unit in category Ll is changed, and only into one unit within the BMP; nothing
    // else in the text is touched.
    if (first.Category() != CharCategory::Ll)
        return;
    int mapped[2];
    int count = 0;
    first.GetTitleCase(mapped, count);
    if (count == 1 && mapped[0] >= 0 && mapped[0] <= 0xFFFF)
        WritableText()[0] = uint16_t(mapped[0]);
    }

void MString::SetPathExtension(const char* extension)
    {
    if (!Writable())
        return;
    // The dot goes with the old extension, so the new one is appended exactly as given, as UTF-8.
    // A null extension only strips the old one.
    Erase(*this, ExtensionStart(*this), m_length);
    if (extension)
        Replace(m_length, m_length, extension, KNulTerminated, 0);
    }

Text MString::First(unsigned n) const
    {
    return View(*this, 0, n < m_length ? n : m_length);
    }

Text MString::Last(unsigned n) const
    {
    if (n > m_length)
        n = m_length;
    return View(*this, m_length - n, n);
    }

Text MString::Substring(unsigned start, unsigned n) const
    {
    if (start >= m_length)
        return Text();
    const unsigned left = m_length - start;
    return View(*this, start, n < left ? n : left);
    }

Text MString::Token(unsigned index, const MString* separators, const MString* delimiters) const
    {
    // An index at or past the length gives an empty view without running the tokenizer.
    if (index >= m_length)
        return Text();
    static const uint16_t KComma[] = { ',' };
    const Text comma(KComma, 1);
    // With no separators, or empty ones, tokens are split at commas.
    if (!separators || separators->Length() == 0)
        separators = &comma;
    TStringTokenizer tokenizer(*this, separators, delimiters, false);
    for (unsigned i = 0; ; i++)
        {
        Text token = tokenizer.NextToken();
        // The walk stops at the first empty token, so an index past the last token gives an empty
        // view.
        if (token.Length() == 0)
            return Text();
        if (i == index)
            return TrimmedView(token.Data(), token.Length());
        }
    }

Text MString::Trimmed() const
    {
    return m_length ? TrimmedView(Data(), m_length) : Text();
    }

Text MString::PathExtension() const
    {
    const unsigned start = ExtensionStart(*this);
    // The view includes the dot: "a/b.txt" gives ".txt", and a path with no extension gives an
    // empty view.
    return View(*this, start, m_length - start);
    }

Text MString::PathDirectory() const
    {
    // The directory keeps its final separator: "a/b.txt" gives "a/".
    return View(*this, 0, FileNameStart(*this));
    }

Text MString::PathFileName() const
    {
    const unsigned start = FileNameStart(*this);
    return View(*this, start, m_length - start);
    }

} // namespace HalvorineCore
