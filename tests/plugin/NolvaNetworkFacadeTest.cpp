// The facade's life cycle in a headless game: initialisation from Blueprint, the frame pump bound once per
// world, the stop (also from inside the pump), re-initialisation and collection by the engine.
#include "NolvaNetworkFacade.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "NolvaBlueprintFunctionLibrary.h"
#include "Replication/NolvaReplicatorGameTypes.h"
#include "UELogHandler.h"
#include "UObject/Package.h"
#include "client/ingame/network/NolvaClient.h"
#include "net/logging/LogManager.h"
#include "net/serialization/SerializationManager.h"
#include "nolva/platform/engine/GarbageCollection.h"
#include "platform/engine/EngineTestSupport.h"

UCLASS()
class UStopProbe : public UObject
{
    GENERATED_BODY()
public:
    UFUNCTION()
    void OnFailure(int32, ENolvaErrorCategory) { OnFailureHook(); }

    std::function<void()> OnFailureHook;
};

IMPLEMENT_NOLVA_CLASS(
    UStopProbe, UObject, "/Script/NolvaSDKTest",
    [](auto& C) {
        C.Function(TEXT("OnFailure"), &UStopProbe::OnFailure, {TEXT("ErrorCode"), TEXT("ErrorCategory")});
    })

namespace
{

using nolva::client::ingame::network::NolvaClient;
using nolva::net::logging::LogManager;
using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::test::FTestProject;
using Library = UNolvaBlueprintFunctionLibrary;

class NolvaNetworkFacadeTest : public ::testing::Test
{
protected:
    void SetUp() override { Game.emplace(Project.Dir()); }
    void TearDown() override { Game.reset(); }

    UWorld* World() const { return Game->GetWorld(); }
    UNolvaNetworkFacade* Initialize(const TCHAR* ApplicationId = TEXT("facade-app"))
    {
        Library::InitializeNolvaNetwork(World(), FString(ApplicationId));
        return GetNetworkFacadeInstance();
    }
    // Destructive: the facade's bindings to the world's tick dispatch are gone afterwards.
    static int32 TakeTickBindings(UWorld* InWorld, UNolvaNetworkFacade* Facade)
    {
        return InWorld->OnTickDispatch().RemoveAll(Facade);
    }

