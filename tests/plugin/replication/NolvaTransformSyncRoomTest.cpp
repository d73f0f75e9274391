// The transform sync component through a room, with a plain kit client as the other member: the owner's keys
// reach the kit client's copy, and the kit client's values place the facade's copy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NolvaNetworkFacade.h"
#include "Replication/NolvaNetworkObject.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "Replication/NolvaTransformSyncComponent.h"
#include "ReplicatorTestContent.h"
#include "RoomWithKitClient.h"
#include "SyncComponentTestContent.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "client/ingame/sync/ManualSyncGroup.h"
#include "net/object/NumberImpl.h"
#include "nolva/platform/engine/DateTimeClock.h"
#include "support/NetworkObjectTestSupport.h"

namespace nolva::plugin::test
{
namespace
{

using nolva::client::ingame::sync::ManualSyncGroup;
using nolva::client::ingame::test::TestNetworkObject;
using nolva::client::ingame::test::TestSpawner;
using nolva::client::ingame::test::TestSyncProperty;
using nolva::net::object::FloatNumber;

// Has to equal the id given to the Glider's class path in the config below, since the kit client's
// spawner and its objects use this number for the same type.
constexpr int32 GliderType = 1;
constexpr int32 Channel = 0;
// The order is relied on: the tests pick a property by index, 0 for X, 1 for Y and 2 for Z.
const std::vector<std::string> TranslationKeys{"TransformSync.Translation.X", "TransformSync.Translation.Y",
                                               "TransformSync.Translation.Z"};

class TransformSyncRoomTest : public FRoomWithKitClient
{
protected:
    void SetUp() override
    {
        (void)GliderClass();
        // Written before the base set-up, with the class already built, so that the path in the
        // mapping names an existing class by the time anything looks it up.
        Project.WriteConfig(
            "DefaultGameNolvaTypes.ini",
            "[Nolva.Replicator.GameTypes]\nMaxStoredId=1\n1=/Game/SyncTest/BP_Glider.BP_Glider_C\n");
        FRoomWithKitClient::SetUp();
        // Held still, so that no silence passes between the frames.
        nolva::platform::engine::SetDateTimeClock([] { return FDateTime(2026, 1, 1); });
    }
    void TearDown() override
    {
        nolva::platform::engine::SetDateTimeClock({});
        // The fixture lets go of its kit objects and spawner before the base class runs its own
        // clean-up.
        Objects.clear();
        OtherSpawner.reset();
        FRoomWithKitClient::TearDown();
    }
    void Meet()
    {
        OtherSpawner = std::make_shared<TestSpawner>(GliderType, OtherLog);
        OtherSpawner->propertyNames = TranslationKeys;
        // The spawner is registered from the callback that receives the joined context, because
        // the object manager it belongs to is reached through that context.
        FRoomWithKitClient::Meet(
            Channel, false,
            [&](const FRoomContextPtr& Joined)
            { Joined->GetNetworkObjectManager()->RegisterSpawner(GliderType, OtherSpawner); });
    }
    // Gives null while the object has not arrived, or if it is of another class, so it can be
    // polled. It needs the room context, so call it only after Meet.
    FNolvaNetworkObject* CopyOf(int64 InstanceId) const
    {
        return dynamic_cast<FNolvaNetworkObject*>(
            Facade->GetRoomContext(Channel)->GetNetworkObjectManager()->FindByInstanceId(InstanceId).get());
    }
    // Returns -1 while no float has arrived. The values awaited through it are positive, so a pump
    // cannot stop early on the placeholder.
    static float FloatOf(const std::shared_ptr<TestSyncProperty>& Property)
    {
        const auto* Number = dynamic_cast<const FloatNumber*>(Property->value.get());
        return Number != nullptr ? Number->m_value : -1.0f;
    }

