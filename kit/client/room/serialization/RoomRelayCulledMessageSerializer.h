// The wire form of RoomRelayCulledMessage: request id, then m_roomId, m_cullingMode, m_messageToRelay.
#pragma once

#include "client/room/serialization/RelayMessageSerializer.h"

namespace nolva::client::room::serialization
{

class RoomRelayCulledMessageSerializer final : public RelayMessageSerializer
{
public:
    RoomRelayCulledMessageSerializer()
        : RelayMessageSerializer({"m_roomId", "m_cullingMode", "m_messageToRelay"})
    {
    }
};

} // namespace nolva::client::room::serialization
