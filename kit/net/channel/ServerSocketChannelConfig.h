// Settings of a listening channel: where to listen and the shared configuration of every accepted channel.
#pragma once

#include "net/channel/SocketChannelConfig.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nolva::net::channel
{

class ServerSocketChannelConfig
{
public:
    virtual ~ServerSocketChannelConfig() = default;

    // Address to listen on; empty listens on every local address.
    std::string m_host;
    // Port to listen on; 0 lets the system choose (read it back from the channel's local address).
    std::int32_t m_port = 0;
    // Configuration of every accepted channel (shared by them, not copied).
    std::shared_ptr<SocketChannelConfig> m_channelConfig;
};

} // namespace nolva::net::channel
