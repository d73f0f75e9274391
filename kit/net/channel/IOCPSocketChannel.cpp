/*
 * Carries one TCP connection from connect or accept to close. StartConnect queues a lookup that
 * leads through OnAddressResolved to OnConnected, while an accepted socket enters by AdoptAccepted
 * and StartAccepted; both ways then start a read, and a completed read starts the next. Write
 * fills the write buffer and Flush keeps at most one send in flight, whose completion sends the
 * rest. Close waits for unsent data, Abort drops it, and both lead to OnClosed. Completions and
 * callers share the sockets, buffers and flags under m_mutex, which is released before a listener
 * is called, so the listener may write or close.
 */
#include "net/channel/IOCPSocketChannel.h"

#include "net/channel/CloseOperation.h"
#include "net/channel/FailedOperation.h"
#include "net/channel/GetAddressOperation.h"
#include "net/channel/SocketAddressUtil.h"
#include "net/channel/SocketErrors.h"
#include "net/channel/SocketLog.h"

#include "nolva/platform/sockets/CompletionPort.h"

#include <algorithm>
#include <climits>

namespace nolva::net::channel
{

namespace
{

constexpr std::size_t kMaxSegments = platform::sockets::kMaxOverlappedSegments;

// A negative size becomes 0 and a size above INT32_MAX is cut to it, so the conversion to an
// unsigned size cannot wrap. Without a configuration 65536 bytes are asked for.
std::size_t ReadReserve(const SocketChannelConfig* config)
{
    const std::int64_t size = config != nullptr ? config->m_bufferSize : 65536;
    return static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, INT32_MAX));
}

} // namespace

// Separate contexts let a send, a receive and a disconnect be pending together. The connect
// borrows the read context, since no read starts before the connection is made.
IOCPSocketChannel::IOCPSocketChannel(std::weak_ptr<IOCPProcessorCore> core)
    : m_core(std::move(core)), m_writeContext(std::make_shared<OverlappedContext>()),
      m_readContext(std::make_shared<OverlappedContext>()),
      m_disconnectContext(std::make_shared<OverlappedContext>())
{
}

IOCPSocketChannel::~IOCPSocketChannel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Closing the sockets ends their pending calls with "aborted"; the callbacks go first, so those
        // completions find nothing to run.
        m_writeContext->ClearCallback();
        m_readContext->ClearCallback();
        m_disconnectContext->ClearCallback();
        CloseSockets();
    }
    ReleaseListener();
}

// The caller holds m_mutex. Whether a socket is open is noted before closing, and m_counted is
// cleared with the first lowering, so a second call cannot lower the core's count again.
void IOCPSocketChannel::CloseSockets()
{
    const bool open = (m_socket != nullptr && m_socket->IsOpen()) ||
                      (m_connectingSocket != nullptr && m_connectingSocket->IsOpen());
    if (m_socket != nullptr)
    {
        m_socket->Close();
    }
    if (m_connectingSocket != nullptr)
    {
        m_connectingSocket->Close();
    }
    if (open && m_counted)
    {
        m_counted = false;
        if (auto core = m_core.lock())
        {
            core->LowerAttached();
        }
    }
}

void IOCPSocketChannel::NotifyConnect() { Notify(*this, &SocketChannelListener::OnConnect); }

void IOCPSocketChannel::NotifyError(std::int32_t code)
{
    Notify(*this, &SocketChannelListener::OnError, code);
}

void IOCPSocketChannel::NotifyClose() { Notify(*this, &SocketChannelListener::OnClose); }

// Connecting

