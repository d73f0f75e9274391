// The root of the accepting channels.
#pragma once

#include "net/channel/Channel.h"

namespace nolva::net::channel
{

class ServerChannel : public Channel
{
};

} // namespace nolva::net::channel
