// Engine values through a running development server over each room protocol: objects of the plugin's 52
// classes (empty, one, several elements, nested objects), written by the plugin in a real client, reach a
// member that takes bodies raw exactly as the kit writes the message around them: as a room relay payload,
// as replica property values (create, set, a late joiner's picture) and as the arguments of a relayed
// remote procedure call. A value cut short in a replica map is refused with 6003 and changes nothing.
#include "support/ReplicaMemberSupport.h"

#include "client/core/message/CreateFailedResponse.h"
#include "client/core/message/CreateResponse.h"
#include "client/core/message/SetFailedResponse.h"
#include "client/core/message/SetResponse.h"
#include "client/ingame/rpc/message/RpcMessage.h"
#include "client/replica/error/ReplicaErrorCode.h"
#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaCreateNotification.h"
#include "client/replica/message/ReplicaCreateResponse.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "client/replica/message/ReplicaSetNotification.h"
#include "client/replica/model/Replica.h"
#include "client/room/message/RoomJoinResponse.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/message/RoomRelayNotification.h"
#include "client/room/message/RoomRelayResponse.h"
#include "devserver/replica/ReplicaService.h"
#include "support/EngineValueSamples.h"
#include "support/LogCapture.h"
#include "support/ReplicaTestSupport.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace nolva::e2e::test
{
namespace
{

namespace core_message = client::core::message;
namespace replica_message = client::replica::message;
namespace room_message = client::room::message;
using client::replica::error::ReplicaErrorCode;
using client::replica::model::NumberedPropertyMap;
using client::replica::model::Replica;
using net::object::MetaClass;
using net::object::MetaClassT;
using nolva::replica::test::Int32;
using nolva::replica::test::ReplicaClass;
using nolva::replica::test::Text;
using nolva::test::ObjectPtr;
namespace samples = nolva::test::engine_values;

std::string Hex(const ObjectPtr& object) { return nolva::test::ToHex(nolva::test::Encode(object)); }
std::string Hex(std::span<const char> body)
{
    return nolva::test::ToHex(nolva::test::Bytes(body.begin(), body.end()));
}

// One class's objects, one per sample size.
struct ClassSamples
{
    std::int32_t classId = 0;
    std::vector<ObjectPtr> objects;
};

std::vector<ClassSamples> AllSamples()
{
    samples::RegisterAll();
    std::vector<ClassSamples> all;
    samples::ForEachClass(
        [&](auto c)
        {
            using C = decltype(c);
            ClassSamples one{C::kId, {}};
            for (const int n : samples::kSampleSizes)
            {
                one.objects.push_back(C::Make(n));
            }
            all.push_back(std::move(one));
        });
    return all;
}

// Records, before anything decodes them, the bodies of the classes it watches; the channel then reads them
// as usual, so the plugin's readers must take them too.
class RawTap
{
public:
    RawTap(const std::shared_ptr<net::message::MessageChannel>& channel,
           std::initializer_list<const MetaClass*> watched)
    {
        for (const MetaClass* metaClass : watched)
        {
            m_watched[metaClass->GetClassId()] = metaClass->GetDisplayName();
        }
        EXPECT_TRUE(channel->SetBodyHook(
            [this](const std::shared_ptr<net::message::MessageChannel>&, std::span<const char> body)
            {
                if (body.size() >= 6)
                {
                    const auto* b = reinterpret_cast<const std::uint8_t*>(body.data());
                    const auto id =
                        static_cast<std::int32_t>((std::uint32_t{b[2]} << 24) | (std::uint32_t{b[3]} << 16) |
                                                  (std::uint32_t{b[4]} << 8) | b[5]);
                    if (const auto found = m_watched.find(id); found != m_watched.end())
                    {
                        bodies[found->second].push_back(Hex(body));
                    }
                }
                return false;
            }));
    }

    std::map<std::string, std::vector<std::string>> bodies;

private:
    std::map<std::int32_t, std::string> m_watched;
};

// The failures a channel hears: request id and code.
struct Failures : net::message::MessageChannelListener
{
    void OnConnect(const net::message::MessageChannelEvent&) override {}
    void OnMessage(const net::message::MessageChannelMessageEvent& event) override
    {
        if (const auto* failure = dynamic_cast<const core_message::FailureMessage*>(event.message.get()))
        {
            heard.emplace_back(failure->GetRequestId(), failure->GetErrorCode());
        }
    }
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent&) override {}
    void OnError(const net::message::MessageChannelErrorEvent&) override {}
    void OnDetach() override {}

    std::vector<std::pair<std::int32_t, std::int32_t>> heard;
};

using Member = ReplicaMember;

class EngineValuesThroughDevServerTest : public E2eTest, public ::testing::WithParamInterface<ProtocolCase>
{
protected:
    void SetUp() override
    {
        StartServer();
        for (Member& member : m_members)
        {
            ClientConnection& connection = ConnectRoom(GetParam().protocol);
            const auto login = Login(connection, MakeLogin(kApplicationId));
            ASSERT_NE(login.response, nullptr);
            member.Bind(connection, login.response->m_uid);
        }
        auto created = std::make_shared<Outcome<core_message::CreateResponse>>();
        A().rooms->CreateRoom({}, "a", created->OnSuccess(), created->OnFailure(), {});
        ASSERT_TRUE(PumpUntil([&] { return created->done; }));
        ASSERT_NE(A().rooms->GetRoomData()->GetRoom(), nullptr) << "code " << created->code;
        m_roomId = A().rooms->GetRoomData()->GetRoom()->GetPrimaryKey();
        Join(B());
    }

    Member& A() { return m_members[0]; }
    Member& B() { return m_members[1]; }
    Member& C() { return m_members[2]; }

    void Join(Member& member)
    {
        auto joined = std::make_shared<Outcome<room_message::RoomJoinResponse>>();
        member.rooms->JoinRoom(m_roomId, "m", joined->OnSuccess(), joined->OnFailure(), {});
        ASSERT_TRUE(PumpUntil([&] { return joined->done; }));
        ASSERT_NE(joined->response, nullptr) << "code " << joined->code;
        Settle();
    }
    // Passes enough for every notification on its way to arrive.
    void Settle() { PumpFor(200); }

    // Relays each payload from A through its room client, all sent before the first answer; B's raw bodies
    // must be what the kit writes for the notification around each.
    void ExpectRelayedByteForByte(const std::vector<ObjectPtr>& payloads)
    {
        RawTap atB(B().client->channel, {MetaClassT<room_message::RoomRelayNotification>::GetInstance()});
        std::vector<std::shared_ptr<Outcome<room_message::RoomRelayResponse>>> sent;
        for (const ObjectPtr& payload : payloads)
        {
            sent.push_back(std::make_shared<Outcome<room_message::RoomRelayResponse>>());
            auto relay = std::make_shared<room_message::RoomRelayMessage>();
            relay->m_roomId = m_roomId;
            relay->m_messageToRelay = payload;
            A().rooms->SendRoomRelay(true, relay, sent.back()->OnSuccess(), sent.back()->OnFailure(), {});
        }
        auto& heard = atB.bodies["RoomRelayNotification"];
        ASSERT_TRUE(PumpUntil([&] { return heard.size() >= payloads.size(); })) << heard.size();
        ASSERT_TRUE(PumpUntil(
            [&] { return std::all_of(sent.begin(), sent.end(), [](const auto& o) { return o->done; }); }));
        Settle();
        ASSERT_EQ(heard.size(), payloads.size());
        for (std::size_t i = 0; i < payloads.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_NE(sent[i]->response, nullptr) << "code " << sent[i]->code;
            auto expected = std::make_shared<room_message::RoomRelayNotification>();
            expected->m_fromUid = A().uid;
            expected->m_roomId = m_roomId;
            expected->m_messageToRelay = payloads[i];
            EXPECT_EQ(heard[i], Hex(expected));
        }
    }

    // A's replicas: one per class, created with its samples at keys 4, 5, 6 (all requests sent first).
    std::vector<std::shared_ptr<Replica>> CreateReplicas(const std::vector<ClassSamples>& all)
    {
        std::vector<std::shared_ptr<Outcome<replica_message::ReplicaCreateResponse>>> sent;
        for (const ClassSamples& c : all)
        {
            auto message = std::make_shared<replica_message::ReplicaCreateMessage>(ReplicaClass());
            message->m_roomId = m_roomId;
            message->m_objectType = -c.classId;
            message->m_properties = {{4, c.objects[0]}, {5, c.objects[1]}, {6, c.objects[2]}};
            sent.push_back(std::make_shared<Outcome<replica_message::ReplicaCreateResponse>>());
            A().replicas->CreateReplica(message, sent.back()->OnSuccess(), sent.back()->OnFailure(), nullptr);
        }
        EXPECT_TRUE(PumpUntil(
            [&] { return std::all_of(sent.begin(), sent.end(), [](const auto& o) { return o->done; }); }));
        std::vector<std::shared_ptr<Replica>> made;
        for (std::size_t i = 0; i < sent.size(); ++i)
        {
            const auto& response = sent[i]->response;
            EXPECT_NE(response, nullptr) << all[i].classId << ": code " << sent[i]->code;
            auto replica =
                response != nullptr ? std::dynamic_pointer_cast<Replica>(response->m_model) : nullptr;
            made.push_back(replica);
        }
        return made;
    }

    Member m_members[3];
    std::int64_t m_roomId = 0;
};

TEST_P(EngineValuesThroughDevServerTest, EveryClassArrivesByteIdenticalAsARelayPayload)
{
    nolva::test::LogCapture log;
    std::vector<ObjectPtr> payloads;
    for (const ClassSamples& c : AllSamples())
    {
        payloads.insert(payloads.end(), c.objects.begin(), c.objects.end());
    }
    ASSERT_EQ(payloads.size(), 52u * std::size(samples::kSampleSizes));
    ExpectRelayedByteForByte(payloads);
    EXPECT_FALSE(log.Contains("Deserialize failed"));
}

TEST_P(EngineValuesThroughDevServerTest, EveryClassArrivesByteIdenticalInARelayedRpcArgumentList)
{
    nolva::test::LogCapture log;
    std::vector<ObjectPtr> calls;
    for (const ClassSamples& c : AllSamples())
    {
        auto call = std::make_shared<client::ingame::rpc::message::RpcMessage>();
        call->m_instanceId = 7000000000LL - c.classId;
        call->m_procedureHash = c.classId * 1000003;
        call->m_arguments.m_value = c.objects;
        // A null argument and a kit value after the engine values.
        call->m_arguments.m_value.push_back(nullptr);
        call->m_arguments.m_value.push_back(Text("after"));
        calls.push_back(call);
    }
    ExpectRelayedByteForByte(calls);
    EXPECT_FALSE(log.Contains("Deserialize failed"));
}

TEST_P(EngineValuesThroughDevServerTest, EveryClassArrivesByteIdenticalInReplicaMaps)
{
    nolva::test::LogCapture log;
    const std::vector<ClassSamples> all = AllSamples();
    RawTap atA(A().client->channel, {MetaClassT<replica_message::ReplicaCreateResponse>::GetInstance()});
    RawTap atB(B().client->channel, {MetaClassT<replica_message::ReplicaCreateNotification>::GetInstance(),
                                     MetaClassT<replica_message::ReplicaSetNotification>::GetInstance()});
    const std::vector<std::shared_ptr<Replica>> made = CreateReplicas(all);
    Settle();
    const auto& answers = atA.bodies["ReplicaCreateResponse"];
    const auto& created = atB.bodies["ReplicaCreateNotification"];
    ASSERT_EQ(answers.size(), all.size());
    ASSERT_EQ(created.size(), all.size());
    std::vector<std::shared_ptr<Replica>> expected;
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        SCOPED_TRACE(all[i].classId);
        ASSERT_NE(made[i], nullptr);
        auto replica = std::make_shared<Replica>();
        replica->m_primaryKey = made[i]->m_primaryKey;
        replica->m_roomId = m_roomId;
        replica->m_objectType = -all[i].classId;
        replica->m_ownerUid = A().uid;
        replica->m_properties = {{4, all[i].objects[0]}, {5, all[i].objects[1]}, {6, all[i].objects[2]}};
        const auto answer = nolva::test::Decode(nolva::test::FromHex(answers[i]));
        const auto* response =
            dynamic_cast<const replica_message::ReplicaCreateResponse*>(answer.object.get());
        ASSERT_NE(response, nullptr);
        auto expectedAnswer = std::make_shared<replica_message::ReplicaCreateResponse>(ReplicaClass());
        expectedAnswer->m_requestId = response->m_requestId;
        expectedAnswer->m_model = replica;
        EXPECT_EQ(answers[i], Hex(expectedAnswer));
        auto note = std::make_shared<replica_message::ReplicaCreateNotification>(ReplicaClass());
        note->m_replica = replica;
        EXPECT_EQ(created[i], Hex(note));
        expected.push_back(replica);
    }

    // Each replica's values moved round: the several-element object first, a null, the empty one last.
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        auto set = std::make_shared<replica_message::ReplicaSetMessage>(ReplicaClass());
        set->m_primaryKey = expected[i]->m_primaryKey;
        set->m_properties = {{4, all[i].objects[2]}, {5, nullptr}, {6, all[i].objects[0]}};
        auto outcome = std::make_shared<Outcome<core_message::SetResponse>>();
        A().replicas->SetReplica(set, outcome->OnSuccess(), outcome->OnFailure(), nullptr);
        expected[i]->m_properties = set->m_properties;
    }
    const auto& changed = atB.bodies["ReplicaSetNotification"];
    ASSERT_TRUE(PumpUntil([&] { return changed.size() >= all.size(); })) << changed.size();
    Settle();
    ASSERT_EQ(changed.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        SCOPED_TRACE(all[i].classId);
        auto note = std::make_shared<replica_message::ReplicaSetNotification>(ReplicaClass());
        note->m_replicaId = expected[i]->m_primaryKey;
        note->m_properties = expected[i]->m_properties;
        EXPECT_EQ(changed[i], Hex(note));
    }

    // A late joiner hears of every replica as it is now, from the bytes the server kept.
    RawTap atC(C().client->channel, {MetaClassT<replica_message::ReplicaCreateNotification>::GetInstance()});
    Join(C());
    std::multiset<std::string> wanted;
    for (const auto& replica : expected)
    {
        auto note = std::make_shared<replica_message::ReplicaCreateNotification>(ReplicaClass());
        note->m_replica = replica;
        wanted.insert(Hex(note));
    }
    const auto& joined = atC.bodies["ReplicaCreateNotification"];
    EXPECT_EQ(std::multiset<std::string>(joined.begin(), joined.end()), wanted);
    EXPECT_FALSE(log.Contains("Deserialize failed"));
}