void IOCPSocketChannel::StartConnect()
{
    auto core = m_core.lock();
    if (core == nullptr)
    {
        return;
    }
    auto self = shared_from_this();
    const std::int32_t configured = m_config != nullptr ? m_config->m_port : 0;
    // Tested before Validate, so a bad port is reported as kErrorAddressNotAvailable and not as
    // the kErrorConnectFailed of other refused settings.
    if (!IsPortInRange(configured))
    {
        // Cut to 16 bits it would connect to some other port; fails at the next Process like a connect.
        NOLVA_LOG_WARN(ChannelLogger(), "connect port out of range " << configured);
        core->Queue(std::make_unique<FailedOperation>(
            [self](std::int32_t code) { self->OnResolveFailed(code); }, kErrorAddressNotAvailable));
        return;
    }
    if (const std::string refusal = m_config != nullptr ? m_config->Validate() : std::string();
        !refusal.empty())
    {
        core->Queue(RefuseSettings(
            refusal, [self](std::int32_t code) { self->OnResolveFailed(code); }, kErrorConnectFailed));
        return;
    }
    // The range check above makes this cast lossless; 65616, for example, would have become 80.
    const auto port = static_cast<std::uint16_t>(configured);
    const std::string host = m_config != nullptr ? m_config->m_host : std::string();
    core->Queue(std::make_unique<GetAddressOperation>(
        core->GetResolver(), host,
        [self, port](socket::AddressInfoList& list) { self->OnAddressResolved(port, list); },
        [self](std::int32_t code) { self->OnResolveFailed(code); }));
}

// No socket exists yet, so there is nothing to close. The finished flag is set before the listener
// is told, which makes a Write from inside OnError return false.
void IOCPSocketChannel::OnResolveFailed(std::int32_t code)
{
    auto self = shared_from_this();
    m_flags |= kFinished;
    NotifyError(code);
    ReleaseListener();
}

// Tries the addresses in list order and keeps the first whose connect call could be started. If
// the first cannot create a socket and the second starts, the third is not tried. A started
// connect that fails later ends the channel in OnConnected, without going back to the list.
void IOCPSocketChannel::OnAddressResolved(std::uint16_t port, socket::AddressInfoList& list)
{
    auto self = shared_from_this();
    auto core = m_core.lock();
    auto socket = std::make_unique<socket::Socket>();
    bool started = false;
    if (core != nullptr)
    {
        // Prepared once for all attempts, because they reuse the same Socket object. Moving its
        // owner into m_connectingSocket later does not change the object's address. The callback
        // holds the channel, so it stays alive while connecting.
        m_readContext->Prepare(socket.get(), [self](socket::Socket*, bool success, std::int32_t, std::int32_t)
                               { self->OnConnected(success); });
        for (addrinfo* entry = list.GetHead(); entry != nullptr && !started; entry = entry->ai_next)
        {
            if (entry->ai_addr == nullptr ||
                !socket->Create(entry->ai_family, entry->ai_socktype, entry->ai_protocol))
            {
                continue;
            }
            // The lookup was given only the host, so the port has to be written into each address
            // before it is used.
            WritePort(entry->ai_addr, port);
            m_remoteAddress.Set(entry->ai_addr);
            // A socket the port refuses cannot connect here; the next address may still.
            started =
                core->Attach(*socket) && BeginConnect(*core, *socket, entry->ai_addr, entry->ai_addrlen);
            if (!started)
            {
                socket->Close();
            }
        }
    }
    if (!started)
    {
        // The callback holds this channel: dropping it keeps a failed channel from holding itself alive.
        m_readContext->ClearCallback();
        m_flags |= kFinished;
        NotifyError(kErrorConnectFailed);
        ReleaseListener();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connectingSocket = std::move(socket);
        // This one count covers both the connecting and the connected phase; OnConnected moves the
        // socket without raising it again.
        m_counted = true;
    }
    core->RaiseAttached();
}

