// The replicated game types read from "DefaultGameNolvaTypes.ini": which ids get spawners, which class paths
// map to which id, the limit on "MaxStoredId", and the facade keeping the spawner classes and handing the
// spawners to each room context's network-object manager.
#include "Replication/NolvaReplicatorGameTypes.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "GameTypesTestContent.h"
#include "Replication/NolvaActorSpawner.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "nolva/platform/engine/LogCapture.h"
#include "plugin/support/PluginTestWorld.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::FLogCapture;
using nolva::platform::engine::test::FTestProject;

// Puts the section header in front of the lines; each line passed in ends with its own newline, so
// further lines can be appended.
std::string Section(const std::string& Lines) { return "[Nolva.Replicator.GameTypes]\n" + Lines; }

// Loads a table from the given file text (none: no file) in a game of its own.
class GameTypesLoad
{
public:
    // The order matters: the test classes exist first so that their paths can resolve, then the
    // file is written, then the game starts on the project directory, and only then does the table
    // load.
    explicit GameTypesLoad(const std::optional<std::string>& File)
    {
        (void)CrateClass();
        (void)RockClass();
        (void)WalkerClass();
        // With no value nothing is written, so the load meets a project without this file; an
        // empty string would still write one.
        if (File)
            Project.WriteConfig("DefaultGameNolvaTypes.ini", *File);
        Game.emplace(Project.Dir());
        Table.Load(Game->GetGameInstance());
    }
    // Type id -> class name of its spawner.
    std::map<int32, std::string> Spawned() const
    {
        // Reduces the table to plain ids and names, so that a whole load can be compared with one
        // expected map, and checks on the way that each spawner carries the id it is stored under.
        std::map<int32, std::string> Result;
        for (const auto& [Id, Spawner] : Table.Spawners)
        {
            EXPECT_EQ(Spawner->GetTypeId(), Id);
            Result[Id] = TCHAR_TO_UTF8(*Spawner->GetActorClass()->GetName());
        }
        return Result;
    }

    // Members are destroyed in reverse order: the table releases its spawners while the game still
    // exists, and the game ends before the project goes. Game is optional so that its start can
    // wait until the constructor has written the file.
    FTestProject Project;
    std::optional<FHeadlessGame> Game;
    FNolvaReplicatorGameTypes Table;
};

TEST(NolvaReplicatorGameTypesTest, ANewTableIsEmpty)
{
    const FNolvaReplicatorGameTypes Table;
    EXPECT_EQ(Table.MaxStoredId, 0);
    EXPECT_TRUE(Table.Spawners.empty());
    EXPECT_EQ(Table.TypeIdsByClassPath.Num(), 0);
    // 77 is an arbitrary mark: a failed lookup returns false and leaves the caller's value
    // untouched.
    int32 TypeId = 77;
    EXPECT_FALSE(Table.TryGetTypeId(FString(UTF8_TO_TCHAR(CratePath)), TypeId));
    EXPECT_EQ(TypeId, 77);
}

TEST(NolvaReplicatorGameTypesTest, IdsAndPathsFromTheFile)
{
    const std::string Crate = CratePath;
    const std::string Rock = RockPath;
    struct Case
    {
        const char* Name;
        std::optional<std::string> File;
        int32 MaxStoredId;
        std::map<int32, std::string> Spawners;
    };
    // MaxStoredId is expected back as read, even when negative, while text that is no number gives
    // 0. Ids count from 1 up to it, so 0 or less yields no spawners whatever the keys say. A
    // missing id or a path that does not load costs only its own entry: with MaxStoredId 3 and
    // keys 1 and 3, both of those are spawned. One path under two ids gets a spawner for each.
    const Case Cases[] = {
        {"no file", std::nullopt, 0, {}},
        {"no section", "[Other]\nMaxStoredId=2\n1=" + Crate + "\n", 0, {}},
        {"no MaxStoredId", Section("1=" + Crate + "\n"), 0, {}},
        {"MaxStoredId 0", Section("MaxStoredId=0\n1=" + Crate + "\n"), 0, {}},
        {"negative MaxStoredId", Section("MaxStoredId=-3\n1=" + Crate + "\n"), -3, {}},
        {"MaxStoredId not a number", Section("MaxStoredId=many\n1=" + Crate + "\n"), 0, {}},
        {"a gap",
         Section("MaxStoredId=3\n1=" + Crate + "\n3=" + Rock + "\n"),
         3,
         {{1, "BP_Crate_C"}, {3, "BP_Rock_C"}}},
        {"a key above MaxStoredId",
         Section("MaxStoredId=1\n1=" + Crate + "\n2=" + Rock + "\n"),
         1,
         {{1, "BP_Crate_C"}}},
        {"a path that does not load",
         Section("MaxStoredId=2\n1=/Game/Nowhere.Nowhere_C\n2=" + Rock + "\n"),
         2,
         {{2, "BP_Rock_C"}}},
        {"a native class",
         Section("MaxStoredId=1\n1=/Script/NolvaGameTypesTest.GameTypesActor\n"),
         1,
         {{1, "GameTypesActor"}}},
        {"the same path twice",
         Section("MaxStoredId=5\n2=" + Crate + "\n5=" + Crate + "\n"),
         5,
         {{2, "BP_Crate_C"}, {5, "BP_Crate_C"}}},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        // Capturing starts before the load, so messages logged while the table is read are
        // counted.
        FLogCapture Capture;
        const GameTypesLoad Load(C.File);
        EXPECT_EQ(Load.Table.MaxStoredId, C.MaxStoredId);
        EXPECT_EQ(Load.Spawned(), C.Spawners);
        EXPECT_EQ(Capture.CountContaining(FString(TEXT("MaxStoredId"))), 0); // nothing is reported
    }
}

