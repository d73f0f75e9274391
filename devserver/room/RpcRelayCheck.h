// The devserver's check of remote procedure calls relayed in a room: the head of a relayed RpcMessage
// (instance id and procedure hash) read from the raw payload, and the permission kind of the procedure
// applied with the sender's login as the calling member, as the kit's validator does at the sender.
#pragma once

#include "client/core/UID.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>

namespace nolva::devserver
{

struct RpcHead
{
    std::int64_t instanceId = 0;
    std::int32_t procedureHash = 0;
};

enum class RpcRead
{
    kNotRpc,     // the payload is no RpcMessage: not for this check
    kRead,       // the head was read
    kUnreadable, // an RpcMessage whose fields cannot be found within the payload
};

// Reads the fields of an RpcMessage payload in wire order (arguments, instance id, hash), the arguments
// only delimited. The object header is taken in every form the receivers' decoder takes (fixext 1, 2, 4;
// ext 8, 16, 32), so that no form of a call passes as another object. Reads nothing past the payload.
RpcRead ReadRpcHead(std::span<const char> payload, RpcHead& head);

struct RpcRelayParties
{
    const client::core::UID& sender;
    // Null for a relay to all others.
    const client::core::UID* target = nullptr;
    // Null when unknown.
    const client::core::UID* roomOwner = nullptr;
    // The owner of the replica of that instance id in the sender's room, or null.
    std::function<const client::core::UID*(std::int64_t instanceId)> objectOwner;
};

// 0 when the relay may go; else the refusal: 8 for an unreadable RpcMessage, 6002 for a refused call of
// the kinds about the room owner (1, 2), 6000 for the others. Unlisted hashes are kind 0; an empty table
// lets everything pass unread.
std::int32_t CheckRpcRelay(const std::map<std::int32_t, std::int32_t>& kinds, std::span<const char> payload,
                           const RpcRelayParties& parties);

} // namespace nolva::devserver
