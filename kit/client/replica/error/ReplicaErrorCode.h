// The error codes 6000 to 6006 of the replica service: the room server's refusals of replica requests.
#pragma once

#include <cstdint>

namespace nolva::client::replica::error
{

enum ReplicaErrorCode : std::int32_t
{
    NotReplicaOwner = 6000,
    NotRoomMember = 6001,
    NotRoomOwner = 6002,
    WrongPropertyMapFormat = 6003,
    ReplicaNotSynchronized = 6004,
    ObserversCannotCreateReplicas = 6005,
    MaxObserversExceeded = 6006,
};

} // namespace nolva::client::replica::error
