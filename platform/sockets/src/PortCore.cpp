// The completion-port engine: posting, cancelling, closing, completing and dequeuing (see PortCore.h).
// The attempts themselves, one per kind of operation, are in PortAttempts.cpp.
#include "PortCore.h"

#include "Registry.h"
#include "Transfer.h"
#include "nolva/platform/sockets/Error.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <sys/epoll.h>
#include <unistd.h>

namespace nolva::platform::sockets
{

namespace
{

// Runs socket operations in the background for one port and hands their results out one at a time.
// A post checks its arguments, records the operation in m_outstanding under its Overlapped and
// appends it to the read or write queue of its socket. Nothing is transferred until Dequeue
// attempts the queue heads, from the run list or on an epoll report. Finished and aborted
// operations both pass through Finish into m_completions, and Pop copies the result to the caller.
// The queues hold plain pointers: m_outstanding owns each record until Pop removes it.
constexpr int kEventBatch = 64;

bool Refuse(std::int32_t error)
{
    SetLastError(error);
    return false;
}

bool IsSocket(int fd)
{
    int type = 0;
    socklen_t length = sizeof(type);
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0;
}

// The stream type alone is not enough, since Unix-domain sockets have it too, so the protocol is
// asked as well. A failed query counts as not TCP, which merely costs the short-read shortcut in
// AttemptReads.
bool IsTcp(int fd)
{
    int type = 0;
    int protocol = 0;
    socklen_t length = sizeof(type);
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
    {
        return false;
    }
    length = sizeof(protocol);
    return ::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) == 0 && protocol == IPPROTO_TCP;
}

// EPOLLRDHUP and EPOLLPRI tell that a short read may not have drained the socket (FIN, urgent data).
constexpr std::uint32_t kEvents = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLPRI | EPOLLET;
// Errors and hangups count as readable because a receive is what collects them. epoll reports
// EPOLLERR and EPOLLHUP unasked, so kEvents does not list them.
constexpr std::uint32_t kReadEvents = EPOLLIN | EPOLLRDHUP | EPOLLPRI | EPOLLERR | EPOLLHUP;
constexpr std::uint32_t kHangupEvents = EPOLLRDHUP | EPOLLPRI | EPOLLERR | EPOLLHUP;

std::size_t IovLength(const iovec* iov, std::size_t count)
{
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        total += iov[i].iov_len;
    }
    return total;
}

std::size_t TotalLength(const Segment* segments, std::size_t count)
{
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        total += segments[i].length;
    }
    return total;
}

} // namespace

PortCore::PortCore() : m_epoll(::epoll_create1(EPOLL_CLOEXEC))
{
    if (m_epoll < 0)
    {
        SetLastErrorFromErrno();
    }
}

// Operations still outstanding are dropped without a completion. Their accept targets and the
// associations must leave the registry here, or it would keep pointers to a destroyed port.
PortCore::~PortCore()
{
    Registry& registry = Registry::Instance();
    for (const auto& [overlapped, operation] : m_outstanding)
    {
        // Finish has already released the target of a completed accept, and that descriptor may
        // since have become the target of another one.
        if (operation->kind == Kind::Accept && !operation->completed)
        {
            registry.RemoveAcceptTarget(operation->acceptFd, this);
        }
    }
    for (const auto& [fd, entry] : m_sockets)
    {
        registry.Dissociate(fd, this);
    }
    if (m_epoll >= 0)
    {
        ::close(m_epoll);
    }
}

bool PortCore::Associate(int fd, CompletionKey key)
{
    if (!IsOpen())
    {
        return Refuse(error::kInvalidHandle);
    }
    if (!IsSocket(fd))
    {
        return Refuse(error::kNotSocket);
    }
    // Claiming the descriptor in the registry first refuses one that already belongs to a port,
    // this one included, so the assignment to m_sockets below never replaces a live entry.
    if (!Registry::Instance().Associate(fd, this))
    {
        return Refuse(error::kInvalidParameter);
    }
    epoll_event event{};
    event.events = kEvents;
    event.data.fd = fd;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0)
    {
        // The error is read before Dissociate runs, as later calls may change errno. The claim is
        // then undone so that the descriptor can be associated again.
        const std::int32_t error = ErrorFromErrno(errno);
        Registry::Instance().Dissociate(fd, this);
        return Refuse(error);
    }
    auto entry = std::make_unique<SocketEntry>();
    entry->fd = fd;
    entry->key = key;
    entry->tcp = IsTcp(fd);
    m_sockets[fd] = std::move(entry);
    return true;
}

