// The node-room create, join and random join through the library, against a development server in this
// process: on each kind of node, over a connection the channel holds, with the record's target and the kit's
// room id, with a password, started together on one channel (refused registrations leave the room they made),
// stopped midway, with no node to go to (the callbacks' copies released), and as an access-token facade that
// logs in by an HTTP session bought over https.
#include "NolvaNetworkFacade.h"

#include <memory>
#include <string>
#include <vector>

#include "NodeRoomTestWorld.h"
#include "client/room/message/RoomCreateMessage.h"
#include "client/room/message/RoomJoinMessage.h"
#include "devserver/http/SelfSignedCertificate.h"
#include "net/object/WrapperObjectImpl.h"
#include "plugin/support/SentPropertyMaps.h"

namespace
{

using namespace nolva::plugin::test;
using nolva::net::object::ToObject;

class NolvaFacadeNodeRoomsTest : public FNodeRoomTestWorld
{
};

// A channel that holds a connection joins over it when the node is the same server, and refuses another.
TEST_F(NolvaFacadeNodeRoomsTest, JoinNodeRoomUsesTheChannelsConnectionOnlyForTheSameServer)
{
    const auto Room = HostRoom(Tcp);
    ASSERT_NE(Room, nullptr);
    ConnectMaster();
    const TArray<FNolvaNodeRoomInfo> Rooms = SearchNodeRooms();
    ASSERT_EQ(Rooms.Num(), 1);
    const auto Connect = [&](int32 Channel, int Protocol, const TCHAR* Name)
    {
        const size_t Before = Probe->Answers();
        Facade->ConnectToRoomServer(Loopback, Server->GetRoomPort(Protocol), FString(Name), Channel,
                                    Probe->Bind<FNolvaRoomServerConnectedDelegate>("OnChannel"),
                                    Probe->Failure());
        ASSERT_TRUE(PumpAnswers(Before + 1));
    };
    Connect(1, Tcp, TEXT("TCP"));
    const size_t Connections = Server->GetConnectionCount();
    Library::JoinNodeRoom(World(), 1, Rooms[0], {}, FString(), false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(3));
    EXPECT_EQ(Probe->Channels, (std::vector<int32>{1, 1}));
    ASSERT_NE(Facade->GetRoomContext(1), nullptr);
    EXPECT_EQ(Facade->GetRoomContext(1)->GetRoomId(), Room->GetRoomId());
    EXPECT_EQ(Server->GetConnectionCount(), Connections);
    // The same server again: the checks of a room join.
    Library::JoinNodeRoom(World(), 1, Rooms[0], {}, FString(), false, Opened(), Probe->Failure());
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Sdk(201)});

    // The same host and port over another protocol, and another port: another server.
    Connect(2, Udp, TEXT("UDP"));
    FNolvaNodeRoomInfo OtherProtocol = Rooms[0];
    OtherProtocol.Node.Protocol = FString(TEXT("UDP"));
    Connect(3, Tcp, TEXT("TCP"));
    Probe->Failures.clear();
    const int Sent = Messages;
    Library::JoinNodeRoom(World(), 2, Rooms[0], {}, FString(), false, Opened(), Probe->Failure());
    Library::JoinNodeRoom(World(), 3, OtherProtocol, {}, FString(), false, Opened(), Probe->Failure());
    EXPECT_EQ(Probe->Failures, (std::vector<Failure>{Sdk(101), Sdk(101)}));
    TickFrames(20);
    EXPECT_EQ(Messages, Sent);
    EXPECT_EQ(Facade->GetRoomContext(2), nullptr);
    EXPECT_EQ(Facade->GetRoomContext(3), nullptr);
}

// A channel that holds a connection makes the node room there: no master is needed and no node is connected.
TEST_F(NolvaFacadeNodeRoomsTest, CreateNodeRoomOnAChannelWithAConnectionCreatesThere)
{
    Facade->ConnectToRoomServer(Loopback, Server->GetRoomPort(Udp), FString(TEXT("UDP")), 4,
                                Probe->Bind<FNolvaRoomServerConnectedDelegate>("OnChannel"),
                                Probe->Failure());
    ASSERT_TRUE(PumpAnswers(1));
    const size_t Connections = Server->GetConnectionCount();
    Library::CreateNodeRoom(World(), 4, {}, {}, false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(2));
    EXPECT_EQ(Probe->Channels, (std::vector<int32>{4, 4}));
    ASSERT_NE(ChannelConnection(4), nullptr);
    EXPECT_EQ(ChannelConnection(4)->GetProtocol(), Udp);
    EXPECT_EQ(Server->GetConnectionCount(), Connections);
    EXPECT_FALSE(Library::IsMasterServerConnected(World()));
}

