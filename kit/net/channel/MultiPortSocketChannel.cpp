/*
 * Opens a UDP connection whose port is learnt over a TCP message connection. Connect starts the
 * TCP half; a PortMessage received there makes ConnectUdp create the UDP half, and OnUdpConnect
 * then marks the channel as switched and tells the owner's listener. Until the switch, a failure
 * on either half goes through EndAttempt, the one place that sets m_over; after it, the UDP half's
 * events pass straight to the owner, and the TCP half serves the heartbeat or is closed. The
 * callbacks of both halves test m_over and m_switched first, because events can still arrive after
 * the outcome is settled.
 */
#include "net/channel/MultiPortSocketChannel.h"

#include "net/channel/RUDPSocketChannel.h"
#include "net/channel/RUDPSocketProcessor.h"
#include "net/channel/SocketErrors.h"
#include "net/heartbeat/HeartbeatListener.h"
#include "net/logging/LogManager.h"
#include "net/logging/Logger.h"
#include "net/message/MessageChannelConfig.h"
#include "net/message/MessageChannelListener.h"
#include "net/message/PortMessage.h"
#include "net/util/Clock.h"

#include <cstdint>

namespace nolva::net::channel
{

namespace
{

using util::kNanosecondsPerMillisecond;
// Port 0 is refused as well, since it names no port that can be connected to.
constexpr std::int32_t kMinPort = 1;
constexpr std::int32_t kMaxPort = 65535;

const std::shared_ptr<logging::Logger>& MessageLogger()
{
    static const std::shared_ptr<logging::Logger>& logger =
        logging::LogManager::GetInstance().GetLogger("nolva.net.message");
    return logger;
}

const socket::Address& EmptyAddress()
{
    // The address getters return references, so the stand-by value for a missing UDP half has to
    // outlive every caller.
    static const socket::Address empty;
    return empty;
}

} // namespace

// The object that Connect hands out. Channel calls go to the UDP half while there is one, and
// otherwise give null, false or an empty address. GetTcpHalf and GetUdpHalf cast to this class
// without a check, so every MultiPortSocketChannel must be an Impl.
class MultiPortSocketChannel::Impl final : public MultiPortSocketChannel
{
public:
    Impl(std::shared_ptr<SocketProcessor> udpProcessor,
         std::shared_ptr<util::concurrent::ScheduledExecutor> executor,
         std::shared_ptr<SocketChannelConfig> config, std::shared_ptr<SocketChannelListener> listener)
        : m_udpProcessor(std::move(udpProcessor)), m_executor(std::move(executor)),
          m_config(std::move(config)), m_listener(std::move(listener))
    {
    }

    // --- Channel and SocketChannel ---
    bool IsConnected() const override { return m_udpHalf != nullptr && m_udpHalf->IsConnected(); }
    const socket::Address& GetLocalAddress() const override
    {
        return m_udpHalf != nullptr ? m_udpHalf->GetLocalAddress() : EmptyAddress();
    }
    const socket::Address& GetRemoteAddress() const override
    {
        return m_udpHalf != nullptr ? m_udpHalf->GetRemoteAddress() : EmptyAddress();
    }
    void Close() override;
    void* GetAttachment() const override
    {
        return m_udpHalf != nullptr ? m_udpHalf->GetAttachment() : nullptr;
    }
    void SetAttachment(void* attachment) override
    {
        // The attachment is stored on the UDP half, so a value set before that half exists is not
        // kept.
        if (m_udpHalf != nullptr)
        {
            m_udpHalf->SetAttachment(attachment);
        }
    }
    SocketChannelConfig* GetConfig() override { return m_config.get(); }
    socket::Socket* GetSocket() override { return m_udpHalf != nullptr ? m_udpHalf->GetSocket() : nullptr; }
    std::shared_ptr<SocketChannelListener> GetListener() override { return m_listener; }
    void SetListener(std::shared_ptr<SocketChannelListener> listener) override
    {
        if (m_udpHalf != nullptr)
        {
            m_udpHalf->SetListener(std::move(listener));
        }
    }
    const std::shared_ptr<ServerSocketChannel>& GetServerChannel() override
    {
        return m_udpHalf != nullptr ? m_udpHalf->GetServerChannel() : m_emptyServer;
    }
    buffer::ListBuffer* GetReadBuffer() override
    {
        return m_udpHalf != nullptr ? m_udpHalf->GetReadBuffer() : nullptr;
    }
    buffer::ListBuffer* GetWriteBuffer() override
    {
        return m_udpHalf != nullptr ? m_udpHalf->GetWriteBuffer() : nullptr;
    }
    void Flush() override
    {
        if (m_udpHalf != nullptr)
        {
            m_udpHalf->Flush();
        }
    }
    // Always false: sends succeed only once the message channel holds the UDP half itself.
    bool BeginWrite() override
    {
        if (m_udpHalf != nullptr)
        {
            m_udpHalf->BeginWrite();
        }
        return false;
    }
    bool Write(const char* data, std::size_t length, bool reliable) override
    {
        if (m_udpHalf != nullptr)
        {
            m_udpHalf->Write(data, length, reliable);
        }
        return false;
    }
    bool CancelWrite() override { return m_udpHalf != nullptr ? m_udpHalf->CancelWrite() : false; }

