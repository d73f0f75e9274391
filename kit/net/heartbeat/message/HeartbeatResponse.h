// The answer to a HeartbeatMessage: a message without properties whose arrival shows that the peer is
// alive.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

namespace nolva::net::heartbeat::message
{

class HeartbeatResponse : public object::Object
{
    NOLVA_OBJECT(HeartbeatResponse)

public:
    ~HeartbeatResponse() override;
};

} // namespace nolva::net::heartbeat::message
