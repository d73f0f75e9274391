// Helpers for the socket-layer tests: loopback endpoints on kernel-chosen ports, sockets that close
// themselves, and the IPv4/IPv6 parameter of the family-parameterised tests.
#pragma once

#include "nolva/platform/sockets/CompletionPort.h"
#include "nolva/platform/sockets/Error.h"
#include "nolva/platform/sockets/Socket.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace nolva::platform::sockets::test
{

// A socket address with its length.
struct Endpoint
{
    sockaddr_storage storage{};
    socklen_t length = 0;

    const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
    sockaddr* Get() { return reinterpret_cast<sockaddr*>(&storage); }
    int Family() const { return storage.ss_family; }
    std::uint16_t Port() const
    {
        return ntohs(Family() == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(storage).sin6_port
                                          : reinterpret_cast<const sockaddr_in&>(storage).sin_port);
    }
};

inline Endpoint Loopback(int family, std::uint16_t port = 0)
{
    Endpoint endpoint;
    if (family == AF_INET6)
    {
        auto& address = reinterpret_cast<sockaddr_in6&>(endpoint.storage);
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        address.sin6_port = htons(port);
        endpoint.length = sizeof(sockaddr_in6);
    }
    else
    {
        auto& address = reinterpret_cast<sockaddr_in&>(endpoint.storage);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        endpoint.length = sizeof(sockaddr_in);
    }
    return endpoint;
}

inline Endpoint Wildcard(int family)
{
    Endpoint endpoint;
    endpoint.storage.ss_family = static_cast<sa_family_t>(family);
    endpoint.length = family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    return endpoint;
}

inline Endpoint LocalOf(SocketHandle socket)
{
    Endpoint endpoint;
    endpoint.length = sizeof(endpoint.storage);
    EXPECT_TRUE(GetLocalAddress(socket, endpoint.Get(), &endpoint.length)) << LastError();
    return endpoint;
}

// Closes through the layer when it goes out of scope (unless released).
class OwnedSocket
{
public:
    OwnedSocket() = default;
    explicit OwnedSocket(SocketHandle handle) : m_handle(handle) {}
    OwnedSocket(OwnedSocket&& other) noexcept : m_handle(other.Release()) {}
    OwnedSocket& operator=(OwnedSocket&& other) noexcept
    {
        Reset(other.Release());
        return *this;
    }
    ~OwnedSocket() { Reset(); }

    SocketHandle Get() const { return m_handle; }
    operator SocketHandle() const { return m_handle; }
    SocketHandle Release()
    {
        const SocketHandle handle = m_handle;
        m_handle = kInvalidSocket;
        return handle;
    }
    void Reset(SocketHandle handle = kInvalidSocket)
    {
        if (m_handle != kInvalidSocket)
        {
            CloseSocket(m_handle);
        }
        m_handle = handle;
    }

private:
    SocketHandle m_handle = kInvalidSocket;
};

inline OwnedSocket Open(int family, int type)
{
    OwnedSocket socket(OpenSocket(family, type, 0));
    EXPECT_NE(socket.Get(), kInvalidSocket) << LastError();
    return socket;
}

// A socket of `type` bound to the loopback address of `family` on a port the kernel picks.
inline OwnedSocket BoundLoopback(int family, int type)
{
    OwnedSocket socket = Open(family, type);
    const Endpoint endpoint = Loopback(family);
    EXPECT_TRUE(BindSocket(socket, endpoint.Get(), endpoint.length)) << LastError();
    return socket;
}

inline OwnedSocket Listener(int family)
{
    OwnedSocket socket = BoundLoopback(family, SOCK_STREAM);
    EXPECT_TRUE(ListenSocket(socket, 16)) << LastError();
    return socket;
}

inline bool HasIpv6Loopback()
{
    static const bool available = []
    {
        const SocketHandle socket = OpenSocket(AF_INET6, SOCK_DGRAM, 0);
        if (socket == kInvalidSocket)
        {
            return false;
        }
        const Endpoint endpoint = Loopback(AF_INET6);
        const bool bound = BindSocket(socket, endpoint.Get(), endpoint.length);
        CloseSocket(socket);
        return bound;
    }();
    return available;
}

// The family parameter: AF_INET and AF_INET6, the latter skipped on machines without ::1.
class FamilyTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        if (GetParam() == AF_INET6 && !HasIpv6Loopback())
        {
            GTEST_SKIP() << "no IPv6 loopback (::1) on this machine";
        }
    }
    int Family() const { return GetParam(); }
};

