// A byte connection of a socket processor: read and write buffers, the listener that hears its events, and
// the send protocol of the message channel: BeginWrite marks, Write puts one whole frame (or nothing), and
// CancelWrite drops what was written since the mark.
#pragma once

#include "net/buffer/ListBuffer.h"
#include "net/channel/Channel.h"
#include "net/channel/SocketChannelConfig.h"
#include "net/socket/Socket.h"

#include <cstddef>
#include <memory>

namespace nolva::net::channel
{

class SocketChannelListener;
class ServerSocketChannel;

class SocketChannel : public Channel
{
public:
    virtual SocketChannelConfig* GetConfig() = 0;
    // Null while no socket is attached.
    virtual socket::Socket* GetSocket() = 0;
    virtual std::shared_ptr<SocketChannelListener> GetListener() = 0;
    virtual void SetListener(std::shared_ptr<SocketChannelListener> listener) = 0;
    // The server channel that accepted this channel; empty on channels this side opened.
    virtual const std::shared_ptr<ServerSocketChannel>& GetServerChannel() = 0;
    virtual buffer::ListBuffer* GetReadBuffer() = 0;
    virtual buffer::ListBuffer* GetWriteBuffer() = 0;
    // Starts sending what the write buffer holds.
    virtual void Flush() = 0;
    virtual bool BeginWrite() = 0;
    // True when the whole frame was taken; false leaves nothing of it behind.
    virtual bool Write(const char* data, std::size_t length, bool reliable) = 0;
    virtual bool CancelWrite() = 0;
};

} // namespace nolva::net::channel
