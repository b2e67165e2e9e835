#include "render/notice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/result.h"
#include "graphics/context/color_bitmap_context.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"
#include "graphics/text/font.h"
#include "render/map.h"

namespace HalvorineCore {

namespace {

/** The lengths of a notice position keep this much of a unit. */
constexpr size_t KUnitLength = 2;

void SetUnit(char (&aTarget)[4], const char* aUnit)
    {
    // At most two characters are copied, then a terminator, which the four-character field always
    // has room for: "inch" keeps "in".
    const size_t length = strnlen(aUnit, KUnitLength);
    std::memcpy(aTarget, aUnit, length);
    aTarget[length] = 0;
    }

/** Replaces the default length when the unit is given. */
void SetLength(double& aLength, char (&aUnit)[4], double aValue, const char* aGiven)
    {
    // A null or empty unit keeps both the default length and its unit.
    if (!aGiven || !*aGiven)
        return;
    aLength = aValue;
    SetUnit(aUnit, aGiven);
    }

constexpr double KDefaultInsetMillimetres = 3;

/** Text of a notice: measured, or drawn, with the view's engine at a size in points. */
class TNoticeText
    {
    public:
    // The font is fixed at construction, so another size needs a new object.
    TNoticeText(const CMap& aMap, int aPoints):
        m_map(aMap),
        m_font(aMap.Engine(), Request(aMap, aPoints))
        {
        }

    TextMetrics Measure(const MString& aText)
        {
        TextMetrics metrics;
        // Measured through DrawText with no context; only the metrics it fills in are used.
        m_font.DrawText(nullptr, aText, Point2<double>(), TextParam(), metrics);
        return metrics;
        }

    bool Fits(const TextMetrics& aMetrics) const
        {
        // The text fits when its advance, rounded up, plus 2 pixels is within the view: an advance
        // of 297.3 fits a view 300 pixels wide.
        return std::ceil(aMetrics.advance.x) + 2 <= double(m_map.Width());
        }

    void Draw(GraphicsContext& aContext, const MString& aText, const Point2<double>& aPosition)
        {
        TextMetrics metrics;
        m_font.DrawText(&aContext, aText, aPosition, TextParam(), metrics);
        }

    private:
    /** The engine's default typeface at the size in points, in whole pixels of the view. */
    static FontSpec Request(const CMap& aMap, int aPoints)
        {
        FontSpec request;
        // Points divided by the view's pixel size in points, then rounded: 5 points at a pixel
        // size of 0.5 give 10 pixels.
        request.instance.SetToSize(SaturatedRound(aPoints / aMap.PixelSize()));
        return request;
        }

