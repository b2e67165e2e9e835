// Fonts: a requested font made concrete for one engine, and the drawing of a line of text with it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/result.h"
#include "geometry/point.h"
#include "graphics/text/typeface.h"

namespace HalvorineCore {

class CEngine;
class CFlatPath;
class Font;
class GraphicsContext;
class MString;

/** The parameters of one DrawText call. */
class TextParam
    {
    public:
    /** Flags: follow the path from its end towards its start. */
    static constexpr uint8_t KReverse = 1;
    /** Flags: spread the letters along the path, up to maxStretch times the text's own length. */
    static constexpr uint8_t KJustify = 2;

    /** Drawing stops before the glyph whose advance would take the total beyond this, in pixels. */
    int32_t maxLength = INT32_MAX;
    /** When set, the text follows this flattened path (pixels). */
    const CFlatPath* path = nullptr;
    /** Where along the path the text starts; negative counts as 0. */
    double pathStart = 0;
    /** The largest sine of the angle the text may turn through at a glyph on a path. */
    double maxTurn = 0.5;
    TextBaseline baseline = TextBaseline::KAlphabetic;
    /** Extra downward offset of the baseline, in pixels. */
    double baselineOffset = 0;
    /** Extra advance after each glyph but the last, in pixels (none after letters that join, Arabic and the like). */
    double letterSpacing = 0;
    /** Further extra advance after each space but a last one. */
    double wordSpacing = 0;
    /** For justified path text, the largest factor by which the text may grow. */
    double maxStretch = 4;
    /** The fonts that the codes U+F000 + n switch to. */
    uint32_t fontCount = 0;
    const Font* fonts = nullptr;
    uint8_t flags = 0;
    };

/** What one DrawText call drew. */
class TextMetrics
    {
    public:
    /** Straight text: from the position to the pen after the last glyph; path text: the text's end point, relative to the position. */
    Point2<double> advance;
    /** The sum of the drawn glyphs' advances, in pixels. */
    double totalLength = 0;
    /** The pixels of the drawn glyphs. */
    Rect bounds;
    /** Glyphs drawn plus font codes met. */
    int32_t count = 0;
    };

/**
A requested font made concrete for one engine: it finds its typefaces through the engine (lazily,
and keeps them), takes glyphs from the engine's glyph cache, and lays out and draws one line of
text, straight or along a path. A font and its engine are used by one thread at a time.

The text given to DrawText is already in display order and shaped (see BidiEngine); code units
are drawn one by one. Codes of the private use area carried by label text: U+F000 + n switches to
font n of the parameters' font list and U+F3FF back to this font; U+F400 to U+F800 belong to text
boxes and are passed over here, as are code units below U+0020 and U+200B to U+200F.
*/
class Font
    {
    public:
    /** Outcomes of DrawText besides 0. */
    static constexpr Result KSharpTurn = 3;          // the path turns more than the parameters allow
    static constexpr Result KPathTooShort = 4;       // the text runs past the end of the path
    static constexpr Result KNoGlyph = 5;            // a character no typeface has, that is not invisible

    /** A font without an engine: it measures as nothing, and drawing with it fails with KErrorNullFont. */
    Font() = default;
    Font(std::shared_ptr<CEngine> aEngine, const FontSpec& aDescription);

    /** The pixel size at the requested instance; 0 without an engine or a typeface. */
    int Size();
    /** The main typeface's metrics at the requested instance; all 0 without an engine or a typeface. */
    FontMetrics Metrics();
    /**
    The glyph for the key's code, from the key's typeface through the engine's glyph cache, or
    else from a typeface for the code's script (remembered for the next character of that script),
    or else from the typeface that best serves the request and has the character. Null when none has it.
    */
    std::shared_ptr<CGlyph> Glyph(const TGlyphKey& aKey);
    /**
    True when every code unit of aText is drawn or passed over by DrawText: units below U+0020,
    U+200B to U+200F and U+F000 to U+F800 are passed over, and so are control, format and
    unassigned characters that no typeface has. An empty text gives true. Throws KErrorNullFont without an
    engine or a typeface.
    */
    bool CanDrawText(const MString& aText);
    /**
    Lays out the text from aPosition and draws it into aContext glyph by glyph, logging each glyph
    in the engine's glyph log; with a null context it only measures. Returns KErrorNone, or KSharpTurn, KPathTooShort
    or KNoGlyph, or the context's failure, having drawn and counted in
    aMetrics the glyphs before the stop; reaching aParam.maxLength stops with KErrorNone. Throws KErrorNullFont without
    an engine or a typeface.
    */
    Result DrawText(GraphicsContext* aContext, const MString& aText, const Point2<double>& aPosition, const TextParam& aParam,
                    TextMetrics& aMetrics);

    const std::shared_ptr<CEngine>& Engine() const noexcept { return m_engine; }
    /** The font as requested. */
    const FontSpec& Description() const noexcept { return m_description; }
    /** The typeface that best serves the request; null without an engine or a typeface. */
    const std::shared_ptr<CTypeface>& MainTypeface();

    private:
    class TPathWalk;

    /** The main typeface, or a throw of KErrorNullFont. */
    CTypeface& RequiredTypeface();
    /** A request for a typeface like the main one for one script. */
    FontSpec FallbackRequest(uint32_t aScript) const;

    // The engine is declared first so that it goes last: the typefaces lean on its font readers.
    std::shared_ptr<CEngine> m_engine;
    FontSpec m_description;
    std::shared_ptr<CTypeface> m_mainTypeface;
    std::shared_ptr<CTypeface> m_fallbackTypeface;
    };

} // namespace HalvorineCore
