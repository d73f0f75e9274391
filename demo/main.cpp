// The kit's demo: starts a development server in this process, then a client that connects to it as a
// game would, logs in, synchronises its clock, stores a few records and searches them; then a second
// player connects and the two meet in a room (create, join, a relay each way, leave); then the master lists
// the room servers and a room found there is joined; last, a replica made on one client is changed and
// deleted on the other. Each step prints.
#include "demo/ClientDemo.h"
#include "demo/DemoSupport.h"
#include "demo/NodeDemo.h"

#include "client/core/CRUDClient.h"
#include "client/core/RegisterCoreClasses.h"
#include "client/core/error/ErrorFormatterList.h"
#include "client/core/model/Model.h"
#include "client/core/model/manager/filter/Order.h"
#include "client/core/model/manager/filter/builder/ConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"
#include "client/core/time/SyncTimeClient.h"
#include "client/ingame/network/ServerConnection.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/match/RegisterMatchClasses.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "client/room/message/RoomJoinNotification.h"
#include "client/room/message/RoomLeaveNotification.h"
#include "client/room/message/RoomRelayNotification.h"
#include "demo/ReplicaDemo.h"
#include "devserver/DevServer.h"
#include "net/message/ProcessorFactory.h"
#include "net/object/WrapperObjectImpl.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace nolva;
namespace filter = client::core::model::manager::filter;
namespace message = client::core::message;
using client::core::request::FailureResult;
using client::core::request::RequestResult;

// A game's record: one player's best score on one track.
class HighScore final : public client::core::model::Model
{
    NOLVA_OBJECT(HighScore)

public:
    std::int64_t GetPrimaryKey() const override { return m_id; }
    void SetPrimaryKey(std::int64_t primaryKey) override { m_id = primaryKey; }

    long long m_id = 0;
    std::string m_player;
    std::string m_track;
    int m_score = 0;
};

void HighScore::Describe(net::object::ClassDescription<HighScore>& description)
{
    description.DisplayName("HighScore")
        .Base<client::core::model::Model>()
        .WireName("kestrune.nolva.demo.model.HighScore")
        .Property("m_id", &HighScore::m_id)
        .Property("m_player", &HighScore::m_player)
        .Property("m_track", &HighScore::m_track)
        .Property("m_score", &HighScore::m_score);
}

struct ProtocolChoice
{
    const char* flag;
    const char* name;
    std::int32_t protocol;
};

constexpr ProtocolChoice kProtocols[] = {
    {"tcp", "TCP", net::message::kProtocolTcp},
    {"rudp", "reliable UDP", net::message::kProtocolReliableUdp},
    {"multiport", "multi-port (TCP handshake, then reliable UDP)", net::message::kProtocolMultiPort},
};

// A fresh secret for this run only: the server is told it, the client proves it, nobody prints it.
std::string MakeApplicationId()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
    {
        return {};
    }
    std::string text;
    for (const unsigned char byte : bytes)
    {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    return text;
}

std::int64_t ElapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
        .count();
}

// Client and server share this thread, as a game and a local server would in one process.
class Demo
{
public:
    Demo(std::shared_ptr<devserver::DevServer> server, const ProtocolChoice& protocol)
        : m_server(std::move(server)), m_protocol(protocol)
    {
    }

    int Run(const std::string& applicationId)
    {
        m_connection = ConnectAndLogIn(applicationId);
        if (m_connection == nullptr)
        {
            return 1;
        }
        m_scores->Initialize(m_connection->GetChannel(), m_connection->GetRequestDispatcher());
        if (!SynchroniseClock() || !StoreScores() || !Search() || !MeetInARoom(applicationId))
        {
            return 1;
        }
        std::printf("close     done\n");
        return 0;
    }

private:
    // False after ten seconds.
    bool PumpUntil(const std::function<bool()>& done)
    {
        return demo::PumpUntil(m_connector, *m_server, done);
    }

    static void PrintFailure(const char* step, FailureResult& result)
    {
        const std::int32_t code = result.message->GetErrorCode();
        std::printf("%-9s failed: %s (%d)\n", step, client::core::error::GetErrorCodeName(code), code);
    }

