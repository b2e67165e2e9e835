// The texture atlas of a label set: every label bitmap of a view packed into one image on
// shelves, identical bitmaps once, and the quadrilaterals that place the labels on the map and
// the notices on the screen. Built on the label thread; no GL call.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/point.h"
#include "render/gles/vector_tile_server.h"

namespace HalvorineCore {

class Framework;
class GraphicsContext;

/**
Packs label bitmaps into a graphics context's bitmap, best fit by leftover height on shelves:
each shelf is as high as the first bitmap put on it and fills from the left. Free regions whose
minimum x is 0 are the unused rest of the atlas below the shelves.
*/
class CTextureAtlas
    {
    public:
    /** The atlas position of a label, top-left, in atlas pixels. */
    using TPlacement = std::pair<Point, const CPositionedLabel*>;

    /**
    Places every label, widest and tallest last, and draws each distinct bitmap once; labels that
    do not fit are left out. The placements end in the order of aLabels.
    */
    CTextureAtlas(GraphicsContext& aContext, const std::vector<CPositionedLabel>& aLabels);

    /** Finds a place for the label of aPlacement and writes it there; false when none is left. */
    bool Insert(TPlacement& aPlacement);

    const std::vector<TPlacement>& Placements() const { return m_placements; }
    bool AllPlaced() const { return m_all_placed; }

    private:
    std::vector<TPlacement> m_placements;
    std::vector<Rect> m_free_regions;
    bool m_all_placed = true;
    };

/** The atlas side for a view side: 1.414 times it, truncated, at least 1024, at most aMaxTextureSize when that is above 0. */
int32_t LabelAtlasSide(double aViewSide, int32_t aMaxTextureSize);
/** The side of the second, larger atlas: 1.414 times the first, truncated, at most aMaxTextureSize when that is above 0. */
int32_t EnlargedLabelAtlasSide(int32_t aSide, int32_t aMaxTextureSize);

/**
What a label set uploads: the atlas, and two triangles (six vertices) per placed label, with the
notices' two triangles after them. Label positions are map coordinates less the origin; the
notices' are normalised device coordinates.
*/
class TLabelVertexData
    {
    public:
    /** 32-bit premultiplied colour, as the graphics context drew it. */
    std::unique_ptr<Bitmap> atlas;
    /** Two floats per vertex. */
    std::vector<float> positions;
    /** Two floats per vertex. */
    std::vector<float> textureCoords;
    /** May be null. */
    std::unique_ptr<Bitmap> notice;
    /** View pixels. */
    Point noticePosition;
    /** The view centre in map coordinates. */
    Point2<double> origin;
    uint32_t labelVertexCount = 0;
    uint32_t noticeVertexCount = 0;
    };

/**
Packs the labels into an atlas sized by the framework's view (one larger atlas when they do not
all fit) and makes their quadrilaterals, and the notice's, for the view state. aFramework is in
the state the labels were laid out in. A failure of the framework is thrown.
*/
TLabelVertexData BuildLabelVertexData(Framework& aFramework, const std::vector<CPositionedLabel>& aLabels, PositionedBitmap aNotices,
                                      const HalvorineCore::ViewState& aViewState, int32_t aMaxTextureSize);

/**
The bitmap as 32-bit premultiplied colour (alpha, blue, green, red) in rows of exactly four bytes
a pixel, as a texture upload reads it; coverage bitmaps become black of that alpha.
*/
Bitmap TightColorBitmap(const BitmapView& aBitmap);

/**
Turns a 32-bit bitmap of premultiplied alpha, blue, green, red into red, green, blue, alpha, as
GL_RGBA reads it: the bytes of every pixel whose first byte is not 0 are reversed (the others
are fully transparent and all zero).
*/
void ConvertBitmapToRgba(Bitmap& aBitmap);

} // namespace HalvorineCore
