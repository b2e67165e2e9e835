// Test support: running the independent tools the tests compare against (cs2cs, GeodSolve,
// Planimeter, fribidi, python3, base64, node) through a shell, with input passed in temporary files.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace HalvorineTest {

/** The text as one word of a shell's command line, whatever it holds: in single quotes. */
inline std::string ShellQuoted(const std::string& text)
    {
    std::string quoted = "'";
    for (const char c: text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
    }

/** A temporary file holding the given bytes, removed with the object. */
class TemporaryFile
    {
    public:
    explicit TemporaryFile(const std::string& contents)
        {
        char path[] = "/tmp/halvorine-test-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            return;
        m_path = path;
        m_ok = write(fd, contents.data(), contents.size()) == ssize_t(contents.size());
        close(fd);
        }
    ~TemporaryFile()
        {
        if (!m_path.empty())
            unlink(m_path.c_str());
        }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    /** False when the file could not be made or written. */
    bool Ok() const { return m_ok; }
    const std::string& Path() const { return m_path; }

    private:
    std::string m_path;
    bool m_ok = false;
    };

/** Runs a shell command and returns its standard output; status, when given, receives pclose's result (-1 when it could not run). */
inline std::string RunCommand(const std::string& command, int* status = nullptr)
    {
    std::string output;
    int result = -1;
    if (FILE* pipe = popen(command.c_str(), "r"))
        {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        result = pclose(pipe);
        }
    if (status)
        *status = result;
    return output;
    }

/** Runs a shell command with input on its standard input; status as for RunCommand. */
inline std::string RunTool(const std::string& command, const std::string& input, int* status = nullptr)
    {
    const TemporaryFile file(input);
    if (!file.Ok())
        {
        if (status)
            *status = -1;
        return std::string();
        }
    return RunCommand(command + " < " + file.Path(), status);
    }

/** Runs a Node.js script with input on its standard input; status as for RunCommand. */
inline std::string RunNodeScript(const std::string& script, const std::string& input, int* status = nullptr)
    {
    const TemporaryFile file(script);
    if (!file.Ok())
        {
        if (status)
            *status = -1;
        return std::string();
        }
    return RunTool("node '" + file.Path() + "'", input, status);
    }

/** Runs a script with the system's Python, which has the Debian packages, on a file; status as for RunCommand. */
inline std::string RunPythonScript(const std::string& script, const std::string& file, int* status = nullptr)
    {
    const TemporaryFile source(script);
    if (!source.Ok())
        {
        if (status)
            *status = -1;
        return std::string();
        }
    return RunCommand("/usr/bin/python3 '" + source.Path() + "' '" + file + "' 2>&1", status);
    }

/** The lines of a tool's output split at their first tab; a line without one gives an empty second part. */
inline std::vector<std::pair<std::string, std::string>> TabSeparatedLines(const std::string& output)
    {
    std::vector<std::pair<std::string, std::string>> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
        {
        const size_t tab = line.find('\t');
        lines.emplace_back(line.substr(0, tab), tab == std::string::npos ? std::string() : line.substr(tab + 1));
        }
    return lines;
    }

/** The lines of a tool's output, each split into the numbers it begins with. */
inline std::vector<std::vector<double>> NumberLines(const std::string& output)
    {
    std::vector<std::vector<double>> lines;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line))
        {
        std::istringstream fields(line);
        std::vector<double> values;
        double v;
        while (fields >> v)
            values.push_back(v);
        lines.push_back(values);
        }
    return lines;
    }

} // namespace HalvorineTest
