// A plain node description with the two free-form property maps of the customizable service. Registered
// so that a stream naming it can be read; the client itself does not use it.
#pragma once

#include "client/core/node/NodeInfo.h"
#include "client/core/util/PropertyMap.h"

namespace nolva::client::match::node::model
{

class CustomizableNodeInfo : public core::node::NodeInfo
{
    NOLVA_OBJECT(CustomizableNodeInfo)

public:
    core::util::PropertyMap m_properties;
    core::util::PropertyMap m_internalProperties;
};

} // namespace nolva::client::match::node::model
