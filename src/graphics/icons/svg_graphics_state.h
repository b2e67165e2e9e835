// The graphics state of the SVG reader: what an element inherits and sets, and how shapes are drawn.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/affine_transform.h"
#include "geometry/pen.h"
#include "graphics/icons/svg_values.h"
#include "graphics/paint/paint_server.h"
#include "graphics/text/typeface.h"

namespace HalvorineCore {

class CSvgState;
class GraphicsContext;
class MPath;

/** The positioning attributes of a text element, shared by its state and the copies made from it. */
class CTextParam
    {
    public:
    /** In user units. */
    Point2<double> position;
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> dx;
    std::vector<double> dy;
    /** In degrees. */
    std::vector<double> rotate;
    double textLength = 0;
    bool spacingAndGlyphs = false;
    };

/**
What one SVG element or group inherits and sets: paints, pen, opacity, transforms, font, text
positions and the lengths percentages refer to. The reader keeps a stack of them per svg element,
copies the top one for each group and shape, and applies the element's attributes with Set.

A state whose opacity is below 1 draws into an offscreen bitmap of its context's size (an opacity
group), it and its copies alike, and composites it at that opacity when it goes. Copies must go
before the state they were made from while it has a group open.
*/
class CGState
    {
    public:
    /** Opacity groups open at once, one inside the other, beyond which a document is refused. */
    static constexpr unsigned KMaxGroupDepth = 8;
    /** The largest em of drawn text in pixels: every glyph is rendered into a bitmap of its own and cached. */
    static constexpr double KMaxGlyphEm = 1024;

    CGState(GraphicsContext& aContext, const Svg::TDimensionParam& aParam);
    /**
    Takes the document, context, dimension parameters, view-box size and transform, fill, stroke,
    pen, transform, text parameters and box. The opacity starts at 255 with no group, the font as
    at first (only its em and ex stay, in the dimension parameters) and no paint servers.
    */
    CGState(const CGState& aOther);
    /** Takes every value, the font, opacity and paint servers included, but not an open group. */
    CGState& operator=(const CGState& aOther);
    /** Composites an opacity group this state opened. */
    ~CGState();

    /**
    Applies an element's presentation attributes, in document order, those of its style attribute
    where that stands; then its font, then fill and stroke with their opacities; and opens an
    opacity group when the opacity is below 255. The box (centre and half sizes, user units) is
    the default centre of rotate and the box of gradients in box units.
    */
    void Set(const Sax::MAttributes& aAttributes, double aCentreX, double aCentreY, double aHalfWidth, double aHalfHeight);
    /** As Set with the box (0, 0, 0, 0), but gradients in box units follow the given box. */
    void SetForShape(const Sax::MAttributes& aAttributes, double aCentreX, double aCentreY, double aHalfWidth, double aHalfHeight);
    /** Applies one property; fill, stroke and their opacities are kept for Set to apply. */
    void HandleStyleAttrib(const Text& aName, const Text& aValue, Text& aFill, Text& aStroke, int& aFillOpacity, int& aStrokeOpacity);
    /** Maps the source rectangle onto the destination before the present view-box transform; throws KErrorCorrupt for a source width or height of 0. */
    void ApplyViewBox(double aDx, double aDy, double aDw, double aDh, double aSx, double aSy, double aSw, double aSh);
    /** The view-box transform is followed by aTransform. */
    void TransformViewBox(const AffineTransform& aTransform);
    /** Fills the path (64ths of a user unit) and strokes it, or strokes it alone when the fill is invisible. */
    void DrawPath(const MPath& aPath);
    /** New text parameters from x, y, dx, dy, rotate, textLength and lengthAdjust. */
    void SetTextParam(const Sax::MAttributes& aAttributes);
    /**
    Draws a run of character data in the fill, in the state's font turned and scaled as the
    transforms turn and scale user space: from the first x and y of the text parameters, the
    first characters one by one where x, y, dx, dy or rotate give them places of their own, the
    rest as one piece. Nothing is drawn without text parameters. Throws KErrorCorrupt for glyphs more than
    KMaxGlyphEm pixels to the em, and KErrorNullFont when the engine has no font; a character no font has
    ends its piece.
    */
    void DrawText(const MString& aText);
    /** The paint of the gradient aId of the document for the present box, or opaque black. */
    HalvorineCore::Paint Paint(const MString& aId);
    /** Moves the opacity group of aOther, opened for this state's values, to this state. */
    void TakeOpacityGroup(CGState& aOther);

    CSvgState* Document() const { return m_document; }
    void SetDocument(CSvgState* aDocument) { m_document = aDocument; }
    GraphicsContext& Context() const { return *m_context; }
    const Svg::TDimensionParam& Param() const { return m_param; }
    double ViewBoxWidth() const { return m_viewBoxWidth; }
    const HalvorineCore::Paint& Fill() const { return m_fill; }
    const HalvorineCore::Paint& Stroke() const { return m_stroke; }
    /** Whether the fill paints anything: a server, or a colour that is not transparent. */
    bool FillVisible() const { return m_fill.server || m_fill.color.Alpha() > 0; }
    const CircularPen& Pen() const { return m_pen; }
    int Opacity() const { return m_opacity; }
    const AffineTransform& Transform() const { return m_transform; }
    const AffineTransform& ViewBoxTransform() const { return m_viewBoxTransform; }
    const FontSpec& Font() const { return m_font; }
    const std::shared_ptr<CTextParam>& TextParam() const { return m_textParam; }
    /** Whether an opacity group of this state is open. */
    bool HasOpacityGroup() const { return m_offscreen != nullptr; }
    /**
    Pixels that opacity groups of this state and its copies may still take, or null for no bound;
    each group takes its bitmap's pixels, and one beyond throws KErrorCorrupt.
    */
    void SetGroupPixelBudget(uint64_t* aBudget) { m_groupPixelBudget = aBudget; }

    private:
    void Apply(const Sax::MAttributes& aAttributes, double aCentreX, double aCentreY, double aHalfWidth, double aHalfHeight,
               const Point2<double>& aRotationCentre);
    void OpenOpacityGroup();
    void CloseOpacityGroup() noexcept;
    /** Throws KErrorCorrupt when stroking aPath dashed would walk through more than KMaxDashes dashes and gaps. */
    void CheckDashCount(const MPath& aPath) const;

    CSvgState* m_document = nullptr;
    GraphicsContext* m_context;
    /** While a group is open: the context it composites into; m_context is then the offscreen one. */
    GraphicsContext* m_savedContext = nullptr;
    std::unique_ptr<GraphicsContext> m_offscreen;
    /** Groups open along the chain of contexts this state draws into. */
    unsigned m_groupDepth = 0;
    uint64_t* m_groupPixelBudget = nullptr;
    Svg::TDimensionParam m_param;
    double m_viewBoxWidth = 0;
    double m_viewBoxHeight = 0;
    HalvorineCore::Paint m_fill { Color(0xFF000000), nullptr };
    HalvorineCore::Paint m_stroke { Color(0), nullptr };
    CircularPen m_pen;
    int m_opacity = 255;
    AffineTransform m_transform;
    AffineTransform m_viewBoxTransform;
    FontSpec m_font;
    std::shared_ptr<CTextParam> m_textParam;
    /** Centre and half sizes of the present shape, user units. */
    double m_boxX = 0;
    double m_boxY = 0;
    double m_boxHalfWidth = 0;
    double m_boxHalfHeight = 0;
    /** Where rotate without a centre turns. */
    Point2<double> m_rotationCentre;
    std::vector<std::shared_ptr<PaintServer>> m_paintServers;
    };

} // namespace HalvorineCore