bool IOCPSocketChannel::BeginConnect(IOCPProcessorCore& core, socket::Socket& socket, const sockaddr* address,
                                     socklen_t length)
{
    // ConnectEx accepts only a socket that is already bound. The zeroed address means any local
    // interface and a port chosen by the system, and its family has to match that of the target.
    bool bound = false;
    if (address->sa_family == AF_INET6)
    {
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        bound = socket.Bind(reinterpret_cast<const sockaddr*>(&any), sizeof any);
    }
    else
    {
        sockaddr_in any{};
        any.sin_family = AF_INET;
        bound = socket.Bind(reinterpret_cast<const sockaddr*>(&any), sizeof any);
    }
    if (!bound)
    {
        return false;
    }
    NOLVA_LOG_DEBUG(ChannelLogger(),
                    "connect " << m_remoteAddress.GetHost() << " " << m_remoteAddress.GetPort());
    // On a refusal the callback stays in the read context, since the next address uses it;
    // OnAddressResolved clears it when no address is left.
    if (!core.PostConnect(m_readContext, socket.GetHandle(), address, length))
    {
        NOLVA_LOG_ERROR(ChannelLogger(), "ConnectEx failed " << socket::Socket::GetLastError());
        return false;
    }
    return true;
}

void IOCPSocketChannel::OnConnected(bool success)
{
    auto self = shared_from_this();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SetSocket(std::move(m_connectingSocket));
    }
    if (m_socket == nullptr)
    {
        return;
    }
    if (!m_socket->SetNoDelay(true))
    {
        NOLVA_LOG_DEBUG(ChannelLogger(), "SetNoDelay failed " << socket::Socket::GetLastError());
    }
    if (!success)
    {
        {
            // Closing and marking finished under one lock means the listener, told afterwards,
            // finds the channel already ended.
            std::lock_guard<std::mutex> lock(m_mutex);
            CloseSockets();
            m_flags |= kFinished;
        }
        NotifyError(kErrorConnectFailed);
        ReleaseListener();
        return;
    }
    // Set before OnConnect because Close and Abort do nothing on an unconnected channel, and a
    // listener may want to close right there.
    SetConnected(true);
    NotifyConnect();
    // Frames written before the connection was made go out now.
    Flush();
    HandleReadResult(StartRead());
}

// Takes the socket together with the count the server channel raised for the pending accept, so
// RaiseAttached is not called here. No listener is told yet: the server sets the listener between
// this call and StartAccepted.
void IOCPSocketChannel::AdoptAccepted(std::unique_ptr<socket::Socket> socket,
                                      std::shared_ptr<SocketChannelConfig> config,
                                      std::shared_ptr<ServerSocketChannel> server)
{
    SetConfig(std::move(config));
    SetServerChannel(std::move(server));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SetSocket(std::move(socket));
        m_counted = m_socket != nullptr;
    }
    SetConnected(m_socket != nullptr);
}

// Needs no Flush, unlike OnConnected: the socket was in place since AdoptAccepted, so earlier
// writes have already tried to send.
void IOCPSocketChannel::StartAccepted()
{
    auto self = shared_from_this();
    NotifyConnect();
    HandleReadResult(StartRead());
}

// Reading

std::int32_t IOCPSocketChannel::StartRead()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A channel that the listener ended during OnConnect or OnRead gives 0, so HandleReadResult
    // does not report an error for it. If the channel is finished but its socket is still open,
    // reading goes on.
    if ((m_flags & kFinished) != 0 && (m_socket == nullptr || !m_socket->IsOpen()))
    {
        return 0;
    }
    auto core = m_core.lock();
    if (m_socket == nullptr || !m_socket->IsOpen() || core == nullptr)
    {
        return kErrorReadNotStarted;
    }
    m_readBuffer.EnsureWritable(ReadReserve(m_config.get()));
    // The receive writes straight into these blocks of the read buffer. The writer index moves
    // only in OnReadCompleted, when the number of bytes is known.
    const std::vector<buffer::BufferSegment> segments = m_readBuffer.GetWritableBlocks();
    if (segments.empty())
    {
        return kErrorNoReadSpace;
    }
    // A plain pointer, since the channel owns the context; the destructor clears the callback
    // before the channel goes.
    m_readContext->Prepare(m_socket.get(),
                           [this](socket::Socket*, bool success, std::int32_t bytes, std::int32_t error)
                           { OnReadCompleted(success, bytes, error); });
    if (!core->PostReceive(m_readContext, m_socket->GetHandle(), segments.data(),
                           std::min(segments.size(), kMaxSegments)))
    {
        NOLVA_LOG_DEBUG(ChannelLogger(), "WSA error " << socket::Socket::GetLastError());
        m_readContext->ClearCallback();
        return kErrorReceiveFailed;
    }
    return 0;
}

