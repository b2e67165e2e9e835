/*
 * Formats and writes log lines for CLogger. Every logging call ends in LogV, which first drops
 * messages above the maximum level. It then writes the enabled prefix parts in a fixed order:
 * level, local time stamp, code text and code number. After that come ": " (only if some prefix
 * part was written), the formatted message and a newline. A macro generates the level-named
 * functions, each in a form taking a code and a form that passes the level's own code. The setters
 * store the new setting and return the old one, so a caller can restore it afterwards.
 */
#include "core/logger.h"

#include <ctime>
#include <iterator>
#include <utility>

#include "core/result.h"

namespace HalvorineCore {

namespace {

// Indexed by syslog level number; a level outside 0 to 7 has no name and is always written as a
// number.
constexpr const char* const KLevelNames[] =
    { "emergency", "alert", "critical", "error", "warning", "notice", "info", "debug" };
constexpr int KLevelCount = int(std::size(KLevelNames));

constexpr int KErrorLevel = 3;
constexpr int KWarningLevel = 4;
constexpr int KNoticeLevel = 5;
constexpr int KInfoLevel = 6;
constexpr int KDebugLevel = 7;

// Level n in code form is 43 + n.
constexpr unsigned KFirstLevelCode = 43;
// For example, LevelCode(3), the error level, is 46.
constexpr unsigned LevelCode(int level) { return KFirstLevelCode + unsigned(level); }

constexpr unsigned KTimeStampSize = 64;

// The time format is chosen by the logger's owner; strftime reads no arguments through it and
// writes within the buffer, so a format that is not a literal is safe here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
size_t FormatTime(char* buffer, size_t size, const std::string& format, const std::tm& time)
    {
    return std::strftime(buffer, size, format.c_str(), &time);
    }
#pragma GCC diagnostic pop

} // namespace

void CLogger::LogV(int level, unsigned code, const char* format, va_list args)
    {
    // Higher numbers are less severe, so with the default maximum of 6 a Debug call (level 7)
    // writes nothing. Because this check comes first, a dropped message's arguments are never
    // formatted.
    if (level > m_maxLevel)
        return;

    // Guards the KLevelNames lookups below; a negative or too large level falls back to its number
    // even in the text formats.
    const bool named = level >= 0 && level < KLevelCount;
    switch (m_levelFormat)
        {
        case TCodeFormat::KNumber:
            std::fprintf(m_stream, "%d", level);
            break;
        case TCodeFormat::KText:
            if (named)
                std::fprintf(m_stream, "%s", KLevelNames[level]);
            else
                std::fprintf(m_stream, "%d", level);
            break;
        case TCodeFormat::KNumberAndText:
            if (named)
                std::fprintf(m_stream, "%d(%s)", level, KLevelNames[level]);
            else
                std::fprintf(m_stream, "%d", level);
            break;
        default:
            break;
        }

    if (m_timeStamp)
        {
        // strftime leaves the buffer undefined when the stamp does not fit; write it empty then.
        char stamp[KTimeStampSize] = { };
        const std::time_t now = std::time(nullptr);
        std::tm local;
        if (!localtime_r(&now, &local) || FormatTime(stamp, sizeof stamp, m_timeFormat, local) == 0)
            stamp[0] = 0;
        // The "; " is written even when the stamp is empty, so the line keeps the same layout.
        std::fprintf(m_stream, "; %s", stamp);
        }

    // Codes that only name a level get no text part, since it would repeat the level. For example,
    // Warn("x") passes LevelCode(4) = 47, which lies in 43..50, so the text is skipped while the
    // number, if enabled, is still written.
    const bool levelCode = code >= LevelCode(0) && code <= LevelCode(KLevelCount - 1);
    if ((m_messageCodeFormat == TCodeFormat::KText || m_messageCodeFormat == TCodeFormat::KNumberAndText) && !levelCode)
        std::fprintf(m_stream, "; %s", ResultString(code).c_str());
    // Unsigned decimal: codes of 2^31 and above are not negative numbers.
    if (m_messageCodeFormat == TCodeFormat::KNumber || m_messageCodeFormat == TCodeFormat::KNumberAndText)
        std::fprintf(m_stream, "; [%u,0x%x]", code, code);

    // With every prefix part off, the line is the bare message.
    if (m_levelFormat != TCodeFormat::KNone || m_timeStamp || m_messageCodeFormat != TCodeFormat::KNone)
        std::fputs(": ", m_stream);
    // A va_list can be traversed only once, which is why Log and each generated function start
    // their own.
    std::vfprintf(m_stream, format, args);
    std::fputc('\n', m_stream);
    }

void CLogger::Log(int level, unsigned code, const char* format, ...)
    {
    va_list args;
    va_start(args, format);
    LogV(level, code, format, args);
    va_end(args);
    }

// Each convenience function comes in two forms: with a code, and with the code of its level.
#define HALVORINE_LOGGER_LEVEL_FUNCTIONS(name, level)                   \
    void CLogger::name(unsigned code, const char* format, ...)           \
        {                                                                \
        va_list args;                                                    \
        va_start(args, format);                                          \
        LogV(level, code, format, args);                                 \
        va_end(args);                                                    \
        }                                                                \
    void CLogger::name(const char* format, ...)                          \
        {                                                                \
        va_list args;                                                    \
        va_start(args, format);                                          \
        LogV(level, LevelCode(level), format, args);                     \
        va_end(args);                                                    \
        }

HALVORINE_LOGGER_LEVEL_FUNCTIONS(Error, KErrorLevel)
HALVORINE_LOGGER_LEVEL_FUNCTIONS(Warn, KWarningLevel)
HALVORINE_LOGGER_LEVEL_FUNCTIONS(Notice, KNoticeLevel)
HALVORINE_LOGGER_LEVEL_FUNCTIONS(Info, KInfoLevel)
HALVORINE_LOGGER_LEVEL_FUNCTIONS(Debug, KDebugLevel)

#undef HALVORINE_LOGGER_LEVEL_FUNCTIONS

CLogger::TCodeFormat CLogger::SetLevelFormat(TCodeFormat format)
    {
    // std::exchange stores the new value and returns the previous one, as do the setters below.
    return std::exchange(m_levelFormat, format);
    }

CLogger::TCodeFormat CLogger::SetMessageCodeFormat(TCodeFormat format)
    {
    return std::exchange(m_messageCodeFormat, format);
    }

bool CLogger::EnableTimeStamp(bool enable)
    {
    return std::exchange(m_timeStamp, enable);
    }

std::string CLogger::SetTimeFormat(std::string format)
    {
    return std::exchange(m_timeFormat, std::move(format));
    }

int CLogger::SetMaxLevel(int level)
    {
    // A negative maximum drops every message whose level is 0 or more.
    return std::exchange(m_maxLevel, level);
    }

} // namespace HalvorineCore
