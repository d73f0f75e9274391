/*
 * Drives queued operations and the overlapped calls of channels from Process, which runs their
 * callbacks there instead of inside the calls that posted them. Attach must come first: it opens
 * the completion port on first use, and without a port each Post call fails. An accepted call
 * keeps its context alive through a reference the context holds to itself and links it into a
 * list; Process or the destructor undoes both. Channels and servers are tracked by weak
 * references, so tracking does not prolong their lives, yet the destructor can still end those
 * left.
 */
#include "net/channel/IOCPProcessorCore.h"

#include "net/channel/IOCPServerChannel.h"
#include "net/channel/IOCPSocketChannel.h"

#include "nolva/platform/sockets/Error.h"

#include <algorithm>
#include <array>

namespace nolva::net::channel
{

namespace ps = platform::sockets;

namespace
{

// Copies descriptors, not bytes, and drops those past kMaxOverlappedSegments, so a longer list is
// posted only in part.
std::size_t ToSegments(const buffer::BufferSegment* segments, std::size_t count,
                       std::array<ps::Segment, ps::kMaxOverlappedSegments>& out)
{
    const std::size_t used = std::min(count, ps::kMaxOverlappedSegments);
    for (std::size_t i = 0; i < used; ++i)
    {
        out[i].data = segments[i].data;
        out[i].length = segments[i].length;
    }
    return used;
}

} // namespace

IOCPProcessorCore::IOCPProcessorCore(std::shared_ptr<socket::AddressResolver> resolver)
    : m_resolver(std::move(resolver))
{
}

IOCPProcessorCore::~IOCPProcessorCore()
{
    // Pending calls are dropped with the port and never complete: their references are given back here, and
    // their callbacks (which may hold channels) are destroyed without running.
    m_port.reset();
    std::vector<std::shared_ptr<OverlappedContext>> posted;
    // Each hold moves into a vector before any callback is destroyed, so the contexts outlive the
    // walk and the list is already empty when those destructors run.
    while (m_posted != nullptr)
    {
        OverlappedContext* context = m_posted;
        Unlink(context);
        posted.push_back(std::move(context->m_portHold));
    }
    for (const auto& context : posted)
    {
        OverlappedContext::Callback callback = context->TakeCallback();
    }
    posted.clear();
    std::deque<std::unique_ptr<SocketOperation>> operations = std::move(m_operations);
    operations.clear();
    // Channels that are still alive can no longer make progress: end them so that none keeps itself alive.
    std::vector<std::weak_ptr<IOCPSocketChannel>> channels = std::move(m_channels);
    std::vector<std::weak_ptr<IOCPServerChannel>> servers = std::move(m_servers);
    for (const auto& weak : channels)
    {
        if (auto channel = weak.lock())
        {
            channel->Abandon();
        }
    }
    for (const auto& weak : servers)
    {
        if (auto server = weak.lock())
        {
            server->Abandon();
        }
    }
}

void IOCPProcessorCore::Queue(std::unique_ptr<SocketOperation> operation)
{
    if (operation != nullptr)
    {
        m_operations.push_back(std::move(operation));
    }
}

bool IOCPProcessorCore::Attach(socket::Socket& socket)
{
    // The port is stored only once it is open, so a failed attempt leaves none behind and the next
    // Attach tries again.
    if (m_port == nullptr)
    {
        auto port = std::make_unique<ps::CompletionPort>();
        if (!port->IsOpen())
        {
            return false;
        }
        m_port = std::move(port);
    }
    return m_port->Associate(socket.GetHandle(), reinterpret_cast<ps::CompletionKey>(&socket));
}

void IOCPProcessorCore::Link(OverlappedContext* context)
{
    context->m_previousPosted = nullptr;
    context->m_nextPosted = m_posted;
    if (m_posted != nullptr)
    {
        m_posted->m_previousPosted = context;
    }
    m_posted = context;
}

// Works from any place in the list without a search. With A, B, C linked, removing B joins A to C;
// removing A, which has no previous, moves the head to B. A context that is not linked leaves the
// list as it is.
void IOCPProcessorCore::Unlink(OverlappedContext* context)
{
    if (context->m_previousPosted != nullptr)
    {
        context->m_previousPosted->m_nextPosted = context->m_nextPosted;
    }
    else if (m_posted == context)
    {
        m_posted = context->m_nextPosted;
    }
    if (context->m_nextPosted != nullptr)
    {
        context->m_nextPosted->m_previousPosted = context->m_previousPosted;
    }
    context->m_previousPosted = nullptr;
    context->m_nextPosted = nullptr;
}

template <typename Call>
bool IOCPProcessorCore::Post(const std::shared_ptr<OverlappedContext>& context, Call call)
{
    // One context carries one call at a time, so a posted one is refused. The error is set here
    // because no system call ran to set it.
    if (m_port == nullptr || context == nullptr || context->IsPosted())
    {
        ps::SetLastError(ps::error::kInvalidParameter);
        return false;
    }
    context->m_transferred = 0;
    if (!call(*m_port, context.get()))
    {
        return false;
    }
    // Hold and link follow only an accepted call, since a refused one brings no completion to undo
    // them. Completions are handled in Process, so none can find the context without its hold.
    context->m_portHold = context;
    Link(context.get());
    return true;
}

bool IOCPProcessorCore::PostReceive(const std::shared_ptr<OverlappedContext>& context,
                                    socket::SocketHandle handle, const buffer::BufferSegment* segments,
                                    std::size_t count)
{
    std::array<ps::Segment, ps::kMaxOverlappedSegments> converted;
    const std::size_t used = ToSegments(segments, count, converted);
    return Post(context, [&](ps::CompletionPort& port, OverlappedContext* overlapped)
                { return port.PostReceive(handle, converted.data(), used, overlapped); });
}

bool IOCPProcessorCore::PostSend(const std::shared_ptr<OverlappedContext>& context,
                                 socket::SocketHandle handle, const buffer::BufferSegment* segments,
                                 std::size_t count)
{
    std::array<ps::Segment, ps::kMaxOverlappedSegments> converted;
    const std::size_t used = ToSegments(segments, count, converted);
    return Post(context, [&](ps::CompletionPort& port, OverlappedContext* overlapped)
                { return port.PostSend(handle, converted.data(), used, overlapped); });
}

bool IOCPProcessorCore::PostConnect(const std::shared_ptr<OverlappedContext>& context,
                                    socket::SocketHandle handle, const sockaddr* address, socklen_t length)
{
    return Post(context, [&](ps::CompletionPort& port, OverlappedContext* overlapped)
                { return port.PostConnect(handle, address, length, overlapped); });
}

bool IOCPProcessorCore::PostAccept(const std::shared_ptr<OverlappedContext>& context,
                                   socket::SocketHandle listener, socket::SocketHandle acceptSocket)
{
    return Post(context, [&](ps::CompletionPort& port, OverlappedContext* overlapped)
                { return port.PostAccept(listener, acceptSocket, overlapped); });
}

bool IOCPProcessorCore::PostDisconnect(const std::shared_ptr<OverlappedContext>& context,
                                       socket::SocketHandle handle)
{
    return Post(context, [&](ps::CompletionPort& port, OverlappedContext* overlapped)
                { return port.PostDisconnect(handle, overlapped); });
}

void IOCPProcessorCore::PruneTracked()
{
    if (m_channels.size() + m_servers.size() < m_pruneAt)
    {
        return;
    }
    std::erase_if(m_channels, [](const auto& weak) { return weak.expired(); });
    std::erase_if(m_servers, [](const auto& weak) { return weak.expired(); });
    // The next sweep waits until the count has doubled, which spreads its cost over many Track
    // calls: 50 survivors set the mark at 100, while 10 set it at the minimum of 64.
    m_pruneAt = std::max<std::size_t>(64, 2 * (m_channels.size() + m_servers.size()));
}

void IOCPProcessorCore::Track(const std::shared_ptr<IOCPSocketChannel>& channel)
{
    PruneTracked();
    m_channels.push_back(channel);
}

void IOCPProcessorCore::Track(const std::shared_ptr<IOCPServerChannel>& server)
{
    PruneTracked();
    m_servers.push_back(server);
}

void IOCPProcessorCore::Process()
{
    // Operations queued by the callbacks of this pass wait for the next one.
    const std::size_t queued = m_operations.size();
    for (std::size_t i = 0; i < queued && !m_operations.empty(); ++i)
    {
        std::unique_ptr<SocketOperation> operation = std::move(m_operations.front());
        m_operations.pop_front();
        if (!operation->TryStep())
        {
            // Unfinished work goes to the back and gets one step per pass. If A needs another step
            // and B queues C, the queue ends as A, C.
            m_operations.push_back(std::move(operation));
        }
    }

    // Caps one pass, so that callbacks posting new calls cannot keep it going forever: 3 attached
    // allow 7 completions, none allows 1. The rest wait for the next Process.
    const std::int64_t limit = 2 * static_cast<std::int64_t>(std::max(0, m_attached.load())) + 1;
    for (std::int64_t i = 0; i < limit && m_port != nullptr; ++i)
    {
        ps::Completion completion;
        const bool succeeded = m_port->Dequeue(completion, 0);
        // The pointer and not the result ends the loop: a failed call still brings its context and
        // must be released, while null means there is no call to finish.
        if (completion.overlapped == nullptr)
        {
            break;
        }
        auto* context = static_cast<OverlappedContext*>(completion.overlapped);
        // Link is undone and the reference taken over before the callback runs. The callback may
        // drop the last other reference; the local hold keeps the context alive until this round
        // ends.
        Unlink(context);
        const std::shared_ptr<OverlappedContext> hold = std::move(context->m_portHold);
        const std::int32_t error = succeeded ? 0 : completion.error;
        OverlappedContext::Callback callback = context->TakeCallback();
        // A cancelled call (its channel went or closed its socket) is only released.
        if (error != ps::error::kOperationAborted && callback)
        {
            callback(context->GetSocket(), succeeded, static_cast<std::int32_t>(completion.bytes), error);
        }
    }
}

} // namespace nolva::net::channel
