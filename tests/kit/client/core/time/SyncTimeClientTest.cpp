// Clock synchronisation against an in-memory connection and a hand-driven clock: wire bytes of the two
// messages, the round-trip and offset arithmetic with its saturation, the period, and what replaces,
// fails or resets the pending request.
#include "client/core/time/SyncTimeClient.h"

#include "support/ClientTestSupport.h"

#include "client/core/RegisterCoreClasses.h"
#include "client/core/message/DefaultFailureMessage.h"
#include "client/core/message/DefaultResponseMessage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace nolva::client::core::test
{
namespace
{

using time::SyncTimeClient;
using time::message::SyncTimeMessage;
using time::message::SyncTimeResponse;

// The clock counts in ticks of 100 nanoseconds, while messages, periods, round trips and offsets
// are in milliseconds.
constexpr std::int64_t kTicksPerMs = 10000;
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// The last eight bytes of the response are the time in big-endian order: 01 8b cf e5 69 f4 after
// two zero bytes is 1'700'000'000'500. The value needs more than 32 bits, so a narrowed field
// would show up here.
TEST(SyncTimeMessagesTest, GoldenBytesBothWays)
{
    auto request = std::make_shared<SyncTimeMessage>();
    request->m_requestId = 7;
    auto response = std::make_shared<SyncTimeResponse>();
    response->m_requestId = 2;
    response->m_time = 1'700'000'000'500;
    const struct
    {
        const char* name;
        std::shared_ptr<net::object::Object> message;
        std::string bytes;
    } cases[] = {
        {"request: its request id alone", request, "d6 0f " + IdHexOf<SyncTimeMessage>() + " 91 07"},
        {"response: request id, then the server time in milliseconds", response,
         "d6 0f " + IdHexOf<SyncTimeResponse>() + " 92 02 cf 00 00 01 8b cf e5 69 f4"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<net::object::Object> read = ExpectBothWays(*c.message, c.bytes);
        ASSERT_NE(read, nullptr);
        // Encoding the object that was read back must give the same bytes again, which shows that
        // reading lost no field.
        EXPECT_EQ(ToHex(Encode(read)), NormalHex(c.bytes));
    }
    EXPECT_EQ(net::object::MetaClassT<SyncTimeMessage>::GetInstance()->GetName(),
              "kestrune.nolva.server.core.time.message.SyncTimeMessage");
    EXPECT_EQ(net::object::MetaClassT<SyncTimeResponse>::GetInstance()->GetName(),
              "kestrune.nolva.server.core.time.message.SyncTimeResponse");
}

// Drives the client through three things: the clock is moved by hand, Update may send a request,
// and Answer delivers the reply through the channel. Nothing happens between these steps, so round
// trips are exact numbers.
class SyncTimeClientTest : public ::testing::Test
{
protected:
    SyncTimeClientTest()
    {
        RegisterCoreClasses();
        // Connects the client to the same channel and dispatcher that the tests inspect. Without
        // this step Update sends nothing.
        client->Initialize(connection.channel, connection.requestDispatcher);
    }

    std::int32_t PendingId() const
    {
        // Uses 0 for "no request pending", so tests that need a sent request assert an id other
        // than 0.
        return client->GetPendingRequest() != nullptr ? client->GetPendingRequest()->GetRequestId() : 0;
    }

    // Lets one period pass and runs the update step; returns the id of the request it sent.
    std::int32_t SendByUpdate()
    {
        // The clock has to move before Update, because a request is due only after a full period
        // since the last send. If nothing were sent, the returned id would be an older one or 0.
        connection.clock.AdvanceMilliseconds(client->GetPeriod());
        client->Update();
        return PendingId();
    }

    // The server time is in milliseconds, unlike the clock's ticks. Callers usually pass NowMs()
    // plus the difference they want to see measured.
    void Answer(std::int32_t requestId, std::int64_t serverTimeMs)
    {
        auto response = std::make_shared<SyncTimeResponse>();
        response->m_requestId = requestId;
        response->m_time = serverTimeMs;
        connection.channel->Deliver(response);
    }

    // Integer division drops the part below a millisecond.
    std::int64_t NowMs() const { return connection.clock.Ticks() / kTicksPerMs; }

    // Has to stay declared before the client: members are built in this order, and the client's
    // initializer takes the clock from it. Destruction runs the other way round, so the client
    // goes first.
    TestConnection connection;
    std::shared_ptr<SyncTimeClient> client = std::make_shared<SyncTimeClient>(connection.clock.GetClock());
};

TEST_F(SyncTimeClientTest, RoundTripAndOffsetArithmetic)
{
    // The offset is the server time minus the local time at the answer, plus half the round trip.
    // In the first row 1'234'567 ticks are 123 whole milliseconds, half of that is 61, and 500 +
    // 61 = 561. With the server behind, -1'000 + 20 / 2 = -990.
    struct Case
    {
        const char* name;
        std::int64_t elapsedTicks;   // from the send to the handling of the answer
        std::int64_t serverMinusNow; // "m_time" minus the local milliseconds at the answer
        std::int32_t roundTrip;
        std::int32_t offset;
    };
    // Division truncates toward zero: -15'000 ticks give -1 ms, and half of that is 0. Thirty days
    // are 2'592'000'000 ms, past the int32 maximum of 2'147'483'647, yet the offset is half of the
    // unclipped value, 1'296'000'000.
    const Case cases[] = {
        {"the worked example", 1'234'567, 500, 123, 561},
        {"server behind", 200'000, -1'000, 20, -990},
        {"odd round trip halves toward zero", 30'000, 0, 3, 1},
        {"clock moved backwards", -15'000, 0, -1, 0},
        {"clock moved far backwards", -200'000, 0, -20, -10},
        {"offset past int32 saturates", 0, 3'000'000'000, 0, kInt32Max},
        {"offset below int32 saturates", 0, -3'000'000'000, 0, kInt32Min},
        {"round trip of thirty days saturates", 30LL * 86'400'000 * kTicksPerMs, 0, kInt32Max, 1'296'000'000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the measurement of the previous row, so a row whose answer were ignored could not
        // pass on old numbers.
        client->Reset();
        const std::int32_t id = SendByUpdate();
        ASSERT_NE(id, 0);
        // One tick is 100 nanoseconds, hence the factor.
        connection.clock.AdvanceNanoseconds(c.elapsedTicks * 100);
        // NowMs is read after the clock has moved, so the difference is relative to the moment of
        // the answer and not to the send.
        Answer(id, NowMs() + c.serverMinusNow);
        EXPECT_EQ(client->GetRoundTripTime(), c.roundTrip);
        EXPECT_EQ(client->GetOffset(), c.offset);
        // The answered request stays pending; the next one replaces it.
        EXPECT_EQ(PendingId(), id);
    }
}

TEST_F(SyncTimeClientTest, ServerTimeKeepsTheWholeOffsetAndSaturatesAtTheEdges)
{
    // Before the first answer there is no offset, so the server time equals the local clock.
    EXPECT_EQ(client->GetServerTime(), connection.clock.Ticks());
    EXPECT_EQ(client->GetRoundTripTime(), 0);

    const std::int32_t first = SendByUpdate();
    // The clock does not move between send and answer, so the round trip is 0 and the offset is
    // exactly 3'000'000'000 ms. GetOffset clips that to int32, while GetServerTime still adds the
    // full amount in ticks.
    Answer(first, NowMs() + 3'000'000'000);
    EXPECT_EQ(client->GetOffset(), kInt32Max);
    EXPECT_EQ(client->GetServerTime(), connection.clock.Ticks() + 3'000'000'000 * kTicksPerMs);

    const struct
    {
        const char* name;
        std::int64_t serverTime;
        bool saturatesHigh;
    } edges[] = {{"largest server time", kInt64Max, true}, {"smallest server time", kInt64Min, false}};
    for (const auto& e : edges)
    {
        SCOPED_TRACE(e.name);
        // There is no Reset between the rows: each new answer has to replace the extreme offset
        // left by the one before.
        const std::int32_t id = SendByUpdate();
        connection.clock.AdvanceMilliseconds(40);
        Answer(id, e.serverTime);
        EXPECT_EQ(client->GetRoundTripTime(), 40);
        // The offset in ticks saturates; the sum with the local clock then does or cannot overflow.
        EXPECT_EQ(client->GetServerTime(),
                  e.saturatesHigh ? kInt64Max : connection.clock.Ticks() + kInt64Min);
    }
}

TEST_F(SyncTimeClientTest, FirstRequestLeavesOneFullPeriodAfterConstruction)
{
    // Stops one millisecond short to pin the boundary: nothing is sent at period - 1, and a
    // request goes out at exactly the period.
    connection.clock.AdvanceMilliseconds(client->GetPeriod() - 1);
    client->Update();
    EXPECT_TRUE(connection.channel->GetSent().empty());
    connection.clock.AdvanceMilliseconds(1);
    client->Update();
    ASSERT_EQ(connection.channel->GetSent().size(), 1u);
    EXPECT_TRUE(connection.channel->GetSent().back().reliable);
    EXPECT_NE(std::dynamic_pointer_cast<SyncTimeMessage>(connection.channel->DecodeLastSent()), nullptr);
    EXPECT_NE(PendingId(), 0);
    // The clock has not moved since the send, so a second Update must not send again.
    client->Update();
    EXPECT_EQ(connection.channel->GetSent().size(), 1u);
}

TEST_F(SyncTimeClientTest, UpdateBeforeInitializeSendsNothingAndKeepsTheLastSendTime)
{
    // Shares the fixture's clock but is not connected yet. The fixture's own client is not updated
    // in this test, so whatever the channel records comes from this one.
    auto fresh = std::make_shared<SyncTimeClient>(connection.clock.GetClock());
    connection.clock.AdvanceMilliseconds(fresh->GetPeriod());
    fresh->Update();
    EXPECT_TRUE(connection.channel->GetSent().empty());
    fresh->Initialize(connection.channel, connection.requestDispatcher);
    // The clock stands still between the two updates. The request goes out now only because the
    // Update without a connection did not count as a send and so did not restart the period.
    fresh->Update();
    EXPECT_EQ(connection.channel->GetSent().size(), 1u);
}

TEST_F(SyncTimeClientTest, PeriodChanges)
{
    // With a period of 0 a request is due at each Update, even though the clock does not move. A
    // negative period behaves the same way.
    client->SetPeriod(0);
    client->Update();
    client->Update();
    EXPECT_EQ(connection.channel->GetSent().size(), 2u);
    client->SetPeriod(-5);
    client->Update();
    EXPECT_EQ(connection.channel->GetSent().size(), 3u);

    // A new period counts from the last send time.
    client->SetPeriod(10'000);
    // 3'000 ms after the last send is too early for a period of 10'000, but already late for
    // 2'000. Shortening the period therefore makes the next Update send without further waiting.
    connection.clock.AdvanceMilliseconds(3'000);
    client->Update();
    EXPECT_EQ(connection.channel->GetSent().size(), 3u);
    client->SetPeriod(2'000);
    client->Update();
    EXPECT_EQ(connection.channel->GetSent().size(), 4u);
    // The largest period does not overflow into "due".
    client->SetPeriod(kInt32Max);
    // 1'000'000 ms is far below the period of 2'147'483'647 ms, so nothing is due. Period
    // arithmetic that wrapped to a negative number would send here.
    connection.clock.AdvanceMilliseconds(1'000'000);
    client->Update();
    EXPECT_EQ(connection.channel->GetSent().size(), 4u);
}

TEST_F(SyncTimeClientTest, ReplacingAnUnansweredRequestWithdrawsItAndIgnoresItsLateAnswer)
{
    const std::int32_t old = SendByUpdate();
    // No answer came for the first request, so this send has to replace it.
    const std::int32_t replacement = SendByUpdate();
    ASSERT_NE(old, replacement);
    // No pile-up: only the replacement waits at the dispatcher and in the client.
    EXPECT_FALSE(connection.requestDispatcher->IsPending(old));
    EXPECT_TRUE(connection.requestDispatcher->IsPending(replacement));
    EXPECT_EQ(connection.requestDispatcher->GetPendingCount(), 1u);
    EXPECT_EQ(client->GetPendingRequestIds(), (std::set<std::int32_t>{replacement}));

    // The late answer carries a difference of 900 ms, so the offset would move away from 0 if the
    // client accepted it. The same difference under the replacement's id is accepted.
    Answer(old, NowMs() + 900);
    EXPECT_EQ(client->GetOffset(), 0);
    EXPECT_EQ(client->GetRoundTripTime(), 0);
    Answer(replacement, NowMs() + 900);
    EXPECT_EQ(client->GetOffset(), 900);

    // Fifty more sends without an answer must still leave a single entry, since each send
    // withdraws the one before it.
    for (int i = 0; i < 50; ++i)
    {
        client->SetPeriod(0);
        client->Update();
    }
    EXPECT_EQ(connection.requestDispatcher->GetPendingCount(), 1u);
}

TEST_F(SyncTimeClientTest, FailuresOnlyDropTheMatchingPendingRequest)
{
    const std::int32_t id = SendByUpdate();
    // A local failure (request id 0) leaves the pending request in place.
    connection.requestDispatcher->FailAll(error::ConnectionError);
    EXPECT_EQ(PendingId(), id);

    const std::int32_t next = SendByUpdate();
    // This failure carries the id of the pending request, unlike the local one above, so the
    // client drops the request.
    connection.channel->Deliver(
        std::make_shared<message::DefaultFailureMessage>(next, error::ConnectionError));
    EXPECT_EQ(client->GetPendingRequest(), nullptr);
    // The request is gone, so an answer with its id must not be measured; the offset would
    // otherwise become 700.
    Answer(next, NowMs() + 700);
    EXPECT_EQ(client->GetOffset(), 0);

    // An answer of another class fails locally with id 0: pending kept, nothing measured.
    const std::int32_t third = SendByUpdate();
    connection.channel->Deliver(std::make_shared<message::DefaultResponseMessage>(third));
    EXPECT_EQ(PendingId(), third);
    EXPECT_EQ(client->GetRoundTripTime(), 0);
}

TEST_F(SyncTimeClientTest, ResetAndDestructionWithdrawThePendingRequest)
{
    const std::int32_t id = SendByUpdate();
    connection.clock.AdvanceMilliseconds(80);
    Answer(id, NowMs() + 300);
    ASSERT_EQ(client->GetRoundTripTime(), 80);
    // Leaves a second request open, so Reset has both a finished measurement to clear and a
    // pending request to withdraw.
    const std::int32_t next = SendByUpdate();
    client->Reset();
    EXPECT_EQ(client->GetRoundTripTime(), 0);
    EXPECT_EQ(client->GetOffset(), 0);
    EXPECT_EQ(client->GetPendingRequest(), nullptr);
    // Clearing the client's own pointer is not enough. The dispatcher must forget the id as well.
    EXPECT_FALSE(connection.requestDispatcher->IsPending(next));
    EXPECT_EQ(client->GetPeriod(), SyncTimeClient::kDefaultPeriodMilliseconds);

    SendByUpdate();
    // This is the smart pointer's reset, not the client's Reset: it gives up the fixture's
    // reference. The count of 0 shows that destroying the client withdraws its request from the
    // dispatcher.
    client.reset();
    EXPECT_EQ(connection.requestDispatcher->GetPendingCount(), 0u);
}

} // namespace
} // namespace nolva::client::core::test
