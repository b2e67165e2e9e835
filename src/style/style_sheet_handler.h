// The compiler of one style sheet: a content handler of the XML reader that fills a CMapStyle.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/sax.h"
#include "core/string.h"
#include "geometry/pen.h"
#include "graphics/icons/icon.h"
#include "graphics/icons/svg_values.h"
#include "graphics/paint/color.h"
#include "graphics/paint/paint_server.h"
#include "graphics/text/typeface.h"
#include "mapdata/expression.h"
#include "style/style_sheet_report.h"

namespace HalvorineCore {

class CGradientParam;
class CIcon;
class CLayerStyle;
class CMapStyle;
class InputStream;
class LabelCompilationData;
class MapStyleParam;
class TLineStyle;
class TObjectStyle;

/** The result of every structural or value error of a style sheet: a semantic XML error. */
constexpr uint32_t KStyleSheetError = 0x10000000;

/** A macro of a style sheet: where its definition lies in the sheet, from start tag to end tag. */
class CMacro
    {
    public:
    int64_t start = 0;
    int64_t end = 0;
    String id;
    };

/**
Compiles one style sheet into the style: each element changes the style, the open layer or the
current object style (see the element table in style_sheet_handler.cpp). Lengths are read with
the handler's dimension parameters, and the units only style sheets know (ground metres, metres
interpolated by scale, feet of height) come through Convert. Structural and value errors throw
KStyleSheetError, which the compilation reports with the line and column.
*/
class CStyleSheetHandler: public Svg::MUnitConverter, public Sax::TDefaultHandler
    {
    public:
    enum TSymbolType
        {
        KOneWayArrow = 0,
        KRepeatedSymbol = 1,
        KStartSymbol = 2,
        KEndSymbol = 3
        };

    /** aReader is asked for byte positions and aStream gives the bytes of icon bodies and macros. */
    CStyleSheetHandler(CMapStyle& aStyle, const MapStyleParam& aParam, Sax::CXmlReader& aReader, InputStream& aStream,
                       LabelCompilationData& aLabelData);
    ~CStyleSheetHandler() override;
    CStyleSheetHandler(const CStyleSheetHandler&) = delete;
    CStyleSheetHandler& operator=(const CStyleSheetHandler&) = delete;

    /** The sheet's file name, which warnings name. */
    void SetSheetName(const std::string& aName) { m_sheetName = aName; }
    /** The innermost element of the sheet still open, with the place of its start tag; null when none is. */
    const StyleSheetRemark* OpenElement() const { return m_openElements.empty() ? nullptr : &m_openElements.back(); }

    void StartElement(const MString& aUri, const MString& aLocalName, const MString& aQualifiedName,
                      const Sax::MAttributes& aAttributes) override;
    void EndElement(const MString& aUri, const MString& aLocalName, const MString& aQualifiedName) override;

    // Values (style_sheet_values.cpp).

    /**
    The units of style sheets: "m", metres on the ground at the compiled scale; "V1m@S1_V2m@S2"
    (with V1 the number read), metres interpolated log-linearly in scale between two scales and
    truncated to whole pixels; "ft-height", a height in feet as a ramp value 1/255 to 1. Any other
    unit throws KStyleSheetError; equal scales in the m@ form throw KErrorDivideByZero.
    */
    bool Convert(const MString& aUnit, double& aValue) const override;
    /** 0 to 255; a fraction or a percentage. */
    int Opacity(const MString& aText) const;
    HalvorineCore::Color Color(const MString& aText) const;
    /** A colour, or url(#id) of a paint server defined before. */
    HalvorineCore::Paint Paint(const MString& aText) const;
    /**
    A length in pixels held to aMin ... aMax: with aUnitsAndClamp units and the clamp form are
    allowed, and a percent reference other than 0 allows percentages of it. aConsumed, when
    given, receives the number of code units read.
    */
    double Dimension(const MString& aText, double aMin, double aMax, bool aUnitsAndClamp, double aPercentReference,
                     unsigned* aConsumed = nullptr) const;
    /** The largest length, in pixels, that a style sheet may give. */
    static constexpr double KMaxLength = 32767;
    /** The icon of that id, from the application's icons first, then the style's; null when there is none. */
    std::shared_ptr<CIcon> FindIconByName(const MString& aId) const;

