#include "style/style_sheet_handler.h"

#include <cmath>

#include "core/result.h"
#include "geometry/tile.h"
#include "graphics/icons/svg_gradient.h"
#include "style/detail/attributes.h"
#include "style/label_compilation.h"
#include "style/layer_style.h"
#include "style/map_style.h"

/*
The elements of a style sheet and where they are read:

  HalvorineStyleSheet      the style's border, background and default label format   here
  layer, layerGroup        a layer and a group of layers drawn as one                here
  condition                a conditional style of the layer, nested up to 15 deep    here
  if, scale, zoom          a section kept by a variable expression or a scale range  here
  labelLayer, stratum      end a run of labels or of drawing (at their end tags)     here
  def, defs                a string by id; definitions that are not applied          here
  shape, line, highlight   polygon fill and border, line stroke, extra strokes       style_sheet_lines.cpp
  bridge, tunnel           what a line looks like as a bridge or a tunnel            style_sheet_lines.cpp
  label, extraLabel        the labels of the object                                  style_sheet_labels.cpp
  icon, svg                icons by reference, SVG body or text                      style_sheet_icons.cpp
  oneWayArrow, repeatedSymbol, startSymbol, endSymbol   symbols along a line         style_sheet_icons.cpp
  hachure, pattern, linearGradient, radialGradient, rampGradient, stop, range
                           paint servers                                             style_sheet_icons.cpp
  macro                    defines a macro inside defs, else replays one             style_sheet_macros.cpp

Any other element is an error. Names are compared exactly.
*/

