/*
 * Decodes text in UTF-8, UTF-16 or UTF-32 one code point at a time through MIter<int> iterators,
 * converts UTF-8 to UTF-16 into a buffer, and encodes code points back to UTF-8. Each iterator
 * keeps a start, a cursor and an end pointer. Next advances the cursor past one code point, and
 * Back steps it back over one. Reaching the end sets an at-end flag without moving the cursor, so
 * a Back after a failed Next only clears that flag, because the failure moved nothing. The UTF-8
 * iterator and the UTF-8 to UTF-16 buffer both read lead bytes through SequenceShape.
 */
#include "core/utf.h"

#include <new>

namespace HalvorineCore {

namespace {

// The number of continuation bytes a lead byte announces and the mask of its payload bits.
// Any byte from 0x80 leads a sequence, stray continuation bytes included.
inline void SequenceShape(uint8_t lead, unsigned& continuations, unsigned& mask)
    {
    // Example: 0xC3 gives one continuation and mask 0x1F, so C3 A9 decodes to (0x03 << 6) | 0x29 =
    // 0xE9.
    if (lead <= 0xDF)      { continuations = 1; mask = 0x1F; }
    else if (lead <= 0xEF) { continuations = 2; mask = 0x0F; }
    else if (lead <= 0xF7) { continuations = 3; mask = 0x07; }
    else if (lead <= 0xFB) { continuations = 4; mask = 0x03; }
    else                   { continuations = 5; mask = 0x01; }
    }

} // namespace

unsigned NulTerminatedLength(const uint16_t* text)
    {
    if (!text)
        return 0;
    const uint16_t* p = text;
    while (*p)
        p++;
    return unsigned(p - text);
    }

unsigned NulTerminatedLength(const char* text)
    {
    const char* p = text;
    while (*p)
        p++;
    return unsigned(p - text);
    }

Utf8ToUtf32::Utf8ToUtf32(const uint8_t* text, unsigned length):
    m_start(text),
    m_current(text),
    m_end(text + (length == KNulTerminated ? NulTerminatedLength(reinterpret_cast<const char*>(text)) : length))
    {
    }

Result Utf8ToUtf32::Next(int& code)
    {
    if (m_current >= m_end)
        {
        m_atEnd = true;
        return KErrorEndOfData;
        }
    uint8_t lead = *m_current;
    if (lead < 0x80)
        {
        code = lead;
        m_current++;
        return KErrorNone;
        }
    unsigned continuations, mask;
    SequenceShape(lead, continuations, mask);
    // The sequence needs continuations + 1 bytes from the cursor. With lead 0xE2 and only two
    // bytes left, 2 <= 2 ends the data, and the cursor stays on the lead.
    if (unsigned(m_end - m_current) <= continuations)
        {
        m_atEnd = true;
        return KErrorEndOfData;
        }
    // At most 1 + 5 * 6 = 31 bits: always fits an int.
    unsigned value = lead & mask;
    for (unsigned i = 1; i <= continuations; i++)
        value = (value << 6) | (m_current[i] & 0x3F);
    m_current += continuations + 1;
    code = int(value);
    return KErrorNone;
    }

void Utf8ToUtf32::Back()
    {
    if (m_atEnd)
        {
        m_atEnd = false;
        return;
        }
    if (m_current > m_start)
        {
        // Steps back over continuation bytes to the byte that led the last sequence, stopping at
        // the start.
        do
            m_current--;
        while (m_current > m_start && (*m_current & 0xC0) == 0x80);
        }
    }

Utf16ToUtf32::Utf16ToUtf32(const uint16_t* text, unsigned length):
    m_start(text),
    m_current(text),
    m_end(text + (length == KNulTerminated ? NulTerminatedLength(text) : length))
    {
    }

Result Utf16ToUtf32::Next(int& code)
    {
    if (m_current >= m_end)
        {
        m_atEnd = true;
        return KErrorEndOfData;
        }
    unsigned unit = *m_current++;
    if (IsHighSurrogate(unit) && m_current < m_end && IsLowSurrogate(*m_current))
        {
        // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        code = int(0x10000 + ((unit - 0xD800) << 10) + (*m_current - 0xDC00));
        m_current++;
        }
    else
        code = int(unit);
    return KErrorNone;
    }

void Utf16ToUtf32::Back()
    {
    if (m_atEnd)
        {
        m_atEnd = false;
        return;
        }
    // A pair just read is stepped over whole, so Back undoes the Next that delivered it.
    if (m_current - m_start >= 2 && IsHighSurrogate(m_current[-2]) && IsLowSurrogate(m_current[-1]))
        m_current -= 2;
    else if (m_current > m_start)
        m_current--;
    }

Utf32Iter::Utf32Iter(const int32_t* text, unsigned length):
    m_start(text),
    m_current(text),
    m_end(text + length)
    {
    if (length == KNulTerminated)
        {
        m_end = text;
        while (*m_end)
            m_end++;
        }
    }

Result Utf32Iter::Next(int& code)
    {
    if (m_current >= m_end)
        {
        m_atEnd = true;
        return KErrorEndOfData;
        }
    code = *m_current++;
    return KErrorNone;
    }

void Utf32Iter::Back()
    {
    if (m_atEnd)
        m_atEnd = false;
    else if (m_current > m_start)
        m_current--;
    }

TUtf16Buffer::TUtf16Buffer(const uint8_t* text, unsigned length, unsigned extra)
    {
    if (length == KNulTerminated)
        length = NulTerminatedLength(reinterpret_cast<const char*>(text));
    // Every code point takes no more units than it took bytes, so the source length suffices.
    uint64_t capacity = uint64_t(length) + extra;
    // m_capacity is unsigned, so a capacity past 32 bits is refused as an allocation failure.
    if (capacity > 0xFFFFFFFFu)
        throw std::bad_alloc();
    m_capacity = unsigned(capacity);
    // Up to KInlineCapacity units use the array inside the object, and the destructor frees only a
    // heap buffer.
    m_text = m_capacity <= KInlineCapacity ? m_inline : new uint16_t[m_capacity];

    auto put = [this](unsigned c)
        {
        if (c < 0x10000)
            m_text[m_length++] = uint16_t(c);
        else if (c <= 0x10FFFF)
            {
            // 0xD7C0 is 0xD800 less 0x10000 >> 10. Example: 0x1F600 gives 0xD7C0 + 0x7D = 0xD83D
            // and 0xDC00 + 0x200 = 0xDE00. Values above 0x10FFFF write nothing.
            m_text[m_length++] = uint16_t(0xD7C0 + (c >> 10));
            m_text[m_length++] = uint16_t(0xDC00 + (c & 0x3FF));
            }
        };

    const uint8_t* p = text;
    const uint8_t* end = text + length;
    while (p < end)
        {
        uint8_t lead = *p++;
        if (lead < 0x80)
            {
            m_text[m_length++] = lead;
            continue;
            }
        unsigned continuations, mask;
        SequenceShape(lead, continuations, mask);
        unsigned value = lead & mask;
        unsigned available = unsigned(end - p);
        // At the end of the input only the available bytes are read: E2 82 as the last two bytes
        // gives n = 1 and writes (0x02 << 6) | 0x02 = 0x82.
        unsigned n = continuations <= available ? continuations : available;
        for (unsigned i = 0; i < n; i++)
            value = (value << 6) | (*p++ & 0x3F);
        put(value);
        if (n < continuations)
            {
            m_error = KErrorEndOfData;
            break;
            }
        }
    }

TUtf16Buffer::~TUtf16Buffer()
    {
    if (m_text != m_inline)
        delete [] m_text;
    }

unsigned Utf32ToUtf8(uint8_t* out, MIter<int>& iter)
    {
    unsigned count = 0;
    int code;
    // Reads until Next gives a result other than 0, as it does at the end of the data.
    while (iter.Next(code) == 0)
        {
        // Example: 0x20AC takes three bytes: 0xE2, 0x80 | 0x02 = 0x82 and 0x80 | 0x2C = 0xAC.
        unsigned c = code < 0 || code > 0x10FFFF ? 0xFFFF : unsigned(code);
        uint8_t bytes[4];
        unsigned n;
        if (c < 0x80)
            {
            bytes[0] = uint8_t(c);
            n = 1;
            }
        else if (c < 0x800)
            {
            bytes[0] = uint8_t(0xC0 | (c >> 6));
            bytes[1] = uint8_t(0x80 | (c & 0x3F));
            n = 2;
            }
        else if (c < 0x10000)
            {
            bytes[0] = uint8_t(0xE0 | (c >> 12));
            bytes[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = uint8_t(0x80 | (c & 0x3F));
            n = 3;
            }
        else
            {
            bytes[0] = uint8_t(0xF0 | (c >> 18));
            bytes[1] = uint8_t(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = uint8_t(0x80 | (c & 0x3F));
            n = 4;
            }
        // With out null the bytes are counted but not stored, so the same call can size a buffer.
        if (out)
            for (unsigned i = 0; i < n; i++)
                *out++ = bytes[i];
        count += n;
        }
    return count;
    }

} // namespace HalvorineCore
