// Helpers for the reliable-UDP channel tests: a processor on a manual clock pumped in this thread (with an
// optional lossy relay in the path), listeners that record what they hear, plain UDP sockets as silent or
// hand-driven far ends, and payload patterns that show order and integrity.
#pragma once

#include "net/channel/RUDPServerChannel.h"
#include "net/channel/RUDPSocketChannel.h"
#include "net/channel/RUDPSocketProcessor.h"
#include "net/channel/ReliabilityLayer.h"
#include "net/channel/ServerSocketChannelListener.h"
#include "net/channel/SocketChannelListener.h"
#include "net/util/ManualClock.h"
#include "support/LossyUdpRelay.h"
#include "support/RawSocket.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace nolva::net::channel::test
{

using Bytes = std::vector<char>;
using Events = std::vector<std::string>;

// Payload number `index` of `size` bytes: any reordering, loss or duplicate of payloads shows.
inline Bytes Pattern(std::size_t index, std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
    {
        bytes[i] = static_cast<char>((index * 131 + i * 7 + (i >> 8)) & 0xff);
    }
    return bytes;
}

inline Bytes Unread(const stream::FixedSizeMemoryStream& packet)
{
    return Bytes(packet.ReadPointer(), packet.ReadPointer() + packet.WritePosition() - packet.ReadPosition());
}

// Records "connect", "packet <n> reliable|unreliable", "close", "error <code>" and "detach", in its own
// log and, with its name in front, in a shared one; the hooks run after the record is made.
class Recorder : public SocketChannelListener
{
public:
    explicit Recorder(std::string name = {}, std::shared_ptr<Events> shared = nullptr)
        : m_prefix(name.empty() ? std::string() : name + " "), m_shared(std::move(shared))
    {
    }

    void OnConnect(const SocketChannelEvent& event) override
    {
        m_channel = event.channel;
        Record("connect");
        if (onConnect)
        {
            onConnect(event);
        }
    }
    void OnRead(const SocketChannelEvent&) override { Record("read"); }
    void OnPacket(const SocketChannelPacketEvent& event) override
    {
        const Bytes bytes = Unread(*event.packet);
        Record("packet " + std::to_string(bytes.size()) + (event.reliable ? " reliable" : " unreliable"));
        payloads.push_back(bytes);
        reliables.push_back(event.reliable);
        if (onPacket)
        {
            onPacket(event);
        }
    }
    void OnClose(const SocketChannelEvent&) override { Record("close"); }
    void OnError(const SocketChannelErrorEvent& event) override
    {
        Record("error " + std::to_string(event.code));
    }
    void OnDetach() override { Record("detach"); }

    bool Has(const std::string& event) const { return Count(event) > 0; }
    std::size_t Count(const std::string& event) const
    {
        std::size_t n = 0;
        for (const auto& e : events)
        {
            n += e == event ? 1 : 0;
        }
        return n;
    }
    std::shared_ptr<SocketChannel> Channel() const { return m_channel.lock(); }

    Events events;
    std::vector<Bytes> payloads;
    std::vector<bool> reliables;
    std::function<void(const SocketChannelEvent&)> onConnect;
    std::function<void(const SocketChannelPacketEvent&)> onPacket;

private:
    void Record(const std::string& event)
    {
        events.push_back(event);
        if (m_shared != nullptr)
        {
            m_shared->push_back(m_prefix + event);
        }
    }

    std::string m_prefix;
    std::shared_ptr<Events> m_shared;
    std::weak_ptr<SocketChannel> m_channel;
};

// Records the server's events and gives every accepted peer a Recorder named "peer<n>".
class ServerRecorder : public ServerSocketChannelListener
{
public:
    explicit ServerRecorder(std::shared_ptr<Events> shared = std::make_shared<Events>())
        : m_shared(std::move(shared))
    {
    }

    std::shared_ptr<SocketChannelListener> CreateChannelListener() override
    {
        auto recorder = std::make_shared<Recorder>("peer" + std::to_string(peers.size()), m_shared);
        if (configurePeer)
        {
            configurePeer(*recorder);
        }
        peers.push_back(recorder);
        return recorder;
    }
    void OnListen(const ServerSocketChannelEvent&) override { Record("listen"); }
    void OnAccept(const ServerSocketChannelAcceptEvent& event) override
    {
        accepted.push_back(event.channel);
        Record("accept");
    }
    void OnClose(const ServerSocketChannelEvent&) override { Record("close"); }
    void OnError(const ServerSocketChannelErrorEvent& event) override
    {
        Record("error " + std::to_string(event.code));
    }
    void OnDetach() override { Record("detach"); }

    bool Has(const std::string& event) const
    {
        for (const auto& e : events)
        {
            if (e == event)
            {
                return true;
            }
        }
        return false;
    }
    std::shared_ptr<SocketChannel> Peer(std::size_t i) const
    {
        return i < accepted.size() ? accepted[i].lock() : nullptr;
    }
    const std::shared_ptr<Events>& Shared() const { return m_shared; }

    Events events;
    std::vector<std::shared_ptr<Recorder>> peers;
    std::vector<std::weak_ptr<SocketChannel>> accepted;
    std::function<void(Recorder&)> configurePeer;

private:
    void Record(const std::string& event)
    {
        events.push_back(event);
        m_shared->push_back("server " + event);
    }

    std::shared_ptr<Events> m_shared;
};

// A plain non-blocking UDP socket on the loopback address, port chosen by the kernel.
class RawUdp : private nolva::test::RawSocket
{
public:
    explicit RawUdp(int family = AF_INET)
        : RawSocket(RawSocket::Bound(family, SOCK_DGRAM | SOCK_NONBLOCK)), m_family(family)
    {
    }

    using RawSocket::Close;
    using RawSocket::IsOpen;
    using RawSocket::Port;

    // Connected to a port of its own host, the socket keeps its port but takes no datagram from anyone else:
    // the kernel refuses those as for a closed port, and no test running beside this one can take the port.
    bool RefuseOthers()
    {
        socklen_t length = 0;
        const sockaddr_storage address = nolva::test::LoopbackAddress(m_family, 9, length);
        return ::connect(Fd(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
    }
    bool SendTo(std::uint16_t port, const Bytes& bytes) const
    {
        socklen_t length = 0;
        const sockaddr_storage address = nolva::test::LoopbackAddress(m_family, port, length);
        return ::sendto(Fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                        length) == static_cast<ssize_t>(bytes.size());
    }
    // Answers the sender of the last datagram received.
    bool Reply(const Bytes& bytes) const
    {
        return m_lastLength > 0 &&
               ::sendto(Fd(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&m_last),
                        m_lastLength) == static_cast<ssize_t>(bytes.size());
    }
    // Everything queued now.
    std::vector<Bytes> ReceiveAll()
    {
        std::vector<Bytes> datagrams;
        Bytes buffer(65536);
        for (;;)
        {
            sockaddr_storage from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = ::recvfrom(Fd(), buffer.data(), buffer.size(), 0,
                                         reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0)
            {
                return datagrams;
            }
            m_last = from;
            m_lastLength = fromLength;
            datagrams.emplace_back(buffer.begin(), buffer.begin() + n);
        }
    }

private:
    int m_family;
    sockaddr_storage m_last{};
    socklen_t m_lastLength = 0;
};

// The bytes of a datagram built by a throw-away layer (a SYN by default).
inline Bytes SynBytes()
{
    ReliabilityLayer layer(ReliabilityLayer::kConnectingMode, {}, {});
    const RUDPPacketPtr syn = layer.BuildSyn(false);
    return Bytes(syn->Data(), syn->Data() + syn->WritePosition());
}

inline std::uint8_t FlagsOf(const Bytes& datagram)
{
    return datagram.empty() ? 0 : static_cast<std::uint8_t>(datagram[0]);
}
// The payload length of a data packet (header length from byte 1).
inline std::size_t PayloadOf(const Bytes& datagram)
{
    const std::size_t header = datagram.size() > 1 ? static_cast<std::uint8_t>(datagram[1]) : 0;
    return datagram.size() > header ? datagram.size() - header : 0;
}

// One reliable-UDP processor on a manual clock. Each pass advances the clock, pumps the relay (when there
// is one) and runs the processor once.
class Harness
{
public:
    explicit Harness(RUDPSettings settings = {})
    {
        settings.clock = clock.GetClock();
        processor = std::make_unique<RUDPSocketProcessor>(settings);
    }

    std::int64_t NowMs() const { return clock.Nanoseconds() / 1'000'000; }

    void Pass(std::int64_t stepMs = 1)
    {
        clock.AdvanceMilliseconds(stepMs);
        if (relay != nullptr)
        {
            relay->Pump(NowMs());
        }
        if (processor != nullptr)
        {
            processor->Process();
        }
    }
    // Passes until `done` holds, at most maxPasses of them (and 20 s of wall time).
    bool RunUntil(const std::function<bool()>& done, int maxPasses = 20000, std::int64_t stepMs = 1)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < maxPasses; ++i)
        {
            if (done())
            {
                return true;
            }
            Pass(stepMs);
            if (i % 256 == 255)
            {
                if (std::chrono::steady_clock::now() > deadline)
                {
                    break;
                }
                std::this_thread::yield();
            }
        }
        return done();
    }
    void Run(int passes, std::int64_t stepMs = 1)
    {
        for (int i = 0; i < passes; ++i)
        {
            Pass(stepMs);
        }
    }

    // A server channel listening on the loopback address, port from the kernel (0 when it failed).
    std::shared_ptr<RUDPServerChannel> Listen(const std::shared_ptr<ServerRecorder>& listener,
                                              std::shared_ptr<SocketChannelConfig> child = nullptr,
                                              const std::string& host = "127.0.0.1")
    {
        ServerSocketChannelConfig config;
        config.m_host = host;
        config.m_port = 0;
        config.m_channelConfig = std::move(child);
        auto server =
            std::static_pointer_cast<RUDPServerChannel>(processor->CreateServerChannel(config, listener));
        RunUntil([&] { return server->IsConnected() || listener->Has("error 1000"); }, 10, 0);
        return server;
    }

    std::shared_ptr<RUDPSocketChannel> Connect(std::uint16_t port, const std::shared_ptr<Recorder>& listener,
                                               const std::string& host = "127.0.0.1")
    {
        SocketChannelConfig config;
        config.m_host = host;
        config.m_port = port;
        return Connect(config, listener);
    }
    std::shared_ptr<RUDPSocketChannel> Connect(const SocketChannelConfig& config,
                                               const std::shared_ptr<Recorder>& listener)
    {
        return std::static_pointer_cast<RUDPSocketChannel>(processor->CreateChannel(config, listener));
    }

    util::ManualClock clock;
    std::unique_ptr<RUDPSocketProcessor> processor;
    nolva::test::LossyUdpRelay* relay = nullptr;
};

} // namespace nolva::net::channel::test

