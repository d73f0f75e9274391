// The relay to every other member that the server may cull by the culling mode. Written by its own
// serializer, room id first.
#pragma once

#include "client/core/message/DefaultRequestMessage.h"

#include <cstdint>
#include <memory>

namespace nolva::client::room::message
{

class RoomRelayCulledMessage : public core::message::DefaultRequestMessage
{
    NOLVA_OBJECT(RoomRelayCulledMessage)

public:
    long long m_roomId = 0;
    // The server's meaning; passed through unchanged.
    std::int32_t m_cullingMode = 0;
    std::shared_ptr<net::object::Object> m_messageToRelay;
};

} // namespace nolva::client::room::message
