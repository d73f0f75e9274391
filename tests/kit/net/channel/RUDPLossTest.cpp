// Reliable delivery through a lossy relay that also duplicates, delays and reorders: at 0, 5 and 20% loss
// every reliable payload (1, 1264, 1265 and 100000 bytes among them) arrives exactly once and in order, both
// ways, at the socket-channel level and under the message channel; and a sender at full rate with the
// default settings keeps its connection at 0, 1, 5 and 20% loss. The relay's seed is printed; setting
// NOLVA_RELAY_SEED to it repeats a run.
#include "support/RUDPTestSupport.h"

#include "net/message/DefaultMessageChannelProcessor.h"
#include "support/MessageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace nolva::net::channel::test
{
namespace
{

using nolva::test::LossyUdpRelay;

// One row of the parameter table. The seed is the default handed to SeedFromEnvironment, so the
// seed a run really uses is the one AnnounceSeed returns.
struct LossCase
{
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only characters GoogleTest accepts there.
    const char* name;
    // A fraction from 0 to 1, unlike the whole percent in BulkCase.
    double loss;
    std::uint32_t seed;
};

const LossCase kLossCases[] = {
    {"NoLoss", 0.0, 0x5eed0000},
    {"FivePercent", 0.05, 0x5eed0005},
    {"TwentyPercent", 0.20, 0x5eed0020},
};

// Callers must use the returned seed, not c.seed, or the printed value would not describe the run.
// Printing comes before any channel is opened, so a run that fails early still shows it.
std::uint32_t AnnounceSeed(const LossCase& c)
{
    const std::uint32_t seed = LossyUdpRelay::SeedFromEnvironment(c.seed);
    std::cout << "[ relay    ] " << c.name << ": loss " << c.loss << ", seed " << seed
              << " (NOLVA_RELAY_SEED=" << seed << " repeats it)" << std::endl;
    return seed;
}

// Duplication (2 %) and delay (up to 20 ms) stay on even in the NoLoss case, so that case still
// exercises duplicate removal and reordering.
LossyUdpRelay::Faults FaultsOf(const LossCase& c)
{
    LossyUdpRelay::Faults faults;
    faults.loss = c.loss;
    faults.duplicate = 0.02;
    faults.maxDelayMs = 20;
    return faults;
}

// A payload together with the mode it is written in; the flag also decides whether the final
// comparison expects it.
struct Sent
{
    Bytes bytes;
    bool reliable;
};

// The fixed sizes that matter, then a seeded mix of reliable and unreliable payloads.
std::vector<Sent> Payloads(std::uint32_t seed, std::size_t first)
{
    std::vector<Sent> sent;
    // The callers start at 0 and 1000. Each call uses 44 indices (4 fixed sizes and 40 random), so
    // the two directions take 0-43 and 1000-1043 and do not overlap.
    std::size_t index = first;
    for (const std::size_t size : {1u, 1264u, 1265u, 100000u})
    {
        sent.push_back({Pattern(index++, size), true});
    }
    std::mt19937 random(seed);
    // The standard fixes the output of mt19937 but not that of the distributions, so the same seed
    // can give other sizes under a different standard library.
    std::uniform_int_distribution<std::size_t> size(1, 6000);
    std::bernoulli_distribution unreliable(0.2);
    for (int i = 0; i < 40; ++i)
    {
        const bool isUnreliable = unreliable(random);
        // The remainder keeps unreliable payloads within 1 to 1264 bytes: a draw of 1263 gives
        // 1264, 1264 gives 1, and 6000 gives 945. Reliable ones use the full range up to 6000.
        sent.push_back(
            {Pattern(index++, isUnreliable ? size(random) % 1264 + 1 : size(random)), !isUnreliable});
    }
    return sent;
}

// Keeps the order of sending, which makes the result directly comparable with what the other side
// recorded. Unreliable payloads are left out because the relay may lose them for good.
std::vector<Bytes> ReliableOnly(const std::vector<Sent>& sent)
{
    std::vector<Bytes> bytes;
    for (const Sent& s : sent)
    {
        if (s.reliable)
        {
            bytes.push_back(s.bytes);
        }
    }
    return bytes;
}

// The recorder's payloads and reliables are parallel lists: entry i of one describes entry i of
// the other.
std::vector<Bytes> ReliableOnly(const Recorder& recorder)
{
    std::vector<Bytes> bytes;
    for (std::size_t i = 0; i < recorder.payloads.size(); ++i)
    {
        if (recorder.reliables[i])
        {
            bytes.push_back(recorder.payloads[i]);
        }
    }
    return bytes;
}

class RUDPLossTest : public ::testing::TestWithParam<LossCase>
{
};

TEST_P(RUDPLossTest, EveryReliablePayloadArrivesOnceAndInOrderBothWays)
{
    const LossCase& c = GetParam();
    const std::uint32_t seed = AnnounceSeed(c);
    SCOPED_TRACE("relay seed " + std::to_string(seed));
    const LossyUdpRelay::Faults faults = FaultsOf(c);
    Harness harness;
    Pair pair;
    PairOptions options;
    // The faults are in the options before the pair is opened, whereas the bulk test opens with
    // default faults and sets its own afterwards.
    options.faults = faults;
    options.seed = seed;
    ASSERT_TRUE(OpenPair(harness, pair, options));
    const std::shared_ptr<RUDPSocketChannel> peer = pair.Peer();
    const std::vector<Sent> up = Payloads(seed, 0);
    // The other seed gives this direction its own mix of sizes and modes. Both lists still have 44
    // entries, which lets a single counter index them both below.
    const std::vector<Sent> down = Payloads(seed + 1, 1000);
    const std::vector<Bytes> upReliable = ReliableOnly(up);
    const std::vector<Bytes> downReliable = ReliableOnly(down);
    std::size_t next = 0;
    const bool done = harness.RunUntil(
        [&]
        {
            // One payload each way per pass, so that sends interleave with the traffic.
            if (next < up.size())
            {
                // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be
                // used in a lambda that returns bool. A refused write is recorded as a failure and
                // not offered again, since the counter advances regardless.
                EXPECT_TRUE(
                    pair.client->Write(up[next].bytes.data(), up[next].bytes.size(), up[next].reliable));
                EXPECT_TRUE(
                    peer->Write(down[next].bytes.data(), down[next].bytes.size(), down[next].reliable));
                ++next;
            }
            // The test is >= and not ==, so a surplus delivery also ends the wait and is then
            // caught by the exact comparison below.
            return ReliableOnly(*pair.PeerListener()).size() >= upReliable.size() &&
                   ReliableOnly(*pair.clientListener).size() >= downReliable.size();
        },
        100000);
    ASSERT_TRUE(done) << "dropped " << pair.relay->GetCounters().dropped << " of "
                      << pair.relay->GetCounters().received;
    harness.Run(500); // late duplicates must not show up as second deliveries
    // Comparing inside EXPECT_TRUE reports just the direction on failure; EXPECT_EQ would print
    // payload contents as well.
    EXPECT_TRUE(ReliableOnly(*pair.PeerListener()) == upReliable) << "client to server";
    EXPECT_TRUE(ReliableOnly(*pair.clientListener) == downReliable) << "server to client";
    EXPECT_FALSE(pair.clientListener->Has("close"));
    if (c.loss > 0)
    {
        // Shows that the relay really dropped something; otherwise a relay that ignored its loss
        // setting would let the test pass without testing loss.
        EXPECT_GT(pair.relay->GetCounters().dropped, 0u);
    }
}

TEST_P(RUDPLossTest, MessagesArriveOnceAndInOrderUnderTheMessageChannel)
{
    using namespace nolva::net::message;
    using message::test::MakePing;
    const LossCase& c = GetParam();
    const std::uint32_t seed = AnnounceSeed(c);
    SCOPED_TRACE("relay seed " + std::to_string(seed));
    object::MetaClassT<message::test::Ping>::GetInstance();
    util::ManualClock clock;
    RUDPSettings settings;
    // Puts the channel on the manual clock, so its time moves only when runUntil advances it and
    // the run does not depend on real time.
    settings.clock = clock.GetClock();
    DefaultMessageChannelProcessor processor(std::make_unique<RUDPSocketProcessor>(settings));
    // Empty at first because it needs the server's port, which is read once the server is up. The
    // lambda below captures it by reference and skips it while it is null.
    std::unique_ptr<LossyUdpRelay> relay;
    // One pass is one virtual millisecond: advance the clock, let the relay forward what is due,
    // then process. The condition is tested once more at the end, so success on the last pass
    // counts. A condition that is always false simply runs the given number of milliseconds.
    const auto runUntil = [&](const std::function<bool()>& done, int passes)
    {
        for (int i = 0; i < passes && !done(); ++i)
        {
            clock.AdvanceMilliseconds(1);
            if (relay != nullptr)
            {
                relay->Pump(clock.Nanoseconds() / 1'000'000);
            }
            processor.Process();
        }
        return done();
    };
    auto serverRecorder = std::make_shared<message::test::ServerRecorder>();
    ServerMessageChannelConfig serverConfig;
    serverConfig.m_host = "127.0.0.1";
    serverConfig.m_channelConfig = std::make_shared<MessageChannelConfig>();
    auto server = processor.CreateServerChannel(serverConfig, serverRecorder);
    ASSERT_TRUE(runUntil([&] { return server->IsConnected(); }, 10));
    relay = std::make_unique<LossyUdpRelay>(server->GetLocalAddress().GetPort(), FaultsOf(c), seed);
    MessageChannelConfig config;
    // The client connects to the relay's port rather than the server's; with the server's port the
    // traffic would bypass the faults.
    config.m_port = relay->GetPort();
    auto clientRecorder = std::make_shared<message::test::RecordingListener>();
    auto client = processor.CreateChannel(config, clientRecorder);
    // Waits for both ends, because the client may report its connection at a different pass than
    // the server, and front() below needs a non-empty list.
    ASSERT_TRUE(runUntil(
        [&] { return clientRecorder->Has("connect") && !serverRecorder->Accepted().empty(); }, 20000));
    const std::shared_ptr<MessageChannel> accepted = serverRecorder->Accepted().front();
    constexpr int kMessages = 40;
    std::vector<std::string> texts;
    for (int i = 0; i < kMessages; ++i)
    {
        // Lengths vary with i: message 0 is empty, message 7 has 100000 characters, message 30 has
        // 2910, and message 31 wraps round to 7 (3007 % 3000).
        texts.push_back(
            std::string(i == 7 ? 100000 : static_cast<std::size_t>(i * 97 % 3000), char('a' + i % 26)));
    }
    for (int i = 0; i < kMessages; ++i)
    {
        ASSERT_TRUE(client->Send(MakePing(i, texts[i])));
        // The offset of 1000 separates the two directions in the logs, although both carry the
        // same texts.
        ASSERT_TRUE(accepted->Send(MakePing(1000 + i, texts[i])));
        // Two milliseconds between sends are shorter than the relay's largest delay of 20 ms, so
        // packets of neighbouring messages can overtake each other.
        runUntil([] { return false; }, 2);
    }
    const auto& serverSide = serverRecorder->Created().front();
    ASSERT_TRUE(runUntil(
        [&] { return serverSide->Messages() >= kMessages && clientRecorder->Messages() >= kMessages; },
        100000));
    runUntil([] { return false; }, 500);
    // The logs are compared whole, so a repeated message, a swapped pair or a further event such
    // as a close makes them differ, not just a missing message.
    message::test::Events expectedUp{"connect"};
    message::test::Events expectedDown{"connect"};
    for (int i = 0; i < kMessages; ++i)
    {
        expectedUp.push_back("message " + std::to_string(i));
        expectedDown.push_back("message " + std::to_string(1000 + i));
    }
    EXPECT_EQ(serverSide->Log(), expectedUp);
    EXPECT_EQ(clientRecorder->Log(), expectedDown);
    EXPECT_EQ(serverSide->Texts(), texts);
    EXPECT_EQ(clientRecorder->Texts(), texts);
}

INSTANTIATE_TEST_SUITE_P(Relay, RUDPLossTest, ::testing::ValuesIn(kLossCases),
                         [](const ::testing::TestParamInfo<LossCase>& info)
                         { return std::string(info.param.name); });

// A sender at full rate with the default settings: 60 messages a millisecond, so that a repair interval
// (250 ms) leaves some 10 000 packets outstanding, through a relay that loses, duplicates (1 %) and delays by
// 0-2 ms (which reorders) after the handshake. Each pass of virtual time runs the processor often enough
// for the server channel, which reads one datagram a run, to keep up. No connection may close; every
// message arrives once and in order.
struct BulkCase
{
    const char* name;
    // Whole percent; divided by 100.0 when the faults are set.
    int lossPercent;
    bool down; // server to client
    // Must be at least 4, because Numbered writes a four-byte number at the start.
    std::size_t size;
};

const BulkCase kBulkCases[] = {
    {"NoLossUp100", 0, false, 100},           {"NoLossDown100", 0, true, 100},
    {"NoLossUp1KiB", 0, false, 1024},         {"NoLossDown1KiB", 0, true, 1024},
    {"OnePercentUp100", 1, false, 100},       {"OnePercentDown100", 1, true, 100},
    {"OnePercentUp1KiB", 1, false, 1024},     {"OnePercentDown1KiB", 1, true, 1024},
    {"FivePercentUp100", 5, false, 100},      {"FivePercentDown100", 5, true, 100},
    {"FivePercentUp1KiB", 5, false, 1024},    {"FivePercentDown1KiB", 5, true, 1024},
    {"TwentyPercentUp100", 20, false, 100},   {"TwentyPercentDown100", 20, true, 100},
    {"TwentyPercentUp1KiB", 20, false, 1024}, {"TwentyPercentDown1KiB", 20, true, 1024},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BulkCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const BulkCase& c, std::ostream* out) { *out << c.name; }

class RUDPBulkLossTest : public ::testing::TestWithParam<BulkCase>
{
};

// A pattern with the message's number in its first four bytes, so that no two messages are alike.
Bytes Numbered(std::size_t index, std::size_t size)
{
    // The result depends on index and size alone, so the final check can rebuild each expected
    // message instead of storing all of them. The copy below does no bounds check, hence the
    // minimum size of four bytes.
    Bytes bytes = Pattern(index, size);
    const auto number = static_cast<std::uint32_t>(index);
    std::memcpy(bytes.data(), &number, sizeof number);
    return bytes;
}

TEST_P(RUDPBulkLossTest, WithDefaultSettingsNoConnectionClosesAndEveryMessageArrivesOnceInOrder)
{
    // At 60 a millisecond, sending takes at least 167 virtual milliseconds, and longer when writes
    // are refused.
    constexpr std::size_t kMessages = 10000;
    constexpr std::size_t kPerMillisecond = 60;
    // Leaves room above the 60 new messages a millisecond for the roughly 1 % of duplicates and
    // for repeats of lost packets.
    constexpr int kRunsPerMillisecond = 100;
    constexpr std::int64_t kGiveUpMs = 60000;
    const BulkCase& c = GetParam();
    // Gives each case its own default seed: FivePercentDown100 adds 10 + 1 + 10000 = 10011 to the
    // base, and its upward twin 10010.
    const std::uint32_t seed =
        LossyUdpRelay::SeedFromEnvironment(0xb01c0000u + static_cast<std::uint32_t>(c.lossPercent) * 2u +
                                           (c.down ? 1u : 0u) + static_cast<std::uint32_t>(c.size) * 100u);
    std::cout << "[ relay    ] " << c.name << ": seed " << seed << " (NOLVA_RELAY_SEED=" << seed
              << " repeats it)" << std::endl;
    SCOPED_TRACE("relay seed " + std::to_string(seed));
    Harness harness;
    Pair pair;
    PairOptions options;
    options.faults = LossyUdpRelay::Faults{};
    options.seed = seed;
    ASSERT_TRUE(OpenPair(harness, pair, options));
    LossyUdpRelay::Faults faults;
    // The divisor must be floating point; with integers 5 / 100 would be 0 and nothing would be
    // lost.
    faults.loss = c.lossPercent / 100.0;
    faults.duplicate = 0.01;
    faults.maxDelayMs = 2;
    pair.relay->SetFaults(faults);
    const std::shared_ptr<RUDPSocketChannel> sender = c.down ? pair.Peer() : pair.client;
    Recorder& receiver = c.down ? *pair.clientListener : *pair.PeerListener();
    const auto closed = [&]
    { return pair.clientListener->Has("close") || pair.PeerListener()->Has("close"); };
    std::size_t next = 0;
    bool ended = false;
    for (std::int64_t ms = 0; ms < kGiveUpMs && !ended; ++ms)
    {
        for (std::size_t i = 0; i < kPerMillisecond && next < kMessages; ++i)
        {
            const Bytes message = Numbered(next, c.size);
            // A full window refuses the write: it is offered again at the next millisecond.
            if (!sender->Write(message.data(), message.size(), true))
            {
                // The counter stays unchanged, so the same number is built and offered next time
                // and the sequence has no gap.
                break;
            }
            ++next;
        }
        harness.clock.AdvanceMilliseconds(1);
        pair.relay->Pump(harness.NowMs());
        for (int run = 0; run < kRunsPerMillisecond; ++run)
        {
            harness.processor->Process();
        }
        // A close is looked for every 64 ms only. One that falls between two looks is still found
        // by the check after the loop.
        ended = receiver.payloads.size() >= kMessages || (ms % 64 == 0 && closed());
    }
    harness.Run(200); // a late duplicate would show as a second delivery
    EXPECT_FALSE(closed()) << "after " << receiver.payloads.size() << " of " << kMessages << " messages";
    // Has to stop the test on a mismatch, because the loop below indexes the list up to kMessages.
    ASSERT_EQ(receiver.payloads.size(), kMessages);
    for (std::size_t i = 0; i < kMessages; ++i)
    {
        // Stops at the first difference: one missing or doubled message shifts those after it and
        // would otherwise produce thousands of failures.
        ASSERT_EQ(receiver.payloads[i], Numbered(i, c.size)) << "message " << i;
    }
    if (c.lossPercent > 0)
    {
        EXPECT_GT(pair.relay->GetCounters().dropped, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Relay, RUDPBulkLossTest, ::testing::ValuesIn(kBulkCases),
                         [](const ::testing::TestParamInfo<BulkCase>& info)
                         { return std::string(info.param.name); });

} // namespace
} // namespace nolva::net::channel::test
