// Images: a non-owning view of pixel rows and the bitmap that owns its pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/result.h"
#include "geometry/point.h"
#include "graphics/paint/color.h"

namespace HalvorineCore {

class Bitmap;
class BitmapView;
class InputStream;
class MPath;
class OutputStream;

/** Bits per pixel in bits 0-5, plus KColorBitmapFlag for colour and KPaletteBitmapFlag for palette indexes. */
using BitmapType = int32_t;

constexpr BitmapType K1BitMonoBitmap = 1;          // eight pixels a byte, the leftmost in the top bit
constexpr BitmapType K8BitMonoBitmap = 8;          // one byte of coverage
constexpr BitmapType K16BitMonoBitmap = 16;        // big-endian 16-bit coverage, or 16-bit height samples
constexpr BitmapType K16BitColorBitmap = 80;       // little-endian word: red 11-15, green 5-10, blue 0-4; opaque
constexpr BitmapType K24BitColorBitmap = 88;       // blue, green, red; opaque
constexpr BitmapType K32BitColorBitmap = 96;       // alpha, blue, green, red, premultiplied
constexpr BitmapType K8BitPaletteBitmap = 136;     // one byte: a palette index
constexpr BitmapType KColorBitmapFlag = 0x40;
constexpr BitmapType KPaletteBitmapFlag = 0x80;

/**
The most pixels an image reader makes (PNG, JPEG, SVG): a file of a few bytes can claim any size,
and nothing the engine draws with comes near this.
*/
constexpr int64_t KMaxImagePixels = int64_t(1) << 24;

/** Whether a decoded image may be one whose data ended early, the rest filled in by the decoder. */
enum class ImageCompleteness: int32_t
    {
    KAcceptPartial,
    KRequireWhole
    };

constexpr int BitsPerPixel(BitmapType type) noexcept { return type & 0x3F; }

/** Premultiplied colours, shared between a bitmap, its copies and its views. */
using Palette = std::vector<Color>;

/** The colour of the pixel at (x, y), which is first reduced modulo the width and the height. */
using BitmapColorFunction = Color (*)(const BitmapView& aView, unsigned aX, unsigned aY);

/** The colour of a 32-bit pixel: its bytes alpha, blue, green, red are the colour word reversed. */
inline Color Read32BitPixel(const uint8_t* aPixel) noexcept
    {
    return Color(uint32_t(aPixel[0]) << 24 | uint32_t(aPixel[1]) << 16 | uint32_t(aPixel[2]) << 8 | aPixel[3]);
    }

inline void Write32BitPixel(uint8_t* aPixel, Color aColor) noexcept
    {
    aPixel[0] = aColor.Alpha();
    aPixel[1] = aColor.Blue();
    aPixel[2] = aColor.Green();
    aPixel[3] = aColor.Red();
    }

/**
A view of pixel rows owned elsewhere. Monochrome types are coverage masks: their colour is black
with alpha equal to the coverage, and a graphics context draws them in its own paint.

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

    /**
    The colour access for this view's type, chosen once so that per-pixel reads do not branch on
    it. Coordinates wrap, so reading outside the bitmap repeats it. A view without pixels, or of an
    unknown type, gets a function that returns transparent; so does a palette index beyond the
    palette.
    */
    BitmapColorFunction ColorFunction() const noexcept;

    /**
    The same pixels with a transparent border of aBorder pixels (none below 0) on every side; the
    palette is shared. Types of fewer than 8 bits a pixel come back blank at the larger size.
    */
    Bitmap Copy(int aBorder) const;
    /**
    An 8-bit coverage bitmap blurred, for the glow behind text: enlarged by the kernel radius on
    every side, blurred across and then down, and every value strictly between 0 and 255 raised
    six-fold. aBell chooses fixed bell-shaped kernels of radius 1 to 4 over box kernels of radius
    1 to 32. Other bitmaps come back as plain copies.
    */
    Bitmap Blur(bool aBell, double aRadius) const;
    /**
    A 24-bit or 32-bit colour bitmap reduced to an 8-bit palette bitmap whose palette entry 0 is
    transparent: exactly when it holds at most 255 colours, otherwise through an octree quantiser.
    Other bitmaps come back as plain copies.
    */
    Bitmap Palettize() const;
    /** An 8-bit bitmap with a palette turned into 32-bit colour; other bitmaps come back as plain copies. */
    Bitmap UnPalettize() const;
    /**
    The bitmap without its empty margins (all-zero bytes) on the sides asked for. aKept receives
    the part of this bitmap that the result holds, (0, 0, 0, 0) when the result is empty. Columns
    are found at whole pixels, or whole bytes for types of fewer than 8 bits a pixel.
    */
    Bitmap Trim(Rect& aKept, bool aLeft, bool aRight, bool aTop, bool aBottom) const;
    /**
    The pixels inside aRect, whole bytes at a time (so for types of fewer than 8 bits a pixel, a
    left edge inside a byte keeps the pixels before it in that byte). An empty intersection with
    the bitmap gives the empty bitmap.
    */
    Bitmap Clip(Rect aRect) const;
    /**
    The pixels inside aPath, which is in 64ths of a pixel of this view. aRect receives the pixel
    rectangle the new bitmap covers, (0, 0, 0, 0) when nothing is inside. An 8-bit mono bitmap is
    masked by the path (pixels at least half covered keep their value, the others become 0); other
    types are cut to that rectangle only.
    */
    Bitmap Clip(const MPath& aPath, Rect& aRect) const;

