// Relays through the development server over every protocol, sent by match-room clients: the four relays
// from the sender's login to the others, culling by the server's visibility set, every refusal, bodies
// that are no relay, a dropped answer, and a payload of a class nobody here knows, forwarded byte for byte.
#include "support/E2eSupport.h"

#include "client/core/UserUID.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/match/room/message/MatchRoomJoinMessage.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/room/error/RoomErrorCode.h"
#include "client/room/message/RoomCreateResponse.h"
#include "client/room/message/RoomDirectRelayCulledMessage.h"
#include "client/room/message/RoomDirectRelayCulledResponse.h"
#include "client/room/message/RoomDirectRelayMessage.h"
#include "client/room/message/RoomDirectRelayNotification.h"
#include "client/room/message/RoomDirectRelayResponse.h"
#include "client/room/message/RoomJoinResponse.h"
#include "client/room/message/RoomRelayCulledMessage.h"
#include "client/room/message/RoomRelayCulledResponse.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/message/RoomRelayNotification.h"
#include "client/room/message/RoomRelayResponse.h"
#include "devserver/Faults.h"
#include "devserver/wire/EncodedObject.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/LogCapture.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace nolva::e2e::test
{
namespace
{

namespace codes = client::core::error;
namespace room_message = client::room::message;
using client::match::CustomizableMatchRoomClient;
using client::room::error::RoomErrorCode;
using net::object::MetaClassT;
using net::object::Object;
using nolva::test::Bytes;

// An FQuat4fObject (W = 1) as the engine side writes it: class -35, which nothing in this process knows.
const char* const kQuatHex =
    "d6 0f ff ff ff dd 94 ca 3f 80 00 00 ca 00 00 00 00 ca 00 00 00 00 ca 00 00 00 00";

std::span<const char> AsSpan(const Bytes& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool SameUid(const std::shared_ptr<client::core::UID>& a, const std::shared_ptr<client::core::UID>& b)
{
    return a != nullptr && b != nullptr && a->GetMetaClass() == b->GetMetaClass() && a->Compare(*b) == 0;
}

std::shared_ptr<Object> Text(const std::string& text)
{
    return std::make_shared<net::object::StringObject>(text);
}

std::string TextOf(const std::shared_ptr<Object>& object)
{
    const auto* text = dynamic_cast<const net::object::StringObject*>(object.get());
    return text != nullptr ? text->m_value : object == nullptr ? "nil" : "?";
}

// What one client's channel receives: relay notifications, failures and responses as objects.
class RelayInbox : public net::message::MessageChannelListener
{
public:
    void OnConnect(const net::message::MessageChannelEvent&) override {}
    void OnMessage(const net::message::MessageChannelMessageEvent& event) override
    {
        if (auto all = std::dynamic_pointer_cast<room_message::RoomRelayNotification>(event.message))
        {
            toAll.push_back(all);
        }
        else if (auto one =
                     std::dynamic_pointer_cast<room_message::RoomDirectRelayNotification>(event.message))
        {
            direct.push_back(one);
        }
        else if (auto failure =
                     std::dynamic_pointer_cast<client::core::message::DefaultFailureMessage>(event.message))
        {
            failures.push_back(failure);
        }
        else if (event.message != nullptr)
        {
            others.push_back(event.message->GetMetaClass()->GetDisplayName());
        }
    }
    void OnSend(const net::message::MessageChannelMessageEvent&) override {}
    void OnClose(const net::message::MessageChannelEvent&) override {}
    void OnError(const net::message::MessageChannelErrorEvent&) override {}
    void OnDetach() override {}

    // "from text" of each relay notification to all, in order.
    std::vector<std::string> All() const
    {
        std::vector<std::string> heard;
        for (const auto& n : toAll)
        {
            heard.push_back(TextOf(n->m_messageToRelay));
        }
        return heard;
    }
    std::vector<std::string> Direct() const
    {
        std::vector<std::string> heard;
        for (const auto& n : direct)
        {
            heard.push_back(TextOf(n->m_messageToRelay));
        }
        return heard;
    }
    std::size_t Count() const { return toAll.size() + direct.size(); }

    std::vector<std::shared_ptr<room_message::RoomRelayNotification>> toAll;
    std::vector<std::shared_ptr<room_message::RoomDirectRelayNotification>> direct;
    std::vector<std::shared_ptr<client::core::message::DefaultFailureMessage>> failures;
    std::vector<std::string> others;
};

struct Player
{
    ClientConnection* client = nullptr;
    std::shared_ptr<client::core::UID> uid;
    std::shared_ptr<RelayInbox> inbox = std::make_shared<RelayInbox>();
    std::shared_ptr<CustomizableMatchRoomClient> rooms;
};

class RoomRelayTest : public E2eTest, public ::testing::WithParamInterface<ProtocolCase>
{
protected:
    // The server with its visibility set, then three logged-in players with their match-room clients.
    void Start(devserver::DevServerConfig config = DefaultConfig())
    {
        config.m_rooms.m_visibility = [this](const client::core::UID& viewer, const client::core::UID& sender)
        {
            for (const auto& [hidden, from] : m_hidden)
            {
                if (hidden->Compare(viewer) == 0 && from->Compare(sender) == 0)
                {
                    return false;
                }
            }
            return true;
        };
        StartServer(std::move(config));
        for (Player& player : m_players)
        {
            player.client = &ConnectRoom(GetParam().protocol);
            player.client->channel->AddListener(player.inbox);
            const auto login = Login(*player.client, MakeLogin(kApplicationId));
            ASSERT_NE(login.response, nullptr);
            player.uid = login.response->m_uid;
            player.rooms = std::make_shared<CustomizableMatchRoomClient>();
            player.rooms->Initialize(player.client->channel, player.client->requests);
        }
    }

    Player& A() { return m_players[0]; }
    Player& B() { return m_players[1]; }
    Player& C() { return m_players[2]; }

    template <class T, class Send>
    Outcome<T> Run(Send send)
    {
        auto outcome = std::make_shared<Outcome<T>>();
        send(*outcome);
        EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
        return *outcome;
    }

    // A room of A's that B and C joined, each through its room client.
    long long Meet(bool withC = true)
    {
        const auto created = Run<client::core::message::CreateResponse>(
            [&](auto& o) { A().rooms->CreateRoom({}, "a", o.OnSuccess(), o.OnFailure(), {}); });
        const auto* room = created.response != nullptr
                               ? dynamic_cast<const client::match::room::model::CustomizableMatchRoom*>(
                                     created.response->m_model.get())
                               : nullptr;
        EXPECT_NE(room, nullptr);
        const long long roomId = room != nullptr ? room->m_primaryKey : -1;
        for (Player* player : {&B(), &C()})
        {
            if (player == &C() && !withC)
            {
                continue;
            }
            EXPECT_NE(Run<room_message::RoomJoinResponse>(
                          [&](auto& o)
                          { player->rooms->JoinRoom(roomId, "m", o.OnSuccess(), o.OnFailure(), {}); })
                          .response,
                      nullptr);
        }
        return roomId;
    }

    // Passes enough for every notification on its way to arrive.
    void Settle() { PumpFor(200); }

    // A relay request body as a client would encode it, with these payload bytes after the head.
    static Bytes RelayBody(std::int32_t requestId, long long roomId, const Bytes& payload)
    {
        auto request = std::make_shared<room_message::RoomRelayMessage>();
        request->m_requestId = requestId;
        request->m_roomId = roomId;
        Bytes body = nolva::test::Encode(request);
        EXPECT_EQ(body.back(), 0xC0);
        body.pop_back();
        body.insert(body.end(), payload.begin(), payload.end());
        return body;
    }

    Player m_players[3];
    // Pairs (viewer, sender) the visibility set hides.
    std::vector<std::pair<std::shared_ptr<client::core::UID>, std::shared_ptr<client::core::UID>>> m_hidden;
};

TEST_P(RoomRelayTest, TheFourRelaysReachTheOthersFromTheSendersLoginAndNeverTheSender)
{
    Start();
    const long long roomId = Meet();
    Settle();
    const auto ok = [](const auto& outcome) { return outcome.response != nullptr; };
    EXPECT_TRUE(ok(Run<room_message::RoomRelayResponse>(
        [&](auto& o)
        { A().rooms->SendRoomRelay(true, Text("all from A"), o.OnSuccess(), o.OnFailure(), {}); })));
    EXPECT_TRUE(ok(Run<room_message::RoomRelayCulledResponse>(
        [&](auto& o) {
            B().rooms->SendRoomRelayCulled(true, Text("culled from B"), 0, o.OnSuccess(), o.OnFailure(), {});
        })));
    EXPECT_TRUE(ok(Run<room_message::RoomDirectRelayResponse>(
        [&](auto& o) {
            A().rooms->SendRoomDirectRelay(true, C().uid, Text("A to C"), o.OnSuccess(), o.OnFailure(), {});
        })));
    EXPECT_TRUE(ok(Run<room_message::RoomDirectRelayCulledResponse>(
        [&](auto& o)
        {
            C().rooms->SendRoomDirectRelayCulled(true, A().uid, 0, Text("C to A"), o.OnSuccess(),
                                                 o.OnFailure(), {});
        })));
    // Nothing to relay travels as nil.
    EXPECT_TRUE(ok(Run<room_message::RoomRelayResponse>(
        [&](auto& o)
        { C().rooms->SendRoomRelay(true, std::shared_ptr<Object>(), o.OnSuccess(), o.OnFailure(), {}); })));
    Settle();

    struct Heard
    {
        Player* player;
        std::vector<std::string> all;
        std::vector<Player*> allFrom;
        std::vector<std::string> direct;
        std::vector<Player*> directFrom;
    };
    const Heard heard[] = {
        {&A(), {"culled from B", "nil"}, {&B(), &C()}, {"C to A"}, {&C()}},
        {&B(), {"all from A", "nil"}, {&A(), &C()}, {}, {}},
        {&C(), {"all from A", "culled from B"}, {&A(), &B()}, {"A to C"}, {&A()}},
    };
    for (const Heard& h : heard)
    {
        SCOPED_TRACE(&h - heard);
        EXPECT_EQ(h.player->inbox->All(), h.all);
        EXPECT_EQ(h.player->inbox->Direct(), h.direct);
        for (std::size_t i = 0; i < h.player->inbox->toAll.size() && i < h.allFrom.size(); ++i)
        {
            EXPECT_TRUE(SameUid(h.player->inbox->toAll[i]->m_fromUid, h.allFrom[i]->uid));
            EXPECT_EQ(h.player->inbox->toAll[i]->m_roomId, roomId);
        }
        for (std::size_t i = 0; i < h.player->inbox->direct.size() && i < h.directFrom.size(); ++i)
        {
            EXPECT_TRUE(SameUid(h.player->inbox->direct[i]->m_fromUid, h.directFrom[i]->uid));
            EXPECT_EQ(h.player->inbox->direct[i]->m_roomId, roomId);
        }
    }
}

TEST_P(RoomRelayTest, CulledRelaysInModeOneReachOnlyWhoSeesTheSender)
{
    Start();
    Meet();
    Settle();
    m_hidden = {{C().uid, A().uid}};
    struct Case
    {
        const char* name;
        std::function<void(Outcome<room_message::RoomRelayCulledResponse>&)> toAll;
        std::vector<std::string> b;
        std::vector<std::string> c;
    };
    const auto culled = [&](Player& from, const char* text, std::int32_t mode)
    {
        return [&from, text, mode](Outcome<room_message::RoomRelayCulledResponse>& o)
        { from.rooms->SendRoomRelayCulled(true, Text(text), mode, o.OnSuccess(), o.OnFailure(), {}); };
    };
    const Case cases[] = {
        {"mode 1: C does not see A", culled(A(), "A, mode 1", 1), {"A, mode 1"}, {}},
        {"mode 0: no culling", culled(A(), "A, mode 0", 0), {"A, mode 0"}, {"A, mode 0"}},
        {"mode 1 from B: everyone sees B", culled(B(), "B, mode 1", 1), {}, {"B, mode 1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::size_t b = B().inbox->toAll.size();
        const std::size_t cc = C().inbox->toAll.size();
        EXPECT_NE(Run<room_message::RoomRelayCulledResponse>(c.toAll).response, nullptr);
        Settle();
        const auto since = [](const std::vector<std::string>& all, std::size_t from)
        { return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()); };
        EXPECT_EQ(since(B().inbox->All(), b), c.b);
        EXPECT_EQ(since(C().inbox->All(), cc), c.c);
    }

    // Direct in mode 1: answered, but culled when the one named does not see the sender.
    for (Player* to : {&C(), &B()})
    {
        EXPECT_NE(Run<room_message::RoomDirectRelayCulledResponse>(
                      [&](auto& o)
                      {
                          A().rooms->SendRoomDirectRelayCulled(true, to->uid, 1, Text("direct, mode 1"),
                                                               o.OnSuccess(), o.OnFailure(), {});
                      })
                      .response,
                  nullptr);
    }
    Settle();
    EXPECT_TRUE(C().inbox->direct.empty());
    EXPECT_EQ(B().inbox->Direct(), std::vector<std::string>{"direct, mode 1"});
}

TEST_P(RoomRelayTest, EveryRelayRefusalHasItsCodeAndReachesNobody)
{
    auto config = DefaultConfig();
    config.m_rooms.m_maxRelaysPerSecond = 20;
    config.m_rooms.m_maxRelayPayloadBytes = 100;
    Start(config);
    const long long roomId = Meet(false);
    const auto other = Run<client::core::message::CreateResponse>(
        [&](auto& o) { C().rooms->CreateRoom({}, "c", o.OnSuccess(), o.OnFailure(), {}); });
    const long long otherId =
        dynamic_cast<const client::match::room::model::CustomizableMatchRoom&>(*other.response->m_model)
            .m_primaryKey;
    Settle();
    const auto stranger = std::make_shared<client::core::UserUID>(std::vector<std::uint8_t>{1, 2, 3});

    struct Case
    {
        const char* name;
        std::function<std::shared_ptr<Object>()> request;
        std::int32_t code;
    };
    const auto relay = [](long long room, std::shared_ptr<Object> payload = nullptr)
    {
        auto m = std::make_shared<room_message::RoomRelayMessage>();
        m->m_roomId = room;
        m->m_messageToRelay = std::move(payload);
        return m;
    };
    const auto culled = [&](std::int32_t mode)
    {
        auto m = std::make_shared<room_message::RoomRelayCulledMessage>();
        m->m_roomId = roomId;
        m->m_cullingMode = mode;
        return m;
    };
    const auto direct = [&](std::shared_ptr<client::core::UID> to)
    {
        auto m = std::make_shared<room_message::RoomDirectRelayCulledMessage>();
        m->m_roomId = roomId;
        m->m_to = std::move(to);
        return m;
    };
    const Case cases[] = {
        {"no such room", [&] { return relay(otherId + 100); }, RoomErrorCode::RoomNotFound},
        {"a room of others", [&] { return relay(otherId); }, RoomErrorCode::NotRoomMember},
        {"culling mode 2", [&] { return culled(2); }, codes::InvalidPropertySetting},
        {"culling mode -1", [&] { return culled(-1); }, codes::InvalidPropertySetting},
        {"direct to nobody", [&] { return direct(nullptr); }, RoomErrorCode::RoomMemberNotFound},
        {"direct to oneself", [&] { return direct(A().uid); }, RoomErrorCode::RoomMemberNotFound},
        {"direct to a member of another room", [&] { return direct(C().uid); },
         RoomErrorCode::RoomMemberNotFound},
        {"direct to a stranger", [&] { return direct(stranger); }, RoomErrorCode::RoomMemberNotFound},
        {"a payload past the bound", [&] { return relay(roomId, Text(std::string(120, 'x'))); },
         codes::InvalidPropertySetting},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Request<room_message::RoomRelayResponse>(*A().client, c.request()).code, c.code);
    }
    // At the bound, a payload passes.
    EXPECT_NE(Request<room_message::RoomRelayResponse>(*A().client, relay(roomId, Text(std::string(92, 'x'))))
                  .response,
              nullptr);
    Settle();
    EXPECT_EQ(B().inbox->Count(), 1u) << "a refused relay reaches nobody";
    EXPECT_EQ(C().inbox->Count(), 0u);

    // The rate: 20 relays of one connection in a whole second of the server's clock, then 5000 until the
    // next second; another connection has its own count.
    m_clock.AdvanceNanoseconds(1'000'000'000 - m_clock.Nanoseconds() % 1'000'000'000);
    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(Request<room_message::RoomRelayResponse>(*A().client, relay(roomId, Text("r"))).response,
                  nullptr);
    }
    EXPECT_EQ(Request<room_message::RoomRelayResponse>(*A().client, relay(roomId, Text("r"))).code,
              RoomErrorCode::MessageLimitReached);
    EXPECT_NE(Request<room_message::RoomRelayResponse>(*B().client, relay(roomId, Text("b"))).response,
              nullptr);
    m_clock.AdvanceMilliseconds(1000);
    EXPECT_NE(Request<room_message::RoomRelayResponse>(*A().client, relay(roomId, Text("r"))).response,
              nullptr);
}

TEST_P(RoomRelayTest, BodiesThatAreNoRelayOfTheirClassAreAnsweredWithEightAndForwardNothing)
{
    nolva::test::LogCapture log;
    Start();
    const long long roomId = Meet();
    Settle();
    const Bytes uid = nolva::test::Encode(C().uid);
    struct Case
    {
        const char* name;
        Bytes body;
    };
    Bytes spoofed = RelayBody(901, roomId, nolva::test::FromHex("c0"));
    // A fourth value, a uid to pass for m_fromUid, where the class has three.
    spoofed[6] = static_cast<std::uint8_t>(0x94);
    spoofed.insert(spoofed.end() - 1, uid.begin(), uid.end());
    const Case cases[] = {
        {"a uid slipped into the values", spoofed},
        {"a payload that is a string", RelayBody(902, roomId, nolva::test::FromHex("a1 61"))},
        {"nil, then more", RelayBody(903, roomId, nolva::test::FromHex("c0 c0"))},
        {"a header with no values", RelayBody(904, roomId, nolva::test::FromHex("d6 0f ff ff ff dd"))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::size_t before = A().inbox->failures.size();
        ASSERT_TRUE(A().client->channel->SendEncoded(AsSpan(c.body), true));
        ASSERT_TRUE(PumpUntil([&] { return A().inbox->failures.size() > before; }));
        EXPECT_EQ(A().inbox->failures.back()->m_errorCode, codes::IncorrectMessageType);
        EXPECT_EQ(A().inbox->failures.back()->m_requestId, 901 + (&c - cases));
    }
    // Without a request id there is nothing to answer: the channel's decode refuses the body.
    const std::size_t failures = A().inbox->failures.size();
    Bytes noId = RelayBody(1, roomId, {});
    noId.resize(7);
    noId.push_back(static_cast<std::uint8_t>(0xA1));
    noId.push_back('x');
    ASSERT_TRUE(A().client->channel->SendEncoded(AsSpan(noId), true));
    Settle();
    EXPECT_EQ(A().inbox->failures.size(), failures);
    EXPECT_TRUE(log.Contains("Message Deserialize failed"));
    EXPECT_EQ(B().inbox->Count() + C().inbox->Count(), 0u);

    // A payload that is itself a relay notification naming C arrives inside one from A.
    auto forged = std::make_shared<room_message::RoomRelayNotification>();
    forged->m_fromUid = C().uid;
    forged->m_roomId = roomId;
    EXPECT_NE(Run<room_message::RoomRelayResponse>(
                  [&](auto& o) { A().rooms->SendRoomRelay(true, forged, o.OnSuccess(), o.OnFailure(), {}); })
                  .response,
              nullptr);
    Settle();
    ASSERT_EQ(B().inbox->toAll.size(), 1u);
    EXPECT_TRUE(SameUid(B().inbox->toAll[0]->m_fromUid, A().uid));
    const auto inner =
        std::dynamic_pointer_cast<room_message::RoomRelayNotification>(B().inbox->toAll[0]->m_messageToRelay);
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(SameUid(inner->m_fromUid, C().uid));
}

TEST_P(RoomRelayTest, ADroppedUnreliableRelayAnswerEndsInNineAndTheObserverSawTheHead)
{
    Start();
    const long long roomId = Meet(false);
    std::vector<std::shared_ptr<Object>> seen;
    m_server->SetMessageObserver([&](const devserver::Connection&, const std::shared_ptr<Object>& message)
                                 { seen.push_back(message); });
    m_server->GetFaults().Set(MetaClassT<room_message::RoomRelayMessage>::GetInstance(),
                              devserver::Fault::NeverAnswer());
    auto settings = A().rooms->GetSettings();
    settings.m_relayTimeoutMs = 300;
    A().rooms->SetSettings(settings);
    const auto outcome = Run<room_message::RoomRelayResponse>(
        [&](auto& o) { A().rooms->SendRoomRelay(false, Text("lost"), o.OnSuccess(), o.OnFailure(), {}); });
    EXPECT_EQ(outcome.code, codes::RequestTimeout);
    EXPECT_EQ(outcome.response, nullptr);
    Settle();
    EXPECT_EQ(B().inbox->Count(), 0u) << "a dropped relay is not handled";

    std::shared_ptr<room_message::RoomRelayMessage> head;
    for (const auto& message : seen)
    {
        if (auto relay = std::dynamic_pointer_cast<room_message::RoomRelayMessage>(message))
        {
            head = relay;
        }
    }
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->m_roomId, roomId);
    EXPECT_NE(head->m_requestId, 0);
    // The payload is never decoded: it rides in the request as the bytes it came in.
    const auto* payload = dynamic_cast<const devserver::EncodedObject*>(head->m_messageToRelay.get());
    ASSERT_NE(payload, nullptr);
    EXPECT_NE(payload->GetBytes().find("lost"), std::string::npos);
}

TEST_P(RoomRelayTest, APayloadOfAClassNobodyKnowsArrivesByteIdenticalAtARawReceiver)
{
    Start();
    const long long roomId = Meet(false);
    Settle();
    const Bytes quat = nolva::test::FromHex(kQuatHex);
    ASSERT_FALSE(nolva::test::Decode(quat).ok) << "the class must be unknown here";

    // B takes relay notification bodies raw, as an engine side that knows the class would.
    const Bytes prefix =
        nolva::test::FromHex("d6 0f " + nolva::test::IdHexOf<room_message::RoomRelayNotification>());
    std::vector<Bytes> raw;
    ASSERT_TRUE(B().client->channel->SetBodyHook(
        [&](const std::shared_ptr<net::message::MessageChannel>&, std::span<const char> body)
        {
            if (body.size() < prefix.size() ||
                !std::equal(prefix.begin(), prefix.end(), reinterpret_cast<const std::uint8_t*>(body.data())))
            {
                return false;
            }
            raw.emplace_back(body.begin(), body.end());
            return true;
        }));

    const std::size_t others = A().inbox->others.size();
    ASSERT_TRUE(A().client->channel->SendEncoded(AsSpan(RelayBody(700, roomId, quat)), true));
    ASSERT_TRUE(PumpUntil([&] { return !raw.empty(); }));
    ASSERT_TRUE(PumpUntil([&] { return A().inbox->others.size() > others; }));
    EXPECT_EQ(A().inbox->others.back(), "RoomRelayResponse");

    // What the kit writes for the notification with nil in the payload's place, the quaternion put there.
    auto expected = std::make_shared<room_message::RoomRelayNotification>();
    expected->m_fromUid = A().uid;
    expected->m_roomId = roomId;
    Bytes bytes = nolva::test::Encode(expected);
    const std::size_t at = 7 + nolva::test::Encode(A().uid).size();
    ASSERT_EQ(bytes.at(at), 0xC0);
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at));
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), quat.begin(), quat.end());
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(nolva::test::ToHex(raw[0]), nolva::test::ToHex(bytes));
    EXPECT_TRUE(B().inbox->toAll.empty());
}

