// Paused instantiation between game instances: while B's network object manager is paused, A's new racers
// and runners reach B as uninitialised objects without actors; the unpause completes them through their
// spawners in ascending instance id, each with what A set meanwhile.
#include <algorithm>
#include <string>
#include <vector>

#include "GameFramework/Actor.h"
#include "Replication/NolvaMovementSynchronizer.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "client/ingame/object/NetworkObject.h"
#include "client/ingame/sync/PropertyMap.h"
#include "client/replica/model/Replica.h"
#include "net/object/NumberImpl.h"
#include "plugin/twoprocess/TwoProcessWorld.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::plugin::test::instance::FInstanceLine;

// The movement synchroniser's property id of the position's X.
constexpr std::int32_t PositionXId = 1;

struct FPauseCase
{
    const char* Name;
    // B joins with the pause flag (the objects made before the join wait too), or pauses once joined.
    bool bJoinPaused;
};

class PausedInstantiationTest : public FTwoProcessWorld, public ::testing::WithParamInterface<FPauseCase>
{
protected:
    // The actor's own instance id once its replica exists, "" when none came.
    std::string IdOf(AActor* Actor)
    {
        UNolvaReplicatorComponent* Replicator = content::ReplicatorOf(Actor);
        if (Replicator == nullptr || !RunUntil([&] { return Replicator->GetNetworkId().NumericId != -1; }))
            return "";
        return std::to_string(Replicator->GetNetworkId().NumericId);
    }
    // The value the room server acknowledged for the property of A's own actor, or null.
    static std::shared_ptr<nolva::net::object::Object> Acknowledged(AActor* Actor, std::int32_t Key)
    {
        const UNolvaReplicatorComponent* Replicator = content::ReplicatorOf(Actor);
        const auto& Object = Replicator != nullptr ? Replicator->GetNetworkObject() : nullptr;
        std::shared_ptr<nolva::net::object::Object> Value;
        if (Object && Object->GetReplica())
            nolva::client::ingame::sync::FindProperty(Object->GetReplica()->m_properties, Key, Value);
        return Value;
    }
    // B's "objects" line once its ids are Ids; nothing when they never became so.
    std::optional<FInstanceLine> ObjectsInBOnce(FTestInstance& B, const std::string& Ids)
    {
        // Each answer takes one of B's frames: the count bounds the wait.
        std::string Last;
        for (int Asked = 0; Asked < 500; ++Asked)
        {
            auto Objects = Command(B, {"objects", std::to_string(Channel)}, "objects");
            if (!Objects || Objects->Get("ids") == Ids)
                return Objects;
            Last = Objects->Format();
        }
        ADD_FAILURE() << "B's objects never became " << Ids << ", last " << Last;
        return std::nullopt;
    }
    static std::string Joined(const std::vector<std::string>& Words)
    {
        std::string Text;
        for (const std::string& Word : Words)
            Text += (Text.empty() ? "" : ",") + Word;
        return Text;
    }
    static std::string Repeated(const char* Word, size_t Count)
    {
        return Joined(std::vector<std::string>(Count, Word));
    }
};

