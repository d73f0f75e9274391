// A garage shared between two game instances: besides its own variable, its replicated state lives in a
// Blueprint component, a child actor and the anim instance of its mesh. B's copy follows each of them, and a
// notify function runs on the copy, looked up on the garage itself, once per batch that holds its variable.
// A is this test, B a nolva-test-instance.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "GameFramework/Actor.h"
#include "Replication/NolvaPropertySyncGroup.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "plugin/content/GarageContent.h"
#include "plugin/twoprocess/TwoProcessWorld.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::plugin::test::instance::FInstanceLine;

class GarageReplicationTest : public FTwoProcessWorld
{
protected:
    void TearDown() override
    {
        content::GarageHooks() = {};
        FTwoProcessWorld::TearDown();
    }

    // The "garage-notify" lines among Lines as "<function>=<value>", sorted: the functions of one batch run
    // in an order of their ids, not of the variables.
    static std::vector<std::string> Notifies(const std::vector<FInstanceLine>& Lines)
    {
        std::vector<std::string> Found;
        for (const FInstanceLine& L : Lines)
        {
            if (L.Name != "garage-notify")
                continue;
            // Looked up on the garage: the badge's own functions of the same names never run.
            EXPECT_EQ(L.Get("on"), "BP_Garage_C") << L.Format();
            Found.push_back(L.Get("function").value_or("?") + "=" + L.Get("value").value_or("?"));
        }
        std::sort(Found.begin(), Found.end());
        return Found;
    }
    using FValues = std::map<std::string, std::string>;
    static void SetOnA(AActor* Garage, const FValues& Values)
    {
        for (const auto& [Path, Value] : Values)
            ASSERT_TRUE(content::SetGarageVariable(Garage, Path, Value)) << Path << " " << Value;
    }
    // B's lines until every value of Values was reported for the copy Id, in whatever order they come;
    // empty (with a failure recorded) when one never came.
    std::vector<FInstanceLine> UntilValues(FTestInstance& B, const std::string& Id, FValues Values)
    {
        std::vector<FInstanceLine> Seen;
        while (!Values.empty())
        {
            const auto More = LinesUntil(B,
                                         [&](const FInstanceLine& L)
                                         {
                                             const auto Name = L.Get("name");
                                             return L.Name == "variable" && L.Get("id") == Id && Name &&
                                                    Values.count(*Name) != 0 &&
                                                    Values.at(*Name) == L.Get("value");
                                         });
            if (More.empty())
                return {};
            Values.erase(*More.back().Get("name"));
            Seen.insert(Seen.end(), More.begin(), More.end());
        }
        return Seen;
    }
    static std::vector<std::string> SyncPropertyNames(const UNolvaReplicatorComponent& Replicator)
    {
        std::vector<std::string> Names;
        for (const auto& Property : Replicator.GetPropertySyncGroup()->GetProperties())
            Names.push_back(Property->GetName());
        std::sort(Names.begin(), Names.end());
        return Names;
    }
};

