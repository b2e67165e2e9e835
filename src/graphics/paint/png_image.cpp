// PNG reading and writing through libpng.
//
// libpng reports errors by longjmp back to the setjmp of the caller. A longjmp must not leave a
// C++ frame that has objects to destroy, so each stretch of libpng calls runs in a function of
// its own that holds only plain values, and the stream callbacks catch every exception and turn
// it into a libpng error before they return into the library.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "core/outcome.h"
#include "core/stream.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/image_codecs.h"

namespace HalvorineCore {

namespace {

// Deflate spends at least two bits on a run of 258 bytes, so no compressed byte stands for more
// than 1032 bytes of image data.
constexpr uint64_t KDeflateMaxRatio = 1032;
// Far more than the largest chunk kept (a palette of 768 bytes); chunks beyond it are not read.
constexpr png_alloc_size_t KChunkAllocationLimit = 0x10000;
constexpr png_uint_32 KChunkCacheLimit = 16;

/** The owner of libpng's read structures. */
class PNGReader
    {
    public:
    PNGReader()
        {
        // The version text must be the one these headers belong to, or libpng refuses to start.
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (m_png)
            m_info = png_create_info_struct(m_png);
        if (!m_png || !m_info)
            {
            png_destroy_read_struct(m_png ? &m_png : nullptr, nullptr, nullptr);
            throw Result(KErrorPngRead);
            }
        }
    ~PNGReader() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
    PNGReader(const PNGReader&) = delete;
    PNGReader& operator=(const PNGReader&) = delete;

    png_structp Png() const noexcept { return m_png; }
    png_infop Info() const noexcept { return m_info; }