    // The connection logs in as soon as its channel connects, and is ready once the login is answered;
    // null when it did not get there.
    std::shared_ptr<client::ingame::network::ServerConnection>
    ConnectAndLogIn(const std::string& applicationId)
    {
        const std::uint16_t port = m_server->GetRoomPort(m_protocol.protocol);
        std::printf("connect   %s to 127.0.0.1:%u\n", m_protocol.name, port);
        std::printf("login     on connect, with application-id credentials (a digest of the id and a fresh "
                    "client id; the id itself stays here)\n");
        auto connection = std::make_shared<client::ingame::network::ServerConnection>();
        const auto start = std::chrono::steady_clock::now();
        const auto outcome =
            demo::StartLogin(m_connector, connection, m_protocol.protocol, port, applicationId,
                             [](const char* step, std::int32_t code) {
                                 std::printf("%-9s failed: %s (%d)\n", step,
                                             client::core::error::GetErrorCodeName(code), code);
                             });
        const bool ready = PumpUntil([&] { return outcome->done; }) && outcome->ready;
        if (!ready)
        {
            return nullptr;
        }
        std::printf("          connected and logged in as %s in %lld ms\n", UidText(*connection).c_str(),
                    static_cast<long long>(ElapsedMs(start)));
        return connection;
    }

    static std::string UidText(client::ingame::network::ServerConnection& connection)
    {
        std::ostringstream uid;
        if (connection.GetAuthClient()->GetUid() != nullptr)
        {
            uid << *connection.GetAuthClient()->GetUid();
        }
        return uid.str();
    }

    bool SynchroniseClock()
    {
        m_sync = std::make_shared<client::core::time::SyncTimeClient>();
        m_sync->Initialize(m_connection->GetChannel(), m_connection->GetRequestDispatcher());
        std::printf("clock     asking the server for its time (it runs %lld ms ahead in this demo)\n",
                    static_cast<long long>(m_server->GetConfig().m_clockSkewMs));
        // The client asks once a period; a short one here so that the demo need not wait.
        m_sync->SetPeriod(50);
        const bool answered = PumpUntil(
            [this]
            {
                m_sync->Update();
                return m_sync->GetOffset() != 0;
            });
        if (!answered)
        {
            return false;
        }
        std::printf("          offset %d ms, round trip %d ms\n", m_sync->GetOffset(),
                    m_sync->GetRoundTripTime());
        return true;
    }

    bool StoreScores()
    {
        struct Score
        {
            const char* player;
            const char* track;
            int score;
        };
        const Score scores[] = {
            {"ada", "harbour", 1830}, {"bo", "harbour", 2410}, {"cy", "canyon", 990},
            {"dee", "harbour", 1205}, {"eli", "harbour", 760}, {"fay", "canyon", 2005},
        };
        std::printf("create    %zu high scores\n", std::size(scores));
        int answered = 0;
        bool failed = false;
        for (const Score& score : scores)
        {
            auto create = std::make_shared<message::CreateMessage>(HighScoreClass());
            create->m_properties["m_player"] = net::object::ToObject(std::string(score.player));
            create->m_properties["m_track"] = net::object::ToObject(std::string(score.track));
            create->m_properties["m_score"] = net::object::ToObject(score.score);
            m_scores->Create(
                create,
                [&](RequestResult<std::shared_ptr<message::CreateResponse>> result)
                {
                    ++answered;
                    const auto* stored = dynamic_cast<const HighScore*>(result.message->m_model.get());
                    if (stored != nullptr)
                    {
                        std::printf("          #%lld %-4s %-8s %5d\n", stored->m_id, stored->m_player.c_str(),
                                    stored->m_track.c_str(), stored->m_score);
                    }
                },
                [&](FailureResult result)
                {
                    ++answered;
                    failed = true;
                    PrintFailure("create", result);
                },
                {});
        }
        return PumpUntil([&] { return answered == static_cast<int>(std::size(scores)); }) && !failed;
    }

