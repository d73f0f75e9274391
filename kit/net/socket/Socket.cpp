/*
 * Forwards socket calls to the platform layer while keeping track of one handle and its blocking
 * mode. Create must succeed before the other operations are useful, and their failures come back
 * as false or -1, with the reason available from GetLastError. Datagram calls first translate the
 * caller's buffers into the layer's segment type.
 */
#include "net/socket/Socket.h"

#include "nolva/platform/sockets/Error.h"

#include <algorithm>
#include <array>

namespace nolva::net::socket
{

namespace ps = platform::sockets;

namespace
{

// Converts up to kMaxBuffers kit segments into the layer's; returns the count used.
std::size_t ToSegments(const buffer::BufferSegment* buffers, std::size_t count,
                       std::array<ps::Segment, Socket::kMaxBuffers>& out)
{
    // Given 300 buffers, 256 are used and the last 44 are ignored, which keeps the loop inside the
    // fixed array.
    const std::size_t used = std::min(count, Socket::kMaxBuffers);
    for (std::size_t i = 0; i < used; ++i)
    {
        // Only pointer and length are copied, so the caller's memory must stay valid during the
        // call.
        out[i].data = buffers[i].data;
        out[i].length = buffers[i].length;
    }
    return used;
}

} // namespace

Socket::~Socket() { Close(); }

bool Socket::Create(int family, int type, int protocol)
{
    Close();
    m_handle = ps::OpenSocket(family, type, protocol);
    // The flag describes the current handle, so a value from the previous one must not carry over.
    m_nonBlocking = false;
    return m_handle != kInvalidSocket;
}

bool Socket::Bind(const sockaddr* address, socklen_t length)
{
    return ps::BindSocket(m_handle, address, length);
}

bool Socket::Connect(const sockaddr* address, socklen_t length)
{
    return ps::ConnectSocket(m_handle, address, length);
}

bool Socket::Listen(int backlog) { return ps::ListenSocket(m_handle, backlog); }

bool Socket::Close()
{
    if (m_handle == kInvalidSocket)
    {
        return false;
    }
    const bool closed = ps::CloseSocket(m_handle);
    // The handle is forgotten even when closing failed, so a later Close or the destructor cannot
    // close the same number again, which might by then belong to another socket.
    m_handle = kInvalidSocket;
    m_nonBlocking = false;
    return closed;
}

std::int32_t Socket::GetLastError() { return ps::LastError(); }

bool Socket::IsWouldBlock(std::int32_t error) { return ps::IsWouldBlock(error); }

bool Socket::GetLocalAddress(Address& address) const
{
    // The IPv6 structure is the larger of the two supported forms (28 bytes against 16), so either
    // family fits.
    sockaddr_in6 storage{};
    socklen_t length = sizeof storage;
    if (!ps::GetLocalAddress(m_handle, reinterpret_cast<sockaddr*>(&storage), &length))
    {
        return false;
    }
    // Set picks the size from the family, so the returned length is not needed.
    address.Set(reinterpret_cast<const sockaddr*>(&storage));
    return true;
}

bool Socket::GetRemoteAddress(Address& address) const
{
    sockaddr_in6 storage{};
    socklen_t length = sizeof storage;
    if (!ps::GetPeerAddress(m_handle, reinterpret_cast<sockaddr*>(&storage), &length))
    {
        return false;
    }
    address.Set(reinterpret_cast<const sockaddr*>(&storage));
    return true;
}

int Socket::GetFamily() const
{
    sockaddr_in6 storage{};
    socklen_t length = sizeof storage;
    if (!ps::GetLocalAddress(m_handle, reinterpret_cast<sockaddr*>(&storage), &length))
    {
        return AF_UNSPEC;
    }
    return reinterpret_cast<const sockaddr*>(&storage)->sa_family;
}

bool Socket::SetNoDelay(bool noDelay) { return ps::SetNoDelay(m_handle, noDelay); }

bool Socket::SetNonBlocking(bool nonBlocking)
{
    if (!ps::SetNonBlocking(m_handle, nonBlocking))
    {
        return false;
    }
    // Updated only after the layer accepted the change, so IsNonBlocking keeps the old mode after
    // a failure.
    m_nonBlocking = nonBlocking;
    return true;
}

bool Socket::SetExclusiveAddressUse(bool exclusive)
{
    return ps::SetExclusiveAddressUse(m_handle, exclusive);
}

std::int64_t Socket::ReceiveFrom(const buffer::BufferSegment* buffers, std::size_t count, sockaddr* source,
                                 socklen_t* sourceLength)
{
    // The array lives on the stack and is left uninitialized; just the first `used` entries are
    // filled and passed on.
    std::array<ps::Segment, kMaxBuffers> segments;
    const std::size_t used = ToSegments(buffers, count, segments);
    return ps::ReceiveFrom(m_handle, segments.data(), used, source, sourceLength);
}

std::int64_t Socket::SendTo(const buffer::BufferSegment* buffers, std::size_t count,
                            const sockaddr* destination, socklen_t destinationLength)
{
    std::array<ps::Segment, kMaxBuffers> segments;
    const std::size_t used = ToSegments(buffers, count, segments);
    return ps::SendTo(m_handle, segments.data(), used, destination, destinationLength);
}

} // namespace nolva::net::socket
