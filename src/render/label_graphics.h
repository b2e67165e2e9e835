// The label bitmap of a map view and the two contexts through which label placement tests labels
// against it and reserves depth in it.
#pragma once

#include <memory>

#include "graphics/context/color_bitmap_context.h"
#include "graphics/context/graphics_context.h"

namespace HalvorineCore {

class CEngine;

/**
The label context of a map view: a colour context over the label bitmap that knows when its
bitmap is still empty, so that clearing it again (the painter clears it at the start of every
drawing and after every run of labels) costs nothing. Every drawing operation marks the bitmap
in use; so does exchanging it, since the mark belongs to the bitmap that was cleared.
*/
class CLabelBitmapContext final: public C32BitColorBitmapGraphicsContext
    {
    public:
    CLabelBitmapContext(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight);

    Result DrawBitmap(const BitmapView& aBitmap, const Point& aTopLeft) override;
    Result DrawShape(const MPath& aPath) override;
    Result DrawTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform) override;
    /** Nothing when nothing was drawn into this bitmap since it was last cleared. */
    void Clear() override;
    Result DrawRect(const Rect& aRect) override;
    Result DrawBitmapMonochrome(const BitmapView& aBitmap, const Point& aTopLeft) override;
    Result DrawRectZ(const Rect& aRect, unsigned aZ) override;
    Result DrawShapeZ(const MPath& aPath, unsigned aZ) override;

    private:
    /** The bitmap as it was when last cleared, while nothing has been drawn since; null otherwise. */
    const HalvorineCore::Bitmap* m_clearBitmap = nullptr;
    };

/**
Turns drawing into collision tests against a label context: a label drawn into it as a trial
fits where every call answers CLabelGraphicsContext::KFree. Shapes, strokes and rectangles test at
depth 1, so that any reservation blocks them; bitmaps are blocked by any reservation too. Nothing
is cut to the bitmap: a trial that leaves it answers KOutside.
*/
class TTestLabelGraphicsContext final: public GraphicsContext
    {
    public:
    /** aLabel is not owned and must outlive this context. */
    TTestLabelGraphicsContext(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight, CLabelGraphicsContext& aLabel);

    Result DrawBitmap(const BitmapView& aBitmap, const Point& aTopLeft) override;
    Result DrawShape(const MPath& aPath) override;
    Result DrawTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform) override;
    void Clear() override { }
    HalvorineCore::Bitmap* Bitmap() override { return nullptr; }
    Result DrawRect(const Rect& aRect) override;

    private:
    CLabelGraphicsContext& m_label;
    };

/**
Turns shapes, strokes and rectangles into depth tests (draw false) or depth reservations (draw
true) at depth z in a label context. Its users set both members before every use. A test passes
over reservations shallower than z; a reservation raises shallower ones and leaves ink alone.
Bitmaps and textures have no meaning here and throw KErrorUnimplemented.
*/
class TTestZGraphicsContext final: public GraphicsContext
    {
    public:
    /** aLabel is not owned and must outlive this context. */
    TTestZGraphicsContext(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight, CLabelGraphicsContext& aLabel);

    Result DrawBitmap(const BitmapView& aBitmap, const Point& aTopLeft) override;
    Result DrawShape(const MPath& aPath) override;
    Result DrawTexture(const Texture& aTexture, const Point2<double>& aPosition, const AffineTransform& aTransform) override;
    void Clear() override { }
    /** A rectangle test is first cut to the bitmap. */
    Result DrawRect(const Rect& aRect) override;

    /** Reserve rather than test. */
    bool draw = false;
    /** The depth tested or reserved, 1 to 255. */
    unsigned z = 0;

    private:
    CLabelGraphicsContext& m_label;
    };

/**
The label bitmap of one map view, as large as the view, with the contexts over it: the label
context that labels are drawn into, the test context that trials go through and the z context
of depth tests and reservations. Made on first use and kept while the view keeps its size.
*/
class MapLabelGraphics
    {
    public:
    MapLabelGraphics(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight);
    MapLabelGraphics(const MapLabelGraphics&) = delete;
    MapLabelGraphics& operator=(const MapLabelGraphics&) = delete;
    ~MapLabelGraphics();

    CLabelBitmapContext& LabelGc() const { return *m_labelGc; }
    TTestLabelGraphicsContext& TestLabelGc() const { return *m_testLabelGc; }
    TTestZGraphicsContext& TestZGc() const { return *m_testZGc; }

    private:
    // The two test contexts refer to the label context: they go first.
    std::unique_ptr<CLabelBitmapContext> m_labelGc;
    std::unique_ptr<TTestLabelGraphicsContext> m_testLabelGc;
    std::unique_ptr<TTestZGraphicsContext> m_testZGc;
    };

} // namespace HalvorineCore
