// The PNG and JPEG decoders behind Bitmap(InputStream&); the libraries stay in their sources.
#pragma once

#include <cstdint>

#include "graphics/paint/bitmap.h"

namespace HalvorineCore {

class InputStream;

/**
Reads up to count bytes and seeks back to where the stream stood; returns how many it read, fewer
at the end of the data however the stream reports it.
*/
unsigned PeekBytes(InputStream& aStream, uint8_t* aBuffer, unsigned aCount);
/** Decodes a PNG image from the stream's position; throws KErrorPngRead for unreadable data, KErrorUnimplemented for an unsupported kind. */
Bitmap ReadPngImage(InputStream& aStream);
/**
Decodes a JPEG image from the stream's position; throws KErrorJpegRead for unreadable data (and,
when the whole image is required, for data that ends early), KErrorUnimplemented for an
unsupported kind.
*/
Bitmap ReadJpegImage(InputStream& aStream, ImageCompleteness aCompleteness);

} // namespace HalvorineCore
