#include "style/map_style.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "core/file.h"
#include "core/result.h"
#include "core/stream.h"
#include "geometry/tile.h"
#include "graphics/context/graphics_context.h"
#include "graphics/text/engine.h"
#include "mapdata/map_data_condition.h"
#include "style/label_compilation.h"
#include "style/style_sheet_handler.h"

namespace HalvorineCore {

namespace {

constexpr unsigned KFileBufferSize = 65536;
/** The XML-class results, whose low 24 bits hold the line and column of the fault. */
constexpr uint32_t KFirstNonXmlResult = 0x2B000000;
/** The parser's codes for a document that ends inside an element and for an end tag that does not match. */
constexpr uint32_t KXmlNoElements = 3;
constexpr uint32_t KXmlTagMismatch = 7;

/**
A variable's value as the literal of an entity declaration, such that the entity's replacement
text reads back as the value wherever the entity is used: the delimiter and "%" become character
references, and "&" and "<" references to character references, which the declaration turns into
the character references themselves (an attribute value may not hold a "<" from an entity).
White space stays as it is; in an attribute value XML makes each one a space.
*/
std::string EntityValueLiteral(const String& aValue)
    {
    std::string literal = "\"";
    for (const char c: aValue.CreateUtf8String())
        switch (c)
            {
            case '"': literal += "&#34;"; break;
            case '%': literal += "&#37;"; break;
            case '&': literal += "&#38;#38;"; break;
            case '<': literal += "&#38;#60;"; break;
            default: literal += c; break;
            }
    return literal + "\"";
    }

/** Whether the XML reader takes the declaration: the name must be an XML name and the value XML text. */
bool IsWellFormedDeclaration(const std::string& aDeclaration)
    {
    const std::string document = "<!DOCTYPE d [" + aDeclaration + "]><d/>";
    MemoryInputStream stream(reinterpret_cast<const uint8_t*>(document.data()), int64_t(document.size()));
    Sax::CXmlReader reader;
    try
        {
        reader.Parse(stream);
        }
    catch (const Result&)
        {
        return false;
        }
    return true;
    }

/** An error of the XML class carries the position; the compilation puts in the one of the sheet it compiled. */
uint32_t WithPosition(uint32_t aCode, const FileLocation& aLocation)
    {
    if (aCode < KFirstXmlResult || aCode >= KFirstNonXmlResult)
        return aCode;
    return (aCode & 0x3F000000) | ((uint32_t(aLocation.columnNumber) & 0xFF) << 16) | (uint32_t(aLocation.lineNumber) & 0xFFFF);
    }

/**
The names the text refers to as general entities ("&name;") that are neither XML's own, nor
variables, nor declared in the text itself, in the order of their first use.
*/
std::vector<std::string> UnsetVariables(const std::string& aText, const VariableDictionary& aVariables)
    {
    static const char* const KPredefined[] = { "amp", "lt", "gt", "quot", "apos" };
    std::vector<std::string> names;
    for (size_t at = aText.find('&'); at != std::string::npos; at = aText.find('&', at + 1))
        {
        const size_t end = aText.find_first_of(";&<>\"' \t\r\n", at + 1);
        if (end == std::string::npos || aText[end] != ';' || end == at + 1 || aText[at + 1] == '#')
            continue;
        const std::string name = aText.substr(at + 1, end - at - 1);
        const bool predefined = std::find(std::begin(KPredefined), std::end(KPredefined), name) != std::end(KPredefined);
        if (predefined || aVariables.Variables().count(String(name.c_str())) || std::find(names.begin(), names.end(), name) != names.end())
            continue;
        bool declared = false;
        for (size_t d = aText.find("<!ENTITY"); d != std::string::npos && !declared; d = aText.find("<!ENTITY", d + 1))
            {
            const size_t first = aText.find_first_not_of(" \t\r\n", d + 8);
            declared = first != std::string::npos && aText.compare(first, name.size(), name) == 0 &&
                       first + name.size() < aText.size() && std::isspace(static_cast<unsigned char>(aText[first + name.size()]));
            }
        if (!declared)
            names.push_back(name);
        }
    return names;
    }

} // namespace

std::string StyleSheetVariablesDtd(const VariableDictionary& aVariables)
    {
    std::string dtd;
    for (const auto& [name, value]: aVariables.Variables())
        {
        const std::string declaration = "<!ENTITY " + name.CreateUtf8String() + " " + EntityValueLiteral(value) + ">";
        if (!IsWellFormedDeclaration(declaration))
            throw Result(KErrorInvalidParameter);
        dtd += declaration;
        dtd += '\n';
        }
    return dtd;
    }

// StyleSheetData

StyleSheetData::StyleSheetData(const char* aFileName)
    {
    if (!aFileName || !*aFileName)
        throw Result(KErrorInvalidParameter);
    SimpleFileInputStream stream(aFileName, KFileBufferSize);
    const int64_t length = stream.StreamLength();
    if (length <= 0)
        throw Result(KErrorGeneral);
    if (uint64_t(length) > text.max_size())
        throw Result(KErrorNoMemory);
    text.resize(size_t(length));
    uint64_t done = 0;
    while (done < uint64_t(length))
        {
        const unsigned count = unsigned(std::min<uint64_t>(uint64_t(length) - done, 1u << 30));
        unsigned read = 0;
        stream.ReadBytes(reinterpret_cast<uint8_t*>(text.data()) + done, count, read);
        if (read < count)
            throw Result(KErrorIo);
        done += read;
        }
    // An open descriptor cannot be opened again by name.
    if (!(aFileName[0] == ':' && aFileName[1] >= '0' && aFileName[1] <= '9'))
        fileName = aFileName;
    }

StyleSheetData::StyleSheetData(const char* aText, unsigned aLength)
    {
    if (!aText || aLength == 0)
        throw Result(KErrorInvalidParameter);
    text.assign(aText, aLength);
    }

// MapStyleParam

void MapStyleParam::SetScale(double aScale)
    {
    scale = aScale;
    variables.Set(String("scale"), String(std::to_string(std::llround(aScale))));
    variables.Set(String("zoom"), String(std::to_string(std::llround(OsmZoomLevelFromScaleDenominator(aScale, 256, pixelSize)))));
    }

void MapStyleParam::SetNight(bool aNight)
    {
    night = aNight;
    if (aNight)
        variables.Set(String("night"), String("1"));
    else
        variables.Remove(String("night"));
    }

// CMapStyle

std::shared_ptr<CMapStyle> CMapStyle::New(MapStyleParam aParam, GraphicsContext* aContext, int aViewWidth, int aViewHeight,
                                          double aScale, double aExclusionScale, FileLocation* aErrorLocation, bool aCheckAll)
    {
    if (aScale != 0)
        aParam.SetScale(aScale);
    if (aExclusionScale != 0)
        aParam.exclusionScale = aExclusionScale;
    if (aContext && aContext->TransformsPoints() && aViewWidth > 0)
        {
        // Through a perspective camera the middle of the view shows the map at another scale.
        Point left(0, aViewHeight / 2);
        Point right(aViewWidth, aViewHeight / 2);
        if (aContext->Transform(left, 0) || aContext->Transform(right, 0))
            throw Result(KErrorTransformFailed);
        const double ratio = double(right.x - left.x) / aViewWidth;
        if (ratio > 0)
            aParam.SetScale(aParam.scale * ratio);
        }
    if (aCheckAll)
        {
        aParam.checkAll = true;
        CMapStyle checked(aParam, aErrorLocation);
        aParam.checkAll = false;
        // The checking pass has seen every section, and so said all there is to say.
        aParam.logger = nullptr;
        aParam.report = nullptr;
        }
    return std::make_shared<CMapStyle>(aParam, aErrorLocation);
    }

CMapStyle::CMapStyle(const MapStyleParam& aParam, FileLocation* aErrorLocation):
    pixelSize(aParam.pixelSize)
    {
    const std::string dtd = StyleSheetVariablesDtd(aParam.variables);
    LabelCompilationData labelData;
    FileLocation location;
    if (aErrorLocation)
        *aErrorLocation = location;
    for (const std::shared_ptr<StyleSheetData>& sheet: aParam.styleSheets)
        {
        if (!sheet)
            continue;
        MemoryInputStream stream(reinterpret_cast<const uint8_t*>(sheet->text.data()), int64_t(sheet->text.size()));
        Sax::CXmlReader reader;
        CStyleSheetHandler handler(*this, aParam, reader, stream, labelData);
        handler.SetSheetName(sheet->fileName);
        reader.SetContentHandler(&handler);
        reader.SetFeature(Sax::CXmlReader::TFeature::KUseForeignDtd, true);
        reader.SetExternalDTD(dtd.c_str());
        try
            {
            reader.Parse(stream, &location);
            }
        catch (const Result& result)
            {
            if (aErrorLocation)
                *aErrorLocation = location;
            // The parser notices a tag left open only where another ends or the text does; the
            // report points at the tag itself.
            const uint32_t parserCode = (uint32_t(result) - KFirstXmlResult) >> 24;
            if (aParam.report)
                {
                aParam.report->sheet = sheet->fileName;
                aParam.report->unsetVariables = UnsetVariables(sheet->text, aParam.variables);
                }
            if (aParam.report && result >= KFirstXmlResult && result < KFirstNonXmlResult &&
                (parserCode == KXmlNoElements || parserCode == KXmlTagMismatch))
                if (const StyleSheetRemark* open = handler.OpenElement())
                    aParam.report->openElement = *open;
            throw Result(WithPosition(result, location));
            }
        }

    fonts.reserve(labelData.fonts.size());
    for (const FontSpec& font: labelData.fonts)
        fonts.emplace_back(aParam.engine, font);
    textBoxStyles = std::move(labelData.boxStyles);

    scale = int32_t(std::clamp(std::round(aParam.scale), double(INT32_MIN), double(INT32_MAX)));
    double reach = 0;
    for (const std::shared_ptr<CLayerStyle>& layer: layers)
        reach = std::max(reach, layer->maxIntersectionDistance);
    maxIntersectionDistance = int32_t(std::min(std::ceil(reach), double(INT32_MAX)));
    const double mapUnits = std::ceil(aParam.scale * (pixelSize / KPointsPerMetre) * 32 * reach);
    maxIntersectionDistanceInMapUnits = int32_t(std::clamp(std::isnan(mapUnits) ? 0 : mapUnits, 0.0, double(INT32_MAX)));

    SetLocationIcon(aParam.engine);
    SetBlendStyle(aParam.blendStyles);
    for (const std::shared_ptr<CLayerStyle>& layer: layers)
        if (layer->conditionalStyles.size() != 1 || layer->conditionalStyles.front()->test.TestKind() != MapObjectTest::Kind::KAlwaysTrue)
            layer->condition = std::make_shared<MapDataCondition>(*layer);
    }

CMapStyle::~CMapStyle() = default;

} // namespace HalvorineCore
