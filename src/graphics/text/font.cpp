/*
 * Turns a requested font into typefaces and glyphs through the engine, and lays out one line of
 * text, straight or along a flattened path. Font finds its main typeface lazily, keeps a fallback
 * typeface for other scripts, and takes every glyph through the engine's glyph cache. DrawText
 * walks the code units in order: font codes switch the typeface and colour, passed-over units are
 * skipped, and each glyph's advance moves the pen. On a path the advance instead moves a distance
 * that TPathWalk turns into a segment, a rotation and an origin. Justified path text is first
 * measured by a recursive call with a null context.
 */
#include "graphics/text/font.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "core/char_properties.h"
#include "core/string.h"
#include "geometry/flat_path.h"
#include "graphics/context/graphics_context.h"
#include "graphics/text/detail/text_codes.h"
#include "graphics/text/engine.h"

namespace HalvorineCore {

using TextCodes::IsFontCode;
using TextCodes::IsPassedOver;

namespace {

/** Letters that join their neighbours, between which letter spacing would break the word. */
constexpr bool IsJoining(uint16_t code) noexcept
    {
    // Covers the Arabic blocks and the Arabic presentation forms; only single UTF-16 code units
    // are tested.
    return (code >= 0x0600 && code <= 0x06FF) || (code >= 0x0750 && code <= 0x077F) || (code >= 0x0870 && code <= 0x08FF) ||
           (code >= 0xFB50 && code <= 0xFDFF) || (code >= 0xFE70 && code <= 0xFEFF);
    }

/** Characters drawn as nothing when no typeface has them. */
constexpr uint32_t KInvisibleCategories = uint32_t(CharCategory::Cc) | uint32_t(CharCategory::Cf) | uint32_t(CharCategory::Cn);

// Only consulted after no typeface gave a glyph, so that such units are skipped rather than
// failing the text.
bool IsInvisible(uint16_t code) { return Char(code).IsCategory(KInvisibleCategories); }

/** The request's instance as typefaces use it. */
TypefaceInstance UsableInstance(const FontSpec& description)
    {
    TypefaceInstance instance = description.instance;
    // Only the size is clamped; the transform is used as requested.
    instance.size = TypefaceInstance::ClampedSize(instance.size);
    return instance;
    }

} // namespace

/**
The walk of one DrawText call along its path: the segment holding the current glyph, the direction
of the last segment a glyph was turned to, and the extents of the glyph placed last, whose corner
a turn must clear.
*/
class Font::TPathWalk
    {
    public:
    // The walk starts at the last segment when reversed and at the first otherwise; with no lines
    // the first NextSegment fails. It keeps a reference to the path's lines.
    TPathWalk(const CFlatPath& aPath, bool aReverse, const AffineTransform& aScale, const Point2<double>& aShift):
        m_lines(aPath.Lines()),
        m_reverse(aReverse),
        m_scale(aScale),
        m_shift(aShift),
        m_turnedShift(aShift),
        m_next(aReverse ? int64_t(m_lines.size()) - 1 : 0)
        {
        }