// A stop while random joins are under way, one of them on a connection the channel refused: no delegate runs
// afterwards and the connection the facade kept for it goes with the stop.
TEST_F(NolvaFacadeNodeRoomsTest, AStopDuringRandomJoinsRunsNothingMore)
{
    ASSERT_NE(HostRoom(Tcp), nullptr);
    ConnectMaster();
    const auto Old = Facade->GetClient();
    for (int I = 0; I < 2; ++I)
        Library::JoinRandomNodeRoom(World(), 1, {}, {}, false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(2));
    Library::StopNolvaNetwork(World());
    const size_t Answered = Probe->Answers();
    for (int I = 0; I < 100; ++I)
    {
        Old->Poll();
        HostClient->Poll();
        Server->Process();
    }
    TickFrames(20);
    EXPECT_EQ(Probe->Answers(), Answered);
}

// Without the kit models the record's fields say where to go: any protocol text but the three is TCP.
// With the model the join takes the kit's 64-bit room id, whatever the record's RoomId says.
TEST_F(NolvaFacadeNodeRoomsTest, JoinNodeRoomReadsItsTargetFromTheRecordAndTheRoomIdFromTheModel)
{
    const auto Room = HostRoom(Tcp);
    ASSERT_NE(Room, nullptr);
    ConnectMaster();
    const TArray<FNolvaNodeRoomInfo> Rooms = SearchNodeRooms();
    ASSERT_EQ(Rooms.Num(), 1);

    FNolvaNodeRoomInfo WrongRecordId = Rooms[0];
    WrongRecordId.NodeRoom.RoomId += 1000;
    FNolvaNodeRoomInfo LowerCase = Rooms[0];
    LowerCase.Node.Model = nullptr;
    LowerCase.NodeRoom.Model = nullptr;
    LowerCase.Node.Protocol = FString(TEXT("tcp"));
    FNolvaNodeRoomInfo Empty = LowerCase;
    Empty.Node.Protocol = FString();
    const FNolvaNodeRoomInfo* Infos[] = {&WrongRecordId, &LowerCase, &Empty};
    for (int32 Channel = 0; Channel < 3; ++Channel)
        Library::JoinNodeRoom(World(), Channel, *Infos[Channel], {}, FString(), false, Opened(),
                              Probe->Failure());
    ASSERT_TRUE(PumpAnswers(4));
    EXPECT_TRUE(Probe->Failures.empty());
    for (int32 Channel = 0; Channel < 3; ++Channel)
    {
        SCOPED_TRACE(Channel);
        ASSERT_NE(ChannelConnection(Channel), nullptr);
        EXPECT_EQ(ChannelConnection(Channel)->GetProtocol(), Tcp);
        EXPECT_EQ(Facade->GetRoomContext(Channel)->GetRoomId(), Room->GetRoomId());
    }

    // Without the model the record's id is what is joined.
    FNolvaNodeRoomInfo NoSuchRoom = LowerCase;
    NoSuchRoom.NodeRoom.RoomId += 1000;
    Library::JoinNodeRoom(World(), 5, NoSuchRoom, {}, FString(), false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(5));
    ASSERT_EQ(Probe->Failures.size(), 1u);
    EXPECT_EQ(Probe->Failures[0].second, ENolvaErrorCategory::NolvaClient);
    EXPECT_EQ(Facade->GetRoomContext(5), nullptr);
}

// Each create gives the master a new node selection, which its node search holds weakly: a create started
// while another is still searching must not leave that one without a node (4000).
TEST_F(NolvaFacadeNodeRoomsTest, NodeRoomCreatesInFlightTogetherEachFindANode)
{
    ConnectMaster();
    for (int32 Channel = 1; Channel <= 3; ++Channel)
        Library::CreateNodeRoom(World(), Channel, {}, {}, false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(4));
    EXPECT_TRUE(Probe->Failures.empty());
    EXPECT_EQ(Probe->Channels.size(), 3u);
    EXPECT_EQ(Server->GetRooms().GetRoomCount(), 3u);
}

