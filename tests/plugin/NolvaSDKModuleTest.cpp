/*
 * Checks that loading the plugin's module has no side effects on the kit's log, and pins the
 * constant names the plugin shares with other parts of a game. The module test records the log
 * state, lets a headless game load, unload and reload the module, and compares the state once that
 * game is gone. The table tests need no game: they compare the constants with literal copies, so a
 * changed spelling fails here.
 */
#include "NolvaSDK.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/ModuleManager.h"
#include "NolvaSDKTables.h"
#include "net/logging/LogManager.h"
#include "platform/engine/EngineTestSupport.h"

namespace
{

using nolva::net::logging::LogManager;
using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::test::FTestProject;

// The handler and level are read before the game exists and compared after it is destroyed, so a
// change made by loading, ticking, unloading or reloading would show if it persisted.
TEST(NolvaSDKModuleTest, TheGameLoadsTheModuleWhichSetsNothingUp)
{
    LogManager& Logs = LogManager::GetInstance();
    nolva::net::logging::LogHandler* Handler = Logs.GetLogHandler();
    const nolva::net::logging::LogLevel Level = Logs.GetDefaultLevel();
    const FTestProject Project;
    {
        FHeadlessGame Game(Project.Dir()); // loads "NolvaSDK"
        IModuleInterface* Module = FModuleManager::Get().GetModule(FName(u"NolvaSDK"));
        // A missing module fails here too, since a dynamic_cast of null gives null, and the
        // assertion stops the test before Module is used below.
        ASSERT_NE(dynamic_cast<FNolvaSDKModule*>(Module), nullptr);
        EXPECT_FALSE(Module->IsGameModule());
        EXPECT_TRUE(Module->SupportsDynamicReloading());
        EXPECT_TRUE(Module->SupportsAutomaticShutdown());
        Game.StartWorld();
        Game.Tick(0.1f);
        EXPECT_TRUE(FModuleManager::Get().UnloadModule(FName(u"NolvaSDK")));
        // Loading it again leaves the module present when the scope closes, so the check after the
        // scope shows that the game's destruction unloads it.
        EXPECT_NE(FModuleManager::Get().LoadModule(FName(u"NolvaSDK")), nullptr);
    }
    EXPECT_FALSE(FModuleManager::Get().IsModuleLoaded(FName(u"NolvaSDK")));
    EXPECT_EQ(Logs.GetLogHandler(), Handler); // the kit's log is untouched until initialisation
    EXPECT_EQ(Logs.GetDefaultLevel(), Level);
}

TEST(NolvaSDKTablesTest, ReservedNamesAreOrderedAndCaseSensitive)
{
    // Copied into a vector so that the comparison covers iteration order as well as content. Order
    // is by byte: "state" precedes "stringKey" because "a" sorts before "r".
    const std::vector<std::string> Room(NolvaSDKTables::ReservedRoomPropertyNames.begin(),
                                        NolvaSDKTables::ReservedRoomPropertyNames.end());
    const std::vector<std::string> Expected = {"capacity", "isJoinable", "key1",  "key2",     "key3",
                                               "key4",     "key5",       "key6",  "key7",     "key8",
                                               "name",     "password",   "state", "stringKey"};
    EXPECT_EQ(Room, Expected);
    EXPECT_EQ(NolvaSDKTables::ReservedRoomMemberPropertyNames, std::set<std::string>{"name"});
    // Near misses: names differing from a reserved one only in case, "key9" just past the last
    // numbered key, and the empty string. Each is looked up in both sets.
    for (const char* NotReserved : {"Name", "CAPACITY", "isjoinable", "key9", "stringkey", ""})
    {
        SCOPED_TRACE(NotReserved);
        EXPECT_EQ(NolvaSDKTables::ReservedRoomPropertyNames.count(NotReserved), 0u);
        EXPECT_EQ(NolvaSDKTables::ReservedRoomMemberPropertyNames.count(NotReserved), 0u);
    }
}

TEST(NolvaSDKTablesTest, MovementNamesTagsAndSettingsNames)
{
    const struct TextCase
    {
        // Refers to the table's own string; the comparison below is by content and sensitive to
        // case.
        const std::string& Value;
        const char* Expected;
    } Texts[] = {
        {NolvaSDKTables::MoveProcedureName, "NolvaMovementSynchronizer.Move"},
        {NolvaSDKTables::MoveDirectProcedureName, "NolvaMovementSynchronizer.MoveDirect"},
        {NolvaSDKTables::JumpProcedureName, "NolvaMovementSynchronizer.Jump"},
        {NolvaSDKTables::RequestRpcProcedureName, "NolvaMovementSynchronizer.RequestRPC"},
        {NolvaSDKTables::AccelerationSettingKey, "NolvaMovementSynchronizer.Acceleration"},
        {NolvaSDKTables::DampingSettingKey, "NolvaMovementSynchronizer.Damping"},
        {NolvaSDKTables::MaxSpeedSettingKey, "NolvaMovementSynchronizer.MaxSpeed"},
        {NolvaSDKTables::NearDistanceSettingKey, "NolvaMovementSynchronizer.NearDistance"},
        {NolvaSDKTables::ReachableDistanceSettingKey, "NolvaMovementSynchronizer.ReachableDistance"},
    };
    for (const TextCase& C : Texts)
        EXPECT_EQ(C.Value, C.Expected);

    const struct NameCase
    {
        const FName& Value;
        const TCHAR* Expected;
    } Names[] = {
        {NolvaSDKTables::RemoteObjectTag, u"NolvaRemoteObject"},
        {NolvaSDKTables::RemoteControllerFloorSweepTag, u"RemoteControllerFloorSweep"},
        {NolvaSDKTables::DisabledCollisionTag, u"ActorUtil_DisabledCollision"},
        {NolvaSDKTables::DisabledSimulatePhysicsTag, u"ActorUtil_DisabledSimulatePhysics"},
        {NolvaSDKTables::DisabledTickTag, u"ActorUtil_DisabledTick"},
        {NolvaSDKTables::DisabledVisibilityTag, u"ActorUtil_DisabledVisibility"},
    };
    for (const NameCase& C : Names)
    {
        // The converted text is a temporary that lasts only for this statement, which is enough
        // because the trace keeps its own copy.
        SCOPED_TRACE(FTCHARToUTF8(C.Expected).Get());
        // FName equality ignores case, so the next check alone would accept "nolvaremoteobject".
        // Comparing the text pins the exact spelling.
        EXPECT_TRUE(C.Value.ToString().Equals(FString(C.Expected), ESearchCase::CaseSensitive));
        EXPECT_EQ(C.Value, FName(C.Expected));
    }
    // Compared with case for the same reason: plain FString equality would let a change of
    // capitals in the file, section or key name pass.
    EXPECT_TRUE(NolvaSDKTables::GameTypesFileName.Equals(FString(u"DefaultGameNolvaTypes.ini"),
                                                         ESearchCase::CaseSensitive));
    EXPECT_TRUE(NolvaSDKTables::GameTypesSection.Equals(FString(u"Nolva.Replicator.GameTypes"),
                                                        ESearchCase::CaseSensitive));
    EXPECT_TRUE(
        NolvaSDKTables::GameTypesMaxStoredIdKey.Equals(FString(u"MaxStoredId"), ESearchCase::CaseSensitive));
}

} // namespace
