// Socket calls with Windows Sockets behaviour on Linux descriptors: create, bind, listen, connect, close,
// options, addresses, a select-style readiness check and scatter/gather send-to and receive-from.
//
// Contract:
// - A SocketHandle is a plain descriptor number owned by whoever created it; CloseSocket releases it.
//   Close every socket through CloseSocket, never with ::close: CloseSocket is what completes the
//   socket's pending completion-port operations with kOperationAborted (995). A handle closed behind the
//   layer's back leaves its pending operations pending for ever.
// - Every call returns its failure value (false, -1, kInvalidSocket) and sets LastError() (Error.h) to
//   a Windows Sockets number when it fails; errno is never the interface.
// - Families, types and protocols are the system's own values (AF_INET, AF_INET6, SOCK_STREAM,
//   SOCK_DGRAM, IPPROTO_TCP, ...); addresses are the system's sockaddr structures, ports in network
//   byte order inside them.
// - A new socket is in blocking mode, as on Windows. Calls on a blocking socket block; on a non-blocking
//   one they fail with kWouldBlock (10035), or kInProgress (10036) for a TCP connect under way.
// - Exclusive address use is the Linux default (SO_REUSEADDR and SO_REUSEPORT are never set by this
//   layer): a second bind of the same address and port fails with kAddressInUse (10048).
// - Datagram behaviour that Linux and Windows differ on is made the Windows one:
//   * a datagram larger than the receive buffers: the first bytes are stored, the rest of the datagram
//     is dropped and the receive fails with kMessageTooLong (10040), so the caller can drop it and read
//     the next one;
//   * an ICMP port-unreachable after a send on a connected datagram socket: the sends go on succeeding
//     and the next receive fails once with kConnectionReset (10054).
// - Sends never raise SIGPIPE (they use MSG_NOSIGNAL); writing to a closed connection fails instead.
// - Thread rules: the calls may be made from any thread; a socket associated with a completion port is
//   used, and closed, only on the thread that drives that port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

namespace nolva::platform::sockets
{

using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;

// One piece of a scatter/gather buffer list. The bytes are the caller's; the layer only reads them (send)
// or writes into them (receive) during the call, or until the completion of an overlapped operation.
struct Segment
{
    void* data = nullptr;
    std::size_t length = 0;
};

// Largest number of segments SendTo and ReceiveFrom take in one call (more: kInvalidParameter).
inline constexpr std::size_t kMaxCallSegments = 256;

// Creates a socket (close-on-exec, blocking). kInvalidSocket on failure (for example
// kAddressFamilyNotSupported when the machine has no IPv6).
SocketHandle OpenSocket(int family, int type, int protocol);

// Closes the handle. Pending completion-port operations of the socket (and an accept waiting to complete
// into it) complete with kOperationAborted, in the order they were posted, before the descriptor goes.
// False with kNotSocket for a handle that is not open.
bool CloseSocket(SocketHandle socket);

bool BindSocket(SocketHandle socket, const sockaddr* address, socklen_t length);
// The backlog is clamped by the system; any large value (the Windows SOMAXCONN) means "the most".
bool ListenSocket(SocketHandle socket, int backlog);
// Connects; see the mode rule above. A connect under way on a non-blocking TCP socket fails with
// kInProgress; its end is seen with WaitReady (writable, or failed) and GetSocketError.
bool ConnectSocket(SocketHandle socket, const sockaddr* address, socklen_t length);

bool SetNonBlocking(SocketHandle socket, bool nonBlocking);
bool SetNoDelay(SocketHandle socket, bool noDelay);
// Exclusive use is already the behaviour (see above): the call checks the handle and succeeds.
bool SetExclusiveAddressUse(SocketHandle socket, bool exclusive);

// getsockname / getpeername. `length` holds the size of `address` on entry and the size of the result on
// return. Fails with kFault when the buffer is too small, with kInvalidArgument when the socket is not bound
// (GetLocalAddress) and with kNotConnected when it has no peer (GetPeerAddress).
bool GetLocalAddress(SocketHandle socket, sockaddr* address, socklen_t* length);
bool GetPeerAddress(SocketHandle socket, sockaddr* address, socklen_t* length);

// Reads and clears the socket's pending error (SO_ERROR), as a Windows Sockets number (0: none).
bool GetSocketError(SocketHandle socket, std::int32_t& error);

// The select-style check. Bits of the `wanted` mask and of the result:
inline constexpr int kReadable = 1; // a receive (or accept) will not block: data, end of stream or an error
inline constexpr int kWritable = 2; // connected and a send will not block; never set for a failed connect
inline constexpr int kFailed = 4;   // the socket has a pending error: a failed connect shows here, as in
                                    // the exception set of select
// Waits up to timeoutMs (0: just look, negative: no limit) until one of the wanted conditions holds.
// Returns the wanted conditions that hold (0 when the time ran out), or -1 on failure.
int WaitReady(SocketHandle socket, int wanted, int timeoutMs);

// Sends the segments as one datagram (or into the stream) to `destination`, or to the connected peer when
// `destination` is null. Returns the bytes sent, or -1.
std::int64_t SendTo(SocketHandle socket, const Segment* segments, std::size_t count,
                    const sockaddr* destination, socklen_t destinationLength);

// Receives one datagram (or the next stream bytes) into the segments. When `source` is given, `sourceLength`
// holds its size on entry and the size of the sender's address on return. Returns the bytes received
// (0: an empty datagram, or the end of the stream), or -1.
std::int64_t ReceiveFrom(SocketHandle socket, const Segment* segments, std::size_t count, sockaddr* source,
                         socklen_t* sourceLength);

} // namespace nolva::platform::sockets