    bool Search()
    {
        using filter::builder::ConditionBuilder;
        const auto condition = ConditionBuilder::Create()
                                   ->Where("m_track")
                                   ->Equals(net::object::ToObject(std::string("harbour")))
                                   ->And()
                                   ->Where("m_score")
                                   ->GreaterThanEquals(net::object::ToObject(1000))
                                   ->Build();
        const auto order = std::make_shared<filter::Order>("m_score", filter::OrderType::Descending);
        std::printf("search    track = \"harbour\" and score >= 1000, best first, at most 2\n");
        bool done = false;
        bool succeeded = false;
        m_scores->Search(
            condition, order, 2, 0,
            [&](RequestResult<std::shared_ptr<message::SearchResponse>> result)
            {
                done = true;
                succeeded = true;
                int place = 1;
                for (const auto& found : result.message->m_modelCollection.m_value)
                {
                    const auto* score = dynamic_cast<const HighScore*>(found.get());
                    if (score != nullptr)
                    {
                        std::printf("          %d. %-4s %5d\n", place++, score->m_player.c_str(),
                                    score->m_score);
                    }
                }
            },
            [&](FailureResult result)
            {
                done = true;
                PrintFailure("search", result);
            },
            {});
        return PumpUntil([&] { return done; }) && succeeded;
    }

    // ---- two players meet in a room --------------------------------------------------------------------

    // One player's side of the room: its room client on its own connection, and what it heard.
    struct RoomPlayer
    {
        explicit RoomPlayer(const char* playerName) : name(playerName) {}

        const char* name;
        std::shared_ptr<client::ingame::network::ServerConnection> connection;
        std::shared_ptr<client::match::CustomizableMatchRoomClient> rooms;
        std::vector<std::string> heard;
    };

    bool MeetInARoom(const std::string& applicationId)
    {
        std::printf("\nplayers   %s (the connection above) and %s (a second connection) meet in a room\n",
                    m_host.name, m_guest.name);
        m_guestConnection = ConnectAndLogIn(applicationId);
        if (m_guestConnection == nullptr)
        {
            return false;
        }
        SetUpRoomPlayer(m_host, m_connection);
        SetUpRoomPlayer(m_guest, m_guestConnection);
        return CreateRoom() && JoinRoom() && RelayEachWay() && LeaveRoom();
    }

    void SetUpRoomPlayer(RoomPlayer& player,
                         std::shared_ptr<client::ingame::network::ServerConnection> connection)
    {
        player.connection = std::move(connection);
        player.rooms = std::make_shared<client::match::CustomizableMatchRoomClient>();
        player.rooms->Initialize(player.connection->GetChannel(), player.connection->GetRequestDispatcher());
        player.rooms->SetNotificationDispatcher(player.connection->GetParameterMessageDispatcher());
        RoomPlayer* p = &player;
        player.rooms->AddRoomJoinNotificationHandler(
            [this, p](auto args)
            { p->heard.push_back(MemberName(args.message->m_newlyJoinedMember) + " joined"); });
        player.rooms->AddRoomLeaveNotificationHandler(
            [this, p](auto args) { p->heard.push_back(MemberName(args.message->m_goneMember) + " left"); });
        player.rooms->AddRoomRelayNotificationHandler(
            [this, p](auto args)
            {
                p->heard.push_back("\"" + Text(args.message->m_messageToRelay) + "\" from " +
                                   PlayerName(args.message->m_fromUid));
            });
    }

    // Runs one room request to its answer: true when it succeeded, the answer in `answer` when asked for; a
    // failure is printed under the step's name.
    template <class Response>
    bool Ask(const char* step,
             const std::function<void(client::core::RequestClient::TypedCallback<Response>,
                                      client::core::request::FailureCallback)>& send,
             std::shared_ptr<Response>* answer = nullptr)
    {
        bool done = false;
        bool succeeded = false;
        send(
            [&](RequestResult<std::shared_ptr<Response>> result)
            {
                done = true;
                succeeded = true;
                if (answer != nullptr)
                {
                    *answer = result.message;
                }
            },
            [&, step](FailureResult result)
            {
                done = true;
                PrintFailure(step, result);
            });
        return PumpUntil([&] { return done; }) && succeeded;
    }

    bool CreateRoom()
    {
        std::printf("room      %s creates \"Harbour race\" for 4, with the free property track = harbour\n",
                    m_host.name);
        net::object::ObjectMap custom{{net::object::ToObject("track"), net::object::ToObject("harbour")}};
        const client::core::util::PropertyMap properties{
            {"name", net::object::ToObject("Harbour race")},
            {"capacity", net::object::ToObject(4)},
            {"properties", std::make_shared<net::object::ObjectMapObject>(std::move(custom))}};
        if (!Ask<message::CreateResponse>(
                "create", [&](auto onSuccess, auto onFailure)
                { m_host.rooms->CreateRoom(properties, m_host.name, onSuccess, onFailure, {}); }))
        {
            return false;
        }
        const auto room = RoomOf(m_host);
        std::printf("          room #%lld, owner %s, %d of %d members\n",
                    static_cast<long long>(room->m_primaryKey), PlayerName(room->m_ownerUid).c_str(),
                    room->m_memberCount, room->m_capacity);
        return true;
    }

