// Test support: a small HTTP/1.1 server in the test process, on 127.0.0.1 at a free port, that
// answers each request through a function of the test. It serves one connection at a time on a
// thread of its own and closes every connection after its answer; requests are bounded (64 KiB of
// head, 32 MiB of body, 5 s without a byte) and the server stops by itself after its lifetime, or
// when it is destroyed.
#pragma once

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace HalvorineTest {

/** A request as the server read it; header names in lower case. */
struct HttpExchange
    {
    std::string method;
    /** The target up to the "?", and what follows it (without the "?"). */
    std::string path;
    std::string query;
    std::map<std::string, std::string> headers;
    std::string body;
    };

/** What the server sends back. */
struct HttpAnswer
    {
    HttpAnswer(int aStatus = 200, std::vector<std::pair<std::string, std::string>> aHeaders = { }, std::string aBody = std::string(),
               std::optional<size_t> aDeclaredLength = std::nullopt):
        status(aStatus),
        headers(std::move(aHeaders)),
        body(std::move(aBody)),
        declaredLength(aDeclaredLength)
        {
        }

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    /** The Content-Length sent; the body's length when not set. A larger one with a shorter body is a reply cut short. */
    std::optional<size_t> declaredLength;
    /** With a piece size, the body goes in pieces of that size with the pause between them. */
    size_t pieceSize = 0;
    std::chrono::milliseconds pause { 0 };
    };

class LoopbackHttpServer
    {
    public:
    using Handler = std::function<HttpAnswer(const HttpExchange&)>;

    explicit LoopbackHttpServer(Handler aHandler, std::chrono::seconds aLifetime = std::chrono::seconds(120)):
        m_handler(std::move(aHandler)),
        m_end(std::chrono::steady_clock::now() + aLifetime)
        {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        if (m_socket < 0)
            return;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_socket, 16) != 0 ||
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            {
            close(m_socket);
            m_socket = -1;
            return;
            }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
        }
    ~LoopbackHttpServer()
        {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            close(m_socket);
        }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    /** 0 when the server did not start. */
    int Port() const { return m_port; }
    std::string Url(const std::string& aPath) const { return "http://127.0.0.1:" + std::to_string(m_port) + aPath; }
    /** The requests answered so far. */
    unsigned Requests() const { return m_requests; }

    static constexpr size_t KMaxHead = 64 * 1024;
    static constexpr size_t KMaxBody = size_t(32) << 20;

    private:
    void Run()
        {
        while (!m_stop && std::chrono::steady_clock::now() < m_end)
            {
            pollfd waiting { m_socket, POLLIN, 0 };
            if (poll(&waiting, 1, 50) <= 0)
                continue;
            const int connection = accept(m_socket, nullptr, nullptr);
            if (connection < 0)
                continue;
            timeval timeout { 5, 0 };
            setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            HttpExchange exchange;
            if (ReadRequest(connection, exchange))
                {
                const HttpAnswer answer = m_handler(exchange);
                m_requests++;
                SendAnswer(connection, answer);
                }
            shutdown(connection, SHUT_RDWR);
            close(connection);
            }
        }

    /** More bytes into aBuffer; false at the end, on a time-out or when the stop flag is set. */
    bool Receive(int aConnection, std::string& aBuffer)
        {
        char chunk[16384];
        const ssize_t got = recv(aConnection, chunk, sizeof chunk, 0);
        if (got <= 0 || m_stop)
            return false;
        aBuffer.append(chunk, size_t(got));
        return true;
        }

    bool ReadRequest(int aConnection, HttpExchange& aExchange)
        {
        std::string data;
        size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
            if (data.size() > KMaxHead || !Receive(aConnection, data))
                return false;
        const std::string head = data.substr(0, headEnd);
        data.erase(0, headEnd + 4);
        size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const size_t space1 = requestLine.find(' ');
        const size_t space2 = requestLine.find(' ', space1 + 1);
        if (space1 == std::string::npos || space2 == std::string::npos)
            return false;
        aExchange.method = requestLine.substr(0, space1);
        const std::string target = requestLine.substr(space1 + 1, space2 - space1 - 1);
        const size_t question = target.find('?');
        aExchange.path = target.substr(0, question);
        aExchange.query = question == std::string::npos ? std::string() : target.substr(question + 1);
        while (lineEnd != std::string::npos)
            {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            aExchange.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1) == std::string::npos ? line.size()
                                                                                                             : line.find_first_not_of(' ', colon + 1));
            }
        if (aExchange.headers["transfer-encoding"] == "chunked")
            {
            // Chunk sizes in hex, each chunk followed by CR LF; the last has size 0.
            for (;;)
                {
                size_t sizeEnd;
                while ((sizeEnd = data.find("\r\n")) == std::string::npos)
                    if (!Receive(aConnection, data))
                        return false;
                const size_t size = std::strtoul(data.c_str(), nullptr, 16);
                if (size > KMaxBody - aExchange.body.size())
                    return false;
                while (data.size() < sizeEnd + 2 + size + 2)
                    if (!Receive(aConnection, data))
                        return false;
                aExchange.body.append(data, sizeEnd + 2, size);
                data.erase(0, sizeEnd + 2 + size + 2);
                if (size == 0)
                    return true;
                }
            }
        const size_t length = std::strtoul(aExchange.headers["content-length"].c_str(), nullptr, 10);
        if (length > KMaxBody)
            return false;
        while (data.size() < length)
            if (!Receive(aConnection, data))
                return false;
        aExchange.body = data.substr(0, length);
        return true;
        }

    static bool SendAll(int aConnection, const char* aData, size_t aLength)
        {
        while (aLength)
            {
            const ssize_t sent = send(aConnection, aData, aLength, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            aData += sent;
            aLength -= size_t(sent);
            }
        return true;
        }

    void SendAnswer(int aConnection, const HttpAnswer& aAnswer)
        {
        std::string head = "HTTP/1.1 " + std::to_string(aAnswer.status) + (aAnswer.status < 400 ? " OK" : " Failed") + "\r\n";
        head += "Content-Length: " + std::to_string(aAnswer.declaredLength.value_or(aAnswer.body.size())) + "\r\n";
        head += "Connection: close\r\n";
        for (const auto& [name, value]: aAnswer.headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        if (!SendAll(aConnection, head.data(), head.size()))
            return;
        const size_t piece = aAnswer.pieceSize ? aAnswer.pieceSize : std::max<size_t>(aAnswer.body.size(), 1);
        for (size_t at = 0; at < aAnswer.body.size() && !m_stop; at += piece)
            {
            if (at && aAnswer.pause.count())
                std::this_thread::sleep_for(aAnswer.pause);
            if (!SendAll(aConnection, aAnswer.body.data() + at, std::min(piece, aAnswer.body.size() - at)))
                return;
            }
        }

    Handler m_handler;
    std::chrono::steady_clock::time_point m_end;
    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<unsigned> m_requests { 0 };
    std::thread m_thread;
    };

} // namespace HalvorineTest