    /**
    Places a glyph of advance aAdvance whose run starts at aStart along the path, with its extents
    above and below the baseline: moves to the segment holding its centre, turns aTransform to the
    segment and pushes the glyph on where the turn would make it overlap the one before. aAdvance
    grows by that push. Returns KErrorNone, KPathTooShort or KSharpTurn.
    */
    Result Place(double aStart, double& aAdvance, double aAbove, double aBelow, double aMaxTurn, const Point2<double>& aPosition,
                 AffineTransform& aTransform, Point2<double>& aOrigin)
        {
        // centre is where the glyph's middle falls along the path. The loop only runs when there
        // is no segment yet or the centre lies beyond the current one, so glyphs whose centres
        // share a segment reuse its transform.
        double centre = aStart + aAdvance / 2;
        double gap = 0;
        while (!m_hasSegment || centre > m_segmentEnd)
            {
            if (!NextSegment())
                return KPathTooShort;
            // A segment that the centre passes over entirely is neither checked nor turned to, so
            // short segments under one glyph do not count as turns.
            if (centre > m_segmentEnd)
                continue;
            const double length = m_segment.length;
            // A zero-length segment is divided by 1, which gives a zero direction.
            const Point2<double> direction = (m_segment.end - m_segment.start) * (1 / (length > 0 ? length : 1));
            gap = 0;
            if (m_hasDirection)
                {
                // A negative dot product means the path turns back by more than 90 degrees.
                if (direction.x * m_direction.x + direction.y * m_direction.y < 0)
                    return KSharpTurn;
                // The cross product of two unit vectors is the sine of the angle between them; the
                // default maxTurn of 0.5 allows 30 degrees.
                const double turn = direction.x * m_direction.y - direction.y * m_direction.x;
                if (std::fabs(turn) > aMaxTurn)
                    return KSharpTurn;
                // The push is the sine times the smaller of this glyph's and the previous glyph's
                // extent on one side: above for positive turns, below for negative ones. Example:
                // a turn of 0.2 with 10 above now and 12 before gives 2 pixels.
                if (turn > 0)
                    gap = turn * std::min(aAbove, m_above);
                else if (turn < 0)
                    gap = -turn * std::min(aBelow, m_below);
                }
            // When the push carries the centre past this segment, the gap is dropped and the turn
            // is measured again on the next segment against the last direction kept.
            if (centre + gap > m_segmentEnd)
                continue;
            centre += gap;
            m_direction = direction;
            m_hasDirection = true;
            m_transform = m_scale;
            m_transform.Rotate(direction.x, direction.y);
            // A segment of no length turns nothing.
            const double cosine = length > 0 ? direction.x : 1;
            const double sine = length > 0 ? direction.y : 0;
            // The shift is rotated with the segment so that it keeps its place relative to the
            // text. Example: direction (0, 1) turns a shift of (0, 3) into (-3, 0).
            m_turnedShift = Point2<double>(cosine * m_shift.x - sine * m_shift.y, sine * m_shift.x + cosine * m_shift.y);
            }
        aTransform = m_transform;
        // This glyph's extents become the ones that the next turn must clear.
        m_above = aAbove;
        m_below = aBelow;
        aOrigin = aPosition + m_segment.PointAtLength(centre - m_segmentStart - aAdvance / 2) + m_turnedShift;
        // The push is added to the advance so that the caller's distance, and totalLength, include
        // the gap.
        aAdvance += gap;
        return KErrorNone;
        }

    /** Where the text ends, at aDistance along the path, relative to the text's position. */
    Point2<double> End(double aDistance) const
        {
        // With no segment yet, as when no glyph was placed, the end is only the shift.
        if (!m_hasSegment)
            return m_turnedShift;
        return m_segment.PointAtLength(aDistance - m_segmentStart) + m_turnedShift;
        }

    private:
    /** Moves to the next segment in the walk's direction; false after the last. */
    bool NextSegment()
        {
        if (m_next < 0 || m_next >= int64_t(m_lines.size()))
            return false;
        const LineFP& line = m_lines[size_t(m_next)];
        m_next += m_reverse ? -1 : 1;
        // A negative length marks a line not yet measured. The length is computed once and written
        // back into the path's line for later walks.
        if (line.length < 0)
            {
            const Point2<double> d = line.end - line.start;
            line.length = std::sqrt(d.x * d.x + d.y * d.y);
            }
        // A reversed walk swaps the ends, so directions and lengths run from the text's start.
        m_segment = m_reverse ? LineFP(line.end, line.start) : LineFP(line.start, line.end);
        m_segment.length = line.length;
        // Segment starts and ends are distances along the whole walk, each segment beginning where
        // the last one ended.
        m_segmentStart = m_hasSegment ? m_segmentEnd : 0;
        m_segmentEnd = m_segmentStart + line.length;
        m_hasSegment = true;
        return true;
        }

