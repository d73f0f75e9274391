// Networked objects end to end over each room protocol: three logged-in members in one devserver room, each
// with a match-room client, a replica client, a network object manager and an RPC manager on its
// connection. Shows copies spawned once with their properties, sets leaving only when due and changed,
// deletes, deferred copies, a late joiner, an owner's leave deleting or handing over its objects, and every
// RPC form under every permission kind as the devserver relays it.
#include "support/NetworkObjectMembers.h"

#include "client/ingame/rpc/RpcContext.h"
#include "client/ingame/rpc/RpcManager.h"
#include "client/ingame/rpc/message/RpcMessage.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/match/room/message/MatchRoomKickResponse.h"
#include "client/room/message/RoomDirectRelayResponse.h"
#include "client/room/message/RoomJoinResponse.h"
#include "client/room/message/RoomLeaveResponse.h"
#include "client/room/message/RoomRelayCulledResponse.h"
#include "client/room/message/RoomRelayMessage.h"
#include "client/room/message/RoomRelayResponse.h"
#include "support/HeaderForms.h"
#include "support/NetworkObjectTestSupport.h"
#include "support/ReplicaTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nolva::e2e::test
{
namespace
{

using client::ingame::rpc::RpcContext;

TEST_P(NetworkObjectE2eTest, ACreateSpawnsOnceAtEachPeerAndSetsLeaveOnlyWhenDueAndChanged)
{
    RoomOfThree();
    const auto owned = Own(A());
    const std::int64_t id = owned->GetInstanceId();
    ASSERT_NE(id, -1);
    EXPECT_TRUE(owned->IsOwner());
    EXPECT_TRUE(A().spawner->made.empty());
    for (Member* peer : {&B(), &C()})
    {
        SCOPED_TRACE(peer->name);
        ASSERT_EQ(peer->spawner->made.size(), 1u);
        const auto copy = peer->Find(id);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy, peer->spawner->made[0]);
        EXPECT_FALSE(copy->IsOwner());
        EXPECT_TRUE(SameUid(copy->GetOwnerUid(), A().uid));
        // The copy's one group holds both properties.
        EXPECT_EQ(ValueAt(*copy, 0, 0), 10);
        EXPECT_EQ(ValueAt(*copy, 0, 1), 3);
        EXPECT_EQ(peer->log,
                  (std::vector<std::string>{"CreateInstance", "copy0 OnInit", "copy0 OnSyncBegin"}));
    }

    const std::size_t before = B().SetsHeard();
    ASSERT_EQ(C().SetsHeard(), before);
    const auto& scheduled = static_cast<const ScheduledSyncGroup&>(*owned->GetSyncGroups()[0]);
    struct Step
    {
        const char* what;
        // When the owner syncs, counted from the scheduled group's last stamp (at least the 30 ms that
        // each step's delivery takes).
        std::int64_t sinceStampMs;
        int hp;
        bool markMana;
        int mana;
        // Checked after delivery; else the next step runs at once, and a set that left early shows in
        // the count of a later step.
        bool settle;
        bool reaches;
        int hpThere;
        int manaThere;
    };
    // The create stamped the scheduled group; its interval is 200 ms and due means strictly later. A due
    // group is stamped again whether or not its values changed.
    const Step steps[] = {
        {"changed, not due", 100, 11, false, 3, false, false, 10, 3},
        {"changed again, at the interval", 200, 12, false, 3, false, false, 10, 3},
        {"changed again, past the interval", 201, 13, false, 3, true, true, 13, 3},
        {"unchanged, due", 201, 13, false, 3, true, false, 13, 3},
        {"manual marked, unchanged", 50, 13, true, 3, true, false, 13, 3},
        {"manual marked, changed", 100, 13, true, 4, true, true, 13, 4},
        {"manual changed, unmarked", 150, 13, false, 5, true, false, 13, 4},
        {"scheduled changed, not due", 190, 14, false, 5, true, false, 13, 4},
    };
    std::size_t expected = before;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        const std::int64_t elapsed = m_clock.Nanoseconds() - scheduled.GetLastSyncNanoseconds();
        const std::int64_t advance = step.sinceStampMs * net::util::kNanosecondsPerMillisecond - elapsed;
        ASSERT_GE(advance, 0);
        m_clock.AdvanceNanoseconds(advance);
        SetValue(*owned, 0, step.hp);
        SetValue(*owned, 1, step.mana);
        static_cast<ManualSyncGroup&>(*owned->GetSyncGroups()[1]).m_dirty = step.markMana;
        A().manager->SyncOwnedObjects();
        expected += step.reaches ? 1 : 0;
        if (!step.settle)
        {
            continue;
        }
        Settle();
        EXPECT_EQ(B().SetsHeard(), expected);
        EXPECT_EQ(C().SetsHeard(), expected);
        for (Member* peer : {&B(), &C()})
        {
            const auto there = peer->Find(id);
            ASSERT_NE(there, nullptr);
            EXPECT_EQ(ValueAt(*there, 0, 0), step.hpThere);
            EXPECT_EQ(ValueAt(*there, 0, 1), step.manaThere);
        }
    }
    // Nothing went back to the owner, and nobody spawned twice.
    EXPECT_EQ(A().SetsHeard(), 0u);
    EXPECT_EQ(B().spawner->made.size(), 1u);
    EXPECT_EQ(C().spawner->made.size(), 1u);
}

