// Channels against the development server's test hooks: two connects whose logins are answered in the same
// frame, and how each relay form's frames travel on a multi-port connection.
#include "NolvaBlueprintFunctionLibrary.h"
#include "NolvaNetworkFacade.h"

#include "client/core/auth/message/LoginMessage.h"
#include "client/room/message/RoomDirectRelayCulledMessage.h"
#include "client/room/message/RoomDirectRelayMessage.h"
#include "client/room/message/RoomRelayCulledMessage.h"
#include "client/room/message/RoomRelayMessage.h"
#include "devserver/Connection.h"
#include "devserver/Faults.h"
#include "net/message/ProcessorFactory.h"
#include "net/object/MetaClassT.h"
#include "plugin/support/PluginTestWorld.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace nolva::plugin::test;
using nolva::net::object::MetaClass;
using nolva::net::object::MetaClassT;

// The connects here all ask for this one channel, which is what makes the second of two collide
// with the first.
constexpr int32 Channel = 4;

class NolvaRoomChannelsServerHooksTest : public FPluginTestWorld
{
protected:
    // Port and protocol are passed together because they must match: the tests use both the TCP
    // port and the multi-port one.
    void Connect(int32 Port, const TCHAR* Protocol)
    {
        Library::ConnectToRoomServer(World(), FString(TEXT("127.0.0.1")), Port, FString(Protocol), Channel,
                                     Probe->Bind<FNolvaRoomServerConnectedDelegate>("OnChannel"),
                                     Probe->Failure());
    }
};

// Both logins are handled and held, then answered back to back: the two connects complete in one poll, the
// first takes the channel and the second finds it taken.
TEST_F(NolvaRoomChannelsServerHooksTest, OfTwoConnectsCompletingTogetherTheSecondReports101)
{
    using nolva::client::core::auth::message::LoginMessage;
    // Has to be set before the first connect, or its login could be answered at once and the
    // channel taken before the second connect starts.
    Server->GetFaults().Set(MetaClassT<LoginMessage>::GetInstance(), nolva::devserver::Fault::Hold());
    ASSERT_NE(Initialize(), nullptr);
    Connect(Server->GetRoomTcpPort(), TEXT("TCP"));
    Connect(Server->GetRoomTcpPort(), TEXT("TCP")); // nothing registered yet: not refused at once
    // Two held answers mean that the server has handled both logins, so neither connect can lag
    // behind the other from here on.
    ASSERT_TRUE(TickUntil([&] { return Server->GetHeldAnswerCount() == 2; }));
    // Neither callback has run yet, which shows that a connect waits for its login answer.
    EXPECT_EQ(Probe->Answers(), 0u);

    EXPECT_EQ(Server->ReleaseHeldAnswers(2), 2u);
    // The server runs before the next game tick, so both answers are sent before the client polls
    // again.
    Server->Process();
    ASSERT_TRUE(TickUntilAnswers(2));
    // The order matters: the winner reports first, and the loser gets the same error 101 as a
    // connect to a channel already taken.
    EXPECT_EQ(Probe->Calls, (std::vector<std::string>{"OnChannel", "OnFailure"}));
    EXPECT_EQ(Probe->Channels, std::vector<int32>{Channel});
    EXPECT_EQ(Probe->Failures, (std::vector<Failure>{{101, ENolvaErrorCategory::NolvaUESDK}}));
    // The losing connect must not take the winner's connection down with it.
    EXPECT_TRUE(Library::IsRoomServerConnected(World(), Channel));
}

// Prepares a multi-port connection inside a room, then records how the server received each relay.
// The room comes first because the relays are sent to its members.
class NolvaMultiPortRelayTest : public NolvaRoomChannelsServerHooksTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the steps below use its server and probe. A fatal
        // failure in SetUp makes gtest skip the test body but still run TearDown.
        NolvaRoomChannelsServerHooksTest::SetUp();
        ASSERT_NE(Initialize(), nullptr);
        Connect(Server->GetRoomPort(nolva::net::message::kProtocolMultiPort), TEXT("MULTIPORT"));
        ASSERT_TRUE(TickUntilAnswers(1));
        ASSERT_EQ(Probe->Calls, std::vector<std::string>{"OnChannel"});
        Library::CreateRoom(World(), Channel, FNolvaPropertyMap(), FNolvaPropertyMap(), false,
                            Probe->Bind<FNolvaRoomContextOpenDelegate>("OnChannel"), Probe->Failure());
        // The probe's answers add up: the connect was the first and the opened room is the second,
        // recorded under the same name.
        ASSERT_TRUE(TickUntilAnswers(2));
        ASSERT_EQ(Probe->Calls.back(), "OnChannel");
        const MetaClass* const Relays[] = {
            MetaClassT<nolva::client::room::message::RoomRelayMessage>::GetInstance(),
            MetaClassT<nolva::client::room::message::RoomRelayCulledMessage>::GetInstance(),
            MetaClassT<nolva::client::room::message::RoomDirectRelayMessage>::GetInstance(),
            MetaClassT<nolva::client::room::message::RoomDirectRelayCulledMessage>::GetInstance()};
        // The lambda outlives this function, so it captures a copy of the local array Relays.
        // Messages of other classes are ignored, which keeps unrelated traffic out of Seen.
        Server->SetMessageObserver(
            [this, Relays](const nolva::devserver::Connection& From,
                           const std::shared_ptr<nolva::net::object::Object>& Message)
            {
                // Compares class objects by address, so a relay matches its exact class only. The
                // reliability is read during the callback, while the message's frame is still the
                // connection's last one.
                for (const MetaClass* Relay : Relays)
                    if (Message && Message->GetMetaClass() == Relay)
                        Seen.emplace_back(Relay, From.IsLastFrameReliable());
            });
    }
    void TearDown() override
    {
        // The observer writes to Seen through this fixture, so it is removed before the base tears
        // down and the fixture is destroyed.
        Server->SetMessageObserver(nullptr);
        NolvaRoomChannelsServerHooksTest::TearDown();
    }

    // Relay class and whether its frame came reliably, in order of arrival.
    std::vector<std::pair<const MetaClass*, bool>> Seen;
};