    FTestProject Project;
    std::optional<FHeadlessGame> Game;
};

TEST_F(NolvaNetworkFacadeTest, InitialisingTwiceKeepsTheFirstFacadeAndClient)
{
    Game->StartWorld();
    EXPECT_FALSE(Library::IsInitialized(World()));
    EXPECT_EQ(GetNetworkFacadeInstance(), nullptr);

    UNolvaNetworkFacade* Facade = Initialize(TEXT("first-app"));
    ASSERT_NE(Facade, nullptr);
    const std::shared_ptr<NolvaClient> Client = Facade->GetClient();
    ASSERT_NE(Client, nullptr);
    EXPECT_TRUE(Library::IsInitialized(World()));

    Initialize(TEXT("second-app"));
    Library::InitializeNolvaNetworkWithHttpAccessToken(World(), FString(TEXT("third-app")),
                                                       FString(TEXT("token")));
    EXPECT_EQ(GetNetworkFacadeInstance(), Facade);
    EXPECT_EQ(Facade->GetClient(), Client);
    Game->Tick(0.1f);
    EXPECT_EQ(TakeTickBindings(World(), Facade), 1);
}

TEST_F(NolvaNetworkFacadeTest, WithoutAGameInstanceNothingIsRegisteredAndALaterCallInitialises)
{
    Game->StartWorld();
    UObject* Orphan = NewObject<UObject>(GetTransientPackage()); // no world, so no game instance
    const int32 LiveBefore = nolva::platform::engine::GetLiveObjectCount();
    Library::InitializeNolvaNetwork(Orphan, FString(TEXT("facade-app")));
    EXPECT_FALSE(Library::IsInitialized(Orphan));
    EXPECT_EQ(GetNetworkFacadeInstance(), nullptr);
    EXPECT_EQ(nolva::platform::engine::GetLiveObjectCount(), LiveBefore + 1); // the unreferenced facade
    Game->CollectGarbage();
    EXPECT_LE(nolva::platform::engine::GetLiveObjectCount(), LiveBefore);

    UNolvaNetworkFacade* Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    EXPECT_NE(Facade->GetClient(), nullptr);
    Game->CollectGarbage(); // the game instance keeps it
    EXPECT_EQ(GetNetworkFacadeInstance(), Facade);
    EXPECT_TRUE(IsValid(Facade));
}

TEST_F(NolvaNetworkFacadeTest, StopThenInitialiseMakesANewFacadeWithANewClient)
{
    Game->StartWorld();
    UNolvaNetworkFacade* First = Initialize();
    ASSERT_NE(First, nullptr);
    const std::weak_ptr<NolvaClient> FirstClient = First->GetClient();
    const uint64 FirstGeneration = First->GetGeneration();

    Library::StopNolvaNetwork(World());
    EXPECT_FALSE(Library::IsInitialized(World()));
    EXPECT_EQ(GetNetworkFacadeInstance(), nullptr);
    EXPECT_EQ(First->GetClient(), nullptr);
    EXPECT_TRUE(FirstClient.expired()); // the facade held the only reference
    Game->Tick(0.1f);                   // the old binding finds no client

    UNolvaNetworkFacade* Second = Initialize();
    ASSERT_NE(Second, nullptr);
    EXPECT_NE(Second, First);
    EXPECT_NE(Second->GetClient(), nullptr);
    EXPECT_NE(Second->GetGeneration(), FirstGeneration);
    EXPECT_EQ(TakeTickBindings(World(), Second), 1);
}

// Stopping twice, and a stop followed by the engine collecting the facade, both find no client the second
// time.
TEST_F(NolvaNetworkFacadeTest, ASecondShutdownFindsNothingToRelease)
{
    struct Case
    {
        const char* Name;
        bool bCollect;
    };
    for (const Case& C : {Case{"stop twice", false}, Case{"stop then collect", true}})
    {
        SCOPED_TRACE(C.Name);
        if (World() == nullptr)
            Game->StartWorld();
        UNolvaNetworkFacade* Facade = Initialize();
        ASSERT_NE(Facade, nullptr);
        const TWeakObjectPtr<UNolvaNetworkFacade> Weak(Facade);
        Library::StopNolvaNetwork(World());
        if (C.bCollect)
        {
            Game->CollectGarbage(); // BeginDestroy shuts it down again
            EXPECT_FALSE(Weak.IsValid());
        }
        else
        {
            Facade->StopNolvaNetwork(Game->GetGameInstance());
            Library::StopNolvaNetwork(World()); // no facade: nothing
            EXPECT_EQ(Facade->GetClient(), nullptr);
            EXPECT_EQ(Facade->GetSpawnerClassCount(), 0);
        }
        EXPECT_EQ(GetNetworkFacadeInstance(), nullptr);
        Game->Tick(0.1f);
    }
}

TEST_F(NolvaNetworkFacadeTest, TheEngineDestroyingAnInitialisedFacadeEmptiesTheSingleton)
{
    Game->StartWorld();
    ASSERT_NE(Initialize(), nullptr);
    Game->Shutdown();
    EXPECT_EQ(GetNetworkFacadeInstance(), nullptr);
}

// A kit callback inside the pump stops the network: the poll finishes on the client the pump holds, and the
// next tick does nothing.
TEST_F(NolvaNetworkFacadeTest, AStopFromACallbackInsideThePumpLeavesThePollItsClient)
{
    Game->StartWorld();
    UNolvaNetworkFacade* Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    std::weak_ptr<NolvaClient> Client = Facade->GetClient();
    int Failures = 0;
    bool bClientAliveAfterStop = false;
    UStopProbe* Probe = NewObject<UStopProbe>(GetTransientPackage());
    Probe->AddToRoot();
    Probe->OnFailureHook = [&]
    {
        ++Failures;
        Library::StopNolvaNetwork(World());
        bClientAliveAfterStop = !Client.expired();
    };
    FNolvaErrorCodeFailureDelegate OnFailure;
    OnFailure.BindUFunction(Probe, FName(TEXT("OnFailure")));
    // Port 1 on loopback refuses at once; the failure arrives inside a poll.
    Facade->ConnectToRoomServer(FString(TEXT("127.0.0.1")), 1, FString(TEXT("TCP")), 0,
                                FNolvaRoomServerConnectedDelegate(), OnFailure);
    for (int Frame = 0; Frame < 2000 && Failures == 0; ++Frame)
        Game->Tick(0.01f);
    ASSERT_EQ(Failures, 1);
    EXPECT_TRUE(bClientAliveAfterStop);
    EXPECT_TRUE(Client.expired()); // released when the pump returned
    EXPECT_FALSE(Library::IsInitialized(World()));
    Game->Tick(0.01f);
    EXPECT_EQ(Failures, 1);
}

// However often a world reports its actors initialised, it is pumped once per tick.
TEST_F(NolvaNetworkFacadeTest, EachWorldIsBoundToThePumpOnce)
{
    struct Case
    {
        const char* Name;
        bool bInitialiseBeforeTheWorld;
        int Reports;
    };
    for (const Case& C : {Case{"bound at initialisation, reported again", false, 2},
                          Case{"no world at initialisation, bound at its start", true, 1}})
    {
        SCOPED_TRACE(C.Name);
        Game.reset();
        Game.emplace(Project.Dir());
        UNolvaNetworkFacade* Facade = nullptr;
        if (C.bInitialiseBeforeTheWorld)
        {
            // Blueprint needs a world to find the game instance; the engine may still initialise without one.
            Facade = NewObject<UNolvaNetworkFacade>(GetTransientPackage());
            Facade->Initialize(Game->GetGameInstance(), FString(TEXT("facade-app")));
            Game->StartWorld();
        }
        else
        {
            Game->StartWorld();
            Facade = Initialize();
        }
        ASSERT_NE(Facade, nullptr);
        for (int I = 0; I < C.Reports; ++I)
            Game->NotifyActorsInitialized();
        Game->Tick(0.1f);
        EXPECT_EQ(TakeTickBindings(World(), Facade), 1);
    }
}

TEST_F(NolvaNetworkFacadeTest, ANewLevelIsPumpedFromItsStartAndAStoppedFacadeBindsNoMore)
{
    Game->StartWorld();
    UNolvaNetworkFacade* Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    UWorld* Next = Game->ChangeLevel();
    Game->Tick(0.1f);
    EXPECT_EQ(TakeTickBindings(Next, Facade), 1);

    Library::StopNolvaNetwork(World());
    UWorld* Last = Game->ChangeLevel();
    EXPECT_EQ(TakeTickBindings(Last, Facade), 0);
}

// Initialisation silences the kit's log (tests that read it install their handler afterwards), gives the kit
// UTF-8 text unconverted, and starts with an empty game-types table.
TEST_F(NolvaNetworkFacadeTest, InitialisationSetsTheKitLogTextAndGameTypes)
{
    Game->StartWorld();
    LogManager& Logs = LogManager::GetInstance();
    const nolva::net::logging::LogLevel Default = Logs.GetDefaultLevel();
    Logs.SetLevel(3);
    const std::shared_ptr<nolva::net::logging::Logger> Earlier = Logs.GetLogger("facade-test");
    UNolvaNetworkFacade* Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    EXPECT_NE(dynamic_cast<UELogHandler*>(Logs.GetLogHandler()), nullptr);
    EXPECT_EQ(Logs.GetDefaultLevel(), 0);
    EXPECT_EQ(Earlier->GetLevel(), 0);
    EXPECT_EQ(nolva::net::serialization::SerializationManager::GetInstance()->GetEncodingConverter(),
              nullptr);
    ASSERT_NE(Facade->GetGameTypes(), nullptr);
    EXPECT_EQ(Facade->GetSpawnerClassCount(), 0);
    Logs.SetLevel(Default);
}

} // namespace
