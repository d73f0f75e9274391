// One reliable-UDP connection: the connecting side owns a connected UDP socket and reads it; a peer made by
// a server channel shares the server's socket and gets its datagrams from the server. Each Write is one
// payload, cut into fragments of 1264 bytes; each payload that arrives, reassembled, goes to the listener's
// OnPacket. Everything runs inside the processor's Process (and Write, Close on the caller's thread).
//
// Contract: no listener call is made while the channel's mutex is held, so a listener may Write or Close
// from any notification. Write and Close must not run at the same time as Process on one channel (the
// layer has no lock); the mutex only keeps the socket from going while it is read. Write is refused
// (false) before the handshake, after the close and for empty data. Until the handshake completes, any
// failure (time-out 1005, receive 1006, send 1007, a close packet 1001) ends the connect attempt: the
// channel leaves the processor, then its listener hears OnError and OnDetach, so a message channel that
// retries never has two live attempts.
//
// A peer (accepting side) is half-open until its layer is validated: until then it hands no payload to
// its listener (up to kMaxHeldUnreliable unreliable packets wait and go up once it is validated) and
// sends its address at most RUDPSettings::kUnvalidatedSendFactor times the bytes received from it. Data
// written meanwhile leaves at once while it fits in that budget; the sequenced packets from the first one
// that does not fit on wait (kept by the layer) and go out, in order, when the peer is validated; an
// unreliable one that does not fit is dropped. The connecting side acknowledges the SYN+ACK at once, so
// a good client validates its peer one round trip after the handshake.
//
// A bulk sender: Write refuses (false, nothing sent) a payload whose sequenced packets would take the
// unacknowledged count past ReliabilityLayer::kMaxOutstanding (32767). The connection is fine; the
// window opens as acknowledgements arrive, so keep the payload (the message channel's Send returns
// false and keeps nothing) and write it again at a later pass, after Process has read them, rather than
// dropping it or closing.
//
// Worst-case memory one remote side can make a channel hold: the layer's out-of-order store
// (ReliabilityLayer.h: RUDPSettings::maxOutOfOrderBytes, 16 MiB by default, within the server's budget
// for a peer); the fragments of one payload, at most GetMaxFragments() = largest payload / 1264 pooled
// 1280-byte buffers (a train beyond is dropped and logged); and the reassembled payload itself, the
// largest payload in bytes. With the default 16 MiB body limit: 16 MiB, then 13273 fragments, 17 MiB,
// plus 16 MiB while the payload is handed over; about 49 MiB per connection in all, on either side. A
// smaller body limit shrinks the fragment and payload terms with it; maxOutOfOrderBytes the first.
#pragma once

