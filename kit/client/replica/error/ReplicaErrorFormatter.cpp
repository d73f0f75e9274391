#include "client/replica/error/ReplicaErrorFormatter.h"

#include "client/core/error/ErrorTable.h"

namespace nolva::client::replica::error
{
namespace
{

constexpr core::error::ErrorTable<7> kTable{
    6000,
    {
        {"ReplicaErrorCode::NotReplicaOwner", "Not replica owner"},
        {"ReplicaErrorCode::NotRoomMember", "Not room member"},
        {"ReplicaErrorCode::NotRoomOwner", "Not room owner"},
        {"ReplicaErrorCode::WrongPropertyMapFormat", "Wrong property map format"},
        {"ReplicaErrorCode::ReplicaNotSynchronized", "Replica is not synchronized"},
        {"ReplicaErrorCode::ObserversCannotCreateReplicas", "Observers cannot create replicas"},
        {"ReplicaErrorCode::MaxObserversExceeded",
         "The maximum number of observers defined in the configuration was exceeded"},
    }};

} // namespace

const char* ReplicaErrorFormatter::GetErrorCodeName(std::int32_t code) const { return kTable.GetName(code); }

std::string ReplicaErrorFormatter::GetErrorMessage(std::int32_t code) const
{
    return kTable.GetMessage(code);
}

} // namespace nolva::client::replica::error