    private:
    friend class CMacroInterpreter;

    /** An icon whose SVG body may follow inside the element that opened it. */
    struct TPendingIcon
        {
        /** Where the icon goes; null: the current style's icon. */
        std::shared_ptr<CIcon>* slot = nullptr;
        /** Where the svg start tag begins. */
        int64_t start = 0;
        /** Open svg elements inside the body; 0 while the body has not started. */
        int depth = 0;
        int width = 0;
        int height = 0;
        /** Out of its scale range: a body is read past and makes no icon. */
        bool discarded = false;
        };

    /** One open level of conditions of the current layer. */
    struct TConditionLevel
        {
        /** Of the level's style in the layer. */
        int32_t styleIndex = 0;
        /** A plain label has been given at this level. */
        bool hasLabel = false;
        int32_t labelMinScale = 0;
        int32_t labelMaxScale = INT32_MAX;
        int32_t extraLabelMinScale = 0;
        int32_t extraLabelMaxScale = INT32_MAX;
        };

    /** Levels 1 to 15 of conditions, and level 0 for the layer itself. */
    static constexpr unsigned KMaxConditionDepth = 15;

    // Diagnostics (style_sheet_diagnostics.cpp).

    /**
    Calls aUse with the name and value of each attribute in order, noting which one is being
    read, so that an error raised by it can name it.
    */
    template<class F> void ForEachAttribute(const Sax::MAttributes& aAttributes, F&& aUse)
        {
        Sax::ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
            {
            m_attribute = aName;
            aUse(aName, aValue);
            });
        m_attribute = String();
        }
    /** Warns of each attribute that no element of that name reads. */
    void CheckAttributes(const MString& aElement, const Sax::MAttributes& aAttributes) const;
    /** Warns when the colour or paint text of the attribute being read does not parse, or names no paint server. */
    void CheckPaint(const MString& aText, bool aServerAllowed) const;
    /** Reports a warning at the current element of the sheet, through the logger and the report. */
    void Warn(const std::string& aText) const;
    /** Notes the element and attribute at fault in the report, unless an inner replay noted them first. */
    void NoteFault(const MString& aElement) const;
    /** Keeps the sheet's open elements, for the report of a tag left open. */
    void NoteStart(const MString& aName);
    void NoteEnd();

    // Structure (style_sheet_handler.cpp).
    void Dispatch(const MString& aName, const Sax::MAttributes& aAttributes);
    void EndByName(const MString& aName);
    void StartRoot(const Sax::MAttributes& aAttributes);
    void StartLayer(const Sax::MAttributes& aAttributes);
    void EndLayer();
    void StartLayerGroup();
    void StartCondition(const Sax::MAttributes& aAttributes);
    void EndCondition();
    void StartIf(const Sax::MAttributes& aAttributes);
    void StartScaleOrZoom(const Sax::MAttributes& aAttributes, bool aZoom);
    void StartDef(const Sax::MAttributes& aAttributes);
    /** The current object style; KStyleSheetError outside a layer. */
    TObjectStyle& Style();
    /** Lengths in a condition's expression: metres on the ground at the test scale. */
    double ConditionUnit(const MString& aText, unsigned& aCount) const;

