/*
 * Hands out another iterator's code points as a match method sees them: characters it ignores are
 * skipped, accents are stripped and letters are lowered. The constructor reads the method's flags
 * once. Next first delivers any code points left over from an earlier case mapping, then pulls a
 * new one and folds it. Reading is forward only.
 */
#include "core/detail/folding_iterator.h"

#include "core/char_properties.h"

namespace HalvorineCore {

namespace {

// The first and last code points that Char::AccentStripped can change.
constexpr int KFirstAccented = 0xC0;
constexpr int KLastAccented = 0x17F;

} // namespace

// The flags are tested once here, so Next does not ask the method about them for every character.
FoldingIterator::FoldingIterator(MIter<int>& iter, StringMatchMethod method) noexcept:
    m_iter(&iter),
    m_method(method),
    m_ignores(method.AnyAreSet(StringMatchMethodFlag::IgnoreSymbolsFlag, StringMatchMethodFlag::IgnoreWhitespaceFlag)),
    m_foldAccents(method.AnyAreSet(StringMatchMethodFlag::FoldAccentsFlag)),
    m_foldCase(method.AnyAreSet(StringMatchMethodFlag::FoldCaseFlag))
    {
    }

Result FoldingIterator::Next(int& code)
    {
    // Code points that a case mapping produced after its first one come out before anything new is
    // read.
    if (m_index < m_count)
        {
        code = m_buffer[m_index++];
        return KErrorNone;
        }

    int c;
    for (;;)
        {
        Result result = m_iter->Next(c);
        // At the end, or on failure, the caller gets -1 along with the underlying result.
        if (result != KErrorNone)
            {
            code = -1;
            return result;
            }
        if (!m_ignores || !m_method.Ignore(c))
            break;
        }

    // The range test avoids a table lookup for most characters; for example 'a' (0x61) stays as it
    // is.
    if (m_foldAccents && c >= KFirstAccented && c <= KLastAccented)
        c = Char(c).AccentStripped();

    if (m_foldCase)
        {
        // ASCII (and any negative value a UTF-32 source may hold) needs no table.
        if (c < 0x80)
            {
            // Example: 'Q' (0x51) plus 0x20 gives 'q' (0x71).
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
            }
        else
            {
            int count = 0;
            // The first mapped code point is returned now, and the rest are queued from index 1.
            Char(c).GetLowerCase(m_buffer, count);
            if (count > 0)
                {
                c = m_buffer[0];
                m_count = count;
                m_index = 1;
                }
            }
        }

    code = c;
    return KErrorNone;
    }

void FoldingIterator::Back()
    {
    throw Result(KErrorUnimplemented);
    }

} // namespace HalvorineCore
