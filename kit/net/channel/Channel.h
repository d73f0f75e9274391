// The root of every connection of the transport, client or server side: connected state, addresses, close
// and an untyped attachment that the channel never frees.
#pragma once

#include "net/socket/Address.h"

namespace nolva::net::channel
{

class Channel
{
public:
    virtual ~Channel() = default;
    virtual bool IsConnected() const = 0;
    virtual const socket::Address& GetLocalAddress() const = 0;
    virtual const socket::Address& GetRemoteAddress() const = 0;
    // Starts closing; the close itself is reported later through the channel's listener.
    virtual void Close() = 0;
    virtual void* GetAttachment() const = 0;
    virtual void SetAttachment(void* attachment) = 0;
};

} // namespace nolva::net::channel
