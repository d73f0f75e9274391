// Makes the login step for a room server (node) that the master server named, so that a connect to a
// node found there needs no context from its caller.
#pragma once

#include "client/ingame/auth/AuthContext.h"
#include "client/match/node/model/CustomizableMatchServerNode.h"

#include <memory>

namespace nolva::client::ingame::network::node
{

// Held by shared pointers (the client and each master-server connection). Game thread only.
class NodeAuthContextFactory
{
public:
    virtual ~NodeAuthContextFactory() = default;

    // A new context for the node, or null when none can be made for it.
    virtual std::shared_ptr<auth::AuthContext>
    Create(const std::shared_ptr<match::node::model::CustomizableMatchServerNode>& node) = 0;
};

} // namespace nolva::client::ingame::network::node
