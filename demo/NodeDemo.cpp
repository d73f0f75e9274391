/*
 * Takes a host and a guest through matchmaking on room servers, all on one thread: a master
 * connection lists the nodes, a random pick gives the host its node, the host makes a room there,
 * and the guest joins a room found through the master. The stages run in a fixed order and the
 * first failure ends the run with 1. Requests are asynchronous, so a step starts one and then
 * pumps connector and server until a callback has set a flag. NodeDemo keeps connections and room
 * clients for the whole run, as later pumping still involves them.
 */
#include "demo/NodeDemo.h"

#include "demo/DemoSupport.h"

#include "client/core/error/ErrorFormatterList.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/SearchResponse.h"
#include "client/ingame/network/ServerConnection.h"
#include "client/ingame/network/node/RandomNodeSelectionStrategy.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/match/node/CustomizableMatchNodeClient.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/node/message/NodeRoomSearchResponse.h"
#include "client/room/message/RoomJoinResponse.h"
#include "net/message/ProcessorFactory.h"
#include "net/object/WrapperObjectImpl.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace nolva::demo
{

namespace
{

namespace core_message = client::core::message;
using client::match::node::model::CustomizableMatchServerNode;
using client::match::node::model::CustomizableMatchServerNodeRoom;

// Case matters, and any text other than "UDP" and "MULTIPORT" becomes TCP without an error, so an
// unknown protocol name shows up as a connection attempt over TCP.
std::int32_t ProtocolOf(const std::string& text)
{
    if (text == "UDP")
    {
        return net::message::kProtocolReliableUdp;
    }
    return text == "MULTIPORT" ? net::message::kProtocolMultiPort : net::message::kProtocolTcp;
}

std::string Describe(const client::core::UID* uid)
{
    std::ostringstream text;
    if (uid != nullptr)
    {
        text << *uid;
    }
    return text.str();
}

void PrintFailure(const char* step, std::int32_t code)
{
    std::printf("%-9s failed: %s (%d)\n", step, client::core::error::GetErrorCodeName(code), code);
}

// Clients of any protocol beside the server, all pumped on this thread.
class NodeDemo
{
public:
    // The server is shared, not borrowed: it stays alive at least until the destructor has closed
    // the connections.
    NodeDemo(std::shared_ptr<devserver::DevServer> server, std::string applicationId)
        : m_server(std::move(server)), m_applicationId(std::move(applicationId))
    {
    }

    ~NodeDemo()
    {
        // The connections close before the processors that run their channels go.
        for (const auto& connection : m_connections)
        {
            // All connections are closed first, then connector and server get twenty turns with
            // the connections still held, and the list is cleared last. The number of turns is
            // fixed, so the destructor does not wait for a condition.
            connection->Close();
        }
        for (int pass = 0; pass < 20; ++pass)
        {
            demo::TakeTurns(m_connector, *m_server);
        }
        m_connections.clear();
    }

    // Returns 0 when the guest has joined, else 1. Connections opened before a failure stay in
    // m_connections for the destructor to close.
    int Run()
    {
        const auto master = Connect("master", net::message::kProtocolTcp, m_server->GetMasterPort());
        if (master == nullptr)
        {
            return 1;
        }
        const auto nodes = std::make_shared<client::match::CustomizableMatchNodeClient>();
        // Node requests go over the master connection's channel, so that connection is needed
        // until FindRoom has returned.
        nodes->Initialize(master->GetChannel(), master->GetRequestDispatcher());
        if (!ListNodes(*nodes))
        {
            return 1;
        }
        // The host lets the random strategy pick its node, as the in-game client does before a create.
        const auto chosen = SelectNode(nodes);
        if (chosen == nullptr)
        {
            return 1;
        }
        // Protocol and port come from the node, but its m_host is not used: Connect takes no
        // address.
        const auto host =
            Connect("host", ProtocolOf(chosen->m_protocol), static_cast<std::uint16_t>(chosen->m_port));
        const auto hostRooms = host != nullptr ? RoomClientOf(*host) : nullptr;
        if (hostRooms == nullptr || !CreateRoom(*hostRooms))
        {
            return 1;
        }
        // The guest does not reuse chosen: its node comes from the master's search, so this stage
        // depends on the host's room having reached the master's directory.
        const auto found = FindRoom(*nodes);
        if (found.first == nullptr || found.second == nullptr)
        {
            return 1;
        }
        const auto guest = Connect("guest", ProtocolOf(found.first->m_protocol),
                                   static_cast<std::uint16_t>(found.first->m_port));
        const auto guestRooms = guest != nullptr ? RoomClientOf(*guest) : nullptr;
        // && binds tighter than ?:, so the result is 0 when the client exists and the join worked,
        // and 1 otherwise.
        return guestRooms != nullptr && JoinRoom(*guestRooms, found.second->m_roomId) ? 0 : 1;
    }

private:
    // False after ten seconds.
    bool PumpUntil(const std::function<bool()>& done)
    {
        return demo::PumpUntil(m_connector, *m_server, done);
    }

    // A connection that logs in as soon as its channel connects; null after a printed failure.
    std::shared_ptr<client::ingame::network::ServerConnection> Connect(const char* who, std::int32_t protocol,
                                                                       std::uint16_t port)
    {
        auto connection = std::make_shared<client::ingame::network::ServerConnection>();
        // done says that the attempt is over, ready that it worked. The wait watches the first and
        // the result depends on the second, so a failure that sets done ends the wait before the
        // ten seconds are up.
        const auto outcome =
            demo::StartLogin(m_connector, connection, protocol, port, m_applicationId,
                             [](const char* step, std::int32_t code) { PrintFailure(step, code); });
        // Stored before the wait, so the destructor also closes a connection whose login failed or
        // timed out.
        m_connections.push_back(connection);
        if (!PumpUntil([&] { return outcome->done; }) || !outcome->ready)
        {
            return nullptr;
        }
        std::printf("node      %-6s connected to 127.0.0.1:%u and logged in as %s\n", who, port,
                    Describe(connection->GetAuthClient()->GetUid().get()).c_str());
        return connection;
    }

    bool ListNodes(client::match::CustomizableMatchNodeClient& nodes)
    {
        std::printf("node      the master lists its room servers\n");
        bool done = false;
        bool listed = false;
        nodes.Search(
            nullptr, nullptr, 10, 0,
            [&](client::core::request::RequestResult<std::shared_ptr<core_message::SearchResponse>> result)
            {
                // An answer without any node counts as listed as well; the run then goes on to
                // SelectNode, which has to deal with it.
                done = listed = true;
                for (const auto& model : result.message->m_modelCollection.m_value)
                {
                    const auto* node = dynamic_cast<const CustomizableMatchServerNode*>(model.get());
                    if (node != nullptr)
                    {
                        std::printf("          %-9s %s:%d  uid %s\n", node->m_protocol.c_str(),
                                    node->m_host.c_str(), node->m_port, Describe(node->m_uid.get()).c_str());
                    }
                }
            },
            [&](client::core::request::FailureResult result)
            {
                done = true;
                PrintFailure("nodes", result.message->GetErrorCode());
            },
            {});
        // Both callbacks set done, but the success one alone sets listed, so a timeout and a
        // reported failure both give false.
        return PumpUntil([&] { return done; }) && listed;
    }

    std::shared_ptr<CustomizableMatchServerNode>
    SelectNode(const std::shared_ptr<client::match::CustomizableMatchNodeClient>& nodes)
    {
        const auto strategy = std::make_shared<client::ingame::network::node::RandomNodeSelectionStrategy>();
        bool done = false;
        std::shared_ptr<CustomizableMatchServerNode> chosen;
        // ListNodes passes nothing on: the strategy gets the client itself, not the nodes printed
        // before.
        strategy->SearchAndSelect(
            nodes,
            [&](std::shared_ptr<CustomizableMatchServerNode> node)
            {
                done = true;
                chosen = std::move(node);
            },
            [&](client::ingame::network::RequestFailedEventArgs args)
            {
                done = true;
                PrintFailure("select", args.m_errorCode);
            });
        // The null test covers two cases that end the wait normally: the failure callback, which
        // leaves chosen empty, and a success callback that delivers no node.
        if (!PumpUntil([&] { return done; }) || chosen == nullptr)
        {
            return nullptr;
        }
        std::printf("node      picked at random: %s on port %d\n", chosen->m_protocol.c_str(),
                    chosen->m_port);
        return chosen;
    }

    std::shared_ptr<client::match::CustomizableMatchRoomClient>
    RoomClientOf(client::ingame::network::ServerConnection& connection)
    {
        auto rooms = std::make_shared<client::match::CustomizableMatchRoomClient>();
        rooms->Initialize(connection.GetChannel(), connection.GetRequestDispatcher());
        // Kept in the member as well, so the client outlives the local pointer in Run and is still
        // there while the destructor pumps.
        m_roomClients.push_back(rooms);
        return rooms;
    }

    bool CreateRoom(client::match::CustomizableMatchRoomClient& rooms)
    {
        bool done = false;
        bool created = false;
        rooms.CreateRoom(
            {{"name", net::object::ToObject("harbour race")}, {"capacity", net::object::ToObject(4)}}, "host",
            [&](client::core::request::RequestResult<std::shared_ptr<core_message::CreateResponse>> result)
            {
                done = created = true;
                // The cast only serves the message: a model that is missing or of another type
                // prints -1 as the room number, and the creation still counts.
                const auto* room = dynamic_cast<const client::match::room::model::CustomizableMatchRoom*>(
                    result.message->m_model.get());
                std::printf("node      host made room %lld \"harbour race\" there\n",
                            room != nullptr ? room->m_primaryKey : -1LL);
            },
            [&](client::core::request::FailureResult result)
            {
                done = true;
                PrintFailure("create", result.message->GetErrorCode());
            },
            {});
        return PumpUntil([&] { return done; }) && created;
    }

    // The first joinable room of the master's directory, with its node.
    std::pair<std::shared_ptr<CustomizableMatchServerNode>, std::shared_ptr<CustomizableMatchServerNodeRoom>>
    FindRoom(client::match::CustomizableMatchNodeClient& nodes)
    {
        std::printf("node      the master searches joinable rooms on every node\n");
        bool done = false;
        std::pair<std::shared_ptr<CustomizableMatchServerNode>,
                  std::shared_ptr<CustomizableMatchServerNodeRoom>>
            found;
        nodes.SearchJoinableNodeRooms(
            10, 0,
            [&](client::core::request::RequestResult<
                std::shared_ptr<client::node::message::NodeRoomSearchResponse>>
                    result)
            {
                done = true;
                for (const auto& model : result.message->m_nodeRooms.m_value)
                {
                    auto room = std::dynamic_pointer_cast<CustomizableMatchServerNodeRoom>(model);
                    // found.second is the stop mark: after the first room with a matching node the
                    // remaining ones are skipped without being printed.
                    if (room == nullptr || found.second != nullptr)
                    {
                        continue;
                    }
                    // A room's node is the listed node of the same uid.
                    for (const auto& listed : result.message->m_nodes.m_value)
                    {
                        auto node = std::dynamic_pointer_cast<CustomizableMatchServerNode>(listed);
                        if (node != nullptr && node->m_uid != nullptr && room->m_nodeUid != nullptr &&
                            node->m_uid->Compare(*room->m_nodeUid) == 0)
                        {
                            // Set as a pair, so found has both parts or neither. A room whose node
                            // is not listed is printed with "?" and port 0, and the next room gets
                            // its turn.
                            found = {node, room};
                        }
                    }
                    std::printf("          room %lld \"%s\" %d/%d members on %s port %d\n", room->m_roomId,
                                room->m_name != nullptr ? room->m_name->m_value.c_str() : "",
                                room->m_memberCount, room->m_capacity,
                                found.first != nullptr ? found.first->m_protocol.c_str() : "?",
                                found.first != nullptr ? found.first->m_port : 0);
                }
            },
            [&](client::core::request::FailureResult result)
            {
                done = true;
                PrintFailure("rooms", result.message->GetErrorCode());
            },
            {});
        // This line also follows a printed failure, but not a timeout, as done is then still
        // false.
        if (PumpUntil([&] { return done; }) && found.second == nullptr)
        {
            std::printf("          no joinable room found\n");
        }
        return found;
    }

    bool JoinRoom(client::match::CustomizableMatchRoomClient& rooms, std::int64_t roomId)
    {
        bool done = false;
        bool joined = false;
        rooms.JoinRoom(
            roomId, "guest",
            [&](client::core::request::RequestResult<std::shared_ptr<client::room::message::RoomJoinResponse>>
                    result)
            {
                done = joined = true;
                // As in CreateRoom, the cast is for printing alone: without the expected model the
                // count shows 0, yet joined is already true.
                const auto* room = dynamic_cast<const client::match::room::model::CustomizableMatchRoom*>(
                    result.message->m_room.get());
                std::printf("node      guest joined room %lld: %d members now\n",
                            static_cast<long long>(roomId), room != nullptr ? room->m_memberCount : 0);
            },
            [&](client::core::request::FailureResult result)
            {
                done = true;
                PrintFailure("join", result.message->GetErrorCode());
            },
            {});
        return PumpUntil([&] { return done; }) && joined;
    }

    std::shared_ptr<devserver::DevServer> m_server;
    std::string m_applicationId;
    // Declared before the connections and room clients, so it is destroyed after them: members go
    // in reverse order of declaration.
    client::ingame::network::ServerConnector m_connector;
    // Released before the processors: their release closes the channels.
    std::vector<std::shared_ptr<client::ingame::network::ServerConnection>> m_connections;
    std::vector<std::shared_ptr<client::match::CustomizableMatchRoomClient>> m_roomClients;
};

} // namespace

int RunNodeDemo(const std::shared_ptr<devserver::DevServer>& server, const std::string& applicationId)
{
    // A local object, so its destructor closes the connections before this function returns; the
    // result of Run is already fixed by then.
    NodeDemo demo(server, applicationId);
    return demo.Run();
}

} // namespace nolva::demo
