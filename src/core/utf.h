// Code-point iterators over UTF-8, UTF-16 and UTF-32 data, and the UTF-8 converters.
#pragma once

#include <cstdint>

#include "core/string.h"

namespace HalvorineCore {

/**
Decodes UTF-8 leniently: it never rejects input. The lead byte alone fixes the length of a
sequence (a stray continuation byte leads a two-byte one), continuation bytes give their low six
bits, and overlong forms and encoded surrogates pass as they come. A sequence cut off by the end
of the data is not delivered.
*/
class Utf8ToUtf32: public MIter<int>
    {
    public:
    Utf8ToUtf32(const uint8_t* text, unsigned length);
    Result Next(int& code) override;
    void Back() override;

    private:
    const uint8_t* m_start;
    const uint8_t* m_current;
    const uint8_t* m_end;
    bool m_atEnd = false;
    };

/** Decodes UTF-16; an unpaired surrogate is delivered as its own value. */
class Utf16ToUtf32: public MIter<int>
    {
    public:
    Utf16ToUtf32(const uint16_t* text, unsigned length);
    explicit Utf16ToUtf32(const MString& text): Utf16ToUtf32(text.Data(), text.Length()) { }
    Result Next(int& code) override;
    void Back() override;

    /** The position of the next unit to read, counted from the start. */
    unsigned Position() const { return unsigned(m_current - m_start); }
    void SetPosition(unsigned position)
        {
        m_current = m_start + position;
        m_atEnd = false;
        }

    private:
    const uint16_t* m_start;
    const uint16_t* m_current;
    const uint16_t* m_end;
    bool m_atEnd = false;
    };

class Utf32Iter: public MIter<int>
    {
    public:
    Utf32Iter(const int32_t* text, unsigned length);
    Result Next(int& code) override;
    void Back() override;

    private:
    const int32_t* m_start;
    const int32_t* m_current;
    const int32_t* m_end;
    bool m_atEnd = false;
    };

/**
Converts UTF-8 to UTF-16 as a local object: up to 128 units inline, more on the heap. A sequence
cut off by the end of the input is written as the value decoded so far and recorded as error KErrorEndOfData.
*/
class TUtf16Buffer
    {
    public:
    /** extra: further units of capacity beyond the source length, for the caller's use. */
    TUtf16Buffer(const uint8_t* text, unsigned length, unsigned extra = 0);
    ~TUtf16Buffer();
    TUtf16Buffer(const TUtf16Buffer&) = delete;
    TUtf16Buffer& operator=(const TUtf16Buffer&) = delete;

    const uint16_t* Data() const { return m_text; }
    uint16_t* Data() { return m_text; }
    unsigned Length() const { return m_length; }
    unsigned Capacity() const { return m_capacity; }
    Result Error() const { return m_error; }

    private:
    static constexpr unsigned KInlineCapacity = 128;

    unsigned m_capacity;
    uint16_t* m_text;
    uint16_t m_inline[KInlineCapacity];
    unsigned m_length = 0;
    Result m_error;
    };

/**
Encodes every code point iter delivers as UTF-8 into out and returns the byte count; with out
null it only counts. Values below 0 or above 0x10FFFF are written as U+FFFF.
*/
unsigned Utf32ToUtf8(uint8_t* out, MIter<int>& iter);

inline bool IsAsciiDigit(unsigned unit) { return unit >= '0' && unit <= '9'; }
/** The ASCII apostrophe or the right single quotation mark used as one. */
inline bool IsApostrophe(unsigned unit) { return unit == '\'' || unit == 0x2019; }
inline bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

/** The length in units of NUL-terminated 16-bit text; 0 for a null pointer. */
unsigned NulTerminatedLength(const uint16_t* text);
/** The length in bytes of NUL-terminated 8-bit text. */
unsigned NulTerminatedLength(const char* text);

/**
The UTF-16 unit of a byte in Windows code page 1251, 1252 or 1256; bytes below 0x80 map to
themselves and positions a code page leaves undefined to the C1 control with their number.
Returns false for any other code page.
*/
bool CodePageTable(int codePage, const uint16_t*& table);

} // namespace HalvorineCore
