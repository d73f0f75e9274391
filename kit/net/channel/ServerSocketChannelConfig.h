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

    // Why a listening channel cannot be made with these settings (those of its accepted channels), or empty
    // when it can; refused like a channel's (SocketChannelConfig::Validate). The listen judges the port.
    std::string Validate() const
    {
        const std::string accepted = m_channelConfig != nullptr ? m_channelConfig->Validate() : std::string();
        return accepted.empty() ? accepted : "accepted channels: " + accepted;
    }

    // Address to listen on; empty listens on every local address.
    std::string m_host;
    // Port to listen on; 0 lets the system choose (read it back from the channel's local address).
    std::int32_t m_port = 0;
    // Configuration of every accepted channel (shared by them, not copied).
    std::shared_ptr<SocketChannelConfig> m_channelConfig;
};

} // namespace nolva::net::channel
