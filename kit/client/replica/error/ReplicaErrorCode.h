// The error codes 6000 to 6006 of the replica service: the room server's refusals of replica requests.
#pragma once

#include "client/core/error/ErrorTable.h"

#include <cstdint>

// Name, code, sentence: the enum below, the formatter's rows and the names "ReplicaErrorCode::name".
#define NOLVA_REPLICA_ERROR_CODES(X)                                                                         \
    X(NotReplicaOwner, 6000, "Not replica owner")                                                            \
    X(NotRoomMember, 6001, "Not room member")                                                                \
    X(NotRoomOwner, 6002, "Not room owner")                                                                  \
    X(WrongPropertyMapFormat, 6003, "Wrong property map format")                                             \
    X(ReplicaNotSynchronized, 6004, "Replica is not synchronized")                                           \
    X(ObserversCannotCreateReplicas, 6005, "Observers cannot create replicas")                               \
    X(MaxObserversExceeded, 6006, "The maximum number of observers defined in the configuration was exceeded")

namespace nolva::client::replica::error
{

enum ReplicaErrorCode : std::int32_t
{
    NOLVA_REPLICA_ERROR_CODES(NOLVA_ERROR_ENUMERATOR)
};

} // namespace nolva::client::replica::error