namespace HalvorineCore {

namespace {

/** Lengths in conditions are held to this many pixels either way. */
constexpr double KMaxConditionLength = 100000000;

bool IsSectionElement(const MString& aName)
    {
    return aName == "if" || aName == "scale" || aName == "zoom";
    }

} // namespace

CStyleSheetHandler::CStyleSheetHandler(CMapStyle& aStyle, const MapStyleParam& aParam, Sax::CXmlReader& aReader,
                                       InputStream& aStream, LabelCompilationData& aLabelData):
    m_style(aStyle),
    m_param(aParam),
    m_reader(&aReader),
    m_sheetReader(aReader),
    m_stream(&aStream),
    m_sheetStream(aStream),
    m_skippingAllowed(!aParam.checkAll),
    m_testScale(aParam.exclusionScale > 0 ? aParam.exclusionScale : aParam.scale),
    m_evaluator(&aParam.variables),
    m_labelData(aLabelData),
    m_pixelsPerMapMetre(1 / (aParam.pixelSize / KPointsPerMetre * aParam.scale))
    {
    // Group numbers go on from the sheets before, so that the last layer of one sheet and the
    // first of the next are never taken for one group.
    if (!aStyle.layers.empty())
        m_groupCounter = aStyle.layers.back()->groupNumber;
    m_dimensionParam.pixelsPerPoint = 1 / aParam.pixelSize;
    m_dimensionParam.unitConverter = this;
    m_iconDimensions.hotSpotX.Set("50%");
    m_iconDimensions.hotSpotY.Set("50%");
    m_iconDimensions.labelX.Set("0");
    m_iconDimensions.labelY.Set("0");
    m_labelData.scale = 1 / aParam.pixelSize;
    }

CStyleSheetHandler::~CStyleSheetHandler() = default;

void CStyleSheetHandler::StartElement(const MString&, const MString&, const MString& aName, const Sax::MAttributes& aAttributes)
    {
    NoteStart(aName);
    if (m_macroDefinitionDepth > 0)
        return;
    if (m_pendingIcon && m_pendingIcon->depth > 0)
        {
        if (aName == "svg")
            m_pendingIcon->depth++;
        return;
        }
    if (m_skipDepth > 0)
        {
        if (IsSectionElement(aName))
            m_skipDepth++;
        return;
        }
    m_element = aName;
    CheckAttributes(aName, aAttributes);
    try
        {
        Dispatch(aName, aAttributes);
        }
    catch (...)
        {
        NoteFault(aName);
        throw;
        }
    }

void CStyleSheetHandler::Dispatch(const MString& aName, const Sax::MAttributes& aAttributes)
    {
    if (aName == "HalvorineStyleSheet")
        StartRoot(aAttributes);
    else if (aName == "layer")
        StartLayer(aAttributes);
    else if (aName == "layerGroup")
        StartLayerGroup();
    else if (aName == "condition")
        StartCondition(aAttributes);
    else if (aName == "shape")
        StartShape(aAttributes);
    else if (aName == "line")
        StartLine(aAttributes, false);
    else if (aName == "highlight")
        {
        StartLine(aAttributes, true);
        m_highlightDepth++;
        }
    else if (aName == "label")
        StartLabel(aAttributes, false);
    else if (aName == "extraLabel")
        StartLabel(aAttributes, true);
    else if (aName == "if")
        StartIf(aAttributes);
    else if (aName == "scale")
        StartScaleOrZoom(aAttributes, false);
    else if (aName == "zoom")
        StartScaleOrZoom(aAttributes, true);
    else if (aName == "bridge")
        StartBridge(aAttributes);
    else if (aName == "tunnel")
        StartTunnel(aAttributes);
    else if (aName == "icon")
        StartIcon(aAttributes);
    else if (aName == "svg")
        StartSvg(aAttributes);
    else if (aName == "oneWayArrow")
        StartSymbol(aAttributes, KOneWayArrow);
    else if (aName == "repeatedSymbol")
        StartSymbol(aAttributes, KRepeatedSymbol);
    else if (aName == "startSymbol")
        StartSymbol(aAttributes, KStartSymbol);
    else if (aName == "endSymbol")
        StartSymbol(aAttributes, KEndSymbol);
    else if (aName == "hachure")
        StartHachure(aAttributes);
    else if (aName == "pattern")
        StartPattern(aAttributes);
    else if (aName == "linearGradient")
        StartGradient(aAttributes, CGradientParam::KLinearGradient);
    else if (aName == "radialGradient")
        StartGradient(aAttributes, CGradientParam::KRadialGradient);
    else if (aName == "rampGradient")
        StartGradient(aAttributes, CGradientParam::KRampGradient);
    else if (aName == "stop")
        {
        if (m_gradient)
            m_gradient->StartStopElement(aAttributes, m_dimensionParam);
        }
    else if (aName == "range")
        {
        if (m_gradient)
            m_gradient->StartRangeElement(aAttributes);
        }
    else if (aName == "def")
        StartDef(aAttributes);
    else if (aName == "macro")
        StartMacro(aAttributes);
    else if (aName == "defs")
        m_definitionsDepth++;
    else if (!(aName == "labelLayer" || aName == "stratum"))
        throw Result(KStyleSheetError);
    }

void CStyleSheetHandler::EndElement(const MString&, const MString&, const MString& aName)
    {
    NoteEnd();
    if (m_macroDefinitionDepth > 0)
        {
        if (aName == "macro")
            EndMacroDefinition();
        return;
        }
    if (m_skipDepth > 0)
        {
        if (IsSectionElement(aName))
            m_skipDepth--;
        return;
        }
    if (m_pendingIcon)
        {
        if (m_pendingIcon->depth > 0)
            {
            if (aName == "svg" && --m_pendingIcon->depth == 0)
                EndSvgBody();
            return;
            }
        // The element that opened it ended, or another, before any body started.
        m_pendingIcon.reset();
        }
    try
        {
        EndByName(aName);
        }
    catch (...)
        {
        NoteFault(aName);
        throw;
        }
    }

void CStyleSheetHandler::EndByName(const MString& aName)
    {
    if (aName == "icon")
        EndIcon();
    else if (aName == "layer")
        EndLayer();
    else if (aName == "layerGroup")
        {
        if (!m_inGroup)
            throw Result(KStyleSheetError);
        m_inGroup = false;
        }
    else if (aName == "labelLayer" || aName == "stratum")
        {
        if (!m_style.layers.empty())
            m_style.layers.back()->kind = aName == "labelLayer" ? CLayerStyleKind::KEndOfLabelLayer : CLayerStyleKind::KEndOfStratum;
        }
    else if (aName == "defs")
        {
        if (m_definitionsDepth > 0 && --m_definitionsDepth == 0)
            m_macroDefinitionDepth = 0;
        }
    else if (aName == "condition")
        EndCondition();
    else if (aName == "bridge" || aName == "tunnel")
        EndBridgeOrTunnel();
    else if (aName == "highlight")
        {
        if (m_highlightDepth > 0)
            m_highlightDepth--;
        }
    else if (aName == "linearGradient" || aName == "radialGradient" || aName == "rampGradient")
        EndGradient();
    }

TObjectStyle& CStyleSheetHandler::Style()
    {
    if (!m_currentStyle)
        throw Result(KStyleSheetError);
    return *m_currentStyle;
    }

void CStyleSheetHandler::StartRoot(const Sax::MAttributes& aAttributes)
    {
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "border")
            m_style.border = Paint(aValue);
        else if (aName == "background")
            m_style.background = Paint(aValue);
        else if (aName == "labelFormat" || aName == "labelAttrib")
            m_style.labelFormat = aValue;
        });
    }

void CStyleSheetHandler::StartLayer(const Sax::MAttributes& aAttributes)
    {
    if (m_layer)
        throw Result(KStyleSheetError);
    m_layer = std::make_unique<CLayerStyle>();
    m_currentStyle = &m_layer->conditionalStyles.front()->style;
    m_enableDefault = false;
    m_conditionDepth = 0;
    m_conditionOpened.clear();
    m_levels[0] = TConditionLevel();
    m_bridgeOrTunnel = 0;

    bool road = false;
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "name")
            m_layer->name = aValue;
        else if (aName == "road")
            {
            if (Detail::IsYesOrTrue(aValue))
                {
                m_currentStyle->label.simplifyPathRatio = 0.5f;
                road = true;
                }
            }
        else if (aName == "enableDefault")
            m_enableDefault = Detail::IsYesOrTrue(aValue);
        });
    if (road && m_style.firstRoadLayer == -1)
        m_style.firstRoadLayer = int32_t(m_style.layers.size());
    if (!m_inGroup)
        m_groupCounter++;
    m_layer->groupNumber = m_groupCounter;
    m_labelData.blendStyle = m_param.blendStyles.FindStyle(m_layer->name);
    }