// A owns the garage; B's copy is hidden and tagged when its replica attaches. Each step's sets on A reach the
// copy's badges, child actor and anim instance in one batch, and nothing else changes there; a notify the
// garage has runs once for each variable of that batch with the batch's values, "OnRep_Stars" (the badge's
// alone) never runs, and "Anim.Temp" (not replicated) never travels. The spare badge, of the badge's class,
// keeps values of its own.
TEST_F(GarageReplicationTest, TheGaragesComponentChildActorAndAnimVariablesReachBsCopy)
{
    ASSERT_NE(Initialize(), nullptr);
    FTestInstance* B = nullptr;
    ASSERT_NE(MeetB(B), 0);

    const struct Step
    {
        FValues Sets;
        std::vector<std::string> Notifies;
    } Steps[] = {
        {{{"Bays", "2"},
          {"Badge.Score", "5"},
          {"Spare.Score", "50"},
          {"Child.Fuel", "12.5"},
          {"Anim.Speed", "300.25"},
          {"Anim.IsJumping", "true"}},
         {"OnRep_Fuel=12.5", "OnRep_IsJumping=true", "OnRep_Score=5", "OnRep_Score=5"}},
        {{{"Badge.Score", "6"}, {"Child.Fuel", "0.5"}, {"Anim.Speed", "-42"}},
         {"OnRep_Fuel=0.5", "OnRep_Score=6"}},
        {{{"Spare.Score", "51"}}, {"OnRep_Score=6"}},
        {{{"Anim.Speed", "7.75"}, {"Anim.Temp", "9"}}, {}},
        {{{"Badge.Stars", "3"}}, {}},
        {{{"Anim.IsJumping", "false"}, {"Badge.Score", "-1"}, {"Bays", "3"}},
         {"OnRep_IsJumping=false", "OnRep_Score=-1"}},
    };
    AActor* Garage = content::SpawnGarage(World(), Channel);
    ASSERT_NE(Garage, nullptr);
    UNolvaReplicatorComponent* Replicator = content::ReplicatorOf(Garage);
    ASSERT_NE(Replicator, nullptr);
    ASSERT_EQ(SyncPropertyNames(*Replicator),
              (std::vector<std::string>{"ABP_Garage_C.IsJumping", "ABP_Garage_C.Speed", "BP_Badge_C#2.Score",
                                        "BP_Badge_C#2.Stars", "BP_Badge_C.Score", "BP_Badge_C.Stars",
                                        "BP_Garage_C.Bays", "BP_Tanker_C.Fuel"}));
    // After the create request took the values, before the replica exists: the first batch brings them.
    SetOnA(Garage, Steps[0].Sets);
    ASSERT_TRUE(RunUntil([&] { return Replicator->GetNetworkId().NumericId != -1; }));
    const std::string Id = std::to_string(Replicator->GetNetworkId().NumericId);

    // The replica's properties are a batch: the notify of each variable the create request held runs once
    // (the anim instance's registered after it, at the animation sync component's begin play).
    const auto Made = LinesUntil(*B, [&](const FInstanceLine& L) { return L.Name == "copy"; });
    ASSERT_FALSE(Made.empty());
    EXPECT_EQ(Notifies(Made), (std::vector<std::string>{"OnRep_Fuel=0", "OnRep_Score=0", "OnRep_Score=0"}));
    EXPECT_EQ(Made.back().Get("id"), Id);
    EXPECT_EQ(Made.back().Get("hidden"), "1");
    EXPECT_EQ(Made.back().Get("tagged"), "1");
    // At its sync begin the copy reports every path, in the content's order, with the copy's defaults.
    const std::string LastPath = content::GarageVariables().back();
    const auto Begun = LinesUntil(*B, [&](const FInstanceLine& L)
                                  { return L.Name == "variable" && L.Get("name") == LastPath; });
    ASSERT_EQ(Begun.size(), content::GarageVariables().size());
    for (size_t I = 0; I < Begun.size(); ++I)
    {
        SCOPED_TRACE(Begun[I].Format());
        EXPECT_EQ(Begun[I].Get("name"), content::GarageVariables()[I]);
        EXPECT_EQ(Begun[I].Get("value"), Begun[I].Get("name") == "Anim.IsJumping" ? "false" : "0");
    }

    bool bEnabled = false;
    for (const Step& S : Steps)
    {
        SCOPED_TRACE(S.Sets.begin()->first + "=" + S.Sets.begin()->second);
        SetOnA(Garage, S.Sets);
        FValues Arrives = S.Sets;
        Arrives.erase("Anim.Temp");
        // The values of one step come in one batch; the last of them to arrive ends the step.
        const auto Seen = UntilValues(*B, Id, Arrives);
        ASSERT_FALSE(Seen.empty());
        EXPECT_EQ(Notifies(Seen), S.Notifies);
        for (const FInstanceLine& L : Seen)
        {
            if (L.Name == "variable")
            {
                const auto Set = Arrives.find(L.Get("name").value_or(""));
                EXPECT_TRUE(Set != Arrives.end() && L.Get("value") == Set->second) << L.Format();
            }
            if (L.Name == "copy-enabled")
            {
                bEnabled = true;
                EXPECT_EQ(L.Get("hidden"), "0");
            }
        }
    }
    EXPECT_TRUE(bEnabled);

    Garage->Destroy();
    const auto Gone = LinesUntil(*B, [&](const FInstanceLine& L) { return L.Name == "copy-gone"; });
    ASSERT_FALSE(Gone.empty());
    EXPECT_EQ(Gone.back().Get("id"), Id);
    EXPECT_EQ(Gone.back().Get("destroy-event"), "1");
    EXPECT_TRUE(Notifies(Gone).empty());
    for (const FInstanceLine& L : Gone)
        EXPECT_NE(L.Get("name"), "Anim.Temp") << L.Format();

    ExpectCleanQuit(*B);
}

