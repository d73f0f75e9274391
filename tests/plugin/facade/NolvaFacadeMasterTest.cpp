// The master-server connection and the node listing through the library, against a development server in
// this process: the plugin's codes with nothing sent, connects in flight and over a dropped channel, the node
// count and its category, and the node and node-room searches.
#include "NolvaNetworkFacade.h"

#include <memory>
#include <string>
#include <vector>

#include "NodeRoomTestWorld.h"
#include "client/core/message/GetCountMessage.h"
#include "client/core/model/manager/filter/builder/ConditionBuilder.h"
#include "client/core/model/manager/filter/builder/ExpectingFieldClause.h"
#include "client/core/model/manager/filter/builder/FieldClauseBuilder.h"
#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::client::core::model::manager::filter::builder::ConditionBuilder;
using nolva::net::object::ToObject;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class NolvaFacadeMasterTest : public FNodeRoomTestWorld
{
};

// Every node operation needs a held master connection and fails with 2 before it returns, sending nothing;
// a connect while one is connected fails with 1 and opens nothing.
TEST_F(NolvaFacadeMasterTest, CodesOneAndTwoAreReportedAtOnceWithNothingSent)
{
    // Filled with the address of a real listener, so that the join below is refused for the
    // missing master connection and not for an incomplete target.
    FNolvaNodeRoomInfo Info;
    Info.Node.Host = Loopback;
    Info.Node.Port = Server->GetRoomTcpPort();
    Info.Node.Protocol = FString(TEXT("TCP"));
    // The closures capture Info and the fixture by reference and run when called, so the same rows
    // can be used again after the disconnect further down.
    const struct Case
    {
        const char* Name;
        std::function<void()> Call;
    } NeedMaster[] = {
        {"SearchNode",
         [&]
         {
             Library::SearchNode(World(), 10, 0, {}, {}, Found->Bind<FNolvaNodeSearchDelegate>("OnNodes"),
                                 Probe->Failure());
         }},
        {"SearchNodeRoom",
         [&] { Library::SearchNodeRoom(World(), 10, 0, {}, {}, NodeRoomsFound(), Probe->Failure()); }},
        {"SearchJoinableNodeRoom", [&]
         { Library::SearchJoinableNodeRoom(World(), 10, 0, {}, {}, NodeRoomsFound(), Probe->Failure()); }},
        {"GetNodeCount",
         [&] {
             Library::GetNodeCount(World(), Probe->Bind<FNolvaNodeGetCountDelegate>("OnCount"),
                                   Probe->Failure());
         }},
        {"CreateNodeRoom",
         [&] { Library::CreateNodeRoom(World(), 1, {}, {}, false, Opened(), Probe->Failure()); }},
        {"JoinNodeRoom",
         [&] { Library::JoinNodeRoom(World(), 1, Info, {}, FString(), false, Opened(), Probe->Failure()); }},
        {"JoinRandomNodeRoom",
         [&] { Library::JoinRandomNodeRoom(World(), 1, {}, {}, false, Opened(), Probe->Failure()); }},
    };
    for (const Case& C : NeedMaster)
    {
        SCOPED_TRACE(C.Name);
        // Cleared for each row, so the comparison below also proves that the call failed exactly
        // once.
        Probe->Failures.clear();
        C.Call();
        EXPECT_EQ(Probe->Failures, std::vector<Failure>{Sdk(2)}); // before the call returned
    }
    // Gives anything a call might have queued the frames to go out before the counters are read;
    // checked at once, they could be 0 merely because nothing had been flushed.
    TickFrames(20);
    EXPECT_EQ(Messages, 0);
    EXPECT_EQ(Server->GetConnectionCount(), 0u);
    EXPECT_FALSE(Library::IsMasterServerConnected(World()));

    ConnectMaster();
    EXPECT_TRUE(Library::IsMasterServerConnected(World()));
    // Connecting may itself have sent messages, so the refused connect is measured against this
    // count and not against 0.
    const int Sent = Messages;
    Probe->Failures.clear();
    Library::ConnectToMasterServer(World(), Loopback, Server->GetMasterPort(),
                                   Probe->Bind<FNolvaMasterServerConnectedDelegate>("OnDone"),
                                   Probe->Failure());
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Sdk(1)});
    TickFrames(20);
    // Still the connection ConnectMaster opened; a second one started by the refused call would
    // make it 2.
    EXPECT_EQ(Server->GetConnectionCount(), 1u);
    EXPECT_EQ(Messages, Sent);

    Library::DisconnectMasterServer(World());
    EXPECT_FALSE(Library::IsMasterServerConnected(World()));
    Probe->Failures.clear();
    // One row stands for the table here: it shows that a disconnect brings back the same answer as
    // having never connected.
    NeedMaster[0].Call();
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Sdk(2)});
    // The library reports the disconnect at once, but the server notices the closed connection
    // some frames later, so this waits.
    ASSERT_TRUE(PumpUntil([&] { return Server->GetConnectionCount() == 0; }));
    Library::DisconnectMasterServer(World()); // none held: nothing
}

