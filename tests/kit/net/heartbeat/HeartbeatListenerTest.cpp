// The heartbeat listener on a fake channel and a manual clock: when heartbeats leave, what moves the
// time-out, when the channel is closed, and what ends the timers.
#include "net/heartbeat/HeartbeatListener.h"

#include "HeartbeatTestSupport.h"
#include "net/heartbeat/message/HeartbeatMessage.h"
#include "net/heartbeat/message/HeartbeatResponse.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace nolva::net::heartbeat::test
{
namespace
{

// Runs a HeartbeatListener on the fake channel and manual clock of HeartbeatRig and compares what
// the channel recorded, the names of sent messages and the number of closes, with the expected
// moments. The table cases go through RunTimeline, which turns each Arrival into a message with
// Make, delivers it and then polls. The remaining tests step the rig by hand for late polls, lost
// connections, detach and destruction. Timer work runs only inside a poll, so the order of clock
// step, delivery and poll decides each result.
enum class Arrival
{
    kHeartbeat,
    kResponse,
    kOther,
    kNil,
};

// Neither a heartbeat nor a response, so its arrival shows that the time-out moves for an
// unrelated class too, and that it draws no answer.
class OtherMessage final : public object::Object
{
    NOLVA_OBJECT(OtherMessage)
};

void OtherMessage::Describe(object::ClassDescription<OtherMessage>& description)
{
    description.DisplayName("OtherMessage").Base<object::Object>().WireName("test.heartbeat.OtherMessage");
}

std::shared_ptr<object::Object> Make(Arrival arrival)
{
    switch (arrival)
    {
    case Arrival::kHeartbeat: return std::make_shared<message::HeartbeatMessage>();
    case Arrival::kResponse: return std::make_shared<message::HeartbeatResponse>();
    case Arrival::kOther: return std::make_shared<OtherMessage>();
    // Leaves the switch and yields a null pointer, which Deliver hands on as an arrival without an
    // object.
    case Arrival::kNil: break;
    }
    return nullptr;
}

struct TimelineCase
{
    const char* name;
    std::int64_t intervalMs;
    std::int64_t timeoutMs;
    // The last millisecond polled, inclusive: the case that ends at 3000 still expects a heartbeat
    // at 3000.
    std::int64_t endMs;
    // Messages that arrive at these milliseconds after Init (before that millisecond's poll).
    std::multimap<std::int64_t, Arrival> arrivals;
    // When not negative, the peer answers each heartbeat this many milliseconds after it left.
    std::int64_t answerAfterMs;
    std::vector<std::int64_t> sends;
    std::int64_t closeAt; // -1: never
    // HeartbeatResponses the listener sent, not those the test delivered to it.
    int responses;
};

// Runs the case one millisecond at a time and returns the moments of the heartbeats and of the close.
void RunTimeline(const TimelineCase& c, std::vector<std::int64_t>& sends, std::int64_t& closeAt)
{
    HeartbeatRig rig;
    rig.Init(c.intervalMs, c.timeoutMs);
    // A copy, because answers to heartbeats are added while the case runs and the case itself is
    // const.
    std::multimap<std::int64_t, Arrival> arrivals = c.arrivals;
    closeAt = -1;
    for (std::int64_t t = 1; t <= c.endMs; ++t)
    {
        rig.clock.AdvanceMilliseconds(1);
        // The arrivals of t are taken before the poll that may add an answer, so answerAfterMs
        // must be at least 1 for the answer to be delivered at all.
        const auto [first, last] = arrivals.equal_range(t);
        for (auto it = first; it != last; ++it)
        {
            rig.channel->Deliver(Make(it->second));
        }
        // Counted after the deliveries, so that only what this poll sends or closes is credited to
        // t.
        const int before = rig.Sent("HeartbeatMessage");
        const int closesBefore = rig.channel->m_closes;
        rig.executor.Poll();
        if (rig.Sent("HeartbeatMessage") > before)
        {
            sends.push_back(t);
            if (c.answerAfterMs >= 0)
            {
                arrivals.emplace(t + c.answerAfterMs, Arrival::kResponse);
            }
        }
        // Keeps the moment of the first close; a second one shows up in the count checked after
        // the loop.
        if (rig.channel->m_closes > closesBefore && closeAt < 0)
        {
            closeAt = t;
        }
    }
    EXPECT_EQ(rig.Sent("HeartbeatResponse"), c.responses);
    EXPECT_LE(rig.channel->m_closes, 1);
}

TEST(HeartbeatListenerTest, HeartbeatsAndTimeOutsFollowTheArrivals)
{
    // In the case with four arrivals the time-out of 300 moves to 400, 550, 800 and 1000, each
    // arrival coming before the moment then in force, so the close falls at 1000. The one
    // heartbeat among them, at 700, gives the one response. In the silent case the close at 350
    // comes before the heartbeat due at 400. With answers after 10 ms the time-out moves to 360,
    // 460 and so on, always ahead of the next answer.
    const TimelineCase cases[] = {
        {"heartbeats every interval", 100, 10000, 450, {}, -1, {100, 200, 300, 400}, -1, 0},
        {"interval 0 sends nothing, the time-out still runs", 0, 300, 500, {}, -1, {}, 300, 0},
        {"a silent peer is closed at one time-out, then the heartbeats stop",
         100,
         350,
         1000,
         {},
         -1,
         {100, 200, 300},
         350,
         0},
        {"every arrival pushes the time-out back by a full time-out",
         0,
         300,
         1200,
         {{100, Arrival::kOther},
          {250, Arrival::kResponse},
          {500, Arrival::kNil},
          {700, Arrival::kHeartbeat}},
         -1,
         {},
         1000,
         1},
        {"each heartbeat of the peer is answered once",
         0,
         10000,
         100,
         {{10, Arrival::kHeartbeat}, {20, Arrival::kHeartbeat}, {20, Arrival::kResponse}},
         -1,
         {},
         -1,
         2},
        {"a peer that answers every heartbeat never times out",
         100,
         250,
         3000,
         {},
         10,
         {100,  200,  300,  400,  500,  600,  700,  800,  900,  1000, 1100, 1200, 1300, 1400, 1500,
          1600, 1700, 1800, 1900, 2000, 2100, 2200, 2300, 2400, 2500, 2600, 2700, 2800, 2900, 3000},
         -1,
         0},
        {"the client's own heartbeats do not move the time-out", 100, 250, 600, {}, -1, {100, 200}, 250, 0},
    };
    for (const TimelineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> sends;
        // Overwritten by RunTimeline, which starts from -1 itself.
        std::int64_t closeAt = -1;
        RunTimeline(c, sends, closeAt);
        EXPECT_EQ(sends, c.sends);
        EXPECT_EQ(closeAt, c.closeAt);
    }
}

// The first poll is at 99, one short of the interval. The next is at 250, where the heartbeats of
// 100 and 200 are both past but only one leaves. The following one is then due at 350, so nothing
// leaves at 349.
TEST(HeartbeatListenerTest, AHeartbeatWaitsForTheFirstPollAtOrAfterItsMoment)
{
    HeartbeatRig rig;
    rig.Init(100, 100000);
    rig.clock.AdvanceMilliseconds(99);
    rig.executor.Poll();
    EXPECT_EQ(rig.Sent("HeartbeatMessage"), 0);
    // A late poll sends once, and the next one is due a full interval after that send.
    rig.clock.AdvanceMilliseconds(151);
    rig.executor.Poll();
    EXPECT_EQ(rig.Sent("HeartbeatMessage"), 1);
    rig.Advance(99);
    EXPECT_EQ(rig.Sent("HeartbeatMessage"), 1);
    rig.Advance(1);
    EXPECT_EQ(rig.Sent("HeartbeatMessage"), 2);
}

// With an interval of 100 and a time-out of 250, heartbeats leave at 100 and 200 and the close
// comes at 250. That makes three debug lines, and the remaining time up to 600 adds none.
TEST(HeartbeatListenerTest, TheLogSaysWhenAHeartbeatLeavesAndWhenThePeerTimedOut)
{
    nolva::test::LogCapture log;
    HeartbeatRig rig;
    rig.Init(100, 250);
    rig.Advance(600);
    EXPECT_EQ(log.Count("(DEBUG) [nolva.net.heartbeat] tid="), 3U);
    EXPECT_EQ(log.Count("\"heartbeat send\""), 2U);
    EXPECT_EQ(log.Count("\"heartbeat timeout\""), 1U);
    EXPECT_EQ(rig.channel->m_closes, 1);
}

TEST(HeartbeatListenerTest, AnUnconnectedChannelStartsTheTimersAtItsConnect)
{
    HeartbeatRig rig;
    // Must be set before Init, which finds the channel unconnected and starts neither timer. Both
    // delays then count from Connect at 1000: the first heartbeat leaves at 1100 and the close
    // comes at 1300.
    rig.channel->m_connected = false;
    rig.Init(100, 300);
    rig.Advance(1000);
    EXPECT_TRUE(rig.channel->m_sent.empty());
    EXPECT_EQ(rig.channel->m_closes, 0);
    rig.channel->Connect();
    rig.Advance(100);
    EXPECT_EQ(rig.Sent("HeartbeatMessage"), 1);
    rig.Advance(200);
    EXPECT_EQ(rig.channel->m_closes, 1);
}

TEST(HeartbeatListenerTest, AHeartbeatDueWhileDisconnectedStopsTheHeartbeatsForGood)
{
    HeartbeatRig rig;
    rig.Init(100, 100000);
    rig.Advance(150);
    ASSERT_EQ(rig.Sent("HeartbeatMessage"), 1);
    // Flipped directly, so the listener hears no event and finds out only when the heartbeat of
    // 200 comes due. The fake channel records a Send even while disconnected, so a count that
    // stays at 1 means that no send was even tried.
    rig.channel->m_connected = false;
    rig.Advance(100);
    rig.channel->Connect();
    rig.Advance(1000);
    EXPECT_EQ(rig.Sent("HeartbeatMessage"), 1);
}

TEST(HeartbeatListenerTest, ATimeOutDueWhileDisconnectedClosesNothingAndIsSpent)
{
    nolva::test::LogCapture log;
    HeartbeatRig rig;
    // Interval 0 leaves only the time-out, due at 300 while the channel is disconnected; the
    // connect follows at 400.
    rig.Init(0, 300);
    rig.channel->m_connected = false;
    rig.Advance(400);
    EXPECT_EQ(rig.channel->m_closes, 0);
    EXPECT_EQ(log.Count("heartbeat timeout"), 0U);
    // A connect cannot revive a spent time-out.
    rig.channel->Connect();
    rig.Advance(1000);
    EXPECT_EQ(rig.channel->m_closes, 0);
}

TEST(HeartbeatListenerTest, DetachAndDestructionEndTheTimers)
{
    {
        SCOPED_TRACE("detach");
        HeartbeatRig rig;
        rig.Init(100, 300);
        rig.Advance(50);
        // Called directly, so the listener stays in the channel's list and gets a second OnDetach
        // when the rig is destroyed; it has to bear both.
        rig.heartbeat->OnDetach();
        EXPECT_EQ(rig.heartbeat->GetChannel(), nullptr);
        rig.Advance(1000);
        EXPECT_TRUE(rig.channel->m_sent.empty());
        EXPECT_EQ(rig.channel->m_closes, 0);
    }
    {
        SCOPED_TRACE("destruction with runs still queued");
        HeartbeatRig rig;
        rig.Init(100, 300);
        // The channel's list owns the listener as well, so without this the reset below would not
        // destroy it.
        rig.channel->RemoveListener(rig.heartbeat);
        rig.heartbeat.reset();
        // The executor still holds runs made for the destroyed listener. They come due during the
        // next Advance and must then do nothing.
        EXPECT_GT(rig.executor.Size(), 0U);
        rig.Advance(1000);
        EXPECT_TRUE(rig.channel->m_sent.empty());
        EXPECT_EQ(rig.channel->m_closes, 0);
    }
}

TEST(HeartbeatListenerTest, AListenerMadeOutsideASharedPointerNeverFires)
{
    HeartbeatRig rig;
    HeartbeatListener onStack;
    // Init is called directly, since the rig's own Init would start its shared listener as well;
    // the times therefore need the kMs factor here. Both due moments, 100 and 300, pass without a
    // send or a close.
    onStack.Init(rig.channel, &rig.executor, 100 * HeartbeatRig::kMs, 300 * HeartbeatRig::kMs);
    rig.Advance(1000);
    EXPECT_TRUE(rig.channel->m_sent.empty());
    EXPECT_EQ(rig.channel->m_closes, 0);
}

} // namespace
} // namespace nolva::net::heartbeat::test
