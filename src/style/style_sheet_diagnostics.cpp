// What the compiler tells about a sheet besides compiling it: warnings of what compiles but is
// likely a mistake, and the element, attribute and open tag an error lies in.

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "core/logger.h"
#include "core/result.h"
#include "graphics/icons/svg_values.h"
#include "graphics/paint/paint_server.h"
#include "style/map_style.h"
#include "style/style_sheet_handler.h"

namespace HalvorineCore {

namespace {

/** Attributes the font of a label or a text icon is read from, a style attribute among them. */
#define HALVORINE_FONT_ATTRIBUTES "font-family", "font-style", "font-weight", "font-stretch", "font-size", "text-color", "style"
// Attribute lists shared by several table entries below; they are expanded inside the entries'
// lists and undefined after the table.
#define HALVORINE_GRADIENT_ATTRIBUTES "id", "gradientUnits", "gradientTransform", "spreadMethod", "x1", "x2", "y1", "y2", "cx", "cy", \
                                      "r", "fx", "fy"
#define HALVORINE_LINE_ATTRIBUTES "border", "borderWidth", "centerLine", "centerLineWidth", "dashArray", "distance", "fill", "opacity", \
                                  "truncationAtEnd", "truncationAtStart", "width"
#define HALVORINE_LABEL_ATTRIBUTES "abbreviate", "align", "allowOtherLabels", "baseline", "baselineOffset", "case", "color", \
    "colorAttrib", "copy-fit", "duplicate", "enable", "glow", "glowOffsetX", "glowOffsetY", "glowWidth", "iconLabelOffsetX", \
    "iconLabelOffsetY", "labelAttrib", "labelFormat", "leading", "letter-spacing", "maxPolygonLabelExtra", "maxPolygonLabelLength", \
    "maxScale", "minPolygonSize", "minScale", "once", "opacity", "position", "priority", "shaping", "triangleColor", "triangleSize", \
    "word-spacing", "wrap", "wrapLines", "wrapWidth", HALVORINE_FONT_ATTRIBUTES
#define HALVORINE_SYMBOL_ATTRIBUTES "border", "borderWidth", "color", "fill", "gap", "height", "id", "isLabel", "maxScale", "opacity", \
                                    "path", "ref", "unitsPerLineWidth", "width"

/** The attributes each element reads. Elements not listed are not checked: svg takes SVG's, and a replayed macro any parameter. */
struct TElementAttributes
    {
    const char* element;
    std::initializer_list<const char*> attributes;
    };

// Searched linearly by exact element name. An element listed with an empty list, such as
// layerGroup, gets a warning for each attribute it carries that is not a namespace declaration or
// prefixed.
const TElementAttributes KElementAttributes[] =
    {
    { "HalvorineStyleSheet", { "background", "border", "labelAttrib", "labelFormat" } },
    { "layer", { "name", "enableDefault", "road" } },
    { "layerGroup", { } },
    { "condition", { "exp", "test" } },
    { "if", { "exp" } },
    { "scale", { "min", "max" } },
    { "zoom", { "min", "max" } },
    { "labelLayer", { } },
    { "stratum", { } },
    { "def", { "id", "string" } },
    { "defs", { } },
    { "shape", { "fill", "border", "borderWidth", "borderOffset", "insetBorder", "opacity", "dashArray", "height" } },
    { "line", { HALVORINE_LINE_ATTRIBUTES } },
    { "highlight", { HALVORINE_LINE_ATTRIBUTES } },
    { "bridge", { "border", "borderWidth", "endOpacity", "endPath", "endWidth", "fill", "lineBorder", "lineBorderWidth", "lineWidth",
                  "maxScale", "shadow", "shadowOffsetX", "shadowOffsetY", "shadowWidth", "width" } },
    { "tunnel", { "border", "dashArray", "fade", "fill", "maxScale", "mouth", "mouthOpacity", "mouthPath", "mouthWidth" } },
    { "label", { HALVORINE_LABEL_ATTRIBUTES } },
    { "extraLabel", { HALVORINE_LABEL_ATTRIBUTES } },
    { "icon", { "angle", "canCombine", "canOverlap", "color", "colorAttrib", "height", "hotSpotX", "hotSpotY", "id", "labelX", "labelY",
                "needsLabel", "priority", "ref", "refAttrib", "text", "textAttrib", "width", HALVORINE_FONT_ATTRIBUTES } },
    { "oneWayArrow", { HALVORINE_SYMBOL_ATTRIBUTES } },
    { "repeatedSymbol", { HALVORINE_SYMBOL_ATTRIBUTES } },
    { "startSymbol", { HALVORINE_SYMBOL_ATTRIBUTES } },
    { "endSymbol", { HALVORINE_SYMBOL_ATTRIBUTES } },
    { "hachure", { "angle", "color", "id", "interval", "opacity", "width" } },
    { "pattern", { "icon", "id" } },
    { "linearGradient", { HALVORINE_GRADIENT_ATTRIBUTES } },
    { "radialGradient", { HALVORINE_GRADIENT_ATTRIBUTES } },
    { "rampGradient", { HALVORINE_GRADIENT_ATTRIBUTES } },
    { "stop", { "offset", "stop-color", "stop-opacity", "color", "opacity", "style" } },
    { "range", { "start", "end", "color", "range-color", "opacity", "range-opacity" } },
    };

#undef HALVORINE_FONT_ATTRIBUTES
#undef HALVORINE_GRADIENT_ATTRIBUTES
#undef HALVORINE_LINE_ATTRIBUTES
#undef HALVORINE_LABEL_ATTRIBUTES
#undef HALVORINE_SYMBOL_ATTRIBUTES

/** Whether the text is a colour in a form the colour reader knows, rather than one it reads as black for want of a better. */
bool IsColourText(const MString& aText)
    {
    // Surrounding whitespace is ignored, and an empty value counts as a colour, so it draws no
    // warning.
    const Text text = aText.Trimmed();
    if (!text.Length())
        return true;
    Color colour;
    // Only a read that takes in the whole text counts, so a colour followed by stray characters
    // fails here.
    if (colour.Set(text) == text.Length())
        return true;
    // rgb(r, g, b), read by the SVG values, which check its numbers themselves.
    return text.Length() > 5 && text.Substring(0, 4) == "rgb(" && text[text.Length() - 1] == ')';
    }

} // namespace

void CStyleSheetHandler::CheckAttributes(const MString& aElement, const Sax::MAttributes& aAttributes) const
    {
    // With neither a logger nor a report there is no one to tell, so no checking is done.
    if (!m_param.logger && !m_param.report)
        return;
    const auto entry = std::find_if(std::begin(KElementAttributes), std::end(KElementAttributes),
                                    [&](const TElementAttributes& aEntry) { return aElement == aEntry.element; });
    // Elements absent from the table, such as svg and replayed macros, are not checked.
    if (entry == std::end(KElementAttributes))
        return;
    Sax::ForEachAttribute(aAttributes, [&](const Text& aName, const Text&)
        {
        // Namespace declarations and attributes of other vocabularies are not the compiler's.
        const std::string name = aName.CreateUtf8String();
        // Any name starting with "xmlns", and any name containing a colon, is skipped.
        if (name.compare(0, 5, "xmlns") == 0 || name.find(':') != std::string::npos)
            return;
        for (const char* known: entry->attributes)
            if (name == known)
                return;
        // One warning per unknown attribute, placed at the reader's current position.
        Warn("unknown attribute \"" + name + "\" of <" + entry->element + ">, ignored");
        });
    }

void CStyleSheetHandler::CheckPaint(const MString& aText, bool aServerAllowed) const
    {
    if (!m_param.logger && !m_param.report)
        return;
    // The message names the attribute and element the handler has recorded, so they must be set
    // before this is called.
    const std::string attribute = m_attribute.CreateUtf8String();
    const std::string where = "attribute \"" + attribute + "\" of <" + m_element.CreateUtf8String() + ">: \"" + aText.CreateUtf8String() + "\"";
    const Text text = aText.Trimmed();
    // At least one character must follow "url(#": "url(#" on its own falls through to the colour
    // test and is reported as not a colour.
    if (text.Length() > 5 && text.Substring(0, 5) == "url(#")
        {
        if (!aServerAllowed)
            Warn(where + " is not a colour here; drawn in opaque black");
        else if (!Svg::Paint(aText, &m_style.paintServers, nullptr).server)
            Warn(where + " names no paint server defined before it; drawn in opaque black");
        return;
        }
    if (!IsColourText(text))
        Warn(where + " is not a colour; drawn in opaque black");
    }

// The position is taken from the sheet's own reader, so inside a replayed macro it points at the
// place in the sheet where the macro is used, and the text says so.
void CStyleSheetHandler::Warn(const std::string& aText) const
    {
    StyleSheetRemark remark;
    remark.sheet = m_sheetName;
    remark.line = m_sheetReader.LineNumber();
    remark.column = m_sheetReader.ColumnNumber();
    remark.text = aText;
    if (!m_replaying.empty())
        remark.text += " (in a macro used here)";
    if (StyleSheetReport* report = m_param.report)
        {
        // A macro used twice at one place, or a sheet compiled once more, says the same again.
        for (const StyleSheetRemark& earlier: report->warnings)
            if (earlier.sheet == remark.sheet && earlier.line == remark.line && earlier.column == remark.column && earlier.text == remark.text)
                return;
        report->warnings.push_back(remark);
        }
    if (m_param.logger)
        m_param.logger->Warn("style sheet %s, line %d, column %d: %s", remark.sheet.empty() ? "(text)" : remark.sheet.c_str(), remark.line,
                             remark.column, remark.text.c_str());
    }

void CStyleSheetHandler::NoteFault(const MString& aElement) const
    {
    StyleSheetReport* report = m_param.report;
    // Only the first fault is kept: once an element is recorded, later calls change nothing. The
    // attribute is whichever one was recorded when the fault happened.
    if (!report || !report->element.empty())
        return;
    report->element = aElement.CreateUtf8String();
    report->attribute = m_attribute.CreateUtf8String();
    }

void CStyleSheetHandler::NoteStart(const MString& aName)
    {
    // While a macro is replayed no tags are tracked, so the stack holds only tags written in the
    // sheet text, each with its position there.
    if (!m_replaying.empty())
        return;
    StyleSheetRemark open;
    open.sheet = m_sheetName;
    open.line = m_sheetReader.LineNumber();
    open.column = m_sheetReader.ColumnNumber();
    open.text = aName.CreateUtf8String();
    m_openElements.push_back(std::move(open));
    }

void CStyleSheetHandler::NoteEnd()
    {
    // It skips replayed tags just as NoteStart does, so that ends pair with the starts that were
    // pushed; the emptiness check keeps a stray end tag from popping an empty stack.
    if (m_replaying.empty() && !m_openElements.empty())
        m_openElements.pop_back();
    }

} // namespace HalvorineCore