// Connects started together both go out; the first to connect is kept and the second reports 1.
TEST_F(NolvaFacadeMasterTest, OfTwoConnectsInFlightTheSecondToCompleteReportsOne)
{
    for (int I = 0; I < 2; ++I)
        Library::ConnectToMasterServer(World(), Loopback, Server->GetMasterPort(),
                                       Probe->Bind<FNolvaMasterServerConnectedDelegate>("OnDone"),
                                       Probe->Failure());
    // Neither call has been answered yet, so the second was not refused on the spot as it is when
    // a master is already connected. The refusal has to come on completion.
    EXPECT_EQ(Probe->Answers(), 0u);
    ASSERT_TRUE(PumpAnswers(2));
    // Order matters in this comparison: the success comes first, then the failure of the connect
    // that completed second.
    EXPECT_EQ(Probe->Calls, (std::vector<std::string>{"OnDone", "OnFailure"}));
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Sdk(1)});
    EXPECT_TRUE(Library::IsMasterServerConnected(World()));
    // The losing connect had reached the server as well, so its connection must go away and leave
    // the one that was kept.
    ASSERT_TRUE(PumpUntil([&] { return Server->GetConnectionCount() == 1; }));
}

// A dropped master channel keeps its connection held while it is not connected: a connect proceeds and
// replaces it, and the node operations go on the new one.
TEST_F(NolvaFacadeMasterTest, AConnectReplacesAHeldMasterConnectionThatIsNotConnected)
{
    ConnectMaster();
    Server->DropConnections();
    // The drop happens at the server, and the library learns of it only as frames are pumped.
    // Connecting sooner could meet a connection that still counts as connected and fail with 1.
    ASSERT_TRUE(PumpUntil([&] { return !Library::IsMasterServerConnected(World()); }));
    ConnectMaster();
    EXPECT_TRUE(Library::IsMasterServerConnected(World()));
    Library::GetNodeCount(World(), Probe->Bind<FNolvaNodeGetCountDelegate>("OnCount"), Probe->Failure());
    // Three answers in all: the first connect, the second connect and the node count.
    ASSERT_TRUE(PumpAnswers(3));
    EXPECT_EQ(Probe->Counts, std::vector<int32>{3});
    EXPECT_TRUE(Probe->Failures.empty());
}

// First takes a true count, then makes the server answer the same request with error codes and
// checks the category they arrive under.
TEST_F(NolvaFacadeMasterTest, ANodeCountIsTheServersAndItsFailuresAreAlwaysNolvaClient)
{
    ConnectMaster();
    Library::GetNodeCount(World(), Probe->Bind<FNolvaNodeGetCountDelegate>("OnCount"), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(2));
    EXPECT_EQ(Probe->Counts, std::vector<int32>{3}); // the three room listeners

    // Codes the kit files under other categories still come as NolvaClient.
    for (int32 Code : {1004, 7, 4000})
    {
        SCOPED_TRACE(Code);
        // The fault is tied to the class of the count request, so it is that message the server
        // answers with the code.
        Server->GetFaults().Set(
            nolva::net::object::MetaClassT<nolva::client::core::message::GetCountMessage>::GetInstance(),
            nolva::devserver::Fault::ErrorCode(Code));
        // The wait below ends on the first failure it sees, so one left from the previous code
        // would end it early.
        Probe->Failures.clear();
        Library::GetNodeCount(World(), Probe->Bind<FNolvaNodeGetCountDelegate>("OnCount"), Probe->Failure());
        ASSERT_TRUE(PumpUntil([&] { return !Probe->Failures.empty(); }));
        EXPECT_EQ(Probe->Failures, std::vector<Failure>{Client(Code)});
    }
}