    bool JoinRoom()
    {
        std::shared_ptr<message::SearchResponse> found;
        if (!Ask<message::SearchResponse>(
                "search",
                [&](auto onSuccess, auto onFailure)
                { m_guest.rooms->SearchJoinableRooms(10, 0, onSuccess, onFailure, {}); },
                &found))
        {
            return false;
        }
        const auto& rooms = found->m_modelCollection.m_value;
        std::printf("room      %s searches the joinable rooms: %zu found\n", m_guest.name, rooms.size());
        const auto* first = rooms.empty() ? nullptr : dynamic_cast<const Room*>(rooms.front().get());
        if (first == nullptr)
        {
            return false;
        }
        const std::int64_t roomId = first->m_primaryKey;
        std::printf("          %s joins #%lld\n", m_guest.name, static_cast<long long>(roomId));
        if (!Ask<client::room::message::RoomJoinResponse>(
                "join", [&](auto onSuccess, auto onFailure)
                { m_guest.rooms->JoinRoom(roomId, m_guest.name, onSuccess, onFailure, {}); }) ||
            !Heard(m_host, 1))
        {
            return false;
        }
        std::printf("          %s hears: %s\n", m_host.name, m_host.heard.back().c_str());
        for (const RoomPlayer* player : {&m_host, &m_guest})
        {
            std::printf("          %s sees %d of %d members: %s\n", player->name,
                        RoomOf(*player)->m_memberCount, RoomOf(*player)->m_capacity,
                        MemberNames(*player).c_str());
        }
        return true;
    }

    bool RelayEachWay()
    {
        const std::pair<RoomPlayer*, RoomPlayer*> ways[] = {{&m_host, &m_guest}, {&m_guest, &m_host}};
        for (const auto& [from, to] : ways)
        {
            const std::string text = std::string("hello from ") + from->name;
            std::printf("relay     %s sends \"%s\" to the others in the room\n", from->name, text.c_str());
            const std::size_t before = to->heard.size();
            RoomPlayer* sender = from;
            if (!Ask<client::room::message::RoomRelayResponse>("relay",
                                                               [&](auto onSuccess, auto onFailure) {
                                                                   sender->rooms->SendRoomRelay(
                                                                       true, net::object::ToObject(text),
                                                                       onSuccess, onFailure, {});
                                                               }) ||
                !Heard(*to, before + 1))
            {
                return false;
            }
            std::printf("          %s hears %s\n", to->name, to->heard.back().c_str());
        }
        return true;
    }

    bool LeaveRoom()
    {
        std::printf("leave     %s leaves the room\n", m_guest.name);
        const std::size_t before = m_host.heard.size();
        if (!Ask<client::room::message::RoomLeaveResponse>(
                "leave", [&](auto onSuccess, auto onFailure)
                { m_guest.rooms->LeaveRoom(onSuccess, onFailure, {}); }) ||
            !Heard(m_host, before + 1))
        {
            return false;
        }
        std::printf("          %s is in no room; %s hears: %s, and sees %d of %d members: %s\n", m_guest.name,
                    m_host.name, m_host.heard.back().c_str(), RoomOf(m_host)->m_memberCount,
                    RoomOf(m_host)->m_capacity, MemberNames(m_host).c_str());
        return m_guest.rooms->GetRoomData()->GetRoom() == nullptr;
    }

    using Room = client::match::room::model::CustomizableMatchRoom;
    using Member = client::match::room::model::CustomizableMatchRoomMember;

