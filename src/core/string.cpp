/*
 * Implements MString's setting, appending and UTF conversion on top of its virtual storage slots,
 * and the constructors of the Text view and the owning String. Set and Append ask ResizeBuffer for
 * the new length, then copy only as many units as the storage granted, so fixed buffers keep what
 * fits. A source that lies inside the target's own buffer is handled separately, because resizing
 * may move or free it. String keeps up to 32 units inline and otherwise uses a heap array whose
 * size is the next power of two.
 */
#include "core/string.h"

#include <bit>
#include <cstring>
#include <functional>
#include <new>

#include "core/utf.h"

namespace HalvorineCore {

namespace {

// Larger texts cannot be allocated.
constexpr unsigned KMaxStringLength = 1u << 30;

// std::less and std::greater_equal give a total order even for pointers into unrelated arrays,
// where the built-in operators are unspecified. An empty text gives an empty range, so the result
// is false.
inline bool Inside(const uint16_t* p, const MString& s)
    {
    const uint16_t* data = s.Data();
    return std::greater_equal<const uint16_t*>()(p, data) && std::less<const uint16_t*>()(p, data + s.Length());
    }

inline void CopyUnits(uint16_t* to, const uint16_t* from, unsigned count)
    {
    if (count)
        std::memmove(to, from, count * sizeof(uint16_t));
    }

} // namespace

void MString::Set(const uint16_t* text, unsigned length)
    {
    if (!Writable())
        return;
    if (length == KNulTerminated)
        length = NulTerminatedLength(text);
    if (length && Inside(text, *this))
        {
        // The source may move when the buffer is resized: bring it to the start first.
        CopyUnits(WritableText(), text, length);
        ResizeBuffer(length);
        return;
        }
    ResizeBuffer(length);
    // The copy uses the smaller of granted and requested lengths: in a TextBuffer<8>, setting 10
    // units keeps the first 8.
    CopyUnits(WritableText(), text, m_length < length ? m_length : length);
    }

void MString::Set(const char* text, unsigned length)
    {
    if (!Writable())
        return;
    // The UTF-8 text is decoded into a temporary UTF-16 buffer, and the unit overload then does
    // the copying.
    TUtf16Buffer units(reinterpret_cast<const uint8_t*>(text), length);
    Set(units.Data(), units.Length());
    }

void MString::Append(const MString& other)
    {
    Append(other.Data(), other.Length());
    }

void MString::Append(const uint16_t* text, unsigned length)
    {
    if (!Writable())
        return;
    if (length == KNulTerminated)
        length = NulTerminatedLength(text);
    if (!length)
        return;
    unsigned old = m_length;
    bool inside = Inside(text, *this);
    // The offset is saved because ResizeBuffer may reallocate. For example, a String holding 40
    // units in a 64-unit array that appends itself wants 80 units, so it gets a new 128-unit array
    // and the old one is freed; text is then rebuilt from the new Data().
    size_t offset = inside ? size_t(text - Data()) : 0;
    uint64_t wanted = uint64_t(old) + length;
    // The sum is computed in 64 bits and clamped, so a huge length cannot wrap into a small one;
    // String then throws bad_alloc for any length above 1 << 30.
    ResizeBuffer(wanted > 0xFFFFFFFFu ? 0xFFFFFFFFu : unsigned(wanted));
    if (inside)
        text = Data() + offset;
    // room is 0 when the storage granted no more than the old length.
    unsigned room = m_length > old ? m_length - old : 0;
    CopyUnits(WritableText() + old, text, room < length ? room : length);
    }

std::string MString::CreateUtf8String() const
    {
    Utf16ToUtf32 counter(Data(), m_length);
    // The first pass, with a null output, only counts the UTF-8 bytes. A second iterator is needed
    // because the first one has been consumed.
    std::string result(Utf32ToUtf8(nullptr, counter), '\0');
    Utf16ToUtf32 iter(Data(), m_length);
    Utf32ToUtf8(reinterpret_cast<uint8_t*>(result.data()), iter);
    return result;
    }

std::u16string MString::CreateUtf16String() const
    {
    std::u16string result(m_length, u'\0');
    if (m_length)
        std::memcpy(result.data(), Data(), m_length * sizeof(uint16_t));
    return result;
    }

// A null pointer gives length 0, and a zero length stores a null pointer.
Text::Text(const uint16_t* text, unsigned length):
    MString(text ? (length == KNulTerminated ? NulTerminatedLength(text) : length) : 0),
    m_text(m_length ? text : nullptr)
    {
    }

Text::Text(const char16_t* text, unsigned length):
    Text(reinterpret_cast<const uint16_t*>(text), length)
    {
    }

String::String() noexcept = default;

String::String(const String& other): MString()
    {
    Set(other.Data(), other.Length());
    }

String::String(const MString& other): MString()
    {
    Set(other.Data(), other.Length());
    }

String::String(String&& other) noexcept: MString()
    {
    TakeFrom(other);
    }

String::String(const char* text, unsigned length): MString()
    {
    MString::Set(text, length);
    }

String::String(const uint16_t* text, unsigned length): MString()
    {
    Set(text, length);
    }

String::String(const char16_t* text, unsigned length): MString()
    {
    Set(reinterpret_cast<const uint16_t*>(text), length);
    }

String::String(const std::string& text): MString()
    {
    MString::Set(text.data(), unsigned(text.size()));
    }

String& String::operator=(const String& other)
    {
    if (&other != this)
        Set(other.Data(), other.Length());
    return *this;
    }

String& String::operator=(const MString& other)
    {
    if (&other != this)
        Set(other.Data(), other.Length());
    return *this;
    }

String& String::operator=(String&& other) noexcept
    {
    if (&other != this)
        {
        if (m_text != m_inline)
            delete [] m_text;
        TakeFrom(other);
        }
    return *this;
    }

String::~String()
    {
    if (m_text != m_inline)
        delete [] m_text;
    }

// A heap array changes owner, but inline units must be copied because each object has its own
// m_inline. The other string is reset to empty inline storage so its destructor frees nothing.
void String::TakeFrom(String& other) noexcept
    {
    if (other.m_text != other.m_inline)
        {
        m_text = other.m_text;
        m_capacity = other.m_capacity;
        }
    else
        {
        m_text = m_inline;
        m_capacity = KInlineLength;
        CopyUnits(m_inline, other.m_inline, other.m_length);
        }
    m_length = other.m_length;
    other.m_text = other.m_inline;
    other.m_capacity = KInlineLength;
    other.m_length = 0;
    }

void String::ResizeBuffer(unsigned length)
    {
    if (length > KMaxStringLength)
        throw std::bad_alloc();
    if (length <= KInlineLength)
        {
        if (m_text != m_inline)
            {
            CopyUnits(m_inline, m_text, m_length < length ? m_length : length);
            delete [] m_text;
            m_text = m_inline;
            m_capacity = KInlineLength;
            }
        m_length = length;
        return;
        }
    // 33 units get a 64-unit array and 100 units get 128. A new array is allocated only when the
    // capacity changes, so shrinking from 100 to 70 units keeps the 128-unit array.
    unsigned capacity = std::bit_ceil(length);
    if (capacity != m_capacity)
        {
        uint16_t* text = new uint16_t[capacity];
        CopyUnits(text, m_text, m_length < length ? m_length : length);
        if (m_text != m_inline)
            delete [] m_text;
        m_text = text;
        m_capacity = capacity;
        }
    m_length = length;
    }

} // namespace HalvorineCore