// A member that joins after the garage changed gets a copy with the values the room server holds, those
// that came in batches after the create request (the anim instance's) included; each notify runs once.
TEST_F(GarageReplicationTest, AMemberWhoJoinsLaterGetsTheGaragesCurrentState)
{
    ASSERT_NE(Initialize(), nullptr);
    FTestInstance* B = nullptr;
    ASSERT_NE(MeetB(B), 0);
    AActor* Garage = content::SpawnGarage(World(), Channel);
    ASSERT_NE(Garage, nullptr);
    UNolvaReplicatorComponent* Replicator = content::ReplicatorOf(Garage);
    ASSERT_NE(Replicator, nullptr);
    ASSERT_TRUE(RunUntil([&] { return Replicator->GetNetworkId().NumericId != -1; }));
    const std::string Id = std::to_string(Replicator->GetNetworkId().NumericId);
    const FValues Values = {
        {"Bays", "4"},          {"Badge.Score", "11"},   {"Badge.Stars", "2"},      {"Spare.Score", "12"},
        {"Child.Fuel", "3.25"}, {"Anim.Speed", "120.5"}, {"Anim.IsJumping", "true"}};
    SetOnA(Garage, Values);
    // B has them: the room server has taken the batch.
    ASSERT_FALSE(UntilValues(*B, Id, Values).empty());

    FTestInstance* C = StartInstance();
    ASSERT_NE(C, nullptr);
    const std::string Ch = std::to_string(Channel);
    ASSERT_TRUE(Command(*C, {"init"}, "ok"));
    ASSERT_TRUE(Command(*C, {"connect", Ch, "TCP"}, "connected"));
    ASSERT_TRUE(Command(*C, {"join", Ch, std::to_string(Library::GetCurrentRoom(World(), Channel).Id)},
                        "room-joined"));
    const auto Made = LinesUntil(*C, [&](const FInstanceLine& L) { return L.Name == "copy"; });
    ASSERT_FALSE(Made.empty());
    EXPECT_EQ(Made.back().Get("id"), Id);
    EXPECT_EQ(Notifies(Made), (std::vector<std::string>{"OnRep_Fuel=3.25", "OnRep_IsJumping=true",
                                                        "OnRep_Score=11", "OnRep_Score=11"}));
    const std::string LastPath = content::GarageVariables().back();
    const auto Begun = LinesUntil(*C, [&](const FInstanceLine& L)
                                  { return L.Name == "variable" && L.Get("name") == LastPath; });
    ASSERT_EQ(Begun.size(), content::GarageVariables().size());
    for (const FInstanceLine& L : Begun)
    {
        SCOPED_TRACE(L.Format());
        const auto Sent = Values.find(L.Get("name").value_or(""));
        EXPECT_EQ(L.Get("value"), Sent != Values.end() ? Sent->second : "0");
    }

    ExpectCleanQuit(*C);
    ExpectCleanQuit(*B);
}

