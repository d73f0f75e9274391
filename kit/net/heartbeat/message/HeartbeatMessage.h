// The keep-alive probe of the heartbeat: a message without properties that the peer answers with a
// HeartbeatResponse.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

namespace nolva::net::heartbeat::message
{

class HeartbeatMessage : public object::Object
{
    NOLVA_OBJECT(HeartbeatMessage)

public:
    ~HeartbeatMessage() override;
};

} // namespace nolva::net::heartbeat::message