    const CMap& m_map;
    Font m_font;
    };

/** Held to the 32-bit range; the values come from 32-bit sums and differences, which doubles hold exactly. */
int32_t Held(int64_t aValue)
    {
    return SaturatedTruncate(double(aValue));
    }

} // namespace

NoticePosition::NoticePosition(NoticeAnchor aAnchor):
    anchor(aAnchor),
    xInset(aAnchor == NoticeAnchor::Top || aAnchor == NoticeAnchor::Bottom || aAnchor == NoticeAnchor::Center ? 0
                                                                                                              : KDefaultInsetMillimetres),
    yInset(aAnchor == NoticeAnchor::Right || aAnchor == NoticeAnchor::Left || aAnchor == NoticeAnchor::Center ? 0
                                                                                                              : KDefaultInsetMillimetres)
    {
    }

NoticePosition::NoticePosition(NoticeAnchor aAnchor, double aWidth, const char* aWidthUnit, double aXInset, const char* aXInsetUnit,
                               double aYInset, const char* aYInsetUnit):
    NoticePosition(aAnchor)
    {
    // Each length is replaced or kept on its own.
    SetLength(width, widthUnit, aWidth, aWidthUnit);
    SetLength(xInset, xInsetUnit, aXInset, aXInsetUnit);
    SetLength(yInset, yInsetUnit, aYInset, aYInsetUnit);
    }

Point PlaceNotice(NoticeAnchor aAnchor, const Point& aCurrent, int32_t aViewWidth, int32_t aViewHeight, int32_t aWidth,
                  int32_t aHeight, int32_t aXInset, int32_t aYInset)
    {
    const int64_t dx = aXInset;
    const int64_t dy = aYInset;
    const int64_t left = dx;
    const int64_t right = int64_t(aViewWidth) - aWidth - dx;
    // Centred positions still add the inset as an offset. A view 800 wide, an image 201 wide and
    // an inset of 10 give 599 / 2 + 10 = 309, and Right gives 800 − 201 − 10 = 589.
    const int64_t centreX = (int64_t(aViewWidth) - aWidth) / 2 + dx;
    const int64_t top = dy;
    const int64_t bottom = int64_t(aViewHeight) - aHeight - dy;
    const int64_t centreY = (int64_t(aViewHeight) - aHeight) / 2 + dy;
    int64_t x;
    int64_t y;
    switch (aAnchor)
        {
        case NoticeAnchor::TopLeft: x = left; y = top; break;
        case NoticeAnchor::TopRight: x = right; y = top; break;
        case NoticeAnchor::BottomLeft: x = left; y = bottom; break;
        case NoticeAnchor::BottomRight: x = right; y = bottom; break;
        case NoticeAnchor::Top: x = centreX; y = top; break;
        case NoticeAnchor::Right: x = right; y = centreY; break;
        case NoticeAnchor::Left: x = left; y = centreY; break;
        case NoticeAnchor::Bottom: x = centreX; y = bottom; break;
        case NoticeAnchor::Center: x = centreX; y = centreY; break;
        default: return aCurrent;
        }
    return Point(Held(x), Held(y));
    }

CNotice::~CNotice() = default;

std::shared_ptr<ThreadSafeNavigationState> CNotice::NavigationState() const
    {
    return nullptr;
    }

void CNotice::CreateBitmap(const CMap& aMap, const MString& aText, int aFontSize, Color aTextColor, Color aBackgroundColor)
    {
    constexpr int KSmallestPoints = 4;
    int points = aFontSize;
    auto text = std::make_unique<TNoticeText>(aMap, points);
    String shown(aText);
    TextMetrics metrics = text->Measure(shown);
    // At 4 points or less the text is drawn as given. Each pass first tries the abbreviated text
    // at the current size; if that does not fit either, the full text is measured a point smaller.
    // Starting from 6 points, with the abbreviation too wide at 6 but not at 5, the result is the
    // abbreviation at 5 points.
    if (points > KSmallestPoints)
        while (!text->Fits(metrics))
            {
            String abbreviated(aText);
            abbreviated.Abbreviate(aMap.Engine()->NoticeAbbreviations(), false);
            const TextMetrics abbreviatedMetrics = text->Measure(abbreviated);
            if (text->Fits(abbreviatedMetrics))
                {
                shown = std::move(abbreviated);
                metrics = abbreviatedMetrics;
                break;
                }
            text = std::make_unique<TNoticeText>(aMap, --points);
            metrics = text->Measure(shown);
            // Reaching 4 points ends the search whether or not the text fits.
            if (points <= KSmallestPoints)
                break;
            }

    // The image holds the ink exactly; the coloured copy's last column and row fall outside it.
    const Rect ink = metrics.bounds;
    // The image takes the size of the ink, held to the 32-bit range.
    C32BitColorBitmapGraphicsContext context(aMap.Engine(), Held(ink.Width()), Held(ink.Height()));
    if (aBackgroundColor.Alpha())
        {
        context.SetColor(aBackgroundColor);
        context.DrawRect(context.Bounds());
        }
    // Moves the ink's top-left corner to pixel (0, 0): ink starting at (−1, −9) gives an origin of
    // (1, 9).
    const Point2<double> origin(-double(ink.min.x), -double(ink.min.y));
    // The white copy goes first and the coloured copy over it, a pixel right and down, so white
    // shows only along the top and left of the glyphs.
    context.SetColor(Color(0xFFFFFFFF));
    text->Draw(context, shown, origin);
    context.SetColor(aTextColor);
    text->Draw(context, shown, Point2<double>(origin.x + 1, origin.y + 1));
    m_bitmap.bitmap = std::make_unique<Bitmap>(std::move(*context.Bitmap()));
    }

PositionedBitmap& CCopyrightNotice::GetBitmap(const CMap& aMap)
    {
    if (!m_bitmap.bitmap || aMap.Width() != m_lastViewWidth || aMap.Height() != m_lastViewHeight)
        {
        m_lastViewWidth = aMap.Width();
        m_lastViewHeight = aMap.Height();
        CreateBitmap(aMap, m_text, 5, Color(0xFFAAAAAA), Color(0));
        const Bitmap& bitmap = *m_bitmap.bitmap;
        // Placed 2 pixels in from the bottom-right: a view of 800 × 600 and an image of 120 × 10
        // give (678, 588).
        m_bitmap.position = Point(Held(int64_t(m_lastViewWidth) - bitmap.Width() - 2),
                                  Held(int64_t(m_lastViewHeight) - bitmap.Height() - 2));
        }
    return m_bitmap;
    }

CLegendNotice::CLegendNotice(std::shared_ptr<HalvorineCore::Legend> aLegend, const NoticePosition& aPosition):
    m_legend(std::move(aLegend)),
    m_width(aPosition.width),
    m_widthUnit(aPosition.widthUnit),
    m_anchor(aPosition.anchor),
    m_xInsetPixels(0),
    m_yInsetPixels(0)
    {
    if (!m_legend)
        throw Result(KErrorInvalidParameter);
    // The insets are converted only here, so every later placement uses these pixel values.
    m_xInsetPixels = NoticeLegend(*m_legend).Pixels(aPosition.xInset, aPosition.xInsetUnit);
    m_yInsetPixels = NoticeLegend(*m_legend).Pixels(aPosition.yInset, aPosition.yInsetUnit);
    }

PositionedBitmap& CLegendNotice::GetBitmap(const CMap& aMap)
    {
    // Scale denominators below 5000 all count as 5000, so 1:2000 and 1:3000 share one image and
    // zooming between them makes no new one.
    const double scale = std::max(aMap.ScaleDenominator(), 5000.0);
    const double scaleInView = aMap.ScaleDenominatorInView();
    const BlendStyleSet& blendStyles = *aMap.BlendStyles();
    MNoticeLegend& legend = NoticeLegend(*m_legend);
    const uint32_t serial = legend.Serial();
    const Point before = m_bitmap.position;
    if (!m_bitmap.bitmap || scale != m_lastScale || scaleInView != m_lastScaleInView || blendStyles != m_lastBlendStyles ||
        serial != m_lastSerial)
        {
        m_lastScale = scale;
        m_lastScaleInView = scaleInView;
        m_lastBlendStyles = blendStyles;
        m_lastSerial = serial;
        MakeBitmap();
        }
    const Bitmap& bitmap = *m_bitmap.bitmap;
    m_bitmap.position = PlaceNotice(m_anchor, m_bitmap.position, aMap.Width(), aMap.Height(), bitmap.Width(), bitmap.Height(),
                                    m_xInsetPixels, m_yInsetPixels);
    // MakeBitmap draws for m_bitmap.position, so an image made above was drawn for the old place;
    // a legend that shows the scale is made again once its new place is known.
    if (legend.HasScale() && m_bitmap.position != before)
        MakeBitmap();
    return m_bitmap;
    }

void CLegendNotice::MakeBitmap()
    {
    // A legend that cannot be drawn gives an empty image, which draws nothing where it is placed.
    Result result = KErrorNone;
    m_bitmap.bitmap = NoticeLegend(*m_legend).CreateBitmap(result, m_width, m_widthUnit.c_str(), m_bitmap.position, 0);
    }

std::shared_ptr<ThreadSafeNavigationState> CLegendNotice::NavigationState() const
    {
    return NoticeLegend(*m_legend).NavigationState();
    }

} // namespace HalvorineCore