void CStyleSheetHandler::EndLayer()
    {
    if (!m_layer)
        return;
    m_layer->Normalise();
    m_style.layers.push_back(std::shared_ptr<CLayerStyle>(std::move(m_layer)));
    m_currentStyle = nullptr;
    m_conditionDepth = 0;
    m_conditionOpened.clear();
    m_labelData.blendStyle = nullptr;
    }

void CStyleSheetHandler::StartLayerGroup()
    {
    if (m_inGroup)
        throw Result(KStyleSheetError);
    m_inGroup = true;
    m_groupCounter++;
    }

void CStyleSheetHandler::StartCondition(const Sax::MAttributes& aAttributes)
    {
    if (!m_layer)
        throw Result(KStyleSheetError);
    bool opened = false;
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "test")
            throw Result(KStyleSheetError);
        if (!(aName == "exp"))
            return;
        if (m_conditionDepth == KMaxConditionDepth)
            throw Result(KErrorConditionsTooDeeplyNested);
        std::vector<std::unique_ptr<CConditionalLayerStyle>>& styles = m_layer->conditionalStyles;
        // Without enableDefault an object that meets no condition is not drawn.
        if (styles.size() == 1 && !m_enableDefault)
            styles.front()->test = MapObjectTest::AlwaysFalse();
        // Conditions nest one level below the unconditional style, whose test is at level 0:
        // an object that meets one of them takes its style, one that meets none the default.
        const int32_t index = int32_t(styles.size());
        const int32_t level = int32_t(m_conditionDepth) + 1;
        styles.push_back(std::make_unique<CConditionalLayerStyle>(*m_currentStyle, aValue, index, level,
            [this](const MString& aText, unsigned& aCount) { return ConditionUnit(aText, aCount); }));
        m_currentStyle = &styles.back()->style;
        const TConditionLevel& parent = m_levels[m_conditionDepth];
        TConditionLevel& added = m_levels[++m_conditionDepth];
        added = parent;
        added.styleIndex = index;
        added.hasLabel = false;
        opened = true;
        });
    m_conditionOpened.push_back(opened);
    }

void CStyleSheetHandler::EndCondition()
    {
    if (m_conditionOpened.empty())
        throw Result(KStyleSheetError);
    const bool opened = m_conditionOpened.back();
    m_conditionOpened.pop_back();
    if (!opened)
        return;
    m_conditionDepth--;
    m_currentStyle = &m_layer->conditionalStyles[size_t(m_levels[m_conditionDepth].styleIndex)]->style;
    }

double CStyleSheetHandler::ConditionUnit(const MString& aText, unsigned& aCount) const
    {
    const double pixels = Dimension(aText, -KMaxConditionLength, KMaxConditionLength, true, 0, &aCount);
    return pixels / m_dimensionParam.pixelsPerPoint / KPointsPerMetre * m_testScale;
    }

void CStyleSheetHandler::StartIf(const Sax::MAttributes& aAttributes)
    {
    bool keep = true;
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        if (aName == "exp")
            keep = m_evaluator.EvaluateLogical(aValue);
        });
    if (!keep && m_skippingAllowed)
        m_skipDepth = 1;
    }

void CStyleSheetHandler::StartScaleOrZoom(const Sax::MAttributes& aAttributes, bool aZoom)
    {
    double minimum = 0;
    double maximum = INT32_MAX;
    ForEachAttribute(aAttributes, [&](const Text& aName, const Text& aValue)
        {
        const bool min = aName == "min";
        if (!min && !(aName == "max"))
            return;
        if (!aZoom)
            {
            (min ? minimum : maximum) = aValue.ToInt32();
            return;
            }
        // The largest zoom level gives the smallest scale.
        const double scale = std::round(OsmScaleDenominatorFromZoomLevel(aValue.ToDouble(), 256, m_param.pixelSize));
        (min ? maximum : minimum) = scale;
        });
    const bool keep = minimum <= m_testScale && m_testScale < maximum;
    if (!keep && m_skippingAllowed)
        m_skipDepth = 1;
    }

void CStyleSheetHandler::StartDef(const Sax::MAttributes& aAttributes)
    {
    const Text id = Detail::AttributeValue(aAttributes, "id");
    if (id.Length())
        m_style.AddStringToTable(id, Detail::AttributeValue(aAttributes, "string"));
    }

} // namespace HalvorineCore
