/*
 * Reads, writes and transforms bitmaps. A serialised bitmap is a varint type, width, height and
 * row bytes, then the pixel bytes, then a palette count and that many 32-bit colours; ReadBitmap
 * checks the header before allocating, and Write emits the same layout. PNG and JPEG data are told
 * apart by their signatures and passed to their decoders. BitmapView describes pixels it does not
 * own and picks a per-type colour reader; Bitmap keeps its bytes in m_bytes with m_data pointing
 * into them, or null when there are none, and Copy, UnPalettize, Trim and Clip all build new
 * Bitmaps.
 */
#include "graphics/paint/bitmap.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "core/outcome.h"
#include "core/stream.h"
#include "graphics/paint/image_codecs.h"

namespace HalvorineCore {

namespace {

// Pixel bytes and palette entries are read in pieces of this size when the stream cannot tell how
// much it still holds, so that memory grows only with the data that has arrived.
constexpr uint64_t KReadPiece = 0x10000;
// Pixel bytes are copied in pieces that fit the 32-bit lengths of the stream interfaces.
constexpr uint64_t KCopyPiece = 0x40000000;

/** The least row bytes for the width, 0 for a width of 0 or less. */
int64_t MinimumRowBytes(BitmapType type, int64_t width) noexcept
    {
    // Bits are rounded up to whole bytes: a 1-bit row 10 pixels wide needs (10 + 7) / 8 = 2 bytes.
    return width > 0 ? (width * BitsPerPixel(type) + 7) / 8 : 0;
    }

// Earlier serialisations wrote a bitmap without pixels with this type.
constexpr uint64_t KLegacyEmptyType = 0;

bool IsKnownType(uint64_t type) noexcept
    {
    switch (type)
        {
        case KLegacyEmptyType:
        case K1BitMonoBitmap:
        case K8BitMonoBitmap:
        case K16BitMonoBitmap:
        case K16BitColorBitmap:
        case K24BitColorBitmap:
        case K32BitColorBitmap:
        case K8BitPaletteBitmap:
            return true;
        default:
            return false;
        }
    }

/** A varint field of the header; beyond the signed 32-bit range of the fields it is corrupt. */
int32_t ReadField(InputStream& stream)
    {
    const uint64_t value = stream.ReadUint();
    // Width, height and row bytes are held as int32_t, so larger values cannot be represented.
    if (value > uint64_t(INT32_MAX))
        throw Result(KErrorCorrupt);
    return int32_t(value);
    }

/** Appends count bytes from the stream; data that ends first is corrupt. */
void ReadPixelBytes(InputStream& stream, std::vector<uint8_t>& bytes, uint64_t count, bool lengthKnown)
    {
    if (lengthKnown)
        bytes.reserve(count);
    // With a known length the whole count is reserved up front and copied in the largest pieces;
    // piece never exceeds 0x40000000, so the cast to unsigned below keeps its value.
    const uint64_t pieceSize = lengthKnown ? KCopyPiece : KReadPiece;
    while (count)
        {
        const uint64_t piece = std::min(count, pieceSize);
        const size_t old = bytes.size();
        bytes.resize(old + piece);
        unsigned read = 0;
        stream.ReadBytes(bytes.data() + old, unsigned(piece), read);
        if (read != piece)
            throw Result(KErrorCorrupt);
        count -= piece;
        }
    }

/** The fields of a serialised bitmap, checked against one another and against the data. */
struct SerialisedBitmap
    {
    BitmapType type = K8BitMonoBitmap;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    std::vector<uint8_t> bytes;
    std::shared_ptr<Palette> palette;
    };

SerialisedBitmap ReadBitmap(InputStream& stream)
    {
    // The whole header is checked before anything is allocated for the pixels.
    SerialisedBitmap b;
    const uint64_t type = stream.ReadUint();
    if (!IsKnownType(type))
        throw Result(KErrorCorrupt);
    b.width = ReadField(stream);
    b.height = ReadField(stream);
    b.rowBytes = ReadField(stream);
    // The legacy type may carry only a height; it is dropped, and the type stays at the default
    // K8BitMonoBitmap.
    if (type == KLegacyEmptyType)
        {
        // Without a pixel format there can be no pixels: it reads as the empty bitmap.
        if (b.width || b.rowBytes)
            throw Result(KErrorCorrupt);
        b.height = 0;
        }
    else
        b.type = BitmapType(type);
    // Example: a 24-bit bitmap 5 pixels wide needs at least 15 row bytes.
    if (b.rowBytes < MinimumRowBytes(b.type, b.width))
        throw Result(KErrorCorrupt);

    // Both factors are at most INT32_MAX, so the product cannot overflow 64 bits.
    const uint64_t byteCount = uint64_t(b.rowBytes) * uint64_t(b.height);
    int64_t remaining = stream.KnownRemaining();
    // A negative remaining count means the stream cannot tell, and reading then proceeds in small
    // pieces.
    if (remaining >= 0 && byteCount > uint64_t(remaining))
        throw Result(KErrorCorrupt);
    ReadPixelBytes(stream, b.bytes, byteCount, remaining >= 0);

    const uint64_t paletteCount = stream.ReadUint();
    if (paletteCount)
        {
        remaining = stream.KnownRemaining();
        // Each palette entry takes at least four bytes, so a count above a quarter of what is left
        // cannot be satisfied.
        if (remaining >= 0 && paletteCount > uint64_t(remaining) / 4)
            throw Result(KErrorCorrupt);
        b.palette = std::make_shared<Palette>();
        // With an unknown length the reservation is capped and the vector grows only as entries
        // arrive.
        b.palette->reserve(size_t(remaining >= 0 ? paletteCount : std::min(paletteCount, KReadPiece)));
        for (uint64_t i = 0; i < paletteCount; i++)
            b.palette->push_back(stream.ReadUint32());
        }
    return b;
    }

/** A PNG or JPEG image, told apart by its first bytes. */
Bitmap ReadImage(InputStream& stream, ImageCompleteness completeness)
    {
    static const uint8_t KPngSignature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    static const uint8_t KJpegSignature[3] = { 0xFF, 0xD8, 0xFF };
    uint8_t head[8];
    // Peeking leaves the stream where it was, so each decoder reads its format from the signature
    // on.
    const unsigned read = PeekBytes(stream, head, sizeof head);
    if (read == sizeof head && std::equal(head, head + 8, KPngSignature))
        return ReadPngImage(stream);
    if (read >= 3 && std::equal(head, head + 3, KJpegSignature))
        return ReadJpegImage(stream, completeness);
    throw Result(KErrorUnknownDataFormat);
    }

/** The row of the pixel at y, wrapped into the view. */
inline const uint8_t* Row(const BitmapView& view, unsigned y) noexcept
    {
    // y wraps to the view's height, so the view repeats as a tile: with height 4, y = 9 reads row
    // 1. ColorFunction hands out the readers only when width and height are positive, so the
    // modulo never divides by zero.
    return view.Data() + uint64_t(y % unsigned(view.Height())) * uint64_t(view.RowBytes());
    }

inline unsigned Column(const BitmapView& view, unsigned x) noexcept
    {
    return x % unsigned(view.Width());
    }

Color NoColor(const BitmapView&, unsigned, unsigned) noexcept
    {
    return Color();
    }

Color Color1Bit(const BitmapView& view, unsigned x, unsigned y) noexcept
    {
    const unsigned column = Column(view, x);
    // The most significant bit is the leftmost pixel: column 10 reads byte 1 with mask 0x80 >> 2 =
    // 0x20.
    return Row(view, y)[column >> 3] & (0x80 >> (column & 7)) ? Color(0xFF000000) : Color();
    }

Color Color8Bit(const BitmapView& view, unsigned x, unsigned y) noexcept
    {
    // The grey byte goes into the top eight bits of the colour value.
    return Color(uint32_t(Row(view, y)[Column(view, x)]) << 24);
    }

Color Color16Bit(const BitmapView& view, unsigned x, unsigned y) noexcept
    {
    const uint8_t* p = Row(view, y) + 2 * Column(view, x);
    const uint32_t v = uint32_t(p[0]) << 8 | p[1];
    // The big-endian 16-bit grey is scaled to eight bits by multiplying by 65281 and shifting
    // right by 24: 0xFFFF gives 255 and 0x8000 gives 127.
    return Color((v * 65281) >> 24 << 24);
    }

Color Color16BitColor(const BitmapView& view, unsigned x, unsigned y) noexcept
    {
    const uint8_t* p = Row(view, y) + 2 * Column(view, x);
    // The pixel is a little-endian 5-6-5 word; each channel is widened by repeating its top bits,
    // so r = 31 gives 248 | 7 = 255.
    const uint32_t w = uint32_t(p[1]) << 8 | p[0];
    const uint32_t r = w >> 11;
    const uint32_t g = w >> 5 & 0x3F;
    const uint32_t b = w & 0x1F;
    return Color::FromRgba(uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2), 255);
    }

Color Color24Bit(const BitmapView& view, unsigned x, unsigned y) noexcept
    {
    const uint8_t* p = Row(view, y) + 3 * Column(view, x);
    // The bytes are stored blue, green, red.
    return Color::FromRgba(p[2], p[1], p[0], 255);
    }

Color Color32Bit(const BitmapView& view, unsigned x, unsigned y) noexcept
    {
    return Read32BitPixel(Row(view, y) + 4 * Column(view, x));
    }

Color ColorPalette(const BitmapView& view, unsigned x, unsigned y) noexcept
    {
    const Palette* palette = view.Palette().get();
    const uint8_t index = Row(view, y)[Column(view, x)];
    // An index beyond the palette, or a missing palette, reads as Color().
    return palette && index < palette->size() ? (*palette)[index] : Color();
    }

/** Bytes a pixel takes, or 1 for types of fewer than 8 bits a pixel. */
int BytesPerPixel(BitmapType type) noexcept
    {
    return std::max(BitsPerPixel(type) / 8, 1);
    }

} // namespace

