// Typefaces: the bytes of a font, the faces read from them, their instances, metrics and glyphs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "geometry/affine_transform.h"
#include "geometry/point.h"
#include "graphics/paint/color.h"

// FreeType's face record; only the FreeType typefaces know more of it.
struct FT_FaceRec_;

namespace HalvorineCore {

class Bitmap;
class CTypeface;
class FileBufferCache;
class GraphicsContext;
class InputStream;

/**
The bytes of one font file: in memory (owned, or lent by the caller who keeps them alive), or
behind a stream. Copies share the buffer and the stream.

The stream is never read through directly: every reader takes a copy of its own (NewReader), so
that engines on different threads can read one font at the same time.
*/
class TypefaceData
    {
    public:
    /** Fonts up to this many bytes are held in memory. */
    static constexpr int64_t KMaxInMemoryLength = 65536;

    TypefaceData() = default;
    /** Opens the file through the block cache; a small file is read into memory at once (CopyIntoMemoryIfSmall). */
    TypefaceData(std::shared_ptr<FileBufferCache> cache, const MString& fileName);
    /** The buffer itself, or with copy set a copy of it owned by the data. */
    TypefaceData(const uint8_t* data, unsigned length, bool copy);

    /**
    Reads data of at most KMaxInMemoryLength bytes from the stream into an owned buffer and lets
    the stream go; larger data stays behind the stream. A negative stream length, or fewer bytes
    than the length, fails with KErrorIo.
    */
    void CopyIntoMemoryIfSmall();

    /** The first byte of the in-memory data; null when the data is behind a stream. */
    const uint8_t* Data() const noexcept { return m_data; }
    /** The byte count of the in-memory data. */
    unsigned Length() const noexcept { return m_length; }
    const std::shared_ptr<InputStream>& Stream() const noexcept { return m_stream; }
    /** A stream of its own over the data behind the stream, positioned anywhere; null for in-memory data. */
    std::unique_ptr<InputStream> NewReader() const;

    private:
    const uint8_t* m_data = nullptr;
    std::shared_ptr<std::vector<uint8_t>> m_buffer;
    unsigned m_length = 0;
    std::shared_ptr<InputStream> m_stream;
    };

/** Which line of a text its given position refers to. */
enum class TextBaseline: int32_t
    {
    KAlphabetic = 0,
    KIdeographic = 1,
    KHanging = 2,
    KMathematical = 3,
    KCentral = 4,
    KMiddle = 5,
    KTextBeforeEdge = 6,
    KTextAfterEdge = 7,
    KCentralCaps = 8
    };

/** One rendering of a typeface: the pixel size of its em, then a transform (slant, stretch, rotation). */
class TypefaceInstance
    {
    public:
    static constexpr double KMinSize = 1;
    static constexpr double KMaxSize = 10000;

    /** The size clamped to KMinSize to KMaxSize (not a number gives KMinSize), rounded to single precision; the identity transform. */
    void SetToSize(double aSize);
    /** A size as typefaces use it: clamped to KMinSize to KMaxSize, not a number giving KMinSize. */
    static double ClampedSize(double aSize) noexcept;

    bool operator==(const TypefaceInstance&) const noexcept = default;

    double size = 12;
    AffineTransform transform;
    };

/**
The metrics of a typeface at its instance, in whole pixels with y growing downwards: heights above
the baseline are negative, depths below it positive.
*/
class FontMetrics
    {
    public:
    /** What to add to a position given for aBaseline to put it on the alphabetic baseline; values above 8 count as alphabetic. */
    double BaselineOffset(TextBaseline aBaseline) const noexcept;