    // --- The handshake ---
    void SetTcpHalf(const std::shared_ptr<message::MessageChannel>& channel) { m_tcpHalf = channel; }
    void OnTcpConnect(const std::shared_ptr<message::MessageChannel>& channel);
    void OnPortTimeout();
    void OnPortMessage(std::int32_t port);
    void ConnectUdp(std::int32_t port);
    void OnUdpConnect(const SocketChannelEvent& event, RUDPSocketChannelListener& udpListener);
    void OnTcpClose();
    void OnTcpError(std::int32_t code);
    void OnUdpFailure(std::int32_t code);
    // Ends an attempt that has not reached the UDP connect: both halves let go, then OnError (when code is
    // not 0) and OnDetach to the listener. Does nothing once the attempt is over or connected.
    void EndAttempt(std::int32_t code);

    bool IsSwitched() const { return m_switched; }
    bool IsOver() const { return m_over; }
    util::concurrent::ScheduledExecutor* GetExecutor() const { return m_executor.get(); }
    const std::shared_ptr<SocketChannelListener>& Listener() const { return m_listener; }
    const std::shared_ptr<message::MessageChannel>& TcpHalf() const { return m_tcpHalf; }
    const std::shared_ptr<SocketChannel>& UdpHalf() const { return m_udpHalf; }

private:
    // Filled by Connect and again by OnTcpConnect. It is emptied by EndAttempt, by Close, and by
    // OnUdpConnect when no heartbeat is announced.
    std::shared_ptr<message::MessageChannel> m_tcpHalf;
    std::shared_ptr<SocketProcessor> m_udpProcessor;
    // Null until a valid port has arrived, and again after EndAttempt or Close, which is why every
    // forwarding method tests it.
    std::shared_ptr<SocketChannel> m_udpHalf;
    std::shared_ptr<util::concurrent::ScheduledExecutor> m_executor;
    // Holds the TCP port at first; ConnectUdp overwrites it with the received UDP port. The
    // connect time-out for the wait is read from here too.
    std::shared_ptr<SocketChannelConfig> m_config;
    const std::shared_ptr<SocketChannelListener> m_listener;
    // Stays null: GetServerChannel returns a reference and needs something to refer to.
    std::shared_ptr<ServerSocketChannel> m_emptyServer;
    // Set by the first valid PortMessage. From then on further port messages are ignored and the
    // port time-out has no effect.
    bool m_portReceived = false;
    // The UDP half has connected and been handed to the listener.
    bool m_switched = false;
    // The attempt ended before that (failure or close).
    bool m_over = false;
};

// Turns the TCP half's events into steps of the handshake. It holds the Impl strongly, so an
// attempt whose caller has dropped the channel can still run to its end; OnDetach gives that hold
// up.
class MultiPortSocketChannel::TCPClientMessageChannelListener final : public message::MessageChannelListener
{
public:
    explicit TCPClientMessageChannelListener(std::shared_ptr<Impl> channel) : m_channel(std::move(channel)) {}

