// Text boxes: label and legend text laid out in lines, wrapped, aligned, and drawn straight or
// along a path, optionally inside a box with a background, a border and rounded corners.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/bidi.h"
#include "core/result.h"
#include "core/string.h"
#include "geometry/point.h"
#include "graphics/paint/color.h"
#include "graphics/text/font.h"
#include "graphics/text/typeface.h"

namespace HalvorineCore {

class CEngine;
class CTextLine;
class GraphicsContext;

/** Where the lines of a box go across it; style sheets spell them "center", "standard", "reverse", "left" and "right". */
enum class Align: int32_t
    {
    KCenter = 0,
    /** The start edge of each line: left for left-to-right lines, right for right-to-left ones. */
    KStandard = 1,
    /** The other edge. */
    KReverse = 2,
    KLeft = 3,
    KRight = 4
    };

/** How a line is broken where its text no longer fits. */
enum class TLineBreakMode: int32_t
    {
    /** At the last opportunity before the first unit that does not fit: the word that overflows goes to the next line. */
    KBefore = 0,
    /** At the first opportunity after it: the word that overflows stays. */
    KAfter = 1,
    /** At whichever of the two leaves fewer letters on the wrong side of the limit; before it on a tie. */
    KNearest = 2
    };

/** The frame of a text box; lengths in pixels. Colours are straight and drawn only when not transparent. */
class TextBoxStyle
    {
    public:
    /** The width lines are wrapped to; 0 or less for no limit but the parameters' maximum length. */
    double width = 0;
    /** Between the text and the border. */
    double padding = 0;
    /** Between the border and the box's outer edge. */
    double margin = 0;
    Color backgroundColor;
    Color borderColor;
    double borderWidth = 0;
    double borderRadius = 0;
    };

/** The parameters of a text box: those of the text it draws, then those of its layout. */
class TTextBoxParam: public TextParam
    {
    public:
    /** Leading chosen from the font: its pixel size / 12, or 2 for fonts below 36 pixels. */
    static constexpr int32_t KAutomaticLeading = INT32_MIN;

    HalvorineCore::Align alignment = HalvorineCore::Align::KCenter;
    /** Passed to the bidirectional reordering of every chunk. */
    BidiParDir paragraphDirection = BidiParDir::KAutoLeftToRight;
    /** Extra space below every line but the last, in pixels; KAutomaticLeading to choose it from the font. */
    int32_t leading = KAutomaticLeading;
    /** The styles of nested boxes, which the codes U+F400 + n select. */
    uint32_t styleCount = 0;
    const TextBoxStyle* styles = nullptr;
    /** A box without a marked line is positioned by its middle even when it has a single line. */
    bool centredReference = false;
    };

/**
A text laid out once, then drawn any number of times: a CVerticalTextBox of CTextLine rows, each a
row of chunks that are runs of text in one font (CPlainTextBox) or nested boxes.

Codes of the private use area in the text, which style sheets insert:
- U+F000 + n switches to font n of the parameters' font list, U+F3FF back to the box's own; the
  font in force at the end of a chunk stays in force for the chunks and lines that follow;
- U+F400 + n (up to U+F7FE) opens a box nested in the line, with style n of the parameters' style
  list, and U+F7FF closes it; openings and closings are counted;
- U+F800 ends a chunk, and marks its line (unless it starts the line) as the one by which the box
  is positioned;
- a line feed ends the line.

Boxes are made and dropped in large numbers while labels are laid out: every box object comes from
the free list of the thread that makes it (TheTextBoxPool) and goes back to that of the thread that
drops it. A box is used by one thread at a time.
*/
class CTextBox
    {
    public:
    /** Nested boxes open inside one another beyond this depth lay out nothing: hostile text must not run the stack out. */
    static constexpr int KMaxNesting = 16;