    private:
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    };

void ReadFromStream(png_structp png, png_bytep data, size_t length)
    {
    auto* stream = static_cast<InputStream*>(png_get_io_ptr(png));
    bool complete = false;
    try
        {
        size_t done = 0;
        while (done < length)
            {
            const unsigned piece = unsigned(std::min<size_t>(length - done, 0x40000000));
            unsigned read = 0;
            stream->ReadBytes(data + done, piece, read);
            done += read;
            if (read < piece)
                break;
            }
        complete = done == length;
        }
    catch (...)
        {
        // The end of a memory stream, or a failing file: both leave the image short.
        }
    if (!complete)
        png_error(png, "error reading from stream");
    }

/** Reads and decodes the whole image; false when libpng reported an error. */
bool ReadWholeImage(png_structp png, png_infop info)
    {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_png(png, info, PNG_TRANSFORM_STRIP_16, nullptr);
    return true;
    }

/**
Refuses, before libpng allocates its rows, an image of more pixels than any reader makes, or whose
pixels could not fit in what the stream still holds even at deflate's greatest compression. The
header must open the stream: signature, then IHDR with width, height, bit depth and colour type.
Anything that does not look like that is left to libpng, which refuses it.
*/
void CheckImageSize(InputStream& stream)
    {
    uint8_t head[26];
    if (PeekBytes(stream, head, sizeof head) < sizeof head || std::memcmp(head + 12, "IHDR", 4) != 0)
        return;
    const auto word = [&](unsigned at) { return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3]; };
    if (uint64_t(word(16)) * word(20) > uint64_t(KMaxImagePixels))
        throw Result(KErrorPngRead);
    const int64_t remaining = stream.KnownRemaining();
    if (remaining < 0)
        return;
    static const unsigned KChannels[7] = { 1, 0, 3, 1, 2, 0, 4 };
    const unsigned colourType = head[25];
    if (colourType >= 7 || !KChannels[colourType])
        return;
    // At most 2^24 pixels of 4 channels of 255 bits: no overflow.
    const uint64_t bits = uint64_t(word(16)) * word(20) * KChannels[colourType] * head[24];
    if (bits / 8 / KDeflateMaxRatio > uint64_t(remaining))
        throw Result(KErrorPngRead);
    }

/**
Holds libpng to the image. The only chunks read besides the image data are the palette and its
transparency, a few hundred bytes at most; every other ancillary chunk (text, profiles, suggested
palettes, private chunks) is stepped over unread, so no length it claims is ever allocated, and
nothing inflated from one can grow beyond the limit.
*/
void LimitChunks(png_structp png)
    {
    static const png_byte KUnused[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0pCAL\0sCAL\0hIST\0";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, KUnused, int(sizeof KUnused / 5));
    png_set_chunk_malloc_max(png, KChunkAllocationLimit);
    png_set_chunk_cache_max(png, KChunkCacheLimit);
    png_set_user_limits(png, uint32_t(KMaxImagePixels), uint32_t(KMaxImagePixels));
    }

inline uint8_t Premultiply(uint32_t c, uint32_t a) noexcept
    {
    return uint8_t((c * a + 255) >> 8);
    }

/** The straight value of a premultiplied channel: c / (a / 255), its integer part, at most 255. */
inline uint8_t Unpremultiply(uint8_t c, uint8_t a) noexcept
    {
    if (a == 255)
        return c;
    if (a == 0)
        return 0;
    return uint8_t(std::min(double(c) / (double(a) / 255), 255.0));
    }

/** Grey samples of 1, 2 or 4 bits widened to 8, the largest value becoming 255. */
void WidenGrey(const uint8_t* in, uint8_t* out, uint32_t width, int depth)
    {
    const unsigned perByte = 8 / unsigned(depth);
    const unsigned mask = (1u << depth) - 1;
    const unsigned scale = 255 / mask;
    for (uint32_t x = 0; x < width; x++)
        {
        const unsigned shift = 8 - unsigned(depth) * (x % perByte + 1);
        out[x] = uint8_t((in[x / perByte] >> shift & mask) * scale);
        }
    }

Bitmap ConvertImage(png_structp png, png_infop info)
    {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
    if (width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX))
        throw Result(KErrorPngRead);
    const bool lowBitGrey = colourType == PNG_COLOR_TYPE_GRAY && (depth == 1 || depth == 2 || depth == 4);
    if (depth != 8 && depth != 16 && !lowBitGrey)
        throw Result(KErrorUnimplemented);
    png_bytepp rows = png_get_rows(png, info);

    switch (colourType)
        {
        case PNG_COLOR_TYPE_GRAY:
            {
            Bitmap b(K8BitMonoBitmap, int32_t(width), int32_t(height), 0, nullptr);
            for (uint32_t y = 0; y < height; y++)
                {
                uint8_t* out = b.Data() + int64_t(y) * b.RowBytes();
                if (lowBitGrey)
                    WidenGrey(rows[y], out, width, depth);
                else
                    std::memcpy(out, rows[y], width);
                }
            return b;
            }
        case PNG_COLOR_TYPE_PALETTE:
            {
            std::shared_ptr<Palette> palette;
            png_colorp entries = nullptr;
            int count = 0;
            if (png_get_PLTE(png, info, &entries, &count) && count > 0)
                {
                png_bytep alphas = nullptr;
                int alphaCount = 0;
                png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
                if (!alphas)
                    alphaCount = 0;
                palette = std::make_shared<Palette>();
                palette->reserve(size_t(count));
                for (int i = 0; i < count; i++)
                    {
                    Color c = Color::FromRgba(entries[i].red, entries[i].green, entries[i].blue, i < alphaCount ? alphas[i] : 255);
                    palette->push_back(c.PremultiplyAlpha());
                    }
                }
            Bitmap b(K8BitPaletteBitmap, int32_t(width), int32_t(height), 0, std::move(palette));
            for (uint32_t y = 0; y < height; y++)
                std::memcpy(b.Data() + int64_t(y) * b.RowBytes(), rows[y], width);
            return b;
            }
        case PNG_COLOR_TYPE_RGB:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
        case PNG_COLOR_TYPE_RGB_ALPHA:
            {
            Bitmap b(K32BitColorBitmap, int32_t(width), int32_t(height), 0, nullptr);
            for (uint32_t y = 0; y < height; y++)
                {
                const uint8_t* in = rows[y];
                uint8_t* out = b.Data() + int64_t(y) * b.RowBytes();
                for (uint32_t x = 0; x < width; x++, out += 4)
                    {
                    uint32_t r, g, bl, a;
                    if (colourType == PNG_COLOR_TYPE_RGB)
                        {
                        r = in[0], g = in[1], bl = in[2], a = 255;
                        in += 3;
                        }
                    else if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
                        {
                        r = g = bl = in[0], a = in[1];
                        in += 2;
                        }
                    else
                        {
                        r = in[0], g = in[1], bl = in[2], a = in[3];
                        in += 4;
                        }
                    if (a < 255)
                        r = Premultiply(r, a), g = Premultiply(g, a), bl = Premultiply(bl, a);
                    out[0] = uint8_t(a);
                    out[1] = uint8_t(bl);
                    out[2] = uint8_t(g);
                    out[3] = uint8_t(r);
                    }
                }
            return b;
            }
        default:
            throw Result(KErrorUnimplemented);
        }
    }

/** What libpng is given to write: the header's colour type, palette, transparency and rows. */
struct PngImage
    {
    int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasPalette = false;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    // Straight red, green, blue and alpha for colour output; palette output points into the bitmap.
    std::vector<uint8_t> samples;
    std::vector<png_bytep> rows;
    };

PngImage PrepareImage(const BitmapView& view)
    {
    PngImage image;
    image.width = uint32_t(std::max(view.Width(), 0));
    image.height = uint32_t(std::max(view.Height(), 0));
    image.rows.resize(image.height);
    if (view.Type() == K8BitPaletteBitmap)
        {
        image.colourType = PNG_COLOR_TYPE_PALETTE;
        if (view.Palette())
            {
            image.hasPalette = true;
            for (Color c: *view.Palette())
                {
                const uint8_t a = c.Alpha();
                image.palette.push_back(png_color { Unpremultiply(c.Red(), a), Unpremultiply(c.Green(), a), Unpremultiply(c.Blue(), a) });
                image.alphas.push_back(a);
                }
            }
        for (uint32_t y = 0; y < image.height; y++)
            image.rows[y] = view.Data() + int64_t(y) * view.RowBytes();
        return image;
        }

    image.samples.resize(size_t(image.width) * image.height * 4);
    for (uint32_t y = 0; y < image.height; y++)
        {
        const uint8_t* in = view.Data() + int64_t(y) * view.RowBytes();
        uint8_t* out = image.samples.data() + size_t(y) * image.width * 4;
        image.rows[y] = out;
        for (uint32_t x = 0; x < image.width; x++, in += 4, out += 4)
            {
            const uint8_t a = in[0];
            out[0] = Unpremultiply(in[3], a);
            out[1] = Unpremultiply(in[2], a);
            out[2] = Unpremultiply(in[1], a);
            out[3] = a;
            }
        }
    return image;
    }

/** The output stream and the code of an exception it threw. */
struct PngOutput
    {
    OutputStream* stream;
    Result failure;
    };

void WriteToStream(png_structp png, png_bytep data, size_t length)
    {
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    try
        {
        while (length)
            {
            const unsigned piece = unsigned(std::min<size_t>(length, 0x40000000));
            output->stream->Write(data, piece);
            data += piece;
            length -= piece;
            }
        }
    catch (...)
        {
        output->failure = CurrentExceptionResult();
        }
    if (output->failure)
        png_error(png, "error writing to stream");
    }

/** Writes the image; false when libpng reported an error. */
bool WriteWholeImage(png_structp png, png_infop info, PngImage& image, PngOutput& output)
    {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, image.width, image.height, 8, image.colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.hasPalette)
        {
        png_set_PLTE(png, info, image.palette.data(), int(image.palette.size()));
        png_set_tRNS(png, info, image.alphas.data(), int(image.alphas.size()), nullptr);
        }
    png_set_rows(png, info, image.rows.data());
    png_set_write_fn(png, &output, WriteToStream, nullptr);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
    }