    /** Writes the serialised form; 0, or the code of the failure (2 when memory ran out). */
    Result Write(OutputStream& aStream) const;
    /**
    Writes a 32-bit colour bitmap (first reduced to a palette when aPalettize is set) or a palette
    bitmap as PNG: 0 on success, KErrorUnimplemented for another type, KErrorPngWrite when the PNG library fails (a palette
    bitmap without a palette, for one), 2 when memory ran out. Never throws.
    */
    Result WritePng(OutputStream& aStream, bool aPalettize) const;

    protected:
    uint8_t* m_data = nullptr;
    std::shared_ptr<HalvorineCore::Palette> m_palette;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_rowBytes = 0;
    BitmapType m_type = K8BitMonoBitmap;
    };

/** A view that owns its pixel bytes. Copies share the palette. */
class Bitmap: public BitmapView
    {
    public:
    /** The empty bitmap: 8-bit mono, no pixels, no palette. */
    Bitmap() = default;
    /**
    A zeroed bitmap. Row bytes become the larger of aRowBytes and (width * bits + 7) / 8; a width
    or height below 0 counts as 0. Row bytes beyond the 32-bit range throw KErrorInvalidParameter.
    */
    Bitmap(BitmapType aType, int32_t aWidth, int32_t aHeight, int32_t aRowBytes, std::shared_ptr<HalvorineCore::Palette> aPalette);
    /** Copies the fields and the row bytes * height pixel bytes; the palette is shared. */
    explicit Bitmap(const BitmapView& aView);
    Bitmap(const Bitmap& aOther);
    /** Takes over the pixels; the source keeps its type and is left without pixels or size. */
    Bitmap(Bitmap&& aOther) noexcept;
    /**
    Decodes a PNG or JPEG image, told apart by its signature. Throws KErrorUnknownDataFormat for neither, KErrorPngRead or KErrorJpegRead when
    the PNG or JPEG data cannot be read, and KErrorUnimplemented for a kind of image the engine has no pixel type
    for. A PNG becomes an 8-bit coverage bitmap (grey), a 32-bit colour bitmap (colour, or grey
    with alpha) or a palette bitmap; a JPEG an 8-bit coverage bitmap (grey) or a 24-bit colour
    bitmap. An image of more than KMaxImagePixels pixels is refused (KErrorPngRead or KErrorJpegRead) before anything is
    allocated for it. A PNG cut short is refused; a JPEG cut short decodes, the missing part
    filled in, unless aCompleteness requires the whole image (then KErrorJpegRead).
    */
    explicit Bitmap(InputStream& aStream, ImageCompleteness aCompleteness = ImageCompleteness::KAcceptPartial);
    Bitmap& operator=(const BitmapView& aView);
    Bitmap& operator=(const Bitmap& aOther);
    Bitmap& operator=(Bitmap&& aOther) noexcept;
    ~Bitmap() = default;

    /**
    Reads the serialised form. On failure aError gets the code (KErrorCorrupt for short or inconsistent data:
    an unknown type, row bytes too few for the width, or counts beyond what the stream still
    holds; KErrorNoMemory when memory ran out) and the result is the empty bitmap. Never throws.
    */
    static Bitmap Read(Result& aError, InputStream& aStream);

    private:
    std::vector<uint8_t> m_bytes;
    };

} // namespace HalvorineCore
