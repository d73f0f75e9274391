// Rooms against a development server whose ids start past 32 bits, and a request the server has handled but
// not yet answered when it drops the connection.
#include "NolvaBlueprintFunctionLibrary.h"

#include "client/room/message/RoomSetMemberMessage.h"
#include "devserver/Faults.h"
#include "plugin/rooms/RoomsTestWorld.h"

#include <cstdint>
#include <vector>

namespace
{

using namespace nolva::plugin::test;

int32 Low32(int64 Id) { return static_cast<int32>(static_cast<uint32>(Id)); }

// The first id the server gives, for both rooms and members.
class NolvaFacadeServerIdsTest : public FRoomsTestWorld, public ::testing::WithParamInterface<int64>
{
protected:
    void Configure(nolva::devserver::DevServerConfig& Config) override
    {
        Config.m_rooms.m_firstId = GetParam();
    }
};

// Ids the server hands out from 2^31 + 1 on: the records carry their low 32 bits (negative as an int32), and
// each member's Id finds that member, which a compare of the sign-extended Id with the whole key misses.
TEST_P(NolvaFacadeServerIdsTest, RecordsCarryTheLow32BitsAndEachMemberIsFoundByItsId)
{
    CreateRoom(FNolvaPropertyMap());
    const FNolvaRoom Room = Library::GetCurrentRoom(World(), Channel);
    ASSERT_NE(Room.Model, nullptr);
    EXPECT_EQ(Room.Model->m_primaryKey, GetParam());
    EXPECT_EQ(Room.Id, Low32(GetParam()));
    PeerJoins(Room.Model->m_primaryKey);
    ASSERT_EQ(Peer.LastFailure, 0);
    ASSERT_TRUE(PumpUntil([&] { return Library::GetCurrentRoomMembers(World(), Channel).Num() == 2; }));

    std::vector<int64> Keys;
    for (const FNolvaRoomMember& Member : Library::GetCurrentRoomMembers(World(), Channel))
    {
        ASSERT_NE(Member.Model, nullptr);
        SCOPED_TRACE(Member.Model->m_primaryKey);
        Keys.push_back(Member.Model->m_primaryKey);
        EXPECT_GE(Member.Model->m_primaryKey, GetParam());
        EXPECT_EQ(Member.Id, Low32(Member.Model->m_primaryKey));
        EXPECT_EQ(Library::GetCurrentRoomMemberById(World(), Channel, Member.Id).Model, Member.Model);
    }
    ASSERT_EQ(Keys.size(), 2u);
    EXPECT_NE(Keys[0], Keys[1]);
    const FNolvaRoomMember Own = Library::GetCurrentRoomMember(World(), Channel);
    ASSERT_NE(Own.Model, nullptr);
    EXPECT_EQ(Own.Id, Low32(Own.Model->m_primaryKey));
    // An id no member's low bits match finds none.
    EXPECT_EQ(Library::GetCurrentRoomMemberById(World(), Channel, Low32(GetParam()) - 1).Model, nullptr);
}

INSTANTIATE_TEST_SUITE_P(PastInt32, NolvaFacadeServerIdsTest,
                         ::testing::Values(int64{(1LL << 31) + 1}, int64{(1LL << 32) + 5}));

class NolvaFacadeHeldAnswerTest : public FRoomsTestWorld
{
};

// The server handled the set and holds its answer when the connection drops: the request fails once with
// the kit's connection code, and the answer released later reaches nobody.
TEST_F(NolvaFacadeHeldAnswerTest, ARequestTheServerHandledFailsOnceWhenTheConnectionDrops)
{
    CreateRoom(FNolvaPropertyMap());
    using nolva::client::room::message::RoomSetMemberMessage;
    Server->GetFaults().Set(nolva::net::object::MetaClassT<RoomSetMemberMessage>::GetInstance(),
                            nolva::devserver::Fault::Hold());
    const size_t Before = Probe->Answers();
    Library::SetRoomMember(World(), Channel, Properties({{"name", ToObject("Late")}}),
                           OnChannel<FNolvaRoomMemberSetDelegate>(), Probe->Failure());
    ASSERT_TRUE(PumpUntil([&] { return Server->GetHeldAnswerCount() == 1; }));
    EXPECT_EQ(Probe->Answers(), Before);
    Server->DropConnections();
    ASSERT_TRUE(PumpAnswers(Before + 1));
    Server->ReleaseHeldAnswers();
    PumpFrames(20);
    ASSERT_EQ(Probe->Answers(), Before + 1);
    EXPECT_EQ(Probe->Failures, (std::vector<Failure>{{11, ENolvaErrorCategory::NolvaClient}}));
    EXPECT_EQ(GetNetworkFacadeInstance()->GetRoomContext(Channel), nullptr);
}

} // namespace
