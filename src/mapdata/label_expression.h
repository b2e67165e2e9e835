// Label formats: the small language in which style sheets write the text of a label (alternative
// attributes, fixed texts, parts that must all be present, bracketed expressions and inline style
// commands), compiled into programs of the expression language.
#pragma once

#include <cstdint>
#include <vector>

#include "core/string.h"
#include "graphics/text/text_box.h"
#include "graphics/text/typeface.h"
#include "mapdata/expression.h"
#include "mapdata/rpn_expression.h"

namespace HalvorineCore {

struct BlendStyle;

/*
Characters that style commands put into the text of a label; the text layout code reads them.
*/
/** U+F000 + n switches to font n of the compile context. */
constexpr uint16_t KLabelFontCode = 0xF000;
/** U+F400 + n starts a text box with box style n of the compile context. */
constexpr uint16_t KLabelBoxCode = 0xF400;
/** Ends the text box opened last. */
constexpr uint16_t KLabelBoxEndCode = 0xF7FF;
/** Written first by a command of the form {-...}. */
constexpr uint16_t KLabelMinusCode = 0xF800;

/**
What the style commands of label formats build while a style sheet is compiled: one font per
command and one text-box style per boxed command, which compiled labels select by index through
the codes above. The vectors only grow while the style sheet's labels are compiled.
*/
class LabelExpressionCompileContext
    {
    public:
    /** At most this many fonts, and this many box styles: indexes 0 to 1022. */
    static constexpr size_t KMaxFonts = 1023;
    static constexpr size_t KMaxBoxStyles = 1023;

    /** Pixels per point, the scale of the font sizes that commands give in pt, pc, mm, cm and in. */
    double scale = 1;
    /** The label's own font, the start of every font a command makes. */
    FontSpec baseFont;
    /** Colours mixed into the fonts and boxes that commands make; not owned; may be null. */
    const BlendStyle* blendStyle = nullptr;
    std::vector<FontSpec> fonts;
    std::vector<TextBoxStyle> boxStyles;
    };

/**
Compiles one label format. The grammar, from the top:
  label         part { "+" part }                 the parts joined, empty ones included
  part          item { item }                     items written next to each other: all or none
  item          'text' | "text" | style | alternatives
  alternatives  alternative { ";" alternative }   the first that is present
  alternative   "(" expression ")" | word         an expression's text, or an attribute
A word is an attribute key; "$" and the empty word (a ";" with nothing before it) name the label.
A style is "{" ... "}": plain, "{-" ... "}", or "{[" ... "}" which boxes what follows up to "{]}".
*/
class LabelCompiler: public Evaluation
    {
    public:
    /** aProgram receives the compiled label (pass it empty); reads the first token. */
    LabelCompiler(LabelExpressionCompileContext& aContext, const MString& aText, RpnExpression& aProgram);

    /** label: part { "+" part }. */
    void LabelExpression();
    void LabelConcatExpression() { LabelExpression(); }
    /** part: the items up to "+", "{]}" or the end. */
    void LabelStringAndExpression();
    /** item. */
    void LabelStringExpression();
    /** A style item, and for a boxed style the box's content up to "{]}". */
    void LabelStyleExpression();
    /** alternatives. */
    void LabelAttribPathExpression();
    /** One alternative; aLabelSeen tells whether an earlier one of the list was the label. */
    void LabelAttribExpression(bool aLabelSeen);
    /** Adds a font (and with aBox a box style) to the context and emits the text that selects them. */
    void ExecuteStyleCommand(const MString& aCommand, bool aBox, bool aMinus);
    /** Reads the next label token; at the end of the text it is empty, and Result KErrorCorrupt with aRequired. */
    void NextLabelToken(bool aRequired);
    /** The tokens of the whole text, label tokens outside brackets and expression tokens inside. */
    std::vector<String> TokenizeLabelExpression();

    private:
    bool TokenIsLabel() const;
    bool TokenIsStringLiteral() const;
    bool TokenEndsPart() const;
    void Emit(ExpressionOpType aType, double aNumber, const MString& aString);

    LabelExpressionCompileContext& m_context;
    /** The last token was a word or a ")": a ";" after it separates alternatives. */
    bool m_lastWasWord = false;
    };

} // namespace HalvorineCore