// The node-room create, random join and join send their maps as the room operations do: reserved names as
// fields of the model, every other name inside "properties".
TEST_F(NolvaFacadeNodeRoomsTest, NodeRoomRequestsCarryReservedNamesAsFieldsAndTheRestAsCustomProperties)
{
    std::vector<FSentMap> Rooms, Members;
    Server->SetMessageObserver(
        [&](const auto&, const std::shared_ptr<nolva::net::object::Object>& Message)
        {
            if (const auto* Create =
                    dynamic_cast<const nolva::client::room::message::RoomCreateMessage*>(Message.get()))
            {
                Rooms.push_back(Sent(Create->m_properties));
                Members.push_back(Sent(Create->m_roomMemberProperties));
            }
            if (const auto* Join =
                    dynamic_cast<const nolva::client::room::message::RoomJoinMessage*>(Message.get()))
                Members.push_back(Sent(Join->m_roomMemberProperties));
        });
    ConnectMaster();
    FNolvaPropertyMap RoomProperties;
    RoomProperties.Get().emplace("capacity", ToObject(4));
    RoomProperties.Get().emplace("zone", ToObject("eu"));
    FNolvaPropertyMap MemberProperties;
    MemberProperties.Get().emplace("name", ToObject("Ada"));
    MemberProperties.Get().emplace("rank", ToObject(1));
    Library::CreateNodeRoom(World(), 1, RoomProperties, MemberProperties, false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(2));
    Library::JoinRandomNodeRoom(World(), 2, {}, MemberProperties, false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(3));
    const TArray<FNolvaNodeRoomInfo> Found = SearchNodeRooms();
    ASSERT_EQ(Found.Num(), 1);
    Library::JoinNodeRoom(World(), 3, Found[0], MemberProperties, FString(), false, Opened(),
                          Probe->Failure());
    ASSERT_TRUE(PumpAnswers(4));
    EXPECT_EQ(Probe->Channels, (std::vector<int32>{1, 2, 3}));

    ASSERT_EQ(Rooms.size(), 1u);
    EXPECT_EQ(Rooms[0].fields, (std::vector<std::string>{"capacity", "properties"}));
    EXPECT_EQ(Rooms[0].custom, std::vector<std::string>{"zone"});
    ASSERT_EQ(Members.size(), 3u);
    for (const FSentMap& Member : Members)
    {
        EXPECT_EQ(Member.fields, (std::vector<std::string>{"name", "properties"}));
        EXPECT_EQ(Member.custom, std::vector<std::string>{"rank"});
    }
}

// A context-open listener runs before the success callback and may stop the network: nothing answers then,
// on the node-room road as on the room operations'.
TEST_F(NolvaFacadeNodeRoomsTest, AListenerThatStopsTheNetworkOnANodeRoomsContextLeavesItUnanswered)
{
    ConnectMaster();
    const size_t Before = Probe->Answers();
    std::vector<int32> Heard;
    Facade->AddRoomContextOpenListener(
        [&](int32 ChannelId, const auto&)
        {
            Heard.push_back(ChannelId);
            Library::StopNolvaNetwork(World());
        });
    Library::CreateNodeRoom(World(), 1, {}, {}, false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpUntil([&] { return !Heard.empty(); }));
    PumpFrames(10);
    EXPECT_EQ(Heard, std::vector<int32>{1});
    EXPECT_EQ(GetNetworkFacadeInstance(), nullptr);
    EXPECT_EQ(Probe->Answers(), Before);
}

// The password goes with the join whichever road it takes: a new node connection or the channel's own.
TEST_F(NolvaFacadeNodeRoomsTest, JoinNodeRoomCarriesThePassword)
{
    ASSERT_NE(HostRoom(Tcp, {{"password", ToObject("open sesame")}}), nullptr);
    ConnectMaster();
    const TArray<FNolvaNodeRoomInfo> Rooms = SearchNodeRooms();
    ASSERT_EQ(Rooms.Num(), 1);
    EXPECT_TRUE(Rooms[0].NodeRoom.IsPasswordProtected);
    Library::JoinNodeRoom(World(), 1, Rooms[0], {}, FString(TEXT("wrong")), false, Opened(),
                          Probe->Failure());
    ASSERT_TRUE(PumpAnswers(2));
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Client(5008)});
    EXPECT_TRUE(Facade->IsRoomServerConnected(1)); // the connection stays on the channel
    Library::JoinNodeRoom(World(), 1, Rooms[0], {}, FString(TEXT("open sesame")), false, Opened(),
                          Probe->Failure());
    Library::JoinNodeRoom(World(), 2, Rooms[0], {}, FString(TEXT("open sesame")), false, Opened(),
                          Probe->Failure());
    ASSERT_TRUE(PumpAnswers(4));
    EXPECT_EQ(Probe->Channels, (std::vector<int32>{1, 2}));
}

