// The library's master-server and node-room group: its reflected names, pins and kinds, nothing done before
// initialisation, and the world contexts that may open connections.
#include "NolvaBlueprintFunctionLibrary.h"

#include <functional>
#include <string>
#include <vector>

#include "GameFramework/Actor.h"
#include "plugin/support/PluginTestWorld.h"
#include "plugin/support/ReflectedNames.h"

namespace
{

using namespace nolva::plugin::test;

// Pins after the world context: a name and whether it is a constant reference.
struct Pin
{
    const char* Name;
    // One expectation stands for two property flags: the loop below compares it with both
    // CPF_ReferenceParm and CPF_ConstParm, so a pin is either a constant reference or plain by
    // value.
    bool bConstReference;
};

// A row becomes the name list given to the helper: the world context, the pins in order, then
// ReturnValue for a bool result. The test then walks the function's properties itself, because
// names alone do not show how a pin is passed.
TEST(NolvaLibraryMasterReflectionTest, TheGroupsFunctionsAreCallableWithTheirPinsInOrder)
{
    const Pin Success{"successCallback", true};
    const Pin Failed{"failureCallback", true};
    // Shared by the three search rows, which must therefore keep identical pins; a search with a
    // pin of its own needs its own list.
    const std::vector<Pin> Search{{"limit", false}, {"offset", false}, {"condition", true},
                                  {"order", true},  Success,           Failed};
    const struct Case
    {
        const char* Name;
        std::vector<Pin> Pins;
        bool bReturnsBool;
    } Cases[] = {
        {"ConnectToMasterServer", {{"host", false}, {"port", false}, Success, Failed}, false},
        {"CreateNodeRoom",
         {{"channelId", false},
          {"roomProperties", true},
          {"memberProperties", true},
          {"pauseNetworkObjects", false},
          Success,
          Failed},
         false},
        {"DisconnectMasterServer", {}, false},
        {"GetNodeCount", {Success, Failed}, false},
        {"IsMasterServerConnected", {}, true},
        {"JoinNodeRoom",
         {{"channelId", false},
          {"roomInfo", true},
          {"memberProperties", true},
          {"password", false},
          {"pauseNetworkObjects", false},
          Success,
          Failed},
         false},
        {"JoinRandomNodeRoom",
         {{"channelId", false},
          {"condition", false},
          {"memberProperties", true},
          {"pauseNetworkObjects", false},
          Success,
          Failed},
         false},
        {"SearchJoinableNodeRoom", Search, false},
        {"SearchNode", Search, false},
        {"SearchNodeRoom", Search, false},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        std::vector<std::string> Names = {"WorldContextObject"};
        for (const Pin& P : C.Pins)
            Names.push_back(P.Name);
        if (C.bReturnsBool)
            Names.push_back("ReturnValue");
        const UFunction* Function = ExpectCallableLibraryFunction(C.Name, Names);
        // Without a function there is nothing to walk, so the loop moves on and the remaining rows
        // are still checked.
        if (Function == nullptr)
            continue;
        std::vector<const FProperty*> Parameters;
        const FProperty* Return = nullptr;
        // The conditional picks the target of the assignment: Return for the return value,
        // otherwise a fresh null slot at the end of Parameters. As just the chosen side is
        // evaluated, the return value adds no slot and Parameters keeps the declaration order.
        for (TFieldIterator<FProperty> It(Function); It; ++It)
            (It->HasAnyPropertyFlags(CPF_ReturnParm) ? Return : Parameters.emplace_back()) = *It;
        EXPECT_EQ(Return != nullptr, C.bReturnsBool);
        if (Return != nullptr)
        {
            EXPECT_NE(CastField<FBoolProperty>(const_cast<FProperty*>(Return)), nullptr);
        }
        ASSERT_EQ(Parameters.size(), C.Pins.size() + 1);
        EXPECT_NE(CastField<FObjectProperty>(const_cast<FProperty*>(Parameters[0])), nullptr);
        for (size_t I = 0; I < C.Pins.size(); ++I)
        {
            SCOPED_TRACE(C.Pins[I].Name);
            const FProperty* Parameter = Parameters[I + 1];
            EXPECT_EQ(Parameter->HasAnyPropertyFlags(CPF_ReferenceParm), C.Pins[I].bConstReference);
            EXPECT_EQ(Parameter->HasAnyPropertyFlags(CPF_ConstParm), C.Pins[I].bConstReference);
        }
    }
}

class NolvaLibraryMasterTest : public FPluginTestWorld
{
protected:
    void SetUp() override
    {
        FPluginTestWorld::SetUp();
        // Runs after the base SetUp because it uses Server. The count lets a test show that no
        // message reached the server, even where no delegate would have told of one.
        Server->SetMessageObserver([this](const auto&, const auto&) { ++Messages; });
    }
    int Messages = 0;
};

TEST_F(NolvaLibraryMasterTest, BeforeInitialisationNothingIsDoneOrReported)
{
    const auto Failed = Probe->Failure();
    const auto Opened = Probe->Bind<FNolvaRoomContextOpenDelegate>("OnChannel");
    FNolvaNodeRoomInfo Info;
    // The node address names the running test server's room port, so a join that did go out would
    // have somewhere to connect and would show in the connection count.
    Info.Node.Host = FString(TEXT("127.0.0.1"));
    Info.Node.Port = Server->GetRoomTcpPort();
    Library::ConnectToMasterServer(World(), FString(TEXT("127.0.0.1")), Server->GetMasterPort(),
                                   Probe->Bind<FNolvaMasterServerConnectedDelegate>("OnDone"), Failed);
    Library::CreateNodeRoom(World(), 1, {}, {}, false, Opened, Failed);
    Library::DisconnectMasterServer(World());
    Library::GetNodeCount(World(), Probe->Bind<FNolvaNodeGetCountDelegate>("OnCount"), Failed);
    EXPECT_FALSE(Library::IsMasterServerConnected(World()));
    Library::JoinNodeRoom(World(), 1, Info, {}, FString(), false, Opened, Failed);
    Library::JoinRandomNodeRoom(World(), 1, {}, {}, false, Opened, Failed);
    // The searches get an unbound success delegate; a search that went out would show in the
    // message and connection counts instead.
    Library::SearchJoinableNodeRoom(World(), 10, 0, {}, {}, {}, Failed);
    Library::SearchNode(World(), 10, 0, {}, {}, {}, Failed);
    Library::SearchNodeRoom(World(), 10, 0, {}, {}, {}, Failed);
    // The frames give anything queued by the calls time to surface before the three counts are
    // read.
    TickFrames(50);
    EXPECT_EQ(Probe->Answers(), 0u);
    EXPECT_EQ(Messages, 0);
    EXPECT_EQ(Server->GetConnectionCount(), 0u);
}

// An actor without a replicator component, like any other world context, may connect and join.
TEST_F(NolvaLibraryMasterTest, AnActorWithoutAReplicatorMayConnectAndJoin)
{
    // Needed first: as the test above shows, without initialisation the calls below would do
    // nothing and no answer would come.
    ASSERT_NE(Initialize(), nullptr);
    AActor* Actor = World()->SpawnActor<AActor>();
    ASSERT_NE(Actor, nullptr);
    Library::ConnectToMasterServer(Actor, FString(TEXT("127.0.0.1")), Server->GetMasterPort(),
                                   Probe->Bind<FNolvaMasterServerConnectedDelegate>("OnDone"),
                                   Probe->Failure());
    // The count is a running total, since the probe is not cleared: 1 after the connect, 2 after
    // the join.
    ASSERT_TRUE(TickUntilAnswers(1));
    EXPECT_EQ(Probe->Calls, std::vector<std::string>{"OnDone"});
    EXPECT_TRUE(Library::IsMasterServerConnected(Actor));
    // Nothing to join: the kit's answer, so the join went out.
    Library::JoinRandomNodeRoom(Actor, 1, {}, {}, false,
                                Probe->Bind<FNolvaRoomContextOpenDelegate>("OnChannel"), Probe->Failure());
    ASSERT_TRUE(TickUntilAnswers(2));
    // The list holds the join's failure alone, so the connect before it reported none.
    EXPECT_EQ(Probe->Failures, (std::vector<Failure>{{5010, ENolvaErrorCategory::NolvaClient}}));
}

} // namespace
