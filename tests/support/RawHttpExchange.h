// HTTP/1.1 by hand over a plain loopback socket, for tests of the development server's HTTP endpoint that
// need bytes no client library sends (a body of an exact size, a chunked body, an oversized head, an idle
// connection). The endpoint runs on the test thread, so every wait pumps it.
#pragma once

#include "support/RawSocket.h"

#include <fcntl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace nolva::test
{

struct RawHttpReply
{
    int status = 0; // 0: no status line arrived
    std::string head;
    std::string body;
};

// A TCP socket connected to 127.0.0.1:port, non-blocking; closed when the connect failed. source, when
// given, is the local address it connects from (any of 127.0.0.0/8 is local), so that a test can play
// peers of several addresses.
inline RawSocket ConnectLoopback(std::uint16_t port, const char* source = nullptr)
{
    RawSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    socklen_t length = 0;
    sockaddr_storage address = LoopbackAddress(AF_INET, port, length);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    const bool bound =
        source == nullptr || (::inet_pton(AF_INET, source, &from.sin_addr) == 1 &&
                              ::bind(socket.Fd(), reinterpret_cast<sockaddr*>(&from), sizeof from) == 0);
    if (!socket.IsOpen() || !bound ||
        ::connect(socket.Fd(), reinterpret_cast<sockaddr*>(&address), length) != 0)
    {
        socket.Close();
        return socket;
    }
    const int flags = ::fcntl(socket.Fd(), F_GETFL);
    ::fcntl(socket.Fd(), F_SETFL, flags | O_NONBLOCK);
    return socket;
}

// Sends every byte, pumping between partial sends; false past the deadline or on an error.
inline bool SendAll(const RawSocket& socket, const std::string& bytes, const std::function<void()>& pump,
                    std::chrono::milliseconds limit = std::chrono::seconds(3))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t n = ::send(socket.Fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
        {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        {
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        pump();
    }
    return true;
}

// Reads until the peer closes (or the deadline), pumping between reads. True when the peer closed.
inline bool ReadUntilClosed(const RawSocket& socket, std::string& received, const std::function<void()>& pump,
                            std::chrono::milliseconds limit = std::chrono::seconds(3))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char buffer[4096];
    while (std::chrono::steady_clock::now() < deadline)
    {
        const ssize_t n = ::recv(socket.Fd(), buffer, sizeof buffer, 0);
        if (n > 0)
        {
            received.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
        {
            return true;
        }
        pump();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

inline RawHttpReply ParseRawHttpReply(const std::string& received)
{
    RawHttpReply reply;
    const std::size_t headEnd = received.find("\r\n\r\n");
    reply.head = received.substr(0, headEnd);
    if (headEnd != std::string::npos)
    {
        reply.body = received.substr(headEnd + 4);
    }
    if (received.rfind("HTTP/1.", 0) == 0 && received.size() >= 12)
    {
        reply.status = std::stoi(received.substr(9, 3));
    }
    return reply;
}

// One request on a fresh connection ("Connection: close" is the caller's to add), its reply read until
// the server closes.
inline RawHttpReply RawHttpExchange(std::uint16_t port, const std::string& request,
                                    const std::function<void()>& pump)
{
    const RawSocket socket = ConnectLoopback(port);
    std::string received;
    if (!socket.IsOpen() || !SendAll(socket, request, pump))
    {
        return {};
    }
    ReadUntilClosed(socket, received, pump);
    return ParseRawHttpReply(received);
}

// A POST of the body to the path with a Content-Length, closing after the reply.
inline std::string RawHttpPost(const std::string& path, const std::string& body,
                               const std::string& method = "POST")
{
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace nolva::test