    void OnConnect(const message::MessageChannelEvent& event) override
    {
        // The local copy keeps the Impl alive through the call, even if OnDetach runs inside it
        // and resets m_channel.
        const std::shared_ptr<Impl> channel = m_channel;
        if (channel == nullptr)
        {
            return;
        }
        if (channel->IsOver())
        {
            // The attempt ended while this half was still connecting.
            event.channel->Close();
            return;
        }
        channel->OnTcpConnect(event.channel);
    }
    void OnMessage(const message::MessageChannelMessageEvent& event) override
    {
        const std::shared_ptr<Impl> channel = m_channel;
        // The type test has to stay ahead of the static_cast below. Messages of other types are
        // ignored, not treated as errors.
        if (channel == nullptr || event.message == nullptr ||
            !event.message->IsInstanceOf(object::MetaClassT<PortMessage>::GetInstance()))
        {
            return;
        }
        channel->OnPortMessage(static_cast<const PortMessage&>(*event.message).m_port);
    }
    void OnSend(const message::MessageChannelMessageEvent&) override {}
    void OnClose(const message::MessageChannelEvent&) override
    {
        if (const std::shared_ptr<Impl> channel = m_channel)
        {
            channel->OnTcpClose();
        }
    }
    void OnError(const message::MessageChannelErrorEvent& event) override
    {
        const std::shared_ptr<Impl> channel = m_channel;
        if (channel == nullptr)
        {
            return;
        }
        NOLVA_LOG_ERROR(MessageLogger(),
                        "TCP connection returned error " << event.code << " while getting UDP port");
        channel->OnTcpError(event.code);
    }
    void OnDetach() override { m_channel.reset(); }

private:
    std::shared_ptr<Impl> m_channel;
};

// Listens on the UDP half. Before the switch an error or a detach counts as the failure of the
// whole attempt and goes to the Impl; afterwards both go to the owner's listener. Read, packet and
// close events are passed on unchanged in either phase.
class MultiPortSocketChannel::RUDPSocketChannelListener final : public SocketChannelListener
{
public:
    // The parameter is moved away first, so the later initialisers read through m_channel. That
    // works only while m_channel is declared ahead of them, and the argument must not be null.
    explicit RUDPSocketChannelListener(std::shared_ptr<Impl> channel)
        : m_channel(std::move(channel)), m_listener(m_channel->Listener()),
          m_executor(m_channel->GetExecutor()), m_heartbeat(std::make_shared<heartbeat::HeartbeatListener>())
    {
    }

    ~RUDPSocketChannelListener() override
    {
        // The channel is set by StartHeartbeat alone, so without a heartbeat there is nothing to
        // take off. The TCP half may outlive this listener and must not keep a heartbeat that
        // belongs to it.
        if (m_heartbeatChannel != nullptr && m_heartbeat != nullptr)
        {
            m_heartbeatChannel->RemoveListener(m_heartbeat);
        }
    }
    RUDPSocketChannelListener(const RUDPSocketChannelListener&) = delete;
    RUDPSocketChannelListener& operator=(const RUDPSocketChannelListener&) = delete;

    // Runs the heartbeat on the TCP half from now on; interval and time-out in milliseconds.
    void StartHeartbeat(const std::shared_ptr<message::MessageChannel>& tcpHalf, std::int64_t intervalMs,
                        std::int64_t timeoutMs)
    {
        m_heartbeatChannel = tcpHalf;
        // Milliseconds become nanoseconds: 5000 ms gives 5,000,000,000, which no longer fits 32
        // bits.
        m_heartbeatInterval = intervalMs * kNanosecondsPerMillisecond;
        m_heartbeatTimeout = timeoutMs * kNanosecondsPerMillisecond;
        // Initialised before it is added, so that the heartbeat knows its channel and times before
        // the first event can reach it.
        m_heartbeat->Init(m_heartbeatChannel, m_executor, m_heartbeatInterval, m_heartbeatTimeout);
        m_heartbeatChannel->AddListener(m_heartbeat);
    }

