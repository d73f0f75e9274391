// What a listening channel tells its listener (the server message channel's adapter), and the event records.
#pragma once

#include <cstdint>
#include <memory>

namespace nolva::net::channel
{

class ServerSocketChannel;
class SocketChannel;
class SocketChannelListener;

struct ServerSocketChannelEvent
{
    const std::shared_ptr<ServerSocketChannel>& server;
};

struct ServerSocketChannelAcceptEvent
{
    const std::shared_ptr<ServerSocketChannel>& server;
    const std::shared_ptr<SocketChannel>& channel;
};

struct ServerSocketChannelErrorEvent
{
    const std::shared_ptr<ServerSocketChannel>& server;
    std::int32_t code;
};

class ServerSocketChannelListener
{
public:
    virtual ~ServerSocketChannelListener() = default;
    // The listener for a newly accepted channel (may be empty).
    virtual std::shared_ptr<SocketChannelListener> CreateChannelListener() = 0;
    virtual void OnListen(const ServerSocketChannelEvent& event) = 0;
    virtual void OnAccept(const ServerSocketChannelAcceptEvent& event) = 0;
    virtual void OnClose(const ServerSocketChannelEvent& event) = 0;
    virtual void OnError(const ServerSocketChannelErrorEvent& event) = 0;
    virtual void OnDetach() = 0;
};

} // namespace nolva::net::channel
