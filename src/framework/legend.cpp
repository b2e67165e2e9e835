/*
 * Builds and sets up legends. The framework that draws the samples is made from the map's own
 * framework. Lengths given with a unit become pixels at the legend's resolution, and each line's
 * height comes from the font size at the moment the line is added. SetResolution fixes the
 * conversion factors and resets the border, margin, minimum line height and font size, so each
 * constructor calls it before Populate or Copy changes those. The navigation callbacks only pass
 * their data on to the shared, thread-safe navigation record, whose serial Serial reports.
 */
#include "framework/legend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/outcome.h"
#include "framework/framework.h"
#include "framework/legend_navigation_state.h"
#include "graphics/paint/bitmap.h"
#include "mapdata/dataset/map_data_set.h"
#include "mapdata/map_object.h"
#include "mapdata/reserved_names.h"

namespace HalvorineCore {

namespace {

/** The standard sample rows: the first four carry a "ref". */
struct TSampleRow
    {
    MapObjectType type;
    const char* layer;
    FeatureType featureType;
    // Null for rows without a ref; Populate then gives such a row empty attributes.
    const char* ref;
    const char* text;
    };

// Populate appends one sample line per row, in this order.
const TSampleRow KSampleRows[] =
    {
    { MapObjectType::KLine, "road/major", 0, "M1", "motorway" },
    { MapObjectType::KLine, "road/major", 2, "A1", "trunk road" },
    { MapObjectType::KLine, "road/major", 4, "A123", "primary road" },
    { MapObjectType::KLine, "road/mid", 6, "B1234", "secondary road" },
    { MapObjectType::KLine, "road/mid", 8, nullptr, "tertiary road" },
    { MapObjectType::KLine, "path", 17, nullptr, "cycleway" },
    { MapObjectType::KLine, "path", 20, nullptr, "bridle path" },
    { MapObjectType::KLine, "path", 18, nullptr, "footpath" },
    { MapObjectType::KPolygon, "land/major", LetterFeatureType("for"), nullptr, "forest" },
    { MapObjectType::KPolygon, "land/minor", LetterFeatureType("par"), nullptr, "park" },
    { MapObjectType::KPolygon, "land/minor", LetterFeatureType("gra"), nullptr, "grassland" },
    { MapObjectType::KPolygon, "land/minor", LetterFeatureType("orc"), nullptr, "orchard, vineyard" },
    { MapObjectType::KPolygon, "land/minor", LetterFeatureType("cmr"), nullptr, "commercial, industrial" },
    { MapObjectType::KPolygon, "land/minor", LetterFeatureType("cns"), nullptr, "construction, quarry" },
    { MapObjectType::KPoint, "amenity/minor", LetterFeatureType("stn"), nullptr, "station" },
    };

// AddTextLine looks for this marker to set m_hasScale, and Populate appends it for the KScaleText
// bit.
const String KScaleMarker("{scale}");

/** The framework that draws a legend's samples, made from the one it explains; its failure is thrown. */
std::unique_ptr<Framework> NewLegendFramework(const Framework& aSource)
    {
    // CreateLegendFramework fills result when it fails; the failure is then thrown so that Outcome
    // in New or Copy can turn it into a Result.
    Result result = KErrorNone;
    std::unique_ptr<Framework> framework = aSource.CreateLegendFramework(result);
    if (!framework)
        throw result;
    return framework;
    }

} // namespace

// LegendObjectParam.

LegendObjectParam::LegendObjectParam(int aLineHeight, const FontSpec& aFontSpec, Color aTextColor, Align aAlignment, bool aMetricUnits):
    lineHeight(aLineHeight),
    fontSpec(aFontSpec),
    textColor(aTextColor),
    alignment(aAlignment),
    metricUnits(aMetricUnits)
    {
    }

// Legend: making and copying.

Legend::Legend(double aResolutionDpi):
    m_navigationState(std::make_shared<ThreadSafeNavigationState>())
    {
    // Without a framework, the lengths and font size still get their defaults for this resolution.
    SetResolution(aResolutionDpi);
    }

Legend::Legend(Framework& aFramework, unsigned aStyle):
    m_navigationState(std::make_shared<ThreadSafeNavigationState>())
    {
    // This may throw before any other member is set.
    m_framework = NewLegendFramework(aFramework);
    // Held weakly, so the legend does not keep the main map alive.
    m_map = aFramework.m_map;
    // The samples' image is transparent outside the samples.
    m_framework->DrawBackground(false);
    // The resolution comes from the new framework, so every length matches the pixels it draws in.
    SetResolution(m_framework->ResolutionDpi());
    if (aStyle)
        {
        // Without a data set or a main database the title passed to Populate is an empty String.
        const CMapDataBase* mainDb = aFramework.m_map_data_set ? aFramework.m_map_data_set->MainDb() : nullptr;
        Populate(aStyle, mainDb ? mainDb->DataSetName() : String());
        }
    }

Legend::Legend(const Legend& aOther):
    MFrameworkObserver(),
    m_navigationState(std::make_shared<ThreadSafeNavigationState>())
    {
    // At 72 dpi a point is one pixel. Copy then overwrites the conversion factors with those of
    // aOther.
    SetResolution(72);
    Copy(aOther);
    }

Legend::~Legend() = default;

std::unique_ptr<Legend> Legend::New(Result& aResult, Framework& aFramework, unsigned aStyle)
    {
    // Outcome catches a failure thrown by the constructor and reports it in aResult.
    return Outcome(aResult, [&]() -> std::unique_ptr<Legend>
        {
        return std::make_unique<Legend>(aFramework, aStyle);
        });
    }

std::unique_ptr<Legend> Legend::Copy(Result& aResult, const Legend& aOther)
    {
    return Outcome(aResult, [&]() -> std::unique_ptr<Legend>
        {
        return std::make_unique<Legend>(aOther);
        });
    }

void Legend::Copy(const Legend& aOther)
    {
    // Made first, so that a failure leaves this legend as it was.
    std::unique_ptr<Framework> framework;
    // A source without a framework of its own leaves this legend with none, once the null pointer
    // is moved in.
    if (aOther.m_framework)
        {
        framework = NewLegendFramework(*aOther.m_framework);
        framework->DrawBackground(false);
        }
    std::vector<LegendObjectParam> lines;
    // When copying onto itself, the lines and the navigation record stay as they are, and only the
    // framework is made again.
    if (&aOther != this)
        lines = aOther.m_lines;

    // The old framework is replaced only after the new one has been made.
    m_framework = std::move(framework);
    m_map = aOther.m_map;
    if (&aOther != this)
        {
        m_lines = std::move(lines);
        *m_navigationState = *aOther.m_navigationState;
        }
    m_backgroundColor = aOther.m_backgroundColor;
    m_borderColor = aOther.m_borderColor;
    m_borderWidth = aOther.m_borderWidth;
    m_borderRadius = aOther.m_borderRadius;
    m_marginWidth = aOther.m_marginWidth;
    m_minLineHeight = aOther.m_minLineHeight;
    m_fontSpec = aOther.m_fontSpec;
    m_textColor = aOther.m_textColor;
    m_alignment = aOther.m_alignment;
    m_polygonRotation = aOther.m_polygonRotation;
    m_pixelsPerMeter = aOther.m_pixelsPerMeter;
    m_pixelsPerPoint = aOther.m_pixelsPerPoint;
    m_pixelsPerInch = aOther.m_pixelsPerInch;
    m_hasScale = aOther.m_hasScale;
    m_hasTurnLine = aOther.m_hasTurnLine;
    m_hasHeightProfileLine = aOther.m_hasHeightProfileLine;
    }

void Legend::SetResolution(double aResolutionDpi)
    {
    m_pixelsPerInch = aResolutionDpi;
    // Inches to metres: at 254 dpi this gives 10000 pixels per metre, or 10 per millimetre.
    m_pixelsPerMeter = aResolutionDpi / 2.54 * 100;
    m_pixelsPerPoint = aResolutionDpi / 72;
    m_borderWidth = 0;
    // At 144 dpi pixelsPerPoint is 2, which gives radius 8, margin 16, minimum line height 28 and
    // font size 14.
    m_borderRadius = SaturatedRound(4 * m_pixelsPerPoint);
    m_marginWidth = SaturatedRound(8 * m_pixelsPerPoint);
    m_minLineHeight = SaturatedRound(14 * m_pixelsPerPoint);
    m_fontSpec.instance.SetToSize(SaturatedRound(7 * m_pixelsPerPoint));
    }

// Settings.

int32_t Legend::Pixels(double aValue, const char* aUnit) const
    {
    double factor = 1;
    // The length check comes first, so "ptx", "p" or an empty unit falls through to factor 1,
    // which means pixels.
    if (aUnit && std::strlen(aUnit) == 2)
        {
        if (!std::strcmp(aUnit, "pt"))
            factor = m_pixelsPerPoint;
        else if (!std::strcmp(aUnit, "pc"))
            factor = 12 * m_pixelsPerPoint;
        else if (!std::strcmp(aUnit, "mm"))
            factor = m_pixelsPerMeter / 1000;
        else if (!std::strcmp(aUnit, "cm"))
            factor = m_pixelsPerMeter / 100;
        else if (!std::strcmp(aUnit, "in"))
            factor = m_pixelsPerInch;
        }
    // For example, 3 mm at 254 dpi is 3 × 10 = 30 pixels.
    return SaturatedRound(aValue * factor);
    }

int32_t Legend::PositivePixels(double aValue, const char* aUnit) const
    {
    const int32_t pixels = Pixels(aValue, aUnit);
    // Values that round to 0, such as 0.4, and negative values all give 0.
    return pixels < 1 ? 0 : pixels;
    }

void Legend::SetFontSize(double aSize, const char* aUnit)
    {
    // At 72 dpi the bounds are 10 and 72, so 6 pt becomes 10. At 1 dpi the upper bound is 1, and
    // max(min(x, 1), 10) makes the lower bound win.
    const int32_t lower = std::max(10, SaturatedRound(4 * m_pixelsPerPoint));
    const int32_t upper = SaturatedRound(72 * m_pixelsPerPoint);
    const int32_t size = std::max(std::min(Pixels(aSize, aUnit), upper), lower);
    m_fontSpec.instance.SetToSize(size);
    }

void Legend::SetBorder(Color aColor, double aWidth, double aRadius, const char* aUnit)
    {
    m_borderColor = aColor;
    m_borderWidth = std::max(Pixels(aWidth, aUnit), 0);
    m_borderRadius = std::max(Pixels(aRadius, aUnit), 0);
    }

void Legend::SetMarginWidth(double aWidth, const char* aUnit)
    {
    m_marginWidth = PositivePixels(aWidth, aUnit);
    }

void Legend::SetMinLineHeight(double aHeight, const char* aUnit)
    {
    m_minLineHeight = PositivePixels(aHeight, aUnit);
    }

void Legend::SetLabelWrapWidth(double aWidth, const char* aUnit)
    {
    m_labelWrapWidth = PositivePixels(aWidth, aUnit);
    }

void Legend::SetPolygonRotation(double aDegrees)
    {
    // Stored in radians.
    m_polygonRotation = aDegrees * M_PI / 180;
    }

void Legend::SetMainStyleSheet(const char* aText, size_t aLength)
    {
    // A text beyond what a sheet can hold is ignored like one that does not compile.
    if (m_framework && aLength <= UINT32_MAX)
        m_framework->SetStyleSheet(aText, unsigned(aLength), 0);
    }

void Legend::SetExtraStyleSheet(const char* aText, size_t aLength)
    {
    if (!m_framework || aLength > UINT32_MAX)
        return;
    m_framework->DeleteStyleSheet(1);
    m_framework->AppendStyleSheet(aText, unsigned(aLength));
    }

// Lines.

int Legend::FontCeiling() const
    {
    // The font size can be fractional; rounding up keeps line heights from falling short of the
    // text.
    return int(std::ceil(m_fontSpec.instance.size));
    }

bool Legend::FrameworkMetricUnits() const
    {
    // With no framework the legend falls back to metric units.
    return m_framework ? m_framework->MetricUnits() : true;
    }

LegendObjectParam& Legend::AddLine(int aLineHeight, bool aMetricUnits)
    {
    // The line copies the current font, text colour and alignment, so later changes to the
    // settings do not touch lines already added. The reference is valid only until the next
    // AddLine, because the vector may reallocate.
    return m_lines.emplace_back(aLineHeight, m_fontSpec, m_textColor, m_alignment, aMetricUnits);
    }

void Legend::AddTextLine(const String& aText)
    {
    const int c = FontCeiling();
    // A text line is 1.5 font heights with integer halving: a font of 14 gives 14 + 7 = 21, or the
    // minimum line height if that is larger.
    AddLine(std::max(m_minLineHeight, c + c / 2), true).text = aText;
    if (aText.Find(KScaleMarker) != KNotFound)
        m_hasScale = true;
    }

void Legend::AddMapObjectLine(MapObjectType aType, const String& aLayer, FeatureInfo aFeatureInfo, const String& aStringAttributes,
                              const String& aText)
    {
    LegendObjectParam& line = AddLine(m_minLineHeight, true);
    line.type = int32_t(aType);
    line.layer = aLayer;
    line.featureInfo = aFeatureInfo;
    line.stringAttributes = aStringAttributes;
    line.text = aText;
    }

void Legend::AddScaleLine()
    {
    // A scale line is three font heights tall, a height profile four and a turn line one, each at
    // least the minimum line height.
    AddLine(std::max(m_minLineHeight, 3 * FontCeiling()), FrameworkMetricUnits()).isScale = true;
    m_hasScale = true;
    }

void Legend::AddHeightProfileLine()
    {
    AddLine(std::max(m_minLineHeight, 4 * FontCeiling()), FrameworkMetricUnits()).isHeightProfile = true;
    m_hasHeightProfileLine = true;
    }

void Legend::AddTurnLine(bool aAbbreviate)
    {
    LegendObjectParam& line = AddLine(std::max(m_minLineHeight, FontCeiling()), FrameworkMetricUnits());
    line.isTurn = true;
    line.abbreviate = aAbbreviate;
    m_hasTurnLine = true;
    }

void Legend::Clear()
    {
    m_lines.clear();
    m_hasScale = false;
    }

void Legend::Populate(unsigned aFlags, const MString& aTitle)
    {
    m_textColor = 0xFF5A5A5A;
    m_alignment = Align::KCenter;

    String title;
    // With KTitle and KScaleText and the title "X" the text becomes "X {scale}"; with KScaleText
    // alone it is just "{scale}".
    if (aFlags & KTitle)
        title = aTitle;
    if (aFlags & KScaleText)
        {
        if (title.Length())
            title.Append(String(" "));
        title.Append(KScaleMarker);
        }
    if (title.Length())
        {
        // The title is added at 10 pt and every later line at 6 pt, because each line keeps the
        // font in force when it was added.
        SetFontSize(10, "pt");
        AddTextLine(title);
        }
    SetFontSize(6, "pt");

    if (aFlags & KSamples)
        {
        m_alignment = Align::KRight;
        String attributes;
        for (const TSampleRow& row: KSampleRows)
            {
            // Rows without a ref get empty attributes.
            if (row.ref)
                attributes.SetAttribute(String(KRefAttribute), String(row.ref));
            else
                attributes = String();
            AddMapObjectLine(row.type, String(row.layer), FeatureInfo(row.featureType), attributes, String(row.text));
            }
        }

    // The default box has a 1 pt border and a 4 pt radius; the turn panel uses a 3 pt radius and
    // the transparent scale bar clears both.
    SetBorder(0xFFAAAAAA, 1, 4, "pt");
    m_backgroundColor = 0xE0FFFFFF;
    if (aFlags & KTurnPanel)
        {
        SetBorder(0xFFAAAAAA, 1, 3, "pt");
        m_textColor = 0xFF555555;
        m_backgroundColor = 0xFFFFFFFF;
        SetFontSize(7, "pt");
        // The turn panel uses a 3 pt margin in place of the 8 pt one set by SetResolution.
        m_marginWidth = std::max(SaturatedRound(3 * m_pixelsPerPoint), 0);
        }
    else if (aFlags & KTransparentScaleBar)
        {
        m_textColor = 0xFF555555;
        m_diagramColor = 0xFF555555;
        // A colour of 0 is used for both the background and the border.
        m_backgroundColor = 0;
        m_borderColor = 0;
        m_borderWidth = 0;
        m_borderRadius = 0;
        }
    if (aFlags & KHeightProfile)
        AddHeightProfileLine();
    if (aFlags & KScaleBar)
        {
        // The scale bar is centred even after the samples switched the alignment to the right.
        m_alignment = Align::KCenter;
        AddScaleLine();
        }
    }

// The notice that shows the legend reaches it as an MNoticeLegend.

MNoticeLegend& NoticeLegend(Legend& aLegend)
    {
    // Gives the legend as its MNoticeLegend base.
    return aLegend;
    }

// Navigation.

uint32_t Legend::Serial() const
    {
    return m_navigationState->Serial();
    }

void Legend::SetNavigationState(std::shared_ptr<ThreadSafeNavigationState> aState)
    {
    // A null record is ignored, and the current one is kept.
    if (aState)
        m_navigationState = std::move(aState);
    }

void Legend::SetTurnInstruction(const MString& aText)
    {
    // Goes to the shared record, which the header allows other threads to write.
    m_navigationState->SetTurnInstruction(aText);
    }

String Legend::TurnInstruction() const
    {
    return m_navigationState->TurnInstruction();
    }

void Legend::OnRoute(std::shared_ptr<HalvorineCore::Route> aRoute)
    {
    m_navigationState->SetRoute(std::move(aRoute));
    }

void Legend::OnTurn(const NavigatorTurn& aFirst, const NavigatorTurn* aSecond, const NavigatorTurn* aContinuation, double aDistance,
                    double aTime)
    {
    m_navigationState->SetTurn(aFirst, aSecond, aContinuation, aDistance, aTime);
    }

void Legend::OnState(HalvorineCore::NavigationState aState)
    {
    m_navigationState->SetState(aState);
    }

} // namespace HalvorineCore
