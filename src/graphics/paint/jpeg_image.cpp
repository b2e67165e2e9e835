// JPEG reading through libjpeg.
//
// libjpeg's standard error exit ends the process; ours jumps back (longjmp) into the reader, which
// then throws. As with PNG, every stretch of libjpeg calls runs in a function that holds only
// plain values, and the source callbacks catch every exception before they return into the
// library, so no jump ever leaves a C++ frame that has objects to destroy.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "core/stream.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/image_codecs.h"

namespace HalvorineCore {

namespace {

/**
The standard error manager, its error exit replaced by a jump to the buffer after it, and its
messages kept from the standard error stream. Warnings are counted, except that data running out
before the image is complete is an error when the whole image is required.
*/
struct JpegErrorManager
    {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool wholeImageRequired;
    };

[[noreturn]] void JumpBack(j_common_ptr info)
    {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
    }

void OnMessage(j_common_ptr info, int level)
    {
    if (level >= 0)
        return;
    auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
    // Past missing scan data libjpeg goes on, filling the rest of the image in grey.
    const int code = error->manager.msg_code;
    if (error->wholeImageRequired && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        JumpBack(info);
    error->manager.num_warnings++;
    }

void Silent(j_common_ptr) { }

/**
A source over the engine's input stream, handing libjpeg the stream's own chunks without copying.
When the data runs out after the image has begun, an end-of-image marker stands in for the rest,
so a file cut short still decodes (with the warning libjpeg's own sources give).
*/
struct JpegStreamSource
    {
    jpeg_source_mgr manager;
    InputStream* stream;
    bool startOfFile;
    // Once the stream has run out it is not asked again: skipping past the end of a cut file
    // meets the substitute marker again and again.
    bool ended;
    JOCTET endOfImage[2];

    static void DoNothing(j_decompress_ptr) { }

    static boolean Fill(j_decompress_ptr info)
        {
        auto* source = reinterpret_cast<JpegStreamSource*>(info->src);
        const uint8_t* data = nullptr;
        unsigned length = 0;
        bool failed = false;
        try
            {
            if (!source->ended)
                source->stream->Read(data, length);
            }
        catch (const Result& r)
            {
            // A memory stream reports its end by failing with KErrorEndOfData; a file stream by an empty chunk.
            failed = r != Result(KErrorEndOfData);
            length = 0;
            }
        catch (...)
            {
            failed = true;
            }
        if (failed)
            ERREXIT(info, JERR_FILE_READ);
        if (!length)
            {
            if (source->startOfFile)
                ERREXIT(info, JERR_INPUT_EMPTY);
            if (!source->ended)
                WARNMS(info, JWRN_JPEG_EOF);
            source->ended = true;
            source->endOfImage[0] = 0xFF;
            source->endOfImage[1] = JPEG_EOI;
            data = source->endOfImage;
            length = 2;
            }
        source->manager.next_input_byte = data;
        source->manager.bytes_in_buffer = length;
        source->startOfFile = false;
        return TRUE;
        }

    static void Skip(j_decompress_ptr info, long count)
        {
        if (count <= 0)
            return;
        jpeg_source_mgr* manager = info->src;
        while (size_t(count) > manager->bytes_in_buffer)
            {
            count -= long(manager->bytes_in_buffer);
            Fill(info);
            }
        manager->next_input_byte += count;
        manager->bytes_in_buffer -= size_t(count);
        }
    };

/** The decompression object with its error manager and source; plain C structures only. */
struct JpegDecoder
    {
    jpeg_decompress_struct info;
    JpegErrorManager error;
    JpegStreamSource source;
    };

/** Destroys the decompression object however the reading ends. */
class DecoderGuard
    {
    public:
    explicit DecoderGuard(JpegDecoder& decoder) noexcept: m_decoder(decoder) { }
    ~DecoderGuard() { jpeg_destroy_decompress(&m_decoder.info); }
    DecoderGuard(const DecoderGuard&) = delete;
    DecoderGuard& operator=(const DecoderGuard&) = delete;

    private:
    JpegDecoder& m_decoder;
    };

/** Creates the decompression object, reads the header and starts decompressing; false on a libjpeg error. */
bool Start(JpegDecoder& d, InputStream& stream)
    {
    if (setjmp(d.error.jump))
        return false;
    jpeg_create_decompress(&d.info);
    d.source.manager.init_source = JpegStreamSource::DoNothing;
    d.source.manager.fill_input_buffer = JpegStreamSource::Fill;
    d.source.manager.skip_input_data = JpegStreamSource::Skip;
    d.source.manager.resync_to_restart = jpeg_resync_to_restart;
    d.source.manager.term_source = JpegStreamSource::DoNothing;
    d.source.manager.next_input_byte = nullptr;
    d.source.manager.bytes_in_buffer = 0;
    d.source.stream = &stream;
    d.source.startOfFile = true;
    d.source.ended = false;
    d.info.src = &d.source.manager;
    jpeg_read_header(&d.info, TRUE);
    // The frame header alone gives the size: a few bytes can ask for gigabytes.
    if (uint64_t(d.info.image_width) * d.info.image_height > uint64_t(KMaxImagePixels))
        ERREXIT1(&d.info, JERR_IMAGE_TOO_BIG, unsigned(KMaxImagePixels));
    jpeg_start_decompress(&d.info);
    return true;
    }

/** Decodes every line into the bitmap's rows, blue, green, red for colour; false on a libjpeg error. */
bool DecodeLines(JpegDecoder& d, uint8_t* pixels, int64_t rowBytes)
    {
    if (setjmp(d.error.jump))
        return false;
    const JDIMENSION width = d.info.output_width;
    const int components = d.info.output_components;
    JSAMPARRAY line = (*d.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d.info), JPOOL_IMAGE,
                                                  width * JDIMENSION(components), 1);
    while (d.info.output_scanline < d.info.output_height)
        {
        uint8_t* out = pixels + int64_t(d.info.output_scanline) * rowBytes;
        if (jpeg_read_scanlines(&d.info, line, 1) != 1)
            return false;
        const JSAMPLE* in = line[0];
        if (components == 1)
            std::memcpy(out, in, width);
        else
            for (JDIMENSION x = 0; x < width; x++, in += 3, out += 3)
                {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                }
        }
    jpeg_finish_decompress(&d.info);
    return true;
    }

} // namespace

Bitmap ReadJpegImage(InputStream& aStream, ImageCompleteness aCompleteness)
    {
    JpegDecoder d;
    std::memset(&d, 0, sizeof d);
    d.info.err = jpeg_std_error(&d.error.manager);
    d.error.manager.error_exit = JumpBack;
    d.error.manager.emit_message = OnMessage;
    d.error.manager.output_message = Silent;
    d.error.wholeImageRequired = aCompleteness == ImageCompleteness::KRequireWhole;
    const DecoderGuard guard(d);
    if (!Start(d, aStream))
        throw Result(KErrorJpegRead);
    const int components = d.info.output_components;
    if (components != 1 && components != 3)
        throw Result(KErrorUnimplemented);
    if (d.info.output_width > uint32_t(INT32_MAX) || d.info.output_height > uint32_t(INT32_MAX))
        throw Result(KErrorJpegRead);
    Bitmap bitmap(components == 1 ? K8BitMonoBitmap : K24BitColorBitmap, int32_t(d.info.output_width),
                  int32_t(d.info.output_height), 0, nullptr);
    if (!DecodeLines(d, bitmap.Data(), bitmap.RowBytes()))
        throw Result(KErrorJpegRead);
    return bitmap;
    }

} // namespace HalvorineCore
