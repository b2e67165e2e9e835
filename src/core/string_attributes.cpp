// Attribute text: a label, then items each introduced by U+0000 and written key=value.

#include "core/string.h"

#include <cstring>

namespace HalvorineCore {

namespace {

constexpr uint16_t KItemStart = 0;
constexpr uint16_t KEquals = '=';

/** The end of the key that starts at position: the first '=' or U+0000, or the end. */
unsigned KeyEnd(const uint16_t* text, unsigned length, unsigned position)
    {
    while (position < length && text[position] != KEquals && text[position] != KItemStart)
        position++;
    return position;
    }

/** The end of the item or label that runs on from position: the next U+0000, or the end. */
unsigned ItemEnd(const uint16_t* text, unsigned length, unsigned position)
    {
    while (position < length && text[position] != KItemStart)
        position++;
    return position;
    }

Text View(const uint16_t* text, unsigned start, unsigned end)
    {
    return end > start ? Text(text + start, end - start) : Text();
    }

} // namespace

void MString::FindStringAttrib(const MString& key, unsigned& keyStart, unsigned& valueStart, unsigned& valueEnd) const
    {
    const uint16_t* text = Data();
    const unsigned keyLength = key.Length();
    const unsigned labelEnd = ItemEnd(text, m_length, 0);
    if (keyLength == 0)
        {
        keyStart = valueStart = 0;
        valueEnd = labelEnd;
        return;
        }

    for (unsigned position = labelEnd; position < m_length; )
        {
        const unsigned start = position + 1;
        const unsigned keyEnd = KeyEnd(text, m_length, start);
        const unsigned itemEnd = ItemEnd(text, m_length, keyEnd);
        if (keyEnd - start == keyLength && std::memcmp(text + start, key.Data(), keyLength * sizeof(uint16_t)) == 0)
            {
            keyStart = start;
            valueStart = keyEnd < itemEnd ? keyEnd + 1 : keyEnd;
            valueEnd = itemEnd;
            return;
            }
        position = itemEnd;
        }

    // A text too short to hold U+0000, the key, '=' and a value reports an absent key at 0. The
    // items are still searched first: the key may be there with an empty value, and SetAttribute
    // must find it to fill it in.
    const bool tooShort = m_length >= 3 && m_length - 3 < keyLength;
    keyStart = valueStart = valueEnd = tooShort ? 0 : m_length;
    }

Text MString::Attribute(const MString& key) const
    {
    if (m_length == 0)
        return Text();
    unsigned keyStart, valueStart, valueEnd;
    FindStringAttrib(key, keyStart, valueStart, valueEnd);
    return View(Data(), valueStart, valueEnd);
    }

void MString::SetAttribute(const MString& key, const MString& value)
    {
    if (!Writable())
        return;
    unsigned keyStart, valueStart, valueEnd;
    FindStringAttrib(key, keyStart, valueStart, valueEnd);
    const unsigned keyLength = key.Length();

    if (value.Length() == 0)
        {
        if (keyStart < valueEnd)
            Replace(keyStart ? keyStart - 1 : 0, valueEnd, static_cast<const uint16_t*>(nullptr), 0);
        return;
        }

    if (valueStart < valueEnd || keyLength == 0)
        {
        // A value to replace, or the label, which is there even when it is empty.
        Replace(valueStart, valueEnd, value.Data(), value.Length());
        return;
        }

    if (keyStart < valueEnd)
        {
        // The key is there with an empty value: fill that item in, or Attribute would go on
        // returning the empty value of the first item with the key.
        if (valueStart > keyStart + keyLength)
            Replace(valueStart, valueStart, value.Data(), value.Length());
        else
            {
            String item(&KEquals, 1);
            item.Append(value);
            Replace(valueStart, valueStart, item.Data(), item.Length());
            }
        return;
        }

    // The item is built first: key and value may be views into this text.
    String item(&KItemStart, 1);
    item.Append(key);
    item.Append(&KEquals, 1);
    item.Append(value);
    const unsigned before = m_length;
    Replace(before, before, item.Data(), item.Length());
    // Fixed storage keeps what fits, but an item cut within its key would name another attribute.
    if (m_length > before && m_length - before < keyLength + 2)
        Replace(before, m_length, static_cast<const uint16_t*>(nullptr), 0);
    }

bool MString::NextAttribute(unsigned& position, Text& key, Text& value) const
    {
    key = Text();
    value = Text();
    if (position >= m_length)
        return false;
    const uint16_t* text = Data();
    unsigned valueStart = 0;
    if (position > 0)
        {
        const unsigned keyEnd = KeyEnd(text, m_length, position);
        key = View(text, position, keyEnd);
        valueStart = keyEnd < m_length && text[keyEnd] == KEquals ? keyEnd + 1 : keyEnd;
        }
    const unsigned valueEnd = ItemEnd(text, m_length, valueStart);
    value = View(text, valueStart, valueEnd);
    position = valueEnd < m_length ? valueEnd + 1 : m_length;
    return true;
    }

} // namespace HalvorineCore
