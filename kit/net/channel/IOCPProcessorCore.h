// The working state of a completion-port socket processor: the queue of socket operations, the completion
// port (opened when the first socket is attached), the attached count that bounds one Process, the pending
// overlapped calls and the channels made here. The processor owns it; channels refer to it weakly, so a
// channel that outlives its processor finds it gone instead of dangling.
//
// Destroying it closes the port, gives back the references of the calls still pending (their callbacks are
// destroyed without running), destroys the queued operations and then ends every channel that still
// exists (a connecting one fails with 1001, an open one closes), so nothing is left holding itself alive.
#pragma once

#include "net/buffer/BufferSegment.h"
#include "net/channel/OverlappedContext.h"
#include "net/channel/SocketOperation.h"
#include "net/socket/AddressResolver.h"
#include "net/socket/Socket.h"

#include "nolva/platform/sockets/CompletionPort.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace nolva::net::channel
{

class IOCPSocketChannel;
class IOCPServerChannel;

class IOCPProcessorCore
{
public:
    explicit IOCPProcessorCore(std::shared_ptr<socket::AddressResolver> resolver);
    ~IOCPProcessorCore();
    IOCPProcessorCore(const IOCPProcessorCore&) = delete;
    IOCPProcessorCore& operator=(const IOCPProcessorCore&) = delete;

    const std::shared_ptr<socket::AddressResolver>& GetResolver() const { return m_resolver; }

    // Appends an operation; it is first stepped at the next Process.
    void Queue(std::unique_ptr<SocketOperation> operation);
    std::size_t QueuedCount() const { return m_operations.size(); }

    // Attaches the socket to the port (opening the port on first use), keyed by the socket object. False when
    // the port refuses; the port stays as it was.
    bool Attach(socket::Socket& socket);
    void RaiseAttached() { m_attached.fetch_add(1); }
    void LowerAttached() { m_attached.fetch_sub(1); }
    std::int32_t AttachedCount() const { return m_attached.load(); }

    // Overlapped calls. Each takes the port's reference on the context when the call is started and gives it
    // back at once when the port refuses it (then false, with the error in Socket::GetLastError()).
    bool PostReceive(const std::shared_ptr<OverlappedContext>& context, socket::SocketHandle handle,
                     const buffer::BufferSegment* segments, std::size_t count);
    bool PostSend(const std::shared_ptr<OverlappedContext>& context, socket::SocketHandle handle,
                  const buffer::BufferSegment* segments, std::size_t count);
    bool PostConnect(const std::shared_ptr<OverlappedContext>& context, socket::SocketHandle handle,
                     const sockaddr* address, socklen_t length);
    bool PostAccept(const std::shared_ptr<OverlappedContext>& context, socket::SocketHandle listener,
                    socket::SocketHandle acceptSocket);
    bool PostDisconnect(const std::shared_ptr<OverlappedContext>& context, socket::SocketHandle handle);

    // Remembers a channel, to end it if it still exists when the core goes.
    void Track(const std::shared_ptr<IOCPSocketChannel>& channel);
    void Track(const std::shared_ptr<IOCPServerChannel>& server);

    // One pass: the queued operations, then at most 2c + 1 completions (c = attached count).
    void Process();

private:
    template <typename Call>
    bool Post(const std::shared_ptr<OverlappedContext>& context, Call call);
    void Link(OverlappedContext* context);
    void Unlink(OverlappedContext* context);
    void PruneTracked();

    std::shared_ptr<socket::AddressResolver> m_resolver;
    std::deque<std::unique_ptr<SocketOperation>> m_operations;
    std::unique_ptr<platform::sockets::CompletionPort> m_port;
    std::atomic<std::int32_t> m_attached{0};
    OverlappedContext* m_posted = nullptr;
    std::vector<std::weak_ptr<IOCPSocketChannel>> m_channels;
    std::vector<std::weak_ptr<IOCPServerChannel>> m_servers;
    std::size_t m_pruneAt = 64;
};

} // namespace nolva::net::channel
