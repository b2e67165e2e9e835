// What compiling style sheets has to say beyond its result: the faults that still compile (an
// attribute no element of that name reads, a colour that does not parse), and for a compilation
// that failed, the element and attribute at fault and the tag left open.
#pragma once

#include <string>
#include <vector>

#include "core/sax.h"

namespace HalvorineCore {

/** A place in a style sheet and what is wrong there. */
class StyleSheetRemark
    {
    public:
    /** The sheet's file name; empty for a sheet given as text or by descriptor. */
    std::string sheet;
    /** Lines count from 1, columns from 0, as the XML reader counts them; -1 when unknown. */
    int line = -1;
    int column = -1;
    /** UTF-8, without the place, as: unknown attribute "font-sise" of <label>. */
    std::string text;

    /** The place as the tools print it before a remark, "sheet.xml:12:5: "; empty when neither sheet nor line is known. */
    std::string Place() const
        {
        std::string place = sheet.empty() ? std::string() : sheet + ":";
        if (line >= 0)
            place += std::to_string(line) + ":" + std::to_string(column) + ":";
        return place.empty() ? place : place + " ";
        }

    /** A warning as the tools print it: sheet.xml:3:2: warning: unknown attribute "font-sise" of <label>, ignored */
    std::string WarningLine() const { return Place() + "warning: " + text; }
    };

/**
Filled by a compilation given it through MapStyleParam::report. A sheet whose warnings are not
errors compiles as it always has: an unknown attribute is ignored and a colour that does not
parse is opaque black, as the style-sheet format decides; the warnings only say so.
*/
class StyleSheetReport
    {
    public:
    std::vector<StyleSheetRemark> warnings;
    /** For a failed compilation: the file name of the sheet at fault (empty for one given as text or by descriptor). */
    std::string sheet;
    /** For a failed compilation: the element at fault, when the fault lies in one; empty otherwise. */
    std::string element;
    /** For a failed compilation: the attribute being read when it failed, if any. */
    std::string attribute;
    /**
    For a tag mismatch or a document that ends too soon: the innermost element left open, with the
    place of its start tag; an empty text otherwise.
    */
    StyleSheetRemark openElement;
    /**
    For a failed compilation: the variables the sheet at fault uses ("&NAME;") that were not set,
    in the order of their first use. XML reads such a reference as nothing, and the attribute it
    stood in then fails to read.
    */
    std::vector<std::string> unsetVariables;
    };

} // namespace HalvorineCore
