/*
 * Parses SVG attribute values into numbers and objects. These cover lengths with units,
 * percentages and an optional range, opacity, colours and paints, number lists, style
 * declarations, font settings, text box styles and transform lists. The readers walk UTF-16 data
 * with a position index, using the number and space helpers from Svg::Detail. Most malformed input
 * throws Result(KErrorCorrupt), but the rgb() reader returns false so the caller can try another
 * colour form. Font declarations are collected in TFontChange and applied only in Finish, after
 * all of them are read.
 */
#include "graphics/icons/svg_values.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/affine_transform.h"
#include "graphics/icons/svg_graphics_state.h"
#include "graphics/icons/svg_parsing.h"
#include "graphics/paint/paint_server.h"
#include "graphics/text/text_box.h"
#include "graphics/text/typeface.h"

namespace HalvorineCore {

namespace Svg {

using Detail::IsListSpace;
using Detail::ReadNumber;
using Detail::SkipSpaces;
using Detail::WholeNumber;

namespace {


bool Is(const MString& aText, const char* aName)
    {
    return aText == aName;
    }

/** The factor of a two-letter unit, or 0 when it is none of them. */
double UnitFactor(const MString& aUnit, const TDimensionParam& aParam)
    {
    // Every unit handled here has two letters, so any other length returns 0 at once.
    if (aUnit.Length() != 2)
        return 0;
    if (Is(aUnit, "px"))
        return 1;
    if (Is(aUnit, "pt"))
        return aParam.pixelsPerPoint;
    if (Is(aUnit, "pc"))
        return 12 * aParam.pixelsPerPoint;
    // 72 points to the inch; centimetres and millimetres follow from 2.54 centimetres to the inch.
    if (Is(aUnit, "in"))
        return 72 * aParam.pixelsPerPoint;
    if (Is(aUnit, "cm"))
        return 28.346456692913385 * aParam.pixelsPerPoint;
    if (Is(aUnit, "mm"))
        return 2.834645669291339 * aParam.pixelsPerPoint;
    // em and ex take their sizes from the parameters, not from a fixed factor.
    if (Is(aUnit, "em"))
        return aParam.em;
    if (Is(aUnit, "ex"))
        return aParam.ex;
    return 0;
    }

/** A number and its unit, without the range part or clamping. */
double ReadLength(const TDimensionParam& aParam, const uint16_t* aText, unsigned aLength, unsigned& aPosition)
    {
    double value = ReadNumber(aText, aLength, aPosition);
    // Spaces may separate a number from its unit, so "5px" and "5 px" both read. The unit stops at
    // a space or comma, so "5px,10px" leaves the range part for ReadBound.
    SkipSpaces(aText, aLength, aPosition);
    const unsigned unitStart = aPosition;
    while (aPosition < aLength && !IsListSpace(aText[aPosition]) && aText[aPosition] != ',')
        aPosition++;
    const Text unit(aText + unitStart, aPosition - unitStart);
    // When neither units nor percentages are allowed, the unit text is skipped and the bare number
    // is returned.
    if (!unit.Length() || (!aParam.unitsAllowed && !aParam.percentAllowed))
        return value;
    if (const double factor = UnitFactor(unit, aParam))
        value *= factor;
    else if (unit.Length() == 1 && unit[0] == '%')
        {
        if (!aParam.percentAllowed)
            throw Result(KErrorCorrupt);
        // For example, "25%" with a reference of 64 gives 16.
        value = value * aParam.reference / 100;
        }
    else if (aParam.unitConverter)
        aParam.unitConverter->Convert(unit, value);
    else
        throw Result(KErrorCorrupt);
    // Rejects an infinity or NaN that a factor or converter produced.
    if (!std::isfinite(value))
        throw Result(KErrorCorrupt);
    return value;
    }

/** Reads a bound of the range part after a comma; a negative one throws KErrorCorrupt. */
bool ReadBound(const TDimensionParam& aParam, const uint16_t* aText, unsigned aLength, unsigned& aPosition, double& aBound)
    {
    // A local copy of the position leaves aPosition unchanged when no comma follows.
    unsigned position = aPosition;
    SkipSpaces(aText, aLength, position);
    if (position >= aLength || aText[position] != ',')
        return false;
    position++;
    aBound = ReadLength(aParam, aText, aLength, position);
    if (aBound < 0)
        throw Result(KErrorCorrupt);
    aPosition = position;
    return true;
    }

/** One component of rgb(): a number 0 ... 255 or a percentage; false when malformed. */
bool ReadRgbComponent(const uint16_t* aText, unsigned aLength, unsigned& aPosition, uint8_t& aValue)
    {
    const uint16_t* end = nullptr;
    double value = Strtod(aText + aPosition, aLength - aPosition, &end);
    // No digits read, or a value that is not finite, means the component is malformed.
    if (end == aText + aPosition || !std::isfinite(value))
        return false;
    aPosition = unsigned(end - aText);
    if (aPosition < aLength && aText[aPosition] == '%')
        {
        // For example, 40% gives 102.
        value = value * 255 / 100;
        aPosition++;
        }
    // Out-of-range values are clamped; for example, 300 gives 255 and -5 gives 0.
    aValue = uint8_t(Round(std::clamp(value, 0.0, 255.0)));
    SkipSpaces(aText, aLength, aPosition);
    return true;
    }

/** rgb(r, g, b); false when the text is not of that form. */
bool ReadRgb(const MString& aText, Color& aColor)
    {
    const uint16_t* text = aText.Data();
    const unsigned length = aText.Length();
    // "rgb()" is the shortest text that passes this test.
    if (length < 5 || aText.First(4) != Text(u"rgb(") || text[length - 1] != ')')
        return false;
    unsigned position = 4;
    uint8_t channels[3];
    for (unsigned i = 0; i < 3; i++)
        {
        // Passing length - 1 keeps the closing parenthesis out of the components.
        if (!ReadRgbComponent(text, length - 1, position, channels[i]))
            return false;
        if (i < 2)
            {
            if (position >= length - 1 || text[position] != ',')
                return false;
            position++;
            }
        }
    // Only spaces may follow the third component before the closing parenthesis.
    if (position != length - 1)
        return false;
    // The colour is always opaque.
    aColor = Color::FromRgba(channels[0], channels[1], channels[2], 255);
    return true;
    }

/** The id of url(#id), or an empty text for anything else. */
Text UrlId(const MString& aText)
    {
    const unsigned length = aText.Length();
    // For example, "url(#abc)" has length 9 and gives the 3 characters from position 5: "abc".
    if (length > 6 && aText.First(5) == Text(u"url(#") && aText[length - 1] == ')')
        return aText.Substring(5, length - 6);
    return Text();
    }

/** The font-stretch keyword's width on a scale where 6 is normal. */
int StretchWidth(const MString& aValue)
    {
    static constexpr struct { const char* name; int width; } KWidths[] =
        {
        { "ultra-condensed", 2 }, { "extra-condensed", 3 }, { "condensed", 4 }, { "semi-condensed", 5 },
        { "semi-expanded", 7 }, { "expanded", 8 }, { "extra-expanded", 10 }, { "ultra-expanded", 12 }
        };
    for (const auto& width: KWidths)
        if (aValue == width.name)
            return width.width;
    // Unknown keywords, "normal" included, give the normal width.
    return 6;
    }

/** A font request being changed by declarations: the size and the stretch apply once all are read. */
class TFontChange
    {
    public:
    // Keeps references, so the font and the parameters must outlive the change.
    TFontChange(FontSpec& aFont, const TDimensionParam& aParam): m_font(aFont), m_param(aParam) { }