    // The player's current room; the steps call it only while the player is in one.
    static std::shared_ptr<Room> RoomOf(const RoomPlayer& player)
    {
        auto room = std::dynamic_pointer_cast<Room>(player.rooms->GetRoomData()->GetRoom());
        return room != nullptr ? room : std::make_shared<Room>();
    }
    // Until the player heard that many things, or ten seconds passed.
    bool Heard(const RoomPlayer& player, std::size_t count)
    {
        return PumpUntil([&] { return player.heard.size() >= count; });
    }
    static std::string Text(const std::shared_ptr<net::object::Object>& value)
    {
        const auto* text = dynamic_cast<const net::object::StringObject*>(value.get());
        return text != nullptr ? text->m_value : "(not a text)";
    }
    std::string PlayerName(const std::shared_ptr<client::core::UID>& uid) const
    {
        for (const RoomPlayer* player : {&m_host, &m_guest})
        {
            const auto& own = player->connection->GetAuthClient()->GetUid();
            if (uid != nullptr && own != nullptr && own->Compare(*uid) == 0)
            {
                return player->name;
            }
        }
        return "someone else";
    }
    std::string MemberName(const std::shared_ptr<client::room::model::RoomMember>& member) const
    {
        const auto* typed = dynamic_cast<const Member*>(member.get());
        return typed != nullptr ? typed->m_name : "someone";
    }
    static std::string MemberNames(const RoomPlayer& player)
    {
        std::string names;
        for (const auto& [uid, member] : player.rooms->GetRoomData()->GetMembers())
        {
            const auto* typed = dynamic_cast<const Member*>(member.get());
            names += (names.empty() ? "" : ", ") + (typed != nullptr ? typed->m_name : std::string("?"));
        }
        return names;
    }

    static const net::object::MetaClass* HighScoreClass()
    {
        return net::object::MetaClassT<HighScore>::GetInstance();
    }

    std::shared_ptr<devserver::DevServer> m_server;
    const ProtocolChoice& m_protocol;
    client::ingame::network::ServerConnector m_connector;
    // Released before the processor: its release closes the channel.
    std::shared_ptr<client::ingame::network::ServerConnection> m_connection;
    std::shared_ptr<client::core::CRUDClient> m_scores =
        std::make_shared<client::core::CRUDClient>(HighScoreClass());
    std::shared_ptr<client::core::time::SyncTimeClient> m_sync;
    std::shared_ptr<client::ingame::network::ServerConnection> m_guestConnection;
    // Released before the connections they use.
    RoomPlayer m_host{"ada"};
    RoomPlayer m_guest{"bo"};
};

void PrintUsage()
{
    std::printf(
        "usage: nolva-demo [--protocol tcp|rudp|multiport]\n"
        "Starts a development server in this process and a client that logs in, synchronises its "
        "clock,\nstores a few records and searches them; then a second player connects and the two meet "
        "in a room\n(create, join, a relay each way, leave). The default protocol is multiport.\n");
}

} // namespace

int main(int argc, char** argv)
{
    const ProtocolChoice* protocol = &kProtocols[2];
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0)
        {
            PrintUsage();
            return 0;
        }
        const ProtocolChoice* chosen = nullptr;
        if (std::strcmp(argv[i], "--protocol") == 0 && i + 1 < argc)
        {
            const char* wanted = argv[++i];
            for (const ProtocolChoice& choice : kProtocols)
            {
                chosen = std::strcmp(choice.flag, wanted) == 0 ? &choice : chosen;
            }
        }
        if (chosen == nullptr)
        {
            PrintUsage();
            return 2;
        }
        protocol = chosen;
    }

    client::core::RegisterCoreClasses();
    client::match::RegisterMatchClasses();
    net::object::MetaClassT<HighScore>::GetInstance();

    const std::string applicationId = MakeApplicationId();
    if (applicationId.empty())
    {
        std::printf("could not draw an application id\n");
        return 1;
    }
    devserver::DevServerConfig config;
    config.m_applicationIds = {applicationId};
    config.m_clockSkewMs = 250;
    const auto server = devserver::DevServer::Create(config);
    if (!server->Start())
    {
        std::printf("the development server could not listen\n");
        return 1;
    }
    std::printf("server    master TCP %u; rooms: TCP %u, reliable UDP %u, multi-port TCP %u + UDP %u\n",
                server->GetMasterPort(), server->GetRoomTcpPort(), server->GetRoomReliableUdpPort(),
                server->GetMultiPortTcpPort(), server->GetMultiPortUdpPort());

    int result = 0;
    {
        Demo demo(server, *protocol);
        result = demo.Run(applicationId);
    }
    result = result != 0 ? result : demo::RunNodeDemo(server, applicationId);
    result = result != 0 ? result : nolva::demo::RunReplicaDemo(server, protocol->protocol, applicationId);
    result = result != 0 ? result : nolva::demo::RunClientDemo(protocol->protocol, applicationId);
    server->Stop();
    return result;
}