TEST(NolvaReplicatorGameTypesTest, ClassPathsAnswerTheirFirstIdIgnoringCase)
{
    // The crate is listed under 2 and 5, the walker under 4. The path lookup answers 2 for the
    // crate, the lowest of its ids, although id 5 has a spawner too.
    const GameTypesLoad Load(Section("MaxStoredId=5\n2=" + std::string(CratePath) + "\n5=" +
                                     std::string(CratePath) + "\n4=" + std::string(WalkerPath) + "\n"));
    struct Case
    {
        const char* Path;
        bool bFound;
        int32 TypeId;
    };
    // The second row is the crate's path in lower case and must still find 2. A class that exists
    // but is not listed, and an empty path, are both misses.
    const Case Cases[] = {
        {CratePath, true, 2},  {"/game/gametypestest/bp_crate.bp_crate_c", true, 2},
        {WalkerPath, true, 4}, {RockPath, false, -1},
        {"", false, -1},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Path);
        // Starts at the value expected for a miss, so those rows also check that a failed lookup
        // writes nothing.
        int32 TypeId = -1;
        EXPECT_EQ(Load.Table.TryGetTypeId(FString(UTF8_TO_TCHAR(C.Path)), TypeId), C.bFound);
        EXPECT_EQ(TypeId, C.TypeId);
    }
    // Three ids but two distinct paths: the crate's second id adds no entry.
    EXPECT_EQ(Load.Table.TypeIdsByClassPath.Num(), 2);
}

// A wild "MaxStoredId" reads ids up to the limit only, once each, and says so in one warning.
TEST(NolvaReplicatorGameTypesTest, MaxStoredIdIsReadUpToTheLimitWithOneWarning)
{
    struct Case
    {
        int32 MaxStoredId;
        std::map<int32, std::string> Spawners;
        int32 Warnings;
    };
    const int32 Limit = FNolvaReplicatorGameTypes::MaxReadableTypeId;
    // The rows are the limit itself, one above it, and the largest int32. The last would also
    // catch an int32 counter running up to the stored value, since no int32 is greater and such a
    // loop could not end by comparison.
    const Case Cases[] = {
        {Limit, {{1, "BP_Crate_C"}, {Limit, "BP_Rock_C"}}, 0},
        {Limit + 1, {{1, "BP_Crate_C"}, {Limit, "BP_Rock_C"}}, 1},
        {2147483647, {{1, "BP_Crate_C"}, {Limit, "BP_Rock_C"}}, 1},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.MaxStoredId);
        FLogCapture Capture;
        // The file lists the same four keys in every row. The walker stands only under ids above
        // the limit, so its name among the spawners would show that reading went too far.
        const GameTypesLoad Load(Section("MaxStoredId=" + std::to_string(C.MaxStoredId) + "\n1=" + CratePath +
                                         "\n" + std::to_string(Limit) + "=" + RockPath + "\n" +
                                         std::to_string(Limit + 1) + "=" + WalkerPath +
                                         "\n2147483647=" + WalkerPath + "\n"));
        // Only the reading is limited; the stored number stays as the file gives it, for example
        // 65536.
        EXPECT_EQ(Load.Table.MaxStoredId, C.MaxStoredId);
        EXPECT_EQ(Load.Spawned(), C.Spawners);
        // Counts every message that names the setting, so a warning repeated per id would fail
        // here; the exact text is checked below.
        EXPECT_EQ(Capture.CountContaining(FString(TEXT("MaxStoredId"))), C.Warnings);
        if (C.Warnings == 1)
        {
            const FString Expected = FString(TEXT("MaxStoredId ")) + FString::FromInt(C.MaxStoredId) +
                                     TEXT(" is above 65535; the type ids above 65535 are not read");
            ASSERT_EQ(Capture.CountContaining(Expected), 1);
        }
    }
}

