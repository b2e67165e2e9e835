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

namespace HalvorineExamples {

/** Says what failed and how, after the program's name; for a style sheet the code carries the place of the fault. Returns 1, the exit status. */
inline int Fail(const char* aProgram, const char* aWhat, HalvorineCore::Result aResult)
    {
    std::fprintf(stderr, "%s: %s: %s (%u)\n", aProgram, aWhat, HalvorineCore::ResultString(aResult).c_str(), uint32_t(aResult));
    return 1;
    }

/**
A framework over the map with the font (the built-in one for an empty name) and a view of the
size, the style sheets applied in order; null after saying, under the program's name, which file
failed.
*/
inline std::unique_ptr<HalvorineCore::Framework> NewFramework(const char* aProgram, const std::string& aMap, const std::string& aFont,
                                                              const std::vector<std::string>& aStyleSheets, int aWidth, int aHeight)
    {
    using namespace HalvorineCore;
    Framework::Param param;
    param.mapFileName = String(aMap.c_str());
    param.fontFileName = String(aFont.c_str());
    param.viewWidth = aWidth;
    param.viewHeight = aHeight;
    Result result = KErrorNone;
    std::unique_ptr<Framework> framework = Framework::New(result, param);
    if (!framework)
        {
        Fail(aProgram, aMap.c_str(), result);
        return nullptr;
        }
    // Given one by one, so that a sheet that does not compile is named.
    for (size_t i = 0; i < aStyleSheets.size(); i++)
        {
        const String name(aStyleSheets[i].c_str());
        if ((result = i ? framework->AppendStyleSheet(name) : framework->SetStyleSheet(name, 0)))
            {
            Fail(aProgram, aStyleSheets[i].c_str(), result);
            return nullptr;
            }
        }
    return framework;
    }

} // namespace HalvorineExamples