namespace nolva::net::channel::test
{

// A server, a client connected to it (through a relay when faults are given) and the client's peer.
struct Pair
{
    std::shared_ptr<ServerRecorder> serverListener = std::make_shared<ServerRecorder>();
    std::shared_ptr<Recorder> clientListener = std::make_shared<Recorder>("client", serverListener->Shared());
    std::shared_ptr<RUDPServerChannel> server;
    std::shared_ptr<RUDPSocketChannel> client;
    std::unique_ptr<nolva::test::LossyUdpRelay> relay;

    std::shared_ptr<RUDPSocketChannel> Peer() const
    {
        return std::static_pointer_cast<RUDPSocketChannel>(serverListener->Peer(0));
    }
    std::shared_ptr<Recorder> PeerListener() const
    {
        return serverListener->peers.empty() ? nullptr : serverListener->peers[0];
    }
    bool BothConnected() const
    {
        return clientListener->Has("connect") && PeerListener() != nullptr && PeerListener()->Has("connect");
    }
};

struct PairOptions
{
    std::optional<nolva::test::LossyUdpRelay::Faults> faults = std::nullopt; // a relay in the path when set
    std::uint32_t seed = 1;
    std::string host = "127.0.0.1";
    std::shared_ptr<SocketChannelConfig> childConfig = nullptr;
    SocketChannelConfig* clientConfig = nullptr; // host and port are filled in
};

// Listens, puts the relay in front when asked, connects the client and passes until both ends are
// connected.
inline bool OpenPair(Harness& harness, Pair& pair, const PairOptions& options = {})
{
    pair.server = harness.Listen(pair.serverListener, options.childConfig, options.host);
    if (!pair.server->IsConnected())
    {
        return false;
    }
    std::uint16_t port = pair.server->GetLocalAddress().GetPort();
    if (options.faults.has_value())
    {
        pair.relay = std::make_unique<nolva::test::LossyUdpRelay>(port, *options.faults, options.seed,
                                                                  options.host == "::1" ? AF_INET6 : AF_INET);
        harness.relay = pair.relay.get();
        port = pair.relay->GetPort();
    }
    SocketChannelConfig defaults;
    SocketChannelConfig& config = options.clientConfig != nullptr ? *options.clientConfig : defaults;
    config.m_host = options.host;
    config.m_port = port;
    pair.client = harness.Connect(config, pair.clientListener);
    return harness.RunUntil([&] { return pair.BothConnected(); });
}

} // namespace nolva::net::channel::test