TEST_P(PausedInstantiationTest, TheUnpauseCompletesTheWaitingCopiesInAscendingInstanceId)
{
    const FPauseCase& Case = GetParam();
    ASSERT_NE(Initialize(), nullptr);
    const std::string Ch = std::to_string(Channel);
    const std::string RoomId = std::to_string(OpenRoomInA());
    // Made before B joins: they reach B with its join.
    AActor* FirstRunner = content::SpawnRunner(World(), Channel);
    AActor* FirstRacer = content::SpawnRacer(World(), Channel);
    const std::vector<std::string> Early = {IdOf(FirstRunner), IdOf(FirstRacer)};
    ASSERT_NE(Early[0], "");
    ASSERT_NE(Early[1], "");

    FTestInstance* B = StartInstance();
    ASSERT_NE(B, nullptr);
    ASSERT_TRUE(Command(*B, {"init"}, "ok"));
    ASSERT_TRUE(Command(*B, {"connect", Ch, "TCP"}, "connected"));
    ASSERT_TRUE(Command(*B, {Case.bJoinPaused ? "join-paused" : "join", Ch, RoomId}, "room-joined"));
    if (!Case.bJoinPaused)
    {
        // Joined unpaused, B completes the early ones at once; the pause holds back only what comes after.
        for (const std::string& Id : Early)
            ASSERT_TRUE(B->WaitFor(
                [&](const FInstanceLine& L) { return L.Name == "copy" && L.Get("id") == Id; }, Stepper()))
                << B->Problem();
        ASSERT_TRUE(Command(*B, {"pause", Ch}, "ok"));
    }

    // Runners and racers alternate, so that ascending id is neither the order of the types nor of the
    // spawners; a racer is set and a runner moved while B waits.
    AActor* Runner = content::SpawnRunner(World(), Channel);
    AActor* Racer = content::SpawnRacer(World(), Channel);
    const std::string RunnerId = IdOf(Runner);
    const std::string RacerId = IdOf(Racer);
    ASSERT_NE(RunnerId, "");
    ASSERT_NE(RacerId, "");
    ASSERT_TRUE(content::SetRacerVariable(Racer, "Laps", "7"));
    const FVector Moved(300.0, 120.0, 0.0);
    ASSERT_TRUE(Runner->SetActorLocation(Moved));
    const std::int32_t LapsKey = nolva::client::ingame::sync::GetPropertyId("BP_Racer_C.Laps");
    ASSERT_TRUE(RunUntil(
        [&]
        {
            const auto* Laps =
                dynamic_cast<const nolva::net::object::Int32Number*>(Acknowledged(Racer, LapsKey).get());
            const auto* X =
                dynamic_cast<const nolva::net::object::FloatNumber*>(Acknowledged(Runner, PositionXId).get());
            return Laps != nullptr && Laps->m_value == 7 && X != nullptr && X->m_value == 300.0f;
        }));
    AActor* LastRunner = content::SpawnRunner(World(), Channel);
    const std::string LastRunnerId = IdOf(LastRunner);
    ASSERT_NE(LastRunnerId, "");

    // The room server tells B in order, so once the last one waits, so does everything before it.
    std::vector<std::string> Waiting = {RunnerId, RacerId, LastRunnerId};
    if (Case.bJoinPaused)
        Waiting.insert(Waiting.begin(), Early.begin(), Early.end());
    std::vector<std::string> Listed = Early;
    Listed.insert(Listed.end(), {RunnerId, RacerId, LastRunnerId});
    const auto Paused = ObjectsInBOnce(*B, Joined(Listed));
    ASSERT_TRUE(Paused);
    EXPECT_EQ(Paused->Get("paused"), "1");
    const std::string EarlyState = Case.bJoinPaused ? "0,0" : "1,1";
    EXPECT_EQ(Paused->Get("initialised"), EarlyState + ",0,0,0");
    EXPECT_EQ(Paused->Get("actors"), EarlyState + ",0,0,0");
    B->ReadAvailable();
    for (const std::string& Line : B->Transcript())
    {
        const auto Parsed = FInstanceLine::Parse(Line);
        ASSERT_TRUE(Parsed);
        const bool bWaiting =
            std::find(Waiting.begin(), Waiting.end(), Parsed->Get("id").value_or("")) != Waiting.end();
        EXPECT_FALSE(Parsed->Name == "copy" && bWaiting) << "a copy while paused: " << Line;
    }

    // Completed within the command, each copy's line comes before its "ok".
    std::vector<std::string> Completed;
    ASSERT_TRUE(B->Send({"unpause", Ch}));
    const auto Unpaused = B->WaitFor(
        [&](const FInstanceLine& L)
        {
            if (L.Name == "copy")
                Completed.push_back(L.Get("id").value_or("?"));
            return L.Name == "ok" && L.Get("command") == "unpause";
        },
        Stepper());
    ASSERT_TRUE(Unpaused) << B->Problem();
    EXPECT_EQ(Completed, Waiting);
    // The replica's values are applied after the sync begin; the watcher reports them the next frame.
    ASSERT_TRUE(B->WaitFor(
        [&](const FInstanceLine& L)
        {
            return L.Name == "variable" && L.Get("id") == RacerId && L.Get("name") == "Laps" &&
                   L.Get("value") == "7";
        },
        Stepper()))
        << B->Problem();
    const auto Done = Command(*B, {"objects", Ch}, "objects");
    ASSERT_TRUE(Done);
    EXPECT_EQ(Done->Get("paused"), "0");
    EXPECT_EQ(Done->Get("ids"), Joined(Listed));
    EXPECT_EQ(Done->Get("initialised"), Repeated("1", Listed.size()));
    EXPECT_EQ(Done->Get("actors"), Repeated("1", Listed.size()));

    // The runner's copy took the movement values it was completed with: it stands where A's runner does.
    const auto* Movement = Runner->FindComponentByClass<UNolvaMovementSynchronizer>();
    ASSERT_NE(Movement, nullptr);
    ASSERT_TRUE(Command(*B,
                        {"near", RunnerId, std::to_string(Moved.X), std::to_string(Moved.Y),
                         std::to_string(Moved.Z), std::to_string(Movement->NearDistance)},
                        "ok"));
    ASSERT_TRUE(B->WaitFor(
        [&](const FInstanceLine& L) { return L.Name == "near" && L.Get("id") == RunnerId; }, Stepper()))
        << B->Problem();
    ExpectCleanQuit(*B);
}

const FPauseCase PauseCases[] = {
    {"JoinedPaused", true},
    {"PausedAfterJoining", false},
};

INSTANTIATE_TEST_SUITE_P(Pause, PausedInstantiationTest, ::testing::ValuesIn(PauseCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