// A culled relay always goes reliably; a plain one as its reliable flag says (false when the form has none).
TEST_F(NolvaMultiPortRelayTest, CulledRelaysTravelReliablyAndPlainOnesAsAsked)
{
    using namespace nolva::client::room::message;
    // Makes a new delegate for each send; direct relays need a second helper because their
    // delegate has another type.
    const auto Relayed = [this] { return Probe->Bind<FNolvaRoomRelayDelegate>("OnChannel"); };
    const auto Directed = [this] { return Probe->Bind<FNolvaRoomDirectRelayDelegate>("OnChannel"); };
    const FNolvaRelayArg Arg = Library::Conv_IntToNolvaRelayArg(7);
    const ECullingMode Culled = ECullingMode::OnlyVisiblePlayers;
    // The member is passed to every send so that all forms share one signature; those that address
    // the whole room leave it unnamed. The lambdas refer to locals of this test and must not
    // outlive it.
    struct Case
    {
        const char* name;
        std::function<void(UWorld*, const FNolvaRoomMember&)> send;
        const MetaClass* relay;
        bool reliable;
    };
    const Case Cases[] = {
        {"RelayMessage",
         [&](UWorld* W, const FNolvaRoomMember&)
         { Library::RelayMessage(W, Channel, Arg, Relayed(), Probe->Failure()); },
         MetaClassT<RoomRelayMessage>::GetInstance(), false},
        {"RelayMessageWithReliable false",
         [&](UWorld* W, const FNolvaRoomMember&)
         { Library::RelayMessageWithReliable(W, Channel, false, Arg, Relayed(), Probe->Failure()); },
         MetaClassT<RoomRelayMessage>::GetInstance(), false},
        {"RelayMessageWithReliable true",
         [&](UWorld* W, const FNolvaRoomMember&)
         { Library::RelayMessageWithReliable(W, Channel, true, Arg, Relayed(), Probe->Failure()); },
         MetaClassT<RoomRelayMessage>::GetInstance(), true},
        {"RelayMessageCulled",
         [&](UWorld* W, const FNolvaRoomMember&)
         { Library::RelayMessageCulled(W, Channel, Arg, Culled, Relayed(), Probe->Failure()); },
         MetaClassT<RoomRelayCulledMessage>::GetInstance(), true},
        {"RelayMessageCulledWithReliable false",
         [&](UWorld* W, const FNolvaRoomMember&) {
             // The flag is false but the expected value below is true: for a culled relay the flag
             // does not decide.
             Library::RelayMessageCulledWithReliable(W, Channel, false, Arg, Culled, Relayed(),
                                                     Probe->Failure());
         },
         MetaClassT<RoomRelayCulledMessage>::GetInstance(), true},
        {"DirectRelayMessageWithReliable false",
         [&](UWorld* W, const FNolvaRoomMember& To) {
             // The same false flag without culling, so this frame is expected to travel
             // unreliably.
             Library::DirectRelayMessageWithReliable(W, Channel, false, Arg, To, Directed(),
                                                     Probe->Failure());
         },
         MetaClassT<RoomDirectRelayMessage>::GetInstance(), false},
        {"DirectRelayMessageCulledWithReliable false",
         [&](UWorld* W, const FNolvaRoomMember& To)
         {
             // Culling wins over the false flag for a direct relay too.
             Library::DirectRelayMessageCulledWithReliable(W, Channel, false, Arg, To, Culled, Directed(),
                                                           Probe->Failure());
         },
         MetaClassT<RoomDirectRelayCulledMessage>::GetInstance(), true},
    };
    // The player sends the direct relays to itself, so no second client is needed.
    const FNolvaRoomMember Self = Library::GetCurrentRoomMember(World(), Channel);
    ASSERT_NE(Self.Model, nullptr);
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.name);
        Seen.clear();
        // Answers are counted from SetUp on, so each case waits for one more than it started with
        // and not for a fixed number.
        const size_t Before = Probe->Answers();
        C.send(World(), Self);
        // Waits for both ends, the server having seen the relay and the client having its answer.
        // Without the second part, a late answer could be taken for that of the next case.
        ASSERT_TRUE(TickUntil([&] { return !Seen.empty() && Probe->Answers() > Before; }));
        // Exactly one, so a relay sent both reliably and unreliably would fail here.
        ASSERT_EQ(Seen.size(), 1u);
        EXPECT_EQ(Seen.front().first, C.relay);
        EXPECT_EQ(Seen.front().second, C.reliable);
    }
}

} // namespace
