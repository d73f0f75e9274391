// The wire form of RoomDirectRelayMessage: request id, then m_roomId, m_to, m_messageToRelay.
#pragma once

#include "client/room/serialization/RelayMessageSerializer.h"

namespace nolva::client::room::serialization
{

class RoomDirectRelayMessageSerializer final : public RelayMessageSerializer
{
public:
    RoomDirectRelayMessageSerializer() : RelayMessageSerializer({"m_roomId", "m_to", "m_messageToRelay"}) {}
};

} // namespace nolva::client::room::serialization