// Call it without m_mutex, because it notifies the listener and OnClosed takes the lock. Lack of
// read space is reported but leaves the channel open, so it can still send; the other codes close
// it.
void IOCPSocketChannel::HandleReadResult(std::int32_t result)
{
    if (result == 0)
    {
        return;
    }
    auto self = shared_from_this();
    NotifyError(result);
    if (result == kErrorNoReadSpace)
    {
        return;
    }
    NOLVA_LOG_DEBUG(ChannelLogger(), "closed with code " << result);
    OnClosed(false);
}

// Success with bytes is data, success with 0 bytes is the peer's orderly end, and anything else is
// a failure. The last two close the channel, but OnError comes first only when there is an error
// code.
void IOCPSocketChannel::OnReadCompleted(bool success, std::int32_t bytes, std::int32_t error)
{
    auto self = shared_from_this();
    if (success && bytes > 0)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_readBuffer.SetWriterIndex(static_cast<std::size_t>(m_readBuffer.WriterIndex()) +
                                        static_cast<std::size_t>(bytes));
        }
        std::shared_ptr<SocketChannelListener> listener = m_listener;
        if (listener != nullptr)
        {
            const std::shared_ptr<SocketChannel> channel = self;
            listener->OnRead(SocketChannelEvent{channel});
        }
        // Tested after OnRead, since the listener may have ended the channel during that call.
        if (m_listener == nullptr || (m_flags & kFinished) != 0)
        {
            // Nobody will read these bytes (the channel is closed or has no listener): a peer that goes on
            // sending must not grow the buffer.
            std::lock_guard<std::mutex> lock(m_mutex);
            // Moves the reader up to the writer: with reader 10 and 90 readable bytes it becomes
            // 100, and nothing is left to read.
            m_readBuffer.SetReaderIndex(static_cast<std::size_t>(m_readBuffer.ReaderIndex()) +
                                        m_readBuffer.ReadableBytes());
        }
        HandleReadResult(StartRead());
        return;
    }
    if (success)
    {
        NOLVA_LOG_DEBUG(ChannelLogger(), "closed by peer");
    }
    else
    {
        NOLVA_LOG_DEBUG(ChannelLogger(), "closed with error " << error);
    }
    if (error != 0)
    {
        NotifyError(kErrorReceiveFailed);
    }
    OnClosed(false);
}

// Writing

bool IOCPSocketChannel::Write(const char* data, std::size_t length, bool)
{
    if ((m_flags & (kSendFailed | kFinished)) != 0)
    {
        m_writeBuffer.ResetWriterIndex();
        return false;
    }
    if (m_writeBuffer.Write(data, length) < length)
    {
        m_writeBuffer.ResetWriterIndex();
        return false;
    }
    m_writeBuffer.ClearWriterMark();
    Flush();
    return true;
}

