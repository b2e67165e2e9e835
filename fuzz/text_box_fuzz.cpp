// Lays out fuzzed label text in a text box, with the codes that switch fonts, open and close nested
// boxes and mark lines, and draws it straight and along a curved path into a small 32-bit context.
// Layout may only fail with a Result; drawing may only return 0, 3 (a sharp turn), 4 (the path ran
// out) or 5 (a character no typeface has); boxes have no negative size and go back to the pool.
//
// Byte 0: bits 0-1 the line-break mode (3 counts as 0), bits 2-4 the alignment (5 to 7 count as
// 0), bit 5 the centred-reference flag, bit 6 automatic leading, bit 7 a paragraph direction from
// right to left. Byte 1: the box width in pixels (0: none). Byte 2: bits 0-3 the padding, bits
// 4-7 the border width. The rest is the text, UTF-16 little-endian.
//
// Seeds (fuzz/corpus/text_box_fuzz/): wrapped Latin text, nested boxes with fonts and marks,
// Hebrew and Arabic paragraphs, and boxes open without end.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/bidi.h"
#include "core/result.h"
#include "core/string.h"
#include "geometry/flat_path.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/text/engine.h"
#include "graphics/text/text_box.h"
#include "text_fuzz_support.h"

using namespace HalvorineCore;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

bool IsOutcome(Result result)
    {
    return result == KErrorNone || result == Font::KSharpTurn || result == Font::KPathTooShort || result == Font::KNoGlyph;
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 3 || size > 8192)
        return 0;
    static const std::shared_ptr<CEngine> engine = HalvorineFuzz::EngineWithDefaultFont();
    static const CFlatPath arc = HalvorineFuzz::UpperHalfCircle(Point2<double>(48, 70), 44);

    FontSpec font;
    font.instance.SetToSize(11);
    FontSpec large = font;
    large.instance.SetToSize(17);
    large.color = Color(0xFF0000C0);
    const Font fonts[2] = { Font(engine, font), Font(engine, large) };
    TextBoxStyle styles[3];
    styles[0].padding = 2;
    styles[0].backgroundColor = Color(0xFF80FFFF);
    styles[1].width = 30;
    styles[1].borderWidth = 1;
    styles[1].borderColor = Color(0xFF000080);
    styles[1].borderRadius = 4;
    styles[2].margin = 1;

    TTextBoxParam param;
    param.fontCount = 2;
    param.fonts = fonts;
    param.styleCount = 3;
    param.styles = styles;
    const int mode = input[0] & 3;
    const int alignment = (input[0] >> 2) & 7;
    param.alignment = Align(alignment <= 4 ? alignment : 0);
    param.centredReference = (input[0] & 0x20) != 0;
    param.leading = (input[0] & 0x40) ? TTextBoxParam::KAutomaticLeading : 1;
    param.paragraphDirection = (input[0] & 0x80) ? BidiParDir::KAutoRightToLeft : BidiParDir::KAutoLeftToRight;
    TextBoxStyle style;
    style.width = input[1];
    style.padding = input[2] & 15;
    style.borderWidth = input[2] >> 4;
    style.backgroundColor = Color(0xFFE0F0FF);
    style.borderColor = Color(0xFF404040);
    style.borderRadius = 3;

    String text;
    for (size_t i = 3; i + 1 < size; i += 2)
        {
        const uint16_t unit = uint16_t(input[i] | input[i + 1] << 8);
        text.Append(&unit, 1);
        }

    const size_t pooled = TheTextBoxPool.FreeBlocks();
    std::unique_ptr<CTextBox> box;
    try
        {
        box = CTextBox::New(engine, font, param, style, text, TLineBreakMode(mode == 3 ? 0 : mode));
        }
    catch (const Result&)
        {
        Check(TheTextBoxPool.FreeBlocks() >= pooled);
        return 0;
        }
    Check(box->Width() >= 0 && box->Height() >= 0);
    Check(box->LineCount() >= 0);

    C32BitColorBitmapGraphicsContext gc(engine, 96, 64);
    Rect bounds;
    Check(IsOutcome(box->Draw(gc, param, Point(0, 0), Point(4, 4 + box->ReferenceBaseline()), false, &bounds)));
    TextParam along = param;
    along.path = &arc;
    along.pathStart = 10;
    along.maxTurn = 0.9;
    Check(IsOutcome(box->Draw(gc, along, Point(0, 0), Point(-box->Width() / 2, 0), (input[0] & 1) != 0, nullptr)));
    along.flags = TextParam::KReverse;
    Check(IsOutcome(box->Draw(gc, along, Point(0, 0), Point(0, 3), false, nullptr)));
    return 0;
    }
