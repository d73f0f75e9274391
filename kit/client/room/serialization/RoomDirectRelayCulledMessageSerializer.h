// The wire form of RoomDirectRelayCulledMessage: request id, then m_roomId, m_to, m_cullingMode,
// m_messageToRelay.
#pragma once

#include "client/room/serialization/RelayMessageSerializer.h"

namespace nolva::client::room::serialization
{

class RoomDirectRelayCulledMessageSerializer final : public RelayMessageSerializer
{
public:
    RoomDirectRelayCulledMessageSerializer()
        : RelayMessageSerializer({"m_roomId", "m_to", "m_cullingMode", "m_messageToRelay"})
    {
    }
};

} // namespace nolva::client::room::serialization
