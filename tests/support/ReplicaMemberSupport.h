// A room member of the replica end-to-end tests: its logged-in connection, with a match-room client and a
// replica client bound to it as a game binds them (the replica client follows the room client's rooms), and
// a record of what its channel receives.
#pragma once

#include "support/E2eSupport.h"

#include "client/match/CustomizableMatchRoomClient.h"
#include "client/replica/ReplicaClient.h"
#include "net/message/MessageChannelListener.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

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

// The display names of what a channel receives, in order.
class Arrivals : public net::message::MessageChannelListener
{
public:
    void OnConnect(const net::message::MessageChannelEvent&) override {}
    void OnMessage(const net::message::MessageChannelMessageEvent& event) override
    {
        names.push_back(event.message != nullptr ? event.message->GetMetaClass()->GetDisplayName() : "nil");
    }
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent&) override {}
    void OnError(const net::message::MessageChannelErrorEvent&) override {}
    void OnDetach() override {}

    // Those of the replica notifications, from the given index on.
    std::vector<std::string> ReplicaNotes(std::size_t from = 0) const
    {
        std::vector<std::string> notes;
        for (std::size_t i = from; i < names.size(); ++i)
        {
            if (names[i].starts_with("Replica") && names[i].ends_with("Notification"))
            {
                notes.push_back(names[i]);
            }
        }
        return notes;
    }

    std::size_t Count(const std::string& name) const
    {
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
    }

    std::vector<std::string> names;
};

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
