// The node client the in-game client's master-server connection owns: the match node client bound to the
// customizable node and node-room classes. Made with no arguments, as a shared object.
#pragma once

#include "client/match/node/MatchNodeClient.h"
#include "client/match/node/model/CustomizableMatchServerNode.h"
#include "client/match/node/model/CustomizableMatchServerNodeRoom.h"

namespace nolva::client::match
{

class CustomizableMatchNodeClient : public MatchNodeClient
{
public:
    CustomizableMatchNodeClient()
        : MatchNodeClient(
              net::object::MetaClassT<match::node::model::CustomizableMatchServerNode>::GetInstance(),
              net::object::MetaClassT<match::node::model::CustomizableMatchServerNodeRoom>::GetInstance())
    {
    }
};

} // namespace nolva::client::match
