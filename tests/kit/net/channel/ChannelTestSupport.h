// Helpers for the transport tests: a plain POSIX socket as the far end of a connection, ports chosen by the
// kernel, bounded pumping of processors, and a socket-level listener that records what it hears.
#pragma once

#include "net/channel/ServerSocketChannel.h"
#include "net/channel/ServerSocketChannelListener.h"
#include "net/channel/SocketChannel.h"
#include "net/channel/SocketChannelListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nolva::net::test
{

using Bytes = std::vector<char>;

// Calls `process` until `done` holds, yielding now and then so that the kernel moves loopback bytes; a
// wall-clock guard of 10 s keeps a broken test from hanging. A caller whose passes advance a manual clock
// bounds them with `maxIterations`; waits on real time have no bound but the guard, since a fast machine
// runs through any fixed count before a real timer fires.
inline bool PumpUntil(const std::function<void()>& process, const std::function<bool()>& done,
                      int maxIterations = std::numeric_limits<int>::max())
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; i < maxIterations; ++i)
    {
        if (done())
        {
            return true;
        }
        process();
        if (i % 64 == 63)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    return done();
}

// Calls `process` a fixed number of times (to show that something does not happen).
inline void PumpFor(const std::function<void()>& process, int iterations = 200)
{
    for (int i = 0; i < iterations; ++i)
    {
        process();
        if (i % 16 == 15)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
}

inline sockaddr_storage LoopbackAddress(int family, std::uint16_t port, socklen_t& length)
{
    sockaddr_storage storage{};
    if (family == AF_INET6)
    {
        auto& address = reinterpret_cast<sockaddr_in6&>(storage);
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(port);
        length = sizeof(sockaddr_in6);
    }
    else
    {
        auto& address = reinterpret_cast<sockaddr_in&>(storage);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        length = sizeof(sockaddr_in);
    }
    return storage;
}

// A plain socket descriptor that closes itself.
class RawSocket
{
public:
    RawSocket() = default;
    explicit RawSocket(int fd) : m_fd(fd) {}
    RawSocket(RawSocket&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    RawSocket& operator=(RawSocket&& other) noexcept
    {
        if (this != &other)
        {
            Close();
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;
    ~RawSocket() { Close(); }

    int Fd() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Close()
    {
        if (m_fd >= 0)
        {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    // A listening TCP socket on the loopback address of the family, port chosen by the kernel.
    static RawSocket Listen(int family = AF_INET, int backlog = 16)
    {
        RawSocket socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
        socklen_t length = 0;
        sockaddr_storage address = LoopbackAddress(family, 0, length);
        if (!socket.IsOpen() || ::bind(socket.Fd(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(socket.Fd(), backlog) != 0)
        {
            socket.Close();
        }
        return socket;
    }

    // A blocking connect to the loopback address of the family.
    static RawSocket Connect(std::uint16_t port, int family = AF_INET)
    {
        RawSocket socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
        socklen_t length = 0;
        sockaddr_storage address = LoopbackAddress(family, port, length);
        if (!socket.IsOpen() || ::connect(socket.Fd(), reinterpret_cast<sockaddr*>(&address), length) != 0)
        {
            socket.Close();
        }
        else
        {
            int one = 1;
            ::setsockopt(socket.Fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        return socket;
    }

    std::uint16_t Port() const
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        return ntohs(address.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                                   : reinterpret_cast<sockaddr_in&>(address).sin_port);
    }

    // Waits up to timeoutMs for a connection; an empty socket when none came.
    RawSocket Accept(int timeoutMs = 5000) const
    {
        pollfd descriptor{m_fd, POLLIN, 0};
        if (::poll(&descriptor, 1, timeoutMs) != 1)
        {
            return RawSocket();
        }
        RawSocket accepted(::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC));
        if (accepted.IsOpen())
        {
            int one = 1;
            ::setsockopt(accepted.Fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        }
        return accepted;
    }

    bool SendAll(const char* data, std::size_t length) const
    {
        while (length > 0)
        {
            const ssize_t sent = ::send(m_fd, data, length, MSG_NOSIGNAL);
            if (sent <= 0)
            {
                return false;
            }
            data += sent;
            length -= static_cast<std::size_t>(sent);
        }
        return true;
    }
    bool SendAll(const Bytes& bytes) const { return SendAll(bytes.data(), bytes.size()); }

    // Whatever arrives within timeoutMs (appended to `out`); false when the peer closed or failed.
    bool ReceiveSome(Bytes& out, int timeoutMs = 0) const
    {
        pollfd descriptor{m_fd, POLLIN, 0};
        if (::poll(&descriptor, 1, timeoutMs) != 1)
        {
            return true;
        }
        char chunk[65536];
        const ssize_t received = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (received > 0)
        {
            out.insert(out.end(), chunk, chunk + received);
            return true;
        }
        return received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }

    // True once the peer has closed its sending side (a read returns 0).
    bool PeerClosed(int timeoutMs = 0) const
    {
        Bytes ignored;
        return !ReceiveSome(ignored, timeoutMs);
    }

    // Closes with a reset instead of a FIN.
    void Abort()
    {
        linger option{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &option, sizeof option);
        Close();
    }

private:
    int m_fd = -1;
};

// A TCP port bound without listening: connects to it are refused, and while it is held no test running
// beside this one can take the port and answer in its place.
class ClosedPort
{
public:
    ClosedPort() : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        socklen_t length = 0;
        sockaddr_storage address = LoopbackAddress(AF_INET, 0, length);
        if (::bind(m_socket.Fd(), reinterpret_cast<sockaddr*>(&address), length) != 0)
        {
            m_socket.Close();
        }
    }

    std::uint16_t Port() const { return m_socket.Port(); }

    // Something starts listening on the port after all.
    bool Listen(int backlog = 4) { return ::listen(m_socket.Fd(), backlog) == 0; }
    RawSocket Accept() { return m_socket.Accept(); }

private:
    RawSocket m_socket;
};

// A listener whose accept queue is full: connects to it stay pending (the kernel drops their SYNs).
struct FullListener
{
    FullListener() : listener(RawSocket::Listen(AF_INET, 0)), queued(RawSocket::Connect(listener.Port())) {}
    std::uint16_t Port() const { return listener.Port(); }

    RawSocket listener;
    RawSocket queued;
};

inline bool HasIPv6Loopback()
{
    RawSocket socket = RawSocket::Listen(AF_INET6);
    return socket.IsOpen();
}

// A big-endian length followed by the body.
inline Bytes Frame(const Bytes& body)
{
    const auto length = static_cast<std::uint32_t>(body.size());
    Bytes frame = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                   static_cast<char>(length >> 8), static_cast<char>(length)};
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

// A socket-level listener that writes every event into a log ("connect", "read", "close", "error 1001",
// "detach") and keeps the bytes it reads.
class SocketEventLog : public channel::SocketChannelListener
{
public:
    void OnConnect(const channel::SocketChannelEvent&) override { m_events.push_back("connect"); }
    void OnRead(const channel::SocketChannelEvent& event) override
    {
        buffer::ListBuffer* buffer = event.channel->GetReadBuffer();
        const std::size_t n = buffer->ReadableBytes();
        const std::size_t start = m_bytes.size();
        m_bytes.resize(start + n);
        buffer->Read(m_bytes.data() + start, n);
        ++m_reads;
        if (m_onRead)
        {
            m_onRead(event);
        }
    }
    void OnPacket(const channel::SocketChannelPacketEvent&) override { m_events.push_back("packet"); }
    void OnClose(const channel::SocketChannelEvent&) override { m_events.push_back("close"); }
    void OnError(const channel::SocketChannelErrorEvent& event) override
    {
        m_events.push_back("error " + std::to_string(event.code));
        if (m_onError)
        {
            m_onError(event);
        }
    }
    void OnDetach() override { m_events.push_back("detach"); }

    const std::vector<std::string>& Events() const { return m_events; }
    bool Has(const std::string& event) const
    {
        for (const auto& e : m_events)
        {
            if (e == event)
            {
                return true;
            }
        }
        return false;
    }
    const Bytes& Received() const { return m_bytes; }
    int Reads() const { return m_reads; }

    std::function<void(const channel::SocketChannelEvent&)> m_onRead;
    std::function<void(const channel::SocketChannelErrorEvent&)> m_onError;

private:
    std::vector<std::string> m_events;
    Bytes m_bytes;
    int m_reads = 0;
};

// A server-socket-level listener: records its events and gives each accepted channel a SocketEventLog.
class ServerEventLog : public channel::ServerSocketChannelListener
{
public:
    std::shared_ptr<channel::SocketChannelListener> CreateChannelListener() override
    {
        m_accepted.push_back(std::make_shared<SocketEventLog>());
        return m_accepted.back();
    }
    void OnListen(const channel::ServerSocketChannelEvent&) override { m_events.push_back("listen"); }
    void OnAccept(const channel::ServerSocketChannelAcceptEvent& event) override
    {
        m_events.push_back("accept");
        m_channels.push_back(event.channel);
    }
    void OnClose(const channel::ServerSocketChannelEvent&) override { m_events.push_back("close"); }
    void OnError(const channel::ServerSocketChannelErrorEvent& event) override
    {
        m_events.push_back("error " + std::to_string(event.code));
    }
    void OnDetach() override { m_events.push_back("detach"); }

    const std::vector<std::string>& Events() const { return m_events; }
    // The listeners given to accepted channels, and the channels, in the order of acceptance.
    const std::vector<std::shared_ptr<SocketEventLog>>& Accepted() const { return m_accepted; }
    const std::vector<std::shared_ptr<channel::SocketChannel>>& Channels() const { return m_channels; }
    void ForgetChannels() { m_channels.clear(); }

private:
    std::vector<std::string> m_events;
    std::vector<std::shared_ptr<SocketEventLog>> m_accepted;
    std::vector<std::shared_ptr<channel::SocketChannel>> m_channels;
};

} // namespace nolva::net::test
