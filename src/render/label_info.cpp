#include "render/label_info.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/bidi.h"
#include "graphics/context/label_graphics_context.h"
#include "graphics/icons/detail/icon_drawing.h"
#include "graphics/icons/icon.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "mapdata/expression.h"
#include "mapdata/map_object.h"
#include "mapdata/object_condition.h"
#include "graphics/context/label_handler.h"
#include "render/map.h"
#include "style/label_style.h"
#include "style/line_style.h"
#include "style/map_style.h"
#include "style/object_style.h"

namespace HalvorineCore {

namespace {

constexpr uint16_t KLineFeed = 0x000A;

/** Whether two requests name the same font, so that a font made for one serves the other. */
bool SameRequest(const FontSpec& aA, const FontSpec& aB)
    {
    return aA.style == aB.style && aA.scripts == aB.scripts && aA.instance == aB.instance && aA.color == aB.color &&
           aA.family == aB.family;
    }

BidiParDir ShapingDirection(const TLabelStyle& aStyle)
    {
    const uint32_t direction = uint32_t(aStyle.shapingDirection);
    return direction <= uint32_t(BidiParDir::KRightToLeft) ? BidiParDir(direction) : BidiParDir::KAutoLeftToRight;
    }

/** Shapes label text for display: its inline style codes stay with the stretches they style. */
void ShapeForDisplay(MString& aText, const TLabelStyle& aStyle)
    {
    aText.Shape(ShapingDirection(aStyle), nullptr, true, true);
    }

/** The whole pixels covering a point in 64ths. */
Rect PixelOf(const OutlinePoint& aPoint)
    {
    const Point p(aPoint.x >> 6, aPoint.y >> 6);
    return Rect(p.x, p.y, p.x + 1, p.y + 1);
    }

/** Puts a label handler back on its context when it goes, however the drawing ends. */
class TLabelHandlerRestorer
    {
    public:
    explicit TLabelHandlerRestorer(CLabelGraphicsContext& aContext): m_context(aContext) { }
    ~TLabelHandlerRestorer()
        {
        if (m_handler)
            m_context.SetLabelHandler(m_handler);
        }
    TLabelHandlerRestorer(const TLabelHandlerRestorer&) = delete;
    TLabelHandlerRestorer& operator=(const TLabelHandlerRestorer&) = delete;

    void Remove()
        {
        m_handler = m_context.LabelHandler();
        m_context.SetLabelHandler(nullptr);
        }

