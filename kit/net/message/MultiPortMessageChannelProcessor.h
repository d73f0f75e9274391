// The message-channel processor of the multi-port transport: the default processor over a multi-port socket
// processor, whose Process also runs the heartbeats.
#pragma once

#include "net/message/DefaultMessageChannelProcessor.h"

#include <memory>

namespace nolva::net::message
{

class MultiPortMessageChannelProcessor : public DefaultMessageChannelProcessor
{
public:
    // Over a multi-port socket processor with default settings.
    MultiPortMessageChannelProcessor();
    // Over the given socket processor, which it owns from now on (tests pass one on a manual clock).
    explicit MultiPortMessageChannelProcessor(std::unique_ptr<channel::SocketProcessor> socketProcessor);
};

} // namespace nolva::net::message
