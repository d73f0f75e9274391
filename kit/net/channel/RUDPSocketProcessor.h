// The reliable-UDP socket processor: makes client channels and server channels over UDP and drives them.
// Each Process steps the queued socket operations (those queued meanwhile wait for the next pass), then
// lets every listening server channel read one datagram, then runs every channel's pass (receive, timers,
// sends). No thread is started; Process, the channels' calls and every event run on the owner's thread.
//
// The channel lists are only marked while they are walked: a channel that ends inside a pass is removed
// after the walk. Destroying the processor ends what it made that still exists: server channels close
// (their peers first), connecting channels fail with 1001, connected ones are terminated.
#pragma once

#include "net/channel/RUDPSettings.h"
#include "net/channel/SocketOperation.h"
#include "net/channel/SocketProcessor.h"
#include "net/socket/Address.h"
#include "net/socket/AddressResolver.h"
#include "net/socket/Socket.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>

namespace nolva::net::channel
{

class RUDPSocketChannel;
class RUDPServerChannel;

class RUDPSocketProcessor final : public SocketProcessor
{
public:
    // Default settings and the process-wide resolver.
    RUDPSocketProcessor();
    explicit RUDPSocketProcessor(RUDPSettings settings, std::shared_ptr<socket::AddressResolver> resolver =
                                                            socket::SharedAddressResolver());
    ~RUDPSocketProcessor() override;
    RUDPSocketProcessor(const RUDPSocketProcessor&) = delete;
    RUDPSocketProcessor& operator=(const RUDPSocketProcessor&) = delete;

    // A channel with a copy of the configuration (a message channel's configuration keeps its type, so
    // that its body limit applies); its connect starts at the next Process.
    std::shared_ptr<SocketChannel>
    CreateChannel(const SocketChannelConfig& config,
                  const std::shared_ptr<SocketChannelListener>& listener) override;
    // A server channel with a copy of the configuration; it starts listening at the next Process.
    std::shared_ptr<ServerSocketChannel>
    CreateServerChannel(const ServerSocketChannelConfig& config,
                        const std::shared_ptr<ServerSocketChannelListener>& listener) override;
    void Process() override;
    void Stop() override {}

    // --- For the channels ---
    void Queue(std::unique_ptr<SocketOperation> operation);
    void AddChannel(const std::shared_ptr<RUDPSocketChannel>& channel);
    void RemoveChannel(const RUDPSocketChannel* channel);
    void RemoveServerChannel(const RUDPServerChannel* server);
    const RUDPSettings& GetSettings() const { return m_settings; }
    // The largest payload for a channel of this configuration: its largest frame body plus the 4-byte
    // length; the fallback without a configuration.
    static std::size_t MaxPayloadFor(const SocketChannelConfig* config, std::size_t fallback);
    // A copy of the socket channel's settings (the body limit among them).
    static std::shared_ptr<SocketChannelConfig> CopyConfig(const SocketChannelConfig& config);

    // --- State, for tests and diagnostics ---
    std::size_t GetChannelCount() const;
    std::size_t GetServerChannelCount() const;
    std::size_t GetQueuedOperationCount() const { return m_operations.size(); }

private:
    void OnConnected(const std::shared_ptr<RUDPSocketChannel>& channel,
                     std::unique_ptr<socket::Socket> socket, const socket::Address& remote);
    void OnConnectFailed(const std::shared_ptr<RUDPSocketChannel>& channel, std::int32_t code);
    void OnListening(const std::shared_ptr<RUDPServerChannel>& server,
                     std::unique_ptr<socket::Socket> socket);
    void OnListenFailed(const std::shared_ptr<RUDPServerChannel>& server, std::int32_t code);
    void Sweep();

    RUDPSettings m_settings;
    std::deque<std::unique_ptr<SocketOperation>> m_operations;
    std::list<std::weak_ptr<RUDPServerChannel>> m_serverChannels;
    std::list<std::weak_ptr<RUDPSocketChannel>> m_channels;
    // Made here and waiting for their connect or listen operation (servers also once their listen failed),
    // to be ended if the processor goes first.
    std::list<std::weak_ptr<RUDPSocketChannel>> m_connecting;
    std::list<std::weak_ptr<RUDPServerChannel>> m_listening;
    std::shared_ptr<socket::AddressResolver> m_resolver;
    int m_walkDepth = 0;
};

} // namespace nolva::net::channel
