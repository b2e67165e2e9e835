// Decodes fuzzed bytes into a pool size, a clip and a path (plain or typed points, every point type
// including unknown ones, coordinates anywhere in 32 bits) and fills it. The spans must keep every
// promise the rasteriser makes to a raster; they are written without checks into a buffer of the
// clip's size, so a span outside it shows. The only failure allowed is the pool overflow.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry/path.h"
#include "graphics/context/rasteriser.h"

using namespace HalvorineCore;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

class Reader
    {
    public:
    Reader(const uint8_t* data, size_t size): m_data(data), m_size(size) { }

    bool AtEnd() const { return m_position >= m_size; }

    uint8_t Byte() { return m_position < m_size ? m_data[m_position++] : 0; }

    int32_t Int32()
        {
        uint32_t value = 0;
        for (int i = 0; i < 4; i++)
            value = value << 8 | Byte();
        return int32_t(value);
        }

    /** A coordinate near the last one, near the clip, or anywhere. */
    int32_t Coordinate(int32_t last)
        {
        const uint8_t mode = Byte();
        switch (mode & 3)
            {
            case 0: return int32_t(uint32_t(last) + uint32_t(int8_t(Byte())));
            case 1: return int32_t(int16_t(Byte() << 8 | Byte()));
            case 2: return int32_t(int16_t(Byte() << 8 | Byte())) * 64;
            default: return Int32();
            }
        }

    private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    };

/** A path whose contours hold either plain points or typed points. */
class FuzzPath final: public MPath
    {
    public:
    struct Stored
        {
        std::vector<Point> plain;
        std::vector<OutlinePoint> typed;
        bool hasTypes;
        bool closed;
        };

    unsigned Contours() const override { return unsigned(m_contours.size()); }
    ContourView ContourByIndex(unsigned index) const override
        {
        const Stored& c = m_contours[index];
        return c.hasTypes ? ContourView(c.typed.data(), unsigned(c.typed.size()), c.closed)
                          : ContourView(c.plain.data(), unsigned(c.plain.size()), c.closed);
        }
    bool MayHaveCurves() const override { return true; }

    std::vector<Stored> m_contours;
    };

class CheckingRaster final: public MRaster
    {
    public:
    explicit CheckingRaster(const Rect& clip):
        m_clip(clip), m_width(clip.max.x - clip.min.x), m_pixels(size_t(m_width) * size_t(clip.max.y - clip.min.y))
        {
        }

    void DrawSpan(int y, int count, const TRasterSpan* spans) override
        {
        Check(count >= 1 && count <= 32);
        Check(y >= m_lastRow);
        if (y != m_lastRow)
            m_lastEnd = INT32_MIN;
        m_lastRow = y;
        for (int i = 0; i < count; i++)
            {
            const TRasterSpan& s = spans[i];
            Check(s.length >= 1 && s.coverage >= 1 && s.coverage <= 255);
            Check(s.x >= m_lastEnd);
            m_lastEnd = s.x + s.length;
            // No clip test: the rasteriser promises to stay inside, and the buffer is exactly the clip.
            std::memset(m_pixels.data() + size_t(y - m_clip.min.y) * size_t(m_width) + size_t(s.x - m_clip.min.x),
                        s.coverage, size_t(s.length));
            }
        }

    Rect Clip() const override { return m_clip; }

    private:
    Rect m_clip;
    int32_t m_width;
    std::vector<uint8_t> m_pixels;
    int32_t m_lastRow = INT32_MIN;
    int32_t m_lastEnd = INT32_MIN;
    };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 6 || size > 16384)
        return 0;
    Reader in(input, size);
    const size_t poolSizes[] = { 128, 200, 1024, 4096, 65536 };
    const size_t poolSize = poolSizes[in.Byte() % 5];
    // Clips of up to 256 by 256 pixels, anywhere a bitmap or a perspective view may put them.
    const int32_t left = int32_t(int16_t(in.Byte() << 8 | in.Byte())) * (in.Byte() & 1 ? 1 : 1024);
    const int32_t top = int32_t(int16_t(in.Byte() << 8 | in.Byte()));
    const Rect clip(left, top, left + 1 + in.Byte(), top + 1 + in.Byte());

    FuzzPath path;
    int32_t x = clip.min.x * 64;
    int32_t y = clip.min.y * 64;
    while (!in.AtEnd())
        {
        const uint8_t header = in.Byte();
        FuzzPath::Stored& contour = path.m_contours.emplace_back();
        contour.hasTypes = header & 1;
        contour.closed = header & 2;
        const unsigned count = header >> 2;
        for (unsigned i = 0; i < count && !in.AtEnd(); i++)
            {
            const uint8_t type = in.Byte();
            x = in.Coordinate(x);
            y = in.Coordinate(y);
            if (contour.hasTypes)
                contour.typed.push_back(OutlinePoint(x, y, PointType(type % 4)));
            else
                contour.plain.push_back(Point(x, y));
            }
        }

    std::vector<uint8_t> pool(poolSize);
    TAntiAliasRender render(pool.data(), pool.size());
    CheckingRaster raster(clip);
    try
        {
        render.Render(path, raster);
        }
    catch (int code)
        {
        Check(code == TAntiAliasRender::KPoolOverflow);
        }
    return 0;
    }
