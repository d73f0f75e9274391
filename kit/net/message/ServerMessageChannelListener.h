// What a server message channel tells its listeners, and the event records.
#pragma once

#include <cstdint>
#include <memory>

namespace nolva::net::message
{

class MessageChannel;
class MessageChannelListener;
class ServerMessageChannel;

struct ServerMessageChannelEvent
{
    const std::shared_ptr<ServerMessageChannel>& server;
};

struct ServerMessageChannelAcceptEvent
{
    const std::shared_ptr<ServerMessageChannel>& server;
    const std::shared_ptr<MessageChannel>& channel;
};

struct ServerMessageChannelErrorEvent
{
    const std::shared_ptr<ServerMessageChannel>& server;
    std::int32_t code;
};

class ServerMessageChannelListener
{
public:
    virtual ~ServerMessageChannelListener() = default;
    // A listener for a newly accepted channel, or an empty pointer.
    virtual std::shared_ptr<MessageChannelListener> CreateChannelListener() = 0;
    virtual void OnListen(const ServerMessageChannelEvent& event) = 0;
    // Before the accepted channel's own listeners hear OnConnect.
    virtual void OnAccept(const ServerMessageChannelAcceptEvent& event) = 0;
    virtual void OnClose(const ServerMessageChannelEvent& event) = 0;
    virtual void OnError(const ServerMessageChannelErrorEvent& event) = 0;
    virtual void OnDetach() = 0;
};

} // namespace nolva::net::message
