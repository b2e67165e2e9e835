// Typefaces read through FreeType: TrueType and OpenType fonts, collections and variable fonts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/text/typeface.h"

namespace HalvorineCore {

class CGlyphRenderer;
class TFreeTypeLibrary;
class TGlyphOutline;

/**
Reads fonts through a FreeType library of its own. An engine has its own accessor, so the library
is used by one thread at a time; the faces read through it keep it alive.
*/
class CFreeTypeAccessor: public CTypefaceAccessor
    {
    public:
    /** Fails with FreeType's error mapped to a result (see CFreeTypeFace). */
    CFreeTypeAccessor();
    ~CFreeTypeAccessor() override;

    /** Every face of the data, and every named instance of a variable face; KErrorUnknownDataFormat for data FreeType cannot read. */
    std::unique_ptr<CTypefaceResource> NewTypefaceResource(const TypefaceData& aData) override;
    void ClearCachedData() override { }

    private:
    std::shared_ptr<TFreeTypeLibrary> m_library;
    };

/**
The typefaces of one font: for each face, in index order, the face at its default coordinates and
then, for a variable face, each named instance but the default one. A font without faces fails
with 10.
*/
class CFreeTypeResource: public CTypefaceResource
    {
    public:
    CFreeTypeResource(const TypefaceData& aData, const std::shared_ptr<TFreeTypeLibrary>& aLibrary);
    };

/**
One FreeType face (a named instance of it for a variable font). FreeType failures are thrown as
results: its unknown file format as 11, its out of memory as 2, any other error as 1. Faces with
only bitmaps (no units per em) are refused with KErrorUnknownDataFormat.

Data behind a stream is read through a copy of the stream that belongs to this face alone.
*/
class CFreeTypeFace: public CTypeface
    {
    public:
    /**
    aNamedInstance counts from 1; 0 opens the face at its default coordinates. The faces of one
    font share a renderer; with none given the face makes its own.
    */
    CFreeTypeFace(const TypefaceData& aData, const std::shared_ptr<TFreeTypeLibrary>& aLibrary, int aFaceIndex, int aNamedInstance,
                  std::shared_ptr<CGlyphRenderer> aRenderer = nullptr);
    ~CFreeTypeFace() override;

    std::unique_ptr<CGlyph> Glyph(int aCode) override;
    bool HasCharacter(int aCode) const override;
    void OnNewInstance() override;
    size_t MemoryUsed() const override { return sizeof(*this); }
    void ClearCachedData() override;
    FT_FaceRec_* FreeTypeFace() const override { return m_face; }

    /** The number of faces in the font. */
    int FaceCount() const noexcept { return m_faceCount; }
    /** The number of named instances plus 1; 0 for a face that is not variable. */
    int NamedInstancesPlusOne() const noexcept { return m_namedInstancesPlusOne; }
    /** The named instance whose coordinates are the default ones, counting from 1; 0 when none is. */
    int DefaultNamedInstance() const noexcept { return m_defaultNamedInstance; }

    private:
    /** An outline loaded once per code, kept until another code falls into its slot. */
    struct TOutlineCacheEntry
        {
        int code = -1;
        std::shared_ptr<const TGlyphOutline> outline;
        float advance = 0;      // in ems
        float top = 0;
        float depth = 0;
        };

    /** Loads, unscaled, the glyph of a code the face maps: its outline, advance and vertical extent, all in font units. */
    void LoadOutline(unsigned aGlyphIndex, TOutlineCacheEntry& aEntry);

    TypefaceData m_data;
    std::shared_ptr<TFreeTypeLibrary> m_library;
    FT_FaceRec_* m_face = nullptr;
    int m_faceCount = 0;
    int m_namedInstancesPlusOne = 0;
    int m_defaultNamedInstance = 0;
    unsigned m_unitsPerEm = 0;
    double m_capHeightRatio = 0;
    double m_descentRatio = 0;
    double m_xHeightRatio = 0;
    std::shared_ptr<CGlyphRenderer> m_renderer;
    std::array<TOutlineCacheEntry, 256> m_outlines;
    };

/**
A glyph drawn from its outline: rendered at the instance and the sub-pixel position (in 64ths) at
which it is drawn, and rendered again only when one of them changes.
*/
class CFreeTypeOutlineGlyph: public CGlyph
    {
    public:
    CFreeTypeOutlineGlyph(std::shared_ptr<const TGlyphOutline> aOutline, float aAdvance, float aTop, float aDepth, unsigned aUnitsPerEm,
                          std::shared_ptr<CGlyphRenderer> aRenderer);
    ~CFreeTypeOutlineGlyph() override;

    /**
    The origin is split into whole pixels and 64ths by rounding down, so that positions left of or
    above 0 are placed as exactly as the others.
    */
    Result Draw(GraphicsContext* aContext, const TypefaceInstance& aInstance, double aX, double aY, Rect* aBounds) override;
    /**
    The outline at the instance, shifted by (aDx, aDy) 64ths of a pixel, as an 8-bit coverage
    bitmap; aBounds receives its pixels relative to the origin. Ink further than 4 ems from the
    origin is left out. Null when no pixel is covered.
    */
    std::shared_ptr<Bitmap> ConvertGlyphToBitmap(const TypefaceInstance& aInstance, int aDx, int aDy, Rect& aBounds) const;

    private:
    std::shared_ptr<const TGlyphOutline> m_outline;
    unsigned m_unitsPerEm;
    std::shared_ptr<CGlyphRenderer> m_renderer;
    /** One rendering: the bitmap (perhaps none, for a glyph without ink) and what it was rendered for. */
    struct TRendering
        {
        TypefaceInstance instance;
        int dx = 0;
        int dy = 0;
        std::shared_ptr<Bitmap> bitmap;
        Rect bounds;
        };
    // A name's glyphs keep their sub-pixel offsets while the map is panned by whole pixels, and a
    // glyph serves several names: its last 64 renderings are kept, the latest drawn first (about
    // 20 KB for a glyph of a 12-pixel font).
    static constexpr size_t KKeptRenderings = 64;
    std::vector<TRendering> m_renderings;
    };

} // namespace HalvorineCore
