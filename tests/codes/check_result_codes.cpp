// Checks that the engine's result codes are said by name.
//
// check_result_codes RESULT_HEADER DIR...
//
// Reads every .h and .cpp file under the folders and reports each place that writes one of the
// engine's own codes (below KEngineResultCount, read from RESULT_HEADER) as a number where the
// code is plain to see: a Result made from a number (Result(10), Result r = 3, Result r(15)), a
// number thrown, and a comment saying that something throws, fails or is refused with a number.
// Named constants (Result KName = 3) are definitions, not uses, and are let through, as are
// numbers at or beyond the engine's codes, which tests use as "not set yet". Each failure is one
// line naming the file, the line and what was found; the exit code is 1 when there is any.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Source
    {
    std::string code;       // comments and string contents blanked, line breaks kept
    std::string comments;   // only the comments, the rest blanked
    };

/** Splits a C++ file into its code and its comments, each keeping every character's place. */
Source Split(const std::string& aText)
    {
    Source source{ std::string(aText.size(), ' '), std::string(aText.size(), ' ') };
    enum class State { KCode, KLineComment, KBlockComment, KString, KChar } state = State::KCode;
    for (size_t i = 0; i < aText.size(); i++)
        {
        const char c = aText[i];
        const char next = i + 1 < aText.size() ? aText[i + 1] : '\0';
        if (c == '\n')
            {
            source.code[i] = source.comments[i] = '\n';
            if (state == State::KLineComment)
                state = State::KCode;
            continue;
            }
        switch (state)
            {
            case State::KCode:
                if (c == '/' && next == '/')
                    state = State::KLineComment;
                else if (c == '/' && next == '*')
                    {
                    state = State::KBlockComment;
                    i++;
                    }
                else if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(aText[i - 1])))))
                    {
                    // A quote after a digit is a digit separator, not a character literal.
                    state = c == '"' ? State::KString : State::KChar;
                    source.code[i] = c;
                    }
                else
                    source.code[i] = c;
                break;
            case State::KLineComment:
                source.comments[i] = c;
                break;
            case State::KBlockComment:
                if (c == '*' && next == '/')
                    {
                    state = State::KCode;
                    i++;
                    }
                else
                    source.comments[i] = c;
                break;
            case State::KString:
            case State::KChar:
                if (c == '\\')
                    i++;
                else if (c == (state == State::KString ? '"' : '\''))
                    {
                    state = State::KCode;
                    source.code[i] = c;
                    }
                break;
            }
        }
    return source;
    }

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

size_t SkipSpaces(const std::string& aText, size_t aAt)
    {
    while (aAt < aText.size() && (aText[aAt] == ' ' || aText[aAt] == '\t'))
        aAt++;
    return aAt;
    }

/** The decimal literal at aAt (a u suffix allowed) as a number, its end in aEnd; -1 when there is none. */
long NumberAt(const std::string& aText, size_t aAt, size_t& aEnd)
    {
    size_t end = aAt;
    while (end < aText.size() && std::isdigit(static_cast<unsigned char>(aText[end])))
        end++;
    if (end == aAt || end - aAt > 9 || (aText[aAt] == '0' && end - aAt > 1))
        return -1;
    const long value = std::stol(aText.substr(aAt, end - aAt));
    if (end < aText.size() && (aText[end] == 'u' || aText[end] == 'U'))
        end++;
    if (end < aText.size() && (IsWordChar(aText[end]) || aText[end] == '.'))
        return -1;
    aEnd = end;
    return value;
    }

int LineOf(const std::string& aText, size_t aAt)
    {
    int line = 1;
    for (size_t i = 0; i < aAt; i++)
        line += aText[i] == '\n';
    return line;
    }