Result WriteImage(PngImage& image, OutputStream& stream)
    {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    PngOutput output { &stream, Result(KErrorNone) };
    const bool written = info && WriteWholeImage(png, info, image, output);
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    if (written)
        return Result(KErrorNone);
    return output.failure ? output.failure : KErrorPngWrite;
    }

} // namespace

Bitmap ReadPngImage(InputStream& aStream)
    {
    CheckImageSize(aStream);
    PNGReader reader;
    LimitChunks(reader.Png());
    png_set_read_fn(reader.Png(), &aStream, ReadFromStream);
    if (!ReadWholeImage(reader.Png(), reader.Info()))
        throw Result(KErrorPngRead);
    return ConvertImage(reader.Png(), reader.Info());
    }

Result BitmapView::WritePng(OutputStream& aStream, bool aPalettize) const
    {
    if (m_type != K32BitColorBitmap && m_type != K8BitPaletteBitmap)
        return KErrorUnimplemented;
    return Outcome([&]() -> Result
        {
        if (aPalettize && m_type == K32BitColorBitmap)
            {
            const Bitmap palettized = Palettize();
            PngImage image = PrepareImage(palettized);
            return WriteImage(image, aStream);
            }
        PngImage image = PrepareImage(*this);
        return WriteImage(image, aStream);
        });
    }

} // namespace HalvorineCore