// Creates and joins started together on one channel: the channel takes one connection and one room. A
// second room made on it is left before 201; a random join that got a connection of its own leaves its room
// before 101; a join whose connection the channel refused joins nothing.
TEST_F(NolvaFacadeNodeRoomsTest, RefusedRegistrationsLeaveTheRoomTheyMade)
{
    ConnectMaster();
    for (int I = 0; I < 2; ++I)
        Library::CreateNodeRoom(World(), 1, {}, {}, false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(3));
    EXPECT_EQ(Probe->Channels, (std::vector<int32>{1}));
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Sdk(201)});
    ASSERT_TRUE(PumpUntil([&] { return Server->GetRooms().GetRoomCount() == 1; }));
    EXPECT_EQ(SearchNodeRooms().Num(), 1);

    const auto Member = [&](int32 Channel) { return Facade->GetRoomContext(Channel) != nullptr; };
    const auto MembersOf = [&]
    {
        const TArray<FNolvaNodeRoomInfo> Rooms = SearchNodeRooms();
        return Rooms.Num() == 1 ? Rooms[0].NodeRoom.MemberCount : -1;
    };
    Probe->Calls.clear();
    Probe->Channels.clear();
    Probe->Failures.clear();
    for (int I = 0; I < 2; ++I)
        Library::JoinRandomNodeRoom(World(), 2, {}, {}, false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(2));
    EXPECT_EQ(Probe->Channels, (std::vector<int32>{2}));
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Sdk(101)});
    EXPECT_TRUE(Member(2));
    ASSERT_TRUE(PumpUntil([&] { return MembersOf() == 2; }));

    const TArray<FNolvaNodeRoomInfo> Rooms = SearchNodeRooms();
    ASSERT_EQ(Rooms.Num(), 1);
    Probe->Calls.clear();
    Probe->Channels.clear();
    Probe->Failures.clear();
    for (int I = 0; I < 2; ++I)
        Library::JoinNodeRoom(World(), 3, Rooms[0], {}, FString(), false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(2));
    EXPECT_EQ(Probe->Channels, (std::vector<int32>{3}));
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Sdk(101)});
    TickFrames(20);
    EXPECT_EQ(MembersOf(), 3);
    EXPECT_EQ(Probe->Answers(), 2u);
}

// The node operations on a server whose only room listener is of one protocol, so that every node-room
// flow lands on that node: create, random join and join of the room found.
class NolvaFacadeNodeFlowTest : public FNodeRoomTestWorld, public ::testing::WithParamInterface<int>
{
protected:
    void Configure(nolva::devserver::DevServerConfig& Config) override
    {
        Config.m_roomTcp.m_enabled = GetParam() == Tcp;
        Config.m_roomReliableUdp.m_enabled = GetParam() == Udp;
        Config.m_multiPortEnabled = GetParam() == MultiPort;
    }
};

TEST_P(NolvaFacadeNodeFlowTest, CreateRandomJoinAndJoinMeetInOneRoom)
{
    ConnectMaster();
    FNolvaPropertyMap RoomProperties;
    RoomProperties.Get().emplace("capacity", ToObject(4));
    Library::CreateNodeRoom(World(), 1, RoomProperties, {}, false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(2));
    ASSERT_EQ(Probe->Channels, std::vector<int32>{1});
    ASSERT_NE(ChannelConnection(1), nullptr);
    EXPECT_EQ(ChannelConnection(1)->GetProtocol(), GetParam());
    EXPECT_TRUE(Library::IsMasterServerConnected(World()));
    EXPECT_TRUE(Facade->IsRoomServerConnected(1));
    const int64 RoomId = Facade->GetRoomContext(1)->GetRoomId();

    Library::JoinRandomNodeRoom(World(), 2, {}, {}, false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(3));
    const TArray<FNolvaNodeRoomInfo> Rooms = SearchNodeRooms();
    ASSERT_EQ(Rooms.Num(), 1);
    EXPECT_EQ(Rooms[0].NodeRoom.Capacity, 4);
    EXPECT_EQ(Rooms[0].NodeRoom.MemberCount, 2);
    Library::JoinNodeRoom(World(), 3, Rooms[0], {}, FString(), false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(4));
    EXPECT_EQ(Probe->Channels, (std::vector<int32>{1, 2, 3}));
    EXPECT_TRUE(Probe->Failures.empty());
    for (int32 Channel : {2, 3})
    {
        SCOPED_TRACE(Channel);
        ASSERT_NE(ChannelConnection(Channel), nullptr);
        EXPECT_EQ(ChannelConnection(Channel)->GetProtocol(), GetParam());
        EXPECT_NE(ChannelConnection(Channel), ChannelConnection(1));
        EXPECT_EQ(Facade->GetRoomContext(Channel)->GetRoomId(), RoomId);
    }
    // A channel that holds a connection creates there, without a node search.
    Library::JoinRandomNodeRoom(World(), 1, {}, {}, false, Opened(), Probe->Failure());
    Library::CreateNodeRoom(World(), 1, {}, {}, false, Opened(), Probe->Failure());
    EXPECT_EQ(Probe->Failures, (std::vector<Failure>{Sdk(101), Sdk(201)}));
}

