// What the tools that read style sheets share: style-sheet variables on the command line, and
// saying what is wrong with a sheet: the error with its place, the element and attribute at fault,
// a tag left open and the variables not set; or the warnings of a sheet that compiles.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/sax.h"
#include "core/string.h"
#include "graphics/text/default_font.h"
#include "graphics/text/engine.h"
#include "graphics/text/freetype_typeface.h"
#include "style/map_style.h"
#include "style/style_sheet_report.h"

#include "example_tools.h"

namespace HalvorineExamples {

/** Style-sheet variables as the command line gives them, NAME=VALUE, in order. */
using Variables = std::vector<std::pair<std::string, std::string>>;

/**
Whether a command-line argument sets a style-sheet variable: NAME=VALUE, with a name before the
first "=" that is no option and holds no "/" (write a file whose name holds "=" as ./a=b.xml).
*/
inline bool TakeVariable(const std::string& aArgument, Variables& aVariables)
    {
    const size_t equals = aArgument.find('=');
    if (equals == std::string::npos || equals == 0 || aArgument[0] == '-' || aArgument.rfind('/', equals) != std::string::npos)
        return false;
    aVariables.emplace_back(aArgument.substr(0, equals), aArgument.substr(equals + 1));
    return true;
    }

/** Prints each warning on standard error as "sheet.xml:3:2: warning: ...". */
inline void PrintStyleSheetWarnings(const std::vector<HalvorineCore::StyleSheetRemark>& aWarnings)
    {
    for (const HalvorineCore::StyleSheetRemark& warning: aWarnings)
        std::fprintf(stderr, "%s\n", warning.WarningLine().c_str());
    }

/**
Says on standard error what is wrong with sheets that failed to compile with the result: the place
once, before the message, the element and attribute at fault, where a tag left open opened, and
the variables the sheet uses that were not set.
*/
inline void PrintStyleSheetError(HalvorineCore::Result aResult, const HalvorineCore::StyleSheetReport& aReport,
                                 const HalvorineCore::FileLocation& aLocation)
    {
    using namespace HalvorineCore;
    // The code holds the line only to 65535 and the column to 255; the location has them whole.
    StyleSheetRemark fault;
    fault.sheet = aReport.sheet;
    fault.line = aLocation.lineNumber;
    fault.column = aLocation.columnNumber;
    std::string where;
    if (!aReport.attribute.empty())
        where = "attribute \"" + aReport.attribute + "\" of <" + aReport.element + ">: ";
    else if (!aReport.element.empty())
        where = "<" + aReport.element + ">: ";
    std::fprintf(stderr, "%s%s%s\n", fault.Place().c_str(), where.c_str(), CodeText(aResult).c_str());
    if (!aReport.openElement.text.empty())
        std::fprintf(stderr, "%sthe element <%s> opened here is not closed\n", aReport.openElement.Place().c_str(),
                     aReport.openElement.text.c_str());
    fault.line = -1;
    for (const std::string& name: aReport.unsetVariables)
        std::fprintf(stderr, "%sthe sheet uses the variable \"%s\", which is not set: give it on the command line as %s=VALUE\n",
                     fault.Place().c_str(), name.c_str(), name.c_str());
    }

/**
The sheets compiled in order for the scale with the parameters' variables, pixel size and night
mode, as a map would compile them; with aCheckAll every if, scale and zoom section is compiled
once first, to find every fault, and the warnings go to aReport. Null after saying, under the
program's name, which sheet could not be read or what is wrong with it.
*/
inline std::shared_ptr<HalvorineCore::CMapStyle> CompileStyleSheets(const char* aProgram, const std::vector<std::string>& aFiles,
                                                                    HalvorineCore::MapStyleParam aParam, double aScale, bool aCheckAll,
                                                                    HalvorineCore::StyleSheetReport& aReport)
    {
    using namespace HalvorineCore;
    for (const std::string& file: aFiles)
        try
            {
            aParam.styleSheets.push_back(std::make_shared<StyleSheetData>(file.c_str()));
            }
        catch (...)
            {
            std::fprintf(stderr, "%s: cannot read the style sheet %s: %s\n", aProgram, file.c_str(),
                         FileCodeText(file, CurrentExceptionResult()).c_str());
            return nullptr;
            }
    if (!aParam.engine)
        {
        // Icons are rendered, and text icons measured, with the engine's fonts: the built-in one here.
        aParam.engine = std::make_shared<CEngine>();
        aParam.engine->LoadTypefaceAccessor(std::make_unique<CFreeTypeAccessor>());
        aParam.engine->LoadTypefaceResource(KDefaultFont, KDefaultFontSize, false);
        }
    aParam.report = &aReport;
    FileLocation location;
    try
        {
        return CMapStyle::New(aParam, nullptr, 0, 0, aScale, 0, &location, aCheckAll);
        }
    catch (...)
        {
        PrintStyleSheetError(CurrentExceptionResult(), aReport, location);
        return nullptr;
        }
    }

} // namespace HalvorineExamples
