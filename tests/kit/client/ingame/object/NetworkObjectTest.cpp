// The network object: its life-cycle calls, ownership, replica, culled state, sync groups and delete
// listeners, each edge case a row of one table of actions and the events they cause.
#include "client/ingame/object/NetworkObject.h"

#include "support/NetworkObjectTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace nolva::client::ingame::object
{
namespace
{

using sync::PropertyMap;
using test::Int;
using test::TestNetworkObject;

// An object with one manual group over "hp", a delete listener that logs, and a replica to attach.
struct Subject
{
    // By the time this body runs, the default member initialisers below have built the object,
    // group, property and replica, so it only wires them together. The replica is filled in but
    // left unattached, which lets each case choose when SetReplica happens.
    Subject()
    {
        // The name is the prefix of the life-cycle lines, as in "o OnInit"; lines written by the
        // delete listener carry no prefix.
        object->name = "o";
        object->hasActor = false;
        group->AddProperty(property);
        object->AddSyncGroup(group);
        // The listener captures this, so a Subject has to stay where it was built; a copied or
        // moved one would still log into the first.
        object->AddDeleteListener(
            [this](std::shared_ptr<NetworkObject> deleted, bool destroyed)
            {
                // The suffix " other" appears if the listener is handed a different object, which
                // makes the comparison with the expected events fail.
                log.push_back(std::string("deleted ") + (destroyed ? "true" : "false") +
                              (deleted == object ? "" : " other"));
            });
        replica->m_primaryKey = 12;
        replica->m_ownerUid = room::test::User(2);
    }

    // Declared before the object because members initialise in declaration order and the object is
    // given this log. It is also destroyed after it.
    std::vector<std::string> log;
    std::shared_ptr<TestNetworkObject> object = std::make_shared<TestNetworkObject>(5, log, false);
    std::shared_ptr<sync::ManualSyncGroup> group = std::make_shared<sync::ManualSyncGroup>();
    std::shared_ptr<test::TestSyncProperty> property = std::make_shared<test::TestSyncProperty>("hp", Int(1));
    std::shared_ptr<replica::model::Replica> replica = std::make_shared<replica::model::Replica>();
};

TEST(NetworkObjectTest, EdgeCases)
{
    // The events are the whole log in order, including the lines that act pushes itself, so the
    // position of a pushed value shows what happened before and after it.
    struct Case
    {
        const char* name;
        std::function<void(Subject&)> act;
        std::vector<std::string> events;
    };
    const std::int32_t hp = test::Key("hp");
    const Case cases[] = {
        {"instance id is -1 before a replica, the key after, -1 again once detached",
         [](Subject& s)
         {
             // The pushed ids bracket the calls: "-1", then the sync event from attaching, then
             // "12" from the replica's key. Detaching adds no event, so the second "-1" follows
             // directly.
             s.log.push_back(std::to_string(s.object->GetInstanceId()));
             s.object->SetReplica(s.replica);
             s.log.push_back(std::to_string(s.object->GetInstanceId()));
             s.object->SetReplica(nullptr);
             s.log.push_back(std::to_string(s.object->GetInstanceId()));
             s.log.push_back(s.object->GetOwnerUid() == nullptr ? "no owner" : "owner");
         },
         {"-1", "o OnSyncBegin", "12", "-1", "no owner"}},
        {"initialise runs OnInit once",
         [](Subject& s)
         {
             s.object->Initialize();
             s.object->Initialize();
         },
         {"o OnInit"}},
        {"OnDelete twice tells the listeners once; initialise again runs OnInit again",
         [](Subject& s)
         {
             // OnDestroy runs on both OnDelete calls and comes before the listeners, but "deleted
             // true" is logged only by the first. The last Initialize logs OnInit because deletion
             // ended the initialised state.
             s.object->Initialize();
             s.object->OnDelete();
             s.object->OnDelete();
             s.object->Initialize();
         },
         {"o OnInit", "o OnDestroy", "deleted true", "o OnDestroy", "o OnInit"}},
        {"deleting an uninitialised object tells nobody",
         [](Subject& s) { s.object->RaiseDeleted(false); },
         {}},
        {"RaiseDeleted passes its flag",
         [](Subject& s)
         {
             // Unlike OnDelete, RaiseDeleted runs no OnDestroy; only the listener line follows
             // OnInit.
             s.object->Initialize();
             s.object->RaiseDeleted(false);
         },
         {"o OnInit", "deleted false"}},
        {"SetIsOwner(true) on an owner calls nothing",
         [](Subject& s)
         {
             s.object->SetReplica(s.replica);
             s.object->SetIsOwner(true);
         },
         {"o OnSyncBegin"}},
        {"a copy without a replica only takes the flag; a later SetReplica only begins the sync",
         [](Subject& s)
         {
             // The flag really changes from false to true here, yet no ownership event is logged
             // because no replica is attached.
             s.object->SetIsOwner(false);
             s.object->SetIsOwner(true);
             s.log.push_back(s.object->IsOwner() ? "owner" : "copy");
             s.object->SetReplica(s.replica);
         },
         {"owner", "o OnSyncBegin"}},
        {"a replicating copy that becomes owner receives ownership; losing it calls nothing",
         [](Subject& s)
         {
             // The order matters: the object must be a copy with a replica attached before the
             // flag turns true, or OnOwnershipReceived would not be logged.
             s.object->SetIsOwner(false);
             s.object->SetReplica(s.replica);
             s.object->SetIsOwner(true);
             s.log.push_back(s.object->IsOwnerAndReplicating() ? "replicating" : "not");
             s.object->SetIsOwner(false);
         },
         {"o OnSyncBegin", "o OnOwnershipReceived", "replicating"}},
        {"SetReplica with the replica already attached begins the sync again",
         [](Subject& s)
         {
             s.object->SetReplica(s.replica);
             s.object->SetReplica(s.replica);
         },
         {"o OnSyncBegin", "o OnSyncBegin"}},
        {"key 23: 0 ends culling, 1 culls, 2 neither but the groups still get the map",
         [hp](Subject& s)
         {
             // The second argument is false, so groups may refuse the values. The third map shows
             // that an unhandled value for key 23 does not stop the other entries: hp goes from 1
             // to 9.
             s.object->ApplyProperties({{23, Int(0)}}, false);
             s.object->ApplyProperties({{23, Int(1)}}, false);
             s.object->ApplyProperties({{23, Int(2)}, {hp, Int(9)}}, false);
             s.log.push_back("hp " + std::to_string(test::IntOf(s.property->value)));
         },
         {"o OnCullingEnd", "o OnCulled", "hp 9"}},
        {"key 23 of another class reads as 0",
         [](Subject& s) {
             // A boxed true is not taken as 1: the object logs the end of culling, not OnCulled.
             s.object->ApplyProperties({{23, net::object::ToObject(true)}}, false);
         },
         {"o OnCullingEnd"}},
        {"key 23 null reads as 0",
         [](Subject& s) {
             s.object->ApplyProperties({{23, nullptr}}, false);
         },
         {"o OnCullingEnd"}},
        {"InitializeFromReplica: OnInit, OnSyncBegin, then every group gets the replica's map",
         [hp](Subject& s)
         {
             // The map is filled before InitializeFromReplica reads it. Attaching logs the first
             // OnSyncBegin, and initialising logs OnInit and the second one, after which hp has
             // gone from 1 to 4.
             s.replica->m_properties = {{hp, Int(4)}};
             s.object->SetIsOwner(false);
             s.object->SetReplica(s.replica);
             s.object->InitializeFromReplica();
             s.log.push_back("hp " + std::to_string(test::IntOf(s.property->value)));
         },
         {"o OnSyncBegin", "o OnInit", "o OnSyncBegin", "hp 4"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh Subject, so no flag, replica or log line carries over.
        Subject subject;
        c.act(subject);
        EXPECT_EQ(subject.log, c.events);
    }
}

// A group that is never due and refuses received values.
class ClosedGroup final : public sync::SyncGroup
{
public:
    bool ShouldSync() const override { return false; }
    bool ShouldApply() const override { return false; }
};

TEST(NetworkObjectTest, GroupsAreAskedUnlessAllAreWanted)
{
    Subject s;
    auto closed = std::make_shared<ClosedGroup>();
    auto other = std::make_shared<test::TestSyncProperty>("mp", Int(5));
    closed->AddProperty(other);
    s.object->AddSyncGroup(closed);
    const std::int32_t mp = test::Key("mp");

    EXPECT_TRUE(s.object->CollectProperties(false).empty()) << "the manual group is not marked";
    // Passing true collects from both groups without asking them: "hp" from the manual group and
    // "mp" from the closed one.
    const PropertyMap all = s.object->CollectProperties(true);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(all.count(mp), 1u);

    s.object->ApplyProperties({{mp, Int(8)}}, false);
    EXPECT_EQ(test::IntOf(other->value), 5) << "a group that refuses values is skipped";
    s.object->ApplyProperties({{mp, Int(8)}}, true);
    EXPECT_EQ(test::IntOf(other->value), 8);

    // The first group wins a key both write.
    auto shadow = std::make_shared<sync::ManualSyncGroup>();
    shadow->AddProperty(std::make_shared<test::TestSyncProperty>("hp", Int(99)));
    s.object->AddSyncGroup(shadow);
    // The shadow group was added last with 99 for the same key, so 1 shows that collecting does
    // not overwrite an entry already in the map.
    EXPECT_EQ(test::IntOf(s.object->CollectProperties(true).at(test::Key("hp"))), 1);

    std::vector<std::string> log;
    // An object with no groups at all has to give an empty map even when everything is wanted.
    TestNetworkObject bare(1, log);
    EXPECT_TRUE(bare.CollectProperties(true).empty());
}

TEST(NetworkObjectTest, GroupListAndFlags)
{
    Subject s;
    auto extra = std::make_shared<sync::ManualSyncGroup>();
    s.object->AddSyncGroup(extra);
    // The list keeps duplicates. With the Subject's own group it holds three entries, and one
    // removal takes out a single occurrence, leaving the group and one extra.
    s.object->AddSyncGroup(extra);
    s.object->RemoveSyncGroup(extra);
    ASSERT_EQ(s.object->GetSyncGroups().size(), 2u);
    EXPECT_EQ(s.object->GetSyncGroups()[0], s.group);
    EXPECT_EQ(s.object->GetSyncGroups()[1], extra);
    // Removing a group that was never added leaves the list as it was.
    s.object->RemoveSyncGroup(std::make_shared<sync::ManualSyncGroup>());
    EXPECT_EQ(s.object->GetSyncGroups().size(), 2u);

    // The two fields are combined into one number: 1 and 4 give 5, 2 and 8 give 10. The bits in
    // these pairs do not overlap.
    s.object->connectionClosed = 1;
    s.object->instantiableBy = 4;
    EXPECT_EQ(s.object->GetReplicaFlags(), 5);
    s.object->connectionClosed = 2;
    s.object->instantiableBy = 8;
    EXPECT_EQ(s.object->GetReplicaFlags(), 10);
}

TEST(NetworkObjectTest, ListenersMayAddListenersWhileTold)
{
    Subject s;
    // This listener extends the list while the object is going through it. A listener added in a
    // round is first told in the next: round one adds one that stays silent, round two tells that
    // one and adds another, so "late" appears once.
    s.object->AddDeleteListener(
        [&s](std::shared_ptr<NetworkObject> deleted, bool) {
            deleted->AddDeleteListener([&s](std::shared_ptr<NetworkObject>, bool)
                                       { s.log.push_back("late"); });
        });
    s.object->Initialize();
    s.object->RaiseDeleted(true);
    // Raising the deletion ends the initialised state, and an uninitialised object tells nobody,
    // so the second round needs this call.
    s.object->Initialize();
    s.object->RaiseDeleted(true);
    EXPECT_EQ(s.log,
              (std::vector<std::string>{"o OnInit", "deleted true", "o OnInit", "deleted true", "late"}));
}

} // namespace
} // namespace nolva::client::ingame::object
