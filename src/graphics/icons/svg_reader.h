// The SVG reader: a subset of SVG, enough for map icons, drawn into a bitmap or a graphics context.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/sax.h"
#include "graphics/icons/svg_gradient.h"
#include "graphics/icons/svg_graphics_state.h"
#include "graphics/paint/bitmap.h"

namespace HalvorineCore {

class AffineTransform;
class Bitmap;
class CEngine;
class GraphicsContext;
class InputStream;

/**
One svg element while it is read: the lengths its percentages refer to, the stack of graphics
states of its open groups (never empty) and the gradients read inside it.
*/
class CSvgState
    {
    public:
    /** The first graphics state is a copy of aState that takes over an opacity group aState opened. */
    CSvgState(double aWidth, double aHeight, CGState& aState);
    /** Pops the states from the top, so that each opacity group closes before the one it lies in. */
    ~CSvgState();
    CSvgState(const CSvgState&) = delete;
    CSvgState& operator=(const CSvgState&) = delete;

    CGState& GState() { return *m_states.back(); }
    double Width() const { return m_width; }
    double Height() const { return m_height; }
    /** The first gradient read inside this element with that id, or null. */
    const CGradientParam* GradientParam(const MString& aId) const;

    // The elements. Shapes are drawn at once with a copy of the top state that the element's
    // attributes change; g and text push such a copy and their end tags pop it.
    void StartGElement(const Sax::MAttributes& aAttributes);
    void StartRectElement(const Sax::MAttributes& aAttributes);
    void StartCircleElement(const Sax::MAttributes& aAttributes);
    void StartEllipseElement(const Sax::MAttributes& aAttributes);
    void StartLineElement(const Sax::MAttributes& aAttributes);
    void StartPolylineOrPolygonElement(const Sax::MAttributes& aAttributes, bool aPolygon);
    void StartPathElement(const Sax::MAttributes& aAttributes);
    void StartTextElement(const Sax::MAttributes& aAttributes);
    /** Throws KErrorCorrupt inside another gradient. */
    void StartGradientElement(const Sax::MAttributes& aAttributes, bool aRadial);
    /** Throw KErrorCorrupt outside a gradient. */
    void StartStopElement(const Sax::MAttributes& aAttributes);
    void StartRangeElement(const Sax::MAttributes& aAttributes);
    /** Throws KErrorGeneral when it would pop the element's last state. */
    void EndGElement();
    void EndTextElement();
    void EndGradientElement() { m_inGradient = false; }
    /** Keeps character data inside a text element for FlushText. */
    void Characters(const MString& aText);
    /**
    Draws the character data kept since the last tag with the top state. The XML reader delivers
    one run of text in several pieces (at line breaks and references), and each run starts again
    at the text's first position: the pieces are drawn as the one run they are.
    */
    void FlushText();

    private:
    /** The top state's dimension parameters with percentages of aReference. */
    Svg::TDimensionParam ShapeParam(double aReference) const;
    /** The length of an attribute, or aDefault when it is absent. */
    double Length(const Sax::MAttributes& aAttributes, const char* aName, double aReference, double aDefault = 0) const;

    double m_width;
    double m_height;
    std::vector<std::unique_ptr<CGState>> m_states;
    bool m_inText = false;
    String m_text;
    std::vector<std::unique_ptr<CGradientParam>> m_gradients;
    bool m_inGradient = false;
    };

/**
Draws a document from its outermost svg element on: it receives the reader's events from that
start tag to its end tag, then gives them back to the handler that had them before.

Hostile documents are bounded: more than 256 open elements, an output bitmap of more than 16384
pixels a side or 2^24 pixels, and opacity groups beyond eight inside one another or beyond 2^28
pixels in all are refused with KErrorCorrupt. The content of defs, clipPath, mask, symbol, marker, pattern and
metadata elements is not drawn; gradients inside them are read.
*/
class CSvgInterpreter: public Sax::TDefaultHandler
    {
    public:
    static constexpr unsigned KMaxOpenElements = 256;
    static constexpr int32_t KMaxSide = 16384;
    static constexpr int64_t KMaxPixels = KMaxImagePixels;
    static constexpr uint64_t KGroupPixelBudget = uint64_t(1) << 28;

