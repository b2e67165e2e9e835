// What the example tools share on the command line: their --help, reading numbers, and saying a
// result code in hexadecimal with its message.
#pragma once

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/result.h"

namespace HalvorineExamples {

/** One option of a tool's --help: how it is written and what it does, with its default. */
struct OptionHelp
    {
    const char* option;
    const char* text;
    };

/** Prints the usage line, what the tool does and each option, to standard output (--help asks for it). */
inline void PrintHelp(const char* aUsage, const char* aPurpose, std::initializer_list<OptionHelp> aOptions)
    {
    std::printf("usage: %s\n\n%s\n\noptions:\n", aUsage, aPurpose);
    for (const OptionHelp& option: aOptions)
        std::printf("  %-28s %s\n", option.option, option.text);
    }

/** Whether the arguments ask for help. */
inline bool AsksForHelp(int argc, char** argv)
    {
    for (int i = 1; i < argc; i++)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h")
            return true;
    return false;
    }

/** Prints the help, as PrintHelp does, when the arguments ask for it; returns whether they did. */
inline bool AnswerHelp(int argc, char** argv, const char* aUsage, const char* aPurpose, std::initializer_list<OptionHelp> aOptions)
    {
    if (!AsksForHelp(argc, argv))
        return false;
    PrintHelp(aUsage, aPurpose, aOptions);
    return true;
    }

/**
A code as the tools print it: "error 0x40000002: System error 2: No such file or directory". The
message of an XML error leaves out the line and column, which the tools print once, before it.
*/
inline std::string CodeText(uint32_t aCode)
    {
    std::string message = HalvorineCore::ResultString(aCode);
    if (aCode >= HalvorineCore::KFirstXmlResult && aCode <= HalvorineCore::KLastXmlResult)
        {
        const size_t at = message.rfind(" at line ");
        if (at != std::string::npos)
            message.erase(at);
        }
    char code[16];
    std::snprintf(code, sizeof code, "0x%08" PRIX32, aCode);
    return std::string("error ") + code + ": " + message;
    }

/** The whole text as a finite number, or nothing. */
inline std::optional<double> Number(const std::string& aText)
    {
    if (aText.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(aText.c_str(), &end);
    if (*end || errno || !std::isfinite(value))
        return std::nullopt;
    return value;
    }

/** Two numbers with a separator between them, as "1024x768" or "0,25", or nothing. */
inline std::optional<std::pair<double, double>> NumberPair(const std::string& aText, char aSeparator)
    {
    const size_t at = aText.find(aSeparator);
    if (at == std::string::npos)
        return std::nullopt;
    const std::optional<double> first = Number(aText.substr(0, at));
    const std::optional<double> second = Number(aText.substr(at + 1));
    if (!first || !second)
        return std::nullopt;
    return std::pair(*first, *second);
    }

/** Where Web Mercator's square world ends, north and south, in degrees. */
constexpr double KWebMercatorLatitudeLimit = 85.0511287798;

/** Whether the file name ends in ".png", in any case: the only format the tools write. */
inline bool NamesPng(const std::string& aName)
    {
    if (aName.size() < 4)
        return false;
    std::string end = aName.substr(aName.size() - 4);
    for (char& c: end)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return end == ".png";
    }

/**
Whether the drawing tools' command line gives a style sheet and an output named .png; says what
to do when not. Without a sheet the engine draws only the background, which reads as a broken
map, and the tools write nothing but PNG.
*/
inline bool StyleAndPngGiven(const char* aProgram, size_t aStyleSheets, const std::string& aOutput)
    {
    if (aStyleSheets == 0)
        {
        std::fprintf(stderr, "%s: give a style sheet with --style FILE: without one no object of the map is drawn "
                             "(examples/world.xml draws the world map of the examples)\n", aProgram);
        return false;
        }
    if (!NamesPng(aOutput))
        {
        std::fprintf(stderr, "%s: the picture is written as PNG only: name the output file .png, not \"%s\"\n", aProgram,
                     aOutput.c_str());
        return false;
        }
    return true;
    }

/**
For a file that would not open: the engine reads a name with a comma as a slice of the file named
before the comma ("name,offset,length") and one of ":" and digits as an open descriptor, so such a
name never opens a file of that whole name. Says how the name was read; empty for any other name.
*/
inline std::string DesignationNote(const std::string& aName)
    {
    if (aName.size() > 1 && aName[0] == ':' && aName[1] >= '0' && aName[1] <= '9')
        return " (read as open file descriptor " + aName.substr(1, aName.find(',') - 1) + "; write ./" + aName +
               " for a file of that name)";
    const size_t comma = aName.find(',');
    if (comma != std::string::npos)
        return " (read as a slice of \"" + aName.substr(0, comma) +
               "\": a name with a comma is name,offset,length; rename or link a file whose name holds a comma)";
    return std::string();
    }

/**
What is wrong with a file the engine could not use, as the system tells: "there is no such file",
"it cannot be read: Permission denied", "it is a folder, not a file" or "the file is empty"; empty
when it opens and holds something, so that the fault lies in what it holds. The engine's codes say
only "not found" for a file that does not open, and "general error" for an empty style sheet.
*/
inline std::string FileTrouble(const std::string& aName)
    {
    struct stat status;
    if (stat(aName.c_str(), &status) != 0)
        return errno == ENOENT ? "there is no such file" : std::string("it cannot be reached: ") + std::strerror(errno);
    if (S_ISDIR(status.st_mode))
        return "it is a folder, not a file";
    const int descriptor = open(aName.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::string("it cannot be read: ") + std::strerror(errno);
    close(descriptor);
    return status.st_size == 0 && S_ISREG(status.st_mode) ? "the file is empty" : std::string();
    }

/**
A code the engine gave for a file, as the tools print it: what is wrong with the file first, when
the system tells (FileTrouble), then the code, "there is no such file (error 0x0000003F: map not
found)"; for a name the engine reads as a slice or a descriptor, how it read it.
*/
inline std::string FileCodeText(const std::string& aName, uint32_t aCode)
    {
    const std::string designation = DesignationNote(aName);
    const std::string trouble = designation.empty() ? FileTrouble(aName) : std::string();
    return trouble.empty() ? CodeText(aCode) + designation : trouble + " (" + CodeText(aCode) + ")";
    }

/**
What keeps a file from being written, as the system tells: "there is no folder out", "the folder
out cannot be written: Permission denied", "out is not a folder" or "it is a folder, not a file";
empty when nothing shows, so that the fault lies in the writing. The engine's codes say only "not
found" for a folder that is not there.
*/
inline std::string OutputTrouble(const std::string& aName)
    {
    struct stat status;
    if (stat(aName.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return "it is a folder, not a file";
    const size_t slash = aName.rfind('/');
    std::string folder = slash == std::string::npos ? "." : aName.substr(0, slash);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty())
        folder = "/";
    if (stat(folder.c_str(), &status) != 0)
        return errno == ENOENT ? "there is no folder " + folder : "the folder " + folder + " cannot be reached: " + std::strerror(errno);
    if (!S_ISDIR(status.st_mode))
        return folder + " is not a folder";
    // The file is written beside its name and renamed over it: the folder is what must be writable.
    if (access(folder.c_str(), W_OK) != 0)
        return "the folder " + folder + " cannot be written: " + std::strerror(errno);
    return std::string();
    }

/**
A code the engine gave for a file it could not write, as the tools print it: what keeps it from
being written first (OutputTrouble), then the code.
*/
inline std::string OutputCodeText(const std::string& aName, uint32_t aCode)
    {
    const std::string trouble = OutputTrouble(aName);
    return trouble.empty() ? CodeText(aCode) : trouble + " (" + CodeText(aCode) + ")";
    }

} // namespace HalvorineExamples
