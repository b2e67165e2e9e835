// PNG and JPEG reading against files written by an independent encoder (tools/make_image_fixtures.py,
// with the pixels it decoded), and PNG writing checked by that decoder and by pngcheck.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/stream.h"
#include "graphics/paint/bitmap.h"
#include "support/allocation_watch.h"
#include "support/run_tool.h"
#include "support/unknown_length_stream.h"

using namespace HalvorineCore;
using namespace HalvorineTest;

namespace {

const std::string KImages = std::string(HALVORINE_TEST_DATA) + "/images/";

std::vector<uint8_t> FileBytes(const std::string& path)
    {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

std::vector<uint8_t> Pixels(const BitmapView& view)
    {
    if (!view.ByteCount())
        return { };
    return std::vector<uint8_t>(view.Data(), view.Data() + view.ByteCount());
    }

/** The bitmap decoded from the bytes, or the code thrown. */
template<class Stream> Bitmap Decode(Stream& stream, uint32_t& code)
    {
    code = 0;
    try
        {
        return Bitmap(stream);
        }
    catch (const Result& r)
        {
        code = r;
        }
    return Bitmap();
    }

Bitmap DecodeBytes(const std::vector<uint8_t>& bytes, uint32_t& code)
    {
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    return Decode(in, code);
    }

struct Expected
    {
    std::string name;
    uint32_t code = 0;
    BitmapType type = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
    std::shared_ptr<Palette> palette;
    };

std::vector<Expected> ExpectedImages()
    {
    std::ifstream in(KImages + "expected.txt");
    std::vector<Expected> all;
    std::string line;
    while (std::getline(in, line))
        {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Expected e;
        fields >> e.name >> e.code;
        if (e.code == KErrorNone)
            {
            std::string pixels, palette;
            fields >> e.type >> e.width >> e.height >> pixels >> palette;
            e.pixels = FileBytes(KImages + pixels);
            if (palette != "-")
                {
                e.palette = std::make_shared<Palette>();
                std::istringstream words(palette);
                std::string word;
                while (std::getline(words, word, ','))
                    e.palette->push_back(Color(uint32_t(std::stoul(word, nullptr, 16))));
                }
            }
        all.push_back(e);
        }
    return all;
    }

void ExpectDecoded(const Bitmap& b, uint32_t code, const Expected& e, const char* how)
    {
    ASSERT_EQ(code, e.code) << e.name << " " << how;
    if (e.code)
        return;
    EXPECT_EQ(b.Type(), e.type) << e.name;
    EXPECT_EQ(b.Width(), e.width) << e.name;
    EXPECT_EQ(b.Height(), e.height) << e.name;
    EXPECT_EQ(b.RowBytes(), e.width * std::max(BitsPerPixel(e.type) / 8, 1)) << e.name;
    EXPECT_EQ(Pixels(b), e.pixels) << e.name << " " << how;
    ASSERT_EQ(bool(b.Palette()), bool(e.palette)) << e.name;
    if (e.palette)
        {
        EXPECT_EQ(*b.Palette(), *e.palette) << e.name;
        }
    }

/** What Pillow decodes from a PNG: its mode, size and RGBA samples in hexadecimal. */
std::string PillowDecode(const std::vector<uint8_t>& png)
    {
    const TemporaryFile file(std::string(png.begin(), png.end()));
    const TemporaryFile script(
        "import sys\n"
        "from PIL import Image\n"
        "image = Image.open(sys.argv[1])\n"
        "image.load()\n"
        "print(image.mode, image.size[0], image.size[1], image.convert('RGBA').tobytes().hex())\n");
    int status = -1;
    std::string output = RunCommand("/usr/bin/python3 " + script.Path() + " " + file.Path() + " 2>&1", &status);
    EXPECT_EQ(status, 0) << output;
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
    }

/** pngcheck finds the PNG valid. */
void ExpectPngCheckPasses(const std::vector<uint8_t>& png)
    {
    const TemporaryFile file(std::string(png.begin(), png.end()));
    int status = -1;
    const std::string report = RunCommand("pngcheck -v " + file.Path() + " 2>&1", &status);
    EXPECT_EQ(status, 0) << report;
    }

std::vector<uint8_t> WrittenPng(const BitmapView& view, bool palettize, Result want = Result(KErrorNone))
    {
    MemoryOutputStream out;
    EXPECT_EQ(view.WritePng(out, palettize), want);
    return out.Data();
    }

/** The length field of the first chunk of the kind, or -1. */
int64_t ChunkLength(const std::vector<uint8_t>& png, const char* kind)
    {
    const std::string bytes(png.begin(), png.end());
    const size_t at = bytes.find(kind);
    if (at == std::string::npos || at < 4)
        return -1;
    return int64_t(png[at - 4]) << 24 | int64_t(png[at - 3]) << 16 | int64_t(png[at - 2]) << 8 | png[at - 1];
    }

/** A PNG chunk: its length (the data's unless claimed), kind, data and CRC. */
std::vector<uint8_t> PngChunk(const char* kind, const std::vector<uint8_t>& data, uint32_t claimed = 0)
    {
    const uint32_t length = claimed ? claimed : uint32_t(data.size());
    std::vector<uint8_t> chunk = { uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length) };
    chunk.insert(chunk.end(), kind, kind + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uLong crc = crc32(0, chunk.data() + 4, uInt(chunk.size() - 4));
    for (unsigned i = 0; i < 4; i++)
        chunk.push_back(uint8_t(crc >> (24 - 8 * i)));
    return chunk;
    }

/** The signature and the header of a one-pixel 8-bit RGB image. */
std::vector<uint8_t> OnePixelPngHead()
    {
    std::vector<uint8_t> png = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    const std::vector<uint8_t> ihdr = PngChunk("IHDR", { 0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0 });
    png.insert(png.end(), ihdr.begin(), ihdr.end());
    return png;
    }

/** A memory stream that counts how often it is asked for data. */
class CountingStream: public MemoryInputStream
    {
    public:
    using MemoryInputStream::MemoryInputStream;
    void StreamRead(const uint8_t*& data, unsigned& length) override
        {
        m_reads++;
        MemoryInputStream::StreamRead(data, length);
        }
    unsigned Reads() const { return m_reads; }

    private:
    unsigned m_reads = 0;
    };

class ThrowingOutputStream: public OutputStream
    {
    public:
    void Write(const uint8_t*, unsigned) override { throw Result(SystemResult(ENOSPC)); }
    };

} // namespace

TEST(ImageTest, DecodesEveryFixtureAsTheIndependentDecoderDoes)
    {
    const std::vector<Expected> all = ExpectedImages();
    ASSERT_GE(all.size(), 24u);
    for (const Expected& e: all)
        {
        const std::vector<uint8_t> bytes = FileBytes(KImages + e.name);
        uint32_t code = 0;
        const Bitmap fromMemory = DecodeBytes(bytes, code);
        ExpectDecoded(fromMemory, code, e, "from memory");
        // The same through small chunks of a stream that cannot tell its length.
        UnknownLengthStream chunks(bytes, 7);
        const Bitmap fromChunks = Decode(chunks, code);
        ExpectDecoded(fromChunks, code, e, "in chunks");
        }
    }

TEST(ImageTest, TellsTheFormatsApartBySignature)
    {
    struct Case { const char* what; std::vector<uint8_t> bytes; uint32_t code; };
    const Case cases[] =
        {
        { "nothing", { }, KErrorUnknownDataFormat },
        { "two bytes of a JPEG signature", { 0xFF, 0xD8 }, KErrorUnknownDataFormat },
        { "seven bytes of a PNG signature", { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A }, KErrorUnknownDataFormat },
        { "GIF", { 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0 }, KErrorUnknownDataFormat },
        { "a PNG signature alone", { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A }, KErrorPngRead },
        { "a JPEG signature and garbage", { 0xFF, 0xD8, 0xFF, 0x12, 0x34, 0x56, 0x78 }, KErrorJpegRead },
        };
    for (const Case& c: cases)
        {
        uint32_t code = 0;
        DecodeBytes(c.bytes, code);
        EXPECT_EQ(code, c.code) << c.what;
        }

    // A refused stream is left where it was; an image is read from where the stream stands.
    std::vector<uint8_t> bytes = { 'x', 'y', 'z' };
    const std::vector<uint8_t> png = FileBytes(KImages + "rgb.png");
    bytes.insert(bytes.end(), png.begin(), png.end());
    MemoryInputStream in(bytes.data(), int64_t(bytes.size()));
    uint32_t code = 0;
    Decode(in, code);
    EXPECT_EQ(code, KErrorUnknownDataFormat);
    EXPECT_EQ(in.Position(), 0);
    in.Seek(3);
    const Bitmap b = Decode(in, code);
    EXPECT_EQ(code, KErrorNone);
    EXPECT_EQ(b.Width(), 17);
    }

TEST(ImageTest, AJpegCutShortIsNotReadPastItsEndAgain)
    {
    // Found by fuzzing: an APP0 marker that skips 65,533 bytes of a file that ends at once. The
    // rest reads as end-of-image markers, and the stream, once it has ended, is not asked again.
    const std::vector<uint8_t> bytes = { 0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF, 0x00, 0x01, 0x02 };
    CountingStream in(bytes.data(), int64_t(bytes.size()));
    uint32_t code = 0;
    Decode(in, code);
    EXPECT_EQ(code, KErrorJpegRead);
    EXPECT_LE(in.Reads(), 3u);
    }

TEST(ImageTest, AJpegFrameOfTooManyPixelsIsRefusedBeforeDecoding)
    {
    // rgb.jpg with its frame header asking for more pixels than any image reader makes: 60000
    // by 60000 (3.6 billion), and 4097 by 4096, just past the limit. The file holds the scan data
    // of 24 by 16 pixels; the rest would be filled in.
    const std::vector<uint8_t> jpeg = FileBytes(KImages + "rgb.jpg");
    const std::string bytes(jpeg.begin(), jpeg.end());
    const size_t frame = bytes.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    for (const auto& [width, height]: { std::pair { 60000, 60000 }, std::pair { 4097, 4096 } })
        {
        std::vector<uint8_t> big = jpeg;
        big[frame + 5] = uint8_t(height >> 8), big[frame + 6] = uint8_t(height);
        big[frame + 7] = uint8_t(width >> 8), big[frame + 8] = uint8_t(width);
        for (ImageCompleteness completeness: { ImageCompleteness::KAcceptPartial, ImageCompleteness::KRequireWhole })
            {
            uint32_t code = 0;
            const size_t largest = LargestAllocationOf([&]
                {
                MemoryInputStream in(big.data(), int64_t(big.size()));
                try
                    {
                    Bitmap b(in, completeness);
                    }
                catch (const Result& r)
                    {
                    code = r;
                    }
                });
            EXPECT_EQ(code, KErrorJpegRead) << width;
            EXPECT_LT(largest, size_t(1) << 20) << width;
            }
        }
    }

TEST(ImageTest, AJpegCutShortIsRefusedWhenTheWholeImageIsRequired)
    {
    const auto decode = [](const std::string& name, ImageCompleteness completeness, uint32_t& code)
        {
        const std::vector<uint8_t> bytes = FileBytes(KImages + name);
        code = 0;
        for (unsigned chunk: { 0u, 7u })
            {
            std::unique_ptr<InputStream> in;
            if (chunk)
                in = std::make_unique<UnknownLengthStream>(bytes, chunk);
            else
                in = std::make_unique<MemoryInputStream>(bytes.data(), int64_t(bytes.size()));
            uint32_t thisCode = 0;
            Bitmap b;
            try
                {
                b = Bitmap(*in, completeness);
                }
            catch (const Result& r)
                {
                thisCode = r;
                }
            if (chunk)
                {
                EXPECT_EQ(thisCode, code) << name;
                }
            code = thisCode;
            if (!thisCode)
                return Pixels(b);
            }
        return std::vector<uint8_t>();
        };
    uint32_t code = 0;
    EXPECT_EQ(decode("rgb.jpg", ImageCompleteness::KRequireWhole, code), FileBytes(KImages + "rgb_jpg.pixels"));
    EXPECT_EQ(code, KErrorNone);
    EXPECT_EQ(decode("rgb_progressive.jpg", ImageCompleteness::KRequireWhole, code), FileBytes(KImages + "rgb_progressive_jpg.pixels"));
    EXPECT_EQ(code, KErrorNone);
    EXPECT_EQ(decode("truncated.jpg", ImageCompleteness::KAcceptPartial, code), FileBytes(KImages + "truncated_jpg.pixels"));
    EXPECT_EQ(code, KErrorNone);
    decode("truncated.jpg", ImageCompleteness::KRequireWhole, code);
    EXPECT_EQ(code, KErrorJpegRead);

    // A progressive image cut after its first scan: complete in size, coarse in detail.
    std::vector<uint8_t> progressive = FileBytes(KImages + "rgb_progressive.jpg");
    const std::string text(progressive.begin(), progressive.end());
    const size_t second = text.find("\xFF\xDA", text.find("\xFF\xDA") + 2);
    ASSERT_NE(second, std::string::npos);
    progressive.resize(second);
    for (ImageCompleteness completeness: { ImageCompleteness::KAcceptPartial, ImageCompleteness::KRequireWhole })
        {
        MemoryInputStream in(progressive.data(), int64_t(progressive.size()));
        uint32_t cutCode = 0;
        try
            {
            Bitmap b(in, completeness);
            }
        catch (const Result& r)
            {
            cutCode = r;
            }
        EXPECT_EQ(cutCode, completeness == ImageCompleteness::KRequireWhole ? uint32_t(KErrorJpegRead) : uint32_t(KErrorNone));
        }
    }

TEST(ImageTest, RefusesAPngTooBigForItsDataBeforeAllocatingIt)
    {
    // rgb.png claiming a million by a million pixels: its hundred bytes cannot hold them. (Of a
    // stream that cannot tell its length, only libpng's own limits on the size are asked.)
    std::vector<uint8_t> png = FileBytes(KImages + "rgb.png");
    for (unsigned at: { 16u, 20u })
        {
        png[at] = 0x00;
        png[at + 1] = 0x0F;
        png[at + 2] = 0x42;
        png[at + 3] = 0x40;
        }
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (unsigned i = 0; i < 4; i++)
        png[29 + i] = uint8_t(crc >> (24 - 8 * i));
    uint32_t code = 0;
    DecodeBytes(png, code);
    EXPECT_EQ(code, KErrorPngRead);

    // Of any stream, an image of more pixels than any reader makes is refused before its rows are
    // made: 2^20 by 17.
    png = OnePixelPngHead();
    png[16 + 1] = 0x10, png[16 + 3] = 0;
    png[20 + 3] = 17;
    const uLong headerCrc = crc32(0, png.data() + 12, 17);
    for (unsigned i = 0; i < 4; i++)
        png[29 + i] = uint8_t(headerCrc >> (24 - 8 * i));
    png.resize(png.size() + 100, 0);
    UnknownLengthStream chunks(png, 7);
    EXPECT_LT(LargestAllocationOf([&] { Decode(chunks, code); }), size_t(1) << 20);
    EXPECT_EQ(code, KErrorPngRead);
    }

TEST(ImageTest, ChunksCannotMakeTheReaderAllocateMoreThanTheImageNeeds)
    {
    // Fifty bytes: a one-pixel image, then a chunk claiming 2 GB of which nine bytes follow. The
    // reader must fail on the short data, not make room for what the chunk claims.
    for (const char* kind: { "tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "prVt" })
        {
        std::vector<uint8_t> png = OnePixelPngHead();
        const std::vector<uint8_t> chunk = PngChunk(kind, { 'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x' }, 0x7FFFFFFF);
        png.insert(png.end(), chunk.begin(), chunk.end() - 4);
        ASSERT_EQ(png.size(), 50u);
        uint32_t code = 0;
        EXPECT_LT(LargestAllocationOf([&] { DecodeBytes(png, code); }), size_t(1) << 20) << kind;
        EXPECT_EQ(code, KErrorPngRead) << kind;
        UnknownLengthStream chunks(png, 7);
        EXPECT_LT(LargestAllocationOf([&] { Decode(chunks, code); }), size_t(1) << 20) << kind;
        EXPECT_EQ(code, KErrorPngRead) << kind;
        }

    // A compressed comment that inflates to 7 MB, in 7 kB: the comment is dropped, the pixel read.
    const std::vector<uint8_t> text(7000000, 'x');
    std::vector<uint8_t> deflated(compressBound(uLong(text.size())));
    uLongf deflatedLength = uLongf(deflated.size());
    ASSERT_EQ(compress2(deflated.data(), &deflatedLength, text.data(), uLong(text.size()), 9), Z_OK);
    std::vector<uint8_t> ztxt = { 'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0 };
    ztxt.insert(ztxt.end(), deflated.begin(), deflated.begin() + long(deflatedLength));
    const uint8_t pixel[] = { 0, 10, 20, 30 };
    std::vector<uint8_t> idat(compressBound(sizeof pixel));
    uLongf idatLength = uLongf(idat.size());
    ASSERT_EQ(compress(idat.data(), &idatLength, pixel, sizeof pixel), Z_OK);
    idat.resize(idatLength);
    std::vector<uint8_t> png = OnePixelPngHead();
    for (const std::vector<uint8_t>& chunk: { PngChunk("zTXt", ztxt), PngChunk("IDAT", idat), PngChunk("IEND", { }) })
        png.insert(png.end(), chunk.begin(), chunk.end());
    uint32_t code = 0;
    Bitmap b;
    EXPECT_LT(LargestAllocationOf([&] { b = DecodeBytes(png, code); }), size_t(1) << 20);
    EXPECT_EQ(code, KErrorNone);
    EXPECT_EQ(Pixels(b), (std::vector<uint8_t> { 255, 30, 20, 10 }));
    }

TEST(ImageTest, WritesColourAsStraightRgba)
    {
    Bitmap b(K32BitColorBitmap, 3, 1, 0, nullptr);
    const uint8_t pixels[] = { 128, 25, 50, 100, 255, 1, 2, 3, 0, 9, 9, 9 };
    std::copy(std::begin(pixels), std::end(pixels), b.Data());
    const std::vector<uint8_t> png = WrittenPng(b, false);
    EXPECT_EQ(png[25], 6);      // colour type RGBA
    // 100 / (128 / 255) = 199.2, and so on; transparent pixels lose their colour.
    EXPECT_EQ(PillowDecode(png), "RGBA 3 1 c76331800302" "01ff00000000");
    ExpectPngCheckPasses(png);

    // Read back, the samples are premultiplied again.
    uint32_t code = 0;
    const Bitmap back = DecodeBytes(png, code);
    EXPECT_EQ(code, KErrorNone);
    EXPECT_EQ(Pixels(back), (std::vector<uint8_t> { 128, 25, 50, 100, 255, 1, 2, 3, 0, 0, 0, 0 }));
    }

TEST(ImageTest, WritesAPaletteWithItsTransparency)
    {
    Bitmap b(K32BitColorBitmap, 4, 2, 0, nullptr);
    const Color colours[] = { 0xFF0000FF, 0x80004000, 0xFF0000FF, 0, 0xFFFF0000, 0x80004000, 0, 0xFF0000FF };
    for (unsigned i = 0; i < 8; i++)
        Write32BitPixel(b.Data() + 4 * i, colours[i]);
    const std::vector<uint8_t> png = WrittenPng(b, true);
    EXPECT_EQ(png[25], 3);      // colour type palette
    EXPECT_EQ(ChunkLength(png, "PLTE"), 12);
    EXPECT_EQ(ChunkLength(png, "tRNS"), 4);
    EXPECT_EQ(PillowDecode(png), "P 4 2 ff0000ff007f0080ff0000ff00000000" "0000ffff007f008000000000ff0000ff");
    ExpectPngCheckPasses(png);

    // A palette bitmap is written with its own palette, asked or not; our reader gives it back.
    uint32_t code = 0;
    const Bitmap indexed = DecodeBytes(png, code);
    ASSERT_EQ(code, KErrorNone);
    EXPECT_EQ(indexed.Type(), K8BitPaletteBitmap);
    EXPECT_EQ(*indexed.Palette(), (Palette { 0, 0xFF0000FF, 0x80004000, 0xFFFF0000 }));
    for (bool palettize: { false, true })
        {
        const Bitmap again = DecodeBytes(WrittenPng(indexed, palettize), code);
        EXPECT_EQ(code, KErrorNone);
        EXPECT_EQ(Pixels(again), Pixels(indexed));
        EXPECT_EQ(*again.Palette(), *indexed.Palette());
        }
    }

TEST(ImageTest, WritingFailsWithTheRightCodes)
    {
    // Only colour and palette bitmaps are written; nothing is written otherwise.
    for (BitmapType type: { K8BitMonoBitmap, K1BitMonoBitmap, K24BitColorBitmap })
        {
        const Bitmap b(type, 2, 2, 0, nullptr);
        EXPECT_TRUE(WrittenPng(b, false, Result(KErrorUnimplemented)).empty()) << type;
        EXPECT_TRUE(WrittenPng(b, true, Result(KErrorUnimplemented)).empty()) << type;
        }
    // libpng refuses a palette bitmap without a palette, a palette of more than 256 entries and
    // an image without pixels.
    WrittenPng(Bitmap(K8BitPaletteBitmap, 2, 2, 0, nullptr), false, Result(KErrorPngWrite));
    WrittenPng(Bitmap(K8BitPaletteBitmap, 2, 2, 0, std::make_shared<Palette>()), false, Result(KErrorPngWrite));
    WrittenPng(Bitmap(K8BitPaletteBitmap, 2, 2, 0, std::make_shared<Palette>(Palette(257, Color(0xFF000000)))), false, Result(KErrorPngWrite));
    WrittenPng(Bitmap(K32BitColorBitmap, 0, 5, 0, nullptr), false, Result(KErrorPngWrite));
    // A failing stream gives its own code.
    ThrowingOutputStream failing;
    EXPECT_EQ(Bitmap(K32BitColorBitmap, 2, 2, 0, nullptr).WritePng(failing, false), Result(SystemResult(ENOSPC)));
    }

TEST(ImageTest, ManyColoursPalettizedStayCloseToTheirColours)
    {
    Bitmap b(K32BitColorBitmap, 64, 64, 0, nullptr);
    for (int32_t y = 0; y < 64; y++)
        for (int32_t x = 0; x < 64; x++)
            Write32BitPixel(b.Data() + y * b.RowBytes() + 4 * x, Color::FromRgba(uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2), 255));
    const std::vector<uint8_t> png = WrittenPng(b, true);
    EXPECT_EQ(png[25], 3);
    ExpectPngCheckPasses(png);
    std::istringstream decoded(PillowDecode(png));
    std::string mode, hex;
    int width = 0, height = 0;
    decoded >> mode >> width >> height >> hex;
    ASSERT_EQ(hex.size(), size_t(64 * 64 * 8));
    for (int i = 0; i < 64 * 64; i++)
        {
        const int x = i % 64, y = i / 64;
        const int want[4] = { x * 4, y * 4, (x + y) * 2, 255 };
        for (int c = 0; c < 4; c++)
            {
            const int got = std::stoi(hex.substr(size_t(8 * i + 2 * c), 2), nullptr, 16);
            EXPECT_LE(std::abs(got - want[c]), 40) << x << " " << y << " " << c;
            }
        }
    }
