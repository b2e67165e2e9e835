/*
 * Builds the colour sources that fills draw from. Gradients sample a 256-entry premultiplied ramp,
 * and patterns sample a tiling bitmap. SetStops or SetRanges fill the ramp. Each gradient's Color
 * turns a pixel into a ramp position: linear by its transform, radial by distance times factor,
 * and the ramp gradient by x alone. RampColor sends positions outside 0 to 255 through Snap. A
 * gradient's Blended recolours a copy, so Paint::SetBlendColor can swap servers without touching
 * paints that share the old one.
 */
#include "graphics/paint/paint_server.h"

#include <algorithm>
#include <cmath>

namespace HalvorineCore {

namespace {

/** The ramp index a stop's offset ends its stretch at: 0 to 255, or 256 for anything outside (NaN too). */
int StopEnd(double aOffset) noexcept
    {
    const double position = aOffset * 256;
    // Offset 1 gives 256, which is not below 255.5, so a stop at 1 ends its stretch exactly at the
    // ramp's end.
    return position >= -0.5 && position < 255.5 ? Round(position) : 256;
    }

/** One channel moved from p toward n by u / 256, kept to 8 bits; the shift floors negative steps. */
uint32_t MixChannel(uint32_t aP, uint32_t aN, int aU) noexcept
    {
    // The +255 rounds positive steps up. For example, p 0, n 255 and u 128 give (32640 + 255) >> 8
    // = 128.
    const int step = ((int(aN) - int(aP)) * aU + 255) >> 8;
    return uint32_t(int(aP) + step) & 0xFF;
    }

} // namespace

void Paint::SetBlendColor(HalvorineCore::Color aColor)
    {
    // Returning here means a transparent colour neither blends nor copies the server.
    if (aColor.Alpha() == 0)
        return;
    color.Blend(aColor);
    // The server is replaced rather than changed in place, since other paints may hold the same
    // one.
    if (server)
        server = server->Blended(aColor);
    }

HalvorineCore::Color CLinearOrRadialGradient::Premultiplied(HalvorineCore::Color aColor) noexcept
    {
    return aColor.PremultiplyAlpha();
    }

void CLinearOrRadialGradient::SetStops(const TGradientStop* aStops, unsigned aCount)
    {
    if (aCount == 0)
        return;
    HalvorineCore::Color previous = aStops[0].color;
    int start = 0;
    // Each pass fills from start up to this stop's end, mixing the previous colour into this
    // stop's. The first pass has the first colour at both ends, so it fills the lead-in flat. With
    // stops 0 and 1, the first pass fills nothing (end 0). The second fills 0 to 255. The virtual
    // pass fills nothing, since start is already 256.
    for (unsigned i = 0; i <= aCount; i++)
        {
        // After the last stop a virtual one at the ramp's end carries its colour on.
        const bool virtualStop = i == aCount;
        const int end = virtualStop ? KRampSize : StopEnd(aStops[i].offset);
        const HalvorineCore::Color next = aStops[virtualStop ? aCount - 1 : i].color;
        const uint32_t p = previous.Value();
        const uint32_t n = next.Value();
        for (int k = 0; k < end - start; k++)
            {
            // Across a stretch of 256 entries, u equals k. It never reaches 256, so the stop's
            // exact colour falls on the next stretch's first entry.
            const int u = Round(double(k) * 256 / (end - start));
            const uint32_t mixed = MixChannel(p & 0xFF, n & 0xFF, u) | MixChannel(p >> 8 & 0xFF, n >> 8 & 0xFF, u) << 8 |
                                   MixChannel(p >> 16 & 0xFF, n >> 16 & 0xFF, u) << 16 | MixChannel(p >> 24, n >> 24, u) << 24;
            m_ramp[size_t(start + k)] = Premultiplied(HalvorineCore::Color(mixed));
            }
        // An end below start, from a stop out of order, filled nothing above, yet start still
        // moves back to it.
        start = end;
        previous = next;
        }
    }

void CLinearOrRadialGradient::SetRanges(const TGradientRange* aRanges, unsigned aCount)
    {
    for (unsigned i = 0; i < aCount; i++)
        {
        const TGradientRange& range = aRanges[i];
        const HalvorineCore::Color color = Premultiplied(range.color);
        for (int32_t k = std::max(range.start, 0); k < std::min(range.end, int32_t(KRampSize)); k++)
            m_ramp[size_t(k)] = color;
        }
    }

void CLinearOrRadialGradient::Blend(HalvorineCore::Color aColor) noexcept
    {
    for (HalvorineCore::Color& entry: m_ramp)
        entry.Blend(aColor);
    }

int CLinearOrRadialGradient::Snap(int aPosition) const noexcept
    {
    switch (spread)
        {
        case SpreadMethod::KReflect:
            // Bit 8 separates even and odd runs of 256, and odd runs are mirrored. So 300 gives
            // 255 - 44 = 211, and -1 gives 0.
            return aPosition & 256 ? 255 - (aPosition & 255) : aPosition & 255;
        case SpreadMethod::KRepeat:
            return aPosition & 255;
        default:
            return std::clamp(aPosition, 0, 255);
        }
    }

CLinearGradient::CLinearGradient(const Point& aStart, const Point& aEnd)
    {
    SetRange(aStart, aEnd);
    }

CLinearGradient::CLinearGradient(const Point& aStart, const Point& aEnd, HalvorineCore::Color aStartColor, HalvorineCore::Color aEndColor)
    {
    SetRange(aStart, aEnd);
    const TGradientStop stops[2] = { { 0, aStartColor }, { 1, aEndColor } };
    SetStops(stops, 2);
    }

void CLinearGradient::SetRange(const Point& aStart, const Point& aEnd) noexcept
    {
    transform.Concat(AffineTransform(1, 0, 0, 1, -double(aStart.x), -double(aStart.y)));
    const double dx = double(aEnd.x) - aStart.x;
    const double dy = double(aEnd.y) - aStart.y;
    transform.Rotate(dx, -dy);
    Point2<double> end(aEnd);
    transform.Transform(end);
    // When the end's x is not positive, as when aStart equals aEnd, a scale of 255 is used
    // instead.
    transform.Scale(end.x > 0 ? 255 / end.x : 255, 1);
    }

HalvorineCore::Color CLinearGradient::Color(int aX, int aY) const
    {
    return RampColor(SaturatedRound(transform.a * aX + transform.c * aY + transform.tx));
    }

std::shared_ptr<PaintServer> CLinearGradient::Blended(HalvorineCore::Color aColor) const
    {
    auto copy = std::make_shared<CLinearGradient>(*this);
    copy->Blend(aColor);
    return copy;
    }

CRadialGradient::CRadialGradient(const Point& aCentre, int aRadius) noexcept
    {
    SetRange(aCentre, aRadius);
    }

CRadialGradient::CRadialGradient(const Point& aCentre, int aRadius, HalvorineCore::Color aCentreColor, HalvorineCore::Color aEdgeColor)
    {
    SetRange(aCentre, aRadius);
    const TGradientStop stops[2] = { { 0, aCentreColor }, { 1, aEdgeColor } };
    SetStops(stops, 2);
    }

void CRadialGradient::SetRange(const Point& aCentre, int aRadius) noexcept
    {
    centre = aCentre;
    // Radius 100 gives 2.55, so a pixel 50 away sits at 127.5 before rounding.
    factor = 255.0 / (aRadius < 2 ? 1 : aRadius);
    }

HalvorineCore::Color CRadialGradient::Color(int aX, int aY) const
    {
    return RampColor(SaturatedRound(factor * std::hypot(double(aX) - centre.x, double(aY) - centre.y)));
    }

std::shared_ptr<PaintServer> CRadialGradient::Blended(HalvorineCore::Color aColor) const
    {
    auto copy = std::make_shared<CRadialGradient>(*this);
    copy->Blend(aColor);
    return copy;
    }

HalvorineCore::Color CRampGradient::Color(int aX, int) const
    {
    // The mask wraps any x into the ramp, negatives included: -1 reads entry 255.
    return m_ramp[size_t(aX & 255)];
    }

std::shared_ptr<PaintServer> CRampGradient::Blended(HalvorineCore::Color aColor) const
    {
    auto copy = std::make_shared<CRampGradient>(*this);
    copy->Blend(aColor);
    return copy;
    }

// m_bitmap is declared before m_colorFunction, so it is already moved in when read here. A null
// bitmap takes an empty BitmapView's function.
Pattern::Pattern(std::shared_ptr<HalvorineCore::Bitmap> aBitmap, int aDx, int aDy):
    m_bitmap(std::move(aBitmap)),
    m_colorFunction(m_bitmap ? m_bitmap->ColorFunction() : BitmapView().ColorFunction()),
    m_dx(aDx),
    m_dy(aDy)
    {
    }

HalvorineCore::Color Pattern::Color(int aX, int aY) const
    {
    if (!m_bitmap || m_bitmap->Width() <= 0 || m_bitmap->Height() <= 0)
        return HalvorineCore::Color();
    // A true modulo, so that the bitmap repeats seamlessly left of and above the offset too.
    auto wrap = [](int64_t aValue, int64_t aSize) { return unsigned(((aValue % aSize) + aSize) % aSize); };
    // Adding in 64 bits keeps x plus the offset from overflowing. For example, x -3 with width 10
    // wraps to 7.
    return m_colorFunction(*m_bitmap, wrap(int64_t(aX) + m_dx, m_bitmap->Width()), wrap(int64_t(aY) + m_dy, m_bitmap->Height()));
    }

std::shared_ptr<PaintServer> Pattern::Blended(HalvorineCore::Color) const
    {
    // The copy shares the same bitmap.
    return std::make_shared<Pattern>(*this);
    }

} // namespace HalvorineCore
