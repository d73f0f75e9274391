// Bad frames that the devserver's fault plan makes it send to the members of a room, over each room
// protocol: a create notification twice, a create or a set whose map holds a null, a create answer without
// its model. Each shows at the receiving member's manager as the client's rules for such frames say, and a
// control object's sets still reach every member after it.
#include "support/NetworkObjectMembers.h"

#include "client/replica/message/ReplicaCreateMessage.h"
#include "client/replica/message/ReplicaSetMessage.h"
#include "devserver/Faults.h"
#include "net/object/MetaClassT.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace nolva::e2e::test
{
namespace
{

using client::ingame::test::Key;
using client::ingame::test::PropertyOf;
using devserver::Fault;
using net::object::MetaClass;
using net::object::MetaClassT;

class NetworkObjectFramesE2eTest : public NetworkObjectE2eTest
{
};

TEST_P(NetworkObjectFramesE2eTest, EachBadFrameShowsAtTheReceiverAndTheRoomStaysInStep)
{
    RoomOfThree();
    const auto control = Own(C(), 1, 1, 1);
    const auto subject = Own(A(), 1, 10, 3);
    const MetaClass* create = MetaClassT<client::replica::message::ReplicaCreateMessage>::GetInstance();
    const MetaClass* set = MetaClassT<client::replica::message::ReplicaSetMessage>::GetInstance();
    enum class Act
    {
        // A creates a new object (hp 20, mana 30).
        kCreate,
        // A's subject sends its manual group, mana changed.
        kSet,
    };
    struct Case
    {
        const char* what;
        const MetaClass* request;
        Fault fault;
        Act act;
        // A's object has its replica.
        bool answered;
        // Lines at A, then at B and C together ("already exists" names the object's id).
        const char* lineAtOwner;
        bool alreadyExists;
        // The null under hp is skipped: the copy's hp property is not set.
        bool hpSkipped;
    };
    const Case cases[] = {
        {"a create notification twice", create, Fault::RepeatNotifications(), Act::kCreate, true, nullptr,
         true, false},
        {"a create whose map holds a null", create, Fault::NullValue(Key("hp")), Act::kCreate, true, nullptr,
         false, true},
        {"a set whose map holds a null", set, Fault::NullValue(Key("hp")), Act::kSet, true, nullptr, false,
         true},
        {"a create answer without its model", create, Fault::AnswerWithoutModel(), Act::kCreate, false,
         "Failed to create network object. Error = StandardErrorCode::IncorrectMessageType", false, false},
    };
    nolva::test::LogCapture logs;
    int mana = 3;
    int controlMana = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        logs.Clear();
        m_server->GetFaults().Set(c.request, c.fault);
        Member* peers[] = {&B(), &C()};
        std::size_t made[2] = {};
        int hpSets[2] = {};
        for (std::size_t i = 0; i < 2; ++i)
        {
            made[i] = peers[i]->spawner->made.size();
            hpSets[i] = PropertyOf(*peers[i]->Find(subject->GetInstanceId()), 0, 0).sets;
        }
        std::shared_ptr<TestNetworkObject> object = subject;
        if (c.act == Act::kCreate)
        {
            object = Create(A(), 1, 20, 30);
            EXPECT_TRUE(PumpUntil(
                [&] { return B().spawner->made.size() > made[0] && C().spawner->made.size() > made[1]; }));
        }
        else
        {
            SetValue(*subject, 1, ++mana);
            static_cast<ManualSyncGroup&>(*subject->GetSyncGroups()[1]).m_dirty = true;
            A().manager->SyncOwnedObjects();
        }
        Settle();
        m_server->GetFaults().Clear(c.request);

        // The owner: answered, or the failed creation's line with the object still pending.
        EXPECT_EQ(object->GetReplica() != nullptr, c.answered);
        EXPECT_TRUE(object->IsInitialized());
        EXPECT_EQ(A().manager->GetPendingCount(), c.answered ? 0u : 1u);
        if (c.lineAtOwner != nullptr)
        {
            EXPECT_EQ(logs.Count(c.lineAtOwner), 1u);
        }
        // The peers: one copy each, registered, with what the frame carried.
        for (std::size_t i = 0; i < 2; ++i)
        {
            Member& peer = *peers[i];
            SCOPED_TRACE(peer.name);
            const bool creates = c.act == Act::kCreate;
            ASSERT_EQ(peer.spawner->made.size(), made[i] + (creates ? 1 : 0));
            const auto copy = creates ? peer.spawner->made.back() : peer.Find(subject->GetInstanceId());
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(peer.Find(copy->GetInstanceId()), copy);
            const auto& hp = PropertyOf(*copy, 0, 0);
            if (creates)
            {
                EXPECT_EQ(hp.sets, c.hpSkipped ? 0 : 1);
                EXPECT_EQ(IntOf(hp.value), c.hpSkipped ? IntOf(nullptr) : 20);
                EXPECT_EQ(ValueAt(*copy, 0, 1), 30);
            }
            else
            {
                EXPECT_EQ(hp.sets, hpSets[i]);
                EXPECT_EQ(IntOf(hp.value), 10);
                EXPECT_EQ(ValueAt(*copy, 0, 1), mana);
            }
        }
        if (c.alreadyExists)
        {
            EXPECT_EQ(logs.Count("Network object with id " + std::to_string(object->GetInstanceId()) +
                                 " already exists (create)"),
                      2u);
        }
        else
        {
            EXPECT_EQ(logs.Count("already exists (create)"), 0u);
        }

        // The control object's sets still reach every member.
        SetValue(*control, 1, ++controlMana);
        static_cast<ManualSyncGroup&>(*control->GetSyncGroups()[1]).m_dirty = true;
        C().manager->SyncOwnedObjects();
        Settle();
        for (Member* member : {&A(), &B()})
        {
            SCOPED_TRACE(member->name);
            const auto copy = member->Find(control->GetInstanceId());
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(ValueAt(*copy, 0, 1), controlMana);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, NetworkObjectFramesE2eTest, ::testing::ValuesIn(kProtocols),
                         ProtocolName);

} // namespace
} // namespace nolva::e2e::test
