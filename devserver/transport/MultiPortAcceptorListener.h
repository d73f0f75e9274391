// What the multi-port acceptor tells its owner about sessions: one that is complete (TCP and UDP paired),
// each message that arrives on its UDP half, and its end.
#pragma once

#include "net/object/Object.h"

#include <memory>

namespace nolva::devserver
{

class MultiPortSession;

class MultiPortAcceptorListener
{
public:
    virtual ~MultiPortAcceptorListener() = default;
    virtual void OnSessionOpen(const std::shared_ptr<MultiPortSession>& session) = 0;
    // message may be null (a body holding the nil object).
    virtual void OnSessionMessage(const std::shared_ptr<MultiPortSession>& session,
                                  const std::shared_ptr<net::object::Object>& message) = 0;
    // Once, for an opened session only.
    virtual void OnSessionClose(const std::shared_ptr<MultiPortSession>& session) = 0;
};

} // namespace nolva::devserver
