// The message channel over one socket channel. Send encodes one object with the serialization manager into a
// pooled stream behind a 4-byte big-endian length and writes the frame in one Write. The Adapter, the socket
// channel's listener, cuts received bytes into frames, decodes each body and hands it to the listeners, and
// relays connect, close, error and detach; until a connection has been made it answers a failed connect
// with a new attempt, three attempts in all.
//
// The raw seam: SendEncoded frames bytes encoded elsewhere the same way, and a body hook may take a cut
// frame before the Adapter decodes it; both behave alike on every socket channel (stream or packet).
//
// Always lives in a shared pointer (made by a message-channel processor). Listener calls are never made
// under the send mutex, so a listener may Send or Close from any event, OnSend included.
#pragma once

#include "net/channel/SocketChannelListener.h"
#include "net/channel/SocketProcessor.h"
#include "net/message/AbstractMessageChannel.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace nolva::net::stream
{
class MemoryStream;
}

namespace nolva::net::frame
{
struct CutOutcome;
}

namespace nolva::net::message
{

class DefaultMessageChannel : public AbstractMessageChannel,
                              public std::enable_shared_from_this<DefaultMessageChannel>
{
public:
    class Adapter;

    // server: the accepting server channel, empty for client channels.
    DefaultMessageChannel(std::shared_ptr<MessageChannelConfig> config,
                          std::shared_ptr<ServerMessageChannel> server);
    // Closes the socket channel and takes the Adapter off it: no later event reaches this channel.
    ~DefaultMessageChannel() override;
    DefaultMessageChannel(const DefaultMessageChannel&) = delete;
    DefaultMessageChannel& operator=(const DefaultMessageChannel&) = delete;

    bool Send(const std::shared_ptr<object::Object>& message, bool reliable) override;
    bool Send(const std::shared_ptr<object::Object>& message) override { return Send(message, true); }
    bool SetBodyHook(BodyHook hook) override;
    bool SendEncoded(std::span<const char> body, bool reliable) override;

    const std::shared_ptr<Adapter>& GetAdapter() const { return m_adapter; }

private:
    struct FrameWrite
    {
        bool filled = false;
        bool written = false;
        std::uint32_t total = 0;
    };
    // Under the send mutex: fill(stream) puts one whole frame into a pooled stream (false: none), which
    // goes to the socket channel in one Write. `writeFailed` is the WARN when no write can begin.
    template <class Fill>
    FrameWrite WriteFrame(bool reliable, const char* writeFailed, Fill&& fill);

    std::shared_ptr<Adapter> m_adapter;
    std::mutex m_sendMutex;
    // Shared, so that a hook that replaces itself is not destroyed while it runs.
    std::shared_ptr<const BodyHook> m_bodyHook;
};

class DefaultMessageChannel::Adapter : public channel::SocketChannelListener,
                                       public std::enable_shared_from_this<DefaultMessageChannel::Adapter>
{
public:
    static constexpr std::int32_t kMaxAttempts = 3;

    Adapter() = default;

    // Binds the Adapter to its channel and holds the channel alive while it connects. `processor` makes the
    // retries (empty on accepted channels).
    void Wire(const std::weak_ptr<channel::SocketProcessor>& processor,
              const std::shared_ptr<DefaultMessageChannel>& channel);

    void OnConnect(const channel::SocketChannelEvent& event) override;
    void OnRead(const channel::SocketChannelEvent& event) override;
    void OnPacket(const channel::SocketChannelPacketEvent& event) override;
    void OnClose(const channel::SocketChannelEvent& event) override;
    void OnError(const channel::SocketChannelErrorEvent& event) override;
    void OnDetach() override;

    // Asks for a new attempt while no connection has been made; false when none is made.
    bool RetryConnect();

    std::int32_t GetAttempts() const { return m_attempts; }
    bool HasConnected() const { return m_connected; }
    bool IsHoldingChannel() const { return m_channelHold != nullptr; }
    // Frames cut so far, and bytes of a frame received in part that wait for the rest (0 when none): a
    // server that bounds how long a peer may keep a frame unfinished reads them. Read them on the thread
    // that runs the processor.
    std::uint64_t GetFramesCut() const { return m_framesCut; }
    std::size_t GetHeldFrameBytes() const { return m_heldFrameBytes; }
    // Whether the frame being delivered (or the last one) came reliably: always over a stream; over a
    // packet channel as its packet came (a plain datagram is not). Read it on the processor's thread, from
    // a listener or the body hook while the frame is delivered.
    bool IsLastFrameReliable() const { return m_lastFrameReliable; }

private:
    // Decodes one body and delivers it; a body that does not decode is skipped with a WARN.
    void Deliver(stream::MemoryStream& body, std::uint32_t length);
    void RejectFrame(const std::shared_ptr<channel::SocketChannel>& channel, std::uint32_t length,
                     std::uint32_t limit);
    // Cuts and delivers every whole frame of the source, by the one rule set of both paths.
    template <class Source>
    frame::CutOutcome Cut(Source& source);

    std::weak_ptr<channel::SocketProcessor> m_processor;
    std::weak_ptr<DefaultMessageChannel> m_channel;
    std::shared_ptr<DefaultMessageChannel> m_channelHold;
    std::int32_t m_attempts = 0;
    const std::int32_t m_maxAttempts = kMaxAttempts;
    bool m_connected = false;
    // A retry has replaced the socket channel whose OnDetach is still to come.
    bool m_retryPending = false;
    // An over-long frame was announced: every later byte of the stream is dropped.
    bool m_rejecting = false;
    std::uint64_t m_framesCut = 0;
    std::size_t m_heldFrameBytes = 0;
    bool m_lastFrameReliable = true;
};

} // namespace nolva::net::message
