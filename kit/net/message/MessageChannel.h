// A connection that carries whole objects: each Send is one length-framed object, each received frame one
// OnMessage. Holders use it through this interface and listen through MessageChannelListener.
#pragma once

#include "net/channel/Channel.h"
#include "net/channel/SocketChannel.h"
#include "net/message/MessageChannelConfig.h"
#include "net/message/MessageChannelListener.h"
#include "net/object/Object.h"

#include <memory>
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
};

} // namespace nolva::net::message
