// Test support for icons: SVG source embedded in a larger text as a style sheet holds it, engines
// with the built-in font, an icon that records the copies a repeated drawing asks for, and a label
// handler that keeps what it is given.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/stream.h"
#include "geometry/affine_transform.h"
#include "graphics/context/label_graphics_context.h"
#include "graphics/context/pixel_canvas.h"
#include "graphics/icons/icon.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/default_font.h"
#include "graphics/text/engine.h"
#include "graphics/text/freetype_typeface.h"
#include "graphics/context/label_handler.h"

namespace HalvorineTest {

constexpr uint32_t KRed = 0xFF0000FF;
constexpr uint32_t KBlue = 0xFFFF0000;

/** The smallest rectangle of pixels with alpha inside aArea (the whole canvas when it is empty), or an empty one. */
inline HalvorineCore::Rect Ink(const Canvas& aCanvas, const HalvorineCore::Rect& aArea = HalvorineCore::Rect())
    {
    const HalvorineCore::Rect area = aArea.IsEmpty() ? aCanvas.gc.Bounds() : aArea;
    HalvorineCore::Rect ink;
    for (int y = area.min.y; y < area.max.y; y++)
        for (int x = area.min.x; x < area.max.x; x++)
            if (aCanvas.At(x, y) >> 24)
                ink.Combine(HalvorineCore::Rect(x, y, x + 1, y + 1));
    return ink;
    }

inline bool Blank(const Canvas& aCanvas)
    {
    for (uint32_t p: aCanvas.All())
        if (p)
            return false;
    return true;
    }

/** A text icon in the built-in font of 12 pixels, red. */
inline HalvorineCore::CTextIcon TextIcon(const char* aText, const std::shared_ptr<HalvorineCore::CEngine>& aEngine, double aSize = 12)
    {
    HalvorineCore::FontSpec request;
    request.instance.SetToSize(aSize);
    request.color = HalvorineCore::Color(KRed);
    return HalvorineCore::CTextIcon(HalvorineCore::String(aText), HalvorineCore::Font(aEngine, request));
    }

/** The drawing of single copies into a context, tested against a label context when one is given. */
inline HalvorineCore::TRepeatedIconInfo Info(HalvorineCore::GraphicsContext& aContext, HalvorineCore::CLabelGraphicsContext* aLabels = nullptr)
    {
    HalvorineCore::TRepeatedIconInfo info;
    info.graphicsContext = &aContext;
    info.labelContext = aLabels;
    info.bounds = aContext.UntransformedBounds();
    info.labelTest = aLabels != nullptr;
    return info;
    }

/** A copy placed upright at a pixel position. */
inline HalvorineCore::AffineTransform At(double aX, double aY)
    {
    return HalvorineCore::AffineTransform(1, 0, 0, 1, aX * 64, aY * 64);
    }

/** An svg element inside other text, with the byte range of its body: its start tag up to its end tag. */
struct EmbeddedSvg
    {
    explicit EmbeddedSvg(const std::string& aSvg):
        text("<icons><icon id='before'/>" + aSvg + "<icon id='after'/></icons>"),
        start(unsigned(text.find("<svg"))),
        end(unsigned(text.rfind("</svg>")))
        {
        }

    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(text.data()); }
    HalvorineCore::MemoryInputStream Stream() const { return HalvorineCore::MemoryInputStream(Data(), int64_t(text.size())); }

    std::string text;
    unsigned start;
    unsigned end;
    };

inline HalvorineCore::CBitmapIcon::TDimensionText Dimensions(const char* aHotSpotX, const char* aHotSpotY, const char* aLabelX = "",
                                                             const char* aLabelY = "")
    {
    HalvorineCore::CBitmapIcon::TDimensionText d;
    d.hotSpotX = HalvorineCore::TextBuffer<8>(aHotSpotX);
    d.hotSpotY = HalvorineCore::TextBuffer<8>(aHotSpotY);
    d.labelX = HalvorineCore::TextBuffer<8>(aLabelX);
    d.labelY = HalvorineCore::TextBuffer<8>(aLabelY);
    return d;
    }

