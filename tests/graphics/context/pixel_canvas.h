// Test support for the 32-bit colour context: a context whose pixels are read and written as
// colour words, and the blending rules written out byte by byte, sharing no code with the context.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "graphics/context/color_bitmap_context.h"
#include "graphics/paint/bitmap.h"
#include "graphics/text/engine.h"

namespace HalvorineTest {

// Colours are words 0xAABBGGRR, as Read32BitPixel gives them.

inline uint32_t Channel(uint32_t c, int shift) { return c >> shift & 0xFF; }
inline uint32_t Times(uint32_t x, uint32_t y) { return (x * y + 255) >> 8; }

/** Source-over of premultiplied colours. */
inline uint32_t RefOver(uint32_t s, uint32_t d)
    {
    const uint32_t sa = s >> 24;
    if (sa == 255 || (d >> 24) == 0)
        return s;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((Channel(s, shift) + Times(Channel(d, shift), 255 - sa)) & 0xFF) << shift;
    return out;
    }

/** All four channels of a colour word times m. */
inline uint32_t RefScale(uint32_t c, uint32_t m)
    {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= Times(Channel(c, shift), m) << shift;
    return out;
    }

/** A straight colour's red, green and blue premultiplied by a, with alpha a. */
inline uint32_t RefSource(uint32_t straight, uint32_t a)
    {
    return Times(Channel(straight, 0), a) | Times(Channel(straight, 8), a) << 8 | Times(Channel(straight, 16), a) << 16 | a << 24;
    }

/** A 32-bit colour context of its own engine, its pixels as colour words. */
class Canvas
    {
    public:
    Canvas(int width, int height):
        engine(std::make_shared<HalvorineCore::CEngine>()), gc(engine, width, height), m_data(gc.Bitmap()->Data()), m_width(width)
        {
        }

    uint32_t At(int x, int y) const { return HalvorineCore::Read32BitPixel(Row(y) + 4 * x).Value(); }
    void Set(int x, int y, uint32_t colour) { HalvorineCore::Write32BitPixel(Row(y) + 4 * x, HalvorineCore::Color(colour)); }
    /** Every pixel, row by row. */
    std::vector<uint32_t> All() const
        {
        std::vector<uint32_t> all;
        for (int y = 0; y < gc.Bounds().max.y; y++)
            for (int x = 0; x < gc.Bounds().max.x; x++)
                all.push_back(At(x, y));
        return all;
        }
    /** Random premultiplied pixels; some empty, and some of those with a stray byte, as label depth marks leave. */
    void Scatter(std::mt19937& random)
        {
        for (int y = 0; y < gc.Bounds().max.y; y++)
            for (int x = 0; x < gc.Bounds().max.x; x++)
                {
                const uint32_t a = random() % 4 == 0 ? 0 : random() % 4 == 0 ? 255 : random() % 256;
                const uint32_t stray = a == 0 && random() % 2 ? random() % 256 : 0;
                Set(x, y, a ? (a << 24 | (random() % (a + 1)) << 16 | (random() % (a + 1)) << 8 | random() % (a + 1)) : stray);
                }
        }

    std::shared_ptr<HalvorineCore::CEngine> engine;
    HalvorineCore::C32BitColorBitmapGraphicsContext gc;

    private:
    uint8_t* Row(int y) const { return m_data + y * 4 * m_width; }

    uint8_t* m_data;
    int m_width;
    };

} // namespace HalvorineTest