    void Apply(const MString& aName, const MString& aValue)
        {
        if (Is(aName, "font-family"))
            {
            // Generic families set or clear style bits; "sans-serif" clears the serif bit. Any
            // other value is taken as a family name.
            if (Is(aValue, "serif"))
                m_font.style |= KFontStyleSerif;
            else if (Is(aValue, "sans-serif"))
                m_font.style &= ~KFontStyleSerif;
            else if (Is(aValue, "cursive"))
                m_font.style |= KFontStyleCursive;
            else if (Is(aValue, "fantasy"))
                m_font.style |= KFontStyleFantasy;
            else if (Is(aValue, "monospace"))
                m_font.style |= KFontStyleMonospace;
            else
                m_font.family = aValue;
            }
        else if (Is(aName, "font-style"))
            {
            // Oblique counts as italic. Other values leave the style unchanged.
            if (Is(aValue, "italic") || Is(aValue, "oblique"))
                m_font.style |= KFontStyleItalic;
            else if (Is(aValue, "normal"))
                m_font.style &= ~KFontStyleItalic;
            }
        else if (Is(aName, "font-weight"))
            {
            // Only "bold" and "normal" are recognised; any other weight leaves the bold bit as it
            // was.
            if (Is(aValue, "bold"))
                m_font.style |= KFontStyleBold;
            else if (Is(aValue, "normal"))
                m_font.style &= ~KFontStyleBold;
            }
        else if (Is(aName, "font-stretch"))
            m_stretch = StretchWidth(aValue) / 6.0;
        else if (Is(aName, "font-size"))
            m_size = FontSize(aValue);
        else if (Is(aName, "text-color"))
            m_font.color = Paint(aValue, nullptr, nullptr).color;
        }

