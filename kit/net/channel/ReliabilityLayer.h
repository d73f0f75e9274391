// One side of a reliable-UDP connection: the handshake, sequencing, delayed and extended acknowledgements,
// retransmission, in-order delivery, keep-alives, the idle time-out and the close packet. It builds and
// parses datagrams but never touches a socket: its owner (the reliable-UDP channel) sends what it builds
// and what it queues in the send queue, hands it every datagram received, and calls PollTimers each pass.
//
// Not thread-safe: one thread at a time. The callbacks run inside OnReceive or PollTimers and may destroy
// the layer; the layer touches nothing of itself after calling one. onClose runs at most once.
//
// What a peer can make one layer hold, at most: the out-of-order store, each packet copied into a buffer
// of its own datagram's size and charged that size plus RUDPSettings::kHeldPacketOverheadBytes (192), up
// to its byte limit (RUDPSettings::maxOutOfOrderBytes, default 16 MiB: a full window of 32767 packets of
// up to 320 bytes) and its packet limit (default 32767, the window), and, when it shares a budget (a
// server's peers), no more than the budget has left; an accepting side that is not validated holds none.
// The delivery queue, only within one OnReceive. What this side sent and the peer has not acknowledged is
// bounded by kMaxOutstanding (32767 packets, 46 MiB) and by this side's own writes; the retransmission
// give-up ends a peer that never acknowledges.
#pragma once

