// The RPC manager on an in-memory connection: where each send form runs or goes for every permission kind
// and caller, the receiver's check of relayed calls, the context argument, the relay classes the culling
// mode picks, refusals (no instance id, no room, unknown procedure, no sender, nothing relayed), and the
// registry.
#include "client/ingame/rpc/RpcManager.h"

#include "client/ingame/rpc/RpcContext.h"
#include "client/ingame/rpc/message/RpcMessage.h"
#include "support/NetworkObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace nolva::client::ingame::rpc
{
namespace
{

using room::test::User;

// These values also appear as text in the expected log lines, such as "RPC 77" and "instance 12",
// so a change here has to be made there too.
constexpr std::int64_t kObject = 12;
constexpr std::int32_t kHash = 77;

// Each run leaves one line in a log owned by the test. The kind goes into the permission field,
// which the manager weighs against caller and target before it runs or sends anything.
class Procedure final : public RpcProcedure
{
public:
    Procedure(std::int32_t kind, std::vector<std::string>& log, bool context = false)
        : m_log(log), m_context(context)
    {
        m_hash = kHash;
        m_permission = kind;
    }
    bool WantsContext() const override { return m_context; }
    void Call(const net::object::ObjectVector& arguments) override
    {
        // The count includes an appended context, so two sent arguments read as "ran with 3" when
        // the context is asked for.
        std::string line = "ran with " + std::to_string(arguments.size());
        if (!arguments.empty())
        {
            // Only the last argument is examined, as the context comes after the caller's own
            // arguments. The emptiness check guards back(), and a null last argument simply fails
            // the cast.
            if (const auto* context = dynamic_cast<const RpcContext*>(arguments.back().get()))
            {
                line +=
                    std::string(" context ") + (context->m_senderUid != nullptr ? "uid" : "no uid") +
                    (context->m_sender != nullptr ? " member " + context->m_sender->m_name : " no member");
            }
        }
        m_log.push_back(line);
    }

private:
    std::vector<std::string>& m_log;
    bool m_context;
};

// Turns a user id into its first element, so User(3) reads as "3". A null id gives "none", and an
// id of another class or with no content gives "?", neither of which matches a row of the tables.
std::string UidText(const std::shared_ptr<core::UID>& uid)
{
    if (uid == nullptr)
    {
        return "none";
    }
    const auto* user = dynamic_cast<const core::UserUID*>(uid.get());
    return user != nullptr && !user->m_id.empty() ? std::to_string(user->m_id[0]) : "?";
}

// The local member is user 2 in room 7; object 12 is a copy whose replica names its owner.
struct RpcFixture
{
    // The local member stays user 2, so the two numbers set its role: (2, 3) makes it room owner,
    // (1, 2) object owner and (1, 3) neither. The manager is created last, on a room and object
    // that are already set up.
    RpcFixture(std::uint8_t roomOwner, std::uint8_t objectOwner)
    {
        f.room.client->GetMatchRoomData()->GetMatchRoom()->m_ownerUid = User(roomOwner);
        f.NotifyCreate(kObject, 5, objectOwner);
        rpc = std::make_unique<RpcManager>(f.room.client, f.manager);
    }

    // What the last call did: ran here, went out (and to whom), or neither.
    std::string Outcome(std::size_t sentBefore)
    {
        // Local runs are written before messages whatever their real order, so "here, room" says
        // that both happened, not which came first. Two local runs would give "herehere" and fail
        // the row.
        std::string outcome;
        for (const auto& line : f.log)
        {
            // Only lines that begin with "ran" count, so other events in the shared log do not
            // look like a run.
            if (line.rfind("ran", 0) == 0)
            {
                outcome += "here";
            }
        }
        const auto& sent = f.room.connection.channel->GetSent();
        // The channel keeps what it has sent, so reading starts at the count taken before the call
        // under test.
        for (std::size_t i = sentBefore; i < sent.size(); ++i)
        {
            outcome += outcome.empty() ? "" : ", ";
            const auto& message = sent[i].message;
            if (const auto direct = std::dynamic_pointer_cast<room::message::RoomDirectRelayMessage>(message))
            {
                outcome += "to " + UidText(direct->m_to);
            }
            else if (std::dynamic_pointer_cast<room::message::RoomRelayMessage>(message) != nullptr)
            {
                outcome += "room";
            }
            else
            {
                // A message of some other class still shows up in the outcome, so a stray send
                // cannot pass as "refused".
                outcome += "other";
            }
        }
        return outcome.empty() ? "refused" : outcome;
    }

    // Delivers the call as a notification from the channel, the way a relay from another member
    // arrives, so the manager's subscription is exercised too. Both forms name room 7, the local
    // member's room, and the call may be null.
    void Relay(const std::shared_ptr<core::UID>& from, std::shared_ptr<net::object::Object> call,
               bool direct = true)
    {
        if (direct)
        {
            auto n = std::make_shared<room::message::RoomDirectRelayNotification>();
            n->m_fromUid = from;
            n->m_roomId = 7;
            n->m_messageToRelay = std::move(call);
            f.room.connection.channel->Deliver(n);
            return;
        }
        auto n = std::make_shared<room::message::RoomRelayNotification>();
        n->m_fromUid = from;
        n->m_roomId = 7;
        n->m_messageToRelay = std::move(call);
        f.room.connection.channel->Deliver(n);
    }

    static std::shared_ptr<message::RpcMessage> Call(std::int64_t instanceId = kObject,
                                                     std::int32_t hash = kHash)
    {
        auto call = std::make_shared<message::RpcMessage>();
        call->m_instanceId = instanceId;
        call->m_procedureHash = hash;
        // Two arguments, one of them null, are the default payload; tests that count arguments
        // rely on it.
        call->m_arguments.m_value = {net::object::ToObject(1), nullptr};
        return call;
    }

    // Declared before the manager, which is built on this fixture's client and object manager and
    // is therefore destroyed first.
    test::ManagerFixture f;
    std::unique_ptr<RpcManager> rpc;
};

// The order of the forms is the order of the outcome columns below, and the last enumerator sizes
// that array, so a new form needs a column in every row.
enum Form
{
    kToSelf,
    kToObjectOwner,
    kToOther,
    kBroadcast,
    kBroadcastToOthers,
    kToRoomOwner,
    kFormCount
};

TEST(RpcManagerTest, WhereEachFormRunsForEachKindAndCaller)
{
    struct Caller
    {
        const char* name;
        std::uint8_t roomOwner, objectOwner;
    };
    // The local member is user 2; the other member is user 4.
    const Caller callers[] = {{"room owner", 2, 3}, {"object owner", 1, 2}, {"other", 1, 3}};
    struct Row
    {
        std::int32_t kind;
        std::size_t caller;
        const char* outcomes[kFormCount];
    };
    // The rows show the rule per kind: 0 allows everything, 1 needs the room owner as target, 2
    // the room owner as caller, 3 the object owner as target, 4 the object owner as caller, and 5
    // allows nothing. A broadcast is refused whole: with kind 1 the room owner may call itself,
    // yet its broadcast does not run even locally.
    const Row rows[] = {
        {0, 0, {"here", "to 3", "to 4", "here, room", "room", "here"}},
        {1, 0, {"here", "refused", "refused", "refused", "refused", "here"}},
        {2, 0, {"here", "to 3", "to 4", "here, room", "room", "here"}},
        {3, 0, {"refused", "to 3", "refused", "refused", "refused", "refused"}},
        {4, 0, {"refused", "refused", "refused", "refused", "refused", "refused"}},
        {5, 0, {"refused", "refused", "refused", "refused", "refused", "refused"}},
        {0, 1, {"here", "here", "to 4", "here, room", "room", "to 1"}},
        {1, 1, {"refused", "refused", "refused", "refused", "refused", "to 1"}},
        {2, 1, {"refused", "refused", "refused", "refused", "refused", "refused"}},
        {3, 1, {"here", "here", "refused", "refused", "refused", "refused"}},
        {4, 1, {"here", "here", "to 4", "here, room", "room", "to 1"}},
        {5, 1, {"refused", "refused", "refused", "refused", "refused", "refused"}},
        {0, 2, {"here", "to 3", "to 4", "here, room", "room", "to 1"}},
        {1, 2, {"refused", "refused", "refused", "refused", "refused", "to 1"}},
        {2, 2, {"refused", "refused", "refused", "refused", "refused", "refused"}},
        {3, 2, {"refused", "to 3", "refused", "refused", "refused", "refused"}},
        {4, 2, {"refused", "refused", "refused", "refused", "refused", "refused"}},
        {5, 2, {"refused", "refused", "refused", "refused", "refused", "refused"}},
    };
    for (const Row& row : rows)
    {
        const Caller& caller = callers[row.caller];
        for (int form = 0; form < kFormCount; ++form)
        {
            SCOPED_TRACE("kind " + std::to_string(row.kind) + ", caller " + caller.name + ", form " +
                         std::to_string(form));
            // Built anew for each form, because the log and the sent messages pile up within one
            // fixture.
            RpcFixture r(caller.roomOwner, caller.objectOwner);
            r.rpc->RegisterProcedure(kObject, std::make_shared<Procedure>(row.kind, r.f.log));
            r.f.log.clear();
            // Taken after the setup, so messages sent while the room and object were prepared are
            // not counted.
            const std::size_t before = r.f.SentCount();
            const net::object::ObjectVector arguments{net::object::ToObject(5)};
            switch (form)
            {
            case kToSelf: r.rpc->Send(User(2), kObject, kHash, 0, arguments); break;
            // For the object owner row this target is user 2 itself, which is why the table
            // expects "here" and not a message.
            case kToObjectOwner: r.rpc->Send(User(caller.objectOwner), kObject, kHash, 0, arguments); break;
            case kToOther: r.rpc->Send(User(4), kObject, kHash, 0, arguments); break;
            case kBroadcast: r.rpc->Broadcast(kObject, kHash, 0, arguments); break;
            case kBroadcastToOthers: r.rpc->BroadcastToOthers(kObject, kHash, 0, arguments); break;
            case kToRoomOwner: r.rpc->SendToRoomOwner(kObject, kHash, 0, arguments); break;
            }
            EXPECT_EQ(r.Outcome(before), row.outcomes[form]);
            // A refusal also has to be logged, so a call that was dropped silently fails here.
            if (std::string(row.outcomes[form]) == "refused")
            {
                EXPECT_TRUE(r.f.logs.Contains("Not allowed to"));
            }
        }
    }
}

TEST(RpcManagerTest, ReceiverDecidesOnRelayedCalls)
{
    // Who the local member is (room owner, object owner, neither) against who sent the call.
    struct Local
    {
        std::uint8_t roomOwner, objectOwner;
    };
    const Local locals[] = {{2, 3}, {1, 2}, {1, 3}};
    struct Row
    {
        std::int32_t kind;
        // Per local role, for senders room owner, object owner, other (user 4): Y runs, N refused.
        const char* runs[3];
    };
    // The columns follow the sender. Kind 2 gives "YNN" for every local role because only the
    // sender matters, while kind 1 gives all Y or all N because only the receiver's role matters.
    const Row rows[] = {
        {0, {"YYY", "YYY", "YYY"}}, {1, {"YYY", "NNN", "NNN"}}, {2, {"YNN", "YNN", "YNN"}},
        {3, {"NNN", "YYY", "NNN"}}, {4, {"NYN", "NYN", "NYN"}}, {5, {"NNN", "NNN", "NNN"}},
    };
    for (const Row& row : rows)
    {
        for (std::size_t l = 0; l < 3; ++l)
        {
            // The order matches the letters of a row. For the first local role the room owner is
            // user 2, so that call comes from the local member's own id.
            const std::uint8_t senders[] = {locals[l].roomOwner, locals[l].objectOwner, 4};
            for (std::size_t s = 0; s < 3; ++s)
            {
                SCOPED_TRACE("kind " + std::to_string(row.kind) + ", local " + std::to_string(l) +
                             ", sender " + std::to_string(s));
                RpcFixture r(locals[l].roomOwner, locals[l].objectOwner);
                r.rpc->RegisterProcedure(kObject, std::make_shared<Procedure>(row.kind, r.f.log));
                r.f.log.clear();
                // The room owner's and user 4's calls arrive as direct relays and the object
                // owner's as a room relay, so the check is covered on both paths.
                r.Relay(User(senders[s]), RpcFixture::Call(), s % 2 == 0);
                const bool ran = !r.f.log.empty();
                EXPECT_EQ(ran, row.runs[l][s] == 'Y');
                // The refusal line must be there exactly when the procedure did not run, so a call
                // that is both run and refused fails as well.
                EXPECT_EQ(r.f.logs.Contains("Not allowed to invoke RPC 77 from "), !ran);
            }
        }
    }
}

TEST(RpcManagerTest, ContextIsAppendedForProceduresThatAskForIt)
{
    RpcFixture r(1, 3);
    r.rpc->RegisterProcedure(kObject, std::make_shared<Procedure>(0, r.f.log, true));
    r.f.log.clear();
    // User 1 is found as member "o". User 4 has no member entry, yet its call still runs with the
    // uid alone. The local send has no arguments of its own, so the context is the only one, and
    // it names the local member "m".
    r.Relay(User(1), RpcFixture::Call());
    r.Relay(User(4), RpcFixture::Call());
    r.rpc->Send(User(2), kObject, kHash, 0, {});
    EXPECT_EQ(r.f.log,
              (std::vector<std::string>{"ran with 3 context uid member o", "ran with 3 context uid no member",
                                        "ran with 1 context uid member m"}));
}

TEST(RpcManagerTest, CullingModePicksTheRelayClassAndThePayloadTravels)
{
    // The local member owns nothing here, but kind 0 lets every send through, so only the culling
    // mode decides the message class.
    RpcFixture r(1, 3);
    r.rpc->RegisterProcedure(kObject, std::make_shared<Procedure>(0, r.f.log));
    struct Case
    {
        const char* name;
        std::function<void()> send;
        const net::object::MetaClass* relayClass;
        std::int32_t culling;
    };
    using namespace room::message;
    using net::object::MetaClassT;
    const net::object::ObjectVector two{net::object::ToObject(1), nullptr};
    const Case cases[] = {
        {"direct, no culling", [&] { r.rpc->Send(User(4), kObject, kHash, 0, two); },
         MetaClassT<RoomDirectRelayMessage>::GetInstance(), 0},
        {"direct, culled", [&] { r.rpc->Send(User(4), kObject, kHash, 1, two); },
         MetaClassT<RoomDirectRelayCulledMessage>::GetInstance(), 1},
        {"room, no culling", [&] { r.rpc->BroadcastToOthers(kObject, kHash, 0, two); },
         MetaClassT<RoomRelayMessage>::GetInstance(), 0},
        {"room, culled with any mode", [&] { r.rpc->BroadcastToOthers(kObject, kHash, 5, {}); },
         MetaClassT<RoomRelayCulledMessage>::GetInstance(), 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.send();
        const auto sent = r.f.room.connection.channel->DecodeLastSent();
        ASSERT_NE(sent, nullptr);
        // Compares the exact class, where a cast would also accept a derived one.
        ASSERT_EQ(sent->GetMetaClass(), c.relayClass);
        std::shared_ptr<net::object::Object> relayed;
        // The culled classes are tried first, so their mode is checked even if a cast to a plain
        // class would succeed too.
        if (const auto m = std::dynamic_pointer_cast<RoomDirectRelayCulledMessage>(sent))
        {
            EXPECT_EQ(m->m_cullingMode, c.culling);
            relayed = m->m_messageToRelay;
        }
        else if (const auto m = std::dynamic_pointer_cast<RoomRelayCulledMessage>(sent))
        {
            EXPECT_EQ(m->m_cullingMode, c.culling);
            relayed = m->m_messageToRelay;
        }
        else if (const auto m = std::dynamic_pointer_cast<RoomDirectRelayMessage>(sent))
        {
            relayed = m->m_messageToRelay;
        }
        else if (const auto m = std::dynamic_pointer_cast<RoomRelayMessage>(sent))
        {
            relayed = m->m_messageToRelay;
        }
        const auto call = std::dynamic_pointer_cast<message::RpcMessage>(relayed);
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->m_instanceId, kObject);
        EXPECT_EQ(call->m_procedureHash, kHash);
        // The case with mode 5 is the one sent with an empty list; the others carry two arguments,
        // the null one included.
        EXPECT_EQ(call->m_arguments.m_value.size(), c.culling == 5 ? 0u : 2u);
    }
    // An empty payload arriving runs with no arguments.
    r.f.log.clear();
    auto empty = RpcFixture::Call();
    empty->m_arguments.m_value.clear();
    r.Relay(User(1), empty);
    EXPECT_EQ(r.f.log, (std::vector<std::string>{"ran with 0"}));
}

TEST(RpcManagerTest, RefusalsAreLoggedAndDropped)
{
    RpcFixture r(1, 3);
    r.rpc->RegisterProcedure(kObject, std::make_shared<Procedure>(0, r.f.log));
    // With a procedure stored under -1, the first four cases can only be refused because of the id
    // itself, not for want of a registered procedure.
    r.rpc->RegisterProcedure(-1, std::make_shared<Procedure>(0, r.f.log));
    r.f.log.clear();
    // One count serves all the cases below, since none of them may send anything.
    const std::size_t before = r.f.SentCount();
    struct Case
    {
        const char* name;
        std::function<void()> act;
        const char* line;
    };
    // The same unknown hash gives different lines: a broadcast reports it as not found, a send to
    // another member as not allowed. A missing sender is refused even for kind 0 and is printed as
    // 0. Object 13 never gets a procedure.
    const Case cases[] = {
        {"send without an instance id", [&] { r.rpc->Send(User(4), -1, kHash, 0, {}); },
         "Can't use RPC since the instance ID has not been assigned yet."},
        {"broadcast without an instance id", [&] { r.rpc->Broadcast(-1, kHash, 0, {}); },
         "Can't use RPC since the instance ID has not been assigned yet."},
        {"to others without an instance id", [&] { r.rpc->BroadcastToOthers(-1, kHash, 0, {}); },
         "Can't use RPC since the instance ID has not been assigned yet."},
        {"to the room owner without an instance id", [&] { r.rpc->SendToRoomOwner(-1, kHash, 0, {}); },
         "Can't use RPC since the instance ID has not been assigned yet."},
        {"an object without procedures", [&] { r.rpc->Send(User(4), 13, kHash, 0, {}); },
         "RPC functions not registered for instance 13"},
        {"an unknown hash", [&] { r.rpc->Broadcast(kObject, 78, 0, {}); }, "RPC function not found 78"},
        {"an unknown hash cannot be sent", [&] { r.rpc->Send(User(4), kObject, 78, 0, {}); },
         "Not allowed to send RPC 78 to "},
        {"a call without a sender", [&] { r.Relay(nullptr, RpcFixture::Call()); },
         "Not allowed to invoke RPC 77 from 0"},
        {"a call for an unknown object", [&] { r.Relay(User(1), RpcFixture::Call(13)); },
         "RPC functions not registered for instance 13"},
        {"a call for an unknown hash", [&] { r.Relay(User(1), RpcFixture::Call(kObject, 5)); },
         "RPC function not found 5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Several cases expect the same line, so one left from an earlier case would hide a
        // missing message.
        r.f.logs.Clear();
        c.act();
        EXPECT_TRUE(r.f.logs.Contains(c.line));
        EXPECT_TRUE(r.f.log.empty());
        EXPECT_EQ(r.f.SentCount(), before);
    }

    // Relays that carry no call leave the manager untouched.
    r.f.logs.Clear();
    // A payload of another class and a null payload are both ignored without a log line, as the
    // room may relay things other than calls.
    r.Relay(User(1), net::object::ToObject("chat"));
    r.Relay(User(1), nullptr);
    EXPECT_TRUE(r.f.log.empty());
    EXPECT_FALSE(r.f.logs.Contains("RPC"));

    // Outside a room nothing is sent or run.
    r.f.room.client->GetMatchRoomData()->SetMatchRoom(nullptr);
    r.rpc->Broadcast(kObject, kHash, 0, {});
    r.rpc->SendToRoomOwner(kObject, kHash, 0, {});
    r.Relay(User(1), RpcFixture::Call());
    // One line each for the broadcast, the send to the room owner and the incoming call, so
    // receiving checks for a room as well.
    EXPECT_EQ(r.f.logs.Count("Can't use RPC when not connected to a room."), 3u);
    EXPECT_TRUE(r.f.log.empty());
    EXPECT_EQ(r.f.SentCount(), before);
}

TEST(RpcManagerTest, Registry)
{
    RpcFixture r(1, 3);
    // A separate log tells the two procedures with the same hash apart.
    std::vector<std::string> second;
    r.rpc->RegisterProcedure(kObject, std::make_shared<Procedure>(0, r.f.log));
    r.rpc->RegisterProcedure(kObject, std::make_shared<Procedure>(0, second));
    EXPECT_TRUE(r.f.logs.Contains("Procedure with hash 77 already registerd for object 12"));
    r.f.log.clear();
    r.Relay(User(1), RpcFixture::Call());
    EXPECT_EQ(r.f.log.size(), 1u);
    EXPECT_TRUE(second.empty()) << "the first procedure stays";

    // Drops what was registered for the object; the next call is logged as unregistered and the
    // run count stays at one.
    r.rpc->UnregisterProcedures(kObject);
    r.Relay(User(1), RpcFixture::Call());
    EXPECT_EQ(r.f.log.size(), 1u);
    EXPECT_TRUE(r.f.logs.Contains("RPC functions not registered for instance 12"));

    // Kept as specified: -1 is stored like any id, so a call naming it runs.
    r.rpc->RegisterProcedure(-1, std::make_shared<Procedure>(0, second));
    // Sending refuses -1 before any lookup, but the receiving path has no such check. This is the
    // first line in the second log, since the duplicate above was never stored.
    r.Relay(User(1), RpcFixture::Call(-1));
    EXPECT_EQ(second.size(), 1u);

    // Unsubscribed when destroyed.
    r.rpc->RegisterProcedure(kObject, std::make_shared<Procedure>(0, r.f.log));
    // The channel outlives the manager, so a subscription left behind would call into a destroyed
    // object on the next delivery.
    r.rpc.reset();
    r.Relay(User(1), RpcFixture::Call());
    EXPECT_EQ(r.f.log.size(), 1u);
}

} // namespace
} // namespace nolva::client::ingame::rpc
