// Routes the messages of one connection that answer no request (notifications above all) to the one
// handler registered for their class.
#pragma once

#include "net/message/MessageChannel.h"
#include "net/object/MetaClass.h"
#include "net/object/Object.h"

#include <functional>
#include <memory>

namespace nolva::client::core::message
{

// Called with the channel the message came in on and the message; each gets its own shared pointer.
using MessageHandler =
    std::function<void(std::shared_ptr<net::message::MessageChannel>, std::shared_ptr<net::object::Object>)>;

class MessageDispatcher
{
public:
    virtual ~MessageDispatcher() = default;
    // Registers the handler for the class alone; a later registration replaces an earlier one.
    virtual void AddMessageHandler(const net::object::MetaClass* messageClass,
                                   const MessageHandler& handler) = 0;
    virtual void RemoveMessageHandler(const net::object::MetaClass* messageClass) = 0;
    // A copy of the handler registered for the class alone; an empty function when there is none.
    virtual MessageHandler GetMessageHandler(const net::object::MetaClass* messageClass) const = 0;
    // True when a handler was found and called.
    virtual bool Dispatch(const std::shared_ptr<net::message::MessageChannel>& channel,
                          const std::shared_ptr<net::object::Object>& message) = 0;
};

} // namespace nolva::client::core::message
