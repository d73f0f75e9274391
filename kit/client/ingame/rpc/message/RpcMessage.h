// A remote procedure call as it travels inside the room server's relay messages: the network object's
// instance id, the procedure hash and the arguments.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"

#include <cstdint>

namespace nolva::client::ingame::rpc::message
{

class RpcMessage : public net::object::Object
{
    NOLVA_OBJECT(RpcMessage)

public:
    long long m_instanceId = 0;
    std::int32_t m_procedureHash = 0;
    // The built-in object vector; decoded elements may be null (nil).
    net::object::ObjectVectorObject m_arguments;
};

} // namespace nolva::client::ingame::rpc::message
