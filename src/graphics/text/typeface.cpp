/*
 * Holds typeface file data and the per-typeface bookkeeping that fonts rely on. TypefaceData keeps
 * a font's bytes borrowed or copied in memory, or behind a buffered file stream; when the file is
 * at most KMaxInMemoryLength bytes, it reads the whole file into memory. A typeface records which
 * scripts it covers by testing one sample character per bit when a resource adds it, and Script
 * maps a code point to its script by a binary search of a sorted range table. A resource owns its
 * typefaces, numbers them with consecutive ids, and sums or clears their caches.
 */
#include "graphics/text/typeface.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "core/block_cache.h"
#include "core/stream.h"

namespace HalvorineCore {

namespace {

/** The character whose glyph tells that a typeface covers script n (bit n of the script flags). */
constexpr uint16_t KScriptSamples[] =
    {
    0x0043, 0x039A, 0x041A, 0x053F, 0x05DB, 0x0643, 0x0915, 0x0995, 0x0A15, 0x0A95,     // 0-9
    0x0B15, 0x0B95, 0x0C15, 0x0C95, 0x0D15, 0x0D9A, 0x0E01, 0x0E81, 0x0F40, 0x1000,     // 10-19
    0x10D9, 0x1100, 0x12A8, 0x1780, 0x183A, 0x304B, 0x30AB, 0x310E, 0x4E01              // 20-28
    };

/** The script of every code point from first up to the next entry's first. */
struct TScriptRange
    {
    uint32_t first;
    uint32_t script;
    };

// Sorted by first and starting at 0, as the search in Script needs; every code from the last
// entry's first upwards falls in that last entry.
constexpr TScriptRange KScriptRanges[] =
    {
    { 0x0000, KScriptLatin }, { 0x0370, KScriptGreek }, { 0x0400, KScriptCyrillic }, { 0x0500, KScriptOther },
    { 0x0530, KScriptArmenian }, { 0x0590, KScriptHebrew }, { 0x0600, KScriptArabic }, { 0x0700, KScriptOther },
    { 0x0900, KScriptDevanagari }, { 0x0980, KScriptBengali }, { 0x0A00, KScriptGurmukhi }, { 0x0A80, KScriptGujarati },
    { 0x0B00, KScriptOriya }, { 0x0B80, KScriptTamil }, { 0x0C00, KScriptTelugu }, { 0x0C80, KScriptKannada },
    { 0x0D00, KScriptMalayalam }, { 0x0D80, KScriptSinhala }, { 0x0E00, KScriptThai }, { 0x0E80, KScriptLao },
    { 0x0F00, KScriptTibetan }, { 0x1000, KScriptMyanmar }, { 0x10A0, KScriptGeorgian }, { 0x1100, KScriptHangul },
    { 0x1200, KScriptEthiopic }, { 0x13A0, KScriptOther }, { 0x1780, KScriptKhmer }, { 0x1800, KScriptMongolian },
    { 0x18B0, KScriptOther }, { 0x1E00, KScriptLatin }, { 0x1F00, KScriptGreek }, { 0x2000, KScriptOther },
    { 0x2E80, KScriptHan }, { 0x3040, KScriptHiragana }, { 0x30A0, KScriptKatakana }, { 0x3100, KScriptBopomofo },
    { 0x3130, KScriptHangul }, { 0x3190, KScriptHan }, { 0x31A0, KScriptBopomofo }, { 0x31C0, KScriptHan },
    { 0xA000, KScriptOther }, { 0xAC00, KScriptHangul }, { 0xD7B0, KScriptOther }, { 0xF900, KScriptHan },
    { 0xFB00, KScriptLatin }, { 0xFB07, KScriptArmenian }, { 0xFB18, KScriptHebrew }, { 0xFB50, KScriptArabic },
    { 0xFE00, KScriptOther }, { 0xFE30, KScriptHan }, { 0xFE50, KScriptOther }, { 0xFE70, KScriptArabic },
    { 0xFEFD, KScriptOther }, { 0xFF00, KScriptHan }, { 0xFF66, KScriptKatakana }, { 0xFFA0, KScriptHangul },
    { 0xFFDD, KScriptHan }, { 0xFFEF, KScriptOther }, { 0x20000, KScriptHan }, { 0x30000, KScriptOther }
    };

} // namespace

// TypefaceData

TypefaceData::TypefaceData(std::shared_ptr<FileBufferCache> cache, const MString& fileName):
    m_stream(std::make_shared<BufferedFileInputStream>(std::move(cache), fileName.CreateUtf8String(), nullptr))
    {
    CopyIntoMemoryIfSmall();
    }

// Without copy, m_data points at the caller's bytes, which must outlive the object; with copy, a
// shared buffer owned here holds them.
TypefaceData::TypefaceData(const uint8_t* data, unsigned length, bool copy):
    m_data(data),
    m_length(length)
    {
    if (copy)
        {
        m_buffer = std::make_shared<std::vector<uint8_t>>(data, data + length);
        m_data = m_buffer->data();
        }
    }

// A negative length or a short read throws KErrorIo; members change only after a full read, so a
// throw leaves the stream in place. Once the data is copied, the stream is dropped and NewReader
// returns null.
void TypefaceData::CopyIntoMemoryIfSmall()
    {
    if (!m_stream)
        return;
    const int64_t length = m_stream->StreamLength();
    if (length < 0)
        throw Result(KErrorIo);
    if (length > KMaxInMemoryLength)
        return;
    auto buffer = std::make_shared<std::vector<uint8_t>>(size_t(length));
    unsigned read = 0;
    m_stream->Seek(0);
    m_stream->ReadBytes(buffer->data(), unsigned(length), read);
    if (read < length)
        throw Result(KErrorIo);
    m_buffer = std::move(buffer);
    m_data = m_buffer->data();
    m_length = unsigned(length);
    m_stream.reset();
    }

std::unique_ptr<InputStream> TypefaceData::NewReader() const
    {
    return m_stream ? m_stream->Copy() : nullptr;
    }

// TypefaceInstance and FontMetrics

double TypefaceInstance::ClampedSize(double aSize) noexcept
    {
    // The negated test also sends a NaN size, which fails every comparison, to KMinSize.
    if (!(aSize >= KMinSize))
        return KMinSize;
    return aSize > KMaxSize ? KMaxSize : aSize;
    }

void TypefaceInstance::SetToSize(double aSize)
    {
    // Going through float keeps the stored size a value that a float holds exactly.
    size = double(float(ClampedSize(aSize)));
    transform = AffineTransform();
    }

double FontMetrics::BaselineOffset(TextBaseline aBaseline) const noexcept
    {
    switch (aBaseline)
        {
        case TextBaseline::KIdeographic:
        case TextBaseline::KTextAfterEdge:
            return -descent;
        case TextBaseline::KHanging:
        case TextBaseline::KTextBeforeEdge:
            return -capHeight;
        case TextBaseline::KMathematical:
        case TextBaseline::KCentralCaps:
            return -capHeight / 2.0;
        case TextBaseline::KCentral:
            // The sum is taken in double, so halving it is never integer division.
            return -(double(capHeight) + descent) / 2;
        case TextBaseline::KMiddle:
            return -xHeight / 2.0;
        default:
            return 0;
        }
    }

// Glyphs and typefaces

CGlyph::~CGlyph() = default;

CTypeface::~CTypeface() = default;

void CTypeface::SetInstance(const TypefaceInstance& aInstance)
    {
    // OnNewInstance runs only when the instance really changes.
    if (aInstance == m_instance)
        return;
    m_instance = aInstance;
    OnNewInstance();
    }

void CTypeface::SetScripts()
    {
    // Bit i is set when the typeface has sample i; the 29 samples fit in the 32-bit flags.
    m_scripts = 0;
    for (size_t i = 0; i < std::size(KScriptSamples); i++)
        if (HasCharacter(KScriptSamples[i]))
            m_scripts |= 1u << i;
    }

uint32_t CTypeface::Script(unsigned aCode) noexcept
    {
    // The last range starting at or before the code.
    size_t low = 0;
    size_t high = std::size(KScriptRanges);
    // low always indexes an entry starting at or below aCode, which holds at the start because the
    // table begins at 0, and high lies past the candidates; for 0x0410 the span halves down to the
    // 0x0400 entry, Cyrillic.
    while (high - low > 1)
        {
        const size_t middle = (low + high) / 2;
        if (KScriptRanges[middle].first <= aCode)
            low = middle;
        else
            high = middle;
        }
    return KScriptRanges[low].script;
    }

// Resources and accessors

CTypefaceResource::~CTypefaceResource()
    {
    // The later typefaces go first, as everywhere in the engine's registries.
    while (!m_typefaces.empty())
        m_typefaces.pop_back();
    }

void CTypefaceResource::AddTypeface(std::unique_ptr<CTypeface> aTypeface)
    {
    // Flags are set before the typeface is stored, so every stored typeface carries them.
    aTypeface->SetScripts();
    m_typefaces.push_back(std::move(aTypeface));
    }

// Ids follow the order of adding and aNext ends past the last one, so resources can be numbered in
// a row: starting from 5, three typefaces get 5, 6 and 7, leaving aNext at 8.
void CTypefaceResource::SetIds(int& aNext)
    {
    for (const std::shared_ptr<CTypeface>& typeface: m_typefaces)
        typeface->SetId(aNext++);
    }

size_t CTypefaceResource::MemoryUsed() const
    {
    size_t total = 0;
    for (const std::shared_ptr<CTypeface>& typeface: m_typefaces)
        total += typeface->MemoryUsed();
    return total;
    }

void CTypefaceResource::ClearCachedData()
    {
    for (const std::shared_ptr<CTypeface>& typeface: m_typefaces)
        typeface->ClearCachedData();
    }

CTypefaceAccessor::~CTypefaceAccessor() = default;

} // namespace HalvorineCore