    // Lines, shapes, bridges and tunnels (style_sheet_lines.cpp).
    void StartShape(const Sax::MAttributes& aAttributes);
    void StartLine(const Sax::MAttributes& aAttributes, bool aHighlight);
    void StartBridge(const Sax::MAttributes& aAttributes);
    void StartTunnel(const Sax::MAttributes& aAttributes);
    void EndBridgeOrTunnel();
    /** The path of a bridge or tunnel at 1024 path units a line width; null when there is no line width. */
    std::shared_ptr<CIcon> LineWidthPathIcon(const MString& aPath, const HalvorineCore::Paint& aBorder, double aBorderWidth,
                                             bool aMirror) const;

    // Labels (style_sheet_labels.cpp).
    void StartLabel(const Sax::MAttributes& aAttributes, bool aExtra);

    // Icons, symbols and paint servers (style_sheet_icons.cpp).
    void StartIcon(const Sax::MAttributes& aAttributes);
    void EndIcon();
    void StartSvg(const Sax::MAttributes& aAttributes);
    void EndSvgBody();
    void StartSymbol(const Sax::MAttributes& aAttributes, TSymbolType aType);
    void StartHachure(const Sax::MAttributes& aAttributes);
    void StartPattern(const Sax::MAttributes& aAttributes);
    void StartGradient(const Sax::MAttributes& aAttributes, int aKind);
    void EndGradient();
    /** Makes the new paint server known, and the current fill's server outside defs. */
    void AddPaintServer(const std::shared_ptr<PaintServer>& aServer);
    void OpenPendingIcon(std::shared_ptr<CIcon>* aSlot, int aWidth);
    /** The text, or the string of the style's table it names by "#id". */
    const MString& StringReference(const MString& aText) const;

    // Macros (style_sheet_macros.cpp).
    void StartMacro(const Sax::MAttributes& aAttributes);
    void EndMacroDefinition();

    CMapStyle& m_style;
    const MapStyleParam& m_param;
    Sax::CXmlReader* m_reader;
    /** The reader of the sheet itself, whose position warnings give, also while a macro is replayed. */
    Sax::CXmlReader& m_sheetReader;
    std::string m_sheetName;
    /** The sheet's elements open now, innermost last; the text of each is its name. */
    std::vector<StyleSheetRemark> m_openElements;
    /** The element and the attribute being read, for warnings and the report of an error. */
    String m_element;
    String m_attribute;
    /** The text being parsed: the style sheet, or the text of the macro being replayed. */
    InputStream* m_stream;
    /** The style sheet, where every macro is defined. */
    InputStream& m_sheetStream;
    std::unique_ptr<CLayerStyle> m_layer;
    bool m_enableDefault = false;
    bool m_inGroup = false;
    int32_t m_groupCounter = 0;
    TObjectStyle* m_currentStyle = nullptr;
    Svg::TDimensionParam m_dimensionParam;
    int m_iconWidth = 0;
    int m_iconHeight = 0;
    CBitmapIcon::TDimensionText m_iconDimensions;
    String m_iconId;
    String m_iconText;
    FontSpec m_iconFont;
    std::unique_ptr<TPendingIcon> m_pendingIcon;
    int m_definitionsDepth = 0;
    int m_macroDefinitionDepth = 0;
    int m_skipDepth = 0;
    bool m_skippingAllowed;
    double m_testScale;
    int m_highlightDepth = 0;
    std::vector<CMacro> m_macros;
    std::array<TConditionLevel, KMaxConditionDepth + 1> m_levels;
    unsigned m_conditionDepth = 0;
    /** For each open condition element, whether it opened a level. */
    std::vector<bool> m_conditionOpened;
    /** 0 outside, 1 in a bridge, 2 in a tunnel. */
    int m_bridgeOrTunnel = 0;
    ExpressionEvaluator m_evaluator;
    std::unique_ptr<CGradientParam> m_gradient;
    LabelCompilationData& m_labelData;
    double m_pixelsPerMapMetre;
    /** The macros being replayed, innermost last, and the bytes and replays so far. */
    std::vector<const CMacro*> m_replaying;
    uint64_t m_replayedBytes = 0;
    uint32_t m_replays = 0;
    };

} // namespace HalvorineCore