#include "net/channel/AbstractSocketChannel.h"
#include "net/channel/ChannelImpl.h"
#include "net/channel/RUDPPacket.h"
#include "net/channel/RUDPSettings.h"
#include "net/channel/ReliabilityLayer.h"
#include "net/channel/SocketChannel.h"
#include "net/socket/Address.h"
#include "net/socket/Socket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace nolva::net::channel
{

class RUDPSocketProcessor;
class RUDPServerChannel;

class RUDPSocketChannel final : public AbstractSocketChannel<ChannelImpl<SocketChannel>>,
                                public std::enable_shared_from_this<RUDPSocketChannel>
{
public:
    // Set once the channel has ended (closed or its connect attempt over); only OnDetach may follow.
    static constexpr std::int32_t kFinished = 1 << 2;
    // A connecting channel reads at most this many datagrams per pass, so a flood cannot hold Process.
    static constexpr std::size_t kMaxDatagramsPerPass = 1024;
    // Unreliable packets a peer keeps while it waits for its validation (they are delivered then).
    static constexpr std::size_t kMaxHeldUnreliable = 4;

    // Made with std::make_shared only. mode: ReliabilityLayer::kConnectingMode (owns and reads its socket)
    // or kAcceptingMode (a server's peer). processor: not owned; cleared by ClearProcessor.
    RUDPSocketChannel(std::int32_t mode, RUDPSocketProcessor* processor, const RUDPSettings& settings);
    ~RUDPSocketChannel() override;
    RUDPSocketChannel(const RUDPSocketChannel&) = delete;
    RUDPSocketChannel& operator=(const RUDPSocketChannel&) = delete;

    // --- SocketChannel ---
    // The owned socket, or the server's socket of a peer; null before the connect and after the close.
    socket::Socket* GetSocket() override;
    // Sends the close packet and ends a connected channel (OnClose, OnDetach). Does nothing before the
    // handshake has completed or once closing has started.
    void Close() override;
    void Flush() override {}
    bool BeginWrite() override { return true; }
    bool CancelWrite() override { return true; }
    // One payload of `length` bytes: true when every packet of it was built and handed to the socket (a
    // send error is reported at the next Process). False, and nothing sent, when not connected, closing,
    // empty, or when its sequenced packets do not fit in the send window.
    bool Write(const char* data, std::size_t length, bool reliable) override;
    // Takes the owned socket; refreshes the local address only (the remote address keeps its value).
    void SetSocket(std::unique_ptr<socket::Socket> socket) override;

    // --- Set-up by the processor and the server channel ---
    // The configuration and what follows from it: the connect time-out (non-positive: 5000 ms) and the
    // largest reassembled payload.
    void ApplyConfig(std::shared_ptr<SocketChannelConfig> config, std::size_t maxPayload);
    void SetRemoteAddress(const socket::Address& address) { m_remoteAddress = address; }
    // A peer's socket: the server's, not owned.
    void SetSharedSocket(socket::Socket* socket);
    void SetServer(const std::shared_ptr<RUDPServerChannel>& server);
    void ClearProcessor() { m_processor = nullptr; }

    // --- Driving ---
    // Sends the SYN (connecting side, once its socket is attached).
    void Connect();
    // One pass: read the socket (connecting side), end an expired half-open peer, run the layer's timers,
    // send what they queued, report a send error left by Write.
    void Process();
    // One whole received datagram, from the channel's own receive loop or from its server.
    void HandleDatagram(const RUDPPacketPtr& packet);
    // The end of a connection (also the layer's close callback): close packet and OnClose when it was
    // connected, socket released, OnDetach, removal from the processor and the server.
    void Terminate();
    // A receive failed: OnError(1006), then the channel ends.
    void FailReceive();
    // The processor is going: a connecting channel fails with 1001, a connected one is terminated.
    void Abandon();
    // Ends a connect attempt that has not reached the handshake: out of the processor, then OnError(code)
    // and OnDetach.
    void EndConnectAttempt(std::int32_t code);

    // --- State ---
    std::int32_t GetMode() const { return m_mode; }
    const std::shared_ptr<ReliabilityLayer>& GetLayer() const { return m_layer; }
    bool IsFinished() const;
    // Connected, and for a peer: its SYN+ACK has been acknowledged (a peer that is not is half-open).
    bool IsEstablished() const;
    std::size_t GetMaxPayload() const { return m_maxPayload; }
    // Fragments one payload may have: as many full 1264-byte fragments as fit in the largest payload.
    std::size_t GetMaxFragments() const { return m_maxPayload / RUDPPacket::kMaxPayload; }

private:
    socket::Socket* ActiveSocket() const { return m_socket != nullptr ? m_socket.get() : m_sharedSocket; }
    // A connecting channel before its handshake: a failure ends the attempt rather than the connection.
    bool InConnectAttempt() const { return m_mode != ReliabilityLayer::kAcceptingMode && !m_connected; }
    // Sets kFinished (and kCloseStarted); false when it was already set.
    bool MarkFinished();
    void ReleaseSocket();
    void LeaveProcessor();

    void ReceiveAll();
    void OnLayerConnected();
    // A datagram that reached a peer not yet validated, after its layer took it: false when it goes no
    // further; once it has validated the peer, sends the data held back and delivers the held packets.
    bool AdmitOnValidation(const RUDPPacketPtr& packet, bool deliver);
    void OnPacketDelivered(const RUDPPacketPtr& packet);
    void RejectPayload(std::size_t length);
    // A train with too many fragments: dropped with a WARN, and so are its pieces still to come.
    void DropTrain();
    // Before validation: whether the packet may go to the peer's address now.
    bool WithinUnvalidatedBudget(const RUDPPacketPtr& packet);
    // False when the socket refused the datagram (logged); true when sent or dropped for want of a socket.
    bool SendPacket(const RUDPPacketPtr& packet);
    // Sends what the layer queued; a refusal is left for the next pass to report.
    void SendQueued();
    void FlushSendQueue();
    void OnSendFailed();

    void NotifyConnect();
    void NotifyPacket(const RUDPPacketPtr& packet, bool reliable);
    void NotifyClose();
    void NotifyError(std::int32_t code);

    std::int32_t m_mode;
    RUDPSocketProcessor* m_processor;
    // Guards the socket pointers and the close flags against Close on another thread.
    mutable std::mutex m_mutex;
    std::shared_ptr<ReliabilityLayer> m_layer;
    std::vector<RUDPPacketPtr> m_fragments;
    std::vector<RUDPPacketPtr> m_heldUnreliable; // before validation, at most kMaxHeldUnreliable
    RUDPPacketPtr m_spareBuffer; // a receive buffer that a read left unused (never handed out)
    std::size_t m_fragmentBytes = 0;
    std::size_t m_maxPayload;
    util::Clock m_clock;
    socket::Socket* m_sharedSocket = nullptr;
    std::weak_ptr<RUDPServerChannel> m_server;
    std::int64_t m_halfOpenDeadline = 0; // monotonic ns
    std::uint32_t m_handshakeTimeout;    // ms, of a peer
    // Bytes received from and sent to a peer's address while it is not validated.
    std::uint64_t m_unvalidatedReceived = 0;
    std::uint64_t m_unvalidatedSent = 0;
    // Sequenced data written before validation beyond the budget, from m_firstHeldBack on: sent once
    // validated.
    bool m_dataHeldBack = false;
    std::uint16_t m_firstHeldBack = 0;
    bool m_discardingTrain = false; // the pieces of a dropped train are still arriving
    bool m_sendErrorPending = false;
};

} // namespace nolva::net::channel
