/*
 * Runs the core registration, then asks for the metaclass of the replica model and of each replica
 * message, and last offers the service's error formatter to the global list.
 */
#include "client/replica/RegisterReplicaClasses.h"

#include "client/core/RegisterCoreClasses.h"
#include "client/core/error/ErrorFormatterList.h"
#include "client/replica/error/ReplicaErrorFormatter.h"
#include "client/replica/message/ReplicaChangeOwnerNotification.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateNotification.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaDeleteNotification.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/message/ReplicaSetNotification.h"
#include "client/replica/model/Replica.h"
#include "net/object/MetaClassT.h"

#include <memory>

namespace nolva::client::replica
{
namespace
{

// A comma fold: GetInstance runs once per listed class, from left to right, and the result is
// dropped because only the call itself is wanted.
template <class... Classes>
void Touch()
{
    (static_cast<void>(net::object::MetaClassT<Classes>::GetInstance()), ...);
}

} // namespace

void RegisterReplicaClasses()
{
    core::RegisterCoreClasses();
    namespace m = message;
    // Nothing here finds classes by itself, so a new replica message has to be added to this list
    // by hand.
    Touch<m::ReplicaChangeOwnerNotification, m::ReplicaCreateMessage, m::ReplicaCreateNotification,
          m::ReplicaCreateResponse, m::ReplicaDeleteNotification, m::ReplicaSetMessage,
          m::ReplicaSetNotification, model::Replica>();
    // Once per process, as the other areas' formatters are: the registration runs once per client made.
    core::error::RegisterErrorFormatterOnce(std::make_shared<error::ReplicaErrorFormatter>());
}

} // namespace nolva::client::replica
