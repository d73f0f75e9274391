// The order of the node-room operations' checks, with no master connection held: what the channel holds
// decides first (101 for another server or a random join, 201 for a room), and 2 only for a free channel.
// Each refusal comes before the call returns and sends nothing.
#include "NolvaBlueprintFunctionLibrary.h"

#include "plugin/facade/NodeRoomTestWorld.h"

#include <functional>
#include <vector>

namespace
{

using namespace nolva::plugin::test;

// The fixture brings three channels into three states, and the test then runs a table of calls
// against them, comparing the one failure each call reports with the expected code. The cases
// share one server and one facade, so each relies on the refusals before it having changed
// nothing.
class NolvaFacadeNodeCheckOrderTest : public FNodeRoomTestWorld
{
protected:
    // SetUp gives channels 1 and 2 a connection and only channel 1 a room; it leaves channel 3
    // alone.
    static constexpr int32 WithRoom = 1;
    static constexpr int32 Connected = 2;
    static constexpr int32 Free = 3;

    void SetUp() override
    {
        FNodeRoomTestWorld::SetUp();
        for (const int32 Channel : {WithRoom, Connected})
            Library::ConnectToRoomServer(World(), Loopback, Server->GetRoomTcpPort(), FString(TEXT("TCP")),
                                         Channel, Probe->Bind<FNolvaRoomServerConnectedDelegate>("OnChannel"),
                                         Probe->Failure());
        // The count is cumulative: two connects here, then the room as the third answer.
        ASSERT_TRUE(PumpAnswers(2));
        Library::CreateRoom(World(), WithRoom, {}, {}, false, Opened(), Probe->Failure());
        ASSERT_TRUE(PumpAnswers(3));
        // Channel 1 appears twice, first for its connection and then for its room.
        ASSERT_EQ(Probe->Channels, (std::vector<int32>{WithRoom, Connected, WithRoom}));
        // The expected 2 on the free channel depends on this: the room connections must not count
        // as a master connection.
        ASSERT_FALSE(Library::IsMasterServerConnected(World()));
    }

    // Leaves the models and the room id unset, so the target is read from host, port and protocol.
    FNolvaNodeRoomInfo NodeOn(int32 Port) const
    {
        FNolvaNodeRoomInfo Info;
        Info.Node.Host = Loopback;
        Info.Node.Port = Port;
        Info.Node.Protocol = FString(TEXT("TCP"));
        return Info;
    }
};

TEST_F(NolvaFacadeNodeCheckOrderTest, TheChannelIsCheckedBeforeTheMasterConnection)
{
    const FNolvaNodeRoomInfo SameServer = NodeOn(Server->GetRoomTcpPort());
    // Differs from SameServer in the port alone, which is enough to make it another server.
    const FNolvaNodeRoomInfo OtherServer = NodeOn(Server->GetMasterPort());
    struct Case
    {
        const char* name;
        std::function<void()> call;
        Failure expected;
    };
    const Case Cases[] = {
        {"random join on a connected channel",
         [&] { Library::JoinRandomNodeRoom(World(), Connected, {}, {}, false, Opened(), Probe->Failure()); },
         Sdk(101)},
        {"random join on a channel with a room",
         [&] { Library::JoinRandomNodeRoom(World(), WithRoom, {}, {}, false, Opened(), Probe->Failure()); },
         Sdk(101)},
        {"join of another server's room",
         [&] {
             Library::JoinNodeRoom(World(), Connected, OtherServer, {}, FString(), false, Opened(),
                                   Probe->Failure());
         },
         Sdk(101)},
        {"join over the channel's server, which has a room",
         [&] {
             // The matching server passes the 101 check, so the room on the channel decides.
             Library::JoinNodeRoom(World(), WithRoom, SameServer, {}, FString(), false, Opened(),
                                   Probe->Failure());
         },
         Sdk(201)},
        {"create on a channel with a room",
         [&] { Library::CreateNodeRoom(World(), WithRoom, {}, {}, false, Opened(), Probe->Failure()); },
         Sdk(201)},
        {"create on a free channel",
         [&] { Library::CreateNodeRoom(World(), Free, {}, {}, false, Opened(), Probe->Failure()); }, Sdk(2)},
        {"join on a free channel",
         [&] {
             Library::JoinNodeRoom(World(), Free, SameServer, {}, FString(), false, Opened(),
                                   Probe->Failure());
         },
         Sdk(2)},
        {"random join on a free channel",
         [&] { Library::JoinRandomNodeRoom(World(), Free, {}, {}, false, Opened(), Probe->Failure()); },
         Sdk(2)},
    };
    // Lets traffic left from SetUp arrive before the baselines are taken, or it would be counted
    // against the refused calls.
    PumpFrames(10);
    const int Sent = Messages;
    const size_t Connections = Server->GetConnectionCount();
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.name);
        // Without this the second case would see two failures and not its own one.
        Probe->Failures.clear();
        C.call();
        // No frame is pumped between the call and this check, so a failure delivered later would
        // leave the list empty here.
        EXPECT_EQ(Probe->Failures, std::vector<Failure>{C.expected}); // before the call returned
    }
    // Emptied again so that a second, late answer to any case shows up during the frames below.
    Probe->Failures.clear();
    PumpFrames(20);
    EXPECT_TRUE(Probe->Failures.empty());
    EXPECT_EQ(Messages, Sent);
    EXPECT_EQ(Server->GetConnectionCount(), Connections);
    // Channel 1 is left out because it holds its room from SetUp.
    EXPECT_EQ(Facade->GetRoomContext(Connected), nullptr);
    EXPECT_EQ(Facade->GetRoomContext(Free), nullptr);
}

} // namespace