    /**
    Reads the outermost svg element's attributes with the requested size (aWidth, aHeight; 0 or
    less to take the document's) and aTransform (about the output's centre; may be null), then
    takes the reader's events. A null aContext makes it draw into a 32-bit bitmap of its own.
    */
    CSvgInterpreter(std::shared_ptr<CEngine> aEngine, Sax::CXmlReader& aReader, const Sax::MAttributes& aSvgAttributes,
                    int aWidth, int aHeight, const AffineTransform* aTransform, GraphicsContext* aContext);
    ~CSvgInterpreter() override;
    CSvgInterpreter(const CSvgInterpreter&) = delete;
    CSvgInterpreter& operator=(const CSvgInterpreter&) = delete;

    /** The bitmap drawn, taken out of the context the interpreter made; null when it draws into a given one. */
    std::unique_ptr<Bitmap> RemoveBitmap();

    void StartElement(const MString& aUri, const MString& aLocalName, const MString& aQualifiedName,
                      const Sax::MAttributes& aAttributes) override;
    void EndElement(const MString& aUri, const MString& aLocalName, const MString& aQualifiedName) override;
    void Characters(const MString& aText) override;

    private:
    void StartSvgElement(const Sax::MAttributes& aAttributes, int aWidth, int aHeight, const AffineTransform* aTransform);
    /** Pops the svg elements' states from the innermost out. */
    void PopAll() noexcept;

    std::shared_ptr<CEngine> m_engine;
    Sax::CXmlReader& m_reader;
    Sax::MContentHandler* m_previousHandler = nullptr;
    GraphicsContext* m_context = nullptr;
    std::unique_ptr<GraphicsContext> m_ownContext;
    std::vector<std::unique_ptr<CSvgState>> m_documents;
    unsigned m_openElements = 0;
    /** Open elements whose content is not drawn. */
    unsigned m_hidden = 0;
    uint64_t m_groupPixelBudget = KGroupPixelBudget;
    };

/** Reads SVG documents; ignores everything up to the first svg element. */
class CSvgXmlHandler: public Sax::TDefaultHandler
    {
    public:
    /** aWidth and aHeight: the size asked for, 0 or less to take it from the document. */
    CSvgXmlHandler(std::shared_ptr<CEngine> aEngine, int aWidth, int aHeight);
    ~CSvgXmlHandler() override;
    CSvgXmlHandler(const CSvgXmlHandler&) = delete;
    CSvgXmlHandler& operator=(const CSvgXmlHandler&) = delete;

    /**
    The bitmap a document draws, turned by aTransform about its centre; null when the parse throws
    a Result (aLocation, when given, receives where) or the document has no svg element. Other
    exceptions pass through.
    */
    std::unique_ptr<Bitmap> Parse(InputStream& aStream, const AffineTransform& aTransform, FileLocation* aLocation);
    /** Draws a document into aContext; aResult receives 0 or the Result thrown. */
    void Parse(Result& aResult, InputStream& aStream, const AffineTransform& aTransform, GraphicsContext& aContext);

    void StartElement(const MString& aUri, const MString& aLocalName, const MString& aQualifiedName,
                      const Sax::MAttributes& aAttributes) override;
    void EndElement(const MString&, const MString&, const MString&) override { }

    private:
    /** Drops what one parse made when it goes, however the parse ends. */
    struct TEndOfParse
        {
        CSvgXmlHandler& handler;
        ~TEndOfParse();
        };

    /** Parses with the reader's events coming here until the first svg element. */
    void Run(InputStream& aStream, const AffineTransform& aTransform, GraphicsContext* aContext, FileLocation* aLocation);

    std::shared_ptr<CEngine> m_engine;
    std::unique_ptr<Sax::CXmlReader> m_reader;
    std::unique_ptr<CSvgInterpreter> m_interpreter;
    int m_width;
    int m_height;
    const AffineTransform* m_transform = nullptr;
    GraphicsContext* m_context = nullptr;
    };

} // namespace HalvorineCore
