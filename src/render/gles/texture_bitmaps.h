// Bitmaps made ready on a tile worker for upload as textures: pixel bytes in the order red,
// green, blue, alpha, and the part of a raster that falls inside its tile.
#pragma once

#include "geometry/point.h"
#include "graphics/paint/bitmap.h"
#include "graphics/paint/color.h"

namespace HalvorineCore {

/** Half the width of a tile in tile-local units: the tile is -16384 ... 16384 on both axes. */
constexpr int32_t KTileLocalHalfWidth = 16384;

/** A raster's bounding box cut to its tile, and the pixels of its bitmap that cover the cut box. */
class TTextureCut
    {
    public:
    /** The box in tile-local units, cut to the tile. */
    Rect box;
    /** The bitmap's pixels inside the cut box, right and bottom exclusive. */
    Rect pixels;
    };

/**
Cuts a raster's bounding box (max not widened) to the tile and finds the bitmap pixels it keeps,
each edge rounded half away from zero; false when nothing is left, and for a box without area.
The first bitmap row lies along the box's smaller y.
*/
bool CutTextureToTile(const Rect& aBox, int32_t aWidth, int32_t aHeight, TTextureCut& aCut);

/**
A 32-bit colour bitmap (alpha, blue, green, red a pixel) turned in place into opaque red, green,
blue, alpha bytes. A transparent pixel takes the colour of its right neighbour when that one is
not transparent, else of the pixel below it (none in the last row), so that texture filtering at
the edge of an opaque area does not bring in black; a transparent pixel with neither stays as it is.
*/
void MakeOpaqueColorTexture(Bitmap& aBitmap);

/**
A pattern bitmap as a texture: palette bitmaps and any other kind of more or fewer than 8 bits a
pixel made 32-bit, every pixel that is not transparent
turned to red, green, blue, alpha, and every byte scaled by the alpha of aColor when it is below
255, so that the pattern is drawn with the colour's opacity.
*/
Bitmap PatternTexture(const BitmapView& aPattern, Color aColor);

} // namespace HalvorineCore
