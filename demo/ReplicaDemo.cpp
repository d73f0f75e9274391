/*
 * Plays one replica's life between two members in a single room, each with its own connection to
 * the devserver. Run logs both in, then makes the room, the replica, the hand-over and the final
 * change and delete, stopping at the first step that fails. A step sends a request whose callbacks
 * set local flags, then pumps the connector and the server until the answer shows. The room and
 * replica ids found in early steps are kept in the object for the later ones, so the steps work
 * only in that order.
 */
#include "demo/ReplicaDemo.h"

#include "demo/DemoSupport.h"

#include "client/core/error/ErrorFormatterList.h"
#include "client/core/message/DeleteMessage.h"
#include "client/core/message/DeleteResponse.h"
#include "client/core/message/SetResponse.h"
#include "client/ingame/network/ServerConnection.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/replica/RegisterReplicaClasses.h"
#include "client/replica/ReplicaClient.h"
#include "client/replica/message/ReplicaChangeOwnerNotification.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateNotification.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaDeleteNotification.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/message/ReplicaSetNotification.h"
#include "client/room/message/RoomJoinResponse.h"
#include "client/room/message/RoomLeaveResponse.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace nolva::demo
{
namespace
{

namespace replica_message = client::replica::message;
using client::core::request::FailureResult;
using client::core::request::RequestResult;
using client::replica::model::Replica;

// Key 0 bit 2: the replica passes to another member when its owner leaves.
constexpr std::int32_t kPassOnLeave = 2;
// The property key the colour is stored under. Create, set and Colour must agree on it, and it
// must differ from key 0, which carries the pass-on setting.
constexpr int kColourKey = 100;

// The model class handed to the create, set and delete messages, so that all three name the same
// kind of object.
const net::object::MetaClass* ReplicaClass() { return net::object::MetaClassT<Replica>::GetInstance(); }

// Turns a replica into printable text whatever state it is in. A null replica gives "(none)". A
// missing colour key and a value that is not a string both give "(no colour)", because the cast
// yields null for either.
std::string Colour(const std::shared_ptr<Replica>& replica)
{
    if (replica == nullptr)
    {
        return "(none)";
    }
    const auto found = replica->m_properties.find(kColourKey);
    const auto* text = found != replica->m_properties.end()
                           ? dynamic_cast<const net::object::StringObject*>(found->second.get())
                           : nullptr;
    return text != nullptr ? text->m_value : "(no colour)";
}

// One member: its connection, logged in on connect, and its room and replica clients.
struct Member
{
    // Only the name is given here. The room and replica clients exist from construction, while the
    // connection stays null until Connect makes it.
    explicit Member(const char* memberName) : name(memberName) {}

    const char* name;
    std::shared_ptr<client::ingame::network::ServerConnection> connection;
    std::shared_ptr<client::match::CustomizableMatchRoomClient> rooms =
        std::make_shared<client::match::CustomizableMatchRoomClient>();
    std::shared_ptr<client::replica::DefaultReplicaClient> replicas =
        client::replica::DefaultReplicaClient::Make();
};

class ReplicaDemo
{
public:
    // Keeps the server alive through a shared pointer for as long as the demo runs. Nothing
    // connects until Run.
    ReplicaDemo(std::shared_ptr<devserver::DevServer> server, std::int32_t protocol)
        : m_server(std::move(server)), m_protocol(protocol)
    {
    }
    // Releases both members before the turns below, while the connector and the server still exist
    // to work through what the closing leaves behind. Resetting a connection that was never made
    // does nothing, so this also holds after a failed Connect.
    ~ReplicaDemo()
    {
        // The clients first, then their connections, then the processor their channels live on.
        for (Member* member : {&m_owner, &m_other})
        {
            member->replicas.reset();
            member->rooms.reset();
            member->connection.reset();
        }
        // A fixed number of turns rather than a wait on a condition, since no request is left
        // whose answer could end it.
        for (int pass = 0; pass < 20; ++pass)
        {
            demo::TakeTurns(m_connector, *m_server);
        }
    }

    // The handlers are added after both logins and before the room exists, so bob's client has
    // them in place before the first replica is made. The chain of && stops at the first false
    // step, and each step relies on the ids and the ownership left by the one before.
    bool Run(const std::string& applicationId)
    {
        if (!Connect(m_owner, applicationId) || !Connect(m_other, applicationId))
        {
            return false;
        }
        m_other.replicas->AddReplicaCreateNotificationHandler(
            [this](auto args)
            {
                std::printf("          %s hears: replica #%lld made, colour %s\n", m_other.name,
                            args.message->m_replica->m_primaryKey, Colour(args.message->m_replica).c_str());
            });
        m_other.replicas->AddReplicaChangeOwnerNotificationHandler(
            [this](auto args)
            {
                std::printf("          %s hears: replica #%lld is its own now\n", m_other.name,
                            args.message->m_replicaId);
            });
        return MakeRoom() && MakeReplica() && HandOver() && ChangeAndDelete();
    }

private:
    // False after ten seconds.
    bool PumpUntil(const std::function<bool()>& done)
    {
        return demo::PumpUntil(m_connector, *m_server, done);
    }
    // Waits for the one answer of a request; false, with the code printed, when it failed.
    bool Await(const char* step, bool& done, std::int32_t& code)
    {
        if (!PumpUntil([&] { return done; }))
        {
            return false;
        }
        if (code != 0)
        {
            std::printf("%-9s failed: %s (%d)\n", step, client::core::error::GetErrorCodeName(code), code);
            return false;
        }
        return true;
    }
    // Makes the success callback for requests whose answer content is not needed: it drops the
    // result and only marks the request as done.
    template <class T>
    static client::core::RequestClient::TypedCallback<T> Answered(bool& done)
    {
        return [&done](RequestResult<std::shared_ptr<T>>) { done = true; };
    }
    // Makes the failure callback. It sets done as well as the code, so a refusal ends the wait at
    // once instead of running into the timeout.
    static client::core::request::FailureCallback Refused(bool& done, std::int32_t& code)
    {
        return [&done, &code](FailureResult result)
        {
            done = true;
            code = result.message->GetErrorCode();
        };
    }

    // Logs one member in on the room port of the chosen protocol, then wires its clients to the
    // new connection.
    bool Connect(Member& member, const std::string& applicationId)
    {
        member.connection = std::make_shared<client::ingame::network::ServerConnection>();
        const auto outcome = demo::StartLogin(m_connector, member.connection, m_protocol,
                                              m_server->GetRoomPort(m_protocol), applicationId);
        // The outcome can be done without being ready, which is a login that ended in failure.
        // Both that and a timeout take this branch.
        if (!PumpUntil([&] { return outcome->done; }) || !outcome->ready)
        {
            std::printf("replica   %s could not connect and log in\n", member.name);
            return false;
        }
        // Both clients share the connection's channel, request dispatcher and notification
        // dispatcher. This waits until the login is ready, and the replica client is tied to the
        // room client last, once both are initialised.
        const auto& channel = member.connection->GetChannel();
        const auto& requests = member.connection->GetRequestDispatcher();
        member.rooms->Initialize(channel, requests);
        member.rooms->SetNotificationDispatcher(member.connection->GetParameterMessageDispatcher());
        member.replicas->Initialize(channel, requests);
        member.replicas->SetNotificationDispatcher(member.connection->GetParameterMessageDispatcher());
        member.replicas->SetRoomClient(member.rooms);
        return true;
    }

    // Ann creates the room and bob joins it by id. The id is read from ann's room data, so it is
    // taken only after her create was answered.
    bool MakeRoom()
    {
        bool done = false;
        std::int32_t code = 0;
        m_owner.rooms->CreateRoom(client::core::util::PropertyMap{}, m_owner.name,
                                  Answered<client::core::message::CreateResponse>(done), Refused(done, code),
                                  nullptr);
        if (!Await("room", done, code))
        {
            return false;
        }
        m_roomId = m_owner.rooms->GetRoomData()->GetRoom()->GetPrimaryKey();
        // Without this reset the next Await would return at once on the first answer. The code
        // needs no reset, as it is still 0 after a successful Await.
        done = false;
        m_other.rooms->JoinRoom(m_roomId, m_other.name,
                                Answered<client::room::message::RoomJoinResponse>(done), Refused(done, code),
                                nullptr);
        if (!Await("join", done, code))
        {
            return false;
        }
        std::printf("replica   %s made room %lld and %s joined it\n", m_owner.name,
                    static_cast<long long>(m_roomId), m_other.name);
        return true;
    }

    // Ann creates the replica in the shared room. The step ends only when bob's client holds it
    // too, because HandOver looks for it in bob's data after ann has left.
    bool MakeReplica()
    {
        auto create = std::make_shared<replica_message::ReplicaCreateMessage>(ReplicaClass());
        create->m_roomId = m_roomId;
        create->m_objectType = 1;
        // Key 0 carries the pass-on setting that HandOver depends on, and key 100 the starting
        // colour "red".
        create->m_properties = {{0, std::make_shared<net::object::Int32Number>(kPassOnLeave)},
                                {kColourKey, std::make_shared<net::object::StringObject>("red")}};
        bool done = false;
        std::int32_t code = 0;
        m_owner.replicas->CreateReplica(
            create,
            [&](RequestResult<std::shared_ptr<replica_message::ReplicaCreateResponse>> result)
            {
                done = true;
                // The response carries a general model, so it is cast to a replica. If the cast
                // fails the id becomes 0.
                const auto replica = std::dynamic_pointer_cast<Replica>(result.message->m_model);
                m_replicaId = replica != nullptr ? replica->m_primaryKey : 0;
            },
            Refused(done, code), nullptr);
        std::printf("create    %s makes a red replica that passes on when its owner leaves\n", m_owner.name);
        // The order matters: m_replicaId is set by the answer, so the search in bob's data may
        // start only after Await has succeeded.
        return Await("create", done, code) &&
               PumpUntil([&] { return m_other.replicas->GetReplicaData()->Find(m_replicaId) != nullptr; });
    }

    // Ann leaves, and the step then waits for the effect on bob's side. The answer to her leave
    // request does not show that ownership has moved, so bob's copy is polled until its owner uid
    // equals his own.
    bool HandOver()
    {
        bool done = false;
        std::int32_t code = 0;
        std::printf("leave     %s leaves the room\n", m_owner.name);
        m_owner.rooms->LeaveRoom(Answered<client::room::message::RoomLeaveResponse>(done),
                                 Refused(done, code), nullptr);
        if (!Await("leave", done, code))
        {
            return false;
        }
        return PumpUntil(
            [&]
            {
                // Looked up afresh on each poll, as the entry may change between turns. The null
                // checks come before Compare, which needs both uids.
                const auto replica = m_other.replicas->GetReplicaData()->Find(m_replicaId);
                const auto& uid = m_other.connection->GetAuthClient()->GetUid();
                return replica != nullptr && replica->m_ownerUid != nullptr && uid != nullptr &&
                       replica->m_ownerUid->Compare(*uid) == 0;
            });
    }

    // Bob changes and then deletes the replica, which he may rely on owning once HandOver has
    // returned true.
    bool ChangeAndDelete()
    {
        auto set = std::make_shared<replica_message::ReplicaSetMessage>(ReplicaClass());
        set->m_primaryKey = m_replicaId;
        // Only the colour is sent, so the message names one key, 100, with the new value "blue".
        set->m_properties = {{kColourKey, std::make_shared<net::object::StringObject>("blue")}};
        bool done = false;
        std::int32_t code = 0;
        m_other.replicas->SetReplica(set, Answered<client::core::message::SetResponse>(done),
                                     Refused(done, code), nullptr);
        if (!Await("set", done, code))
        {
            return false;
        }
        // The colour is read back from bob's local data, not from the response, so the line shows
        // what his client holds after the set.
        std::printf("set       %s paints it: colour %s\n", m_other.name,
                    Colour(m_other.replicas->GetReplicaData()->Find(m_replicaId)).c_str());
        auto remove = std::make_shared<client::core::message::DeleteMessage>(ReplicaClass());
        remove->m_primaryKey = m_replicaId;
        done = false;
        m_other.replicas->Delete(remove, Answered<client::core::message::DeleteResponse>(done),
                                 Refused(done, code), nullptr);
        if (!Await("delete", done, code))
        {
            return false;
        }
        // The server's count is printed for the reader only. The step's result rests on bob's
        // client no longer finding the replica.
        std::printf("delete    %s deletes it; the server holds %zu replicas\n", m_other.name,
                    m_server->GetReplicas().GetReplicaCount());
        return m_other.replicas->GetReplicaData()->Find(m_replicaId) == nullptr;
    }

    std::shared_ptr<devserver::DevServer> m_server;
    std::int32_t m_protocol;
    // Declared before the members, so it is destroyed after them.
    client::ingame::network::ServerConnector m_connector;
    Member m_owner{"ann"};
    Member m_other{"bob"};
    // Set by MakeRoom and read by MakeReplica.
    std::int64_t m_roomId = 0;
    // Set by the create answer and used by every later step to find, change and delete the
    // replica.
    std::int64_t m_replicaId = 0;
};

} // namespace

// The replica classes are registered before the demo object is built, because building its members
// already makes the replica clients.
int RunReplicaDemo(const std::shared_ptr<devserver::DevServer>& server, std::int32_t protocol,
                   const std::string& applicationId)
{
    client::replica::RegisterReplicaClasses();
    ReplicaDemo demo(server, protocol);
    return demo.Run(applicationId) ? 0 : 1;
}

} // namespace nolva::demo
