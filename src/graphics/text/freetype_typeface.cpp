#include "graphics/text/freetype_typeface.h"

#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "core/stream.h"
#include "graphics/context/graphics_context.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/detail/glyph_renderer.h"

namespace HalvorineCore {

/** A FreeType library, alive while its accessor or any face read through it is. */
class TFreeTypeLibrary
    {
    public:
    TFreeTypeLibrary();
    ~TFreeTypeLibrary() { FT_Done_FreeType(library); }
    TFreeTypeLibrary(const TFreeTypeLibrary&) = delete;
    TFreeTypeLibrary& operator=(const TFreeTypeLibrary&) = delete;

    FT_Library library = nullptr;
    };

namespace {

/** FreeType's unknown file format is 11, its out of memory 2, anything else 1. */
Result FreeTypeResult(FT_Error error) noexcept
    {
    switch (FT_ERROR_BASE(error))
        {
        case FT_Err_Unknown_File_Format:
            return KErrorUnknownDataFormat;
        case FT_Err_Out_Of_Memory:
            return KErrorNoMemory;
        default:
            return KErrorGeneral;
        }
    }

void Check(FT_Error error)
    {
    if (error)
        throw FreeTypeResult(error);
    }

/**
Opening a face: besides its unknown file format, FreeType answers an invalid stream operation when
no driver takes the data (its last probe, for a Mac resource fork, finds nothing to read), and that
too means the data is no font it knows.
*/
void CheckOpened(FT_Error error)
    {
    if (FT_ERROR_BASE(error) == FT_Err_Invalid_Stream_Operation)
        throw Result(KErrorUnknownDataFormat);
    Check(error);
    }

/** A face's own stream over font data that is not in memory; FreeType frees it when it closes the face. */
class TFaceStream
    {
    public:
    FT_StreamRec record {};
    std::unique_ptr<InputStream> stream;
    };

/** FreeType's read callback: a pure seek (count 0) answers 0 within the data and 1 beyond it; a read answers the bytes read. */
unsigned long ReadFaceStream(FT_Stream aStream, unsigned long aOffset, unsigned char* aBuffer, unsigned long aCount)
    {
    if (!aCount)
        return aOffset > aStream->size ? 1 : 0;
    if (aOffset >= aStream->size)
        return 0;
    // Nothing may be thrown through FreeType: a failed read is a short one.
    try
        {
        InputStream& stream = *static_cast<TFaceStream*>(aStream->descriptor.pointer)->stream;
        stream.Seek(int64_t(aOffset));
        unsigned read = 0;
        stream.ReadBytes(aBuffer, unsigned(std::min<unsigned long>(aCount, aStream->size - aOffset)), read);
        return read;
        }
    catch (...)
        {
        return 0;
        }
    }

void CloseFaceStream(FT_Stream aStream)
    {
    delete static_cast<TFaceStream*>(aStream->descriptor.pointer);
    }

/** Opens face aIndex (a face index, with a named instance in bits 16 and up) of the data. */
FT_Face OpenFace(FT_Library library, const TypefaceData& data, FT_Long index)
    {
    FT_Face face = nullptr;
    if (!data.Stream())
        {
        if (!data.Length())
            throw Result(KErrorUnknownDataFormat);
        CheckOpened(FT_New_Memory_Face(library, data.Data(), FT_Long(data.Length()), index, &face));
        return face;
        }

    const int64_t length = data.Stream()->StreamLength();
    if (length < 0)
        throw Result(KErrorIo);
    if (length >= int64_t(1) << 32)
        throw Result(KErrorInvalidParameter);
    auto stream = std::make_unique<TFaceStream>();
    stream->stream = data.NewReader();
    stream->record.size = static_cast<unsigned long>(length);
    stream->record.descriptor.pointer = stream.get();
    stream->record.read = ReadFaceStream;
    stream->record.close = CloseFaceStream;
    FT_Open_Args args {};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream.release()->record;
    // From here FreeType owns the stream record and closes it, also when opening fails.
    CheckOpened(FT_Open_Face(library, &args, index, &face));
    return face;
    }

/** The named instance, counting from 1, whose coordinates are all the axes' defaults; 0 when none is. */
int FindDefaultNamedInstance(FT_Library library, FT_Face face)
    {
    FT_MM_Var* variations = nullptr;
    if (FT_Get_MM_Var(face, &variations) || !variations)
        return 0;
    int found = 0;
    for (FT_UInt i = 0; i < variations->num_namedstyles && !found; i++)
        {
        const FT_Var_Named_Style& style = variations->namedstyle[i];
        bool isDefault = true;
        for (FT_UInt a = 0; a < variations->num_axis && isDefault; a++)
            isDefault = style.coords[a] == variations->axis[a].def;
        if (isDefault)
            found = int(i) + 1;
        }
    FT_Done_MM_Var(library, variations);
    return found;
    }

bool EqualsIgnoringCase(const char* text, const char* lowerCase)
    {
    for (; *text && *lowerCase; text++, lowerCase++)
        if ((*text >= 'A' && *text <= 'Z' ? *text + ('a' - 'A') : *text) != *lowerCase)
            return false;
    return !*text && !*lowerCase;
    }

/** Rounds halves away from zero; false for values that are not numbers or beyond 2^40. */
bool RoundFixed(double value, int64_t& rounded) noexcept
    {
    constexpr double KLimit = 1099511627776.0;      // 2^40
    if (!(value >= -KLimit && value <= KLimit))
        return false;
    rounded = int64_t(value < 0 ? value - 0.5 : value + 0.5);
    return true;
    }

int32_t ClampToInt32(int64_t value) noexcept
    {
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }

// Ink is kept within this many ems of a glyph's origin: a damaged font can put points anywhere.
constexpr double KMaxInkEms = 4;

} // namespace

TFreeTypeLibrary::TFreeTypeLibrary()
    {
    Check(FT_Init_FreeType(&library));
    }

// CFreeTypeAccessor

CFreeTypeAccessor::CFreeTypeAccessor():
    m_library(std::make_shared<TFreeTypeLibrary>())
    {
    }

CFreeTypeAccessor::~CFreeTypeAccessor() = default;

std::unique_ptr<CTypefaceResource> CFreeTypeAccessor::NewTypefaceResource(const TypefaceData& aData)
    {
    return std::make_unique<CFreeTypeResource>(aData, m_library);
    }

// CFreeTypeResource

CFreeTypeResource::CFreeTypeResource(const TypefaceData& aData, const std::shared_ptr<TFreeTypeLibrary>& aLibrary):
    CTypefaceResource(aData)
    {
    auto renderer = std::make_shared<CGlyphRenderer>();
    int faceCount = 1;
    for (int i = 0; i < faceCount; i++)
        {
        auto face = std::make_unique<CFreeTypeFace>(aData, aLibrary, i, 0, renderer);
        faceCount = face->FaceCount();
        const int instances = face->NamedInstancesPlusOne();
        const int defaultInstance = face->DefaultNamedInstance();
        AddTypeface(std::move(face));
        for (int j = 1; j < instances; j++)
            if (j != defaultInstance)
                AddTypeface(std::make_unique<CFreeTypeFace>(aData, aLibrary, i, j, renderer));
        }
    if (Typefaces().empty())
        throw Result(KErrorCorrupt);
    }

// CFreeTypeFace

CFreeTypeFace::CFreeTypeFace(const TypefaceData& aData, const std::shared_ptr<TFreeTypeLibrary>& aLibrary, int aFaceIndex,
                             int aNamedInstance, std::shared_ptr<CGlyphRenderer> aRenderer):
    m_data(aData),
    m_library(aLibrary),
    m_renderer(aRenderer ? std::move(aRenderer) : std::make_shared<CGlyphRenderer>())
    {
    if (aFaceIndex < 0 || aFaceIndex > 0xFFFF || aNamedInstance < 0 || aNamedInstance > 0x7FFF)
        throw Result(KErrorInvalidParameter);
    // A named instance is opened as such, so that FreeType gives the face the instance's style name.
    m_face = OpenFace(m_library->library, m_data, FT_Long(aNamedInstance) << 16 | aFaceIndex);
    try
        {
        // Faces of bitmaps alone have no outlines to draw.
        if (!FT_IS_SCALABLE(m_face) || !m_face->units_per_EM)
            throw Result(KErrorUnknownDataFormat);
        m_unitsPerEm = m_face->units_per_EM;
        m_faceCount = int(m_face->num_faces);
        Check(FT_Select_Charmap(m_face, FT_ENCODING_UNICODE));
        if (FT_HAS_MULTIPLE_MASTERS(m_face))
            {
            m_namedInstancesPlusOne = int(m_face->style_flags >> 16) + 1;
            m_defaultNamedInstance = FindDefaultNamedInstance(m_library->library, m_face);
            }

        if (m_face->style_flags & FT_STYLE_FLAG_BOLD)
            m_style |= KFontStyleBold;
        if (m_face->style_flags & FT_STYLE_FLAG_ITALIC)
            m_style |= KFontStyleItalic;
        if (m_face->family_name)
            m_name = String(m_face->family_name);
        if (const char* style = m_face->style_name; style && *style)
            {
            m_name.Append(String(" "));
            m_name.Append(String(style));
            if (EqualsIgnoringCase(style, "bold"))
                m_style |= KFontStyleBold;
            else if (EqualsIgnoringCase(style, "italic") || EqualsIgnoringCase(style, "oblique"))
                m_style |= KFontStyleItalic;
            else if (EqualsIgnoringCase(style, "bold italic") || EqualsIgnoringCase(style, "bold oblique"))
                m_style |= KFontStyleBold | KFontStyleItalic;
            }
        if (FT_IS_SFNT(m_face))
            {
            const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
            // PANOSE: Latin text with a serif style from cove to flared.
            if (os2 && os2->panose[0] == 2 && os2->panose[1] >= 2 && os2->panose[1] <= 10)
                m_style |= KFontStyleSerif;
            }

        // The heights of capitals and lower-case letters and the depth of descenders, from H, x and p.
        Check(FT_Set_Pixel_Sizes(m_face, 0, 16));
        double* const ratios[] = { &m_capHeightRatio, &m_xHeightRatio, &m_descentRatio };
        const FT_ULong samples[] = { 'H', 'x', 'p' };
        for (int i = 0; i < 3; i++)
            {
            const FT_UInt index = FT_Get_Char_Index(m_face, samples[i]);
            if (!index)
                break;
            Check(FT_Load_Glyph(m_face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP));
            const FT_Glyph_Metrics& metrics = m_face->glyph->metrics;
            const double top = double(metrics.horiBearingY);
            *ratios[i] = (samples[i] == 'p' ? top - double(metrics.height) : top) / m_unitsPerEm;
            }
        if (m_capHeightRatio == 0)
            m_capHeightRatio = 0.75;
        if (m_xHeightRatio == 0)
            m_xHeightRatio = 0.25;
        if (m_descentRatio == 0)
            m_descentRatio = -0.25;
        OnNewInstance();
        }
    catch (...)
        {
        FT_Done_Face(m_face);
        throw;
        }
    }

CFreeTypeFace::~CFreeTypeFace()
    {
    ClearCachedData();
    FT_Done_Face(m_face);
    }

bool CFreeTypeFace::HasCharacter(int aCode) const
    {
    return aCode >= 0 && FT_Get_Char_Index(m_face, FT_ULong(aCode)) != 0;
    }

void CFreeTypeFace::OnNewInstance()
    {
    // Character sizes go to FreeType in half pixels, 26.6.
    const FT_F26Dot6 size = (FT_F26Dot6(Round(TypefaceInstance::ClampedSize(m_instance.size) * 64)) + 16) & ~FT_F26Dot6(31);
    Check(FT_Set_Char_Size(m_face, size, size, 0, 0));
    const FT_Size_Metrics& metrics = m_face->size->metrics;
    const int32_t pixels = metrics.y_ppem;
    m_metrics.size = pixels;
    m_metrics.capHeight = -Round(pixels * m_capHeightRatio);
    m_metrics.descent = -Round(pixels * m_descentRatio);
    m_metrics.xHeight = -Round(pixels * m_xHeightRatio);
    m_metrics.ascender = -int32_t(metrics.ascender / 64);
    m_metrics.descender = -int32_t(metrics.descender / 64);
    }

void CFreeTypeFace::ClearCachedData()
    {
    for (TOutlineCacheEntry& entry: m_outlines)
        entry = TOutlineCacheEntry();
    }

void CFreeTypeFace::LoadOutline(unsigned aGlyphIndex, TOutlineCacheEntry& aEntry)
    {
    Check(FT_Load_Glyph(m_face, aGlyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP));
    const FT_GlyphSlot slot = m_face->glyph;
    auto outline = std::make_shared<TGlyphOutline>();
    FT_BBox box {};
    // A glyph whose outline FreeType finds malformed is drawn as nothing.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE && !FT_Outline_Check(&slot->outline))
        {
        const FT_Outline& source = slot->outline;
        outline->points.resize(size_t(std::max(source.n_points, short(0))));
        for (size_t i = 0; i < outline->points.size(); i++)
            {
            PointType type = PointType::KOnCurve;
            if (FT_CURVE_TAG(source.tags[i]) == FT_CURVE_TAG_CONIC)
                type = PointType::KQuadraticControl;
            else if (FT_CURVE_TAG(source.tags[i]) == FT_CURVE_TAG_CUBIC)
                type = PointType::KCubicControl;
            outline->points[i] = OutlinePoint(ClampToInt32(source.points[i].x), ClampToInt32(source.points[i].y), type);
            }
        outline->contourEnds.resize(size_t(std::max(source.n_contours, short(0))));
        for (size_t i = 0; i < outline->contourEnds.size(); i++)
            outline->contourEnds[i] = uint32_t(source.contours[i]) + 1;
        FT_Outline_Get_CBox(&source, &box);
        }
    aEntry.outline = std::move(outline);
    // Unscaled, FreeType gives the advance in font units.
    aEntry.advance = float(double(slot->advance.x) / m_unitsPerEm);
    aEntry.top = float(double(box.yMax) / m_unitsPerEm);
    aEntry.depth = float(-double(box.yMin) / m_unitsPerEm);
    }

std::unique_ptr<CGlyph> CFreeTypeFace::Glyph(int aCode)
    {
    if (aCode < 0)
        return nullptr;
    TOutlineCacheEntry& entry = m_outlines[unsigned(aCode) & 255];
    if (entry.code != aCode)
        {
        const FT_UInt index = FT_Get_Char_Index(m_face, FT_ULong(aCode));
        if (!index)
            return nullptr;
        entry = TOutlineCacheEntry();
        LoadOutline(index, entry);
        entry.code = aCode;
        }
    return std::make_unique<CFreeTypeOutlineGlyph>(entry.outline, entry.advance, entry.top, entry.depth, m_unitsPerEm, m_renderer);
    }

// CFreeTypeOutlineGlyph

CFreeTypeOutlineGlyph::CFreeTypeOutlineGlyph(std::shared_ptr<const TGlyphOutline> aOutline, float aAdvance, float aTop, float aDepth,
                                             unsigned aUnitsPerEm, std::shared_ptr<CGlyphRenderer> aRenderer):
    CGlyph(aAdvance, aTop, aDepth),
    m_outline(std::move(aOutline)),
    m_unitsPerEm(aUnitsPerEm),
    m_renderer(std::move(aRenderer))
    {
    }

CFreeTypeOutlineGlyph::~CFreeTypeOutlineGlyph() = default;

Result CFreeTypeOutlineGlyph::Draw(GraphicsContext* aContext, const TypefaceInstance& aInstance, double aX, double aY, Rect* aBounds)
    {
    // Without points there is nothing to render, wherever the glyph is drawn.
    if (m_outline->points.empty())
        {
        if (aBounds)
            *aBounds = Rect();
        return KErrorNone;
        }

    // Whole pixels and 64ths, both rounded down: -0.25 is pixel -1 and 48 64ths.
    auto split = [](double value, int32_t& pixels, int& fraction)
        {
        const double limit = double(INT32_MAX) * 64;
        const double scaled = std::floor(value * 64);
        const int64_t fixed = scaled == scaled ? int64_t(std::clamp(scaled, -limit, limit)) : 0;
        pixels = int32_t(fixed >> 6);
        fraction = int(fixed & 63);
        };
    int32_t ix = 0;
    int32_t iy = 0;
    int fx = 0;
    int fy = 0;
    split(aX, ix, fx);
    split(aY, iy, fy);

    const auto kept = std::find_if(m_renderings.begin(), m_renderings.end(), [&](const TRendering& r)
        { return r.dx == fx && r.dy == fy && r.instance == aInstance; });
    if (kept != m_renderings.end())
        std::rotate(m_renderings.begin(), kept, kept + 1);
    else
        {
        TRendering rendering { aInstance, fx, fy, nullptr, Rect() };
        rendering.bitmap = ConvertGlyphToBitmap(aInstance, fx, fy, rendering.bounds);
        if (m_renderings.size() == KKeptRenderings)
            m_renderings.pop_back();
        m_renderings.insert(m_renderings.begin(), std::move(rendering));
        }
    const TRendering& latest = m_renderings.front();
    m_bitmap = latest.bitmap;

    const Rect& b = latest.bounds;
    const Rect placed(ClampToInt32(int64_t(b.min.x) + ix), ClampToInt32(int64_t(b.min.y) + iy), ClampToInt32(int64_t(b.max.x) + ix),
                      ClampToInt32(int64_t(b.max.y) + iy));
    if (aBounds)
        *aBounds = placed;
    if (m_bitmap && aContext)
        return aContext->DrawBitmap(*m_bitmap, placed.min);
    return KErrorNone;
    }

std::shared_ptr<Bitmap> CFreeTypeOutlineGlyph::ConvertGlyphToBitmap(const TypefaceInstance& aInstance, int aDx, int aDy, Rect& aBounds) const
    {
    aBounds = Rect();
    const double size = TypefaceInstance::ClampedSize(aInstance.size);
    // Font units to 64ths of a pixel, then the instance's transform; y turns upwards for FreeType's
    // way of transforming, and back in the renderer.
    AffineTransform t(size * 64 / m_unitsPerEm, 0, 0, size * 64 / m_unitsPerEm, 0, 0);
    t.Concat(aInstance.transform);
    TFixedTransform fixed;
    if (!RoundFixed(65536 * t.a, fixed.xx) || !RoundFixed(-65536 * t.c, fixed.xy) || !RoundFixed(-65536 * t.b, fixed.yx) ||
        !RoundFixed(65536 * t.d, fixed.yy) || !RoundFixed(64 * t.tx + aDx, fixed.dx) || !RoundFixed(-64 * t.ty - aDy, fixed.dy))
        return nullptr;

    const AffineTransform& u = aInstance.transform;
    const double em = size * std::max(std::hypot(u.a, u.b), std::hypot(u.c, u.d));
    const double reach = std::min(std::ceil(KMaxInkEms * em) + 1, double(INT32_MAX / 4));
    const double originX = double(fixed.dx) / 64;
    const double originY = -double(fixed.dy) / 64;
    const Rect limit(int32_t(std::clamp(std::floor(originX - reach), double(INT32_MIN), double(INT32_MAX))),
                     int32_t(std::clamp(std::floor(originY - reach), double(INT32_MIN), double(INT32_MAX))),
                     int32_t(std::clamp(std::ceil(originX + reach), double(INT32_MIN), double(INT32_MAX))),
                     int32_t(std::clamp(std::ceil(originY + reach), double(INT32_MIN), double(INT32_MAX))));
    return m_renderer->Render(*m_outline, fixed, limit, aBounds);
    }

} // namespace HalvorineCore