#include "net/channel/OutOfOrderBudget.h"
#include "net/channel/RUDPPacket.h"
#include "net/channel/RUDPSettings.h"
#include "net/channel/ReliabilityParameters.h"
#include "net/channel/ResendPacketData.h"
#include "net/channel/SocketChannelConfig.h"
#include "net/util/Clock.h"
#include "net/util/TimeoutTimer.h"
#include "net/util/concurrent/DefaultScheduledExecutor.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace nolva::net::channel
{

class ReliabilityLayer
{
public:
    static constexpr std::int32_t kAcceptingMode = 0;
    static constexpr std::int32_t kConnectingMode = 1;
    // The channel's default connect time-out; 0 means the handshake never times out.
    static constexpr auto kDefaultConnectTimeout =
        static_cast<std::uint32_t>(SocketChannelConfig::kDefaultConnectTimeout);
    // Bytes held ahead of a gap (each packet charged as the header says).
    static constexpr std::size_t kDefaultOutOfOrderLimit = RUDPSettings::kDefaultMaxOutOfOrderBytes;
    // Floors for parameters that pace our own sends, whoever chose them (a SYN+ACK can carry 0).
    static constexpr std::uint16_t kMinRetransmitTimeout = 10;
    static constexpr std::uint16_t kMinKeepAliveInterval = 10;
    // Outstanding sequence numbers at most: beyond, "newer" would no longer be decidable.
    static constexpr std::uint16_t kMaxOutstanding = 0x7fff;

    using Callback = std::function<void()>;
    using FailureCallback = std::function<void(std::int32_t code)>;

    // mode: kAcceptingMode (0) answers a SYN; any other value connects. onClose: the connection must end
    // (close packet, idle time-out, retransmission given up). onConnect: once, when the handshake completes.
    // clock: the time seam; empty functions read the real clocks.
    ReliabilityLayer(std::int32_t mode, Callback onClose, Callback onConnect, util::Clock clock = {});
    virtual ~ReliabilityLayer();
    ReliabilityLayer(const ReliabilityLayer&) = delete;
    ReliabilityLayer& operator=(const ReliabilityLayer&) = delete;

    // --- Settings, before the handshake ---
    // Our own parameters (the accepting side's are adopted by the connecting side at the handshake).
    // Values below the floors above are raised to them.
    void SetParameters(const ReliabilityParameters& parameters);
    const ReliabilityParameters& GetParameters() const { return m_parameters; }
    // Replaces the pseudo-random first sequence number (0..255); call before anything is built.
    void SetInitialSequence(std::uint16_t sequence);
    // Connecting side: when no SYN+ACK arrives within this many ms of BuildSyn(false), onConnectFailed
    // gets 1005 (connect time-out), or onClose runs when no function is given. 0: wait for ever.
    void SetConnectTimeout(std::uint32_t milliseconds, FailureCallback onConnectFailed);
    // Bytes and packets held ahead of a gap at most, and a budget shared with other layers (none: only
    // the layer's own limits); a packet beyond is dropped unacknowledged (the sender resends it).
    void SetOutOfOrderLimit(std::size_t bytes) { m_outOfOrderLimit = bytes; }
    void SetOutOfOrderPacketLimit(std::size_t packets) { m_outOfOrderPacketLimit = packets; }
    void SetOutOfOrderBudget(std::shared_ptr<OutOfOrderBudget> budget);
    // What one packet held ahead of a gap is charged: its datagram bytes and the bookkeeping.
    static std::size_t HeldCharge(const stream::FixedSizeMemoryStream& packet)
    {
        return packet.WritePosition() + RUDPSettings::kHeldPacketOverheadBytes;
    }

    // --- Building (the caller sends the result at once) ---
    // answer false: the SYN (0x01), which the connecting side then resends every retransmitTimeout until
    // the SYN+ACK arrives; true: the SYN+ACK (0x03). Kept for resend either way.
    RUDPPacketPtr BuildSyn(bool answer);
    // One data packet of 1..1264 bytes: sequenced (kept for resend) when reliable or moreFragments.
    // Empty when not connected, closing, the length is 0 or too large, or the send window is full.
    RUDPPacketPtr BuildPacket(const char* data, std::size_t length, bool reliable, bool moreFragments);
    // The close packet.
    RUDPPacketPtr BuildReset();

    // --- Receiving and time ---
    // One whole datagram (bytes 0 .. write position). True when the caller must deliver its payload (its
    // unread bytes) now, followed by every packet of the delivery queue, in order.
    bool OnReceive(const RUDPPacketPtr& packet);
    // Runs the due timers.
    void PollTimers();
    // Queues every kept packet not yet acknowledged, in sequence order (as the answer to a keep-alive).
    void ResendUnacknowledged();
    // The same from number `first` on (those before it are left to the usual repair).
    void ResendUnacknowledgedFrom(std::uint16_t first);
    // Empties the out-of-order store, its bytes back to the budget: the connection has ended (the layer
    // does it itself when it closes or goes).
    void ReleaseOutOfOrder();

    // The caller sends these front to back and removes each after use.
    std::deque<RUDPPacketPtr>& GetSendQueue() { return m_sendQueue; }
    // Payloads that became deliverable behind the packet that OnReceive accepted.
    std::deque<RUDPPacketPtr>& GetDeliveryQueue() { return m_deliveryQueue; }

    // --- State ---
    bool IsConnected() const { return m_connected; }
    // The peer has shown that it receives at its address: on the connecting side the SYN+ACK came; on the
    // accepting side an acknowledgement covered the SYN+ACK. Stays true from then on.
    bool IsValidated() const { return m_validated; }
    std::int32_t GetMode() const { return m_mode; }
    // Milliseconds; on the connecting side after the handshake, the accepting side's values.
    std::uint16_t GetHeartbeatInterval() const { return m_parameters.heartbeatInterval; }
    std::uint32_t GetHeartbeatTimeout() const { return m_parameters.heartbeatTimeout; }
    std::uint16_t GetLocalSequence() const { return m_localSequence; }
    std::uint16_t GetRemoteSequence() const { return m_remoteSequence; }
    std::uint16_t GetLastAcknowledged() const { return m_lastAcknowledged; }
    std::uint16_t GetLastAckSent() const { return m_lastAckSent; }
    std::size_t GetUnacknowledgedCount() const { return m_unacknowledged.size(); }
    bool IsKept(std::uint16_t sequence) const { return m_unacknowledged.count(sequence) != 0; }
    std::size_t GetOutOfOrderCount() const { return m_outOfOrder.size(); }
    // The charges of the packets held ahead of a gap.
    std::size_t GetOutOfOrderBytes() const { return m_outOfOrderBytes; }

private:
    using Timer = std::unique_ptr<util::TimeoutTimer>;

    void Keep(const RUDPPacketPtr& packet);
    // Flags, header length 8, the two sequence fields.
    RUDPPacketPtr NewSequencedControl(std::uint8_t flags, std::size_t headerLength);
    Timer StartTimer(std::int64_t milliseconds, void (ReliabilityLayer::*action)());

    void OnSyn(stream::FixedSizeMemoryStream& packet);
    void ReadSynParameters(stream::FixedSizeMemoryStream& packet);
    void ProcessAck(std::uint16_t acknowledgement);
    bool OnData(const RUDPPacketPtr& packet, std::uint16_t sequence, bool reliable);
    void StoreOutOfOrder(const RUDPPacketPtr& packet, std::uint16_t sequence);
    void DeliverInOrder();
    void Retransmit(const RUDPPacketPtr& packet);
    // The kept packets among the first `count` numbers of an EAK, each once.
    void ResendNamed(stream::FixedSizeMemoryStream& eak, std::size_t count);
    // Calls the visitor for each kept packet in sequence order from lastAcknowledged + 1; it returns false
    // to stop.
    template <typename Visitor>
    void VisitUnacknowledged(Visitor&& visitor);

    void ScheduleAck();
    void SendAck();
    void ScheduleEak();
    void SendEak();
    RUDPPacketPtr BuildEak();
    void StartTimers();
    // Whole milliseconds (rounded up) until intervalMs after sinceNs; 0 when that time has come.
    std::int64_t RemainingMilliseconds(std::int64_t sinceNs, std::int64_t intervalMs) const;
    void SendKeepAlive();
    void OnIdleTimeout();
    void OnRetransmitTimer();
    void OnSynTimer();
    void OnConnectTimeout();
    void StopTimers();
    void CallClose();

    std::int32_t m_mode;
    std::uint16_t m_localSequence;
    std::uint16_t m_remoteSequence = 0;
    std::uint16_t m_lastAcknowledged;
    std::uint16_t m_lastAckSent = 0;
    ReliabilityParameters m_parameters;
    bool m_connected = false;
    bool m_validated = false;
    bool m_closing = false; // onClose (or the connect failure) has been called
    std::map<std::uint16_t, std::shared_ptr<ResendPacketData>> m_unacknowledged;
    std::deque<RUDPPacketPtr> m_sendQueue;
    std::map<std::uint16_t, RUDPPacketPtr> m_outOfOrder;
    std::size_t m_outOfOrderBytes = 0;
    std::size_t m_outOfOrderLimit = kDefaultOutOfOrderLimit;
    std::size_t m_outOfOrderPacketLimit = RUDPSettings::kDefaultMaxOutOfOrderPackets;
    std::shared_ptr<OutOfOrderBudget> m_outOfOrderBudget;
    std::deque<RUDPPacketPtr> m_deliveryQueue;
    util::Clock m_clock;
    // Declared before the timers, so that the timers go first.
    util::concurrent::DefaultScheduledExecutor m_executor;
    Timer m_keepAliveTimer;
    Timer m_idleTimer;
    Timer m_ackTimer;
    Timer m_eakTimer;
    Timer m_retransmitTimer;
    Timer m_synTimer;     // SYN resend, connecting side before the handshake
    Timer m_connectTimer; // handshake time-out
    RUDPPacketPtr m_syn;
    std::uint32_t m_connectTimeout = kDefaultConnectTimeout;
    FailureCallback m_onConnectFailed;
    std::int64_t m_lastEakTime = 0; // monotonic ns
    // Monotonic ns of the last data packet built and of the last good datagram received: the restarts of
    // keepAliveTimer and idleTimer, which act on them when they fire.
    std::int64_t m_lastDataSentNs = 0;
    std::int64_t m_lastHeardNs = 0;
    Callback m_onClose;
    Callback m_onConnect;
};

} // namespace nolva::net::channel
