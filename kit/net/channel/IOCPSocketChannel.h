// A TCP connection on a completion-port socket processor. Connecting resolves the host, then posts an
// overlapped connect; once connected one receive is always pending into the read buffer, and writes go out
// as overlapped sends from the write buffer, one at a time, at most 10 blocks per send. Every completion
// runs inside the processor's Process; listener calls are made without the channel's mutex.
//
// A peer that does not read makes the write buffer grow (GetQueuedSendBytes) and keeps a graceful close
// waiting; Abort ends such a channel without waiting.
//
// Faults: a failed send (refused, or completed with an error) reports 1007 and closes the channel; a refused
// send found inside Write is reported at the next Process, so that a listener may send or close from any
// callback. After the channel has closed or a send has failed, Write returns false.
#pragma once

#include "net/channel/AbstractSocketChannel.h"
#include "net/channel/ChannelImpl.h"
#include "net/channel/IOCPProcessorCore.h"
#include "net/channel/OverlappedContext.h"
#include "net/channel/SocketChannel.h"
#include "net/socket/AddressInfoList.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace nolva::net::channel
{

class IOCPSocketChannel final : public AbstractSocketChannel<ChannelImpl<SocketChannel>>,
                                public std::enable_shared_from_this<IOCPSocketChannel>
{
public:
    // Set once a send failed: nothing more is sent and writes are refused.
    static constexpr std::int32_t kSendFailed = 1 << 2;
    // Set once the close has been reported (or the channel ended without a connection).
    static constexpr std::int32_t kFinished = 1 << 3;
    // Set while a close waits for the write buffer to drain before it shuts the sending side.
    static constexpr std::int32_t kDisconnectPending = 1 << 4;
    // Set once Abort has queued the end of the channel.
    static constexpr std::int32_t kAbortPending = 1 << 5;

    // Made with std::make_shared only.
    explicit IOCPSocketChannel(std::weak_ptr<IOCPProcessorCore> core);
    ~IOCPSocketChannel() override;
    IOCPSocketChannel(const IOCPSocketChannel&) = delete;
    IOCPSocketChannel& operator=(const IOCPSocketChannel&) = delete;

    bool Write(const char* data, std::size_t length, bool reliable) override;
    void Flush() override;
    // A graceful close of a connected channel: once everything written has been sent, the sending side is
    // shut; reported through OnClose and OnDetach. Does nothing on a channel that is not connected or already
    // closing. Until then the channel holds itself, so a closed channel that nobody holds still delivers.
    void Close() override;
    // Ends a connected channel without sending what the write buffer still holds, even while a close waits
    // for it to drain: writes are refused at once, and at the next Process the socket is closed and the end
    // reported as a close (OnClose, OnDetach). Does nothing on a channel that is not connected or has ended.
    void Abort();

    // Queues the resolution of the configured host; the connect follows at the next Process calls.
    void StartConnect();
    // Takes over an accepted connection (already attached and counted) as a connected channel.
    void AdoptAccepted(std::unique_ptr<socket::Socket> socket, std::shared_ptr<SocketChannelConfig> config,
                       std::shared_ptr<ServerSocketChannel> server);
    // The listener's OnConnect for an accepted channel, then the first receive.
    void StartAccepted();
    // Ends the channel when its processor goes: a connecting channel fails with 1001, an open one closes.
    void Abandon();

private:
    std::int32_t StartRead();
    void HandleReadResult(std::int32_t result);

    void OnAddressResolved(std::uint16_t port, socket::AddressInfoList& list);
    // A connect that fails before any socket is made: the host did not resolve or the port is out of range.
    void OnResolveFailed(std::int32_t code);
    bool BeginConnect(IOCPProcessorCore& core, socket::Socket& socket, const sockaddr* address,
                      socklen_t length);
    void OnConnected(bool success);
    void OnReadCompleted(bool success, std::int32_t bytes, std::int32_t error);
    void OnWriteCompleted(bool success, std::int32_t bytes, std::int32_t error);
    void OnSendFailed();
    // Drops the sent bytes from the front of m_sendSegments; under the mutex.
    void ConsumeSendSegments(std::size_t sent);
    // Posts the disconnect (or queues the close when the port refuses it); under the mutex.
    void Disconnect(IOCPProcessorCore& core);
    void OnClosed(bool graceful);
    // Closes the socket (and the one being connected) and gives back its share of the attached count.
    void CloseSockets();

    void NotifyConnect();
    void NotifyError(std::int32_t code);
    void NotifyClose();

    std::weak_ptr<IOCPProcessorCore> m_core;
    std::shared_ptr<OverlappedContext> m_writeContext;
    // Also used for the connect.
    std::shared_ptr<OverlappedContext> m_readContext;
    std::shared_ptr<OverlappedContext> m_disconnectContext;
    std::mutex m_mutex;
    // The socket while its connect is pending; the channel's own socket from then on.
    std::unique_ptr<socket::Socket> m_connectingSocket;
    // Whether this channel's socket counts in the processor's attached count.
    bool m_counted = false;
    // The readable bytes of the write buffer as segments, taken once and sent from in order (at most 10 per
    // send), so that a long backlog is not cut into segments again for every send. The blocks stay in place
    // until the sent bytes are consumed, so the segments stay valid; bytes written later are taken when
    // these are used up.
    std::vector<buffer::BufferSegment> m_sendSegments;
    std::size_t m_sendFirst = 0;
    // Holds the channel while its close waits for the write buffer to drain.
    std::shared_ptr<IOCPSocketChannel> m_closeHold;
};

} // namespace nolva::net::channel
