#include "graphics/paint/bitmap.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace HalvorineCore {

namespace {

constexpr int KMaxBellRadius = 4;
constexpr int KMaxBoxRadius = 32;

// Bell-shaped kernels of radius 1 to 4, each summing to 255.
constexpr uint8_t KBell1[] = { 3, 249, 3 };
constexpr uint8_t KBell2[] = { 2, 50, 151, 50, 2 };
constexpr uint8_t KBell3[] = { 1, 14, 62, 101, 62, 14, 1 };
constexpr uint8_t KBell4[] = { 1, 6, 25, 58, 75, 58, 25, 6, 1 };
constexpr const uint8_t* KBells[] = { KBell1, KBell2, KBell3, KBell4 };

struct Kernel
    {
    int radius;
    int weights[2 * KMaxBoxRadius + 1];
    };

Kernel MakeKernel(bool bell, double radius)
    {
    Kernel k;
    if (std::isnan(radius))
        radius = 0;
    if (!bell && radius == 1)
        {
        k.radius = 1;
        k.weights[0] = k.weights[1] = k.weights[2] = 85;
        return k;
        }
    const int most = bell ? KMaxBellRadius : KMaxBoxRadius;
    const double c = std::ceil(radius);
    k.radius = c <= 1 ? 1 : c >= most ? most : int(c);
    const int a = k.radius;
    const int taps = 2 * a + 1;
    if (bell)
        std::copy(KBells[a - 1], KBells[a - 1] + taps, k.weights);
    else if (radius == std::floor(radius))
        std::fill(k.weights, k.weights + taps, 255 / taps);
    else
        {
        // A box of fractional width: whole inner weights and the remainder split between the ends.
        const double r = std::max(radius, 0.5);
        const int w = int(std::floor(255 / (2 * r + 1)));
        std::fill(k.weights + 1, k.weights + taps - 1, w);
        k.weights[0] = k.weights[taps - 1] = (255 - (2 * a - 1) * w) / 2;
        }
    return k;
    }

/**
Convolves count values spaced stride apart with the kernel, taps beyond either end left out, and
writes the results back in place through the scratch line.
*/
void BlurLine(uint8_t* line, int64_t count, int64_t stride, const Kernel& k, uint8_t* scratch)
    {
    const int a = k.radius;
    for (int64_t i = 0; i < count; i++)
        {
        const int64_t first = std::max<int64_t>(0, a - i);
        const int64_t last = std::min<int64_t>(2 * a, count - 1 - i + a);
        uint32_t sum = 0;
        for (int64_t t = first; t <= last; t++)
            sum += uint32_t(line[(i - a + t) * stride]) * uint32_t(k.weights[t]);
        scratch[i] = sum >= 65280 ? 255 : uint8_t(sum >> 8);
        }
    for (int64_t i = 0; i < count; i++)
        line[i * stride] = scratch[i];
    }

} // namespace

Bitmap BitmapView::Blur(bool aBell, double aRadius) const
    {
    if (m_type != K8BitMonoBitmap || m_palette)
        return Bitmap(*this);
    const Kernel kernel = MakeKernel(aBell, aRadius);
    const int a = kernel.radius;
    Bitmap result = Copy(a);
    const int64_t width = result.Width();
    const int64_t height = result.Height();
    const int64_t rowBytes = result.RowBytes();
    uint8_t* data = result.Data();

    // The scratch line lives on the stack unless the bitmap is large.
    uint8_t small[256];
    std::vector<uint8_t> large;
    uint8_t* scratch = small;
    const int64_t longest = std::max(width, height);
    if (longest > int64_t(sizeof small))
        {
        large.resize(size_t(longest));
        scratch = large.data();
        }

    // Only the rows that hold source pixels have anything to spread sideways.
    for (int64_t y = a; y < a + m_height; y++)
        BlurLine(data + y * rowBytes, width, 1, kernel, scratch);
    for (int64_t x = 0; x < width; x++)
        BlurLine(data + x, height, rowBytes, kernel, scratch);

    // A glow fades quickly: partly covered pixels are strengthened.
    for (int64_t y = 0; y < height; y++)
        {
        uint8_t* row = data + y * rowBytes;
        for (int64_t x = 0; x < width; x++)
            if (row[x] != 0 && row[x] != 255)
                row[x] = uint8_t(std::min(6 * row[x], 255));
        }
    return result;
    }

} // namespace HalvorineCore
