// Settings of a server message channel: those of its server socket channel. The configuration of accepted
// channels (m_channelConfig) may be a MessageChannelConfig, whose body limit then applies to them.
#pragma once

#include "net/channel/ServerSocketChannelConfig.h"

namespace nolva::net::message
{

class ServerMessageChannelConfig : public channel::ServerSocketChannelConfig
{
};

} // namespace nolva::net::message
