// Test support for the style-sheet compiler: compiling sheets given as text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/sax.h"
#include "core/string.h"
#include "graphics/paint/blend_style.h"
#include "style/map_style.h"

namespace HalvorineTest {

struct TStyleOptions
    {
    double scale = 10000;
    double pixelSize = 1;
    double exclusionScale = 0;
    bool checkAll = false;
    bool night = false;
    std::map<std::string, std::string> variables;
    HalvorineCore::BlendStyleSet blendStyles;
    /** Needed by icons; none by default. */
    std::shared_ptr<HalvorineCore::CEngine> engine;
    std::shared_ptr<HalvorineCore::CThreadSafeIconList> customIcons;
    };

inline HalvorineCore::MapStyleParam StyleParam(const std::vector<std::string>& aSheets, const TStyleOptions& aOptions)
    {
    using namespace HalvorineCore;
    MapStyleParam param;
    for (const std::string& sheet: aSheets)
        param.styleSheets.push_back(std::make_shared<StyleSheetData>(sheet.data(), unsigned(sheet.size())));
    param.pixelSize = aOptions.pixelSize;
    for (const auto& [name, value]: aOptions.variables)
        param.variables.Set(String(name), String(value));
    param.blendStyles = aOptions.blendStyles;
    param.engine = aOptions.engine;
    param.customIcons = aOptions.customIcons;
    param.SetNight(aOptions.night);
    return param;
    }

/** The compiled style of the sheets, in order. */
inline std::shared_ptr<HalvorineCore::CMapStyle> CompileSheets(const std::vector<std::string>& aSheets, const TStyleOptions& aOptions = {},
                                                              HalvorineCore::FileLocation* aLocation = nullptr)
    {
    using namespace HalvorineCore;
    return CMapStyle::New(StyleParam(aSheets, aOptions), nullptr, 0, 0, aOptions.scale, aOptions.exclusionScale, aLocation,
                          aOptions.checkAll);
    }

inline std::shared_ptr<HalvorineCore::CMapStyle> CompileSheet(const std::string& aSheet, const TStyleOptions& aOptions = {})
    {
    return CompileSheets({ aSheet }, aOptions);
    }

/** The code a compilation fails with, 0 when it compiles. */
inline uint32_t CompileFailure(const std::string& aSheet, const TStyleOptions& aOptions = {}, HalvorineCore::FileLocation* aLocation = nullptr)
    {
    try
        {
        CompileSheets({ aSheet }, aOptions, aLocation);
        }
    catch (const HalvorineCore::Result& result)
        {
        return result;
        }
    return 0;
    }

/** A sheet of one layer "a" with the given content. */
inline std::string LayerSheet(const std::string& aContent, const std::string& aLayerAttributes = "")
    {
    return "<HalvorineStyleSheet><layer name='a'" + aLayerAttributes + ">" + aContent + "</layer></HalvorineStyleSheet>";
    }

/** The unconditional object style of the first layer. */
inline const HalvorineCore::TObjectStyle& FirstStyle(const HalvorineCore::CMapStyle& aStyle)
    {
    return aStyle.layers.at(0)->conditionalStyles.at(0)->style;
    }

/** The object style of the first layer compiled from the content. */
inline HalvorineCore::TObjectStyle LayerStyle(const std::string& aContent, const TStyleOptions& aOptions = {})
    {
    return FirstStyle(*CompileSheet(LayerSheet(aContent), aOptions));
    }

} // namespace HalvorineTest