    void OnConnect(const SocketChannelEvent& event) override
    {
        if (const std::shared_ptr<Impl> channel = m_channel)
        {
            channel->OnUdpConnect(event, *this);
        }
    }
    void OnRead(const SocketChannelEvent& event) override
    {
        if (const std::shared_ptr<SocketChannelListener> listener = m_listener)
        {
            listener->OnRead(event);
        }
    }
    void OnPacket(const SocketChannelPacketEvent& event) override
    {
        if (const std::shared_ptr<SocketChannelListener> listener = m_listener)
        {
            listener->OnPacket(event);
        }
    }
    void OnClose(const SocketChannelEvent& event) override
    {
        if (const std::shared_ptr<SocketChannelListener> listener = m_listener)
        {
            listener->OnClose(event);
        }
    }
    void OnError(const SocketChannelErrorEvent& event) override
    {
        const std::shared_ptr<Impl> channel = m_channel;
        if (channel != nullptr && !channel->IsSwitched())
        {
            // The UDP connect failed: the whole attempt has.
            channel->OnUdpFailure(event.code);
            return;
        }
        if (const std::shared_ptr<SocketChannelListener> listener = m_listener)
        {
            listener->OnError(event);
        }
    }
    void OnDetach() override
    {
        // Moving the pointer out ends this listener's hold on the Impl, while the local keeps the
        // Impl alive until the call returns.
        const std::shared_ptr<Impl> channel = std::move(m_channel);
        m_channel.reset();
        // A detach without an earlier error still has to end the attempt. If OnError has already
        // done so, EndAttempt finds m_over set and returns, so the owner does not get a second
        // OnDetach.
        if (channel != nullptr && !channel->IsSwitched())
        {
            channel->OnUdpFailure(kErrorConnectFailed);
            return;
        }
        if (const std::shared_ptr<SocketChannelListener> listener = m_listener)
        {
            listener->OnDetach();
        }
    }

private:
    std::shared_ptr<Impl> m_channel;
    const std::shared_ptr<SocketChannelListener> m_listener;
    // A hold of its own on the TCP half, so the destructor can still remove the heartbeat after
    // the Impl has let that half go.
    std::shared_ptr<message::MessageChannel> m_heartbeatChannel;
    util::concurrent::ScheduledExecutor* m_executor;
    std::int64_t m_heartbeatInterval = 0;
    std::int64_t m_heartbeatTimeout = 0;
    std::shared_ptr<heartbeat::HeartbeatListener> m_heartbeat;
};

// Creation and the handshake

std::shared_ptr<SocketChannel> MultiPortSocketChannel::Connect(
    message::MessageChannelProcessor& tcpProcessor, const std::shared_ptr<SocketProcessor>& udpProcessor,
    const std::shared_ptr<util::concurrent::ScheduledExecutor>& executor, const SocketChannelConfig& config,
    const std::shared_ptr<SocketChannelListener>& listener)
{
    // The Impl has to be owned by a shared_ptr before any event arrives, because the handshake
    // takes further references from the object itself. The UDP half is not made here, as its port
    // is not known yet.
    auto channel =
        std::make_shared<Impl>(udpProcessor, executor, RUDPSocketProcessor::CopyConfig(config), listener);
    auto tcpListener = std::make_shared<TCPClientMessageChannelListener>(channel);
    // Only where to connect is taken over; the TCP half keeps every other default.
    message::MessageChannelConfig tcpConfig;
    tcpConfig.m_host = config.m_host;
    tcpConfig.m_port = config.m_port;
    tcpConfig.m_reserved3 = 1;
    channel->SetTcpHalf(tcpProcessor.CreateChannel(tcpConfig, tcpListener));
    return channel;
}

const std::shared_ptr<message::MessageChannel>& MultiPortSocketChannel::GetTcpHalf() const
{
    return static_cast<const Impl*>(this)->TcpHalf();
}

const std::shared_ptr<SocketChannel>& MultiPortSocketChannel::GetUdpHalf() const
{
    return static_cast<const Impl*>(this)->UdpHalf();
}

void MultiPortSocketChannel::Impl::OnTcpConnect(const std::shared_ptr<message::MessageChannel>& channel)
{
    m_tcpHalf = channel;
    // Without an executor there is no time-out, and once the port is known there is nothing left
    // to wait for.
    if (m_executor == nullptr || m_portReceived)
    {
        return;
    }
    // A server that never names a port would hold the attempt (and its owner) for ever.
    const std::weak_ptr<MultiPortSocketChannel> weak = weak_from_this();
    // The task holds a weak reference, so a channel dropped in the meantime is not kept alive
    // until the timer fires. The task is not cancelled on success; OnPortTimeout sorts that out.
    m_executor->Schedule(
        [weak]
        {
            if (const std::shared_ptr<MultiPortSocketChannel> self = weak.lock())
            {
                static_cast<Impl&>(*self).OnPortTimeout();
            }
        },
        ConnectTimeoutOrDefault(m_config.get()) * kNanosecondsPerMillisecond);
}

void MultiPortSocketChannel::Impl::OnPortTimeout()
{
    // The timer also fires after the port has arrived or the attempt has ended, and must then
    // change nothing.
    if (m_portReceived || m_over || m_switched)
    {
        return;
    }
    NOLVA_LOG_WARN(MessageLogger(),
                   "no PortMessage within " << ConnectTimeoutOrDefault(m_config.get()) << " ms");
    EndAttempt(kErrorConnectTimeout);
}

void MultiPortSocketChannel::Impl::OnPortMessage(std::int32_t port)
{
    if (m_over || m_switched)
    {
        return;
    }
    if (m_portReceived)
    {
        NOLVA_LOG_DEBUG(MessageLogger(),
                        "PortMessage ignored: a UDP port was already given (" << port << ")");
        return;
    }
    // Checked before m_portReceived is set. A port such as 0 or 70000 ends the attempt at once
    // instead of being cut to 16 bits later.
    if (port < kMinPort || port > kMaxPort)
    {
        NOLVA_LOG_ERROR(MessageLogger(), "PortMessage with invalid UDP port " << port);
        EndAttempt(kErrorConnectFailed);
        return;
    }
    // Set before the UDP half is created, so a second PortMessage arriving meanwhile cannot create
    // another one.
    m_portReceived = true;
    ConnectUdp(port);
}

void MultiPortSocketChannel::Impl::ConnectUdp(std::int32_t port)
{
    // Locking the weak pointer gives null where shared_from_this would throw. The new listener
    // needs this strong reference to report back.
    const std::shared_ptr<Impl> self = std::static_pointer_cast<Impl>(weak_from_this().lock());
    if (self == nullptr || m_udpProcessor == nullptr)
    {
        return;
    }
    auto udpListener = std::make_shared<RUDPSocketChannelListener>(self);
    // Changes this channel's own configuration, so the UDP half gets every other setting as it was
    // given to Connect.
    m_config->m_port = port;
    m_udpHalf = m_udpProcessor->CreateChannel(*m_config, udpListener);
}

void MultiPortSocketChannel::Impl::OnUdpConnect(const SocketChannelEvent& event,
                                                RUDPSocketChannelListener& udpListener)
{
    if (m_over)
    {
        return;
    }
    // Not read again, but it keeps this object alive while closing the TCP half or the owner's
    // OnConnect may drop other references.
    const std::shared_ptr<Impl> self = std::static_pointer_cast<Impl>(shared_from_this());
    const std::shared_ptr<message::MessageChannel> tcp = m_tcpHalf;
    if (tcp != nullptr && tcp->IsConnected())
    {
        // A channel of any other type counts as announcing no heartbeat, with both times 0.
        const auto* rudp = dynamic_cast<const RUDPSocketChannel*>(event.channel.get());
        const std::int64_t interval = rudp != nullptr ? rudp->GetLayer()->GetHeartbeatInterval() : 0;
        const std::int64_t timeout = rudp != nullptr ? rudp->GetLayer()->GetHeartbeatTimeout() : 0;
        // Both times are needed: an interval of 1000 with a time-out of 0 starts no heartbeat and
        // closes the TCP half.
        if (interval != 0 && timeout != 0)
        {
            udpListener.StartHeartbeat(tcp, interval, timeout);
        }
        else
        {
            // No heartbeat announced: the connection runs on the UDP half alone.
            m_tcpHalf.reset();
            tcp->Close();
        }
    }
    // Set before the owner is told, so that a Close from inside OnConnect closes the connection
    // instead of ending an attempt.
    m_switched = true;
    if (m_listener != nullptr)
    {
        m_listener->OnConnect(event);
    }
}

void MultiPortSocketChannel::Impl::OnTcpClose()
{
    if (m_over)
    {
        return;
    }
    if (!m_switched)
    {
        // Once a UDP half exists, losing the TCP half does not decide the attempt; the outcome of
        // the UDP connect does.
        if (m_udpHalf == nullptr)
        {
            // The server let go before naming a port: that attempt cannot succeed any more.
            EndAttempt(kErrorConnectFailed);
        }
        return;
    }
    const auto* rudp = dynamic_cast<const RUDPSocketChannel*>(m_udpHalf.get());
    // After the switch a non-zero heartbeat time-out ties the two halves together, so losing TCP
    // closes the whole channel. With 0 the UDP half carries on alone.
    if (rudp != nullptr && rudp->GetLayer()->GetHeartbeatTimeout() != 0)
    {
        Close();
    }
}

void MultiPortSocketChannel::Impl::OnTcpError(std::int32_t code)
{
    // Before the switch the TCP half's own error code becomes the result of the attempt.
    if (!m_switched && !m_over)
    {
        EndAttempt(code);
        return;
    }
    if (m_listener != nullptr)
    {
        const std::shared_ptr<SocketChannel> self = shared_from_this();
        // After the switch the error is reported without closing anything, and the event names
        // this channel, not the TCP half the error came from.
        m_listener->OnError(SocketChannelErrorEvent{self, code});
    }
}

void MultiPortSocketChannel::Impl::OnUdpFailure(std::int32_t code) { EndAttempt(code); }

void MultiPortSocketChannel::Impl::EndAttempt(std::int32_t code)
{
    if (m_over || m_switched)
    {
        return;
    }
    // Set before either half is closed: a callback raised by the closing comes back into this
    // object, finds the attempt over and returns, so the ending below is reported once.
    m_over = true;
    const std::shared_ptr<SocketChannel> self = shared_from_this();
    // Taken out of the field before the close, so a nested call no longer finds it, while the
    // local keeps the half alive until Close returns.
    if (const std::shared_ptr<message::MessageChannel> tcp = std::move(m_tcpHalf))
    {
        m_tcpHalf.reset();
        tcp->Close();
    }
    if (const std::shared_ptr<SocketChannel> udp = std::move(m_udpHalf))
    {
        m_udpHalf.reset();
        // Taken off first: nothing the ending raises reaches this channel's listener.
        udp->SetListener(nullptr);
        // A half that is still connecting has its attempt ended; any other is closed. The code
        // given here does not reach the owner, whose listener gets this method's own code below.
        if (auto* rudp = dynamic_cast<RUDPSocketChannel*>(udp.get()); rudp != nullptr && !rudp->IsConnected())
        {
            rudp->EndConnectAttempt(kErrorConnectFailed);
        }
        else
        {
            udp->Close();
        }
    }
    const std::shared_ptr<SocketChannelListener> listener = m_listener;
    if (listener == nullptr)
    {
        return;
    }
    // A time-out gives OnError with kErrorConnectTimeout and then OnDetach; a Close while
    // connecting passes 0 and gives OnDetach alone.
    if (code != 0)
    {
        listener->OnError(SocketChannelErrorEvent{self, code});
    }
    listener->OnDetach();
}

void MultiPortSocketChannel::Impl::Close()
{
    if (!m_switched)
    {
        // Closed while connecting: the attempt ends without an error.
        EndAttempt(0);
        return;
    }
    const std::shared_ptr<SocketChannel> self = shared_from_this();
    // Each half leaves its field before it is closed, which makes nested calls harmless. If
    // closing TCP raises OnTcpClose at once, that may call Close again: the inner call finds no
    // TCP half and closes the UDP half, and the outer one then finds both fields empty.
    if (const std::shared_ptr<message::MessageChannel> tcp = std::move(m_tcpHalf))
    {
        m_tcpHalf.reset();
        tcp->Close();
    }
    if (const std::shared_ptr<SocketChannel> udp = std::move(m_udpHalf))
    {
        m_udpHalf.reset();
        // No listener is called from here; after the switch the owner learns of the end through
        // the UDP half's own events.
        udp->Close();
    }
}

} // namespace nolva::net::channel
