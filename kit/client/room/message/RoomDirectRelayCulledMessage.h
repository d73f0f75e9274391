// The relay to one member that the server may cull by the culling mode. Written by its own
// serializer, room id first.
#pragma once

#include "client/core/UID.h"
#include "client/core/message/DefaultRequestMessage.h"

#include <cstdint>
#include <memory>

namespace nolva::client::room::message
{

class RoomDirectRelayCulledMessage : public core::message::DefaultRequestMessage
{
    NOLVA_OBJECT(RoomDirectRelayCulledMessage)

public:
    std::shared_ptr<core::UID> m_to;
    long long m_roomId = 0;
    std::int32_t m_cullingMode = 0;
    std::shared_ptr<net::object::Object> m_messageToRelay;
};

} // namespace nolva::client::room::message
