// What the drawing examples share: a framework made from the command line's map, font and style
// sheets, and one way of saying what failed.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "framework/framework.h"
#include "graphics/text/engine.h"
#include "graphics/text/freetype_typeface.h"
#include "render/map.h"
#include "style/map_style.h"

#include "example_style.h"
#include "example_tools.h"

namespace HalvorineExamples {

/** Says what failed and how, after the program's name: the code in hexadecimal with its message. Returns 1, the exit status. */
inline int Fail(const char* aProgram, const std::string& aWhat, HalvorineCore::Result aResult, const std::string& aNote = std::string())
    {
    std::fprintf(stderr, "%s: %s: %s%s\n", aProgram, aWhat.c_str(), CodeText(aResult).c_str(), aNote.c_str());
    return 1;
    }

/** Says what failed with a file, after the program's name: what is wrong with the file, when the system tells, and the code. Returns 1. */
inline int FailOnFile(const char* aProgram, const std::string& aWhat, const std::string& aFile, HalvorineCore::Result aResult)
    {
    std::fprintf(stderr, "%s: %s: %s\n", aProgram, aWhat.c_str(), FileCodeText(aFile, aResult).c_str());
    return 1;
    }

/**
Says that a file could not be written, after the program's name: what keeps it from being written,
when the system tells, and the code. Returns 1.
*/
inline int FailOnOutput(const char* aProgram, const std::string& aWhat, const std::string& aFile, HalvorineCore::Result aResult)
    {
    std::fprintf(stderr, "%s: %s: %s\n", aProgram, aWhat.c_str(), OutputCodeText(aFile, aResult).c_str());
    return 1;
    }

/**
Whether the font opens as a typeface; says why not under the program's name. The framework would
fail as a whole on it, and then the map would seem to blame.
*/
inline bool FontOpens(const char* aProgram, const std::string& aFont)
    {
    using namespace HalvorineCore;
    try
        {
        CEngine engine;
        engine.LoadTypefaceAccessor(std::make_unique<CFreeTypeAccessor>());
        engine.LoadTypefaceResource(String(aFont.c_str()));
        return true;
        }
    catch (...)
        {
        FailOnFile(aProgram, "cannot use the font " + aFont, aFont, CurrentExceptionResult());
        return false;
        }
    }

/**
A framework over the map with the font (the built-in one for an empty name) and a view of the
size, the style-sheet variables set and the style sheets applied in order; null after saying,
under the program's name, which file failed and how. The warnings of sheets that compile (an
attribute no element reads, a colour that does not parse) go to standard error as
style_compile --check prints them.
*/
inline std::unique_ptr<HalvorineCore::Framework> NewFramework(const char* aProgram, const std::string& aMap, const std::string& aFont,
                                                              const std::vector<std::string>& aStyleSheets, const Variables& aVariables,
                                                              int aWidth, int aHeight)
    {
    using namespace HalvorineCore;
    if (!aFont.empty() && !FontOpens(aProgram, aFont))
        return nullptr;
    Framework::Param param;
    param.mapFileName = String(aMap.c_str());
    param.fontFileName = String(aFont.c_str());
    param.viewWidth = aWidth;
    param.viewHeight = aHeight;
    Result result = KErrorNone;
    std::unique_ptr<Framework> framework = Framework::New(result, param);
    if (!framework)
        {
        FailOnFile(aProgram, "cannot open the map " + aMap, aMap, result);
        return nullptr;
        }
    for (const auto& [name, value]: aVariables)
        framework->SetStyleSheetVariable(String(name.c_str()), String(value.c_str()));
    // Given one by one, so that a sheet that does not compile is named.
    for (size_t i = 0; i < aStyleSheets.size(); i++)
        {
        const String name(aStyleSheets[i].c_str());
        if ((result = i ? framework->AppendStyleSheet(name) : framework->SetStyleSheet(name, 0)))
            {
            if (framework->StyleSheetErrorLocation().lineNumber < 0)
                {
                FailOnFile(aProgram, "cannot read the style sheet " + aStyleSheets[i], aStyleSheets[i], result);
                return nullptr;
                }
            // Compiled again as style_compile does, to say what is wrong and where.
            MapStyleParam style = framework->Map().NewStyleParam();
            style.styleSheets.clear();
            StyleSheetReport report;
            const std::vector<std::string> sheets(aStyleSheets.begin(), aStyleSheets.begin() + std::ptrdiff_t(i) + 1);
            if (CompileStyleSheets(aProgram, sheets, style, 0, false, report))
                Fail(aProgram, "style sheet " + aStyleSheets[i], result);
            return nullptr;
            }
        }
    PrintStyleSheetWarnings(framework->StyleSheetWarnings());
    return framework;
    }

/** The picture's size, "WIDTHxHEIGHT", each 1 to aMax pixels; nothing after saying what is wrong under the program's name. */
inline std::optional<std::pair<int, int>> PictureSize(const char* aProgram, const std::string& aValue, int aMax)
    {
    const auto size = NumberPair(aValue, 'x');
    const auto whole = [aMax](double aPixels) { return aPixels >= 1 && aPixels <= aMax && aPixels == int(aPixels); };
    if (!size || !whole(size->first) || !whole(size->second))
        {
        std::fprintf(stderr, "%s: --size wants two whole numbers of pixels from 1 to %d, as 1024x768, not \"%s\"\n", aProgram, aMax,
                     aValue.c_str());
        return std::nullopt;
        }
    return std::pair(int(size->first), int(size->second));
    }

/** The view's centre, "LON,LAT" in degrees; nothing after saying what is wrong under the program's name. */
inline std::optional<HalvorineCore::Point2<double>> ViewCentre(const char* aProgram, const std::string& aValue)
    {
    const auto centre = NumberPair(aValue, ',');
    if (!centre || centre->first < -180 || centre->first > 180 || centre->second < -90 || centre->second > 90)
        {
        std::fprintf(stderr, "%s: --centre wants a longitude and a latitude in degrees, as 0,25, not \"%s\"\n", aProgram, aValue.c_str());
        return std::nullopt;
        }
    return HalvorineCore::Point2<double>(centre->first, centre->second);
    }

/** The N of the scale 1 : N, above 0; nothing after saying what is wrong under the program's name. */
inline std::optional<double> ScaleDenominator(const char* aProgram, const std::string& aValue)
    {
    const std::optional<double> scale = Number(aValue);
    if (!scale || *scale <= 0)
        {
        std::fprintf(stderr, "%s: --scale wants the N of 1 : N, a number above 0, not \"%s\"\n", aProgram, aValue.c_str());
        return std::nullopt;
        }
    return scale;
    }

/**
Shows the view: centred on aCentre (degrees) at the scale 1 : aScale at the centre, either of them
given, or the whole map when neither is. Returns the exit status: 0 done, 2 for a centre beyond
what the map's projection shows (Mercator's world ends short of the poles, and a view centred
beyond it would be a blank picture), 1 when the framework refuses, after saying why.
*/
inline int ShowView(const char* aProgram, HalvorineCore::Framework& aFramework, const std::optional<HalvorineCore::Point2<double>>& aCentre,
                    const std::optional<double>& aScale)
    {
    using namespace HalvorineCore;
    if (aCentre && std::fabs(aCentre->y) > KWebMercatorLatitudeLimit &&
        aFramework.ProjectionAsProj4Param().CreateUtf8String().find("+proj=merc") != std::string::npos)
        {
        std::fprintf(stderr, "%s: --centre: latitude %g lies beyond what the map's projection shows: Web Mercator ends at %.2f "
                             "degrees north and south\n", aProgram, aCentre->y, KWebMercatorLatitudeLimit);
        return 2;
        }
    Result result = KErrorNone;
    if (!aCentre && !aScale)
        return (result = aFramework.SetViewToWholeMap()) ? Fail(aProgram, "cannot show the whole map", result) : 0;
    if (aCentre && (result = aFramework.SetViewCenter(aCentre->x, aCentre->y, CoordType::KDegrees)))
        return Fail(aProgram, "cannot centre the view there", result);
    // The scale asked for is the one at the centre, which the legend shows and the tools report.
    if (aScale && (result = aFramework.SetScaleDenominatorInView(*aScale)))
        return Fail(aProgram, "cannot show the map at that scale", result);
    return 0;
    }

} // namespace HalvorineExamples
