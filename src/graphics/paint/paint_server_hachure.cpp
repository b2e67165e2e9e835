#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "graphics/paint/paint_server.h"

namespace HalvorineCore {

namespace {

/**
The length of [0, t) covered by the stripes [k × interval, k × interval + width), k = 0, 1, 2 …,
counting overlapping stripes once each: closed, so that a tiny interval costs no more than a wide one.
*/
double StripeCover(double aT, double aWidth, double aInterval) noexcept
    {
    if (!(aT > 0))
        return 0;
    const double started = std::ceil(aT / aInterval);
    const double ended = aT >= aWidth ? std::min(started, std::floor((aT - aWidth) / aInterval) + 1) : 0;
    return ended * aWidth + (started - ended) * aT - aInterval * (ended + started - 1) * (started - ended) / 2;
    }

/**
The ramp of hatching: entry i stands for the window of one pixel that starts i / 256 of the way into
an interval, and holds the line colour scaled by how much of that window the lines cover.
*/
void BuildHachureRamp(std::array<Color, 256>& aRamp, Color aColor, double aWidth, double aInterval) noexcept
    {
    aRamp.fill(Color());
    if (!(aInterval > 0) || !std::isfinite(aInterval))
        return;
    const Color full = Color(aColor).PremultiplyAlpha();
    const double step = aInterval / 256;
    double low = 0;
    double high = 1;
    for (Color& entry: aRamp)
        {
        if (aWidth >= high)
            entry = full;
        else if (!(aWidth <= low && high < aInterval))
            {
            // Where lines wider than the interval overlap, the cover passes 1; such a window is full.
            const double m = (StripeCover(high, aWidth, aInterval) - StripeCover(low, aWidth, aInterval)) * 255;
            if (m >= 254.5)
                entry = full;
            else if (m >= 0.5)
                {
                const uint32_t scale = uint32_t(Round(m));
                const uint32_t v = full.Value();
                entry = Color(((v & 0xFF) * scale + 255) >> 8 | ((v >> 8 & 0xFF) * scale + 255) >> 8 << 8 |
                              ((v >> 16 & 0xFF) * scale + 255) >> 8 << 16 | ((v >> 24) * scale + 255) >> 8 << 24);
                }
            }
        low += step;
        high = low + 1;
        }
    }

/** n / d rounded to nearest, halves away from zero; d > 0. */
int64_t RoundedQuotient(int64_t aN, int64_t aD) noexcept
    {
    const int64_t q = (2 * std::llabs(aN) + aD) / (2 * aD);
    return aN < 0 ? -q : q;
    }

} // namespace

CHachure::CHachure(HalvorineCore::Color aColor, double aWidth, double aInterval, double aAngle):
    m_param { aColor, aWidth, aInterval, aAngle }
    {
    BuildRamp();
    }

void CHachure::BuildRamp() noexcept
    {
    const double cosine = std::cos(m_param.angle);
    const double sine = std::sin(m_param.angle);
    const bool usable = m_param.interval > 0 && std::isfinite(m_param.interval);
    const double scale = usable ? 255 / m_param.interval : 0;
    // The rotation by -angle, then x scaled to ramp units.
    m_transform = AffineTransform(cosine * scale, -sine, sine * scale, cosine, 0, 0);
    BuildHachureRamp(m_ramp, m_param.color, m_param.width, m_param.interval);
    }

HalvorineCore::Color CHachure::Color(int aX, int aY) const
    {
    return m_ramp[size_t(SaturatedRound(m_transform.a * aX + m_transform.c * aY + m_transform.tx) & 255)];
    }

const Bitmap* CHachure::Texture()
    {
    if (m_tile)
        return m_tile.get();
    const double interval = m_param.interval;
    if (!(interval > 0) || !std::isfinite(interval) || !std::isfinite(m_param.angle))
        {
        m_tile = std::make_shared<HalvorineCore::Bitmap>(K32BitColorBitmap, 16, 16, 64, nullptr);
        return m_tile.get();
        }

    // A tile of about size × size pixels crossed by whole numbers of intervals both ways: k along x
    // and m along y. The lines are turned and spaced a little to fit, keeping the quadrant of the
    // angle. A way the lines do not change along gets a tile of 16 pixels.
    const int64_t size = int64_t(std::ceil(std::max(64.0, interval)));
    const double cosine = std::cos(m_param.angle);
    const double sine = std::sin(m_param.angle);
    const int64_t k = Round(double(size) * std::fabs(cosine) / interval);
    const int64_t m = Round(double(size) * std::fabs(sine) / interval);
    const int64_t kx = cosine < 0 ? -k : k;
    const int64_t my = sine < 0 ? -m : m;
    const int32_t width = k ? int32_t(size) : 16;
    const int32_t height = m ? int32_t(size) : 16;
    std::array<HalvorineCore::Color, 256> ramp;
    BuildHachureRamp(ramp, m_param.color, m_param.width, double(size) / std::sqrt(double(k * k + m * m)));

    auto tile = std::make_shared<HalvorineCore::Bitmap>(K32BitColorBitmap, width, height, 4 * width, nullptr);
    for (int32_t i = 0; i < height; i++)
        {
        uint8_t* p = tile->Data() + int64_t(i) * tile->RowBytes();
        for (int32_t j = 0; j < width; j++, p += 4)
            {
            // 256 ramp units an interval, exactly, so that the tile's edges meet.
            const int64_t position = RoundedQuotient(256 * (kx * j + my * i), size);
            const uint32_t v = ramp[size_t(position & 255)].Value();
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
            p[3] = uint8_t(v >> 24);
            }
        }
    m_tile = std::move(tile);
    return m_tile.get();
    }

std::shared_ptr<PaintServer> CHachure::Blended(HalvorineCore::Color aColor) const
    {
    auto copy = std::make_shared<CHachure>(*this);
    copy->m_param.color.Blend(aColor);
    for (HalvorineCore::Color& entry: copy->m_ramp)
        entry.Blend(aColor);
    copy->m_tile.reset();
    return copy;
    }

} // namespace HalvorineCore