inline std::string FamilyName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == AF_INET6 ? "IPv6" : "IPv4";
}

#define NOLVA_FAMILY_TEST_SUITE(Suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Families, Suite, ::testing::Values(AF_INET, AF_INET6),                          \
                             ::nolva::platform::sockets::test::FamilyName)

// Sends all bytes on a blocking or non-blocking socket (retrying on would-block for a short while).
inline void SendAll(SocketHandle socket, const std::string& text)
{
    std::size_t sent = 0;
    while (sent < text.size())
    {
        Segment segment{const_cast<char*>(text.data()) + sent, text.size() - sent};
        const std::int64_t n = SendTo(socket, &segment, 1, nullptr, 0);
        if (n < 0)
        {
            ASSERT_TRUE(IsWouldBlock(LastError())) << LastError();
            ASSERT_GE(WaitReady(socket, kWritable, 1000), 0);
            continue;
        }
        sent += static_cast<std::size_t>(n);
    }
}

// Receives exactly `size` bytes from a stream socket, waiting up to a second for each piece.
inline std::string ReceiveExactly(SocketHandle socket, std::size_t size)
{
    std::string text(size, '\0');
    std::size_t received = 0;
    while (received < size)
    {
        if (WaitReady(socket, kReadable, 1000) <= 0)
        {
            ADD_FAILURE() << "nothing to read";
            break;
        }
        Segment segment{text.data() + received, size - received};
        const std::int64_t n = ReceiveFrom(socket, &segment, 1, nullptr, nullptr);
        if (n <= 0)
        {
            ADD_FAILURE() << "receive gave " << n << " error " << LastError();
            break;
        }
        received += static_cast<std::size_t>(n);
    }
    text.resize(received);
    return text;
}

// Dequeues with a generous time-out and fails the test when nothing came.
inline Completion Next(CompletionPort& port, std::uint32_t timeoutMs = 2000)
{
    Completion completion;
    port.Dequeue(completion, timeoutMs);
    EXPECT_NE(completion.overlapped, nullptr) << "no completion, error " << completion.error;
    return completion;
}

// Asserts that nothing more is queued or ready on the port.
inline void ExpectNothing(CompletionPort& port)
{
    Completion completion;
    EXPECT_FALSE(port.Dequeue(completion, 0));
    EXPECT_EQ(completion.overlapped, nullptr);
    EXPECT_EQ(completion.error, error::kWaitTimeout);
}

// Posts sends of data[sent...] with `record` until one stays pending (the socket's buffers and the peer's are
// full: on loopback the kernel keeps moving bytes after a send returns, so one partial send is not enough).
// Returns the bytes sent by the sends that completed.
inline std::size_t SendUntilPending(CompletionPort& port, SocketHandle socket, const std::vector<char>& data,
                                    std::size_t sent, Overlapped& record, Segment& segment)
{
    for (int round = 0; round < 1000 && sent < data.size(); ++round)
    {
        segment = {const_cast<char*>(data.data()) + sent, data.size() - sent};
        EXPECT_TRUE(port.PostSend(socket, &segment, 1, &record)) << LastError();
        Completion completion;
        if (!port.Dequeue(completion, 20) && completion.overlapped == nullptr)
        {
            return sent; // still pending after 20 ms: full
        }
        EXPECT_EQ(completion.overlapped, &record);
        EXPECT_EQ(completion.error, 0);
        sent += completion.bytes;
    }
    ADD_FAILURE() << "the socket never filled up";
    return sent;
}

} // namespace nolva::platform::sockets::test