unsigned PeekBytes(InputStream& aStream, uint8_t* aBuffer, unsigned aCount)
    {
    const int64_t start = aStream.Position();
    unsigned read = 0;
    try
        {
        aStream.ReadBytes(aBuffer, aCount, read);
        }
    catch (const Result& r)
        {
        // Running out of data only shortens the count returned; any other error propagates.
        if (r != Result(KErrorEndOfData))
            throw;
        }
    aStream.Seek(start);
    return read;
    }

BitmapView::BitmapView(BitmapType aType, int32_t aWidth, int32_t aHeight, int32_t aRowBytes, uint8_t* aData,
                       std::shared_ptr<HalvorineCore::Palette> aPalette) noexcept:
    m_data(aData),
    m_palette(std::move(aPalette)),
    m_width(aWidth),
    m_height(aHeight),
    m_rowBytes(aRowBytes),
    m_type(aType)
    {
    }

BitmapColorFunction BitmapView::ColorFunction() const noexcept
    {
    // An empty view, or one without data, gets a reader that returns Color() for every pixel.
    if (m_width <= 0 || m_height <= 0 || !m_data)
        return NoColor;
    switch (m_type)
        {
        case K1BitMonoBitmap:
            return Color1Bit;
        case K8BitMonoBitmap:
            return Color8Bit;
        case K16BitMonoBitmap:
            return Color16Bit;
        case K16BitColorBitmap:
            return Color16BitColor;
        case K24BitColorBitmap:
            return Color24Bit;
        case K32BitColorBitmap:
            return Color32Bit;
        case K8BitPaletteBitmap:
            return ColorPalette;
        default:
            return NoColor;
        }
    }