    /**
    Makes and lays out a box. Layout never fails on the text itself: a chunk that cannot be
    measured (a character no typeface has) ends its line without being added. Throws KErrorNullFont when the
    engine has no typeface.
    */
    static std::unique_ptr<CTextBox> New(std::shared_ptr<CEngine> aEngine, const FontSpec& aFont, const TTextBoxParam& aParam,
                                         const TextBoxStyle& aStyle, const MString& aText, TLineBreakMode aMode);

    virtual ~CTextBox();
    CTextBox(const CTextBox&) = delete;
    CTextBox& operator=(const CTextBox&) = delete;

    /**
    Draws the box. aOrigin is, relative to aAnchor and in pixels, where the box's left edge (x) and
    its reference baseline (y) go; for text along aParam's path, the distance along the path and
    the offset across it. With aBackgroundOnly only backgrounds and borders are drawn. aBounds, when
    not null, grows by what was drawn. Returns the first failure of drawing, or 0.
    */
    virtual Result Draw(GraphicsContext& aContext, const TextParam& aParam, const Point& aAnchor, const Point& aOrigin,
                        bool aBackgroundOnly, Rect* aBounds) = 0;
    virtual int LineCount() const { return 1; }

    /** Blocks of the thread's free list for every box small enough, which all are. */
    static void* operator new(size_t aSize);
    static void operator delete(void* aBlock, size_t aSize) noexcept;

    /** The font the box was made with. */
    const FontSpec& Description() const noexcept { return m_description; }
    /** Whole pixels. */
    int32_t Width() const noexcept { return m_width; }
    int32_t Height() const noexcept { return m_height; }
    /** From the top of the box down to the line by which it is positioned. */
    int32_t ReferenceBaseline() const noexcept { return m_referenceBaseline; }

    protected:
    explicit CTextBox(const FontSpec& aDescription): m_description(aDescription) { }

    FontSpec m_description;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_referenceBaseline = 0;
    };

/** A block of lines stacked downwards in a frame of its style. */
class CVerticalTextBox: public CTextBox
    {
    public:
    /** Lays out aText; aDepth counts the boxes this one lies in. */
    CVerticalTextBox(const std::shared_ptr<CEngine>& aEngine, const FontSpec& aFont, const TTextBoxParam& aParam,
                     const TextBoxStyle& aStyle, const MString& aText, TLineBreakMode aMode, int aDepth = 0);
    ~CVerticalTextBox() override;

    Result Draw(GraphicsContext& aContext, const TextParam& aParam, const Point& aAnchor, const Point& aOrigin,
                bool aBackgroundOnly, Rect* aBounds) override;
    int LineCount() const override { return int(m_lines.size()); }

    const TextBoxStyle& Style() const noexcept { return m_style; }
    const std::vector<std::unique_ptr<CTextLine>>& Lines() const noexcept { return m_lines; }
    /** ceil(padding + border width + margin): from the outer edge to the text on every side. */
    int32_t Inset() const noexcept;

    private:
    /** Draws the background and border; aBounds grows by their pixels. */
    Result DrawFrame(GraphicsContext& aContext, const TextParam& aParam, const Point& aAnchor, const Point& aOrigin, Rect* aBounds);

    TextBoxStyle m_style;
    std::vector<std::unique_ptr<CTextLine>> m_lines;
    };

/** What a line leaves for the next one. */
class TLineState
    {
    public:
    /** The font in force. */
    FontSpec font;
    /** Where the next line starts. */
    unsigned position = 0;
    /** Whether the next line starts a paragraph for the bidirectional reordering. */
    bool paragraphStart = true;
    };

/** One line: chunks side by side. */
class CTextLine: public CTextBox
    {
    public:
    /**
    Lays out a line of aText from aState's position, in aState's font, at most aWidth pixels wide
    (0 or less, or more than the parameters' maximum length, for that maximum), and moves aState on
    to where the next line starts.
    */
    CTextLine(const std::shared_ptr<CEngine>& aEngine, TLineState& aState, const TTextBoxParam& aParam, int32_t aWidth,
              const MString& aText, BidiEngine& aBidi, TLineBreakMode aMode, int aDepth);
    ~CTextLine() override;

