// Result codes: every failure in the engine is an unsigned 32-bit code, 0 meaning success.
#pragma once

#include <cstdint>
#include <string>

namespace HalvorineCore {

/*
The code space:
  0 to 75                      the engine's own codes (messages in result.cpp)
  0x10000000 to 0x2AFFFFFF     an XML parse error: 0x10000000 + (parser code << 24)
                               + ((column & 0xFF) << 16) + (line & 0xFFFF)
  0x30000000 to 0x3000FFFF     an SQLite error: 0x30000000 + SQLite's result code
  0x40000000 to 0x4000FFFF     an operating-system error: 0x40000000 + (errno & 0xFFFF)
Inside the engine a failure is thrown as a Result and caught at the public boundary.
*/

/**
The engine's own codes. The numbers are frozen: stored files, peers and callers compare codes as
plain numbers, so a code is never renumbered and new codes only go at the end. 58 has never had a
meaning.
*/
enum ResultCode: uint32_t
    {
    KErrorNone = 0,
    KErrorGeneral = 1,
    KErrorNoMemory = 2,
    KErrorEndOfData = 3,
    KErrorTextUnmodifiable = 4,
    KErrorTextTruncated = 5,
    KErrorNotFound = 6,
    KErrorUnimplemented = 7,
    KErrorInvalidOutline = 8,
    KErrorIo = 9,
    KErrorCorrupt = 10,
    KErrorUnknownDataFormat = 11,
    KErrorNoInverse = 12,
    KErrorProjectionOverflow = 13,
    KErrorCancel = 14,
    KErrorInvalidParameter = 15,
    KErrorUnknownVersion = 16,
    KErrorOverflow = 17,
    KErrorOverlap = 18,
    KErrorParallelLines = 19,
    KErrorTextTooLongForPath = 20,
    KErrorTextTurnTooTight = 21,
    KErrorNoPalette = 22,
    KErrorDuplicate = 23,
    KErrorNoProjection = 24,
    KErrorPaletteFull = 25,
    KErrorInvalidDashArray = 26,
    KErrorNoCentralPath = 27,
    KErrorNoRoute = 28,
    KErrorZoomLimitReached = 29,
    KErrorAlreadyProjected = 30,
    KErrorConditionsTooDeeplyNested = 31,
    KErrorNullFont = 32,
    KErrorInternetIo = 33,
    KErrorDivideByZero = 34,
    KErrorTransformFailed = 35,
    KErrorPngRead = 36,
    KErrorJpegRead = 37,
    KErrorNoIntersection = 38,
    KErrorInterrupted = 39,
    KErrorIncompatibleMaps = 40,
    KErrorEncryptionKeyTooShort = 41,
    KErrorNoEncryptionKey = 42,
    KErrorEmergencyMessage = 43,
    KErrorAlertMessage = 44,
    KErrorCriticalMessage = 45,
    KErrorErrorMessage = 46,
    KErrorWarningMessage = 47,
    KErrorNoticeMessage = 48,
    KErrorInfoMessage = 49,
    KErrorDebugMessage = 50,
    KErrorNotNavigating = 51,
    KErrorFrameworkObjectDoesNotExist = 52,
    KErrorFrameworkObjectExists = 53,
    KErrorNotTransliterable = 54,
    KErrorPngWrite = 55,
    KErrorMapDataReadOnly = 56,
    KErrorProj4 = 57,
    KErrorNoRoadsNearStartOfRoute = 59,
    KErrorNoRoadsNearEndOfRoute = 60,
    KErrorRouteStartAndEndNotConnected = 61,
    KErrorXmlFeatureUnsupported = 62,
    KErrorMapNotFound = 63,
    KErrorFontNotFound = 64,
    KErrorStyleSheetNotFound = 65,
    KErrorFeatureInfoIsNotRoute = 66,
    KErrorFeatureInfoIsRoute = 67,
    KErrorNoRouteData = 68,
    KErrorTooManyFonts = 69,
    KErrorTooManyBoxStyles = 70,
    KErrorNoRoadsNearRoutePoint = 71,
    KErrorRouteOutsideMap = 72,
    KErrorMapAlreadyLoaded = 73,
    KErrorTrafficRouteNotMatched = 74,
    KErrorExpressionVariableNotAllowed = 75,
    KErrorTrafficTooManyEvents = 76,
    KEngineResultCount = 77     // one past the last engine code
    };

class Result
    {
    public:
    constexpr Result(uint32_t code = 0) noexcept: m_code(code) { }
    constexpr operator uint32_t() const noexcept { return m_code; }
    std::string ToString() const;

    private:
    uint32_t m_code;
    };

/**
The code of the exception being handled, as the public boundary reports it: a thrown Result its
code, an allocation failure KErrorNoMemory, anything else KErrorGeneral. Call it only inside a
catch block.
*/
Result CurrentExceptionResult() noexcept;

/** The message of any code, as UTF-8; never fails. */
std::string ResultString(uint32_t code);

constexpr uint32_t KFirstXmlResult = 0x10000000;
constexpr uint32_t KLastXmlResult = 0x2AFFFFFF;
constexpr uint32_t KSqliteResultBase = 0x30000000;
constexpr uint32_t KSystemResultBase = 0x40000000;

constexpr uint32_t XmlResult(uint32_t parserCode, uint32_t line, uint32_t column) noexcept
    {
    return KFirstXmlResult + (parserCode << 24) + ((column & 0xFF) << 16) + (line & 0xFFFF);
    }
constexpr uint32_t SqliteResult(int sqliteCode) noexcept { return KSqliteResultBase + (uint32_t(sqliteCode) & 0xFFFF); }
constexpr uint32_t SystemResult(int error) noexcept { return KSystemResultBase + (uint32_t(error) & 0xFFFF); }

} // namespace HalvorineCore
