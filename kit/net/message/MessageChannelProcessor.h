// What a client of the transport holds to open message channels and to drive them: every event of its
// channels comes from inside Process (or from Send itself), on the thread that calls it.
#pragma once

#include "net/message/MessageChannel.h"
#include "net/message/MessageChannelConfig.h"
#include "net/message/MessageChannelListener.h"
#include "net/message/ServerMessageChannel.h"
#include "net/message/ServerMessageChannelConfig.h"
#include "net/message/ServerMessageChannelListener.h"

#include <memory>

namespace nolva::net::message
{

class MessageChannelProcessor
{
public:
    virtual ~MessageChannelProcessor() = default;
    // A channel that is already connecting (its first attempt starts at the next Process), with the listener
    // as its only listener; it stays alive while it connects even if the caller drops it.
    virtual std::shared_ptr<MessageChannel>
    CreateChannel(const MessageChannelConfig& config,
                  const std::shared_ptr<MessageChannelListener>& listener) = 0;
    // A server channel that starts listening at the next Process; it lives until it is closed.
    virtual std::shared_ptr<ServerMessageChannel>
    CreateServerChannel(const ServerMessageChannelConfig& config,
                        const std::shared_ptr<ServerMessageChannelListener>& listener) = 0;
    // Lets the socket processor do all pending socket work once.
    virtual void Process() = 0;
};

} // namespace nolva::net::message
