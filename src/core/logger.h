// A small levelled logger writing one line per message to standard error.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace HalvorineCore {

/**
Levels follow syslog: 0 emergency, 1 alert, 2 critical, 3 error, 4 warning, 5 notice, 6 info,
7 debug; level n has the result code KErrorEmergencyMessage + n. A line reads: the level, "; " and the local time,
"; " and the text of the code, "; [code,0xcode]", then ": " and the message, each part as
enabled.

The format is printf syntax and is trusted: text from outside (file names, map data) must be
passed as an argument, as in Warn("%s", name), never as the format itself.

There is no lock; lines written from several threads at once may interleave.

Initial settings: level as text, no code, no time stamp, time format "%Y-%m-%d %H:%M:%S",
maximum level 6 (info; debug messages are dropped).
*/
class CLogger
    {
    public:
    enum class TCodeFormat
        {
        KNone = 0,
        KNumber = 1,
        KText = 2,
        KNumberAndText = 3
        };

    CLogger(): CLogger(stderr) { }

    // The member functions' implicit object argument counts as argument 1 for the format checks.
    void Log(int level, unsigned code, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void LogV(int level, unsigned code, const char* format, va_list args) __attribute__((format(printf, 4, 0)));

    void Error(unsigned code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Warn(unsigned code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Notice(unsigned code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Notice(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Info(unsigned code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Debug(unsigned code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Debug(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Each setter returns the previous value.
    TCodeFormat SetLevelFormat(TCodeFormat format);
    TCodeFormat SetMessageCodeFormat(TCodeFormat format);
    bool EnableTimeStamp(bool enable);
    /** strftime syntax; a stamp longer than 63 bytes is written empty. */
    std::string SetTimeFormat(std::string format);
    /** Messages of a higher level number are not written. */
    int SetMaxLevel(int level);

    protected:
    /** Writes to stream in place of standard error; the stream must outlive the logger. */
    explicit CLogger(std::FILE* stream): m_stream(stream) { }

    private:
    TCodeFormat m_levelFormat = TCodeFormat::KText;
    TCodeFormat m_messageCodeFormat = TCodeFormat::KNone;
    bool m_timeStamp = false;
    std::string m_timeFormat = "%Y-%m-%d %H:%M:%S";
    int m_maxLevel = 6;
    std::FILE* m_stream;
    };

} // namespace HalvorineCore