TEST_P(NetworkObjectE2eTest, DeletesGoBothWaysUnlessDestroyEventsAreOff)
{
    RoomOfThree();
    const auto ofA = Own(A());
    const auto ofB = Own(B());
    const std::int64_t idA = ofA->GetInstanceId();
    const std::int64_t idB = ofB->GetInstanceId();
    ASSERT_NE(C().Find(idA), nullptr);
    ASSERT_NE(C().Find(idB), nullptr);
    // C's copy of B's object does not take destroy events: the engine keeps it.
    C().Find(idB)->destroyEvents = false;

    const auto copyOfAAtB = B().Find(idA);
    const auto copyOfAAtC = C().Find(idA);
    ofA->OnDelete();
    Settle();
    EXPECT_EQ(A().Find(idA), nullptr);
    EXPECT_EQ(B().Find(idA), nullptr);
    EXPECT_EQ(C().Find(idA), nullptr);
    EXPECT_FALSE(copyOfAAtB->IsInitialized());
    EXPECT_FALSE(copyOfAAtC->IsInitialized());
    EXPECT_EQ(m_server->GetReplicas().GetReplicaCount(), 1u);

    const auto copyOfBAtA = A().Find(idB);
    const auto copyOfBAtC = C().Find(idB);
    ofB->OnDelete();
    Settle();
    EXPECT_EQ(B().Find(idB), nullptr);
    EXPECT_EQ(A().Find(idB), nullptr);
    EXPECT_FALSE(copyOfBAtA->IsInitialized());
    EXPECT_EQ(C().Find(idB), copyOfBAtC);
    EXPECT_TRUE(copyOfBAtC->IsInitialized());
    EXPECT_EQ(std::count(C().log.begin(), C().log.end(), "copy1 OnDestroy"), 0);
    EXPECT_EQ(m_server->GetReplicas().GetReplicaCount(), 0u);
}

TEST_P(NetworkObjectE2eTest, PausedCopiesWaitForResumeAndClearDropsTheCopiesOnly)
{
    RoomOfThree();
    B().manager->PauseInstantiation();
    const auto owned = Own(A(), 1, 42, 7);
    const std::int64_t id = owned->GetInstanceId();
    const auto waiting = B().Find(id);
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->IsInitialized());
    EXPECT_EQ(B().log, (std::vector<std::string>{"CreateDeferredInstance", "copy0 OnSyncBegin"}));
    // The properties are on the copy already; the engine side is not.
    EXPECT_EQ(ValueAt(*waiting, 0, 0), 42);

    B().manager->ResumeInstantiation();
    EXPECT_TRUE(waiting->IsInitialized());
    EXPECT_EQ(B().log, (std::vector<std::string>{"CreateDeferredInstance", "copy0 OnSyncBegin",
                                                 "CompleteInstance", "copy0 OnInit", "copy0 OnSyncBegin"}));
    EXPECT_EQ(ValueAt(*waiting, 0, 1), 7);

    // Clear at B: its copy goes there, the replica stays and A's sets still reach C.
    B().manager->Clear();
    EXPECT_TRUE(B().manager->GetNetworkObjects().empty());
    EXPECT_FALSE(waiting->IsInitialized());
    SetValue(*owned, 1, 8);
    static_cast<ManualSyncGroup&>(*owned->GetSyncGroups()[1]).m_dirty = true;
    A().manager->SyncOwnedObjects();
    Settle();
    EXPECT_EQ(m_server->GetReplicas().GetReplicaCount(), 1u);
    EXPECT_EQ(ValueAt(*C().Find(id), 0, 1), 8);
    EXPECT_EQ(ValueAt(*waiting, 0, 1), 7);
}

TEST_P(NetworkObjectE2eTest, ALateJoinerSpawnsTheExistingObjects)
{
    const std::int64_t roomId = NewRoom(A());
    Join(B(), roomId);
    const auto first = Own(A(), 1, 1, 2);
    const auto second = Own(B(), 2, 3, 4);
    Join(C(), roomId);
    ASSERT_EQ(C().spawner->made.size(), 2u);
    const auto one = C().Find(first->GetInstanceId());
    const auto two = C().Find(second->GetInstanceId());
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(std::make_pair(ValueAt(*one, 0, 0), ValueAt(*one, 0, 1)), std::make_pair(1, 2));
    EXPECT_EQ(std::make_pair(ValueAt(*two, 0, 0), ValueAt(*two, 0, 1)), std::make_pair(3, 4));
    EXPECT_TRUE(SameUid(two->GetOwnerUid(), B().uid));
    EXPECT_TRUE(one->IsInitialized());
}

