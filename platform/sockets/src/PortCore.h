// The engine behind CompletionPort: per-socket queues of pending operations, an epoll set in edge-triggered
// mode, a list of sockets to attempt at the next dequeue, and the queue of completions.
//
// One dequeue: hand out a queued completion if there is one; otherwise attempt the heads of the queues of
// every socket on the run list (newly posted operations, replaced descriptors, owed resets), then wait on
// epoll for the time left and attempt the sockets it reports; repeat until a completion is queued or the
// time is up. An attempt that would block leaves the operation at the head of its queue until epoll reports
// the socket again; since the set is edge-triggered, each socket is attempted until it would block.
// Receives and accepts are attempted only while the socket may be readable: after a would-block, or a short
// TCP read (the queue was empty then), only a new epoll report can make data appear, so a receive posted in
// between waits for it instead of failing a system call.
#pragma once

#include "nolva/platform/sockets/CompletionPort.h"

#include <deque>
#include <memory>
#include <sys/uio.h>
#include <unordered_map>
#include <vector>

namespace nolva::platform::sockets
{

class PortCore
{
public:
    PortCore();
    ~PortCore();
    PortCore(const PortCore&) = delete;
    PortCore& operator=(const PortCore&) = delete;

    bool IsOpen() const { return m_epoll >= 0; }
    bool Associate(int fd, CompletionKey key);
    bool PostReceive(int fd, const Segment* segments, std::size_t count, Overlapped* overlapped);
    bool PostSend(int fd, const Segment* segments, std::size_t count, Overlapped* overlapped);
    bool PostConnect(int fd, const sockaddr* address, socklen_t length, Overlapped* overlapped);
    bool PostAccept(int listener, int acceptFd, Overlapped* overlapped);
    bool PostDisconnect(int fd, Overlapped* overlapped);
    bool Cancel(int fd, Overlapped* overlapped);
    bool Dequeue(Completion& completion, std::uint32_t timeoutMs);
    std::size_t OutstandingCount() const { return m_outstanding.size(); }

    // Hooks of the registry (Registry.h), all on the port's thread.
    void SocketClosing(int fd);       // the descriptor is about to be closed: abort its operations
    void AcceptTargetClosing(int fd); // an accept socket is about to be closed: abort the accept into it
    void Touch(int fd);               // attempt the socket at the next dequeue
    void DescriptorReplacing(int fd); // an accept is about to put a new descriptor under this number
    void DescriptorReplaced(int fd);  // ... and has done so

private:
    enum class Kind
    {
        Receive,
        Send,
        Connect,
        Accept,
        Disconnect
    };
    enum class Step
    {
        Done,
        Blocked
    };

    struct Operation
    {
        Kind kind = Kind::Receive;
        bool completed = false;
        bool connectStarted = false;
        int fd = -1;       // the socket the operation was posted on (the listener, for an accept)
        int acceptFd = -1; // accept: the socket that becomes the connection
        CompletionKey key = 0;
        Overlapped* overlapped = nullptr;
        std::uint64_t sequence = 0;
        iovec iov[kMaxOverlappedSegments] = {};
        std::size_t iovCount = 0;
        sockaddr_storage address = {};
        socklen_t addressLength = 0;
        std::int32_t error = 0;
        std::uint32_t bytes = 0;
    };

    struct SocketEntry
    {
        int fd = -1;
        CompletionKey key = 0;
        std::deque<Operation*> reads;  // receives and accepts
        std::deque<Operation*> writes; // sends, connects, disconnects
        bool onRunList = false;
        bool readable = true;    // false: the last read found the queue empty and no report came since
        bool tcp = false;        // a short read means the queue was drained
        bool hangupSeen = false; // FIN, reset or urgent data seen: a short read may leave a result behind
    };

    // Common front of every post: checks, the record and its place in the socket's queue.
    Operation* Begin(Kind kind, int fd, Overlapped* overlapped, SocketEntry*& entry);
    void Enqueue(SocketEntry& entry, Operation* operation);
    void Schedule(SocketEntry& entry);
    SocketEntry* Find(int fd);

    void RunAttempts();
    void Wait(int timeoutMs);
    void AttemptAll(SocketEntry& entry);
    void AttemptReads(SocketEntry& entry);
    void AttemptQueue(std::deque<Operation*>& queue);
    Step Attempt(Operation& operation);
    Step AttemptReceive(Operation& operation);
    Step AttemptSend(Operation& operation);
    Step AttemptConnect(Operation& operation);
    Step AttemptAccept(Operation& operation);
    Step AttemptDisconnect(Operation& operation);

    void Finish(Operation* operation); // queues the completion of an operation whose result is set
    void Abort(Operation* operation);
    void AbortAll(std::vector<Operation*> operations);
    bool Pop(Completion& completion);

    int m_epoll = -1;
    std::uint64_t m_nextSequence = 1;
    std::unordered_map<int, std::unique_ptr<SocketEntry>> m_sockets;
    std::unordered_map<Overlapped*, std::unique_ptr<Operation>> m_outstanding; // posted, not yet dequeued
    std::deque<Operation*> m_completions;
    std::vector<int> m_runList;
    std::vector<int> m_running;                      // the run list being attempted
    std::vector<std::unique_ptr<Operation>> m_spare; // operation records kept for reuse
};

} // namespace nolva::platform::sockets
