// The node the in-game client selects and connects to: a match node with free-form properties. The
// string under "authUrl" is where the client authenticates for this node; it is carried unchanged.
#pragma once

#include "client/core/util/PropertyMap.h"
#include "client/match/node/model/MatchServerNode.h"

namespace nolva::client::match::node::model
{

class CustomizableMatchServerNode : public MatchServerNode
{
    NOLVA_OBJECT(CustomizableMatchServerNode)

public:
    core::util::PropertyMap m_properties;
    // Nothing in the client reads it.
    core::util::PropertyMap m_internalProperties;
};

} // namespace nolva::client::match::node::model