/** A bitmap icon rendered from an svg element embedded in other text, the text gone once it is made. */
inline std::shared_ptr<HalvorineCore::CBitmapIcon> SvgIcon(const std::string& aSvg, const HalvorineCore::CBitmapIcon::TDimensionText& aDimensions,
                                                           int aWidth = 0, int aHeight = 0)
    {
    const EmbeddedSvg svg(aSvg);
    HalvorineCore::MemoryInputStream stream = svg.Stream();
    return std::make_shared<HalvorineCore::CBitmapIcon>(std::make_shared<HalvorineCore::CEngine>(), stream, svg.start, svg.end, aWidth,
                                                        aHeight, aDimensions);
    }

/** An engine with the built-in font. */
inline std::shared_ptr<HalvorineCore::CEngine> EngineWithFont()
    {
    auto engine = std::make_shared<HalvorineCore::CEngine>();
    engine->LoadTypefaceAccessor(std::make_unique<HalvorineCore::CFreeTypeAccessor>());
    engine->LoadTypefaceResource(HalvorineCore::KDefaultFont, HalvorineCore::KDefaultFontSize, false);
    return engine;
    }

/** A solid bitmap of 32-bit premultiplied pixels. */
inline std::unique_ptr<HalvorineCore::Bitmap> SolidBitmap(int aWidth, int aHeight, HalvorineCore::Color aPremultiplied)
    {
    auto bitmap = std::make_unique<HalvorineCore::Bitmap>(HalvorineCore::K32BitColorBitmap, aWidth, aHeight, 0, nullptr);
    for (int y = 0; y < aHeight; y++)
        for (int x = 0; x < aWidth; x++)
            HalvorineCore::Write32BitPixel(bitmap->Data() + y * bitmap->RowBytes() + 4 * x, aPremultiplied);
    return bitmap;
    }

/** One copy asked of an icon by a repeated drawing. */
struct RepeatedCall
    {
    HalvorineCore::AffineTransform transform;
    HalvorineCore::Point2<double> start;
    HalvorineCore::Point2<double> end;
    HalvorineCore::TRepeatedIconInfo info;
    bool test;
    bool draw;

    /** The position in pixels. */
    double X() const { return transform.tx / 64; }
    double Y() const { return transform.ty / 64; }
    };

/** An icon of given bounds and reach that draws nothing and records every copy asked of it. */
class RecordingIcon final: public HalvorineCore::CIcon
    {
    public:
    /** A negative reach takes the default, that of the bounds' corners. */
    explicit RecordingIcon(const HalvorineCore::Rect& aBounds, double aReach = -1): m_bounds(aBounds), m_reach(aReach) { }

    using CIcon::DrawRepeated;

    void Draw(HalvorineCore::GraphicsContext&, const HalvorineCore::Point&, HalvorineCore::Color) const override { }
    HalvorineCore::Result Test(HalvorineCore::CLabelGraphicsContext&, const HalvorineCore::Point&, bool) const override { return HalvorineCore::CLabelGraphicsContext::KFree; }
    void GetBounds(HalvorineCore::Rect& aBounds) const override { aBounds = m_bounds; }
    double MaxDistanceFromOrigin() const override { return m_reach < 0 ? CIcon::MaxDistanceFromOrigin() : m_reach; }
    HalvorineCore::Result DrawRepeated(const HalvorineCore::TRepeatedIconInfo& aInfo, const HalvorineCore::AffineTransform& aTransform,
                                       const HalvorineCore::Point2<double>& aStart, const HalvorineCore::Point2<double>& aEnd, bool aTest,
                                       bool aDraw) const override
        {
        calls.push_back(RepeatedCall { aTransform, aStart, aEnd, aInfo, aTest, aDraw });
        // Every other copy is refused, which must not disturb the others.
        return calls.size() % 2 ? 0 : 1;
        }
    double LeftEdge() const override { return m_bounds.min.x; }

    mutable std::vector<RepeatedCall> calls;

    private:
    HalvorineCore::Rect m_bounds;
    double m_reach;
    };

/** Keeps copies of the label bitmaps it is given, with their places. */
class RecordingLabelHandler final: public HalvorineCore::MLabelHandler
    {
    public:
    void operator()(const HalvorineCore::BitmapView& aBitmap, const HalvorineCore::Point& aTopLeft) override
        {
        bitmaps.emplace_back(aBitmap);
        places.push_back(aTopLeft);
        }

    std::vector<HalvorineCore::Bitmap> bitmaps;
    std::vector<HalvorineCore::Point> places;
    };

} // namespace HalvorineTest
