// The wire form of RoomRelayMessage: request id, then m_roomId, m_messageToRelay.
#pragma once

#include "client/room/serialization/RelayMessageSerializer.h"

namespace nolva::client::room::serialization
{

class RoomRelayMessageSerializer final : public RelayMessageSerializer
{
public:
    RoomRelayMessageSerializer() : RelayMessageSerializer({"m_roomId", "m_messageToRelay"}) {}
};

} // namespace nolva::client::room::serialization