TEST_P(NetworkObjectE2eTest, AnOwnersLeaveDeletesOrHandsOverItsObjects)
{
    RoomOfThree();
    const auto deleted = Own(B(), client::ingame::object::kDeleteOnConnectionClosed);
    const auto passed = Own(B(), client::ingame::object::kPassOwnershipOnConnectionClosed, 5, 6);
    const std::int64_t gone = deleted->GetInstanceId();
    const std::int64_t kept = passed->GetInstanceId();
    Leave(B());
    for (Member* peer : {&A(), &C()})
    {
        SCOPED_TRACE(peer->name);
        EXPECT_EQ(peer->Find(gone), nullptr);
        ASSERT_NE(peer->Find(kept), nullptr);
    }
    // One of the two stayers owns the passed object now, and only it heard so.
    Member* heir = A().Find(kept)->IsOwner() ? &A() : &C();
    Member* third = heir == &A() ? &C() : &A();
    const auto taken = heir->Find(kept);
    EXPECT_TRUE(taken->IsOwner());
    EXPECT_FALSE(third->Find(kept)->IsOwner());
    EXPECT_EQ(std::count(heir->log.begin(), heir->log.end(), taken->name + " OnOwnershipReceived"), 1);
    EXPECT_EQ(std::count_if(third->log.begin(), third->log.end(),
                            [](const std::string& line) { return line.ends_with("OnOwnershipReceived"); }),
              0);

    // The heir's sets reach the third member.
    auto& hp = const_cast<TestSyncProperty&>(client::ingame::test::PropertyOf(*taken, 0, 0));
    hp.value = Int(99);
    static_cast<ManualSyncGroup&>(*taken->GetSyncGroups()[0]).m_dirty = true;
    heir->manager->SyncOwnedObjects();
    Settle();
    EXPECT_EQ(ValueAt(*third->Find(kept), 0, 0), 99);
    EXPECT_EQ(ValueAt(*third->Find(kept), 0, 1), 6);
}

// What a stayer hears when a member goes, however it goes: the leave, the room's update when the owner
// went, then what became of the leaver's replicas, in the order the server decided them.
TEST_P(NetworkObjectE2eTest, AStayerHearsTheLeaveThenTheRoomThenTheReplicas)
{
    enum class Way
    {
        kLeave,
        kKick,
        kClose,
    };
    struct Case
    {
        const char* what;
        Way way;
        // 0: A, the room owner; 1: B.
        std::size_t leaver;
        bool roomUpdate;
    };
    const Case cases[] = {
        {"B leaves", Way::kLeave, 1, false}, {"B is kicked", Way::kKick, 1, false},
        {"B closes", Way::kClose, 1, false}, {"A leaves", Way::kLeave, 0, true},
        {"A closes", Way::kClose, 0, true},
    };
    const char* names[] = {"A", "B", "C"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Fresh members on fresh connections in a fresh room.
        for (std::size_t i = 0; i < std::size(m_members); ++i)
        {
            m_members[i].rpc.reset();
            m_members[i] = Member{};
            // The spawner logs into its own member's log.
            m_members[i].spawner = std::make_shared<TestSpawner>(kType, m_members[i].log);
            m_members[i].name = names[i];
            ConnectMember(m_members[i]);
        }
        RoomOfThree();
        Member& leaver = m_members[c.leaver];
        Own(leaver, client::ingame::object::kDeleteOnConnectionClosed);
        Own(leaver, client::ingame::object::kPassOwnershipOnConnectionClosed);
        std::vector<std::pair<Member*, std::size_t>> stayers;
        for (Member& member : m_members)
        {
            if (&member != &leaver)
            {
                stayers.emplace_back(&member, member.client->state->messages.size());
            }
        }
        switch (c.way)
        {
        case Way::kLeave: Leave(leaver); break;
        case Way::kKick:
        {
            auto outcome = std::make_shared<Outcome<client::match::room::message::MatchRoomKickResponse>>();
            A().rooms->KickMember(leaver.uid, outcome->OnSuccess(), outcome->OnFailure(), {});
            EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
            EXPECT_NE(outcome->response, nullptr) << "code " << outcome->code;
            Settle();
            break;
        }
        case Way::kClose:
            leaver.client->channel->Close();
            PumpFor(100);
            break;
        }
        std::vector<std::string> expected = {"RoomLeaveNotification", "ReplicaDeleteNotification",
                                             "ReplicaChangeOwnerNotification"};
        if (c.roomUpdate)
        {
            expected.insert(expected.begin() + 1, "RoomSetNotification");
        }
        for (const auto& [stayer, mark] : stayers)
        {
            SCOPED_TRACE(stayer->name);
            const auto& messages = stayer->client->state->messages;
            std::vector<std::string> notes;
            for (std::size_t i = mark; i < messages.size(); ++i)
            {
                if (messages[i].ends_with("Notification"))
                {
                    notes.push_back(messages[i]);
                }
            }
            EXPECT_EQ(notes, expected);
        }
    }
}

