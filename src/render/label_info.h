// The label of one map object made ready for placement: its text at each stage of preparation,
// the font and layout, the measured size, the text box, the icon and the pointer triangle.
#pragma once

#include <cstdint>
#include <memory>

#include "core/result.h"
#include "core/string.h"
#include "geometry/flat_path.h"
#include "geometry/path.h"
#include "geometry/point.h"
#include "graphics/paint/color.h"
#include "graphics/text/font.h"
#include "graphics/text/text_box.h"

namespace HalvorineCore {

class CEngine;
class CIcon;
class CLabelGraphicsContext;
class CMap;
class CMapStyle;
class GraphicsContext;
class MapObject;
class MLabelHandler;
class TLabelStyle;
class TLineStyle;
class TObjectStyle;

/**
Everything needed to place and draw one label of one map object. The painter keeps two for a
whole drawing, the main and the extra label, and fills them again for every object it labels:
the texts live in fixed buffers and the font is made anew only when the style asks for another,
so that preparing a label allocates nothing on the heap for its text.

Placement asks for more compact forms of the text with Reformat, trial-draws it through the test
context and, once a place is free, draws it for real with FinishDrawingLabel from the glyphs the
trial logged. Lengths are in pixels unless a field says otherwise.
*/
class CLabelInfo
    {
    public:
    /** format and Reformat flags: the text is abbreviated. */
    static constexpr uint32_t KAbbreviated = 1;
    /** format and Reformat flags: the text is laid out in a text box of several lines. */
    static constexpr uint32_t KInTextBox = 4;

    /** role: the object's only label. */
    static constexpr int32_t KOnlyLabel = 0;
    /** role: the main label of a pair, placed towards the start of a path. */
    static constexpr int32_t KMainLabel = 1;
    /** role: the extra label of a pair, placed towards the end of a path. */
    static constexpr int32_t KExtraLabel = 2;

    CLabelInfo();
    ~CLabelInfo();
    CLabelInfo(const CLabelInfo&) = delete;
    CLabelInfo& operator=(const CLabelInfo&) = delete;

    /**
    Fills the info for one object: its text from the label format, cased, measured and laid out
    in a text box when it has line breaks or inline box styles, its colour, font and icon. The
    info stays empty when the object draws nothing here. Failures of the label format, the fonts
    and the text layout propagate.
    */
    void Set(CMap& aMap, const TObjectStyle* aObjectStyle, const TLabelStyle* aLabelStyle, const TLineStyle& aLineStyle,
             const MapObject& aObject);
    /** Recomputes the text parameters from the label style and the compiled style, as Set does. */
    void SetTextParam();
    /**
    Rebuilds the displayed text in the form the flags ask for (KAbbreviated, KInTextBox) and
    measures it again; nothing happens when that form is already in place and measured.
    */
    void Reformat(const std::shared_ptr<CEngine>& aEngine, uint32_t aFlags);
    /** The long straight baseline that turns every label of a view whose label up vector is not (0, 1). */
    void SetLabelUpVector(const Point2<double>& aUp);
    /** Draws the text (or tests it, through a test context) with its anchor at the pixel; aBounds receives what was drawn. */
    Result DrawText(GraphicsContext& aContext, const Point& aPoint, Rect& aBounds);
    /**
    Draws an accepted label into the label context: text-box frames and the triangle, and the
    glyphs that its trial logged from aLogStart on. With a label handler installed the text box and
    triangle are composed into an image of their own and handed to it. aBounds is what the trial drew.
    */
    Result FinishDrawingLabel(CLabelGraphicsContext& aLabel, const Point& aPoint, const Rect& aBounds, int aLogStart);

    /** Whether the text carries a text-box style code (U+F400 to U+F7FE). */
    static bool IsInlineStyleCode(uint16_t aCode) { return aCode >= KFirstStyleCode && aCode < KCloseStyleCode; }

    /** What the label style's format made of the object. */
    TextBuffer<1024> labelText;
    /** labelText in the label style's letter case. */
    TextBuffer<1024> casedText;
    /** The text laid out: casedText, abbreviated when asked, shaped for display unless it is in a text box. */
    TextBuffer<1024> displayText;
    /** The compiled style, for its fonts and text-box styles. */
    std::shared_ptr<CMapStyle> style;
    /** The layout of displayText in several lines; null for a single line. */
    std::unique_ptr<CTextBox> textBox;
    Color color = Color(0xFF000000);
    /** KOnlyLabel, KMainLabel or KExtraLabel; the painter sets it. */
    int32_t role = KOnlyLabel;
    /** How displayText was made: KAbbreviated, KInTextBox. */
    uint32_t format = 0;
    TTextBoxParam textParam;
    /** The advance width of the text, or the width of its text box. */
    double width = 0;
    /** The extent of the text above its anchor. */
    double aboveAnchor = 0;
    /** The extent of the text below its anchor. */
    double belowAnchor = 0;
    HalvorineCore::Font font;
    /** Not owned. */
    const TLabelStyle* labelStyle = nullptr;
    /** Not owned. */
    const TObjectStyle* objectStyle = nullptr;
    /** Not owned. */
    const TLineStyle* lineStyle = nullptr;
    /** From the label style; the painter may change it for a pair of labels. */
    bool allowOtherLabels = true;
    std::shared_ptr<CIcon> icon;
    Color labelIconColor;
    /** Empty unless the view's label up vector turns labels. */
    CFlatPath upVectorPath;
    /** Joins a label to its icon; 64ths of a pixel. */
    FixedSizeContour<3, true> triangle;
    bool hasTriangle = false;
    /** Nothing is to be placed for the object. */
    bool isEmpty = true;
    /** labelText holds a line feed. */
    bool hasLineBreaks = false;

    private:
    static constexpr uint16_t KFirstStyleCode = 0xF400;
    static constexpr uint16_t KCloseStyleCode = 0xF7FF;

    /**
    Sets width, aboveAnchor and belowAnchor from the text box, or from a layout of displayText:
    of a shaped copy of it with aShapeCopy when the style shapes text.
    */
    void Measure(bool aShapeCopy);
    /** Lays displayText out in a text box and measures the box. */
    void MakeTextBox(const std::shared_ptr<CEngine>& aEngine);
    /** The text-box style n whose opening code and closing U+F7FF enclose the whole of displayText, or -1. */
    int EnclosingStyle() const;
    /** Draws the text box and triangle into an image of their own and hands it to the label handler. */
    void ComposeForLabelHandler(CLabelGraphicsContext& aLabel, const Point& aPoint, const Rect& aBounds, MLabelHandler& aHandler);
    };

} // namespace HalvorineCore
