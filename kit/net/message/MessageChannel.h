// A connection that carries whole objects: each Send is one length-framed object, each received frame one
// OnMessage. Holders use it through this interface and listen through MessageChannelListener.
#pragma once

#include "net/channel/Channel.h"
#include "net/channel/SocketChannel.h"
#include "net/message/MessageChannelConfig.h"
#include "net/message/MessageChannelListener.h"
#include "net/object/Object.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace nolva::net::message
{

class ServerMessageChannel;

using MessageChannelListenerList = std::vector<std::shared_ptr<MessageChannelListener>>;

class MessageChannel : public channel::Channel
{
public:
    // The channel's own copy of the configuration it was made with.
    virtual MessageChannelConfig* GetConfig() = 0;
    // The socket channel in use now (it changes with a connect retry).
    virtual const std::shared_ptr<channel::SocketChannel>& GetSocketChannel() const = 0;
    // The server channel that accepted this channel; empty on channels this side opened.
    virtual const std::shared_ptr<ServerMessageChannel>& GetServerChannel() const = 0;
    // A copy of the listener list.
    virtual MessageChannelListenerList GetListeners() const = 0;
    // Appends (a listener added twice is called twice per event).
    virtual void AddListener(const std::shared_ptr<MessageChannelListener>& listener) = 0;
    // Removes every entry holding this listener.
    virtual void RemoveListener(const std::shared_ptr<MessageChannelListener>& listener) = 0;
    // Encodes the message (null: the nil object) as one frame and hands it to the socket channel; true only
    // when the socket channel took the whole frame. `reliable` matters only to packet transports.
    virtual bool Send(const std::shared_ptr<object::Object>& message, bool reliable) = 0;
    virtual bool Send(const std::shared_ptr<object::Object>& message) = 0;

    // The raw seam, for a server that forwards bodies it does not decode; clients do not use it.
    //
    // The hook sees each received frame body before it is decoded, on the thread that runs the processor,
    // and returns true when it took the body: the body is then neither decoded nor heard by any listener.
    // The bytes are valid for the call only. The hook may Send, SendEncoded, Close or replace itself.
    using BodyHook =
        std::function<bool(const std::shared_ptr<MessageChannel>& channel, std::span<const char> body)>;
    // Set it on the thread that runs the processor (OnConnect is the place: no frame comes before it); an
    // empty hook takes nothing. False, the hook not kept, on a channel without the raw seam.
    virtual bool SetBodyHook(BodyHook hook)
    {
        (void)hook;
        return false;
    }
    // Sends the bytes unchanged as the body of one frame: the caller vouches that they are one encoded
    // object. True only when the socket channel took the whole frame; false, nothing sent, for an empty or
    // too long body, and on a channel without the raw seam. No OnSend: listeners hear of objects only.
    virtual bool SendEncoded(std::span<const char> body, bool reliable)
    {
        (void)body;
        (void)reliable;
        return false;
    }
};

} // namespace nolva::net::message