// The server's culling hook reaches the one member it names, and only for a cullable replica.
TEST_P(NetworkObjectE2eTest, TheCullingHookTellsOneMemberItsCopyIsCulledOrVisible)
{
    RoomOfThree();
    auto& replicas = m_server->GetReplicas();
    const auto plain = Own(A());
    auto cullable = std::make_shared<TestNetworkObject>(kType, A().log);
    cullable->cullable = true;
    cullable->AddSyncGroup(std::make_shared<ManualSyncGroup>());
    A().manager->CreateNetworkObject(cullable);
    ASSERT_TRUE(PumpUntil([&] { return cullable->GetReplica() != nullptr; }));
    Settle();
    const std::int64_t id = cullable->GetInstanceId();
    const auto events = [](const Member& member)
    {
        std::vector<std::string> culling;
        for (const std::string& line : member.log)
        {
            if (line.find("Cull") != std::string::npos)
            {
                culling.push_back(line);
            }
        }
        return culling;
    };

    struct Case
    {
        const char* what;
        std::int64_t replicaId;
        bool culled;
        bool accepted;
        std::vector<std::string> atB;
    };
    const Case cases[] = {
        {"culled", id, true, true, {"copy1 OnCulled"}},
        {"visible again", id, false, true, {"copy1 OnCulled", "copy1 OnCullingEnd"}},
        {"a replica that is not cullable",
         plain->GetInstanceId(),
         true,
         false,
         {"copy1 OnCulled", "copy1 OnCullingEnd"}},
        {"no such replica", id + 100, true, false, {"copy1 OnCulled", "copy1 OnCullingEnd"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(replicas.SetCulled(c.replicaId, *B().uid, c.culled), c.accepted);
        Settle();
        EXPECT_EQ(events(B()), c.atB);
        EXPECT_EQ(events(C()), std::vector<std::string>{});
        EXPECT_EQ(events(A()), std::vector<std::string>{});
    }
    // Nobody outside the room hears of it.
    EXPECT_FALSE(replicas.SetCulled(id, *client::room::test::User(99), true));
}

// A procedure of one permission kind at one member: each run is recorded as "<sender>><runner>", and what
// was wrong with its arguments (7, nil, then the context naming the sender) as a fault.
class RecordingProcedure final : public client::ingame::rpc::RpcProcedure
{
public:
    RecordingProcedure(std::int32_t kind, std::string runner,
                       std::function<std::string(const ObjectPtr&)> name, std::vector<std::string>& runs,
                       std::vector<std::string>& faults)
        : m_runner(std::move(runner)), m_name(std::move(name)), m_runs(runs), m_faults(faults)
    {
        m_hash = HashOf(kind);
        m_permission = kind;
    }
    static std::int32_t HashOf(std::int32_t kind)
    {
        return net::object::SuperFastHash("Procedure" + std::to_string(kind));
    }
    bool WantsContext() const override { return true; }
    void Call(const net::object::ObjectVector& arguments) override
    {
        const auto* context =
            arguments.size() == 3 ? dynamic_cast<const RpcContext*>(arguments[2].get()) : nullptr;
        if (context == nullptr || IntOf(arguments[0]) != 7 || arguments[1] != nullptr)
        {
            m_faults.push_back(m_runner + " got " + std::to_string(arguments.size()) + " arguments");
            return;
        }
        // The member record, when present, is the sender's own.
        if (context->m_sender == nullptr || !SameUid(context->m_sender->m_uid, context->m_senderUid))
        {
            m_faults.push_back(m_runner + " got no member record of its sender");
        }
        m_runs.push_back(m_name(context->m_senderUid) + ">" + m_runner);
    }

private:
    std::string m_runner;
    std::function<std::string(const ObjectPtr&)> m_name;
    std::vector<std::string>& m_runs;
    std::vector<std::string>& m_faults;
};

enum class Form
{
    SendToSelf,
    SendToObjectOwner,
    // To the member that is neither the caller nor the object owner (the room owner for the third).
    SendToAnother,
    Broadcast,
    BroadcastToOthers,
    SendToRoomOwner,
};

// Where each call runs: the runners for callers A (room owner), B (object owner) and C (neither).
struct RpcCase
{
    std::int32_t kind;
    Form form;
    const char* byA;
    const char* byB;
    const char* byC;
};

const RpcCase kRpcCases[] = {
    // Anyone.
    {0, Form::SendToSelf, "A", "B", "C"},
    {0, Form::SendToObjectOwner, "B", "B", "B"},
    {0, Form::SendToAnother, "C", "C", "A"},
    {0, Form::Broadcast, "ABC", "ABC", "ABC"},
    {0, Form::BroadcastToOthers, "BC", "AC", "AB"},
    {0, Form::SendToRoomOwner, "A", "A", "A"},
    // To the room owner: never as a broadcast.
    {1, Form::SendToSelf, "A", "", ""},
    {1, Form::SendToObjectOwner, "", "", ""},
    {1, Form::SendToAnother, "", "", "A"},
    {1, Form::Broadcast, "", "", ""},
    {1, Form::BroadcastToOthers, "", "", ""},
    {1, Form::SendToRoomOwner, "A", "A", "A"},
    // From the room owner.
    {2, Form::SendToSelf, "A", "", ""},
    {2, Form::SendToObjectOwner, "B", "", ""},
    {2, Form::SendToAnother, "C", "", ""},
    {2, Form::Broadcast, "ABC", "", ""},
    {2, Form::BroadcastToOthers, "BC", "", ""},
    {2, Form::SendToRoomOwner, "A", "", ""},
    // To the object owner: never as a broadcast.
    {3, Form::SendToSelf, "", "B", ""},
    {3, Form::SendToObjectOwner, "B", "B", "B"},
    {3, Form::SendToAnother, "", "", ""},
    {3, Form::Broadcast, "", "", ""},
    {3, Form::BroadcastToOthers, "", "", ""},
    {3, Form::SendToRoomOwner, "", "", ""},
    // From the object owner.
    {4, Form::SendToSelf, "", "B", ""},
    {4, Form::SendToObjectOwner, "", "B", ""},
    {4, Form::SendToAnother, "", "C", ""},
    {4, Form::Broadcast, "", "ABC", ""},
    {4, Form::BroadcastToOthers, "", "AC", ""},
    {4, Form::SendToRoomOwner, "", "A", ""},
    // No kind: refused everywhere.
    {5, Form::SendToSelf, "", "", ""},
    {5, Form::SendToObjectOwner, "", "", ""},
    {5, Form::SendToAnother, "", "", ""},
    {5, Form::Broadcast, "", "", ""},
    {5, Form::BroadcastToOthers, "", "", ""},
    {5, Form::SendToRoomOwner, "", "", ""},
};

class NetworkObjectRpcE2eTest : public NetworkObjectE2eTest
{
protected:
    // A owns the room, B the object; every member registers a procedure of each kind 0 to 5 on it.
    void SetUpRoom()
    {
        m_roomId = RoomOfThree();
        m_object = Own(B());
        m_id = m_object->GetInstanceId();
        for (Member& member : m_members)
        {
            for (std::int32_t kind = 0; kind <= 5; ++kind)
            {
                member.rpc->RegisterProcedure(
                    m_id, std::make_shared<RecordingProcedure>(
                              kind, member.name, [this](const ObjectPtr& uid) { return NameOfUid(uid); },
                              m_runs, m_faults));
            }
        }
    }
    std::string NameOfUid(const ObjectPtr& uid) const
    {
        const auto typed = std::dynamic_pointer_cast<client::core::UID>(uid);
        for (const Member& member : m_members)
        {
            if (SameUid(member.uid, typed))
            {
                return member.name;
            }
        }
        return "?";
    }
    static net::object::ObjectVector Arguments() { return {Int(7), nullptr}; }
    void Call(Member& caller, Form form, std::int32_t kind)
    {
        const std::int32_t hash = RecordingProcedure::HashOf(kind);
        Member& another = &caller == &A() || &caller == &B() ? C() : A();
        auto& rpc = *caller.rpc;
        switch (form)
        {
        case Form::SendToSelf: rpc.Send(caller.uid, m_id, hash, RpcManager::kNoCulling, Arguments()); break;
        case Form::SendToObjectOwner:
            rpc.Send(B().uid, m_id, hash, RpcManager::kNoCulling, Arguments());
            break;
        case Form::SendToAnother:
            rpc.Send(another.uid, m_id, hash, RpcManager::kNoCulling, Arguments());
            break;
        case Form::Broadcast: rpc.Broadcast(m_id, hash, RpcManager::kNoCulling, Arguments()); break;
        case Form::BroadcastToOthers:
            rpc.BroadcastToOthers(m_id, hash, RpcManager::kNoCulling, Arguments());
            break;
        case Form::SendToRoomOwner:
            rpc.SendToRoomOwner(m_id, hash, RpcManager::kNoCulling, Arguments());
            break;
        }
    }
    // The runs since the last look, sorted: "<sender>><runner>".
    std::vector<std::string> TakeRuns()
    {
        std::vector<std::string> runs = std::move(m_runs);
        m_runs.clear();
        std::sort(runs.begin(), runs.end());
        return runs;
    }

    // Every row of the table, each caller's call made and delivered.
    void ExpectTable()
    {
        for (const RpcCase& row : kRpcCases)
        {
            SCOPED_TRACE("kind " + std::to_string(row.kind) + " form " +
                         std::to_string(static_cast<int>(row.form)));
            std::vector<std::string> expected;
            const std::pair<Member*, const char*> callers[] = {
                {&A(), row.byA}, {&B(), row.byB}, {&C(), row.byC}};
            for (const auto& [caller, runners] : callers)
            {
                Call(*caller, row.form, row.kind);
                for (const char* runner = runners; *runner != '\0'; ++runner)
                {
                    expected.push_back(caller->name + ">" + std::string(1, *runner));
                }
            }
            Settle();
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(TakeRuns(), expected);
        }
    }

    std::shared_ptr<TestNetworkObject> m_object;
    std::int64_t m_id = -1;
    std::int64_t m_roomId = 0;
    std::vector<std::string> m_runs;
    std::vector<std::string> m_faults;
};

TEST_P(NetworkObjectRpcE2eTest, EveryFormRunsWhereItsKindAllowsForEveryCaller)
{
    SetUpRoom();
    ExpectTable();
    EXPECT_EQ(m_faults, std::vector<std::string>{});
}

// A raw relay skips the sender's checks; the receiver's check, with the sender the server wrote, decides.
TEST_P(NetworkObjectRpcE2eTest, ARawCallPastTheSendersChecksIsRefusedByTheReceiver)
{
    SetUpRoom();
    const auto raw = [this](std::int32_t kind)
    {
        auto message = std::make_shared<client::ingame::rpc::message::RpcMessage>();
        message->m_instanceId = m_id;
        message->m_procedureHash = RecordingProcedure::HashOf(kind);
        message->m_arguments.m_value = Arguments();
        return message;
    };
    struct Case
    {
        const char* what;
        std::int32_t kind;
        bool toAll;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {"from the room owner, by C to B", 2, false, {}},
        {"from the object owner, by C to all", 4, true, {}},
        {"to the room owner, by C to B", 1, false, {}},
        {"to the object owner, by C to all", 3, true, {"C>B"}},
        {"to the room owner, by C to all", 1, true, {"C>A"}},
        {"no kind, by C to all", 5, true, {}},
        {"anyone, by C to all", 0, true, {"C>A", "C>B"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.toAll)
        {
            C().rooms->SendRoomRelay(true, raw(c.kind), nullptr, nullptr, nullptr);
        }
        else
        {
            C().rooms->SendRoomDirectRelay(true, B().uid, raw(c.kind), nullptr, nullptr, nullptr);
        }
        Settle();
        EXPECT_EQ(TakeRuns(), c.runs);
    }
    EXPECT_EQ(m_faults, std::vector<std::string>{});
}

// The devserver knows the kinds of the procedures (kind 0 left unlisted): the same table holds, and a raw
// call that the table refuses is refused by the server and reaches nobody.
class NetworkObjectRpcCheckedE2eTest : public NetworkObjectRpcE2eTest
{
protected:
    devserver::DevServerConfig Config() const override
    {
        auto config = DefaultConfig();
        for (std::int32_t kind = 1; kind <= 5; ++kind)
        {
            config.m_rooms.m_rpcPermissionKinds[RecordingProcedure::HashOf(kind)] = kind;
        }
        return config;
    }
};

TEST_P(NetworkObjectRpcCheckedE2eTest, EveryFormStillRunsWhereItsKindAllows)
{
    SetUpRoom();
    ExpectTable();
    EXPECT_EQ(m_faults, std::vector<std::string>{});
}

TEST_P(NetworkObjectRpcCheckedE2eTest, ARawCallItsKindRefusesIsRefusedByTheServerAndReachesNobody)
{
    SetUpRoom();
    struct Case
    {
        const char* what;
        std::int32_t kind;
        std::int64_t instanceId;
        bool toAll;
        std::int32_t code;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {"from the room owner, by C to B", 2, m_id, false, 6002, {}},
        {"to the room owner, by C to B", 1, m_id, false, 6002, {}},
        {"to the room owner, by C to all", 1, m_id, true, 6002, {}},
        {"from the object owner, by C to all", 4, m_id, true, 6000, {}},
        {"to the object owner, by C to all", 3, m_id, true, 6000, {}},
        {"from the object owner of no replica, by C to B", 4, m_id + 100, false, 6000, {}},
        {"no kind, by C to B", 5, m_id, false, 6000, {}},
        {"to the object owner, by C to B", 3, m_id, false, 0, {"C>B"}},
        {"anyone, unlisted, by C to all", 0, m_id, true, 0, {"C>A", "C>B"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto message = std::make_shared<client::ingame::rpc::message::RpcMessage>();
        message->m_instanceId = c.instanceId;
        message->m_procedureHash = RecordingProcedure::HashOf(c.kind);
        message->m_arguments.m_value = Arguments();
        std::int32_t code = -1;
        if (c.toAll)
        {
            auto outcome = std::make_shared<Outcome<client::room::message::RoomRelayResponse>>();
            C().rooms->SendRoomRelay(true, message, outcome->OnSuccess(), outcome->OnFailure(), nullptr);
            EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
            code = outcome->response != nullptr ? 0 : outcome->code;
        }
        else
        {
            auto outcome = std::make_shared<Outcome<client::room::message::RoomDirectRelayResponse>>();
            C().rooms->SendRoomDirectRelay(true, B().uid, message, outcome->OnSuccess(), outcome->OnFailure(),
                                           nullptr);
            EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
            code = outcome->response != nullptr ? 0 : outcome->code;
        }
        EXPECT_EQ(code, c.code);
        Settle();
        EXPECT_EQ(TakeRuns(), c.runs);
    }
    // Other relays pass unread, and the room's sets still reach every member.
    const std::size_t relays = A().client->state->Received("RoomRelayNotification");
    C().rooms->SendRoomRelay(true, std::make_shared<net::object::StringObject>("chat"), nullptr, nullptr,
                             nullptr);
    SetValue(*m_object, 1, 9);
    static_cast<ManualSyncGroup&>(*m_object->GetSyncGroups()[1]).m_dirty = true;
    B().manager->SyncOwnedObjects();
    Settle();
    EXPECT_EQ(A().client->state->Received("RoomRelayNotification"), relays + 1);
    EXPECT_EQ(ValueAt(*A().Find(m_id), 0, 1), 9);
    EXPECT_EQ(ValueAt(*C().Find(m_id), 0, 1), 9);
    EXPECT_EQ(m_faults, std::vector<std::string>{});
}

// A call is checked in whatever header form its sender writes it, as the receivers read every form: a call
// of the room owner's by C reaches nobody in each form, a call for anyone runs at both others in each.
TEST_P(NetworkObjectRpcCheckedE2eTest, ARawCallIsCheckedInEveryHeaderForm)
{
    SetUpRoom();
    struct Case
    {
        std::int32_t kind;
        std::vector<std::string> runs;
        std::size_t notes;
    };
    const Case cases[] = {
        {2, {}, 0},
        {0, {"C>A", "C>B"}, 1},
    };
    std::int32_t requestId = 4000000;
    for (nolva::test::HeaderForm form : nolva::test::kAllHeaderForms)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(nolva::test::ToString(form)) + ", kind " + std::to_string(c.kind));
            auto message = std::make_shared<client::ingame::rpc::message::RpcMessage>();
            message->m_instanceId = m_id;
            message->m_procedureHash = RecordingProcedure::HashOf(c.kind);
            message->m_arguments.m_value = Arguments();
            auto relay = std::make_shared<client::room::message::RoomRelayMessage>();
            relay->m_requestId = ++requestId;
            relay->m_roomId = m_roomId;
            relay->m_messageToRelay = message;
            // The call at the end of the relay's body, its header written in the form.
            const nolva::test::Bytes call = nolva::test::Encode(message);
            nolva::test::Bytes body = nolva::test::Encode(relay);
            const auto at = std::search(body.begin(), body.end(), call.begin(), call.end());
            ASSERT_NE(at, body.end());
            const nolva::test::Bytes formed = nolva::test::WithHeaderForm(call, form);
            body.insert(body.erase(at, at + static_cast<std::ptrdiff_t>(call.size())), formed.begin(),
                        formed.end());
            const std::size_t notesAtA = A().client->state->Received("RoomRelayNotification");
            const std::size_t notesAtB = B().client->state->Received("RoomRelayNotification");
            ASSERT_TRUE(C().client->channel->SendEncoded(
                {reinterpret_cast<const char*>(body.data()), body.size()}, true));
            Settle();
            EXPECT_EQ(A().client->state->Received("RoomRelayNotification"), notesAtA + c.notes);
            EXPECT_EQ(B().client->state->Received("RoomRelayNotification"), notesAtB + c.notes);
            EXPECT_EQ(TakeRuns(), c.runs);
        }
    }
    EXPECT_EQ(m_faults, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Protocols, NetworkObjectRpcCheckedE2eTest, ::testing::ValuesIn(kProtocols),
                         ProtocolName);

// A procedure that takes any arguments: each run recorded as "<sender>><runner>:<count>", the count without
// the context, which names the sender.
class CountingProcedure final : public client::ingame::rpc::RpcProcedure
{
public:
    CountingProcedure(std::string runner, std::function<std::string(const ObjectPtr&)> name,
                      std::vector<std::string>& runs)
        : m_runner(std::move(runner)), m_name(std::move(name)), m_runs(runs)
    {
        m_hash = kHash;
        m_permission = 0;
    }
    static constexpr std::int32_t kHash = 4242;
    bool WantsContext() const override { return true; }
    void Call(const net::object::ObjectVector& arguments) override
    {
        const auto* context =
            !arguments.empty() ? dynamic_cast<const RpcContext*>(arguments.back().get()) : nullptr;
        m_runs.push_back((context != nullptr ? m_name(context->m_senderUid) : std::string("?")) + ">" +
                         m_runner + ":" + std::to_string(arguments.size() - (context != nullptr ? 1 : 0)));
    }

private:
    std::string m_runner;
    std::function<std::string(const ObjectPtr&)> m_name;
    std::vector<std::string>& m_runs;
};

// Culling mode 1 through a devserver where C does not see A (every other member sees every other): the
// culled relay forms reach only the members that see the caller, the server's kind check holds for them as
// for the plain forms, and a call without arguments arrives as one.
class NetworkObjectRpcCulledE2eTest : public NetworkObjectRpcCheckedE2eTest
{
protected:
    devserver::DevServerConfig Config() const override
    {
        auto config = NetworkObjectRpcCheckedE2eTest::Config();
        config.m_rooms.m_visibility = [this](const client::core::UID& viewer, const client::core::UID& sender)
        {
            const auto is = [](const std::shared_ptr<client::core::UID>& uid, const client::core::UID& other)
            { return uid != nullptr && uid->Compare(other) == 0; };
            return !(is(m_members[2].uid, viewer) && is(m_members[0].uid, sender));
        };
        return config;
    }
};

TEST_P(NetworkObjectRpcCulledE2eTest, CulledCallsReachOnlyTheMembersThatSeeTheCaller)
{
    SetUpRoom();
    for (Member& member : m_members)
    {
        member.rpc->RegisterProcedure(
            m_id, std::make_shared<CountingProcedure>(
                      member.name, [this](const ObjectPtr& uid) { return NameOfUid(uid); }, m_runs));
    }
    constexpr std::int32_t kCulled = 1;
    const std::int32_t anyone = RecordingProcedure::HashOf(0);
    struct Case
    {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {"A broadcasts unculled",
         [&] { A().rpc->Broadcast(m_id, anyone, RpcManager::kNoCulling, Arguments()); },
         {"A>A", "A>B", "A>C"}},
        {"A broadcasts culled",
         [&] { A().rpc->Broadcast(m_id, anyone, kCulled, Arguments()); },
         {"A>A", "A>B"}},
        {"A to the others culled",
         [&] { A().rpc->BroadcastToOthers(m_id, anyone, kCulled, Arguments()); },
         {"A>B"}},
        {"A sends to C culled", [&] { A().rpc->Send(C().uid, m_id, anyone, kCulled, Arguments()); }, {}},
        {"A sends to B culled", [&] { A().rpc->Send(B().uid, m_id, anyone, kCulled, Arguments()); }, {"A>B"}},
        {"C broadcasts culled",
         [&] { C().rpc->Broadcast(m_id, anyone, kCulled, Arguments()); },
         {"C>A", "C>B", "C>C"}},
        {"A broadcasts a call from the room owner culled",
         [&] { A().rpc->Broadcast(m_id, RecordingProcedure::HashOf(2), kCulled, Arguments()); },
         {"A>A", "A>B"}},
        {"B sends to the room owner culled",
         [&] { B().rpc->SendToRoomOwner(m_id, RecordingProcedure::HashOf(1), kCulled, Arguments()); },
         {"B>A"}},
        {"A broadcasts no arguments culled",
         [&] { A().rpc->Broadcast(m_id, CountingProcedure::kHash, kCulled, {}); },
         {"A>A:0", "A>B:0"}},
        {"C sends no arguments to A culled",
         [&] { C().rpc->Send(A().uid, m_id, CountingProcedure::kHash, kCulled, {}); },
         {"C>A:0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.call();
        Settle();
        EXPECT_EQ(TakeRuns(), c.runs);
    }

    // A raw culled relay the kinds refuse is refused by the server as a plain one is, and reaches nobody.
    auto message = std::make_shared<client::ingame::rpc::message::RpcMessage>();
    message->m_instanceId = m_id;
    message->m_procedureHash = RecordingProcedure::HashOf(1);
    message->m_arguments.m_value = Arguments();
    auto outcome = std::make_shared<Outcome<client::room::message::RoomRelayCulledResponse>>();
    C().rooms->SendRoomRelayCulled(true, message, kCulled, outcome->OnSuccess(), outcome->OnFailure(),
                                   nullptr);
    EXPECT_TRUE(PumpUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->response, nullptr);
    EXPECT_EQ(outcome->code, 6002);
    Settle();
    EXPECT_EQ(TakeRuns(), std::vector<std::string>{});
    EXPECT_EQ(m_faults, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Protocols, NetworkObjectRpcCulledE2eTest, ::testing::ValuesIn(kProtocols),
                         ProtocolName);

// Relays a member can make that name no procedure here: each is dropped at the receivers with its line,
// and the room's sets still reach every member after them.
TEST_P(NetworkObjectRpcE2eTest, CallsOfNoProcedureAreDroppedAtTheReceiversWithTheirLines)
{
    SetUpRoom();
    nolva::test::LogCapture logs;
    const auto call = [](std::int64_t instanceId, std::int32_t hash)
    {
        auto message = std::make_shared<client::ingame::rpc::message::RpcMessage>();
        message->m_instanceId = instanceId;
        message->m_procedureHash = hash;
        return message;
    };
    struct Case
    {
        const char* what;
        ObjectPtr relayed;
        // Lines at each of the two receivers.
        const char* line;
    };
    const Case cases[] = {
        {"an unknown instance id", call(m_id + 100, RecordingProcedure::HashOf(0)),
         "RPC functions not registered for instance"},
        {"an unknown hash", call(m_id, 12345), "RPC function not found 12345"},
        {"the unassigned instance id", call(-1, RecordingProcedure::HashOf(0)),
         "RPC functions not registered for instance -1"},
        {"an object that is no call", std::make_shared<net::object::StringObject>("not a call"), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        logs.Clear();
        const std::size_t relaysAtA = A().client->state->Received("RoomRelayNotification");
        C().rooms->SendRoomRelay(true, c.relayed, nullptr, nullptr, nullptr);
        Settle();
        EXPECT_EQ(A().client->state->Received("RoomRelayNotification"), relaysAtA + 1);
        EXPECT_EQ(TakeRuns(), std::vector<std::string>{});
        if (c.line != nullptr)
        {
            EXPECT_EQ(logs.Count(c.line), 2u);
        }
    }
    SetValue(*m_object, 1, 21);
    static_cast<ManualSyncGroup&>(*m_object->GetSyncGroups()[1]).m_dirty = true;
    B().manager->SyncOwnedObjects();
    Settle();
    EXPECT_EQ(ValueAt(*A().Find(m_id), 0, 1), 21);
    EXPECT_EQ(ValueAt(*C().Find(m_id), 0, 1), 21);
    EXPECT_EQ(m_faults, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Protocols, NetworkObjectRpcE2eTest, ::testing::ValuesIn(kProtocols), ProtocolName);

INSTANTIATE_TEST_SUITE_P(Protocols, NetworkObjectE2eTest, ::testing::ValuesIn(kProtocols), ProtocolName);

} // namespace
} // namespace nolva::e2e::test