Bitmap BitmapView::Copy(int aBorder) const
    {
    if (aBorder <= 0)
        return Bitmap(*this);
    // Widening to 64 bits keeps 2 * aBorder from overflowing before the range check.
    const int64_t width = int64_t(std::max(m_width, 0)) + 2 * int64_t(aBorder);
    const int64_t height = int64_t(std::max(m_height, 0)) + 2 * int64_t(aBorder);
    if (width > INT32_MAX || height > INT32_MAX)
        throw Result(KErrorInvalidParameter);
    // The constructor raises m_rowBytes to the minimum for the new width and zero-fills the
    // pixels, so the border is zero bytes.
    Bitmap result(m_type, int32_t(width), int32_t(height), m_rowBytes, m_palette);
    const int bits = BitsPerPixel(m_type);
    // For sub-byte pixel types and views without data, the bitmap is returned with the larger size
    // and nothing copied in.
    if (bits < 8 || !m_data)
        return result;
    const int64_t pixelBytes = bits / 8;
    const size_t rowLength = size_t(int64_t(m_width) * pixelBytes);
    // Example: a 24-bit 10 x 5 view with border 2 gives 14 x 9, and source row y lands in row y +
    // 2 at byte offset 6.
    for (int32_t y = 0; y < m_height; y++)
        std::memcpy(result.Data() + (int64_t(aBorder) + y) * result.RowBytes() + aBorder * pixelBytes,
                    m_data + int64_t(y) * m_rowBytes, rowLength);
    return result;
    }