TEST_P(EngineValuesThroughDevServerTest, AValueCutShortInAReplicaMapIsRefusedWith6003AndChangesNothing)
{
    const std::vector<ClassSamples> all = AllSamples();
    const ObjectPtr kept = Text("kept");
    std::shared_ptr<Replica> replica;
    {
        auto message = std::make_shared<replica_message::ReplicaCreateMessage>(ReplicaClass());
        message->m_roomId = m_roomId;
        message->m_properties = {{4, kept}};
        auto outcome = std::make_shared<Outcome<replica_message::ReplicaCreateResponse>>();
        A().replicas->CreateReplica(message, outcome->OnSuccess(), outcome->OnFailure(), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return outcome->done; }));
        ASSERT_NE(outcome->response, nullptr);
        replica = std::dynamic_pointer_cast<Replica>(outcome->response->m_model);
        ASSERT_NE(replica, nullptr);
    }
    Settle();
    const auto failures = std::make_shared<Failures>();
    A().client->channel->AddListener(failures);
    RawTap atB(B().client->channel, {MetaClassT<replica_message::ReplicaCreateNotification>::GetInstance(),
                                     MetaClassT<replica_message::ReplicaSetNotification>::GetInstance()});

    // The requests as the kit writes them with a text in the value's place, then the cut value put there.
    const std::string marker = Hex(Text("the value goes here"));
    const auto splice = [&](const ObjectPtr& request, const nolva::test::Bytes& value)
    {
        std::string body = Hex(request);
        const std::size_t at = body.find(marker);
        EXPECT_NE(at, std::string::npos);
        body.replace(at, marker.size(), nolva::test::ToHex(value));
        return nolva::test::FromHex(body);
    };
    std::vector<std::pair<std::int32_t, std::int32_t>> wanted;
    std::int32_t requestId = 3000000;
    for (const ClassSamples& c : all)
    {
        for (const ObjectPtr& object : c.objects)
        {
            const nolva::test::Bytes whole = nolva::test::Encode(object);
            // One byte short, and cut in the middle.
            for (const std::size_t cut : {whole.size() - 1, whole.size() / 2})
            {
                const nolva::test::Bytes value(whole.begin(),
                                               whole.begin() + static_cast<std::ptrdiff_t>(cut));
                auto create = std::make_shared<replica_message::ReplicaCreateMessage>(ReplicaClass());
                create->m_requestId = ++requestId;
                create->m_roomId = m_roomId;
                create->m_properties = {{4, Text("the value goes here")}};
                auto set = std::make_shared<replica_message::ReplicaSetMessage>(ReplicaClass());
                set->m_requestId = ++requestId;
                set->m_primaryKey = replica->m_primaryKey;
                set->m_properties = {{4, Text("the value goes here")}};
                for (const ObjectPtr& request : {ObjectPtr(create), ObjectPtr(set)})
                {
                    const nolva::test::Bytes body = splice(request, value);
                    ASSERT_TRUE(A().client->channel->SendEncoded(
                        {reinterpret_cast<const char*>(body.data()), body.size()}, true));
                }
                wanted.emplace_back(create->m_requestId, ReplicaErrorCode::WrongPropertyMapFormat);
                wanted.emplace_back(set->m_requestId, ReplicaErrorCode::WrongPropertyMapFormat);
            }
        }
    }
    EXPECT_TRUE(PumpUntil([&] { return failures->heard.size() >= wanted.size(); }))
        << failures->heard.size() << " of " << wanted.size();
    Settle();
    std::map<std::int32_t, std::int32_t> heard(failures->heard.begin(), failures->heard.end());
    for (const auto& [id, code] : wanted)
    {
        const auto found = heard.find(id);
        EXPECT_TRUE(found != heard.end() && found->second == code)
            << "request " << id << ": "
            << (found != heard.end() ? std::to_string(found->second) : "no answer");
    }
    EXPECT_EQ(m_server->GetReplicas().GetReplicaCount(), 1u);
    ASSERT_NE(m_server->GetReplicas().Find(replica->m_primaryKey), nullptr);
    const auto& properties = m_server->GetReplicas().Find(replica->m_primaryKey)->properties;
    ASSERT_EQ(properties.size(), 1u);
    EXPECT_EQ(nolva::test::ToHex(nolva::test::Bytes(properties.at(4).begin(), properties.at(4).end())),
              Hex(kept));
    EXPECT_TRUE(atB.bodies["ReplicaCreateNotification"].empty());
    EXPECT_TRUE(atB.bodies["ReplicaSetNotification"].empty());
    A().client->channel->RemoveListener(failures);
}

INSTANTIATE_TEST_SUITE_P(Protocols, EngineValuesThroughDevServerTest, ::testing::ValuesIn(kProtocols),
                         ProtocolName);

} // namespace
} // namespace nolva::e2e::test
