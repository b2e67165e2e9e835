// Compiles fuzzed bytes as a style sheet under fuzzed variables. A compilation may fail only with
// a Result; when it fails with one of the XML class, the position folded into the code is the one
// reported, and each variable the report names as not set is unset and used in the sheet. A
// compiled style answers its queries, and its reaches are finite and not negative.
//
// The first byte chooses: bit 0 the checking pass, bit 1 night mode, bits 2-5 the scale
// (1000 x 2^n), bits 6-7 the pixel size (0.25, 0.5, 1 or 2 points). Then come the variables, one
// "name=value" a line, up to a NUL byte; the style sheet is the rest.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/result.h"
#include "core/sax.h"
#include "geometry/clip_region.h"
#include "graphics/text/default_font.h"
#include "graphics/text/engine.h"
#include "graphics/text/freetype_typeface.h"
#include "style/draw_param.h"
#include "style/layer_style.h"
#include "style/map_style.h"
#include "style/style_sheet_report.h"

using namespace HalvorineCore;

namespace {

void Check(bool condition)
    {
    if (!condition)
        __builtin_trap();
    }

void AddVariables(MapStyleParam& aParam, const char* aText, size_t aLength)
    {
    const char* end = aText + aLength;
    while (aText < end)
        {
        const char* lineEnd = static_cast<const char*>(std::memchr(aText, '\n', size_t(end - aText)));
        if (!lineEnd)
            lineEnd = end;
        const char* equals = static_cast<const char*>(std::memchr(aText, '=', size_t(lineEnd - aText)));
        if (equals)
            aParam.variables.Set(String(aText, unsigned(equals - aText)), String(equals + 1, unsigned(lineEnd - equals - 1)));
        aText = lineEnd + 1;
        }
    }

void CheckStyle(const CMapStyle& aStyle)
    {
    Check(aStyle.maxIntersectionDistance >= 0 && aStyle.maxIntersectionDistanceInMapUnits >= 0);
    for (const std::shared_ptr<CLayerStyle>& layer: aStyle.layers)
        {
        Check(std::isfinite(layer->maxIntersectionDistance) && layer->maxIntersectionDistance >= 0);
        for (size_t i = 0; i < layer->conditionalStyles.size(); i++)
            Check(layer->conditionalStyles[i]->test.StyleIndex() == int32_t(i));
        }
    const ClipRegion clip(Rect(0, 0, 1000, 1000));
    Check(aStyle.CreateMultiLayerDataParam(clip, 0, KDrawingPurpose).size() == aStyle.layers.size());
    const TObjectStyle* style = nullptr;
    const std::u16string attributes(u"label\0name=x\0kind=road", 22);
    for (const std::shared_ptr<CLayerStyle>& layer: aStyle.layers)
        {
        try
            {
            if (aStyle.ObjectWouldBeDrawn(nullptr, 1, MapObjectType::KLine, layer->name, FeatureInfo(),
                                          String(attributes.data(), unsigned(attributes.size())), &style))
                Check(style != nullptr);
            }
        catch (const Result&)
            {
            // A condition may ask for what an object known by its parts does not have (@area).
            }
        }
    }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
    {
    if (size < 1 || size > 65536)
        return 0;
    const uint8_t flags = input[0];
    const char* rest = reinterpret_cast<const char*>(input + 1);
    const size_t restLength = size - 1;
    const char* nul = static_cast<const char*>(std::memchr(rest, 0, restLength));
    const size_t variablesLength = nul ? size_t(nul - rest) : 0;
    const char* sheet = nul ? nul + 1 : rest;
    const size_t sheetLength = restLength - (nul ? variablesLength + 1 : 0);

    // Icons need an engine, and text icons a font.
    static const std::shared_ptr<CEngine> engine = []
        {
        auto made = std::make_shared<CEngine>();
        made->LoadTypefaceAccessor(std::make_unique<CFreeTypeAccessor>());
        made->LoadTypefaceResource(KDefaultFont, KDefaultFontSize, false);
        return made;
        }();
    MapStyleParam param;
    param.engine = engine;
    const double pixelSizes[] = { 0.25, 0.5, 1, 2 };
    param.pixelSize = pixelSizes[flags >> 6];
    AddVariables(param, rest, variablesLength);
    param.SetNight((flags & 2) != 0);
    if (sheetLength)
        param.styleSheets.push_back(std::make_shared<StyleSheetData>(sheet, unsigned(sheetLength)));
    StyleSheetReport report;
    param.report = &report;
    FileLocation location;
    try
        {
        const std::shared_ptr<CMapStyle> style = CMapStyle::New(param, nullptr, 0, 0, 1000.0 * (1 << ((flags >> 2) & 15)), 0,
                                                                &location, (flags & 1) != 0);
        Check(location.lineNumber == -1);
        CheckStyle(*style);
        }
    catch (const Result& result)
        {
        if (result >= 0x10000000 && result < 0x2B000000 && location.lineNumber >= 0)
            Check((result & 0xFFFF) == (uint32_t(location.lineNumber) & 0xFFFF));
        const std::string text(sheet, sheetLength);
        for (const std::string& name: report.unsetVariables)
            Check(!name.empty() && !param.variables.Variables().count(String(name.c_str())) &&
                  text.find("&" + name + ";") != std::string::npos);
        }
    return 0;
    }
