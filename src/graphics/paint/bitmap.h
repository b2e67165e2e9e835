// Images: a non-owning view of pixel rows and the bitmap that owns its pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "geometry/point.h"

namespace HalvorineCore {

class Bitmap;
class InputStream;
class MPath;
class OutputStream;

/** Bits per pixel in bits 0-5, plus KColorBitmapFlag for colour and KPaletteBitmapFlag for palette indexes. */
using BitmapType = int32_t;

constexpr BitmapType KNoBitmapType = 0;            // an empty bitmap: no pixel format
constexpr BitmapType K1BitMonoBitmap = 1;          // eight pixels a byte, the leftmost in the top bit
constexpr BitmapType K8BitMonoBitmap = 8;          // one byte of coverage
constexpr BitmapType K16BitMonoBitmap = 16;        // big-endian 16-bit coverage, or 16-bit height samples
constexpr BitmapType K16BitColorBitmap = 80;       // little-endian word: red 11-15, green 5-10, blue 0-4
constexpr BitmapType K24BitColorBitmap = 88;       // blue, green, red
constexpr BitmapType K32BitColorBitmap = 96;       // alpha, blue, green, red, premultiplied
constexpr BitmapType K8BitPaletteBitmap = 136;     // one byte: a palette index
constexpr BitmapType KColorBitmapFlag = 0x40;
constexpr BitmapType KPaletteBitmapFlag = 0x80;

constexpr int BitsPerPixel(BitmapType type) noexcept { return type & 0x3F; }

/** Premultiplied colour words 0xAABBGGRR, shared between a bitmap, its copies and its views. */
using Palette = std::vector<uint32_t>;

/**
A view of pixel rows owned elsewhere.

Invariant: row bytes >= (width * bits per pixel + 7) / 8, and the data holds row bytes * height
bytes (none when that is 0).

Serialised form (Write, Bitmap::Read): type, width, height and row bytes as unsigned varints; the
row bytes * height pixel bytes, rows from the top; the palette entry count as an unsigned varint (0
when there is no palette) and each entry as a big-endian 32-bit word.
*/
class BitmapView
    {
    public:
    BitmapView() = default;
    BitmapView(BitmapType aType, int32_t aWidth, int32_t aHeight, int32_t aRowBytes, uint8_t* aData,
               std::shared_ptr<HalvorineCore::Palette> aPalette = nullptr) noexcept;

    BitmapType Type() const noexcept { return m_type; }
    int32_t Width() const noexcept { return m_width; }
    int32_t Height() const noexcept { return m_height; }
    /** The distance in bytes between the starts of two rows. */
    int32_t RowBytes() const noexcept { return m_rowBytes; }
    /** The first byte of the top row; null when there are no pixel bytes. */
    uint8_t* Data() const noexcept { return m_data; }
    const std::shared_ptr<HalvorineCore::Palette>& Palette() const noexcept { return m_palette; }
    /** The byte count of the pixels, row bytes * height. */
    uint64_t ByteCount() const noexcept { return uint64_t(m_rowBytes) * uint64_t(m_height); }

    /** Writes the serialised form; 0, or the code of the failure (2 when memory ran out). */
    Result Write(OutputStream& aStream) const;

    /**
    The pixels inside aPath, which is in 64ths of a pixel of this view. aRect receives the pixel
    rectangle the new bitmap covers, (0, 0, 0, 0) when nothing is inside. An 8-bit mono bitmap is
    masked by the path (pixels at least half covered keep their value, the others become 0); other
    types are cut to that rectangle only.
    */
    Bitmap Clip(const MPath& aPath, Rect& aRect) const;

    protected:
    uint8_t* m_data = nullptr;
    std::shared_ptr<HalvorineCore::Palette> m_palette;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_rowBytes = 0;
    BitmapType m_type = KNoBitmapType;
    };

/** A view that owns its pixel bytes. Copies share the palette. */
class Bitmap: public BitmapView
    {
    public:
    /** The empty bitmap: type 0, no pixels, no palette. */
    Bitmap() = default;
    /**
    A zeroed bitmap. Row bytes become the larger of aRowBytes and (width * bits + 7) / 8; a width
    or height below 0 counts as 0. Row bytes beyond the 32-bit range throw 15.
    */
    Bitmap(BitmapType aType, int32_t aWidth, int32_t aHeight, int32_t aRowBytes, std::shared_ptr<HalvorineCore::Palette> aPalette);
    /** Copies the fields and the row bytes * height pixel bytes; the palette is shared. */
    explicit Bitmap(const BitmapView& aView);
    Bitmap(const Bitmap& aOther);
    /** Takes over the pixels; the source keeps its type and is left without pixels or size. */
    Bitmap(Bitmap&& aOther) noexcept;
    Bitmap& operator=(const BitmapView& aView);
    Bitmap& operator=(const Bitmap& aOther);
    Bitmap& operator=(Bitmap&& aOther) noexcept;
    ~Bitmap() = default;

    /**
    Reads the serialised form. On failure aError gets the code (10 for short or inconsistent data:
    an unknown type, row bytes too few for the width, or counts beyond what the stream still
    holds; 2 when memory ran out) and the result is the empty bitmap. Never throws.
    */
    static Bitmap Read(Result& aError, InputStream& aStream);

    private:
    std::vector<uint8_t> m_bytes;
    };

} // namespace HalvorineCore
