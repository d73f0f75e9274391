// An access-token facade whose token the session endpoint does not know: the node login's HTTP refusal
// reaches the join's failure delegate as the status, with the kit's client category, and no room opens.
#include "NolvaBlueprintFunctionLibrary.h"

#include "plugin/facade/NodeRoomTestWorld.h"

#include <vector>

namespace
{

using namespace nolva::plugin::test;

class NolvaFacadeHttpLoginTest : public FNodeRoomTestWorld
{
protected:
    void Configure(nolva::devserver::DevServerConfig& Config) override
    {
        Config.m_sessionsEnabled = true;
        // Plain http on loopback.
        Config.m_httpAuth.m_enabled = true;
        Config.m_httpAuth.m_accessTokens = {"the-only-known-token"};
    }
    UNolvaNetworkFacade* InitializeFacade() override
    {
        Library::InitializeNolvaNetworkWithHttpAccessToken(World(), FString(UTF8_TO_TCHAR(ApplicationId)),
                                                           FString(TEXT("an-unknown-token")));
        return GetNetworkFacadeInstance();
    }
};

TEST_F(NolvaFacadeHttpLoginTest, AnUnknownTokenFailsTheNodeJoinWith401)
{
    ASSERT_NE(HostRoom(Tcp), nullptr);
    ConnectMaster();
    const TArray<FNolvaNodeRoomInfo> Rooms = SearchNodeRooms();
    ASSERT_EQ(Rooms.Num(), 1);
    const size_t Before = Probe->Answers();
    Library::JoinNodeRoom(World(), 1, Rooms[0], {}, FString(), false, Opened(), Probe->Failure());
    ASSERT_TRUE(PumpUntil([&] { return Probe->Answers() > Before; }, 100000));
    PumpFrames(20);
    EXPECT_EQ(Probe->Failures, std::vector<Failure>{Client(401)});
    EXPECT_EQ(Probe->Answers(), Before + 1);
    EXPECT_EQ(Facade->GetRoomContext(1), nullptr);
}

} // namespace
