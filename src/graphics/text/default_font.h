// The font built into the library, for an engine given no font of its own.
#pragma once

#include <cstdint>

namespace HalvorineCore {

/**
"Halvorine Sans Regular": a TrueType sans-serif face (PANOSE family kind 2, serif style 11) with
the printable characters of Latin-1 and U+FFFD, made from DejaVu Sans by
tools/make_default_font.py. It lives in read-only data, so an engine loads it from memory without
copying.
*/
extern const uint8_t KDefaultFont[];
extern const unsigned KDefaultFontSize;

} // namespace HalvorineCore
