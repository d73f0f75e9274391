// What a socket channel tells its listener (the message channel's adapter), and the event records. Every
// record's fields are references valid for the duration of the call. OnDetach is the last call a listener
// gets from a channel.
#pragma once

#include "net/stream/FixedSizeMemoryStream.h"

#include <cstdint>
#include <memory>

namespace nolva::net::channel
{

class SocketChannel;

struct SocketChannelEvent
{
    const std::shared_ptr<SocketChannel>& channel;
};

struct SocketChannelErrorEvent
{
    const std::shared_ptr<SocketChannel>& channel;
    std::int32_t code;
};

// One whole received payload of a packet channel (reliable UDP) as the packet's unread bytes.
struct SocketChannelPacketEvent
{
    const std::shared_ptr<SocketChannel>& channel;
    const std::shared_ptr<stream::FixedSizeMemoryStream>& packet;
    bool reliable;
};

class SocketChannelListener
{
public:
    virtual ~SocketChannelListener() = default;
    virtual void OnConnect(const SocketChannelEvent& event) = 0;
    // New bytes are in the channel's read buffer.
    virtual void OnRead(const SocketChannelEvent& event) = 0;
    virtual void OnPacket(const SocketChannelPacketEvent& event) = 0;
    virtual void OnClose(const SocketChannelEvent& event) = 0;
    virtual void OnError(const SocketChannelErrorEvent& event) = 0;
    // The channel lets go of this listener and clears its references right after.
    virtual void OnDetach() = 0;
};

} // namespace nolva::net::channel
