// Clock sync against a skewed server, with the kit's SyncTimeClient: the offset it measures, and late
// answers (a fault mode) that arrive after their request was replaced.
#include "support/E2eSupport.h"

#include "client/core/time/SyncTimeClient.h"
#include "client/core/time/message/SyncTimeMessage.h"

#include <cstdlib>

namespace nolva::e2e::test
{
namespace
{

using client::core::time::SyncTimeClient;

constexpr std::int64_t kSkewMs = 500;
constexpr std::int32_t kPeriodMs = 20;

class ClockSyncTest : public E2eTest
{
protected:
    void StartSkewed()
    {
        auto config = DefaultConfig();
        config.m_clockSkewMs = kSkewMs;
        StartServer(config);
    }

    // A clock-sync client on the connection, updated once per pass as a room context does.
    std::shared_ptr<SyncTimeClient> Sync(ClientConnection& client)
    {
        auto sync = std::make_shared<SyncTimeClient>(m_clock.GetClock());
        sync->Initialize(client.channel, client.requests);
        sync->SetPeriod(kPeriodMs);
        m_extraProcess.push_back([sync] { sync->Update(); });
        return sync;
    }

    static void ExpectSynchronised(const SyncTimeClient& sync)
    {
        const std::int32_t roundTrip = sync.GetRoundTripTime();
        EXPECT_GE(roundTrip, 0);
        EXPECT_LT(roundTrip, 1000);
        // The server read its clock somewhere within the round trip.
        EXPECT_LE(std::abs(sync.GetOffset() - kSkewMs), (roundTrip + 1) / 2)
            << "offset " << sync.GetOffset() << ", round trip " << roundTrip;
    }
};

class ClockSyncProtocolTest : public ClockSyncTest, public ::testing::WithParamInterface<ProtocolCase>
{
};

TEST_P(ClockSyncProtocolTest, TheOffsetIsTheSkewWithinHalfTheRoundTrip)
{
    StartSkewed();
    ClientConnection& client = ConnectRoom(GetParam().protocol);
    const auto sync = Sync(client);
    ASSERT_TRUE(PumpUntil([&] { return sync->GetOffset() != 0; }));
    ExpectSynchronised(*sync);
    EXPECT_EQ(sync->GetServerTime(), m_clock.Ticks() + sync->GetOffset() * 10000LL);
}

INSTANTIATE_TEST_SUITE_P(Protocols, ClockSyncProtocolTest, ::testing::ValuesIn(kProtocols), ProtocolName);

TEST_F(ClockSyncTest, ALateAnswerToAReplacedRequestIsIgnored)
{
    StartSkewed();
    // Every answer arrives after the next request has replaced its own.
    m_server->GetFaults().Set(
        net::object::MetaClassT<client::core::time::message::SyncTimeMessage>::GetInstance(),
        devserver::Fault::Late(kPeriodMs * 5 / 2));
    ClientConnection& client = ConnectRoom(net::message::kProtocolTcp);
    const auto sync = Sync(client);
    ASSERT_TRUE(PumpUntil([&] { return client.state->Received("SyncTimeResponse") >= 3; }));
    EXPECT_EQ(sync->GetOffset(), 0);
    EXPECT_EQ(sync->GetRoundTripTime(), 0);

    m_server->GetFaults().ClearAll();
    ASSERT_TRUE(PumpUntil([&] { return sync->GetOffset() != 0; }));
    ExpectSynchronised(*sync);
}

} // namespace
} // namespace nolva::e2e::test