// The other way round: B's garage reaches A as a copy, B's sets of each kind arrive one by one, change
// nothing else and run the garage's notify once each; what names no variable, or no value of it, is
// refused.
TEST_F(GarageReplicationTest, BsGarageReachesAAndFollowsBsSets)
{
    ASSERT_NE(Initialize(), nullptr);
    std::vector<std::string> InA;
    content::GarageHooks().Notified = [&](AActor* Garage, UObject* Ran, const std::string& Function)
    {
        EXPECT_TRUE(content::IsGarage(Garage));
        EXPECT_EQ(Ran, Garage) << Function;
        InA.push_back(Function + "=" +
                      content::GarageVariable(Garage, content::NotifiedVariable(Function)).value_or("?"));
    };
    FTestInstance* B = nullptr;
    ASSERT_NE(MeetB(B), 0);
    const auto Spawned = Command(*B, {"garage", std::to_string(Channel)}, "spawned");
    ASSERT_TRUE(Spawned);
    const std::string Id = Spawned->Get("id").value_or("-1");
    UNolvaReplicatorComponent* Replicator = WaitForCopyInA(Id);
    ASSERT_NE(Replicator, nullptr);
    const TWeakObjectPtr<AActor> Copy(Replicator->GetOwner());
    ASSERT_TRUE(content::IsGarage(Copy.Get()));
    // The replica's properties, then B's first batch with the anim instance's, registered after them.
    ASSERT_TRUE(RunUntil([&] { return InA.size() >= 4; }));
    std::sort(InA.begin(), InA.end());
    EXPECT_EQ(InA, (std::vector<std::string>{"OnRep_Fuel=0", "OnRep_IsJumping=false", "OnRep_Score=0",
                                             "OnRep_Score=0"}));

    const struct Step
    {
        const char* Path;
        const char* Value;
        std::vector<std::string> Notifies;
    } Steps[] = {
        {"Badge.Score", "7", {"OnRep_Score=7"}},
        {"Spare.Score", "9", {"OnRep_Score=7"}},
        {"Child.Fuel", "1.5", {"OnRep_Fuel=1.5"}},
        {"Anim.IsJumping", "true", {"OnRep_IsJumping=true"}},
        {"Anim.Speed", "2.5", {}},
        {"Badge.Stars", "1", {}},
        {"Bays", "6", {}},
        {"Badge.Score", "8", {"OnRep_Score=8"}},
    };
    // Every path's value on A's copy: each step changes its own only.
    std::map<std::string, std::string> Expected;
    for (const std::string& Path : content::GarageVariables())
        Expected[Path] = content::GarageVariable(Copy.Get(), Path).value_or("?");
    for (const Step& S : Steps)
    {
        SCOPED_TRACE(std::string(S.Path) + "=" + S.Value);
        InA.clear();
        ASSERT_TRUE(Command(*B, {"set", Id, S.Path, S.Value}, "ok"));
        ASSERT_TRUE(RunUntil([&] { return content::GarageVariable(Copy.Get(), S.Path) == S.Value; }));
        EXPECT_EQ(InA, S.Notifies);
        Expected[S.Path] = S.Value;
        for (const auto& [Path, Value] : Expected)
            EXPECT_EQ(content::GarageVariable(Copy.Get(), Path), Value) << Path;
    }

    const struct Refusal
    {
        const char* Path;
        const char* Value;
    } Refusals[] = {
        {"Badge", "1"},        {"Badge.Nothing", "1"},  {"Anim.IsJumping", "yes"},
        {"Child.Fuel", "nan"}, {"Child.Fuel", "1.5kg"}, {"Bays", "2.5"},
        {"Speed", "1"},
    };
    for (const Refusal& R : Refusals)
    {
        SCOPED_TRACE(std::string(R.Path) + "=" + R.Value);
        ASSERT_TRUE(B->Send({"set", Id, R.Path, R.Value}));
        const auto Refused = B->WaitFor("error", Stepper());
        ASSERT_TRUE(Refused) << B->Problem();
        EXPECT_EQ(Refused->Get("reason"), "variable or value");
    }

    ASSERT_TRUE(Command(*B, {"leave", std::to_string(Channel)}, "room-left"));
    ASSERT_TRUE(RunUntil([&] { return !Copy.IsValid() || Copy->IsActorBeingDestroyed(); }));
    ExpectCleanQuit(*B);
}

} // namespace