INSTANTIATE_TEST_SUITE_P(EachNode, NolvaFacadeNodeFlowTest, ::testing::Values(Tcp, Udp, MultiPort),
                         [](const auto& Info) {
                             return std::string(Info.param == Tcp   ? "Tcp"
                                                : Info.param == Udp ? "Udp"
                                                                    : "MultiPort");
                         });

// A master that lists no node: nothing to create on or to join, nothing left on the channel, and the copies
// of the property maps that the pending callbacks held are released with them.
class NolvaFacadeNoNodeTest : public FNodeRoomTestWorld
{
protected:
    void Configure(nolva::devserver::DevServerConfig& Config) override
    {
        Config.m_roomTcp.m_enabled = false;
        Config.m_roomReliableUdp.m_enabled = false;
        Config.m_multiPortEnabled = false;
    }
};

TEST_F(NolvaFacadeNoNodeTest, CreateAndRandomJoinFailWithTheKitsCodesAndReleaseWhatTheyHeld)
{
    ConnectMaster();
    const auto RoomValue = ToObject(1);
    const auto MemberValue = ToObject(2);
    FNolvaPropertyMap RoomProperties;
    RoomProperties.Get().emplace("level", RoomValue);
    FNolvaPropertyMap MemberProperties;
    MemberProperties.Get().emplace("rank", MemberValue);

    Library::CreateNodeRoom(World(), 1, RoomProperties, MemberProperties, false, Opened(), Probe->Failure());
    EXPECT_GT(RoomValue.use_count(), 2); // the callback's copies
    EXPECT_GT(MemberValue.use_count(), 2);
    ASSERT_TRUE(PumpAnswers(2));
    Library::JoinRandomNodeRoom(World(), 1, {}, MemberProperties, false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpAnswers(3));
    EXPECT_EQ(Probe->Failures, (std::vector<Failure>{Client(4000), Client(5010)}));
    EXPECT_FALSE(Facade->IsRoomServerConnected(1));
    EXPECT_EQ(Facade->GetRoomContext(1), nullptr);

    // A node that cannot be reached: its join's copies go with the failed connect.
    FNolvaNodeRoomInfo Unreachable;
    Unreachable.Node.Host = Loopback;
    Unreachable.Node.Port = 1;
    Library::JoinNodeRoom(World(), 2, Unreachable, MemberProperties, FString(TEXT("secret")), false, Opened(),
                          Probe->Failure());
    EXPECT_GT(MemberValue.use_count(), 2);
    ASSERT_TRUE(PumpAnswers(4));
    EXPECT_EQ(Probe->Failures.back().second, ENolvaErrorCategory::NolvaNet);
    EXPECT_FALSE(Facade->IsRoomServerConnected(2));
    TickFrames(5);
    EXPECT_EQ(RoomValue.use_count(), 2); // the test's and its map's
    EXPECT_EQ(MemberValue.use_count(), 2);
}

// A property value that notes when it is freed.
struct FReleaseRecorder : nolva::net::object::Object
{
    FReleaseRecorder(std::vector<std::string>& InLog, std::string InName)
        : Log(InLog), Name(std::move(InName))
    {
    }
    ~FReleaseRecorder() override { Log.push_back(Name); }
    std::vector<std::string>& Log;
    std::string Name;
};

