// The one colour value of the engine: a packed 32-bit word, its text syntax and its arithmetic.
#pragma once

#include <cstdint>

namespace HalvorineCore {

class MString;

/**
A colour word 0xAABBGGRR: red in bits 0-7, green 8-15, blue 16-23 and alpha 24-31 (0 transparent,
255 opaque). Opaque black is 0xFF000000, transparent black 0.

The word does not record whether red, green and blue are straight or already multiplied by alpha.
Colours from callers, style sheets and SVG are straight; the paint a graphics context holds, the
pixels of 32-bit colour and palette bitmaps, palettes and gradient ramps are premultiplied.

All arithmetic is on the packed word, with (x + 255) >> 8 standing for division by 255.
*/
class Color
    {
    public:
    constexpr Color() noexcept = default;
    constexpr Color(uint32_t aValue) noexcept: m_value(aValue) { }
    /** Opaque black with the colour text applied by Set. */
    explicit Color(const MString& aText);

    static constexpr Color FromRgba(uint8_t aRed, uint8_t aGreen, uint8_t aBlue, uint8_t aAlpha) noexcept
        {
        return Color(uint32_t(aRed) | uint32_t(aGreen) << 8 | uint32_t(aBlue) << 16 | uint32_t(aAlpha) << 24);
        }

    constexpr uint32_t Value() const noexcept { return m_value; }
    constexpr uint8_t Red() const noexcept { return uint8_t(m_value); }
    constexpr uint8_t Green() const noexcept { return uint8_t(m_value >> 8); }
    constexpr uint8_t Blue() const noexcept { return uint8_t(m_value >> 16); }
    constexpr uint8_t Alpha() const noexcept { return uint8_t(m_value >> 24); }
    constexpr bool operator==(const Color&) const noexcept = default;

    /**
    Parses colour text and replaces the colour; returns the code units consumed. The text is a
    term, optionally followed by further terms each introduced by "+" and an optional amount:
    "red", "#f80", "#ff880080", "red+0.5blue", "ncsblue+0.75black". A term is "#" with 3, 4, 6 or
    8 hexadecimal digits (RGB, RGBA, RRGGBB, RRGGBBAA), or a lower-case name of the named-colour
    table. An amount up to 1 is a fraction, a larger one is on the 0 to 255 scale; without one it
    is 128. Each further term t with amount n moves the colour p so far towards t: n = 255 gives
    t, and otherwise each channel becomes t + floor(((p - t) * (255 - n) + 255) / 256).

    Empty text gives 0 (transparent) and 0. On a failure the colour is opaque black and the result
    counts the units of the terms before the failing one, so callers compare it with the length.
    Never throws.
    */
    unsigned Set(const MString& aText);

    /** Multiplies alpha by an extra opacity 0 to 255; red, green and blue are left alone. */
    void CombineAlpha(int aAlpha) noexcept;
    /** Multiplies red, green and blue by alpha, unless the colour is opaque. */
    Color& PremultiplyAlpha() noexcept;
    /** Moves all four channels towards aOther by the fraction aAmount / 255 (0 or less: none; 255 or more: all). */
    void Blend(Color aOther, int aAmount) noexcept;
    /**
    Mixes aOther's red, green and blue into this colour in proportion to aOther's alpha, keeping
    this colour's alpha. A transparent colour on either side changes nothing.
    */
    void Blend(Color aOther) noexcept;

    private:
    uint32_t m_value = 0;
    };

} // namespace HalvorineCore