    /**
    A length, or one of the keywords of CSS, which documents written by drawing programs carry even
    on shapes: the absolute ones on CSS's scale about 12 pixels, the engine's default size, and the
    relative ones 1.2 times the present size or its inverse.
    */
    double FontSize(const MString& aValue) const
        {
        static constexpr struct { const char* name; double size; } KKeywords[] =
            {
            { "xx-small", 12 * 3.0 / 5 }, { "x-small", 12 * 3.0 / 4 }, { "small", 12 * 8.0 / 9 }, { "medium", 12 },
            { "large", 12 * 6.0 / 5 }, { "x-large", 12 * 3.0 / 2 }, { "xx-large", 24 }
            };
        for (const auto& keyword: KKeywords)
            if (Is(aValue, keyword.name))
                return keyword.size;
        // Relative to the size the request had before these declarations, since m_size is applied
        // only in Finish.
        if (Is(aValue, "larger"))
            return m_font.instance.size * 1.2;
        if (Is(aValue, "smaller"))
            return m_font.instance.size / 1.2;
        // Anything else is read as a length, which throws when malformed.
        return Dimension(m_param, aValue);
        }

    void Finish()
        {
        // A size of zero or less, including one never set, leaves the size unchanged.
        if (m_size > 0)
            m_font.instance.SetToSize(m_size);
        // The stretch widens the glyphs before any turn or slant of the transform.
        if (m_stretch > 0)
            m_font.instance.transform.Prefix(AffineTransform(m_stretch, 0, 0, 1, 0, 0));
        }