/** Each place in the code that makes a Result of a number or throws a number: (offset, what). */
std::vector<std::pair<size_t, std::string>> CodeFindings(const std::string& aCode, long aCount)
    {
    std::vector<std::pair<size_t, std::string>> found;
    auto word = [&](size_t aAt, const std::string& aWord)
        {
        return aCode.compare(aAt, aWord.size(), aWord) == 0 && (aAt == 0 || !IsWordChar(aCode[aAt - 1])) &&
               (aAt + aWord.size() >= aCode.size() || !IsWordChar(aCode[aAt + aWord.size()]));
        };
    for (size_t at = 0; at < aCode.size(); at++)
        {
        size_t end = 0;
        if (word(at, "throw"))
            {
            const long value = NumberAt(aCode, SkipSpaces(aCode, at + 5), end);
            if (value >= 0 && value < aCount)
                found.emplace_back(at, "throw " + std::to_string(value));
            }
        if (!word(at, "Result"))
            continue;
        size_t next = SkipSpaces(aCode, at + 6);
        std::string name;
        if (next < aCode.size() && IsWordChar(aCode[next]))
            {
            // Result name = N, Result name(N) or Result name{N}; a named constant K... is a definition.
            const size_t start = next;
            while (next < aCode.size() && IsWordChar(aCode[next]))
                next++;
            name = aCode.substr(start, next - start);
            next = SkipSpaces(aCode, next);
            if (next < aCode.size() && aCode[next] == '=')
                {
                const long value = NumberAt(aCode, SkipSpaces(aCode, next + 1), end);
                if (value >= 0 && value < aCount && name[0] != 'K')
                    found.emplace_back(at, "Result " + name + " = " + std::to_string(value));
                continue;
                }
            }
        if (next < aCode.size() && (aCode[next] == '(' || aCode[next] == '{'))
            {
            const long value = NumberAt(aCode, SkipSpaces(aCode, next + 1), end);
            end = SkipSpaces(aCode, end);
            if (value >= 0 && value < aCount && end < aCode.size() && (aCode[end] == ')' || aCode[end] == '}'))
                found.emplace_back(at, "Result" + (name.empty() ? "" : " " + name) + "(" + std::to_string(value) + ")");
            }
        }
    return found;
    }

/** Each comment that says a call throws, fails or is refused with a number: (offset, what). */
std::vector<std::pair<size_t, std::string>> CommentFindings(const std::string& aComments, long aCount)
    {
    static const char* const KVerbs[] = { "throws ", "Throws ", "throw ", "fails with ", "Fails with ", "refused with " };
    std::vector<std::pair<size_t, std::string>> found;
    for (const char* verb: KVerbs)
        {
        const std::string text(verb);
        for (size_t at = aComments.find(text); at != std::string::npos; at = aComments.find(text, at + 1))
            {
            if (at > 0 && IsWordChar(aComments[at - 1]))
                continue;
            size_t end = 0;
            const long value = NumberAt(aComments, at + text.size(), end);
            // "fails with 2 points" would count a thing, not a code: a code ends its phrase.
            if (value < 0 || value >= aCount)
                continue;
            const size_t after = SkipSpaces(aComments, end);
            if (after < aComments.size() && std::isalpha(static_cast<unsigned char>(aComments[after])) &&
                aComments.compare(after, 4, "when") != 0 && aComments.compare(after, 3, "for") != 0 &&
                aComments.compare(after, 6, "unless") != 0 && aComments.compare(after, 2, "if") != 0 &&
                aComments.compare(after, 2, "or") != 0 && aComments.compare(after, 3, "and") != 0 &&
                aComments.compare(after, 2, "on") != 0)
                continue;
            found.emplace_back(at, text + std::to_string(value));
            }
        }
    return found;
    }

/** KEngineResultCount from the enum in the result header. */
long EngineResultCount(const fs::path& aHeader)
    {
    std::ifstream in(aHeader);
    std::string line;
    while (std::getline(in, line))
        {
        const size_t at = line.find("KEngineResultCount =");
        if (at != std::string::npos)
            return std::stol(line.substr(at + 20));
        }
    return -1;
    }

} // namespace

int main(int argc, char** argv)
    {
    if (argc < 3)
        {
        std::cerr << "usage: check_result_codes RESULT_HEADER DIR...\n";
        return 2;
        }
    const fs::path header = fs::weakly_canonical(argv[1]);
    const long count = EngineResultCount(header);
    if (count <= 0)
        {
        std::cerr << header.string() << ": no KEngineResultCount\n";
        return 2;
        }
    // The enum and the message table beside it are where the numbers belong.
    const fs::path table = fs::path(header).replace_extension(".cpp");
    int failures = 0;
    for (int i = 2; i < argc; i++)
        for (auto entry = fs::recursive_directory_iterator(argv[i]); entry != fs::recursive_directory_iterator(); ++entry)
            {
            const fs::path path = entry->path();
            // Test data written by others (npm packages, Natural Earth) is not ours to name.
            if (entry->is_directory() && entry.depth() == 0 && path.filename() == "data")
                {
                entry.disable_recursion_pending();
                continue;
                }
            if (!entry->is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp"))
                continue;
            const fs::path canonical = fs::weakly_canonical(path);
            if (canonical == header || canonical == table)
                continue;
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            const Source source = Split(text.str());
            auto findings = CodeFindings(source.code, count);
            for (auto& finding: CommentFindings(source.comments, count))
                findings.push_back(finding);
            for (const auto& [at, what]: findings)
                {
                std::cout << path.string() << ":" << LineOf(source.code, at) << ": result code as a number: " << what << "\n";
                failures++;
                }
            }
    return failures ? 1 : 0;
    }
