// Unicode 5.1 character properties of the Basic Multilingual Plane.
#pragma once

#include <cstdint>

namespace HalvorineCore {

/** The general category as a single bit, in Unicode's order. */
enum class CharCategory: uint32_t
    {
    Lu = 0x1, Ll = 0x2, Lt = 0x4, Lm = 0x8, Lo = 0x10,
    Mn = 0x20, Mc = 0x40, Me = 0x80,
    Nd = 0x100, Nl = 0x200, No = 0x400,
    Pc = 0x800, Pd = 0x1000, Ps = 0x2000, Pe = 0x4000, Pi = 0x8000, Pf = 0x10000, Po = 0x20000,
    Sm = 0x40000, Sc = 0x80000, Sk = 0x100000, So = 0x200000,
    Zs = 0x400000, Zl = 0x800000, Zp = 0x1000000,
    Cc = 0x2000000, Cf = 0x4000000, Cs = 0x8000000, Co = 0x10000000, Cn = 0x20000000
    };

/** Masks of CharCategory bits. */
constexpr uint32_t KLetterOrMarkCategories = 0xFF;
constexpr uint32_t KAlphanumericCategories = 0x71F;

/** The bidirectional class as a single bit, in the order of the bidirectional algorithm's table. */
enum class BidiClass: uint32_t
    {
    L = 0x1, LRE = 0x2, LRO = 0x4, R = 0x8, AL = 0x10, RLE = 0x20, RLO = 0x40, PDF = 0x80,
    EN = 0x100, ES = 0x200, ET = 0x400, AN = 0x800, CS = 0x1000, NSM = 0x2000, BN = 0x4000,
    B = 0x8000, S = 0x10000, WS = 0x20000, ON = 0x40000
    };

/** One code point and its properties. Code points above U+FFFF are unassigned, class ON, caseless. */
class Char
    {
    public:
    constexpr explicit Char(int code) noexcept: m_code(code) { }
    constexpr int Code() const noexcept { return m_code; }

    CharCategory Category() const;
    bool IsCategory(uint32_t mask) const { return (uint32_t(Category()) & mask) != 0; }
    BidiClass BidiType() const;
    /** The mirrored character, or the character itself. */
    int Mirrored() const;
    /** The mappings write up to two code points into out and their number into count. */
    void GetLowerCase(int* out, int& count) const;
    void GetUpperCase(int* out, int& count) const;
    void GetTitleCase(int* out, int& count) const;
    /** The base letter of an accented Latin letter U+00C0 to U+017F; every other character itself. */
    int AccentStripped() const;
    bool IsAlphanumeric() const;
    bool IsWhitespace() const;

    private:
    int m_code;
    };

} // namespace HalvorineCore