    private:
    CLabelGraphicsContext& m_context;
    MLabelHandler* m_handler = nullptr;
    };

} // namespace

CLabelInfo::CLabelInfo()
    {
    SetTextParam();
    }

CLabelInfo::~CLabelInfo() = default;

void CLabelInfo::Set(CMap& aMap, const TObjectStyle* aObjectStyle, const TLabelStyle* aLabelStyle, const TLineStyle& aLineStyle,
                     const MapObject& aObject)
    {
    isEmpty = true;
    format = 0;
    if (!aLabelStyle)
        return;
    const bool styleHasIcon = aObjectStyle && (aObjectStyle->icon || aObjectStyle->refAttrib.Length());
    if (!aLabelStyle->enable && !styleHasIcon && !aLineStyle.symbol && !aLineStyle.startSymbol && !aLineStyle.endSymbol)
        return;

    labelText.Set(u"", 0);
    casedText.Set(u"", 0);
    displayText.Set(u"", 0);
    textBox.reset();
    icon.reset();
    style = aMap.Style();
    const std::shared_ptr<CEngine>& engine = aMap.Engine();

    labelStyle = aLabelStyle;
    objectStyle = aObjectStyle;
    lineStyle = &aLineStyle;
    allowOtherLabels = aLabelStyle->allowOtherLabels;
    hasLineBreaks = false;

    bool hasStyleCodes = false;
    if (aLabelStyle->enable)
        {
        // Most labels of a drawing share a few fonts: one made for the same request is kept.
        if (font.Engine() != engine || !SameRequest(font.Description(), aLabelStyle->font))
            font = HalvorineCore::Font(engine, aLabelStyle->font);
        color = aLabelStyle->color;

        const Text attributes = aObject.StringAttributes();
        if (aLabelStyle->colorAttrib.Length())
            {
            const Text value = attributes.Attribute(aLabelStyle->colorAttrib);
            if (value.Length())
                {
                if (value[0] >= '0' && value[0] <= '9')
                    color = Color(value.ToUint32());
                else
                    color.Set(value);
                }
            }

        if (aLabelStyle->labelFormat)
            {
            CMapObjectDictionary dictionary;
            dictionary.id = aObject.Id();
            dictionary.type = aObject.Type();
            dictionary.layer = Text(*aObject.LayerName());
            dictionary.featureInfo = aObject.FeatureInfo();
            dictionary.attributes = attributes;
            dictionary.path = &aObject;
            if (aMap.NameAttribute().Length())
                dictionary.preferredLabelKey = &aMap.NameAttribute();
            ExpressionEvaluator evaluator(&dictionary);
            evaluator.EvaluateString(*aLabelStyle->labelFormat, labelText);
            }

        for (unsigned i = 0; i < labelText.Length(); i++)
            {
            const uint16_t code = labelText[i];
            if (code == KLineFeed)
                hasLineBreaks = true;
            else if (IsInlineStyleCode(code))
                hasStyleCodes = true;
            }
        }

    width = 0;
    aboveAnchor = 0;
    belowAnchor = 0;
    if (labelText.Length())
        {
        SetTextParam();
        casedText = labelText;
        if (aLabelStyle->textCase != 0)
            casedText.SetCase(LetterCase(aLabelStyle->textCase), engine ? &engine->LetterCaseWords() : nullptr);
        Reformat(engine, hasStyleCodes || hasLineBreaks ? KInTextBox : 0);
        }

    labelIconColor = Color();
    if (aObjectStyle)
        icon = aMap.GetIconInfo(labelIconColor, *aObjectStyle, aObject);

    const bool symbolIsLabel = aLineStyle.symbol && (aLineStyle.symbolFlags & TLineStyle::KSymbolIsLabel);
    isEmpty = !labelText.Length() && !icon && !symbolIsLabel;
    }

void CLabelInfo::SetTextParam()
    {
    textParam = TTextBoxParam();
    textParam.path = upVectorPath.Lines().empty() ? nullptr : &upVectorPath;
    if (labelStyle)
        {
        textParam.baseline = TextBaseline(labelStyle->baseline);
        textParam.baselineOffset = labelStyle->baselineOffset;
        textParam.letterSpacing = labelStyle->letterSpacing;
        textParam.wordSpacing = labelStyle->wordSpacing;
        if (labelStyle->copyFit > 0)
            {
            textParam.maxStretch = labelStyle->copyFit;
            textParam.flags |= TextParam::KJustify;
            }
        textParam.alignment = Align(labelStyle->align);
        textParam.paragraphDirection = ShapingDirection(*labelStyle);
        textParam.leading = labelStyle->leading;
        }
    if (style)
        {
        textParam.fontCount = uint32_t(style->fonts.size());
        textParam.fonts = style->fonts.data();
        textParam.styleCount = uint32_t(style->textBoxStyles.size());
        textParam.styles = style->textBoxStyles.data();
        }
    }

void CLabelInfo::Reformat(const std::shared_ptr<CEngine>& aEngine, uint32_t aFlags)
    {
    if (aFlags == format && width > 0)
        return;
    format = 0;
    displayText = casedText;
    textBox.reset();
    if (aFlags & KAbbreviated)
        {
        if (aEngine)
            displayText.Abbreviate(aEngine->Abbreviations(), false);
        format |= KAbbreviated;
        }
    if (!(aFlags & KInTextBox))
        {
        // Shaped once in place; measuring the shaped text gives what measuring a shaped copy would.
        if (labelStyle && labelStyle->shaping)
            ShapeForDisplay(displayText, *labelStyle);
        Measure(false);
        return;
        }
    // The box shapes its own chunks; only the measure that chooses its wrap length sees the text shaped.
    Measure(true);
    MakeTextBox(aEngine);
    }

void CLabelInfo::Measure(bool aShapeCopy)
    {
    if (textBox)
        {
        width = textBox->Width();
        aboveAnchor = textBox->ReferenceBaseline();
        belowAnchor = double(textBox->Height()) - textBox->ReferenceBaseline();
        return;
        }
    TextParam param = textParam;
    param.path = nullptr;
    TextMetrics metrics;
    if (aShapeCopy && labelStyle && labelStyle->shaping)
        {
        TextBuffer<1024> shaped(displayText);
        ShapeForDisplay(shaped, *labelStyle);
        font.DrawText(nullptr, shaped, Point2<double>(), param, metrics);
        }
    else
        font.DrawText(nullptr, displayText, Point2<double>(), param, metrics);
    width = metrics.totalLength;
    aboveAnchor = -double(metrics.bounds.min.y);
    belowAnchor = metrics.bounds.max.y;
    }

void CLabelInfo::MakeTextBox(const std::shared_ptr<CEngine>& aEngine)
    {
    const double wrapWidth = labelStyle ? labelStyle->wrapWidth : 0;
    const int32_t wrapLines = labelStyle ? labelStyle->wrapLines : 2;
    TTextBoxParam param = textParam;
    TLineBreakMode mode;
    if (width > 0 && !hasLineBreaks && (wrapLines == 2 || wrapWidth <= 0))
        {
        // A single line is wrapped to about half its length, so that it becomes two lines.
        param.maxLength = SaturatedTruncate(std::ceil(std::max(wrapWidth, width * 0.5)));
        mode = TLineBreakMode::KAfter;
        }
    else
        {
        const double length = std::ceil(wrapWidth);
        param.maxLength = length < 1 ? INT32_MAX : SaturatedTruncate(length);
        mode = TLineBreakMode::KNearest;
        }

    const int styleIndex = EnclosingStyle();
    if (styleIndex >= 0)
        textBox = CTextBox::New(aEngine, font.Description(), param, style->textBoxStyles[size_t(styleIndex)],
                                displayText.Substring(1, displayText.Length() - 2), mode);
    else
        textBox = CTextBox::New(aEngine, font.Description(), param, TextBoxStyle(), displayText, mode);
    format |= KInTextBox;
    Measure(false);
    }

int CLabelInfo::EnclosingStyle() const
    {
    const unsigned length = displayText.Length();
    if (length < 2 || displayText[length - 1] != KCloseStyleCode || !IsInlineStyleCode(displayText[0]) || !style)
        return -1;
    const unsigned index = displayText[0] - KFirstStyleCode;
    if (index >= style->textBoxStyles.size())
        return -1;
    // The opening code must be the one that the last unit closes, not one closed earlier.
    int depth = 1;
    for (unsigned i = 1; i + 1 < length; i++)
        {
        const uint16_t code = displayText[i];
        if (IsInlineStyleCode(code))
            depth++;
        else if (code == KCloseStyleCode && --depth == 0)
            return -1;
        }
    return int(index);
    }

void CLabelInfo::SetLabelUpVector(const Point2<double>& aUp)
    {
    upVectorPath = CFlatPath();
    if (aUp.x == 0 && aUp.y == 1)
        return;
    // Along the baseline, across the up vector: the text's own direction in a view turned that far.
    upVectorPath.AppendLine(LineFP(Point2<double>(0, 0), Point2<double>(1e6 * aUp.y, 1e6 * aUp.x)));
    }

Result CLabelInfo::DrawText(GraphicsContext& aContext, const Point& aPoint, Rect& aBounds)
    {
    aBounds = Rect();
    if (textBox)
        return textBox->Draw(aContext, textParam, aPoint, Point(), false, &aBounds);
    TextMetrics metrics;
    const Result result = font.DrawText(&aContext, displayText, Point2<double>(aPoint), textParam, metrics);
    aBounds = metrics.bounds;
    return result;
    }

Result CLabelInfo::FinishDrawingLabel(CLabelGraphicsContext& aLabel, const Point& aPoint, const Rect& aBounds, int aLogStart)
    {
    aLabel.SetColor(color);
    if (labelStyle)
        aLabel.SetGlow(labelStyle->glow, labelStyle->glowWidth, Point2<double>(labelStyle->glowOffsetX, labelStyle->glowOffsetY));

    // For a label handler a text box goes into an image of its own with its text, and a triangle
    // into one of its own; replayed text without a box goes to it as the replay's own image. The
    // ink goes into the label bitmap all the same, so that later labels keep clear of it. The
    // images are composed last: a text box lays its text out again for its image, which logs
    // glyphs, and those must not be among the ones replayed from the log start.
    MLabelHandler* const handler = aLabel.LabelHandler();
    TLabelHandlerRestorer restorer(aLabel);
    if (handler && textBox)
        restorer.Remove();
    if (textBox)
        {
        // Plain text comes from the glyph log below; the box draws its frames.
        if (const Result result = textBox->Draw(aLabel, textParam, aPoint, Point(), true, nullptr))
            return result;
        }

    aLabel.DrawColoredLoggedText(aLogStart);

    if (hasTriangle)
        {
        aLabel.SetColor(labelStyle ? labelStyle->triangleColor : color);
        aLabel.DrawShape(triangle);
        }
    if (handler && (textBox || hasTriangle))
        ComposeForLabelHandler(aLabel, aPoint, aBounds, *handler);
    return KErrorNone;
    }

void CLabelInfo::ComposeForLabelHandler(CLabelGraphicsContext& aLabel, const Point& aPoint, const Rect& aBounds, MLabelHandler& aHandler)
    {
    Rect area = textBox ? aBounds : Rect();
    if (hasTriangle)
        for (const OutlinePoint& point: triangle.m_points)
            {
            if (area.IsEmpty())
                area = PixelOf(point);
            else
                area.Combine(PixelOf(point));
            }
    if (textBox && labelStyle && labelStyle->glowWidth > 0)
        {
        const int32_t margin = SaturatedTruncate(std::max(std::ceil(labelStyle->glowOffsetX), std::ceil(labelStyle->glowOffsetY)) +
                                                 std::ceil(labelStyle->glowWidth));
        area = Rect(area.min.x - margin, area.min.y - margin, area.max.x + margin, area.max.y + margin);
        }
    if (area.IsEmpty())
        return;

    std::unique_ptr<Bitmap> image;
        {
        Detail::TLabelHandlerCanvas canvas(aLabel, int32_t(area.Width()), int32_t(area.Height()));
        aLabel.SetColor(color);
        if (textBox)
            textBox->Draw(aLabel, textParam, Point(aPoint.x - area.min.x, aPoint.y - area.min.y), Point(), false, nullptr);
        if (hasTriangle)
            {
            FixedSizeContour<3, true> moved = triangle;
            for (OutlinePoint& point: moved.m_points)
                {
                point.x -= area.min.x * 64;
                point.y -= area.min.y * 64;
                }
            aLabel.SetColor(labelStyle ? labelStyle->triangleColor : color);
            aLabel.DrawShape(moved);
            aLabel.SetColor(color);
            }
        image = canvas.Release();
        }
    aHandler(*image, area.min);
    }

} // namespace HalvorineCore