PortCore::SocketEntry* PortCore::Find(int fd)
{
    auto it = m_sockets.find(fd);
    return it != m_sockets.end() ? it->second.get() : nullptr;
}

// Only makes and registers the record; the caller fills in the rest and must then call Enqueue, or
// the operation would stay outstanding for good. Returns null with the last error set when the
// port is not open, the descriptor is not associated, or the Overlapped is null or still in use.
PortCore::Operation* PortCore::Begin(Kind kind, int fd, Overlapped* overlapped, SocketEntry*& entry)
{
    if (!IsOpen())
    {
        Refuse(error::kInvalidHandle);
        return nullptr;
    }
    entry = Find(fd);
    if (overlapped == nullptr || entry == nullptr || m_outstanding.count(overlapped) != 0)
    {
        Refuse(error::kInvalidParameter);
        return nullptr;
    }
    std::unique_ptr<Operation> operation;
    if (!m_spare.empty())
    {
        // A reused record is reset in full, so no error, byte count or connectStarted flag of its
        // former operation survives.
        operation = std::move(m_spare.back());
        m_spare.pop_back();
        *operation = Operation{};
    }
    else
    {
        operation = std::make_unique<Operation>();
    }
    operation->kind = kind;
    operation->fd = fd;
    // The key is copied because the completion may be popped after SocketClosing has destroyed the
    // entry.
    operation->key = entry->key;
    operation->overlapped = overlapped;
    // Sequence numbers grow across all sockets and kinds, which lets AbortAll restore posting
    // order between the two queues.
    operation->sequence = m_nextSequence++;
    Operation* raw = operation.get();
    m_outstanding.emplace(overlapped, std::move(operation));
    return raw;
}

void PortCore::Enqueue(SocketEntry& entry, Operation* operation)
{
    const bool read = operation->kind == Kind::Receive || operation->kind == Kind::Accept;
    std::deque<Operation*>& queue = read ? entry.reads : entry.writes;
    queue.push_back(operation);
    // Behind another operation it waits for that one; alone it is tried at the next dequeue.
    if (queue.size() == 1)
    {
        Schedule(entry);
    }
    // The post still returns true; the pending code is the last error of a successful post.
    SetLastError(error::kIoPending);
}

// The flag keeps a socket from being listed twice. The list stores descriptors, not pointers, so
// an entry may be destroyed while its number is still listed.
void PortCore::Schedule(SocketEntry& entry)
{
    if (!entry.onRunList)
    {
        entry.onRunList = true;
        m_runList.push_back(entry.fd);
    }
}

bool PortCore::PostReceive(int fd, const Segment* segments, std::size_t count, Overlapped* overlapped)
{
    // A receive with no room at all is refused, because its result of 0 bytes could not be told
    // from the end of the stream. PostSend has no such check and accepts empty sends.
    if (count == 0 || count > kMaxOverlappedSegments || segments == nullptr ||
        TotalLength(segments, count) == 0)
    {
        return Refuse(error::kInvalidParameter);
    }
    SocketEntry* entry = nullptr;
    Operation* operation = Begin(Kind::Receive, fd, overlapped, entry);
    if (operation == nullptr)
    {
        return false;
    }
    ToIovec(segments, count, operation->iov, kMaxOverlappedSegments);
    operation->iovCount = count;
    Enqueue(*entry, operation);
    return true;
}

bool PortCore::PostSend(int fd, const Segment* segments, std::size_t count, Overlapped* overlapped)
{
    if (count == 0 || count > kMaxOverlappedSegments || segments == nullptr)
    {
        return Refuse(error::kInvalidParameter);
    }
    SocketEntry* entry = nullptr;
    Operation* operation = Begin(Kind::Send, fd, overlapped, entry);
    if (operation == nullptr)
    {
        return false;
    }
    ToIovec(segments, count, operation->iov, kMaxOverlappedSegments);
    operation->iovCount = count;
    Enqueue(*entry, operation);
    return true;
}