    int32_t size = 0;           // pixels per em
    int32_t capHeight = 0;      // minus the height of capitals
    int32_t descent = 0;        // the depth of descenders
    int32_t xHeight = 0;        // minus the height of lower-case letters
    int32_t ascender = 0;       // minus the face's ascender
    int32_t descender = 0;      // minus the face's descender
    };

/** Style flags of typefaces and font requests. */
constexpr uint32_t KFontStyleBold = 1;
constexpr uint32_t KFontStyleItalic = 2;
constexpr uint32_t KFontStyleSerif = 4;
constexpr uint32_t KFontStyleCursive = 8;
constexpr uint32_t KFontStyleFantasy = 16;
constexpr uint32_t KFontStyleMonospace = 32;

/**
Script flags: bit n for script n of the table in typeface.cpp (0 Latin, 1 Greek, 2 Cyrillic, ...,
28 Han); bit 31 for everything else.
*/
constexpr uint32_t KScriptLatin = 1u << 0;
constexpr uint32_t KScriptGreek = 1u << 1;
constexpr uint32_t KScriptCyrillic = 1u << 2;
constexpr uint32_t KScriptArmenian = 1u << 3;
constexpr uint32_t KScriptHebrew = 1u << 4;
constexpr uint32_t KScriptArabic = 1u << 5;
constexpr uint32_t KScriptDevanagari = 1u << 6;
constexpr uint32_t KScriptBengali = 1u << 7;
constexpr uint32_t KScriptGurmukhi = 1u << 8;
constexpr uint32_t KScriptGujarati = 1u << 9;
constexpr uint32_t KScriptOriya = 1u << 10;
constexpr uint32_t KScriptTamil = 1u << 11;
constexpr uint32_t KScriptTelugu = 1u << 12;
constexpr uint32_t KScriptKannada = 1u << 13;
constexpr uint32_t KScriptMalayalam = 1u << 14;
constexpr uint32_t KScriptSinhala = 1u << 15;
constexpr uint32_t KScriptThai = 1u << 16;
constexpr uint32_t KScriptLao = 1u << 17;
constexpr uint32_t KScriptTibetan = 1u << 18;
constexpr uint32_t KScriptMyanmar = 1u << 19;
constexpr uint32_t KScriptGeorgian = 1u << 20;
constexpr uint32_t KScriptHangul = 1u << 21;
constexpr uint32_t KScriptEthiopic = 1u << 22;
constexpr uint32_t KScriptKhmer = 1u << 23;
constexpr uint32_t KScriptMongolian = 1u << 24;
constexpr uint32_t KScriptHiragana = 1u << 25;
constexpr uint32_t KScriptKatakana = 1u << 26;
constexpr uint32_t KScriptBopomofo = 1u << 27;
constexpr uint32_t KScriptHan = 1u << 28;
constexpr uint32_t KScriptOther = 1u << 31;

/** A requested font: what a Font is made from and what typefaces are chosen by. */
class FontSpec
    {
    public:
    uint32_t style = 0;                 // KFontStyle... flags
    uint32_t scripts = 0;               // KScript... flags the typeface must cover
    String family;                      // compared, ignoring case, with typeface names
    TypefaceInstance instance;
    Color color;                        // the text colour: used by font switches in label text, logged with every glyph
    };

/** What the glyph cache is keyed by: a code point and the typeface to render it. */
class TGlyphKey
    {
    public:
    uint32_t code = 0;
    std::shared_ptr<CTypeface> typeface;
    };

/**
One glyph of one typeface, independent of the size: its advance and vertical extent in ems, and
the coverage bitmap it last rendered, which it keeps until it is drawn at another instance.
*/
class CGlyph
    {
    public:
    virtual ~CGlyph();

    /**
    Draws the glyph with its origin at (aX, aY) in pixels, rendering it first if it was last
    rendered for another instance or sub-pixel position. aContext may be null (measuring only);
    aBounds, when not null, receives the pixels the glyph covers. Returns the context's result.
    */
    virtual Result Draw(GraphicsContext* aContext, const TypefaceInstance& aInstance, double aX, double aY, Rect* aBounds) = 0;

    /** The 8-bit coverage bitmap last rendered; empty when none was or it had no pixels. */
    const std::shared_ptr<Bitmap>& GlyphBitmap() const noexcept { return m_bitmap; }
    /** The advance width in ems. */
    float Advance() const noexcept { return m_advance; }
    /** The height of the outline's top above the baseline, in ems. */
    float Top() const noexcept { return m_top; }
    /** The depth of the outline's bottom below the baseline, in ems. */
    float Depth() const noexcept { return m_depth; }
    /** The key the glyph cache made it for. */
    const TGlyphKey& Key() const noexcept { return m_key; }
    void SetKey(const TGlyphKey& aKey) { m_key = aKey; }

