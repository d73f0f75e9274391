// Remote copies through the kit's network-object manager of a room context the facade registered: a plain
// kit client in the same room creates objects of the listed types, and the facade's spawners make the copies
// in this world (at once, or when paused instantiation resumes, unless the object was deleted meanwhile).
#include <memory>
#include <string>
#include <vector>

#include "GameTypesTestContent.h"
#include "NolvaSDKTables.h"
#include "ReplicatorSeamDouble.h"
#include "RoomWithKitClient.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "support/NetworkObjectTestSupport.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::client::ingame::test::TestNetworkObject;

constexpr int32 CrateType = 1;
constexpr int32 RockType = 2;
constexpr int32 Channel = 4;

class NolvaRemoteCopiesTest : public FRoomWithKitClient
{
protected:
    void SetUp() override
    {
        BeginPlays().clear();
        BegunActors().clear();
        SeamCalls().clear();
        (void)CrateClass();
        (void)RockClass();
        Project.WriteConfig("DefaultGameNolvaTypes.ini",
                            "[Nolva.Replicator.GameTypes]\nMaxStoredId=2\n1=" + std::string(CratePath) +
                                "\n2=" + std::string(RockPath) + "\n");
        FPluginTestWorld::SetUp();
    }
    void TearDown() override
    {
        Objects.clear();
        FRoomWithKitClient::TearDown();
    }
    // The facade's member makes the room on its channel; the kit client joins it.
    void Meet(bool bDeferInstantiation) { FRoomWithKitClient::Meet(Channel, bDeferInstantiation); }
    // An object of the kit client, its replica made; its instance id.
    int64 Share(int32 Type)
    {
        auto Object = std::make_shared<TestNetworkObject>(Type, OtherLog);
        OtherContext->GetNetworkObjectManager()->CreateNetworkObject(Object);
        Objects.push_back(Object);
        EXPECT_TRUE(PumpUntil([&] { return Object->GetReplica() != nullptr; }));
        return Object->GetInstanceId();
    }
    std::shared_ptr<nolva::client::ingame::object::NetworkObjectManager> Manager() const
    {
        return Facade->GetRoomContext(Channel)->GetNetworkObjectManager();
    }

    std::vector<std::string> OtherLog;
    std::vector<std::shared_ptr<TestNetworkObject>> Objects;
};

TEST_F(NolvaRemoteCopiesTest, AListedTypeWithAReplicatorGetsAHiddenCopy)
{
    const FScopedSeam Seam;
    Meet(false);
    const int64 Id = Share(CrateType);
    ASSERT_TRUE(PumpUntil([&] { return Manager()->FindByInstanceId(Id) != nullptr; }));
    auto* Copy = static_cast<FRecordingObject*>(Manager()->FindByInstanceId(Id).get());
    AActor* Actor = Copy->Actor.Get();
    ASSERT_TRUE(IsValid(Actor));
    EXPECT_EQ(Actor->GetClass(), CrateClass());
    EXPECT_TRUE(Actor->ActorHasTag(NolvaSDKTables::RemoteObjectTag));
    EXPECT_TRUE(Actor->IsHidden());
    EXPECT_EQ(BeginPlays().size(), 1u);
}

// The manager drops the replica; the copy made for it does not stay behind in the world.
TEST_F(NolvaRemoteCopiesTest, AListedTypeWithoutAReplicatorLeavesNoCopy)
{
    const FScopedSeam Seam;
    Meet(false);
    const int64 Id = Share(RockType);
    ASSERT_TRUE(PumpUntil([&] { return BegunActors().size() == 1; }));
    TickFrames(5);
    EXPECT_EQ(Manager()->FindByInstanceId(Id), nullptr);
    EXPECT_FALSE(BegunActors()[0].IsValid());
    Game->CollectGarbage();
}

TEST_F(NolvaRemoteCopiesTest, PausedInstantiationSpawnsWhenItResumes)
{
    const FScopedSeam Seam;
    Meet(true);
    const int64 First = Share(CrateType);
    const int64 Second = Share(CrateType);
    ASSERT_TRUE(PumpUntil([&] { return Manager()->FindByInstanceId(Second) != nullptr; }));
    EXPECT_TRUE(BeginPlays().empty());
    EXPECT_FALSE(Manager()->FindByInstanceId(First)->IsInitialized());

    Manager()->ResumeInstantiation();
    ASSERT_EQ(BegunActors().size(), 2u);
    for (const int64 Id : {First, Second})
    {
        SCOPED_TRACE(Id);
        auto* Copy = static_cast<FRecordingObject*>(Manager()->FindByInstanceId(Id).get());
        EXPECT_TRUE(Copy->IsInitialized());
        EXPECT_TRUE(Copy->Actor.IsValid());
    }
    // In ascending instance id.
    EXPECT_EQ(static_cast<FRecordingObject*>(Manager()->FindByInstanceId(First).get())->Actor.Get(),
              BegunActors()[0].Get());
}

// The other member deletes its object while this one is paused: the waiting copy must not be spawned on the
// unpause, since no later notice would ever remove it.
TEST_F(NolvaRemoteCopiesTest, ACopyDeletedWhilePausedIsNeverSpawned)
{
    const FScopedSeam Seam;
    Meet(true);
    const int64 Gone = Share(CrateType);
    ASSERT_TRUE(PumpUntil([&] { return Manager()->FindByInstanceId(Gone) != nullptr; }));
    const std::weak_ptr<nolva::client::ingame::object::NetworkObject> Waiting =
        Manager()->FindByInstanceId(Gone);
    Objects[0]->OnDelete();
    // The notices come in order: the next object's copy follows the delete.
    const int64 Next = Share(CrateType);
    ASSERT_TRUE(PumpUntil([&] { return Manager()->FindByInstanceId(Next) != nullptr; }));
    EXPECT_EQ(Manager()->FindByInstanceId(Gone), nullptr);
    EXPECT_TRUE(Waiting.expired()) << "the waiting copy holds no actor and nothing holds it";

    Manager()->ResumeInstantiation();
    ASSERT_EQ(BegunActors().size(), 1u) << "only the next object's copy";
    EXPECT_EQ(Manager()->GetNetworkObjects().size(), 1u);
    EXPECT_EQ(static_cast<FRecordingObject*>(Manager()->FindByInstanceId(Next).get())->Actor.Get(),
              BegunActors()[0].Get());
}

} // namespace