// While a send is in progress this returns at once, and OnWriteCompleted calls it again if data
// remains. That keeps the bytes in order and leaves m_sendSegments to a single send.
void IOCPSocketChannel::Flush()
{
    bool failed = false;
    std::shared_ptr<IOCPProcessorCore> core;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if ((m_flags & (kSendInProgress | kSendFailed)) != 0 || m_socket == nullptr || !m_socket->IsOpen() ||
            m_writeBuffer.ReadableBytes() == 0)
        {
            return;
        }
        core = m_core.lock();
        if (core == nullptr)
        {
            return;
        }
        // The block list is fetched again only when the previous one is used up. Until then the
        // remaining blocks are sent first, including those beyond kMaxSegments, and newly written
        // data waits for the next fetch.
        if (m_sendFirst >= m_sendSegments.size())
        {
            m_sendSegments = m_writeBuffer.GetReadableBlocks();
            m_sendFirst = 0;
        }
        if (m_sendSegments.empty())
        {
            return;
        }
        m_flags |= kSendInProgress;
        const buffer::BufferSegment* segments = m_sendSegments.data() + m_sendFirst;
        const std::size_t count = std::min(m_sendSegments.size() - m_sendFirst, kMaxSegments);
        std::size_t total = 0;
        for (std::size_t i = 0; i < count; ++i)
        {
            total += segments[i].length;
        }
        m_writeContext->Prepare(m_socket.get(),
                                [this](socket::Socket*, bool success, std::int32_t bytes, std::int32_t error)
                                { OnWriteCompleted(success, bytes, error); });
        if (!core->PostSend(m_writeContext, m_socket->GetHandle(), segments, count))
        {
            NOLVA_LOG_WARN(ChannelLogger(), "WSASend error " << static_cast<const void*>(m_writeContext.get())
                                                             << ",  " << total << ", "
                                                             << socket::Socket::GetLastError());
            m_writeContext->ClearCallback();
            m_flags |= kSendFailed;
            failed = true;
        }
    }
    if (failed)
    {
        // Flush may run inside a message channel's Send, under its send mutex: the failure is reported at the
        // next Process instead, where a listener may send or close.
        auto self = shared_from_this();
        core->Queue(std::make_unique<CloseOperation>(
            m_socket.get(), [self](socket::Socket*) { self->OnSendFailed(); }, nullptr));
    }
}

void IOCPSocketChannel::OnWriteCompleted(bool success, std::int32_t bytes, std::int32_t error)
{
    auto self = shared_from_this();
    bool more = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A send may complete with fewer bytes than asked. Only those are taken from the buffer,
        // and the rest goes out with the next Flush; a failed send takes none.
        const std::size_t sent = success && bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
        m_writeBuffer.SetReaderIndex(static_cast<std::size_t>(m_writeBuffer.ReaderIndex()) + sent);
        ConsumeSendSegments(sent);
        m_flags &= ~kSendInProgress;
        if (!success)
        {
            m_flags |= kSendFailed;
        }
        more = m_writeBuffer.ReadableBytes() > 0;
        // The last byte has gone out and a Close was waiting for it, so the disconnect can start
        // now.
        if (success && !more && (m_flags & kDisconnectPending) != 0 && m_socket != nullptr &&
            m_socket->IsOpen())
        {
            if (auto core = m_core.lock())
            {
                Disconnect(*core);
            }
        }
    }
    if (!success)
    {
        NOLVA_LOG_DEBUG(ChannelLogger(), "send failed " << error);
        OnSendFailed();
        return;
    }
    if (more)
    {
        Flush();
    }
}

// The caller holds m_mutex. With blocks of 100 and 50 bytes and 120 sent, the first is skipped and
// the second is left with 30 bytes, starting 20 bytes further on.
void IOCPSocketChannel::ConsumeSendSegments(std::size_t sent)
{
    while (sent > 0 && m_sendFirst < m_sendSegments.size())
    {
        buffer::BufferSegment& segment = m_sendSegments[m_sendFirst];
        if (sent < segment.length)
        {
            segment.data += sent;
            segment.length -= sent;
            return;
        }
        sent -= segment.length;
        ++m_sendFirst;
    }
}

// Reached from a failed completion or from the operation Flush queues. The finished check stops it
// from reporting an error on a channel that has already ended.
void IOCPSocketChannel::OnSendFailed()
{
    auto self = shared_from_this();
    if ((m_flags & kFinished) != 0)
    {
        return;
    }
    NotifyError(kErrorSendFailed);
    OnClosed(false);
}

// Closing

void IOCPSocketChannel::Close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_socket == nullptr || !m_socket->IsOpen() || !m_connected || (m_flags & kCloseStarted) != 0)
    {
        return;
    }
    auto core = m_core.lock();
    if (core == nullptr)
    {
        return;
    }
    NOLVA_LOG_DEBUG(ChannelLogger(), "Close");
    m_flags |= kCloseStarted;
    if ((m_flags & kSendInProgress) != 0 || m_writeBuffer.ReadableBytes() > 0)
    {
        // Shutting the sending side now would cut off what is still to be sent.
        m_flags |= kDisconnectPending;
        // The send and read callbacks hold only a plain pointer, so this reference to itself keeps
        // the channel alive until the data is out. Disconnect or OnClosed releases it.
        m_closeHold = shared_from_this();
        return;
    }
    Disconnect(*core);
}

