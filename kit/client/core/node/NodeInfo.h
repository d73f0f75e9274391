// The description of a room server (a node) as the master server's directory holds it: its identity and
// where and how clients reach it. The node models of the node and match services derive from it.
#pragma once

#include "client/core/UID.h"
#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nolva::client::core::node
{

class NodeInfo : public net::object::Object
{
    NOLVA_OBJECT(NodeInfo)

public:
    NodeInfo() = default;

    // Null when the stream carried nil; node rooms name their node by this identity.
    std::shared_ptr<UID> m_uid;
    std::string m_host;
    std::int32_t m_port = 0;
    // "TCP", "UDP" or "MULTIPORT"; other text is kept as it came.
    std::string m_protocol;
    // Passed on unchanged; the client gives it no meaning.
    std::int32_t m_type = 0;
};

} // namespace nolva::client::core::node
