// A small HTTP server for tests on loopback (port from the kernel): one connection on its own thread,
// which reads one request (headers and a Content-Length body), records it, and answers with fixed bytes,
// or never answers. Every wait is bounded by the server's life.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace nolva::test
{

// A listening TCP socket on 127.0.0.1 at a port the kernel picks (stored in `port`).
inline int ListenOnLoopback(std::uint16_t& port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

// Serves one connection per request on a thread: reads the request (headers and a Content-Length body),
// records it, then sends `reply` (or nothing when `silent`) and closes. Every wait is bounded.
class LoopbackHttpServer
{
public:
    // `atFirstBytes`: answer as soon as anything arrives (a TLS client's hello is no HTTP request).
    explicit LoopbackHttpServer(std::string reply, bool silent = false, bool atFirstBytes = false)
        : m_reply(std::move(reply)), m_silent(silent), m_atFirstBytes(atFirstBytes)
    {
        m_listener = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    std::string Url(const std::string& path = "/session") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::uint16_t Port() const { return m_port; }
    std::string Received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    bool WaitReadable(int fd)
    {
        while (!m_stop)
        {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
            {
                return true;
            }
        }
        return false;
    }

    void Serve()
    {
        if (!WaitReadable(m_listener))
        {
            return;
        }
        const int client = ::accept(m_listener, nullptr, nullptr);
        std::string request;
        char buffer[4096];
        std::size_t needed = std::string::npos;
        while (WaitReadable(client))
        {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
            {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(n));
            const std::size_t headerEnd = request.find("\r\n\r\n");
            if (headerEnd != std::string::npos && needed == std::string::npos)
            {
                const std::size_t at = request.find("Content-Length: ");
                const std::size_t bodyLength =
                    at != std::string::npos && at < headerEnd ? std::stoul(request.substr(at + 16)) : 0;
                needed = headerEnd + 4 + bodyLength;
            }
            if (m_atFirstBytes || (needed != std::string::npos && request.size() >= needed))
            {
                break;
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received = request;
        }
        if (!m_silent)
        {
            ::send(client, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
        }
        else
        {
            while (!m_stop)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        ::close(client);
    }

    std::string m_reply;
    bool m_silent;
    bool m_atFirstBytes;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::string m_received;
    std::thread m_thread;
};

// A complete reply with a Content-Length and "Connection: close".
inline std::string Reply(int status, const std::string& body, const std::string& extraHeaders = "")
{
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

} // namespace nolva::test
