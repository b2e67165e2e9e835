/*
 * Sends one log line per call, either to the Android log or, off Android, to standard error as a
 * priority letter, a slash, the tag, ": " and the text. PlatformLogPrint formats printf-style text
 * and hands it to PlatformLogWrite.
 */
#include "android/platform_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace HalvorineAndroidAPI {

namespace {

char PriorityLetter(int aPriority)
    {
    // Indexed by Android priority: 3 gives 'D' and 6 gives 'E'. The bound leaves out the
    // terminating null, so 8 or a negative value gives '?'.
    static const char KLetters[] = "??VDIWEF";
    return aPriority >= 0 && aPriority < int(sizeof KLetters - 1) ? KLetters[aPriority] : '?';
    }

#ifndef __ANDROID__
/** Whether debug lines are asked for (HALVORINE_DEBUG set and not empty), read once. */
bool DebugLinesWanted()
    {
    static const bool wanted = []
        {
        const char* value = std::getenv("HALVORINE_DEBUG");
        return value && *value;
        }();
    return wanted;
    }
#endif

} // namespace

void PlatformLogWrite(int aPriority, const char* aTag, const char* aText)
    {
#ifdef __ANDROID__
    __android_log_write(aPriority, aTag, aText);
#else
    // Verbose (2) also passes this test, so it is dropped as well unless debug lines are wanted.
    if (aPriority <= KLogPriorityDebug && !DebugLinesWanted())
        return;
    // One write per line, so that lines of several threads do not mix.
    std::string line;
    line += PriorityLetter(aPriority);
    line += '/';
    line += aTag ? aTag : "";
    line += ": ";
    line += aText ? aText : "";
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
#endif
    }

void PlatformLogPrint(int aPriority, const char* aTag, const char* aFormat, ...)
    {
    va_list args;
    va_start(args, aFormat);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures the length. It uses a copy because a va_list can be walked only
    // once.
    const int length = std::vsnprintf(nullptr, 0, aFormat, copy);
    va_end(copy);
    // A negative length (an encoding error) leaves the text empty, so an empty line is still
    // logged.
    std::string text(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, aFormat, args);
    va_end(args);
    PlatformLogWrite(aPriority, aTag, text.c_str());
    }

} // namespace HalvorineAndroidAPI