Bitmap BitmapView::UnPalettize() const
    {
    // Only an 8-bit view with a palette is expanded; anything else is copied unchanged.
    if (!m_palette || BitsPerPixel(m_type) != 8)
        return Bitmap(*this);
    // Row bytes of 0 are raised to the minimum, four bytes a pixel.
    Bitmap result(K32BitColorBitmap, m_width, m_height, 0, nullptr);
    const HalvorineCore::Palette& palette = *m_palette;
    for (int32_t y = 0; y < m_height; y++)
        {
        const uint8_t* in = m_data + int64_t(y) * m_rowBytes;
        uint8_t* out = result.Data() + int64_t(y) * result.RowBytes();
        for (int32_t x = 0; x < m_width; x++, out += 4)
            Write32BitPixel(out, in[x] < palette.size() ? palette[in[x]] : Color());
        }
    return result;
    }

Bitmap BitmapView::Trim(Rect& aKept, bool aLeft, bool aRight, bool aTop, bool aBottom) const
    {
    aKept = Rect();
    // The scan works on bytes, including row padding, and later rounds its byte columns out to
    // whole pixels.
    const int64_t rowBytes = std::max(m_rowBytes, 0);
    const int64_t height = std::max(m_height, 0);
    // The first and last rows, and the smallest and largest byte columns, holding a non-zero byte.
    int64_t firstRow = height, lastRow = -1, firstColumn = rowBytes, lastColumn = -1;
    for (int64_t y = 0; y < height && m_data; y++)
        {
        const uint8_t* row = m_data + y * rowBytes;
        int64_t first = 0;
        while (first < rowBytes && !row[first])
            first++;
        if (first == rowBytes)
            continue;
        int64_t last = rowBytes - 1;
        // This loop stops at a non-zero byte, since the forward scan has already found one.
        while (!row[last])
            last--;
        firstRow = std::min(firstRow, y);
        lastRow = y;
        firstColumn = std::min(firstColumn, first);
        lastColumn = std::max(lastColumn, last);
        }

    const int64_t b = BytesPerPixel(m_type);
    const int64_t bits = BitsPerPixel(m_type);
    // Example: for a 32-bit bitmap whose non-zero bytes span columns 5 ... 10, start is 4 and end
    // is 12, keeping pixels 1 and 2.
    const int64_t start = (aLeft ? firstColumn : 0) / b * b;
    // Rows whose length is not a whole number of pixels end where they end.
    const int64_t end = std::min(((aRight ? lastColumn + 1 : rowBytes) + b - 1) / b * b, rowBytes);
    const int64_t top = aTop ? firstRow : 0;
    const int64_t bottom = aBottom ? lastRow + 1 : height;
    // A row with no non-zero byte leaves firstRow = height and lastRow = -1, so a trim of top or
    // bottom on an all-zero bitmap returns the empty bitmap; bits of 0 means a type without
    // pixels.
    if (!bits || end <= start || bottom <= top)
        return Bitmap();
    // Bytes beyond the last pixel (row padding, or the spare bits of a sub-byte row) hold no
    // pixels of their own: the kept columns stay inside the bitmap.
    const int64_t left = start * 8 / bits;
    const int64_t right = std::min<int64_t>(end * 8 / bits, m_width);
    if (right <= left)
        return Bitmap();
    Bitmap result(m_type, int32_t(right - left), int32_t(bottom - top), int32_t(end - start), m_palette);
    for (int64_t y = top; y < bottom; y++)
        std::memcpy(result.Data() + (y - top) * result.RowBytes(), m_data + y * rowBytes + start, size_t(end - start));
    // aKept holds the kept pixels in source coordinates; it stays empty when nothing is returned.
    aKept = Rect(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
    return result;
    }

Bitmap BitmapView::Clip(Rect aRect) const
    {
    // The rectangle is first cut to the bitmap; a rectangle that covers all of it gives a plain
    // copy.
    aRect.Intersection(Rect(0, 0, m_width, m_height));
    if (aRect.IsEmpty())
        return Bitmap();
    if (aRect == Rect(0, 0, m_width, m_height))
        return Bitmap(*this);
    const int64_t bits = BitsPerPixel(m_type);
    // The start byte is rounded down and the end byte rounded up: 24-bit pixels 2 ... 5 cover
    // bytes 6 ... 15.
    const int64_t start = aRect.min.x * bits / 8;
    const int64_t end = (aRect.max.x * bits + 7) / 8;
    Bitmap result(m_type, int32_t(aRect.Width()), int32_t(aRect.Height()), int32_t(end - start), m_palette);
    if (end > start && m_data)
        for (int32_t y = 0; y < result.Height(); y++)
            std::memcpy(result.Data() + int64_t(y) * result.RowBytes(),
                        m_data + int64_t(aRect.min.y + y) * m_rowBytes + start, size_t(end - start));
    return result;
    }

Result BitmapView::Write(OutputStream& aStream) const
    {
    return Outcome([&]() -> Result
        {
        // Negative fields, or pixel bytes with no data to supply them, are rejected before
        // anything is written.
        if (m_width < 0 || m_height < 0 || m_rowBytes < 0 || (ByteCount() && !m_data))
            return Result(KErrorInvalidParameter);
        aStream.WriteUint(uint64_t(uint32_t(m_type)));
        aStream.WriteUint(uint64_t(m_width));
        aStream.WriteUint(uint64_t(m_height));
        aStream.WriteUint(uint64_t(m_rowBytes));
        const uint8_t* data = m_data;
        // Pixel bytes go out in pieces that fit the stream's 32-bit lengths.
        for (uint64_t left = ByteCount(); left; )
            {
            const uint64_t piece = std::min(left, KCopyPiece);
            aStream.Write(data, unsigned(piece));
            data += piece;
            left -= piece;
            }
        if (!m_palette)
            aStream.WriteUint(uint64_t(0));
        else
            {
            aStream.WriteUint(uint64_t(m_palette->size()));
            for (Color colour: *m_palette)
                aStream.WriteUint32(colour.Value());
            }
        return KErrorNone;
        });
    }

Bitmap::Bitmap(BitmapType aType, int32_t aWidth, int32_t aHeight, int32_t aRowBytes, std::shared_ptr<HalvorineCore::Palette> aPalette)
    {
    const int32_t width = std::max(aWidth, 0);
    const int32_t height = std::max(aHeight, 0);
    // Negative sizes become 0, and the row bytes are raised to the minimum for the width; resize
    // fills the new pixels with zero bytes.
    const int64_t rowBytes = std::max<int64_t>(aRowBytes, MinimumRowBytes(aType, width));
    if (rowBytes > INT32_MAX)
        throw Result(KErrorInvalidParameter);
    m_bytes.resize(size_t(uint64_t(rowBytes) * uint64_t(height)));
    // With no bytes, m_data is null rather than pointing into an empty vector.
    m_data = m_bytes.empty() ? nullptr : m_bytes.data();
    m_palette = std::move(aPalette);
    m_width = width;
    m_height = height;
    m_rowBytes = int32_t(rowBytes);
    m_type = aType;
    }

Bitmap::Bitmap(const BitmapView& aView)
    {
    *this = aView;
    }

Bitmap::Bitmap(const Bitmap& aOther):
    Bitmap(static_cast<const BitmapView&>(aOther))
    {
    }

Bitmap::Bitmap(Bitmap&& aOther) noexcept:
    BitmapView(aOther),
    m_bytes(std::move(aOther.m_bytes))
    {
    aOther.m_bytes.clear();
    aOther.m_data = nullptr;
    aOther.m_width = aOther.m_height = aOther.m_rowBytes = 0;
    }

Bitmap::Bitmap(InputStream& aStream, ImageCompleteness aCompleteness):
    Bitmap(ReadImage(aStream, aCompleteness))
    {
    }

Bitmap& Bitmap::operator=(const BitmapView& aView)
    {
    if (&aView == this)
        return *this;
    // Negative sizes break the invariant; they count as none.
    const int32_t width = std::max(aView.Width(), 0);
    const int32_t height = std::max(aView.Height(), 0);
    const int32_t rowBytes = std::max(aView.RowBytes(), 0);
    const size_t count = size_t(uint64_t(rowBytes) * uint64_t(height));
    const uint8_t* source = aView.Data();
    const std::less<const uint8_t*> before;
    // std::less gives a total order even for pointers into unrelated arrays, so this tells whether
    // the view points into this bitmap's own bytes.
    if (count && !before(source, m_bytes.data()) && before(source, m_bytes.data() + m_bytes.size()))
        {
        // A view into these very bytes: copy them out before they are resized.
        std::vector<uint8_t> bytes(source, source + count);
        m_bytes.swap(bytes);
        }
    else
        {
        m_bytes.resize(count);
        if (count)
            std::memcpy(m_bytes.data(), source, count);
        }
    m_data = m_bytes.empty() ? nullptr : m_bytes.data();
    // Sharing, not copying, the palette: both bitmaps then refer to the same palette object.
    m_palette = aView.Palette();
    m_width = width;
    m_height = height;
    m_rowBytes = rowBytes;
    m_type = aView.Type();
    return *this;
    }

Bitmap& Bitmap::operator=(const Bitmap& aOther)
    {
    return *this = static_cast<const BitmapView&>(aOther);
    }

Bitmap& Bitmap::operator=(Bitmap&& aOther) noexcept
    {
    if (&aOther == this)
        return *this;
    // The view fields, data pointer included, are taken over, and that pointer stays valid because
    // the moved vector keeps its buffer.
    BitmapView::operator=(aOther);
    m_bytes = std::move(aOther.m_bytes);
    aOther.m_bytes.clear();
    aOther.m_data = nullptr;
    aOther.m_width = aOther.m_height = aOther.m_rowBytes = 0;
    return *this;
    }

Bitmap Bitmap::Read(Result& aError, InputStream& aStream)
    {
    try
        {
        SerialisedBitmap b = ReadBitmap(aStream);
        Bitmap bitmap;
        // The bytes are moved in, and m_data is set from them only after the move, so it points
        // into this bitmap.
        bitmap.m_bytes = std::move(b.bytes);
        bitmap.m_data = bitmap.m_bytes.empty() ? nullptr : bitmap.m_bytes.data();
        bitmap.m_palette = std::move(b.palette);
        bitmap.m_width = b.width;
        bitmap.m_height = b.height;
        bitmap.m_rowBytes = b.rowBytes;
        bitmap.m_type = b.type;
        aError = Result(KErrorNone);
        return bitmap;
        }
    catch (...)
        {
        // On any failure aError holds the error and an empty bitmap is returned.
        const Result code = CurrentExceptionResult();
        // The end of the data inside a bitmap is short data.
        aError = code == Result(KErrorEndOfData) ? Result(KErrorCorrupt) : code;
        }
    return Bitmap();
    }

} // namespace HalvorineCore
