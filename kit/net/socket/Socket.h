// One socket handle of the platform layer with the few calls the channels make on it. The object owns its
// handle: destroying it (or Close) closes the handle, which also ends the handle's pending completion-port
// operations with "operation aborted" (995).
#pragma once

#include "net/buffer/BufferSegment.h"
#include "net/socket/Address.h"

#include "nolva/platform/sockets/Socket.h"

#include <cstddef>
#include <cstdint>

namespace nolva::net::socket
{

using SocketHandle = platform::sockets::SocketHandle;
inline constexpr SocketHandle kInvalidSocket = platform::sockets::kInvalidSocket;

class Socket
{
public:
    // ReceiveFrom and SendTo use at most this many buffers; more are cut off.
    static constexpr std::size_t kMaxBuffers = 256;

    Socket() = default;
    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Opens a new handle with the system's family, type and protocol values. A handle held before is closed
    // first, so a failed attempt never leaks a descriptor.
    bool Create(int family, int type, int protocol);
    bool Bind(const sockaddr* address, socklen_t length);
    bool Connect(const sockaddr* address, socklen_t length);
    bool Listen(int backlog);
    // Closes the handle (true when the close succeeded); afterwards the socket holds none.
    bool Close();

    SocketHandle GetHandle() const { return m_handle; }
    bool IsOpen() const { return m_handle != kInvalidSocket; }
    bool IsNonBlocking() const { return m_nonBlocking; }

    // The calling thread's last socket error (a Windows Sockets number).
    static std::int32_t GetLastError();
    // True for would-block (10035) and in-progress (10036) only.
    static bool IsWouldBlock(std::int32_t error);

    // Fill `address` from getsockname / getpeername; on failure it is left unchanged.
    bool GetLocalAddress(Address& address) const;
    bool GetRemoteAddress(Address& address) const;
    // The family of the bound address (AF_UNSPEC when unknown).
    int GetFamily() const;

    bool SetNoDelay(bool noDelay);
    bool SetNonBlocking(bool nonBlocking);
    bool SetExclusiveAddressUse(bool exclusive);

    // Scatter/gather datagram calls on a non-blocking socket: the bytes moved, or -1 (see GetLastError).
    std::int64_t ReceiveFrom(const buffer::BufferSegment* buffers, std::size_t count, sockaddr* source,
                             socklen_t* sourceLength);
    std::int64_t SendTo(const buffer::BufferSegment* buffers, std::size_t count, const sockaddr* destination,
                        socklen_t destinationLength);

private:
    SocketHandle m_handle = kInvalidSocket;
    bool m_nonBlocking = false;
};

} // namespace nolva::net::socket