TEST_F(NolvaFacadeMasterTest, SearchesListTheNodesAndTheRoomsOnThem)
{
    ConnectMaster();
    // Waits for one more result than before, so a result left by an earlier search is not taken
    // for this one's.
    const auto FindNodes = [&](int32 Limit, int32 Offset, const FNolvaCondition& Condition)
    {
        const size_t Before = Found->Nodes.size();
        Library::SearchNode(World(), Limit, Offset, Condition, {},
                            Found->Bind<FNolvaNodeSearchDelegate>("OnNodes"), Probe->Failure());
        EXPECT_TRUE(PumpUntil([&] { return Found->Nodes.size() > Before; }));
        return Found->Nodes.size() > Before ? Found->Nodes.back() : TArray<FNolvaNode>();
    };
    const TArray<FNolvaNode> Nodes = FindNodes(10, 0, {});
    ASSERT_EQ(Nodes.Num(), 3);
    const struct
    {
        const TCHAR* Protocol;
        int Number;
    } Expected[] = {{TEXT("TCP"), Tcp}, {TEXT("UDP"), Udp}, {TEXT("MULTIPORT"), MultiPort}};
    for (const auto& E : Expected)
    {
        SCOPED_TRACE(E.Number);
        // Found by protocol and not by position, so the test does not depend on the order in which
        // the server lists its nodes.
        const FNolvaNode* Node = Nodes.FindByPredicate(
            [&](const FNolvaNode& N)
            { return N.Protocol.Equals(FString(E.Protocol), ESearchCase::CaseSensitive); });
        // Stops the test here, since the lines below dereference the node; the check of Model does
        // the same for its primary key.
        ASSERT_NE(Node, nullptr);
        EXPECT_TRUE(Node->Host.Equals(Loopback, ESearchCase::CaseSensitive));
        EXPECT_EQ(Node->Port, Server->GetRoomPort(E.Number));
        ASSERT_NE(Node->Model, nullptr);
        EXPECT_EQ(Node->Id, static_cast<int32>(Node->Model->m_primaryKey));
    }
    // Of three nodes, an offset of 1 leaves two and a limit of 1 cuts them to one, so a limit that
    // was ignored would show as 2.
    EXPECT_EQ(FindNodes(1, 1, {}).Num(), 1);
    // A condition made directly from the kit's filter classes.
    FNolvaCondition OnlyUdp{ConditionBuilder::Create()->Where("protocol")->Equals(ToObject("UDP"))->Build()};
    const TArray<FNolvaNode> Udps = FindNodes(10, 0, OnlyUdp);
    ASSERT_EQ(Udps.Num(), 1);
    EXPECT_EQ(Udps[0].Port, Server->GetRoomPort(Udp));

    EXPECT_EQ(SearchNodeRooms().Num(), 0); // nothing matched: an empty array
    const auto Room = HostRoom(Tcp);
    ASSERT_NE(Room, nullptr);
    const TArray<FNolvaNodeRoomInfo> Rooms = SearchNodeRooms();
    ASSERT_EQ(Rooms.Num(), 1);
    EXPECT_TRUE(Rooms[0].Node.Protocol.Equals(FString(TEXT("TCP")), ESearchCase::CaseSensitive));
    // The record holds the room id narrowed to int32; the model checked below carries it as the
    // kit does.
    EXPECT_EQ(Rooms[0].NodeRoom.RoomId, static_cast<int32>(Room->GetRoomId()));
    // The member that made the room is the one in it.
    EXPECT_EQ(Rooms[0].NodeRoom.MemberCount, 1);
    ASSERT_NE(Rooms[0].NodeRoom.Model, nullptr);
    EXPECT_EQ(Rooms[0].NodeRoom.Model->m_roomId, Room->GetRoomId());
    // Addresses are compared, not contents: the node's properties and the room's must be separate
    // objects even when both are empty.
    EXPECT_NE(&Rooms[0].Node.Properties.Get(), &Rooms[0].NodeRoom.Properties.Get());

    const auto Joinable = [&](const FNolvaCondition& Condition)
    {
        const size_t Before = Found->NodeRooms.size();
        Library::SearchJoinableNodeRoom(World(), 10, 0, Condition, {}, NodeRoomsFound(), Probe->Failure());
        EXPECT_TRUE(PumpUntil([&] { return Found->NodeRooms.size() > Before; }));
        // A timeout gives -1, which cannot be mistaken for the 0 of a search that matched nothing.
        return Found->NodeRooms.size() > Before ? Found->NodeRooms.back().Num() : -1;
    };
    EXPECT_EQ(Joinable({}), 1);
    // The same room was found without a condition just before, so 0 here shows that the condition
    // reaches the joinable search.
    EXPECT_EQ(Joinable({ConditionBuilder::Create()->Where("capacity")->Equals(ToObject(1000))->Build()}), 0);
    // Failures are not cleared in this test, so this covers all its searches from the connect on.
    EXPECT_TRUE(Probe->Failures.empty());
}

} // namespace
