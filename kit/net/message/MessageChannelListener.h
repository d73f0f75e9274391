// What a message channel tells its listeners, and the event records. Each record's fields are references
// valid for the duration of the call. Listeners are called in the order they were added, over a snapshot
// of the list; OnDetach is the last call a listener gets from a channel.
#pragma once

#include "net/object/Object.h"

#include <cstdint>
#include <memory>

namespace nolva::net::message
{

class MessageChannel;

struct MessageChannelEvent
{
    const std::shared_ptr<MessageChannel>& channel;
};

struct MessageChannelMessageEvent
{
    const std::shared_ptr<MessageChannel>& channel;
    // May be null (a body holding the nil object).
    const std::shared_ptr<object::Object>& message;
    // OnMessage: the body length; OnSend: the whole frame, body plus 4.
    std::uint32_t length;
};

struct MessageChannelErrorEvent
{
    const std::shared_ptr<MessageChannel>& channel;
    // A code of the socket layer (1000 not resolved, 1001 connect failed, 1006 receive failed, ...).
    std::int32_t code;
};

class MessageChannelListener
{
public:
    virtual ~MessageChannelListener() = default;
    // Once per established connection; a Send from here goes over that connection.
    virtual void OnConnect(const MessageChannelEvent& event) = 0;
    // Once per decoded frame, in arrival order.
    virtual void OnMessage(const MessageChannelMessageEvent& event) = 0;
    // From inside Send, once the frame has been handed to the socket channel.
    virtual void OnSend(const MessageChannelMessageEvent& event) = 0;
    virtual void OnClose(const MessageChannelEvent& event) = 0;
    virtual void OnError(const MessageChannelErrorEvent& event) = 0;
    virtual void OnDetach() = 0;
};

} // namespace nolva::net::message