// The copies a node-room create's callback holds are its own: the caller's maps may go at once, and the
// callback frees the member map, then the room map, when it goes unrun.
TEST_F(NolvaFacadeNoNodeTest, ACreateCallbackThatNeverRanFreesTheMemberMapThenTheRoomMap)
{
    ConnectMaster();
    std::vector<std::string> Released;
    {
        FNolvaPropertyMap RoomProperties;
        RoomProperties.Get().emplace("level", std::make_shared<FReleaseRecorder>(Released, "room"));
        FNolvaPropertyMap MemberProperties;
        MemberProperties.Get().emplace("rank", std::make_shared<FReleaseRecorder>(Released, "member"));
        Library::CreateNodeRoom(World(), 1, RoomProperties, MemberProperties, false, Opened(),
                                Probe->Failure());
    }
    EXPECT_TRUE(Released.empty());
    ASSERT_TRUE(PumpAnswers(2));
    TickFrames(5);
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Client(4000)});
    EXPECT_EQ(Released, (std::vector<std::string>{"member", "room"}));
}

// An access-token facade joins a node room as the token's user: the join connects through the master, whose
// node login buys a session from the node's "authUrl" over https (the test CA trusted by the engine's HTTP
// settings). The same record without the kit node connects directly, with no login, and is refused.
class NolvaFacadeAccessTokenTest : public FNodeRoomTestWorld
{
protected:
    static constexpr const char* AccessToken = "plugin-node-access-token";

    void Configure(nolva::devserver::DevServerConfig& Config) override
    {
        Config.m_sessionsEnabled = true;
        Config.m_loginDeadlineMs = 0;
        Config.m_roomReliableUdp.m_enabled = false;
        Config.m_multiPortEnabled = false;
        Config.m_httpAuth.m_enabled = true;
        Config.m_httpAuth.m_headDeadlineMs = 0;
        Config.m_httpAuth.m_bodyDeadlineMs = 0;
        Config.m_httpAuth.m_accessTokens = {AccessToken};
        const auto Pair = nolva::devserver::MakeSelfSignedCertificate();
        ASSERT_TRUE(Pair.has_value());
        Config.m_httpAuth.m_keyPem = Pair->key;
        Config.m_httpAuth.m_certificatePem = Pair->certificate;
        const std::string Ca = Project.Utf8Dir() + "/ca.pem";
        ASSERT_TRUE(nolva::devserver::WritePemFile(Ca, Pair->certificate));
        Project.WriteConfig("DefaultEngine.ini", "[HTTP]\nCaFile=" + Ca + "\n");
    }
    UNolvaNetworkFacade* InitializeFacade() override
    {
        Library::InitializeNolvaNetworkWithHttpAccessToken(World(), FString(UTF8_TO_TCHAR(ApplicationId)),
                                                           FString(UTF8_TO_TCHAR(AccessToken)));
        return GetNetworkFacadeInstance();
    }
};

TEST_F(NolvaFacadeAccessTokenTest, JoinNodeRoomLogsInByAnHttpSession)
{
    ASSERT_TRUE(Server->GetHttpAuth().IsHttps());
    const auto Room = HostRoom(Tcp);
    ASSERT_NE(Room, nullptr);
    ConnectMaster();
    const TArray<FNolvaNodeRoomInfo> Rooms = SearchNodeRooms();
    ASSERT_EQ(Rooms.Num(), 1);
    Library::JoinNodeRoom(World(), 1, Rooms[0], {}, FString(), false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpUntil([&] { return Probe->Answers() >= 2; }, 100000));
    EXPECT_EQ(Probe->Channels, std::vector<int32>{1});
    ASSERT_NE(Facade->GetRoomContext(1), nullptr);
    const auto User = Server->GetHttpAuth().GetTokens().Find(AccessToken);
    ASSERT_NE(User, nullptr);
    ASSERT_NE(ChannelConnection(1)->GetAuthClient()->GetUid(), nullptr);
    EXPECT_EQ(ChannelConnection(1)->GetAuthClient()->GetUid()->Compare(*User), 0);

    FNolvaNodeRoomInfo WithoutNode = Rooms[0];
    WithoutNode.Node.Model = nullptr;
    Library::JoinNodeRoom(World(), 2, WithoutNode, {}, FString(), false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpUntil([&] { return Probe->Answers() >= 3; }, 100000));
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Client(2)});
    EXPECT_EQ(Facade->GetRoomContext(2), nullptr);
}

} // namespace
