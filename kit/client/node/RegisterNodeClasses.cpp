#include "client/node/RegisterNodeClasses.h"

#include "client/core/RegisterCoreClasses.h"
#include "client/core/error/ErrorFormatterList.h"
#include "client/node/error/NodeErrorFormatter.h"
#include "client/node/message/NodeRoomSearchResponse.h"
#include "net/object/MetaClassT.h"

#include <memory>

namespace nolva::client::node
{

void RegisterNodeClasses()
{
    core::RegisterCoreClasses();
    static_cast<void>(net::object::MetaClassT<message::NodeRoomSearchResponse>::GetInstance());
    // Once per process, as the other areas' formatters are: the registration runs once per client made.
    core::error::RegisterErrorFormatterOnce(std::make_shared<error::NodeErrorFormatter>());
}

} // namespace nolva::client::node