bool PortCore::PostConnect(int fd, const sockaddr* address, socklen_t length, Overlapped* overlapped)
{
    if (address == nullptr || length == 0 || length > sizeof(sockaddr_storage))
    {
        return Refuse(error::kInvalidParameter);
    }
    // An unassociated descriptor skips this check and is refused by Begin with kInvalidParameter.
    // For an unbound socket GetLocalAddress has already set the last error.
    if (Find(fd) != nullptr)
    {
        // A connect needs a bound socket, as on Windows.
        sockaddr_storage local{};
        socklen_t localLength = sizeof(local);
        if (!GetLocalAddress(fd, reinterpret_cast<sockaddr*>(&local), &localLength))
        {
            return false;
        }
    }
    SocketEntry* entry = nullptr;
    Operation* operation = Begin(Kind::Connect, fd, overlapped, entry);
    if (operation == nullptr)
    {
        return false;
    }
    // The address is copied, so the caller's buffer need not outlive the post. The length check
    // above keeps the copy within sockaddr_storage.
    std::memcpy(&operation->address, address, length);
    operation->addressLength = length;
    Enqueue(*entry, operation);
    return true;
}

bool PortCore::PostAccept(int listener, int acceptFd, Overlapped* overlapped)
{
    if (Find(listener) == nullptr || acceptFd == listener)
    {
        return Refuse(error::kInvalidParameter);
    }
    if (acceptFd < 0 || !IsSocket(acceptFd))
    {
        return Refuse(error::kNotSocket);
    }
    int listening = 0;
    socklen_t length = sizeof(listening);
    if (::getsockopt(listener, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || listening == 0)
    {
        return Refuse(error::kInvalidArgument);
    }
    // The accept socket may be associated with this port (before or after the post), not with another one.
    Registry& registry = Registry::Instance();
    PortCore* owner = registry.PortOf(acceptFd);
    // The registry call stands last so that the target is claimed only when every other test has
    // passed. It fails if the descriptor is already the target of a pending accept, on whatever
    // port.
    if ((owner != nullptr && owner != this) || overlapped == nullptr ||
        m_outstanding.count(overlapped) != 0 || !registry.AddAcceptTarget(acceptFd, this))
    {
        return Refuse(error::kInvalidParameter);
    }
    SocketEntry* entry = nullptr;
    Operation* operation = Begin(Kind::Accept, listener, overlapped, entry);
    if (operation == nullptr)
    {
        // Without this the descriptor would stay marked as a target with no accept behind it, and
        // later accepts into it would be refused.
        registry.RemoveAcceptTarget(acceptFd, this);
        return false;
    }
    operation->acceptFd = acceptFd;
    Enqueue(*entry, operation);
    return true;
}

bool PortCore::PostDisconnect(int fd, Overlapped* overlapped)
{
    SocketEntry* entry = nullptr;
    Operation* operation = Begin(Kind::Disconnect, fd, overlapped, entry);
    if (operation == nullptr)
    {
        return false;
    }
    Enqueue(*entry, operation);
    return true;
}

// A null Overlapped cancels everything queued on the socket. Operations already completed but not
// yet dequeued are no longer in the queues: they keep their result, and asking for one gives
// kNotFound.
bool PortCore::Cancel(int fd, Overlapped* overlapped)
{
    SocketEntry* entry = Find(fd);
    if (entry == nullptr)
    {
        return Refuse(error::kNotFound);
    }
    std::vector<Operation*> victims;
    auto take = [&](std::deque<Operation*>& queue)
    {
        for (auto it = queue.begin(); it != queue.end();)
        {
            if (overlapped == nullptr || (*it)->overlapped == overlapped)
            {
                victims.push_back(*it);
                it = queue.erase(it);
            }
            else
            {
                ++it;
            }
        }
    };
    take(entry->reads);
    take(entry->writes);
    if (victims.empty())
    {
        return Refuse(error::kNotFound);
    }
    // The operations now at the heads of the queues may be ready already.
    Schedule(*entry);
    AbortAll(std::move(victims));
    return true;
}

void PortCore::SocketClosing(int fd)
{
    auto it = m_sockets.find(fd);
    if (it == m_sockets.end())
    {
        return;
    }
    // The entry leaves the map before the aborts, so nothing can find or schedule the socket any
    // more, while the local pointer keeps its queues alive for copying.
    std::unique_ptr<SocketEntry> entry = std::move(it->second);
    m_sockets.erase(it);
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
    Registry::Instance().Dissociate(fd, this);
    std::vector<Operation*> victims(entry->reads.begin(), entry->reads.end());
    victims.insert(victims.end(), entry->writes.begin(), entry->writes.end());
    AbortAll(std::move(victims));
}

// The listener is not known from the target's number, so every socket's read queue is searched.
// The listener is rescheduled because the accept behind the removed one may now be able to run.
void PortCore::AcceptTargetClosing(int fd)
{
    for (auto& [fdOfEntry, entry] : m_sockets)
    {
        for (auto it = entry->reads.begin(); it != entry->reads.end(); ++it)
        {
            if ((*it)->kind == Kind::Accept && (*it)->acceptFd == fd)
            {
                Operation* operation = *it;
                entry->reads.erase(it);
                Schedule(*entry);
                Abort(operation);
                return; // a socket is the target of one accept at most
            }
        }
    }
}

void PortCore::Touch(int fd)
{
    if (SocketEntry* entry = Find(fd))
    {
        entry->readable = true; // an owed reset is a result to read
        Schedule(*entry);
    }
}

// epoll ties a registration to the open file as well as to the number, so the old one must go
// while the number still refers to the old file. DescriptorReplaced then registers the new file.
void PortCore::DescriptorReplacing(int fd)
{
    if (Find(fd) != nullptr)
    {
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
    }
}

void PortCore::DescriptorReplaced(int fd)
{
    if (SocketEntry* entry = Find(fd))
    {
        epoll_event event{};
        event.events = kEvents;
        event.data.fd = fd;
        ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
        // What was learned about the old file does not hold for the new one: it may already have
        // data, and no hangup has been seen on it.
        entry->readable = true;
        entry->hangupSeen = false;
        entry->tcp = IsTcp(fd);
        Schedule(*entry);
    }
}

// False has two meanings: no completion was obtained (port not open, or time up), or an operation
// was dequeued that failed. In the second case completion.overlapped names that operation.
bool PortCore::Dequeue(Completion& completion, std::uint32_t timeoutMs)
{
    if (!IsOpen())
    {
        completion = Completion{};
        completion.error = error::kInvalidHandle;
        SetLastError(error::kInvalidHandle);
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const bool infinite = timeoutMs == kInfinite;
    // A poll (the common case, once per Process) needs no clock.
    const Clock::time_point deadline = infinite || timeoutMs == 0
                                           ? Clock::time_point{}
                                           : Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        if (!m_completions.empty())
        {
            return Pop(completion);
        }
        RunAttempts();
        if (!m_completions.empty())
        {
            return Pop(completion);
        }
        int wait = 0;
        if (infinite)
        {
            wait = -1;
        }
        else if (timeoutMs > 0)
        {
            // Rounding up avoids a busy loop at the end: with 0.4 ms left the wait is 1 ms, not a
            // string of zero waits. A timeout of 3000000000 ms exceeds INT_MAX (2147483647), so it
            // is waited in two parts by the loop.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left <= 0 ? 0 : left >= INT_MAX ? INT_MAX : static_cast<int>(left);
        }
        // Sockets scheduled during the attempts must not wait for epoll, so it is only polled
        // while the run list has entries.
        Wait(m_runList.empty() ? wait : 0);
        if (!m_completions.empty())
        {
            return Pop(completion);
        }
        // Even a zero timeout gets a round of attempts and one epoll poll before giving up, and
        // scheduled sockets are attempted before a timeout is reported.
        if (m_runList.empty() && !infinite && (timeoutMs == 0 || Clock::now() >= deadline))
        {
            completion = Completion{};
            completion.error = error::kWaitTimeout;
            SetLastError(error::kWaitTimeout);
            return false;
        }
    }
}

void PortCore::RunAttempts()
{
    // Attempts can schedule more sockets (a replaced accept descriptor): those wait for the next round.
    // The two lists trade places so that neither allocates once both have grown.
    m_running.clear();
    m_running.swap(m_runList);
    for (int fd : m_running)
    {
        // A listed number may have been closed, or closed and associated anew. The flag check
        // skips a new entry that was not scheduled itself, and one listed twice is attempted once.
        if (SocketEntry* entry = Find(fd); entry != nullptr && entry->onRunList)
        {
            entry->onRunList = false;
            AttemptAll(*entry);
        }
    }
    m_running.clear();
}

// A failed or interrupted wait returns -1, so the loop does nothing and Dequeue works out the
// remaining time again.
void PortCore::Wait(int timeoutMs)
{
    epoll_event events[kEventBatch];
    const int n = ::epoll_wait(m_epoll, events, kEventBatch, timeoutMs);
    for (int i = 0; i < n; ++i)
    {
        if (SocketEntry* entry = Find(events[i].data.fd))
        {
            if ((events[i].events & kReadEvents) != 0)
            {
                entry->readable = true;
            }
            if ((events[i].events & kHangupEvents) != 0)
            {
                entry->hangupSeen = true;
            }
            // Both queues are tried on any report. Reads are held back by the readable flag, while
            // a write that cannot proceed just blocks again.
            AttemptAll(*entry);
        }
    }
}

void PortCore::AttemptAll(SocketEntry& entry)
{
    AttemptReads(entry);
    AttemptQueue(entry.writes);
}

// Goes on until the queue is empty or the socket has nothing to read. Stopping earlier with
// readable cleared would be wrong in edge-triggered mode, as data already reported brings no
// second event.
void PortCore::AttemptReads(SocketEntry& entry)
{
    while (entry.readable && !entry.reads.empty())
    {
        Operation* operation = entry.reads.front();
        if (Attempt(*operation) == Step::Blocked)
        {
            entry.readable = false;
            return;
        }
        entry.reads.pop_front();
        // For example, 1000 bytes into a 4096-byte buffer mean that the socket was drained, so the
        // next receive waits for a report; a full 4096 leaves it readable. After a hangup the end
        // or the error may still be waiting with no new event to come, so reading goes on. A
        // result of 0 bytes also keeps the flag.
        if (entry.tcp && !entry.hangupSeen && operation->kind == Kind::Receive && operation->error == 0 &&
            operation->bytes > 0 && operation->bytes < 0xFFFFFFFFu &&
            operation->bytes < IovLength(operation->iov, operation->iovCount))
        {
            entry.readable = false;
        }
        Finish(operation);
    }
}

// A blocked head holds back everything behind it, so sends go out in posting order and none
// overtakes a connect.
void PortCore::AttemptQueue(std::deque<Operation*>& queue)
{
    while (!queue.empty())
    {
        Operation* operation = queue.front();
        if (Attempt(*operation) == Step::Blocked)
        {
            return;
        }
        queue.pop_front();
        Finish(operation);
    }
}

// The caller must already have taken the operation off its socket queue and set its error and
// bytes. Releasing the accept target here covers success, failure and abort alike.
void PortCore::Finish(Operation* operation)
{
    operation->completed = true;
    if (operation->kind == Kind::Accept)
    {
        Registry::Instance().RemoveAcceptTarget(operation->acceptFd, this);
    }
    m_completions.push_back(operation);
}

void PortCore::Abort(Operation* operation)
{
    if (operation->kind == Kind::Connect && operation->connectStarted)
    {
        // Drop the half-made connection, as a cancelled connect does on Windows.
        sockaddr unspecified{};
        unspecified.sa_family = AF_UNSPEC;
        ::connect(operation->fd, &unspecified, sizeof(unspecified));
    }
    operation->error = error::kOperationAborted;
    operation->bytes = 0;
    Finish(operation);
}

// Victims are gathered queue by queue, so reads 5 and 8 and write 6 arrive as 5, 8, 6 and complete
// as 5, 6, 8.
void PortCore::AbortAll(std::vector<Operation*> operations)
{
    std::sort(operations.begin(), operations.end(),
              [](const Operation* a, const Operation* b) { return a->sequence < b->sequence; });
    for (Operation* operation : operations)
    {
        Abort(operation);
    }
}

bool PortCore::Pop(Completion& completion)
{
    Operation* operation = m_completions.front();
    m_completions.pop_front();
    completion.key = operation->key;
    completion.overlapped = operation->overlapped;
    completion.bytes = operation->bytes;
    completion.error = operation->error;
    // The caller's Overlapped is written only now, not when the operation finishes, so it must
    // stay alive until its completion is dequeued.
    operation->overlapped->error = operation->error;
    operation->overlapped->bytes = operation->bytes;

    auto it = m_outstanding.find(operation->overlapped);
    // The record moves to the spare list but stays at the same address, so `operation` remains
    // usable. Once the map entry is erased, the same Overlapped can be posted again.
    m_spare.push_back(std::move(it->second));
    m_outstanding.erase(it);
    if (completion.error != 0)
    {
        SetLastError(completion.error);
        return false;
    }
    return true;
}

} // namespace nolva::platform::sockets