    private:
    FontSpec& m_font;
    const TDimensionParam& m_param;
    double m_size = 0;
    double m_stretch = 0;
    };

/** Calls aApply(name, value) for each declaration of a style text. */
template<class F> void ForEachDeclaration(const MString& aStyle, F&& aApply)
    {
    std::vector<Text> declarations;
    ParseStyleAttrib(declarations, aStyle);
    // Declarations come as name, value pairs; the guard skips a lone last entry.
    for (size_t i = 0; i + 1 < declarations.size(); i += 2)
        aApply(declarations[i], declarations[i + 1]);
    }

} // namespace

bool TRampFeetUnitConverter::Convert(const MString& aUnit, double& aValue) const
    {
    // This converter accepts only the "ft-height" unit.
    if (aUnit != "ft-height")
        throw Result(KErrorCorrupt);
    // The value is finite here; a rounding beyond the 32-bit range saturates.
    const int64_t feet = SaturatedRound(aValue);
    // For example, 5000 gives 65, 18099 gives 195, 18100 gives 195 and 20000 gives 205. Results
    // are kept within 1 to 255, so -2000 gives 1.
    const int64_t index = feet > 18099 ? feet / 200 + 105 : feet / 100 + 15;
    aValue = index <= 0 ? 1 : double(std::min<int64_t>(index, 255));
    return true;
    }

double Dimension(const TDimensionParam& aParam, const MString& aText, unsigned* aConsumed)
    {
    const uint16_t* text = aText.Data();
    const unsigned length = aText.Length();
    unsigned position = 0;
    double value = ReadLength(aParam, text, length, position);
    if (aParam.rangeAllowed)
        {
        // The range part bounds the magnitude while the sign is kept.
        const bool negative = value < 0;
        double magnitude = std::fabs(value);
        double bound;
        if (ReadBound(aParam, text, length, position, bound))
            {
            // The first bound is a minimum magnitude and the second a maximum; for example,
            // "5,8,10" gives 8, "12,8,10" gives 10 and "-3,8" gives -8.
            magnitude = std::max(magnitude, bound);
            if (ReadBound(aParam, text, length, position, bound))
                magnitude = std::min(magnitude, bound);
            }
        value = negative ? -magnitude : magnitude;
        }
    // The clamp to the parameters' limits comes after the range part.
    value = std::clamp(value, aParam.minimum, aParam.maximum);
    // Reports where reading stopped; text after the length is not checked here.
    if (aConsumed)
        *aConsumed = position;
    return value;
    }

int Opacity(const MString& aText)
    {
    TDimensionParam param;
    param.unitsAllowed = false;
    param.percentAllowed = true;
    param.minimum = 0;
    param.maximum = 1;
    param.reference = 1;
    // For example, "40%" gives 0.4 and then 102, while "1.5" is clamped to 1 and gives 255.
    return Round(255 * Dimension(param, aText));
    }

Color ColorValue(const MString& aText)
    {
    const Text text = aText.Trimmed();
    Color color;
    // The rgb() form is tried first; anything else goes to Color::Set.
    if (!ReadRgb(text, color))
        color.Set(text);
    return color;
    }

HalvorineCore::Paint Paint(const MString& aText, const std::vector<std::shared_ptr<PaintServer>>* aServers, CGState* aState)
    {
    const Text text = aText.Trimmed();
    const Text id = UrlId(text);
    if (id.Length())
        {
        // Listed servers are searched first, skipping null entries, and then the state's paint for
        // the id.
        if (aServers)
            for (const std::shared_ptr<PaintServer>& server: *aServers)
                if (server && server->id == id)
                    return HalvorineCore::Paint { Color(0xFF000000), server };
        if (aState)
            return aState->Paint(id);
        }
    // Reached for plain colours, and also for a url() that neither servers nor a state resolved;
    // then the whole text goes to ColorValue.
    return HalvorineCore::Paint { ColorValue(text), nullptr };
    }

void AppendNumberListToArray(std::vector<double>& aArray, const MString& aText)
    {
    const uint16_t* text = aText.Data();
    const unsigned length = aText.Length();
    unsigned position = 0;
    bool afterNumber = false;
    while (position < length)
        {
        const uint16_t code = text[position];
        if (IsListSpace(code))
            {
            position++;
            continue;
            }
        if (code == ',')
            {
            // A comma must follow a number, so a leading comma or "1,,2" throws.
            if (!afterNumber)
                throw Result(KErrorCorrupt);
            afterNumber = false;
            position++;
            continue;
            }
        // Each number runs to the next space or comma; for example, "1 2,3" gives 1, 2 and 3.
        unsigned end = position;
        while (end < length && !IsListSpace(text[end]) && text[end] != ',')
            end++;
        aArray.push_back(WholeNumber(Text(text + position, end - position)));
        afterNumber = true;
        position = end;
        }
    }

std::vector<double> NumberArray(const MString& aText)
    {
    std::vector<double> numbers;
    AppendNumberListToArray(numbers, aText);
    return numbers;
    }

void ParseStyleAttrib(std::vector<Text>& aOut, const MString& aStyle)
    {
    const uint16_t* text = aStyle.Data();
    const unsigned length = aStyle.Length();
    unsigned position = 0;
    // The next token: ':' or ';' alone, or the run of text up to one of them.
    auto next = [&](Text& aToken) -> bool
        {
        if (position >= length)
            return false;
        const unsigned start = position;
        if (text[position] == ':' || text[position] == ';')
            position++;
        else
            while (position < length && text[position] != ':' && text[position] != ';')
                position++;
        aToken = Text(text + start, position - start);
        return true;
        };
    auto isSeparator = [](const Text& aToken) { return aToken.Length() == 1 && (aToken[0] == ':' || aToken[0] == ';'); };

    Text token;
    // Expects name ":" value pairs separated by ";"; for example, "fill:red; stroke : blue" gives
    // fill, red, stroke and blue, with names and values trimmed.
    for (bool first = true; next(token); first = false)
        {
        if (!first)
            {
            // After the first pair, only ";" may start the next one.
            if (!(token.Length() == 1 && token[0] == ';'))
                throw Result(KErrorCorrupt);
            // A final ";" ends the text.
            if (!next(token))
                return;
            }
        // The text may end with spaces, after a ";" or alone.
        if (position >= length && !isSeparator(token) && !token.Trimmed().Length())
            return;
        // An empty name, as in ":red", throws.
        if (isSeparator(token))
            throw Result(KErrorCorrupt);
        const Text name = token.Trimmed();
        if (!next(token) || !(token.Length() == 1 && token[0] == ':'))
            throw Result(KErrorCorrupt);
        // A missing or empty value, as in "fill:" or "fill:;", throws.
        if (!next(token) || isSeparator(token))
            throw Result(KErrorCorrupt);
        aOut.push_back(name);
        aOut.push_back(token.Trimmed());
        }
    }

void Font(FontSpec& aFont, const Sax::MAttributes& aAttributes, const TDimensionParam& aParam)
    {
    TFontChange change(aFont, aParam);
    // The third argument ForEachProperty passes is not used here.
    Detail::ForEachProperty(aAttributes, [&](const Text& aName, const Text& aValue, bool) { change.Apply(aName, aValue); });
    change.Finish();
    }

void Font(FontSpec& aFont, const MString& aStyle, const TDimensionParam& aParam)
    {
    TFontChange change(aFont, aParam);
    ForEachDeclaration(aStyle, [&](const Text& aName, const Text& aValue) { change.Apply(aName, aValue); });
    change.Finish();
    }

void TextBoxStyle(HalvorineCore::TextBoxStyle& aStyle, const MString& aText, const TDimensionParam& aParam)
    {
    // The style is reset first, so properties the text does not set take their default values.
    aStyle = HalvorineCore::TextBoxStyle();
    ForEachDeclaration(aText, [&](const Text& aName, const Text& aValue)
        {
        if (Is(aName, "width"))
            aStyle.width = Dimension(aParam, aValue);
        else if (Is(aName, "padding"))
            aStyle.padding = Dimension(aParam, aValue);
        else if (Is(aName, "margin"))
            aStyle.margin = Dimension(aParam, aValue);
        else if (Is(aName, "border-width"))
            aStyle.borderWidth = Dimension(aParam, aValue);
        else if (Is(aName, "border-radius"))
            aStyle.borderRadius = Dimension(aParam, aValue);
        else if (Is(aName, "background-color"))
            aStyle.backgroundColor = ColorValue(aValue);
        else if (Is(aName, "border-color"))
            aStyle.borderColor = ColorValue(aValue);
        });
    }

void ParseTransform(AffineTransform& aTransform, const MString& aText, const Point2<double>& aCentre)
    {
    const uint16_t* text = aText.Data();
    const unsigned length = aText.Length();
    unsigned position = 0;
    // The next token: "(", ")" or "," alone, or a run up to one of them or a space.
    auto next = [&](Text& aToken) -> bool
        {
        SkipSpaces(text, length, position);
        if (position >= length)
            return false;
        const unsigned start = position;
        const auto isDelimiter = [](uint16_t aCode) { return aCode == '(' || aCode == ')' || aCode == ','; };
        if (isDelimiter(text[position]))
            position++;
        else
            while (position < length && !IsListSpace(text[position]) && !isDelimiter(text[position]))
                position++;
        aToken = Text(text + start, position - start);
        return true;
        };
    auto is = [](const Text& aToken, uint16_t aCode) { return aToken.Length() == 1 && aToken[0] == aCode; };

    // The transform is built in a copy, so aTransform is unchanged when parsing throws.
    AffineTransform result = aTransform;
    Text name;
    while (next(name))
        {
        Text token;
        // Each function name must be followed by "(".
        if (is(name, '(') || is(name, ')') || is(name, ',') || !next(token) || !is(token, '('))
            throw Result(KErrorCorrupt);
        double v[6];
        unsigned count = 0;
        bool afterNumber = false;
        // Arguments are separated by spaces or single commas; "translate(10 20)" and
        // "translate(10,20)" read alike, while "(10,,20)" or a leading comma throws.
        for (;;)
            {
            if (!next(token))
                throw Result(KErrorCorrupt);
            if (is(token, ')'))
                break;
            if (is(token, ','))
                {
                if (!afterNumber)
                    throw Result(KErrorCorrupt);
                afterNumber = false;
                continue;
                }
            // No function takes more than six arguments.
            if (count == 6)
                throw Result(KErrorCorrupt);
            v[count++] = WholeNumber(token);
            afterNumber = true;
            }

        AffineTransform item;
        // Each function accepts only its own argument counts, and any other count throws.
        if (Is(name, "matrix") && count == 6)
            item = AffineTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
        else if (Is(name, "translate") && (count == 1 || count == 2))
            item = AffineTransform(1, 0, 0, 1, v[0], count == 2 ? v[1] : 0);
        else if (Is(name, "scale") && (count == 1 || count == 2))
            item = AffineTransform(v[0], 0, 0, count == 2 ? v[1] : v[0], 0, 0);
        else if (Is(name, "rotate") && (count == 1 || count == 3))
            {
            // Without an explicit centre, rotate turns about aCentre; angles are in degrees.
            const Point2<double> centre = count == 3 ? Point2<double>(v[1], v[2]) : aCentre;
            const double angle = v[0] * std::numbers::pi / 180;
            const double cosine = std::cos(angle);
            const double sine = std::sin(angle);
            // A translation of the centre to the origin, the rotation and a translation back are
            // concatenated in that order, so the centre stays in place.
            item = AffineTransform(1, 0, 0, 1, -centre.x, -centre.y);
            item.Concat(AffineTransform(cosine, sine, -sine, cosine, 0, 0));
            item.Concat(AffineTransform(1, 0, 0, 1, centre.x, centre.y));
            }
        else if (Is(name, "skewX") && count == 1)
            item = AffineTransform(1, 0, std::tan(v[0] * std::numbers::pi / 180), 1, 0, 0);
        else if (Is(name, "skewY") && count == 1)
            item = AffineTransform(1, std::tan(v[0] * std::numbers::pi / 180), 0, 1, 0, 0);
        else
            throw Result(KErrorCorrupt);
        // Items are prefixed into the result in reading order.
        result.Prefix(item);
        }
    aTransform = result;
    }

} // namespace Svg

} // namespace HalvorineCore
