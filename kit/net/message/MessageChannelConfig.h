// Settings of a message channel: those of its socket channel and the limit on received frame bodies.
#pragma once

#include "net/channel/SocketChannelConfig.h"

#include <cstdint>

namespace nolva::net::message
{

class MessageChannelConfig : public channel::SocketChannelConfig
{
public:
    // The default largest body a received frame may announce (16 MiB).
    static constexpr std::uint32_t kDefaultMaxBodyLength = 16u * 1024u * 1024u;

    // Carried with the configuration; nothing reads it (the multi-port channel's TCP half sets it to 1).
    std::int32_t m_reserved3 = 3;
    // The largest body length a received frame may announce; a larger one closes the channel with a receive
    // error (1006) instead of buffering towards it.
    std::uint32_t m_maxBodyLength = kDefaultMaxBodyLength;
};

} // namespace nolva::net::message
