// The engine's fonts: typeface readers and loaded fonts, the choice of a typeface, the glyph cache
// and the glyph log.
#include "graphics/text/engine.h"

#include <vector>

#include "core/result.h"
#include "graphics/text/typeface.h"

namespace HalvorineCore {

namespace {

/** A space that a typeface lacks, drawn as nothing. */
class SpaceGlyph final: public CGlyph
    {
    public:
    // The advance is in ems and top and depth are 0, so the glyph only moves the pen and has no
    // extent above or below the baseline.
    explicit SpaceGlyph(float aAdvance) noexcept: CGlyph(aAdvance, 0, 0) { }

    // Draws nothing and reports empty bounds, so nothing of it reaches the context; the result is
    // always KErrorNone.
    Result Draw(GraphicsContext*, const TypefaceInstance&, double, double, Rect* aBounds) override
        {
        if (aBounds)
            *aBounds = Rect();
        return KErrorNone;
        }
    };

/** The widths in ems of the spaces U+2000 to U+200B, from the en quad to the zero-width space. */
constexpr float KSpaceAdvances[] = { 0.5f, 1.0f, 0.5f, 1.0f, 1.0f / 3, 0.25f, 1.0f / 6, 0.5f, 0.2f, 0.2f, 0.125f, 0.0f };

/** The bucket of a code drawn by the typeface with the given id. */
unsigned GlyphBucket(uint32_t code, int typefaceId) noexcept
    {
    // The low 16 bits of the code fill both halves of h, and the high bits are OR-ed with the id,
    // so different codes and ids can share a bucket; IsGlyphFor tells them apart. Example: code
    // 0x41 with id 0 gives 0x410041, plus 0x410041 >> 11 = 0x820, so 0x410861 before the modulo.
    uint32_t h = ((code & 0xFFFF) * 0x10001u) ^ ((((code >> 16) | uint32_t(typefaceId)) & 0xFFFF) << 11);
    h += h >> 11;
    return h % CEngine::KGlyphCacheBuckets;
    }

// Matches the key that Glyph stored on the glyph with SetKey: the same code and the same typeface
// object. An empty slot never matches.
bool IsGlyphFor(const std::shared_ptr<CGlyph>& glyph, const TGlyphKey& key) noexcept
    {
    return glyph && glyph->Key().code == key.code && glyph->Key().typeface == key.typeface;
    }

} // namespace

// Accessors are asked in the order they were added, each time a typeface resource is loaded.
void CEngine::LoadTypefaceAccessor(std::unique_ptr<CTypefaceAccessor> accessor)
    {
    if (!accessor)
        throw Result(KErrorInvalidParameter);
    m_typefaceAccessors.Add(std::move(accessor));
    }

void CEngine::LoadTypefaceResource(const String& fileName)
    {
    LoadTypefaceResource(TypefaceData(m_fileCache, fileName));
    }

void CEngine::LoadTypefaceResource(const uint8_t* data, unsigned length, bool copy)
    {
    LoadTypefaceResource(TypefaceData(data, length, copy));
    }

void CEngine::LoadTypefaceResource(const TypefaceData& data)
    {
    // An accessor that throws KErrorUnknownDataFormat passes the data to the next one; any other
    // throw ends the load.
    for (const std::unique_ptr<CTypefaceAccessor>& accessor: m_typefaceAccessors)
        {
        std::unique_ptr<CTypefaceResource> resource;
        try
            {
            resource = accessor->NewTypefaceResource(data);
            }
        catch (const Result& result)
            {
            if (result == KErrorUnknownDataFormat)   // not this accessor's format
                continue;
            throw;
            }
        // An accessor that returns no resource ends the search, and the load fails as if no
        // accessor knew the format.
        if (!resource)
            break;
        // SetIds works on a copy of the counter, which is written back only once the resource has
        // been stored.
        int next = m_nextTypefaceId;
        resource->SetIds(next);
        m_typefaceResources.Add(std::move(resource));
        m_nextTypefaceId = next;
        return;
        }
    throw Result(KErrorUnknownDataFormat);
    }

void CEngine::CopyFonts(const CEngine& other)
    {
    // Gathered first: other may be this engine.
    std::vector<TypefaceData> fonts;
    // The data of each resource is loaded again through this engine's accessors, so the copies get
    // new resources and new ids.
    for (const std::unique_ptr<CTypefaceResource>& resource: other.m_typefaceResources)
        fonts.push_back(resource->Data());
    for (const TypefaceData& data: fonts)
        LoadTypefaceResource(data);
    }

std::shared_ptr<CTypeface> CEngine::Typeface(const FontSpec& request, int code) const
    {
    // The weights make each criterion outweigh all those below it together: scripts 32, family 16,
    // italic 8, bold 4, serif 2, cursive 1. Example: the right scripts and family but the wrong
    // boldness give 32 + 16 + 8 + 2 + 1 = 59. A typeface without the code scores 0, yet still wins
    // when none has the code, because bestScore starts at -1. Ties keep the earliest typeface.
    constexpr int KBestScore = 63;
    std::shared_ptr<CTypeface> best;
    int bestScore = -1;
    for (const std::unique_ptr<CTypefaceResource>& resource: m_typefaceResources)
        for (const std::shared_ptr<CTypeface>& typeface: resource->Typefaces())
            {
            int score = 0;
            if (code == 0 || typeface->HasCharacter(code))
                {
                const uint32_t differences = request.style ^ typeface->Style();
                if ((request.scripts & ~typeface->Scripts()) == 0)
                    score += 32;
                if (request.family.Compare(typeface->Name(), StringMatchMethod::FoldCase) == 0)
                    score += 16;
                if (!(differences & KFontStyleItalic))
                    score += 8;
                if (!(differences & KFontStyleBold))
                    score += 4;
                if (!(differences & KFontStyleSerif))
                    score += 2;
                if (!(differences & KFontStyleCursive))
                    score += 1;
                }
            if (score > bestScore)
                {
                best = typeface;
                bestScore = score;
                // 63 is the sum of every weight, so no later typeface can beat it.
                if (bestScore == KBestScore)
                    return best;
                }
            }
    return best;
    }

std::shared_ptr<CGlyph> CEngine::Glyph(const TGlyphKey& key)
    {
    if (!key.typeface)
        return nullptr;
    const unsigned bucket = GlyphBucket(key.code, key.typeface->Id());
    // Each bucket has two slots. A hit on the older slot swaps the two, and a new glyph pushes the
    // recent one into the older slot, dropping whatever was there.
    std::shared_ptr<CGlyph>& recent = m_glyphCache[2 * bucket];
    std::shared_ptr<CGlyph>& older = m_glyphCache[2 * bucket + 1];
    if (IsGlyphFor(recent, key))
        return recent;
    if (IsGlyphFor(older, key))
        {
        recent.swap(older);
        return recent;
        }

    std::shared_ptr<CGlyph> glyph;
    // Typefaces take int codes, so larger codes get no glyph from them.
    if (key.code <= uint32_t(INT32_MAX))
        glyph = key.typeface->Glyph(int(key.code));
    // A space from U+2000 to U+200B that the typeface lacks becomes a SpaceGlyph. Its width comes
    // from the table at code - 0x2000, so U+200B takes index 11, which is 0.
    if (!glyph && key.code >= 0x2000 && key.code <= 0x200B)
        glyph = std::make_shared<SpaceGlyph>(KSpaceAdvances[key.code - 0x2000]);
    // A missing glyph is not cached, so it is looked up again on every request.
    if (!glyph)
        return nullptr;
    glyph->SetKey(key);
    older = std::move(recent);
    recent = glyph;
    return glyph;
    }

void CEngine::LogGlyph(const CGlyph& glyph, const Point& position, Color color)
    {
    // The log is a ring: each call overwrites the oldest entry, and the index wraps from
    // KGlyphLogSize - 1 back to 0.
    TLoggedGlyph& entry = m_glyphLog[size_t(m_glyphLogIndex)];
    entry.bitmap = glyph.GlyphBitmap();
    entry.position = position;
    entry.color = color;
    m_glyphLogIndex = m_glyphLogIndex == KGlyphLogSize - 1 ? 0 : m_glyphLogIndex + 1;
    }

} // namespace HalvorineCore