    std::shared_ptr<TestSpawner> OtherSpawner;
    std::vector<std::string> OtherLog;
    std::vector<std::shared_ptr<TestNetworkObject>> Objects;
};

TEST_F(TransformSyncRoomTest, TheOwnersLocationReachesTheOtherMembersCopy)
{
    Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    AActor* Glider = SpawnSyncActor(World(), GliderClass(), false,
                                    [](AActor* Made) { ReplicatorOf(Made)->TicksPerSecond = 100; });
    ASSERT_NE(Glider, nullptr);
    Glider->SetActorLocation(FVector(300, 40, 5));
    Meet();
    ASSERT_TRUE(PumpUntil([&] { return OtherSpawner->made.size() == 1; }));
    const auto Copy = OtherSpawner->made[0];
    auto Property = [&](size_t Index)
    { return std::static_pointer_cast<TestSyncProperty>(Copy->GetSyncGroups()[0]->GetProperties()[Index]); };
    // Only X is waited for. Y and Z are then checked without another pump, so they have to arrive
    // together with it.
    ASSERT_TRUE(PumpUntil([&] { return FloatOf(Property(0)) == 300.0f; }));
    EXPECT_EQ(FloatOf(Property(1)), 40.0f);
    EXPECT_EQ(FloatOf(Property(2)), 5.0f);

    // Changes Z alone; X has to keep its 300 on the other side.
    Glider->SetActorLocation(FVector(300, 40, 66));
    ASSERT_TRUE(PumpUntil([&] { return FloatOf(Property(2)) == 66.0f; }));
    EXPECT_EQ(FloatOf(Property(0)), 300.0f);
    Glider->Destroy();
}

TEST_F(TransformSyncRoomTest, TheOtherMembersValuesPlaceTheCopyAndMoveItsTarget)
{
    Meet();
    auto Object = std::make_shared<TestNetworkObject>(GliderType, OtherLog);
    auto Group = std::make_shared<ManualSyncGroup>();
    std::vector<std::shared_ptr<TestSyncProperty>> Properties;
    // The kit client owns this object, so its properties are filled by hand under the keys the
    // component reads. Velocity and rotation keys are left out.
    for (const auto& [Key, Value] : std::vector<std::pair<std::string, float>>{
             {TranslationKeys[0], 120.0f}, {TranslationKeys[1], -8.0f}, {TranslationKeys[2], 2.0f}})
    {
        Properties.push_back(std::make_shared<TestSyncProperty>(Key, std::make_shared<FloatNumber>(Value)));
        Group->AddProperty(Properties.back());
    }
    Object->AddSyncGroup(Group);
    OtherContext->GetNetworkObjectManager()->CreateNetworkObject(Object);
    Objects.push_back(Object);
    ASSERT_TRUE(PumpUntil(
        [&] { return Object->GetReplica() != nullptr && CopyOf(Object->GetInstanceId()) != nullptr; }));
    AActor* Copy = CopyOf(Object->GetInstanceId())->GetActor();
    ASSERT_TRUE(IsValid(Copy));
    UNolvaTransformSyncComponent* Sync = Copy->FindComponentByClass<UNolvaTransformSyncComponent>();
    ASSERT_TRUE(PumpUntil([&] { return Sync->GetTargetLocation() == FVector(120, -8, 2); }));
    // The first update snaps, and nothing moves a copy at rest on its target.
    EXPECT_EQ(Copy->GetActorLocation(), FVector(120, -8, 2));
    // Input goes off with the first update, here one that came over the room.
    EXPECT_FALSE(Copy->IsInputEnabled());

    Properties[2]->value = std::make_shared<FloatNumber>(50.0f);
    // A manual group does not notice that a property was replaced, so the flag has to be raised
    // for the new value to be sent.
    Group->m_dirty = true;
    ASSERT_TRUE(PumpUntil([&] { return Sync->GetTargetLocation() == FVector(120, -8, 50); }));
    // The target rose from 2 to 50 while the copy stood at 2, so the catch-up term points upwards.
    // The held clock keeps a silence snap from clearing the velocity before this check.
    EXPECT_GT(Sync->GetSyncedVelocity().Z, 0.0);
}

} // namespace
} // namespace nolva::plugin::test
