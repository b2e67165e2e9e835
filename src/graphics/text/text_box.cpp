// Text boxes: the per-thread pool and the layout of boxes, lines and chunks.
#include "graphics/text/text_box.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "core/bidi.h"
#include "graphics/text/detail/text_codes.h"
#include "graphics/text/engine.h"

namespace HalvorineCore {

using namespace TextCodes;

namespace {

/** Blocks hold any box; 16-byte multiples keep them aligned as the heap aligns. */
constexpr size_t KBlockSize = (std::max({ sizeof(CVerticalTextBox), sizeof(CTextLine), sizeof(CPlainTextBox) }) + 15) & ~size_t(15);

/** Frees the pool of its thread when the thread ends; armed by the first block the pool keeps. */
class TPoolReleaser
    {
    public:
    ~TPoolReleaser() { TheTextBoxPool.Release(); }
    bool armed = false;
    };

thread_local TPoolReleaser ThePoolReleaser;

int32_t SaturatedCeil(double aValue) noexcept
    {
    return SaturatedTruncate(std::ceil(aValue));
    }

/**
Where a nested box opened at aStart ends: after the closing code that brings the count of openings
back to 0, or at the end of the text. aClosed tells which.
*/
unsigned BoxEnd(const uint16_t* aText, unsigned aLength, unsigned aStart, bool& aClosed)
    {
    unsigned depth = 0;
    for (unsigned p = aStart; p < aLength; p++)
        {
        if (IsBoxCode(aText[p]))
            depth++;
        else if (aText[p] == KBoxEnd && --depth == 0)
            {
            aClosed = true;
            return p + 1;
            }
        }
    aClosed = false;
    return aLength;
    }

/**
The units of aText that a measurement counting aCount glyphs and font codes laid out. DrawText
passes over controls, zero-width characters and the codes of text boxes without counting them, so
the count alone falls short of the units measured wherever the text holds one.
*/
unsigned UnitsMeasured(const uint16_t* aText, unsigned aLength, int32_t aCount, bool aFontCodesCount)
    {
    int32_t counted = 0;
    unsigned p = 0;
    for (; p < aLength; p++)
        {
        const uint16_t code = aText[p];
        if ((aFontCodesCount && IsFontCode(code)) || !IsPassedOver(code))
            {
            if (counted == aCount)
                break;
            counted++;
            }
        }
    return p;
    }

/** Units of a chunk that count as letters when the nearest break is chosen: neither spaces nor private codes and the like. */
unsigned LettersBetween(const uint16_t* aText, unsigned aFrom, unsigned aTo)
    {
    unsigned letters = 0;
    for (unsigned p = aFrom; p < aTo; p++)
        letters += aText[p] != KSpace && aText[p] < 0xF400;
    return letters;
    }

/** Where a chunk of which aFit units fit is cut. */
unsigned BreakPosition(const MString& aChunk, unsigned aFit, TLineBreakMode aMode)
    {
    const unsigned before = aChunk.LineBreakBefore(aFit);
    const unsigned after = aChunk.LineBreakAfter(aFit);
    switch (aMode)
        {
        case TLineBreakMode::KBefore:
            return before != KNotFound ? before : after != KNotFound ? after : aFit;
        case TLineBreakMode::KAfter:
            return after != KNotFound ? after : before != KNotFound ? before : aFit;
        default:
            break;
        }
    if (aChunk.IsLineBreak(aFit))
        return aFit;
    if (before == KNotFound || after == KNotFound)
        return before != KNotFound ? before : after != KNotFound ? after : aFit;
    const uint16_t* text = aChunk.Data();
    return LettersBetween(text, before, aFit) < LettersBetween(text, aFit, after) ? before : after;
    }

/**
How many units of a chunk fit in aMaxLength pixels, measured in aFont with the chunk's own
parameters less any path and baseline offset. False when the chunk cannot be measured.
*/
bool UnitsThatFit(Font& aFont, const TTextBoxParam& aParam, const MString& aChunk, bool aNeedsShaping, int32_t aMaxLength, unsigned& aFit)
    {
    TextParam param = aParam;
    param.path = nullptr;
    param.baselineOffset = 0;
    param.maxLength = aMaxLength;
    const bool fontCodesCount = param.fontCount && param.fonts;
    TextMetrics metrics;
    if (!aNeedsShaping)
        {
        if (aFont.DrawText(nullptr, aChunk, Point2<double>(), param, metrics))
            return false;
        aFit = UnitsMeasured(aChunk.Data(), aChunk.Length(), metrics.count, fontCodesCount);
        return true;
        }

    // Arabic letters take their joined forms only in display order; lam-alef ligatures leave a
    // gap where each alef was, which the measured copy leaves out.
    String shaped(aChunk);
    uint16_t* units = shaped.WritableText();
    const unsigned length = shaped.Length();
    std::reverse(units, units + length);
    BidiEngine::ShapeArabic(units, length);
    std::reverse(units, units + length);
    String measured;
    for (unsigned p = 0; p < length; p++)
        if (units[p] != KLigatureGap)
            measured.Append(units + p, 1);
    if (aFont.DrawText(nullptr, measured, Point2<double>(), param, metrics))
        return false;
    unsigned fit = UnitsMeasured(measured.Data(), measured.Length(), metrics.count, fontCodesCount);
    unsigned p = 0;
    for (; p < length && fit; p++)
        fit -= units[p] != KLigatureGap;
    while (p < length && units[p] == KLigatureGap)
        p++;
    aFit = p;
    return true;
    }

/**
Sets the paragraph level of a new paragraph from its first strong character, as the reordering of
its text would. The reordering passes over text without right-to-left characters, so without this
a left-to-right paragraph would keep the level of the paragraph before it.
*/
void StartParagraph(BidiEngine& aBidi, BidiParDir aDirection, const uint16_t* aText, unsigned aFrom, unsigned aLength)
    {
    constexpr uint32_t KStrong = uint32_t(BidiClass::L) | uint32_t(BidiClass::R) | uint32_t(BidiClass::AL);
    uint16_t strong = 0;
    unsigned count = 0;
    for (unsigned p = aFrom; p < aLength && aText[p] != KLineFeed; p++)
        if (uint32_t(Char(aText[p]).BidiType()) & KStrong)
            {
            strong = aText[p];
            count = 1;
            break;
            }
    unsigned length = count;
    aBidi.Order(&strong, count, length, aDirection, true, nullptr);
    }

/** The automatic leading of a font: a twelfth of its pixel size, and 2 for sizes where that is below 3. */
int32_t AutomaticLeading(Font& aFont)
    {
    const int32_t leading = aFont.Size() / 12;
    return leading < 3 ? 2 : leading;
    }

} // namespace

// TextBoxPool

const size_t TextBoxPool::KBlockSize = HalvorineCore::KBlockSize;

thread_local TextBoxPool TheTextBoxPool;

void* TextBoxPool::Take()
    {
    if (TBlock* block = m_first)
        {
        m_first = block->next;
        m_count--;
        return block;
        }
    return ::operator new(KBlockSize);
    }

void TextBoxPool::Give(void* aBlock) noexcept
    {
    if (m_released)
        {
        ::operator delete(aBlock);
        return;
        }
    ThePoolReleaser.armed = true;
    m_first = new (aBlock) TBlock { m_first };
    m_count++;
    }

void TextBoxPool::Release() noexcept
    {
    while (TBlock* block = m_first)
        {
        m_first = block->next;
        ::operator delete(block);
        }
    m_count = 0;
    m_released = true;
    }

// CTextBox

std::unique_ptr<CTextBox> CTextBox::New(std::shared_ptr<CEngine> aEngine, const FontSpec& aFont, const TTextBoxParam& aParam,
                                        const TextBoxStyle& aStyle, const MString& aText, TLineBreakMode aMode)
    {
    // A constructor that throws gives its block back through the matching operator delete.
    return std::unique_ptr<CTextBox>(new CVerticalTextBox(aEngine, aFont, aParam, aStyle, aText, aMode));
    }

CTextBox::~CTextBox() = default;

void* CTextBox::operator new(size_t aSize)
    {
    return aSize <= KBlockSize ? TheTextBoxPool.Take() : ::operator new(aSize);
    }

void CTextBox::operator delete(void* aBlock, size_t aSize) noexcept
    {
    if (aSize <= KBlockSize)
        TheTextBoxPool.Give(aBlock);
    else
        ::operator delete(aBlock);
    }

// CVerticalTextBox

CVerticalTextBox::CVerticalTextBox(const std::shared_ptr<CEngine>& aEngine, const FontSpec& aFont, const TTextBoxParam& aParam,
                                   const TextBoxStyle& aStyle, const MString& aText, TLineBreakMode aMode, int aDepth):
    CTextBox(aFont),
    m_style(aStyle)
    {
    const int32_t maxLineWidth = SaturatedCeil(aStyle.width);
    BidiEngine bidi;
    TLineState state;
    state.font = aFont;
    const unsigned length = aText.Length();
    int64_t height = 0;
    while (state.position < length)
        {
        const unsigned start = state.position;
        m_lines.push_back(std::make_unique<CTextLine>(aEngine, state, aParam, maxLineWidth, aText, bidi, aMode, aDepth));
        m_width = std::max(m_width, m_lines.back()->Width());
        height += m_lines.back()->Height();
        // Every line takes at least one unit; this guards the loop should that ever fail.
        if (state.position <= start)
            state.position = start + 1;
        }

    if (m_width >= 1 && m_width <= 0x7FFFFFFE)
        for (const std::unique_ptr<CTextLine>& line: m_lines)
            line->Align(aParam.alignment, m_width);

    const int32_t inset = Inset();
    m_width = SaturatedTruncate(double(m_width) + 2.0 * inset);
    m_height = SaturatedTruncate(double(height) + 2.0 * inset);

    // The box is positioned by its marked line; by its middle when it has none, unless it has a
    // single line and the parameters leave it to be positioned by that line.
    if (aParam.centredReference || m_lines.size() != 1)
        {
        bool marked = false;
        int64_t top = inset;
        for (const std::unique_ptr<CTextLine>& line: m_lines)
            {
            if (line->CarriesBaseline())
                {
                m_referenceBaseline = SaturatedTruncate(double(top + line->ReferenceBaseline()));
                marked = true;
                }
            top += line->Height();
            }
        if (!marked)
            m_referenceBaseline = m_height / 2;
        }
    else
        m_referenceBaseline = SaturatedTruncate(double(inset) + m_lines.front()->ReferenceBaseline());
    }

CVerticalTextBox::~CVerticalTextBox()
    {
    while (!m_lines.empty())
        m_lines.pop_back();
    }

int32_t CVerticalTextBox::Inset() const noexcept
    {
    return SaturatedCeil(m_style.padding + m_style.borderWidth + m_style.margin);
    }

// CTextLine

CTextLine::CTextLine(const std::shared_ptr<CEngine>& aEngine, TLineState& aState, const TTextBoxParam& aParam, int32_t aWidth,
                     const MString& aText, BidiEngine& aBidi, TLineBreakMode aMode, int aDepth):
    CTextBox(aState.font)
    {
    const int32_t widthLimit = aWidth <= 0 || aWidth > aParam.maxLength ? aParam.maxLength : aWidth;
    const uint16_t* text = aText.Data();
    const unsigned length = aText.Length();
    const bool paragraphStart = aState.paragraphStart;

    // A line after a line feed keeps its leading spaces; a wrapped line drops them.
    unsigned position = aState.position;
    if (position < length && (text[position] == KLineFeed || text[position] == KBaselineMark))
        position++;
    else
        while (position < length && text[position] == KSpace)
            position++;

    if (paragraphStart)
        StartParagraph(aBidi, aParam.paragraphDirection, text, position, length);

    Font font(aEngine, aState.font);
    int32_t depth = 0;
    bool endsLine = false;
    bool mustEnd = false;
    while (!endsLine && !mustEnd)
        {
        unsigned end = 0;
        bool isBox = false;
        bool carriesBaseline = false;
        bool needsShaping = false;
        if (!NextChunk(aText, position, end, isBox, endsLine, carriesBaseline, needsShaping))
            break;
        unsigned start = position;
        if (carriesBaseline)
            {
            m_carriesBaseline = true;
            start++;
            }

        if (isBox)
            {
            const unsigned n = text[start] - KFirstBoxCode;
            bool closed = false;
            BoxEnd(text, length, start, closed);
            const Text content(text + start + 1, end - start - 1 - (closed ? 1 : 0));
            if (content.Length() && aDepth < KMaxNesting)
                {
                const TextBoxStyle style = n < aParam.styleCount && aParam.styles ? aParam.styles[n] : TextBoxStyle();
                Add(std::make_unique<CVerticalTextBox>(aEngine, aState.font, aParam, style, content, TLineBreakMode::KBefore, aDepth + 1),
                    depth);
                }
            position = end;
            }
        else
            {
            Text chunk(text + start, end - start);
            if (widthLimit != INT32_MAX)
                {
                const int32_t room = SaturatedTruncate(double(widthLimit) - m_width);
                unsigned fit = 0;
                if (!UnitsThatFit(font, aParam, chunk, needsShaping, room, fit))
                    {
                    // A chunk that cannot be measured is passed over, and ends the line.
                    position = end;
                    break;
                    }
                const unsigned cut = BreakPosition(chunk, fit, aMode);
                if (cut < chunk.Length())
                    {
                    chunk = Text(chunk.Data(), cut);
                    mustEnd = true;
                    }
                }
            position = start + chunk.Length();

            // The font in force after the chunk is the one its last font code selects.
            FontSpec next = aState.font;
            bool switched = false;
            for (unsigned p = chunk.Length(); p-- > 0; )
                if (IsFontCode(chunk[p]))
                    {
                    const unsigned n = chunk[p] - KFirstFontCode;
                    if (chunk[p] == KOwnFont)
                        {
                        next = m_description;
                        switched = true;
                        }
                    else if (n < aParam.fontCount && aParam.fonts)
                        {
                        next = aParam.fonts[n].Description();
                        switched = true;
                        }
                    break;
                    }

            Add(std::make_unique<CPlainTextBox>(font, aParam, chunk, aBidi, paragraphStart), depth);
            if (switched)
                {
                aState.font = next;
                font = Font(aEngine, aState.font);
                }
            }
        if (m_width >= widthLimit)
            break;
        }

    const int32_t leading = position >= length ? 0 : aParam.leading == TTextBoxParam::KAutomaticLeading ? AutomaticLeading(font) : aParam.leading;
    m_height = SaturatedTruncate(double(m_referenceBaseline) + depth + leading);
    m_rightToLeft = aBidi.ParagraphLevel() & 1;
    aState.paragraphStart = endsLine;
    aState.position = position;
    }

CTextLine::~CTextLine()
    {
    while (!m_chunks.empty())
        m_chunks.pop_back();
    }

void CTextLine::Add(std::unique_ptr<CTextBox> aChunk, int32_t& aDepth)
    {
    m_width = SaturatedTruncate(double(m_width) + aChunk->Width());
    m_referenceBaseline = std::max(m_referenceBaseline, aChunk->ReferenceBaseline());
    aDepth = std::max(aDepth, SaturatedTruncate(double(aChunk->Height()) - aChunk->ReferenceBaseline()));
    m_chunks.push_back(std::move(aChunk));
    }

bool CTextLine::NextChunk(const MString& aText, unsigned aStart, unsigned& aEnd, bool& aIsBox, bool& aEndsLine, bool& aCarriesBaseline,
                          bool& aNeedsShaping)
    {
    const uint16_t* text = aText.Data();
    const unsigned length = aText.Length();
    if (aStart >= length)
        return false;
    aIsBox = aEndsLine = aCarriesBaseline = aNeedsShaping = false;
    if (IsBoxCode(text[aStart]))
        {
        bool closed = false;
        aEnd = BoxEnd(text, length, aStart, closed);
        aIsBox = true;
        return true;
        }
    unsigned p = aStart;
    if (text[p] == KBaselineMark)
        {
        aCarriesBaseline = true;
        p++;
        }
    for (; p < length; p++)
        {
        const uint16_t code = text[p];
        if (code == KLineFeed || code == KBaselineMark || IsBoxCode(code))
            break;
        if (code >= 0x0600 && code <= 0x0900)
            aNeedsShaping = true;
        }
    aEndsLine = p < length && text[p] == KLineFeed;
    aEnd = p;
    return true;
    }

void CTextLine::Align(HalvorineCore::Align aAlignment, int32_t aWidth)
    {
    if (aWidth <= 0 || aWidth > 0x7FFFFFFE)
        return;
    const int32_t room = aWidth - m_width;
    switch (aAlignment)
        {
        case HalvorineCore::Align::KCenter:
            m_alignmentOffset = room / 2;
            break;
        case HalvorineCore::Align::KStandard:
            m_alignmentOffset = m_rightToLeft ? room : 0;
            break;
        case HalvorineCore::Align::KReverse:
            m_alignmentOffset = m_rightToLeft ? 0 : room;
            break;
        case HalvorineCore::Align::KRight:
            m_alignmentOffset = room;
            break;
        default:
            m_alignmentOffset = 0;
            break;
        }
    }

// CPlainTextBox

CPlainTextBox::CPlainTextBox(Font& aFont, const TTextBoxParam& aParam, const MString& aText, BidiEngine& aBidi, bool aParagraphStart):
    CTextBox(aFont.Description()),
    m_text(aText)
    {
    m_text.Shape(aParam.paragraphDirection, &aBidi, aParagraphStart, true);

    TextParam param = aParam;
    param.path = nullptr;
    param.maxLength = INT32_MAX;
    TextMetrics metrics;
    aFont.DrawText(nullptr, m_text, Point2<double>(), param, metrics);
    m_width = SaturatedCeil(metrics.totalLength);

    const FontMetrics fontMetrics = aFont.Metrics();
    const TextBaseline baseline = aParam.baseline;
    m_referenceBaseline = -fontMetrics.capHeight;
    m_height = baseline == TextBaseline::KCentralCaps ? -fontMetrics.capHeight : aFont.Size();
    m_referenceBaseline = SaturatedTruncate(double(m_referenceBaseline) -
                                            SaturatedRound(fontMetrics.BaselineOffset(baseline) + aParam.baselineOffset));
    }

CPlainTextBox::~CPlainTextBox() = default;

} // namespace HalvorineCore
