/*
 * Implements the map view. It holds the data set and its graphics engine, the style sheets,
 * variables and blend styles from which a style is compiled on demand, the notice manager, and a
 * label bitmap made on first use. Setters of the style inputs drop the compiled style. Style,
 * MarginInMapUnits and ObjectWouldBeDrawn compile it again through CompileStyleSheet, which also
 * picks up the outline and map-border colours. Drawing is handed to CMapPainter, and each notice
 * call goes to the notice manager, which views may share.
 */
#include "render/map.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/result.h"
#include "graphics/paint/blend_style.h"
#include "mapdata/database/heights.h"
#include "mapdata/database/map_database.h"
#include "mapdata/dataset/map_data_set.h"
#include "graphics/icons/icon_list.h"
#include "mapdata/reserved_names.h"
#include "render/label_graphics.h"
#include "render/map_painter.h"
#include "render/notice_manager.h"
#include "style/draw_param.h"
#include "style/map_style.h"

namespace HalvorineCore {

namespace {

/** The night colour of a new view. */
constexpr char KDefaultNightColor[] = "ncsblue+0.75black";

} // namespace

CMap::CMap(std::shared_ptr<FrameworkMapDataSet> aDataSet, int aWidth, int aHeight):
    m_dataSet(std::move(aDataSet)),
    m_width(std::max(aWidth, 0)),
    m_height(std::max(aHeight, 0))
    {
    if (!m_dataSet)
        throw Result(KErrorInvalidParameter);
    // Without an engine the view could not draw, and would fail only when it first tried.
    m_engine = m_dataSet->GraphicsEngine();
    if (!m_engine)
        throw Result(KErrorInvalidParameter);
    // The owner replaces the list before the style is first compiled.
    m_styleSheets.resize(1);
    m_customIcons = std::make_shared<CThreadSafeIconList>();
    m_noticeManager = std::make_shared<CNoticeManager>();
    m_plainBlendStyles = std::make_shared<BlendStyleSet>();
    // m_blendStyles shares the empty plain set until SetStyleSheetData is given a different set.
    m_blendStyles = m_plainBlendStyles;
    SetNightModeColor(Color(String(KDefaultNightColor)));
    // Map y grows upwards on the display.
    m_mapTransform.ReflectY();
    CalculateScale();
    SetViewToWholeMap(nullptr);
    }

CMap::~CMap() = default;

void CMap::CopyCustomIconList(const CMap& aOther)
    {
    // Shares the other view's list object rather than copying it, so both views then hold the same
    // list.
    m_customIcons = aOther.m_customIcons;
    }

void CMap::CopyNoticeManager(const CMap& aOther)
    {
    // The same manager object then serves both views, so their notice settings are shared.
    m_noticeManager = aOther.m_noticeManager;
    }

CMapDataBase* CMap::Db() const
    {
    return m_dataSet->MainDb();
    }

std::shared_ptr<CMapDataBaseArray> CMap::MapDataBaseArray() const
    {
    return m_dataSet->MapDataBaseArray(nullptr);
    }

uint32_t CMap::MapDataGeneration() const
    {
    return m_dataSet->Generation();
    }

std::shared_ptr<CMapStyle> CMap::Style()
    {
    CompileStyleSheet(nullptr, false);
    return m_compiledStyle;
    }

void CMap::CompileStyleSheet(FileLocation* aErrorLocation, bool aCheckAll)
    {
    // A style already compiled is kept, and aErrorLocation and aCheckAll are then ignored; a fresh
    // check needs InvalidateStyle first, as SetStyleSheetData does.
    if (m_compiledStyle)
        return;

    // The scale and exclusion scale are those of the parameters.
    std::shared_ptr<CMapStyle> style = CMapStyle::New(NewStyleParam(), nullptr, m_width, m_height, 0, 0, aErrorLocation, aCheckAll);

    // A layer counts only when its whole name is "outline" or "map-border", not when it lists them among others.
    int found = 0;
    for (const std::shared_ptr<CLayerStyle>& layer: style->layers)
        {
        Color* color = layer->name == "outline" ? &m_outlineColor : layer->name == KMapBorderLayer ? &m_mapBorderColor : nullptr;
        if (!color)
            continue;
        // A matching layer without conditional styles leaves its colour as it was, as does the
        // absence of any such layer.
        if (!layer->conditionalStyles.empty())
            *color = layer->conditionalStyles.front()->style.fill.color;
        // The search ends at the second match of either name.
        if (++found == 2)
            break;
        }
    m_compiledStyle = std::move(style);
    }

MapStyleParam CMap::NewStyleParam() const
    {
    // Built fresh for each compile from the current sheets, variables, blend set, night mode,
    // exclusion scale, pixel size and scale in view.
    MapStyleParam param;
    param.engine = m_engine;
    param.styleSheets = m_styleSheets;
    param.customIcons = m_customIcons;
    param.variables = m_variables;
    param.blendStyles = *m_blendStyles;
    param.exclusionScale = m_exclusionScale;
    param.pixelSize = m_pixelSize;
    param.SetNight(NightMode());
    param.SetScale(m_scaleDenominatorInView);
    return param;
    }

int32_t CMap::MarginInMapUnits()
    {
    CompileStyleSheet(nullptr, false);
    return m_compiledStyle->maxIntersectionDistanceInMapUnits;
    }

void CMap::SetStyleSheetData(const std::vector<std::shared_ptr<StyleSheetData>>* aSheets, const std::map<String, String>* aVariables,
                             const BlendStyleSet* aBlendStyles, FileLocation* aErrorLocation)
    {
    if (!aSheets && !aVariables && !aBlendStyles)
        return;
    // Passing the view's own list skips the self-copy but still recompiles.
    if (aSheets && aSheets != &m_styleSheets)
        m_styleSheets = *aSheets;
    if (aVariables)
        m_variables = VariableDictionary(*aVariables);
    // An equal blend set keeps the shared pointer, so the plain set stays in place.
    if (aBlendStyles && *aBlendStyles != *m_blendStyles)
        m_blendStyles = std::make_shared<BlendStyleSet>(*aBlendStyles);
    // Runs whenever any argument is non-null, even when nothing differs.
    InvalidateStyle();
    // Every conditional section is compiled, so that any fault of the new sheets shows here.
    CompileStyleSheet(aErrorLocation, true);
    }

bool CMap::SetStyleSheetVariable(const String& aName, const String& aValue)
    {
    const std::map<String, String>& variables = m_variables.Variables();
    const auto found = variables.find(aName);
    // Setting a variable to its current value changes nothing, keeps the compiled style and
    // returns false.
    if (found != variables.end() && found->second == aValue)
        return false;
    // An empty value removes the name; when the name was absent, this still drops the compiled
    // style and returns true.
    if (aValue.Length())
        m_variables.Set(aName, aValue);
    else
        m_variables.Remove(aName);
    InvalidateStyle();
    return true;
    }

bool CMap::SetStyleSheetVariable(const String& aName, int aValue)
    {
    // For example, 12 is set as the text "12".
    return SetStyleSheetVariable(aName, String(std::to_string(aValue)));
    }

bool CMap::ObjectWouldBeDrawn(const CMapDrawParam& aDrawParam, uint64_t aId, MapObjectType aType, const MString& aLayer,
                              FeatureInfo aFeatureInfo, const MString& aAttributes, const TObjectStyle** aObjectStyle)
    {
    if (aObjectStyle)
        *aObjectStyle = nullptr;
    // With map objects switched off in the parameters nothing is drawn, and no style is compiled.
    if (!aDrawParam.drawMapObjects)
        return false;
    CompileStyleSheet(nullptr, false);
    return m_compiledStyle->ObjectWouldBeDrawn(&aDrawParam, aId, aType, aLayer, aFeatureInfo, aAttributes, aObjectStyle);
    }

void CMap::SetLanguage(const String& aLanguage)
    {
    m_language = aLanguage;
    // For example, language "de" gives the attribute "name:de"; an empty language leaves the
    // attribute empty.
    if (m_language.Length())
        {
        m_nameAttribute = String("name:");
        m_nameAttribute.Append(m_language);
        }
    else
        m_nameAttribute = String();
    }

void CMap::Draw(GraphicsContext& aContext, std::shared_ptr<CMapDrawParam> aDrawParam)
    {
    CMapPainter::Draw(*this, &aContext, std::move(aDrawParam));
    }

// Notices.

void CMap::ApplyToNotices(std::function<void(CNotice&)> aFunction, bool aDrawnWithMap)
    {
    m_noticeManager->Apply(aFunction, aDrawnWithMap);
    }

void CMap::DrawNotices(GraphicsContext& aContext, const Point& aOffset)
    {
    m_noticeManager->DrawNotices(*this, aContext, aOffset);
    }

PositionedBitmap CMap::NoticeBitmap()
    {
    return m_noticeManager->NoticeBitmap(*this);
    }

void CMap::EnableNotices(bool aEnable)
    {
    m_noticeManager->EnableNotices(aEnable);
    }

void CMap::DrawNoticesAutomatically(bool aAutomatic)
    {
    m_noticeManager->DrawNoticesAutomatically(aAutomatic);
    }

bool CMap::HasNotices() const
    {
    return m_noticeManager->HasNotices();
    }

void CMap::SetCopyrightNotice()
    {
    m_noticeManager->SetCopyrightNotice(Db()->Copyright());
    }

void CMap::SetCopyrightNotice(const String& aText)
    {
    m_noticeManager->SetCopyrightNotice(aText);
    }

void CMap::SetLegend(std::shared_ptr<Legend> aLegend, const NoticePosition& aPosition, TLegendType aType)
    {
    m_noticeManager->SetLegend(std::move(aLegend), aPosition, aType);
    }

void CMap::EnableLegend(bool aEnable)
    {
    m_noticeManager->EnableNotice(CNoticeManager::KLegendKey, aEnable);
    }

bool CMap::LegendEnabled() const
    {
    return m_noticeManager->NoticeEnabled(CNoticeManager::KLegendKey);
    }

void CMap::EnableScaleBar(bool aEnable)
    {
    m_noticeManager->EnableNotice(CNoticeManager::KScaleBarKey, aEnable);
    }

bool CMap::ScaleBarEnabled() const
    {
    return m_noticeManager->NoticeEnabled(CNoticeManager::KScaleBarKey);
    }

void CMap::EnableTurnInstructions(bool aEnable)
    {
    m_noticeManager->EnableNotice(CNoticeManager::KTurnInstructionsKey, aEnable);
    }

bool CMap::TurnInstructionsEnabled() const
    {
    return m_noticeManager->NoticeEnabled(CNoticeManager::KTurnInstructionsKey);
    }

// The label bitmap.

MapLabelGraphics& CMap::LabelGraphics() const
    {
    // Made on first use, at the view's size at that moment; the three context accessors below all
    // return parts of this one object.
    if (!m_labelGraphics)
        m_labelGraphics = std::make_unique<MapLabelGraphics>(m_engine, m_width, m_height);
    return *m_labelGraphics;
    }

CLabelGraphicsContext* CMap::LabelGc() const
    {
    return &LabelGraphics().LabelGc();
    }

TTestLabelGraphicsContext* CMap::TestLabelGc() const
    {
    return &LabelGraphics().TestLabelGc();
    }

TTestZGraphicsContext* CMap::TestZGc() const
    {
    return &LabelGraphics().TestZGc();
    }

void CMap::SetPixelSize(double aPoints)
    {
    // NaN counts as too small.
    m_pixelSize = aPoints >= 0.00390625 ? std::min(aPoints, 256.0) : 0.00390625;
    // The scale is recalculated with the new pixel size, as the constructor does.
    CalculateScale();
    }

} // namespace HalvorineCore