    protected:
    CGlyph(float aAdvance, float aTop, float aDepth) noexcept: m_advance(aAdvance), m_top(aTop), m_depth(aDepth) { }

    std::shared_ptr<Bitmap> m_bitmap;
    float m_advance;
    float m_top;
    float m_depth;
    TGlyphKey m_key;
    };

/**
A face of a font, or a named instance of a variable face, set to one instance at a time. A typeface
belongs to one engine and is used by one thread at a time: its instance, its caches and its glyphs'
bitmaps change while drawing.
*/
class CTypeface
    {
    public:
    virtual ~CTypeface();
    CTypeface(const CTypeface&) = delete;
    CTypeface& operator=(const CTypeface&) = delete;

    /** A new glyph for a code point; null when the typeface has none. */
    virtual std::unique_ptr<CGlyph> Glyph(int aCode) = 0;
    virtual bool HasCharacter(int aCode) const = 0;
    /** Recomputes the metrics after the instance changed. */
    virtual void OnNewInstance() = 0;
    virtual size_t MemoryUsed() const = 0;
    virtual void ClearCachedData() = 0;
    /** FreeType's face, for the typefaces read through it; null otherwise. */
    virtual FT_FaceRec_* FreeTypeFace() const { return nullptr; }

    /** Copies the instance in and recomputes the metrics, unless size and transform are already equal. */
    void SetInstance(const TypefaceInstance& aInstance);
    /** Sets the script flag of every script whose sample character the typeface has. */
    void SetScripts();
    /** The script flag of a code point; KScriptOther for scripts without a flag of their own. */
    static uint32_t Script(unsigned aCode) noexcept;

    const FontMetrics& Metrics() const noexcept { return m_metrics; }
    uint32_t Style() const noexcept { return m_style; }
    uint32_t Scripts() const noexcept { return m_scripts; }
    /** For FreeType faces the family name, a space and the style name. */
    const String& Name() const noexcept { return m_name; }
    const TypefaceInstance& Instance() const noexcept { return m_instance; }
    /** Unique within an engine; 0 until the engine gives it one. */
    int Id() const noexcept { return m_id; }
    void SetId(int aId) noexcept { m_id = aId; }

    protected:
    CTypeface() = default;

    FontMetrics m_metrics;
    uint32_t m_style = 0;
    uint32_t m_scripts = 0;
    String m_name;
    TypefaceInstance m_instance;
    int m_id = 0;
    };

/** The typefaces read from one font's data, in the order the font holds them. */
class CTypefaceResource
    {
    public:
    explicit CTypefaceResource(const TypefaceData& aData): m_data(aData) { }
    virtual ~CTypefaceResource();
    CTypefaceResource(const CTypefaceResource&) = delete;
    CTypefaceResource& operator=(const CTypefaceResource&) = delete;

    /** Sets the typeface's scripts and appends it. */
    void AddTypeface(std::unique_ptr<CTypeface> aTypeface);
    /** Gives the typefaces, in order, the ids aNext, aNext + 1, ..., moving aNext past them. */
    void SetIds(int& aNext);
    size_t MemoryUsed() const;
    void ClearCachedData();

    /** The data the typefaces were read from, kept so that another engine can read it again. */
    const TypefaceData& Data() const noexcept { return m_data; }
    const std::vector<std::shared_ptr<CTypeface>>& Typefaces() const noexcept { return m_typefaces; }

    private:
    TypefaceData m_data;
    std::vector<std::shared_ptr<CTypeface>> m_typefaces;
    };

/** A reader of one font format. */
class CTypefaceAccessor
    {
    public:
    CTypefaceAccessor() = default;
    virtual ~CTypefaceAccessor();
    CTypefaceAccessor(const CTypefaceAccessor&) = delete;
    CTypefaceAccessor& operator=(const CTypefaceAccessor&) = delete;

    /** The typefaces of the data; throws KErrorUnknownDataFormat for data of a format this accessor does not read. */
    virtual std::unique_ptr<CTypefaceResource> NewTypefaceResource(const TypefaceData& aData) = 0;
    virtual void ClearCachedData() = 0;
    };

} // namespace HalvorineCore