    const std::vector<LineFP>& m_lines;
    bool m_reverse;
    AffineTransform m_scale;
    Point2<double> m_shift;
    Point2<double> m_turnedShift;
    AffineTransform m_transform;
    int64_t m_next;
    LineFP m_segment;
    bool m_hasSegment = false;
    double m_segmentStart = 0;
    double m_segmentEnd = 0;
    Point2<double> m_direction;
    bool m_hasDirection = false;
    double m_above = 0;
    double m_below = 0;
    };

Font::Font(std::shared_ptr<CEngine> aEngine, const FontSpec& aDescription):
    m_engine(std::move(aEngine)),
    m_description(aDescription)
    {
    }

const std::shared_ptr<CTypeface>& Font::MainTypeface()
    {
    // The typeface is found on first use and kept; a failed search is not remembered, so it is
    // tried again on the next call.
    if (!m_mainTypeface && m_engine)
        m_mainTypeface = m_engine->Typeface(m_description, 0);
    return m_mainTypeface;
    }

CTypeface& Font::RequiredTypeface()
    {
    if (!m_engine || !MainTypeface())
        throw Result(KErrorNullFont);
    return *m_mainTypeface;
    }

int Font::Size()
    {
    return Metrics().size;
    }

FontMetrics Font::Metrics()
    {
    if (!MainTypeface())
        return FontMetrics();
    // The instance is set again before reading, because DrawText sets it and the typeface object
    // can be shared with other fonts.
    m_mainTypeface->SetInstance(UsableInstance(m_description));
    return m_mainTypeface->Metrics();
    }

FontSpec Font::FallbackRequest(uint32_t aScript) const
    {
    // Keeps the main typeface's style and name and asks for the one script alone; m_mainTypeface
    // must already be set.
    FontSpec request;
    request.style = m_mainTypeface->Style();
    request.scripts = aScript;
    request.family = m_mainTypeface->Name();
    return request;
    }

std::shared_ptr<CGlyph> Font::Glyph(const TGlyphKey& aKey)
    {
    if (!m_engine)
        return nullptr;
    if (std::shared_ptr<CGlyph> glyph = m_engine->Glyph(aKey))
        return glyph;
    if (!MainTypeface())
        return nullptr;
    const uint32_t script = CTypeface::Script(aKey.code);
    // The fallback is kept while it covers the script, so a run of one script searches the
    // typefaces only once.
    if (!m_fallbackTypeface || !(m_fallbackTypeface->Scripts() & script))
        m_fallbackTypeface = m_engine->Typeface(FallbackRequest(script), 0);
    TGlyphKey key;
    key.code = aKey.code;
    if (m_fallbackTypeface)
        {
        key.typeface = m_fallbackTypeface;
        if (std::shared_ptr<CGlyph> glyph = m_engine->Glyph(key))
            return glyph;
        }
    // Finally, the best typeface for the code itself, with codes clamped to int. When no typeface
    // has the code, Typeface still returns the first-scoring one, and Glyph then finds nothing
    // unless the code is one of the spaces.
    key.typeface = m_engine->Typeface(FallbackRequest(script), int(std::min<uint32_t>(aKey.code, INT32_MAX)));
    return m_engine->Glyph(key);
    }

bool Font::CanDrawText(const MString& aText)
    {
    if (!m_engine)
        throw Result(KErrorNullFont);
    const unsigned length = aText.Length();
    if (!length)
        return true;
    // Called for its throw when there is no typeface.
    RequiredTypeface();
    TGlyphKey key;
    key.typeface = m_mainTypeface;
    const uint16_t* text = aText.Data();
    for (unsigned i = 0; i < length; i++)
        {
        const uint16_t code = text[i];
        if (IsPassedOver(code))
            continue;
        key.code = code;
        if (!Glyph(key) && !IsInvisible(code))
            return false;
        }
    return true;
    }

Result Font::DrawText(GraphicsContext* aContext, const MString& aText, const Point2<double>& aPosition, const TextParam& aParam,
                      TextMetrics& aMetrics)
    {
    if (!m_engine)
        throw Result(KErrorNullFont);
    aMetrics = TextMetrics();
    const unsigned length = aText.Length();
    // Empty text returns before the typeface check, so it never throws KErrorNullFont once an
    // engine is set.
    if (!length)
        return KErrorNone;
    CTypeface& main = RequiredTypeface();

    TypefaceInstance instance = UsableInstance(m_description);
    main.SetInstance(instance);
    Point2<double> pen = aPosition;
    double distance = aParam.pathStart > 0 ? aParam.pathStart : 0;
    Color color = m_description.color;
    double letterSpacing = aParam.letterSpacing;
    const uint16_t* text = aText.Data();

    // Along a path the text keeps the instance's scale and turns with each segment.
    AffineTransform scale;
    double verticalSize = 0;
    if (aParam.path)
        {
        AffineTransform rest = instance.transform;
        double sx = 1;
        double sy = 1;
        // Only the scales sx and sy are kept for the path, because each segment supplies its own
        // rotation.
        rest.ExtractScale(sx, sy);
        scale = AffineTransform(sx, 0, 0, sy, 0, 0);
        // verticalSize is used as the height of a space above the baseline on a path.
        verticalSize = instance.size * sy;
        if ((aParam.flags & TextParam::KJustify) && length > 1)
            {
            // The text is first measured unjustified with a null context, which draws nothing; if
            // that fails, its failure ends this call.
            TextParam natural = aParam;
            natural.flags &= uint8_t(~TextParam::KJustify);
            if (const Result result = DrawText(nullptr, aText, Point2<double>(), natural, aMetrics))
                return result;
            const double pathLength = aParam.path->Length();
            const double textLength = aMetrics.totalLength;
            // The text may grow to maxStretch times its length, but must leave one font size free
            // at each end of the path. Example: path 500, text 200, size 20 and maxStretch 4 give
            // min(800, 460) - 200 = 260.
            const double extra = std::min(aParam.maxStretch * textLength, pathLength - 2 * Size()) - textLength;
            if (extra > 0)
                {
                unsigned spaces = 0;
                for (unsigned i = 0; i + 1 < length; i++)
                    spaces += text[i] == 0x20;
                // The extra is shared among every gap between code units plus one share for each
                // space. Example: "ab cd" has 4 gaps and 1 space, so 260 / 5 = 52 is added to the
                // letter spacing.
                letterSpacing += extra / ((length - 1) + spaces);
                // Text that starts beyond the path's start is centred instead: (500 - 200 - 260) /
                // 2 = 20.
                if (distance > 0)
                    distance = (pathLength - textLength - extra) / 2;
                }
            aMetrics = TextMetrics();
            // The measuring call changed the main typeface's instance.
            main.SetInstance(instance);
            }
        }

    // The baseline asked for, moved onto the alphabetic one: with the text where it turns, across it otherwise.
    double baselineShift = 0;
    if (aParam.baseline != TextBaseline::KAlphabetic || aParam.baselineOffset != 0)
        {
        // Baselines past KCentralCaps in the enum fall back to alphabetic.
        const TextBaseline baseline = uint32_t(aParam.baseline) > uint32_t(TextBaseline::KCentralCaps) ? TextBaseline::KAlphabetic : aParam.baseline;
        const double shift = aParam.baselineOffset + main.Metrics().BaselineOffset(baseline);
        if (shift != 0 && main.Metrics().size != 0)
            {
            // The shift is in pixels, as the transform's own units are.
            if (instance.transform.b != 0 || instance.transform.c != 0)
                instance.transform.Prefix(AffineTransform(1, 0, 0, 1, 0, shift));
            else
                instance.transform.ty += shift;
            // Kept so that spaces on a path can split verticalSize above and below the shifted
            // baseline.
            baselineShift = shift;
            }
        }

    // The transform's translation moves the pen, or along a path the baseline.
    const Point2<double> translation(instance.transform.tx, instance.transform.ty);
    // Glyphs are drawn with no translation in the instance. The translation moves the pen instead,
    // or on a path becomes the walk's shift, which turns with each segment.
    instance.transform.tx = instance.transform.ty = 0;
    std::optional<TPathWalk> walk;
    if (aParam.path)
        walk.emplace(*aParam.path, (aParam.flags & TextParam::KReverse) != 0, scale, translation);
    else
        pen += translation;

    Result outcome = KErrorNone;
    TGlyphKey key;
    key.typeface = m_mainTypeface;
    for (unsigned i = 0; i < length; i++)
        {
        const uint16_t code = text[i];
        // Font codes draw nothing but count in aMetrics.count. An n past the list, such as U+F3FF
        // in a list of fewer than 1023 fonts, returns to this font with a default Color. A listed
        // font with no cached typeface is matched through the engine, and the main typeface is
        // kept if nothing matches.
        if (aParam.fontCount && aParam.fonts && IsFontCode(code))
            {
            const unsigned n = code - 0xF000u;
            if (n < aParam.fontCount)
                {
                const Font& font = aParam.fonts[n];
                key.typeface = font.m_mainTypeface ? font.m_mainTypeface : m_engine->Typeface(font.m_description, 0);
                if (!key.typeface)
                    key.typeface = m_mainTypeface;
                color = font.m_description.color;
                // The colour reaches the context only when its alpha is not 0.
                if (aContext && color.Alpha())
                    aContext->SetColor(color);
                }
            else
                {
                key.typeface = m_mainTypeface;
                color = Color();
                }
            key.typeface->SetInstance(instance);
            aMetrics.count++;
            continue;
            }
        if (IsPassedOver(code))
            continue;

        key.code = code;
        const std::shared_ptr<CGlyph> glyph = Glyph(key);
        if (!glyph)
            {
            // Invisible units that no typeface has are skipped; any other missing glyph stops the
            // text with KNoGlyph.
            if (IsInvisible(code))
                continue;
            outcome = KNoGlyph;
            break;
            }

        double extra = 0;
        // The last code unit gets no spacing, so the text does not end in a gap. When letter
        // spacing is set, joining letters get none, which keeps the word connected; each space
        // also gets the word spacing.
        if (i + 1 < length)
            {
            if (letterSpacing == 0 || !IsJoining(code))
                extra = letterSpacing;
            if (code == 0x20)
                extra += aParam.wordSpacing;
            }
        // The advance is in ems: it is scaled by the size, the spacing in pixels is added, and the
        // result goes through the transform's first column. Example: 0.5 em at size 20 plus 2
        // gives a run of 12, so an identity transform steps (12, 0).
        const double run = glyph->Advance() * instance.size + extra;
        const Point2<double> step(instance.transform.a * run, instance.transform.b * run);
        double advance = std::hypot(step.x, step.y);
        Point2<double> origin = pen;
        if (walk)
            {
            // Spaces have no ink, so they use the full height above the shifted baseline and the
            // shift below it; other glyphs use their own top and depth, offset by the
            // translation's y.
            double above = verticalSize - baselineShift;
            double below = baselineShift;
            if (code != 0x20)
                {
                above = instance.size * glyph->Top() - translation.y;
                below = instance.size * glyph->Depth() + translation.y;
                }
            if (const Result placed = walk->Place(distance, advance, above, below, aParam.maxTurn, aPosition, instance.transform, origin))
                {
                outcome = placed;
                break;
                }
            }
        // Only the advances of glyphs already drawn count. The glyph that would pass maxLength is
        // not drawn, and the outcome stays KErrorNone.
        if (aMetrics.totalLength + advance > aParam.maxLength)
            break;

        Rect bounds;
        // Draw runs even with a null context, so that the bounds are filled in when only
        // measuring.
        if (const Result drawn = glyph->Draw(aContext, instance, origin.x, origin.y, &bounds))
            {
            outcome = drawn;
            break;
            }
        // Only glyphs drawn into a context are logged, at the top-left corner of their bounds.
        if (aContext)
            m_engine->LogGlyph(*glyph, bounds.min, color);
        aMetrics.bounds.Combine(bounds);
        aMetrics.count++;
        aMetrics.totalLength += advance;
        if (walk)
            distance += advance;
        else
            pen += step;
        }

    // On a path the advance is the end point plus the turned shift; on straight text it is the
    // pen's displacement, translation included.
    aMetrics.advance = walk ? walk->End(distance) : pen - aPosition;
    return outcome;
    }

} // namespace HalvorineCore
