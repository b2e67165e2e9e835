// Test support: the loopback HTTP server of loopback_server.py, started for a test and stopped
// with it.
#pragma once

#include <cstdio>
#include <string>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace HalvorineTest {

class LoopbackServer
    {
    public:
    /** Serves the files of aFiles under /file/; stops by itself after aLifetime seconds. */
    explicit LoopbackServer(const std::string& aFiles = ".", int aLifetime = 60)
        {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        const std::string lifetime = std::to_string(aLifetime);
        const char* argv[] = { "/usr/bin/python3", HALVORINE_LOOPBACK_SERVER, "--lifetime", lifetime.c_str(), "--files", aFiles.c_str(), nullptr };
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        // The server's first line is its port.
        char line[16] = { };
        size_t used = 0;
        char c;
        while (used + 1 < sizeof line && read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            line[used++] = c;
        close(pipeEnds[0]);
        m_port = std::atoi(line);
        }
    ~LoopbackServer()
        {
        if (m_pid > 0)
            {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            }
        }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    /** 0 when the server did not start. */
    int Port() const { return m_port; }
    std::string Url(const std::string& aPath) const { return "http://127.0.0.1:" + std::to_string(m_port) + aPath; }

    private:
    pid_t m_pid = -1;
    int m_port = 0;
    };

} // namespace HalvorineTest