// Still works after Close, since it does not test kCloseStarted, so a close that waits for a slow
// peer can be cut short. kAbortPending makes a second call do nothing.
void IOCPSocketChannel::Abort()
{
    std::shared_ptr<IOCPProcessorCore> core;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_socket == nullptr || !m_socket->IsOpen() || !m_connected ||
            (m_flags & (kFinished | kAbortPending)) != 0)
        {
            return;
        }
        core = m_core.lock();
        if (core == nullptr)
        {
            return;
        }
        NOLVA_LOG_DEBUG(ChannelLogger(), "Abort, " << m_writeBuffer.ReadableBytes() << " bytes unsent");
        // No more sends, and no disconnect after a drain that will not come.
        m_flags |= kCloseStarted | kSendFailed | kAbortPending;
        m_flags &= ~kDisconnectPending;
    }
    // At the next Process, as a refused send is reported: the caller may be in the middle of a listener call.
    auto self = shared_from_this();
    core->Queue(std::make_unique<CloseOperation>(
        m_socket.get(),
        [self](socket::Socket*)
        {
            // A disconnect posted before may have ended it meanwhile.
            if ((self->m_flags & kFinished) == 0)
            {
                self->OnClosed(false);
            }
        },
        nullptr));
}

// Both callers hold m_mutex, so it must neither lock it nor call the listener. Its callback
// ignores the result, as a failed disconnect ends the channel too. If the port refuses the call, a
// queued close operation takes its place.
void IOCPSocketChannel::Disconnect(IOCPProcessorCore& core)
{
    auto self = shared_from_this();
    m_flags &= ~kDisconnectPending;
    m_disconnectContext->Prepare(m_socket.get(), [self](socket::Socket*, bool, std::int32_t, std::int32_t)
                                 { self->OnClosed(true); });
    if (!core.PostDisconnect(m_disconnectContext, m_socket->GetHandle()))
    {
        m_disconnectContext->ClearCallback();
        core.Queue(std::make_unique<CloseOperation>(
            m_socket.get(), [self](socket::Socket*) { self->OnClosed(true); },
            [self](std::int32_t code) { self->NotifyError(code); }));
    }
    // No longer needed: the disconnect callback or the queued operation now holds the channel.
    m_closeHold.reset();
}

// A graceful end reports OnClose but leaves the socket open, so the pending read can see the peer
// finish. That read then calls this again with false, which closes the socket and lowers the
// count.
void IOCPSocketChannel::OnClosed(bool graceful)
{
    auto self = shared_from_this();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!graceful)
        {
            CloseSockets();
        }
        m_flags |= kFinished;
        m_flags &= ~kDisconnectPending;
    }
    // Released after the notifications (it may be the last reference).
    const std::shared_ptr<IOCPSocketChannel> closeHold = std::move(m_closeHold);
    // Taken before the state is cleared, so the second of two calls finds false and OnClose is
    // reported once.
    const bool wasConnected = IsConnected();
    SetConnected(false);
    if (wasConnected)
    {
        NotifyClose();
    }
    ReleaseListener();
}

// A connected channel ends with OnClose and one still connecting with OnError. One that has
// already finished only has its sockets closed, since its listener has been told.
void IOCPSocketChannel::Abandon()
{
    auto self = shared_from_this();
    if (m_connected)
    {
        OnClosed(false);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared before the socket closes, so the aborted connect does not run OnConnected and
        // report the failure a second time. The local reference keeps the channel alive when the
        // callback's own is dropped.
        m_readContext->ClearCallback();
        CloseSockets();
        if ((m_flags & kFinished) != 0)
        {
            return;
        }
        m_flags |= kFinished;
    }
    NotifyError(kErrorConnectFailed);
    ReleaseListener();
}

} // namespace nolva::net::channel
