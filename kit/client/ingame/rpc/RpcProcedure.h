// A procedure of a network object that other members may call: its hash, its permission kind, and the
// call itself, which the engine side implements.
#pragma once

#include "net/object/PointerValueComparator.h"

#include <cstdint>

namespace nolva::client::ingame::rpc
{

// Game thread only.
class RpcProcedure
{
public:
    virtual ~RpcProcedure() = default;
    // Asks for an RpcContext after the received arguments.
    virtual bool WantsContext() const = 0;
    // The arguments as received (elements may be null); what a wrong count means is the procedure's affair.
    virtual void Call(const net::object::ObjectVector& arguments) = 0;

    // The SuperFastHash of the procedure's name in UTF-8.
    std::int32_t m_hash = 0;
    // An RpcPermission value.
    std::int32_t m_permission = 0;
};

} // namespace nolva::client::ingame::rpc
