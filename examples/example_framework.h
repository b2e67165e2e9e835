// What the drawing examples share: a framework made from the command line's map, font and style
// sheets, and one way of saying what failed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/string.h"
#include "framework/framework.h"
#include "graphics/text/engine.h"
#include "graphics/text/freetype_typeface.h"

#include "example_tools.h"

namespace HalvorineExamples {

/** Says what failed and how, after the program's name, the code in hexadecimal with its message. Returns 1, the exit status. */
inline int Fail(const char* aProgram, const std::string& aWhat, HalvorineCore::Result aResult, const std::string& aNote = std::string())
    {
    std::fprintf(stderr, "%s: %s: %s%s\n", aProgram, aWhat.c_str(), CodeText(aResult).c_str(), aNote.c_str());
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
        Fail(aProgram, "cannot use the font " + aFont, CurrentExceptionResult(), DesignationNote(aFont));
        return false;
        }
    }

/**
A framework over the map with the font (the built-in one for an empty name) and a view of the
size, the style sheets applied in order; null after saying, under the program's name, which file
failed and how.
*/
inline std::unique_ptr<HalvorineCore::Framework> NewFramework(const char* aProgram, const std::string& aMap, const std::string& aFont,
                                                              const std::vector<std::string>& aStyleSheets, int aWidth, int aHeight)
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
        Fail(aProgram, "cannot open the map " + aMap, result, DesignationNote(aMap));
        return nullptr;
        }
    // Given one by one, so that a sheet that does not compile is named.
    for (size_t i = 0; i < aStyleSheets.size(); i++)
        {
        const String name(aStyleSheets[i].c_str());
        if ((result = i ? framework->AppendStyleSheet(name) : framework->SetStyleSheet(name, 0)))
            {
            const FileLocation location = framework->StyleSheetErrorLocation();
            std::string where = "style sheet " + aStyleSheets[i];
            if (location.lineNumber >= 0)
                where += ", line " + std::to_string(location.lineNumber) + ", column " + std::to_string(location.columnNumber);
            else
                where = "cannot read the " + where;
            Fail(aProgram, where, result, location.lineNumber >= 0 ? std::string() : DesignationNote(aStyleSheets[i]));
            if (location.lineNumber >= 0)
                std::fprintf(stderr, "%s: style_compile --check %s says more\n", aProgram, aStyleSheets[i].c_str());
            return nullptr;
            }
        }
    return framework;
    }

} // namespace HalvorineExamples
