#include "core/result.h"

#include <cstring>
#include <exception>
#include <new>

#include <fmt/format.h>

namespace HalvorineCore {

namespace {

// Indexed by code. 58 has never been given a meaning and reads as an unknown code.
constexpr const char* const KEngineMessages[] =
    {
    "no error",                                             // 0
    "general error",
    "out of memory",
    "end of data",
    "unmodifiable text",
    "text truncated",                                       // 5
    "not found",
    "unimplemented",
    "invalid outline",
    "i/o error",
    "corrupt",                                              // 10
    "unknown data format",
    "transform has no inverse",
    "projection overflow",
    "notification to cancel an asynchronous operation",
    "invalid function parameter",                           // 15
    "unable to handle this data version",
    "fixed-point arithmetic overflow",
    "graphics objects overlap",
    "lines are parallel and do not intersect",
    "text drawn along a path is too long for it",           // 20
    "text drawn along a path has a turn that is too tight",
    "no palette provided for a bitmap needing one",
    "attempt to insert a duplicate object into a set",
    "no projection available",
    "palette is full",                                      // 25
    "invalid dash array for drawing strokes",
    "central path for polygon could not be created",
    "no route available",
    "map zoom limit reached",
    "cannot project map object: it is already projected",   // 30
    "style sheet conditions too deeply nested",
    "null font used to draw text",
    "internet i/o error",
    "divide by zero",
    "transform failed",                                     // 35
    "reading a PNG bitmap failed",
    "reading a JPEG bitmap failed",
    "object did not intersect specified region",
    "operation interrupted",
    "map projections or resolutions are incompatible",      // 40
    "encryption key is too short",
    "no encryption key has been set",
    "emergency message",
    "alert message",
    "critical message",                                     // 45
    "error message",
    "warning message",
    "notice message",
    "information message",
    "debug message",                                        // 50
    "not navigating; function not available",
    "framework object does not exist",
    "framework object already exists",
    "string was not transliterable",
    "writing a bitmap to PNG format failed",                // 55
    "attempt to write to a read-only map database",
    "error in the PROJ.4 library other than overflow",
    nullptr,                                                // 58: unassigned
    "routing failed: no roads found near start of route",
    "routing failed: no roads found near end of route",     // 60
    "routing failed: start and end not connected",
    "unsupported XML parser feature requested",
    "map file was not found",
    "font file was not found",
    "style sheet was not found",                            // 65
    "cannot set route attribute on non-route feature info",
    "cannot set non-route attribute on route feature info",
    "no route data is available",
    "too many fonts in style sheet",
    "too many box styles in style sheet",                   // 70
    "no road found near one or more route points",
    "route is outside the map",
    "map already loaded",
    "traffic event route could not be matched to the map",
    "expression variable not allowed in current context",   // 75
    };
static_assert(std::size(KEngineMessages) == 76, "one message per engine code 0 to 75");

// Parser code 0 marks a failure raised by the reader's own handlers; 1 to 26 follow expat's enumeration.
constexpr const char* const KXmlMessages[] =
    {
    "semantic error (missing or unexpected element) or invalid expression",
    "no memory",
    "syntax",
    "no elements",
    "invalid token",
    "unclosed token",                                       // 5
    "partial char",
    "tag mismatch",
    "duplicate attribute",
    "junk after doc element",
    "param entity ref",                                     // 10
    "undefined entity",
    "recursive entity ref",
    "async entity",
    "bad char ref",
    "binary entity ref",                                    // 15
    "attribute external entity ref",
    "misplaced xml pi",
    "unknown encoding",
    "incorrect encoding",
    "unclosed cdata section",                               // 20
    "external entity handling",
    "not standalone",
    "unexpected state",
    "entity declared in pe",
    "feature requires xml dtd",                             // 25
    "can't change feature once parsing",
    };
static_assert(std::size(KXmlMessages) == ((KLastXmlResult - KFirstXmlResult) >> 24) + 1,
              "one message per parser code in the XML code space");

} // namespace

std::string ResultString(uint32_t code)
    {
    if (code < std::size(KEngineMessages) && KEngineMessages[code])
        return KEngineMessages[code];
    if (code >= KFirstXmlResult && code <= KLastXmlResult)
        return fmt::format("XML error: {} at line {}, column {}",
                           KXmlMessages[(code - KFirstXmlResult) >> 24], code & 0xFFFF, (code >> 16) & 0xFF);
    if ((code & 0xFFFF0000) == KSystemResultBase)
        {
        int error = int(code & 0xFFFF);
        char buffer[256];
        // The GNU strerror_r may return a static string rather than fill the buffer.
        const char* text = strerror_r(error, buffer, sizeof(buffer));
        return fmt::format("System error {}: {}", error, text);
        }
    if ((code & 0xFFFF0000) == KSqliteResultBase)
        return fmt::format("SQLite error {}", code & 0xFFFF);
    return fmt::format("unknown error code {}", code);
    }

Result CurrentExceptionResult() noexcept
    {
    try
        {
        throw;
        }
    catch (const Result& result)
        {
        return result;
        }
    catch (const std::bad_alloc&)
        {
        return 2;
        }
    catch (...)
        {
        return 1;
        }
    }

std::string Result::ToString() const
    {
    return ResultString(m_code);
    }

} // namespace HalvorineCore
