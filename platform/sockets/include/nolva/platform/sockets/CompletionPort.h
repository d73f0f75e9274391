// A completion port with Windows I/O completion-port behaviour, built on epoll: overlapped receive, send,
// connect, accept and disconnect on associated sockets, cancellation, and a dequeue with a time-out.
//
// Contract:
// - Ownership. The caller owns every Overlapped record and keeps it alive, unmoved, from the post until its
//   completion has been dequeued. Embed it in a larger struct (as its first member, if you want to cast the
//   dequeued pointer back) to carry per-operation state. The segment array passed to a post is copied; the
//   bytes it points to must stay valid until the completion is dequeued. The port owns nothing else.
// - Posting. A Post call never blocks and never completes anything by itself: it returns true when the
//   operation is started (LastError() is then kIoPending, 997) and exactly one completion for it will be
//   dequeued later; or false when the operation is refused (argument errors only: kInvalidParameter 87 for
//   a socket not associated with this port, a record already pending here, a segment count of 0 or more
//   than kMaxOverlappedSegments, a receive of 0 bytes; kInvalidArgument 10022 for a connect on an unbound
//   socket or an accept on a socket that does not listen; kNotSocket 10038 for a bad accept socket), and
//   then nothing is queued. Every other failure (refused connect, reset connection, ...) arrives as the
//   operation's completion with its error number.
// - Progress. The port has no thread. Dequeue attempts the pending operations whose socket is ready (and
//   every newly posted one) and queues their completions. Per socket, receives and accepts are attempted in
//   the order posted, as are sends, connects and disconnects; completions are dequeued in the order the
//   operations completed.
// - Results. A receive of 0 bytes on a stream socket means the peer closed its side. A send may complete
//   with fewer bytes than asked (never 0 unless 0 were asked): the caller posts the rest. A receive on a
//   datagram socket completes with kMessageTooLong (10040) when the datagram was larger than the segments
//   (the segments hold its first bytes, the rest is dropped), and with kConnectionReset (10054) after an
//   ICMP port-unreachable on a connected socket. A connect completes with 0 bytes (kConnectionRefused 10061
//   when nothing listens). An accept completes with 0 bytes on the listening socket's key, and from then on
//   the pre-created accept socket is the accepted connection: the same handle number, now owning the
//   accepted descriptor, with the accept socket's blocking mode, associations and key kept. A disconnect
//   shuts the sending side (a FIN after every send posted before it) and completes; the handle stays open.
// - Cancellation. Cancel (one record, or every operation of the socket) and CloseSocket (Socket.h) complete
//   each affected pending operation with kOperationAborted (995), after the completions already queued.
//   An operation whose completion is already queued is not affected: Cancel then fails with kNotFound and the
//   completion comes out with its own result. A cancelled connect leaves the socket unconnected.
// - No context updates are needed after a connect or an accept: addresses, options and shutdown work at
//   once, and there are no extension functions to look up: the Post calls are the operations.
// - Destruction closes the port: operations still pending are dropped without completion, their sockets are
//   dissociated (they stay open), and their records are not touched again.
// - Thread rules: a port and the sockets associated with it are used from one thread at a time (the one that
//   dequeues); different ports may run on different threads.
#pragma once

#include "nolva/platform/sockets/Socket.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace nolva::platform::sockets
{

// A pointer-sized value given back with every completion of an associated socket.
using CompletionKey = std::uintptr_t;

// The caller's record for one operation. The port writes the results into it when the completion is dequeued.
struct Overlapped
{
    std::int32_t error = 0;  // the completion's error number (0: success)
    std::uint32_t bytes = 0; // the completion's byte count
};

// What a dequeue gives back.
struct Completion
{
    CompletionKey key = 0;
    Overlapped* overlapped = nullptr; // null when nothing was dequeued
    std::uint32_t bytes = 0;
    std::int32_t error =
        0; // 0 on success; the operation's error; or kWaitTimeout / kInvalidHandle with no record
};

// Dequeue time-out that never expires.
inline constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;

// Largest number of segments one overlapped receive or send takes.
inline constexpr std::size_t kMaxOverlappedSegments = 10;

class PortCore;

class CompletionPort
{
public:
    // Opens the port; IsOpen() is false (and LastError set) when the system refuses.
    CompletionPort();
    ~CompletionPort();
    CompletionPort(const CompletionPort&) = delete;
    CompletionPort& operator=(const CompletionPort&) = delete;

    bool IsOpen() const;

    // Attaches the socket: its completions carry `key`. A socket is associated with one port at most, once
    // (again: kInvalidParameter); the association ends when the socket is closed or the port destroyed.
    bool Associate(SocketHandle socket, CompletionKey key);

    // Receives into up to kMaxOverlappedSegments segments (scatter), filled in order.
    bool PostReceive(SocketHandle socket, const Segment* segments, std::size_t count, Overlapped* overlapped);
    // Sends from up to kMaxOverlappedSegments segments (gather), in order.
    bool PostSend(SocketHandle socket, const Segment* segments, std::size_t count, Overlapped* overlapped);
    // Connects a bound socket (bind it to the wildcard address of its family first) to `address`.
    bool PostConnect(SocketHandle socket, const sockaddr* address, socklen_t length, Overlapped* overlapped);
    // Accepts the next connection on the listening socket into `acceptSocket`, an open socket that is neither
    // bound nor connected and has no operation pending (any family: it takes the accepted connection's).
    bool PostAccept(SocketHandle listener, SocketHandle acceptSocket, Overlapped* overlapped);
    // Shuts the sending side once the sends posted before it have completed.
    bool PostDisconnect(SocketHandle socket, Overlapped* overlapped);

    // Cancels the operation of `overlapped` on the socket, or every pending operation of the socket when
    // `overlapped` is null. False with kNotFound when there was nothing pending to cancel.
    bool Cancel(SocketHandle socket, Overlapped* overlapped);

    // Takes the next completion, waiting up to timeoutMs for one (0: poll once; kInfinite: no limit).
    // True: an operation succeeded. False with completion.overlapped set: an operation failed, with
    // completion.error (also LastError). False with overlapped null: nothing was dequeued, error kWaitTimeout
    // (258) when the time ran out, kInvalidHandle when the port is not open.
    bool Dequeue(Completion& completion, std::uint32_t timeoutMs);

    // Operations posted and not yet dequeued (pending or completed).
    std::size_t OutstandingCount() const;

private:
    std::unique_ptr<PortCore> m_core;
};

} // namespace nolva::platform::sockets
