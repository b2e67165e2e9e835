/*
 * Turns result codes into readable text and exceptions into result codes. ResultString tries each
 * code space in turn. An engine code indexes a table whose order is checked at compile time. An
 * XML code carries a parser message index above bit 24 of its offset and the line and column in
 * its low bits. System and SQLite codes hold the library's own error number in the low 16 bits and
 * are described by strerror_r or sqlite3_errstr. Any other code is printed as a number.
 * CurrentExceptionResult rethrows the exception in flight to classify it, and the Outcome
 * templates rely on it.
 */
#include "core/result.h"

#include <cstring>
#include <exception>
#include <new>

#include <fmt/format.h>
#include <sqlite3.h>

namespace HalvorineCore {

namespace {

// Each row holds its code next to the text so that the compile-time check can prove row n is code
// n.
struct EngineMessage
    {
    uint32_t code;
    const char* text;
    };

// Indexed by code. 58 has never been given a meaning; it still reads as a code of the engine.
constexpr EngineMessage KEngineMessages[] =
    {
    { KErrorNone, "no error" },
    { KErrorGeneral, "general error" },
    { KErrorNoMemory, "out of memory" },
    { KErrorEndOfData, "end of data" },
    { KErrorTextUnmodifiable, "unmodifiable text" },
    { KErrorTextTruncated, "text truncated" },
    { KErrorNotFound, "not found" },
    { KErrorUnimplemented, "unimplemented" },
    { KErrorInvalidOutline, "invalid outline" },
    { KErrorIo, "i/o error" },
    { KErrorCorrupt, "corrupt" },
    { KErrorUnknownDataFormat, "unknown data format" },
    { KErrorNoInverse, "transform has no inverse" },
    { KErrorProjectionOverflow, "projection overflow" },
    { KErrorCancel, "notification to cancel an asynchronous operation" },
    { KErrorInvalidParameter, "invalid function parameter" },
    { KErrorUnknownVersion, "unable to handle this data version" },
    { KErrorOverflow, "fixed-point arithmetic overflow" },
    { KErrorOverlap, "graphics objects overlap" },
    { KErrorParallelLines, "lines are parallel and do not intersect" },
    { KErrorTextTooLongForPath, "text drawn along a path is too long for it" },
    { KErrorTextTurnTooTight, "text drawn along a path has a turn that is too tight" },
    { KErrorNoPalette, "no palette provided for a bitmap needing one" },
    { KErrorDuplicate, "attempt to insert a duplicate object into a set" },
    { KErrorNoProjection, "no projection available" },
    { KErrorPaletteFull, "palette is full" },
    { KErrorInvalidDashArray, "invalid dash array for drawing strokes" },
    { KErrorNoCentralPath, "central path for polygon could not be created" },
    { KErrorNoRoute, "no route available" },
    { KErrorZoomLimitReached, "map zoom limit reached" },
    { KErrorAlreadyProjected, "cannot project map object: it is already projected" },
    { KErrorConditionsTooDeeplyNested, "style sheet conditions too deeply nested" },
    { KErrorNullFont, "null font used to draw text" },
    { KErrorInternetIo, "internet i/o error" },
    { KErrorDivideByZero, "divide by zero" },
    { KErrorTransformFailed, "transform failed" },
    { KErrorPngRead, "reading a PNG bitmap failed" },
    { KErrorJpegRead, "reading a JPEG bitmap failed" },
    { KErrorNoIntersection, "object did not intersect specified region" },
    { KErrorInterrupted, "operation interrupted" },
    { KErrorIncompatibleMaps, "map projections or resolutions are incompatible" },
    { KErrorEncryptionKeyTooShort, "encryption key is too short" },
    { KErrorNoEncryptionKey, "no encryption key has been set" },
    { KErrorEmergencyMessage, "emergency message" },
    { KErrorAlertMessage, "alert message" },
    { KErrorCriticalMessage, "critical message" },
    { KErrorErrorMessage, "error message" },
    { KErrorWarningMessage, "warning message" },
    { KErrorNoticeMessage, "notice message" },
    { KErrorInfoMessage, "information message" },
    { KErrorDebugMessage, "debug message" },
    { KErrorNotNavigating, "not navigating; function not available" },
    { KErrorFrameworkObjectDoesNotExist, "framework object does not exist" },
    { KErrorFrameworkObjectExists, "framework object already exists" },
    { KErrorNotTransliterable, "string was not transliterable" },
    { KErrorPngWrite, "writing a bitmap to PNG format failed" },
    { KErrorMapDataReadOnly, "attempt to write to a read-only map database" },
    { KErrorProj4, "error in the PROJ.4 library other than overflow" },
    { 58, "reserved error code 58, never raised" },
    { KErrorNoRoadsNearStartOfRoute, "routing failed: no roads found near start of route" },
    { KErrorNoRoadsNearEndOfRoute, "routing failed: no roads found near end of route" },
    { KErrorRouteStartAndEndNotConnected, "routing failed: start and end not connected" },
    { KErrorXmlFeatureUnsupported, "unsupported XML parser feature requested" },
    { KErrorMapNotFound, "map file was not found" },
    { KErrorFontNotFound, "font file was not found" },
    { KErrorStyleSheetNotFound, "style sheet was not found" },
    { KErrorFeatureInfoIsNotRoute, "cannot set route attribute on non-route feature info" },
    { KErrorFeatureInfoIsRoute, "cannot set non-route attribute on route feature info" },
    { KErrorNoRouteData, "no route data is available" },
    { KErrorTooManyFonts, "too many fonts in style sheet" },
    { KErrorTooManyBoxStyles, "too many box styles in style sheet" },
    { KErrorNoRoadsNearRoutePoint, "no road found near one or more route points" },
    { KErrorRouteOutsideMap, "route is outside the map" },
    { KErrorMapAlreadyLoaded, "map already loaded" },
    { KErrorTrafficRouteNotMatched, "traffic event route could not be matched to the map" },
    { KErrorExpressionVariableNotAllowed, "expression variable not allowed in current context" },
    { KErrorTrafficTooManyEvents, "traffic document holds more events than the limit allows" },
    };
// An engine code added without a row, or a row without a code, fails to compile.
static_assert(std::size(KEngineMessages) == KEngineResultCount, "one message per engine code");

// Evaluated at compile time by the static_assert that follows.
constexpr bool MessagesInCodeOrder()
    {
    for (uint32_t code = 0; code < std::size(KEngineMessages); code++)
        if (KEngineMessages[code].code != code)
            return false;
    return true;
    }
// ResultString indexes the table by code directly, so a row out of order would give another code's
// text.
static_assert(MessagesInCodeOrder(), "the message table is indexed by code");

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
// Each parser message owns one step of 2^24 in the XML space, so the span shifted down by 24, plus
// one, is the number of messages.
static_assert(std::size(KXmlMessages) == ((KLastXmlResult - KFirstXmlResult) >> 24) + 1,
              "one message per parser code in the XML code space");

} // namespace

std::string ResultString(uint32_t code)
    {
    // Codes below the table size are engine codes; 58 too has a row.
    if (code < std::size(KEngineMessages))
        return KEngineMessages[code].text;
    // The offset from KFirstXmlResult shifted down 24 bits picks the message; the static_assert
    // keeps that index within the table for any code up to KLastXmlResult. The low 16 bits give
    // the line, and the 8 bits above them give the column.
    if (code >= KFirstXmlResult && code <= KLastXmlResult)
        return fmt::format("XML error: {} at line {}, column {}",
                           KXmlMessages[(code - KFirstXmlResult) >> 24], code & 0xFFFF, (code >> 16) & 0xFF);
    // The top 16 bits select the space; the low 16 hold the system error number.
    if ((code & 0xFFFF0000) == KSystemResultBase)
        {
        int error = int(code & 0xFFFF);
        char buffer[256];
        // The GNU strerror_r may return a static string rather than fill the buffer.
        const char* text = strerror_r(error, buffer, sizeof(buffer));
        // text points either into buffer or at a static string, and both outlive this format call.
        return fmt::format("System error {}: {}", error, text);
        }
    if ((code & 0xFFFF0000) == KSqliteResultBase)
        {
        // SQLite's own words for its code ("database disk image is malformed" for 11) say what is
        // wrong with the file; the number alone does not.
        const int error = int(code & 0xFFFF);
        return fmt::format("SQLite error {}: {}", error, sqlite3_errstr(error));
        }
    // Anything in no known space, for example an unassigned engine code above the table, is
    // reported by its decimal number.
    return fmt::format("unknown error code {}", code);
    }

// Must be called while an exception is being handled, as from the catch (...) in Outcome; the bare
// throw rethrows that exception so that its type can be tested.
Result CurrentExceptionResult() noexcept
    {
    try
        {
        throw;
        }
    catch (const Result& result)
        {
        // A thrown Result keeps its code unchanged.
        return result;
        }
    catch (const std::bad_alloc&)
        {
        // Only allocation failure maps to KErrorNoMemory; every other type, including the other
        // std::exception classes, becomes KErrorGeneral.
        return KErrorNoMemory;
        }
    catch (...)
        {
        return KErrorGeneral;
        }
    }

std::string Result::ToString() const
    {
    // Same text as ResultString gives for the raw code.
    return ResultString(m_code);
    }

} // namespace HalvorineCore