// Ids up to 4 with two holes: 2 names a path that does not load and 3 is absent, which leaves
// spawners for 1 and 4. The file is written before the base SetUp runs, and the table is loaded
// later, by Initialize.
class NolvaFacadeGameTypesTest : public FPluginTestWorld
{
protected:
    void SetUp() override
    {
        (void)CrateClass();
        (void)RockClass();
        Project.WriteConfig("DefaultGameNolvaTypes.ini",
                            Section("MaxStoredId=4\n1=" + std::string(CratePath) +
                                    "\n2=/Game/Nowhere.Nowhere_C\n4=" + std::string(RockPath) + "\n"));
        FPluginTestWorld::SetUp();
    }
};

TEST_F(NolvaFacadeGameTypesTest, InitialisationLoadsTheTableAndKeepsTheSpawnerClasses)
{
    UNolvaNetworkFacade* Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    ASSERT_NE(Facade->GetGameTypes(), nullptr);
    // A reference into the facade's own table, so it is read only before the facade is stopped
    // below.
    const auto& Spawners = Facade->GetGameTypes()->Spawners;
    ASSERT_EQ(Spawners.size(), 2u);
    EXPECT_EQ(Spawners.at(1)->GetActorClass(), CrateClass());
    EXPECT_EQ(Spawners.at(4)->GetActorClass(), RockClass());
    EXPECT_EQ(Facade->GetSpawnerClassCount(), 2);
    // The classes are a reflected reference of the facade: the collector sees them.
    auto* Classes =
        CastField<FArrayProperty>(Facade->GetClass()->FindPropertyByName(FName(TEXT("m_spawnerClasses"))));
    ASSERT_NE(Classes, nullptr);
    // The array is packed in id order: index 0 holds the class of id 1 and index 1 that of id 4,
    // with no slots for the ids between.
    const auto* Held = Classes->ContainerPtrToValuePtr<TArray<UClass*>>(Facade);
    ASSERT_EQ(Held->Num(), 2);
    EXPECT_EQ((*Held)[0], CrateClass());
    EXPECT_EQ((*Held)[1], RockClass());

    // Stopping must also let go of the classes, or the facade's reflected array would go on
    // referencing them.
    Library::StopNolvaNetwork(World());
    EXPECT_EQ(Facade->GetSpawnerClassCount(), 0);
}

// A room context the facade registers gets every spawner before its listeners hear of it.
TEST_F(NolvaFacadeGameTypesTest, ARegisteredRoomContextGetsTheSpawners)
{
    UNolvaNetworkFacade* Facade = Initialize();
    ASSERT_NE(Facade, nullptr);
    // Filled by the success callback, which captures it by reference; the test ticks until it is
    // set because a room context needs a live connection.
    std::shared_ptr<nolva::client::ingame::network::RoomServerConnection> Connection;
    Facade->GetClient()->ConnectRoomServer(
        "127.0.0.1", Server->GetRoomTcpPort(), 0,
        [&](nolva::client::ingame::network::RoomServerConnectEventArgs Args)
        { Connection = Args.m_connection; },
        [](nolva::client::ingame::network::ServerConnectFailedEventArgs) {});
    ASSERT_TRUE(TickUntil([&] { return Connection != nullptr; }));
    const auto Context = std::make_shared<nolva::client::ingame::network::RoomContext>(Connection, false);
    // One entry per call, so comparing with a single true checks both that the listener ran
    // exactly once and that both spawners were there at that moment.
    std::vector<bool> HeardWithSpawners;
    Facade->AddRoomContextOpenListener(
        [&](int32, const UNolvaNetworkFacade::FRoomContextPtr& Opened)
        {
            const auto Manager = Opened->GetNetworkObjectManager();
            HeardWithSpawners.push_back(Manager->FindSpawner(1) != nullptr &&
                                        Manager->FindSpawner(4) != nullptr);
        });
    // Channel 3 rather than 0, so that a spawner left with a zero channel id would fail the check
    // below.
    ASSERT_TRUE(Facade->TryAddRoomContext(3, Context));
    EXPECT_EQ(HeardWithSpawners, std::vector<bool>{true});
    const auto Manager = Context->GetNetworkObjectManager();
    // The table's spawners, each for the context's channel, so that copies learn their room.
    for (const int32 TypeId : {1, 4})
    {
        SCOPED_TRACE(TypeId);
        // The manager returns its general spawner type; the cast gives null for any other kind,
        // which the assertion catches before the fields are read.
        const auto* Registered = dynamic_cast<const FNolvaActorSpawner*>(Manager->FindSpawner(TypeId).get());
        ASSERT_NE(Registered, nullptr);
        EXPECT_EQ(Registered->GetTypeId(), TypeId);
        // Compares the classes, not the spawner objects, because the registered spawner is
        // specific to this channel.
        EXPECT_EQ(Registered->GetActorClass(), Facade->GetGameTypes()->Spawners.at(TypeId)->GetActorClass());
        EXPECT_EQ(Registered->GetChannelId(), 3);
    }
    // The id whose path did not load is unknown to the manager as well.
    EXPECT_EQ(Manager->FindSpawner(2), nullptr);
    // The frames after the close run while the locals captured by the callbacks are still in
    // scope.
    Connection->Close();
    TickFrames(3);
}

} // namespace