TEST_P(RoomRelayTest, AFreshLoginOnTheSameConnectionRelaysUnderItsNewUid)
{
    Start();
    const long long roomId = Meet(false);
    Settle();
    const auto relay = [&]
    {
        auto m = std::make_shared<room_message::RoomRelayMessage>();
        m->m_roomId = roomId;
        m->m_messageToRelay = Text("hello");
        return Request<room_message::RoomRelayResponse>(*A().client, m);
    };
    ASSERT_NE(relay().response, nullptr);
    // The new user joins the same room from the same connection, and relays.
    const auto login = Login(*A().client, MakeLogin(kApplicationId));
    ASSERT_NE(login.response, nullptr);
    ASSERT_FALSE(SameUid(login.response->m_uid, A().uid));
    auto join = std::make_shared<client::match::room::message::MatchRoomJoinMessage>(
        MetaClassT<client::match::room::model::CustomizableMatchRoom>::GetInstance());
    join->m_primaryKey = roomId;
    ASSERT_NE(Request<room_message::RoomJoinResponse>(*A().client, join).response, nullptr);
    ASSERT_NE(relay().response, nullptr);
    Settle();
    ASSERT_EQ(B().inbox->toAll.size(), 2u);
    EXPECT_TRUE(SameUid(B().inbox->toAll[0]->m_fromUid, A().uid));
    EXPECT_TRUE(SameUid(B().inbox->toAll[1]->m_fromUid, login.response->m_uid));
}

INSTANTIATE_TEST_SUITE_P(Protocols, RoomRelayTest, ::testing::ValuesIn(kProtocols), ProtocolName);

} // namespace
} // namespace nolva::e2e::test