    /**
    Finds the chunk that starts at aStart: a nested box from an opening code to its closing U+F7FF
    (or to the end), or else text, an optional U+F800 first, up to a line feed, a U+F800 or an
    opening code. aEnd receives where the chunk ends: after the closing U+F7FF, or at the unit that
    ended the text. aEndsLine is set when that unit is a line feed; aNeedsShaping when the text
    holds a unit of U+0600 to U+0900. False when aStart is at the end of the text.
    */
    static bool NextChunk(const MString& aText, unsigned aStart, unsigned& aEnd, bool& aIsBox, bool& aEndsLine, bool& aCarriesBaseline,
                          bool& aNeedsShaping);
    /** Sets the alignment offset for a box aWidth wide; a width of 0 or less, or above 0x7FFFFFFE, changes nothing. */
    void Align(HalvorineCore::Align aAlignment, int32_t aWidth);

    Result Draw(GraphicsContext& aContext, const TextParam& aParam, const Point& aAnchor, const Point& aOrigin,
                bool aBackgroundOnly, Rect* aBounds) override;

    int32_t AlignmentOffset() const noexcept { return m_alignmentOffset; }
    const std::vector<std::unique_ptr<CTextBox>>& Chunks() const noexcept { return m_chunks; }
    bool RightToLeft() const noexcept { return m_rightToLeft; }
    /** Whether the line holds a U+F800 that marks it as the box's reference line. */
    bool CarriesBaseline() const noexcept { return m_carriesBaseline; }

    private:
    /** Adds a chunk: the line widens by it, and its baseline and depth may deepen the line's. */
    void Add(std::unique_ptr<CTextBox> aChunk, int32_t& aDepth);

    int32_t m_alignmentOffset = 0;
    std::vector<std::unique_ptr<CTextBox>> m_chunks;
    bool m_rightToLeft = false;
    bool m_carriesBaseline = false;
    };

/** A run of text in one font, reordered and shaped for display once when it is made. */
class CPlainTextBox: public CTextBox
    {
    public:
    CPlainTextBox(Font& aFont, const TTextBoxParam& aParam, const MString& aText, BidiEngine& aBidi, bool aParagraphStart);
    ~CPlainTextBox() override;

    Result Draw(GraphicsContext& aContext, const TextParam& aParam, const Point& aAnchor, const Point& aOrigin,
                bool aBackgroundOnly, Rect* aBounds) override;

    /** In display order. */
    const String& Text() const noexcept { return m_text; }

    private:
    String m_text;
    };

/**
A free list of blocks for text boxes, one per thread (TheTextBoxPool). It never shrinks while its
thread lives; at the thread's end its blocks are freed, and blocks given back after that are freed
at once, so that boxes held by objects that outlive the thread's pool still go cleanly.
*/
class TextBoxPool
    {
    public:
    /** Large enough for every kind of box. */
    static const size_t KBlockSize;

    /** A block of KBlockSize bytes: the first of the list, or a new one. */
    void* Take();
    /** Puts a block of KBlockSize bytes at the front of the list. */
    void Give(void* aBlock) noexcept;
    /** Frees every block of the list; later blocks given back are freed at once. */
    void Release() noexcept;
    /** The blocks waiting in the list. */
    size_t FreeBlocks() const noexcept { return m_count; }

    private:
    struct TBlock
        {
        TBlock* next;
        };

    TBlock* m_first = nullptr;
    size_t m_count = 0;
    bool m_released = false;
    };

/** The pool of the calling thread. Trivially destructible, so that it stays usable to the thread's very end. */
extern thread_local TextBoxPool TheTextBoxPool;

} // namespace HalvorineCore
