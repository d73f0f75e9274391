// A room member of the replica end-to-end tests: its logged-in connection, with a match-room client and a
// replica client bound to it as a game binds them (the replica client follows the room client's rooms).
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

struct ReplicaMember
{
    ClientConnection* client = nullptr;
    std::shared_ptr<client::core::UID> uid;
    std::shared_ptr<client::match::CustomizableMatchRoomClient> rooms =
        std::make_shared<client::match::CustomizableMatchRoomClient>();
    std::shared_ptr<client::replica::DefaultReplicaClient> replicas =
        client::replica::DefaultReplicaClient::Make();

    void Bind(ClientConnection& connection, std::shared_ptr<client::core::UID> loggedIn)
    {
        client = &connection;
        uid = std::move(loggedIn);
        AttachRoomAndReplicaClients(connection, rooms, *replicas);
    }
};

} // namespace nolva::e2e::test
