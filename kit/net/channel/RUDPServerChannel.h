// A UDP socket that accepts reliable-UDP connections from many peers: it reads one datagram per pass and
// routes it by sender address to that sender's peer channel, or, when it is a well-formed opening SYN from
// a new address, makes a peer channel for it (which answers with the SYN+ACK).
//
// Contract: peers that have not yet had their SYN+ACK acknowledged (half-open) end after the handshake
// time-out; a new SYN beyond the half-open limits of RUDPSettings ends the oldest half-open peer (of its
// address when that address is over its own limit). Closing terminates every peer (close packets on the
// still-open socket) before the socket is released. No listener call is made while the server's mutex is
// held. Everything but Close runs on the processor's thread.
//
// Worst-case memory per server: half-open peers at most maxHalfOpenPeers (1024 by default), each a
// channel, a layer, its kept SYN+ACK and at most RUDPSocketChannel::kMaxHeldUnreliable held packets
// (about 10 KiB; 10 MiB for a full table; a half-open peer holds nothing ahead of a gap); the out-of-order
// stores of all peers together at most RUDPSettings::maxOutOfOrderBytesPerServer (64 MiB by default), one
// budget the peers share first come, first served, each within its own maxOutOfOrderBytes (16 MiB); and
// every validated peer's fragments and payload as RUDPSocketChannel.h states (33 MiB each with the
// default 16 MiB body limit).
#pragma once

#include "net/channel/AbstractServerSocketChannel.h"
#include "net/channel/ChannelImpl.h"
#include "net/channel/OutOfOrderBudget.h"
#include "net/channel/RUDPPacket.h"
#include "net/channel/RUDPSettings.h"
#include "net/channel/ReliabilityParameters.h"
#include "net/channel/ServerSocketChannel.h"
#include "net/socket/Address.h"
#include "net/socket/Socket.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <sys/socket.h>

namespace nolva::net::channel
{

class RUDPSocketProcessor;
class RUDPSocketChannel;

class RUDPServerChannel final : public AbstractServerSocketChannel<ChannelImpl<ServerSocketChannel>>,
                                public std::enable_shared_from_this<RUDPServerChannel>
{
public:
    // Made with std::make_shared only. processor: not owned; cleared by ClearProcessor.
    RUDPServerChannel(RUDPSocketProcessor* processor, const RUDPSettings& settings);
    ~RUDPServerChannel() override;
    RUDPServerChannel(const RUDPServerChannel&) = delete;
    RUDPServerChannel& operator=(const RUDPServerChannel&) = delete;

    // Closes at the next Process: peers terminated, OnClose, socket released, OnDetach. Later calls do
    // nothing.
    void Close() override;

    // Timing parameters of the peers accepted from now on (announced in their SYN+ACK).
    void SetParameters(const ReliabilityParameters& parameters) { m_settings.parameters = parameters; }
    const ReliabilityParameters& GetParameters() const { return m_settings.parameters; }
    void SetMaxHalfOpenPeers(std::size_t count) { m_settings.maxHalfOpenPeers = count; }
    void SetMaxHalfOpenPeersPerAddress(std::size_t count) { m_settings.maxHalfOpenPeersPerAddress = count; }

    // --- For the processor and the peers ---
    void OnListening(std::unique_ptr<socket::Socket> socket);
    void OnListenFailed(std::int32_t code);
    // Reads at most one datagram.
    void Process();
    void OnServerClosed();
    // The processor is going: closes at once.
    void Abandon();
    void ClearProcessor() { m_processor = nullptr; }
    // Forgets the peer of that address when it is this one.
    void RemovePeer(const socket::Address& address, const RUDPSocketChannel* peer);

    // --- State ---
    std::size_t GetPeerCount() const;
    std::size_t GetHalfOpenCount() const;
    // Bytes the peers' out-of-order stores hold together (charged as ReliabilityLayer.h says).
    std::size_t GetOutOfOrderBytes() const { return m_outOfOrderBudget->GetHeld(); }

private:
    std::shared_ptr<RUDPSocketChannel> FindPeer(const socket::Address& address) const;
    // The peer that the last datagram of this sender went to, while it is listed.
    std::shared_ptr<RUDPSocketChannel> LastPeerFor(const sockaddr_storage& sender) const;
    void RememberLastPeer(const sockaddr_storage& sender, const std::shared_ptr<RUDPSocketChannel>& peer);
    void Accept(const socket::Address& sender, const RUDPPacketPtr& packet);
    // Forgets half-open entries that have been validated or have ended.
    void PruneHalfOpen() const;
    // Makes room for a half-open peer from `sender`: the peer to end first (none when there is room), and
    // false when there is no room to be made.
    bool MakeRoomFor(const socket::Address& sender, std::shared_ptr<RUDPSocketChannel>& evicted);
    void TerminatePeers();
    void Teardown();

    RUDPSocketProcessor* m_processor;
    // Guards the socket while it is read or released, and the peers.
    mutable std::mutex m_mutex;
    std::map<socket::Address, std::shared_ptr<RUDPSocketChannel>> m_peers;
    // Half-open peers, oldest first (processor thread only; pruned lazily).
    mutable std::list<std::weak_ptr<RUDPSocketChannel>> m_halfOpen;
    // A one-entry cache in front of m_peers; emptied whenever an entry of m_peers goes or is replaced.
    sockaddr_storage m_lastSender{};
    std::shared_ptr<RUDPSocketChannel> m_lastPeer;
    RUDPSettings m_settings;
    const std::shared_ptr<OutOfOrderBudget> m_outOfOrderBudget;
    // Configuration of peers when the server's configuration names none.
    std::shared_ptr<SocketChannelConfig> m_defaultChannelConfig;
    RUDPPacketPtr m_spareBuffer; // a receive buffer that a read left unused (never handed out)
    bool m_closeQueued = false;
    bool m_closed = false;
};

} // namespace nolva::net::channel
