// The client side of a room member in the replica tests: a match-room client and a replica client on one
// connection's channel, request dispatcher and notification dispatcher, the replica client following the
// room client's room.
#pragma once

#include "e2e/E2eSupport.h"

#include "client/match/CustomizableMatchRoomClient.h"
#include "client/replica/ReplicaClient.h"

#include <memory>

namespace nolva::e2e::test
{

inline void
AttachRoomAndReplicaClients(ClientConnection& client,
                            const std::shared_ptr<client::match::CustomizableMatchRoomClient>& rooms,
                            client::replica::DefaultReplicaClient& replicas)
{
    rooms->Initialize(client.channel, client.requests);
    rooms->SetNotificationDispatcher(client.messages);
    replicas.Initialize(client.channel, client.requests);
    replicas.SetNotificationDispatcher(client.messages);
    replicas.SetRoomClient(rooms);
}

} // namespace nolva::e2e::test
