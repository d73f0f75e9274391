// Settings of a message channel: those of its socket channel (the limit on received frame bodies among
// them).
#pragma once

#include "net/channel/SocketChannelConfig.h"

#include <cstdint>

namespace nolva::net::message
{

class MessageChannelConfig : public channel::SocketChannelConfig
{
public:
    // Carried with the configuration; nothing reads it (the multi-port channel's TCP half sets it to 1).
    std::int32_t m_reserved3 = 3;
};

} // namespace nolva::net::message
