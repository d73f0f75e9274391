// Plain POSIX sockets on the loopback address as the far end of a test: a descriptor that closes itself,
// ports chosen by the kernel, and ports held so that connects to them fail or stay pending.
#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace nolva::test
{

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

    // A socket of the type bound to the loopback address of the family, port chosen by the kernel; closed
    // when the bind failed.
    static RawSocket Bound(int family, int type)
    {
        RawSocket socket(::socket(family, type | SOCK_CLOEXEC, 0));
        socklen_t length = 0;
        sockaddr_storage address = LoopbackAddress(family, 0, length);
        if (socket.IsOpen() && ::bind(socket.Fd(), reinterpret_cast<sockaddr*>(&address), length) != 0)
        {
            socket.Close();
        }
        return socket;
    }

    // A listening TCP socket on the loopback address of the family, port chosen by the kernel.
    static RawSocket Listen(int family = AF_INET, int backlog = 16)
    {
        RawSocket socket = Bound(family, SOCK_STREAM);
        if (socket.IsOpen() && ::listen(socket.Fd(), backlog) != 0)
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
    bool SendAll(const std::vector<char>& bytes) const { return SendAll(bytes.data(), bytes.size()); }

    // Whatever arrives within timeoutMs (appended to `out`); false when the peer closed or failed.
    bool ReceiveSome(std::vector<char>& out, int timeoutMs = 0) const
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
        std::vector<char> ignored;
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
    ClosedPort() : m_socket(RawSocket::Bound(AF_INET, SOCK_STREAM)) {}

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

} // namespace nolva::test
