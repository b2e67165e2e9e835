// The pixels of a colour bitmap as Java reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include <jni.h>

namespace HalvorineCore {
class BitmapView;
}

namespace HalvorineAndroidAPI {

/**
Copies whole 4-byte groups of the source into the destination, as far as both reach, reversing
the bytes of each: the engine's pixel bytes alpha, blue, green, red reach Java as red, green,
blue, alpha (an int 0xAABBGGRR on a little-endian machine).
*/
void CopyReversedPixels(uint8_t* aDestination, size_t aDestinationBytes, const uint8_t* aSource, size_t aSourceBytes);

/**
The bitmap's rows, whole with any bytes after the last pixel, into the Java primitive array of
elements of the size given, never past its end; nothing when the array's storage cannot be had.
*/
void CopyPixelsToJava(JNIEnv* aEnv, jarray aArray, size_t aElementSize, const HalvorineCore::BitmapView& aBitmap);

} // namespace HalvorineAndroidAPI
