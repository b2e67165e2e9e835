// Premultiplied 32-bit pixels as whole words: bytes alpha, blue, green, red in memory, whatever
// the machine's byte order, and source-over blending with the engine's one rounding rule.
#pragma once

#include <cstdint>
#include <cstring>
#include <cwchar>

#include "graphics/paint/color.h"

namespace HalvorineCore::Pixel32 {

inline uint32_t Load(const uint8_t* aPixel) noexcept
    {
    uint32_t word;
    std::memcpy(&word, aPixel, 4);
    return word;
    }

inline void Store(uint8_t* aPixel, uint32_t aWord) noexcept
    {
    std::memcpy(aPixel, &aWord, 4);
    }

/** Whether the eight pixels from aPixels on all have alpha 0. */
inline bool EightTransparent(const uint8_t* aPixels) noexcept
    {
    static constexpr uint8_t KAlphaBytes[8] = { 255, 0, 0, 0, 255, 0, 0, 0 };
    uint64_t mask;
    std::memcpy(&mask, KAlphaBytes, 8);
    uint64_t words[4];
    std::memcpy(words, aPixels, 32);
    return !((words[0] | words[1] | words[2] | words[3]) & mask);
    }

/** Sets aCount pixels to one word, without reading them. */
inline void Fill(uint8_t* aPixels, uint32_t aWord, int32_t aCount) noexcept
    {
    // The C library's fill of 32-bit wide characters is its fastest fill of words.
    static_assert(sizeof(wchar_t) == sizeof(uint32_t));
    wchar_t w;
    std::memcpy(&w, &aWord, 4);
    std::wmemset(reinterpret_cast<wchar_t*>(aPixels), w, size_t(aCount));
    }

/** The word whose bytes in memory are aAlpha, aBlue, aGreen, aRed. */
inline uint32_t Word(uint32_t aAlpha, uint32_t aBlue, uint32_t aGreen, uint32_t aRed) noexcept
    {
    const uint8_t bytes[4] = { uint8_t(aAlpha), uint8_t(aBlue), uint8_t(aGreen), uint8_t(aRed) };
    return Load(bytes);
    }

/** The pixel word of a colour 0xAABBGGRR, taken as it is (premultiplied or not). */
inline uint32_t Word(Color aColor) noexcept
    {
    return Word(aColor.Alpha(), aColor.Blue(), aColor.Green(), aColor.Red());
    }

inline uint32_t Alpha(uint32_t aWord) noexcept
    {
    uint8_t bytes[4];
    std::memcpy(bytes, &aWord, 4);
    return bytes[0];
    }

/** x × m rounded as (x × m + 255) >> 8, for each byte at once; m is 0 to 255. */
inline uint32_t Scale(uint32_t aWord, uint32_t aM) noexcept
    {
    const uint32_t even = (((aWord & 0x00FF00FF) * aM + 0x00FF00FF) >> 8) & 0x00FF00FF;
    const uint32_t odd = (((aWord >> 8) & 0x00FF00FF) * aM + 0x00FF00FF) & 0xFF00FF00;
    return even | odd;
    }

/** Byte-wise sum, each byte wrapping on its own. */
inline uint32_t AddBytes(uint32_t aX, uint32_t aY) noexcept
    {
    return ((aX & 0x7F7F7F7F) + (aY & 0x7F7F7F7F)) ^ ((aX ^ aY) & 0x80808080);
    }

/**
Source-over: the source itself on an empty destination (alpha 0, whatever its other bytes hold) or
for an opaque source; otherwise s + ((d × (255 − sA) + 255) >> 8) for each byte.
*/
inline uint32_t Over(uint32_t aSource, uint32_t aDestination) noexcept
    {
    const uint32_t alpha = Alpha(aSource);
    if (alpha == 255 || Alpha(aDestination) == 0)
        return aSource;
    return AddBytes(aSource, Scale(aDestination, 255 - alpha));
    }

inline void BlendInto(uint8_t* aPixel, uint32_t aSource) noexcept
    {
    Store(aPixel, Over(aSource, Load(aPixel)));
    }

/** Premultiplies a straight channel: (c × a + 255) >> 8, which is c itself at 255 and 0 at 0. */
inline uint32_t Premultiply(uint32_t aChannel, uint32_t aAlpha) noexcept
    {
    return (aChannel * aAlpha + 255) >> 8;
    }

} // namespace HalvorineCore::Pixel32
