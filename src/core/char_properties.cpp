#include "core/char_properties.h"

namespace HalvorineCore {

namespace {

/** The properties shared by a set of code points. */
struct CharRecord
    {
    uint32_t m_category;    // one CharCategory bit, plus KLowerCaseDelta when m_caseDelta gives the lower case
    int32_t m_caseDelta;    // lower case - c with KLowerCaseDelta, else c - upper case
    uint32_t m_bidi;        // one BidiClass bit
    int32_t m_mirrorDelta;  // mirrored glyph - c, 0 when there is none
    };

constexpr uint32_t KLowerCaseDelta = 0x40000000;

// Records 0 to 29 carry just a category; of them only title-case letters need case handling in code.
constexpr unsigned KPlainRecords = 30;
constexpr unsigned KPlainTitleCaseRecord = 2;
// The title-case digraphs U+01C5, U+01C8, U+01CB and U+01F2 sit between their upper-case form
// (c - 1) and their lower-case form (c + 1).
constexpr int KLastTitleCaseDigraph = 0x1F2;

constexpr uint32_t KSeparatorCategories =
    uint32_t(CharCategory::Zs) | uint32_t(CharCategory::Zl) | uint32_t(CharCategory::Zp);

constexpr int KAccentFirst = 0xC0;
constexpr int KAccentLast = 0x17F;

#include "core/char_tables.inc"

static_assert(sizeof(KCharRecords) / sizeof(KCharRecords[0]) <= 256);
static_assert(sizeof(KAccentStripped) / sizeof(KAccentStripped[0]) == KAccentLast - KAccentFirst + 1);

constexpr bool InBmp(int code) noexcept
    {
    return unsigned(code) <= 0xFFFF;
    }

/** The record index of a BMP code point. */
inline unsigned RecordIndex(int code) noexcept
    {
    return KCharStage2[KCharStage1[code >> 8] + (code & 0xFF)];
    }

inline uint32_t CategoryBit(const CharRecord& record) noexcept
    {
    return record.m_category & ~KLowerCaseDelta;
    }

} // namespace

CharCategory Char::Category() const
    {
    if (!InBmp(m_code))
        return CharCategory::Cn;
    return CharCategory(CategoryBit(KCharRecords[RecordIndex(m_code)]));
    }

BidiClass Char::BidiType() const
    {
    if (!InBmp(m_code))
        return BidiClass::ON;
    return BidiClass(KCharRecords[RecordIndex(m_code)].m_bidi);
    }

int Char::Mirrored() const
    {
    if (!InBmp(m_code))
        return m_code;
    return m_code + KCharRecords[RecordIndex(m_code)].m_mirrorDelta;
    }

void Char::GetLowerCase(int* out, int& count) const
    {
    count = 1;
    out[0] = m_code;
    if (!InBmp(m_code))
        return;
    unsigned index = RecordIndex(m_code);
    const CharRecord& record = KCharRecords[index];
    if (record.m_category & KLowerCaseDelta)
        out[0] = m_code + record.m_caseDelta;
    else if (index == KPlainTitleCaseRecord && m_code <= KLastTitleCaseDigraph)
        out[0] = m_code + 1;
    }

void Char::GetUpperCase(int* out, int& count) const
    {
    count = 1;
    out[0] = m_code;
    if (!InBmp(m_code))
        return;
    if (m_code == 0xDF)
        {
        out[0] = 'S';
        out[1] = 'S';
        count = 2;
        return;
        }
    unsigned index = RecordIndex(m_code);
    const CharRecord& record = KCharRecords[index];
    if (index >= KPlainRecords && !(record.m_category & KLowerCaseDelta))
        out[0] = m_code - record.m_caseDelta;
    else if (index == KPlainTitleCaseRecord && m_code <= KLastTitleCaseDigraph)
        out[0] = m_code - 1;
    }

void Char::GetTitleCase(int* out, int& count) const
    {
    // Each digraph group (upper, title, lower) takes its title-case member.
    int title = 0;
    if (m_code >= 0x1C4 && m_code <= 0x1C6)
        title = 0x1C5;
    else if (m_code >= 0x1C7 && m_code <= 0x1C9)
        title = 0x1C8;
    else if (m_code >= 0x1CA && m_code <= 0x1CC)
        title = 0x1CB;
    else if (m_code >= 0x1F1 && m_code <= 0x1F3)
        title = 0x1F2;
    if (title)
        {
        out[0] = title;
        count = 1;
        }
    else
        GetUpperCase(out, count);
    }

int Char::AccentStripped() const
    {
    if (m_code < KAccentFirst || m_code > KAccentLast)
        return m_code;
    return KAccentStripped[m_code - KAccentFirst];
    }

bool Char::IsAlphanumeric() const
    {
    return InBmp(m_code) && (CategoryBit(KCharRecords[RecordIndex(m_code)]) & KAlphanumericCategories) != 0;
    }

bool Char::IsWhitespace() const
    {
    // Below U+1680 only the control-range spaces, U+0020, NEL and NBSP count; above it the separators.
    if (m_code < 0x1680)
        return (m_code >= 0x9 && m_code <= 0xD) || m_code == 0x20 || m_code == 0x85 || m_code == 0xA0;
    if (!InBmp(m_code))
        return false;
    return (CategoryBit(KCharRecords[RecordIndex(m_code)]) & KSeparatorCategories) != 0;
    }

} // namespace HalvorineCore
