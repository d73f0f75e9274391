// Reliable in-order delivery under loss: the kit's reliable UDP (message channels, protocol 1) beside ENet
// (one reliable channel, default settings), both through the same seeded LossyUdpRelay on loopback and
// pumped from this one thread. Each case sends 10 000 messages of one size, client to server (up) or server
// to client (down), at one loss rate (both directions), one new message per pass of the loop, and measures
// goodput (messages per second of wall clock until the last one is delivered in order) and the delivery
// latency (send time, stamped in the payload, to in-order delivery: p50 and p99). Every message must arrive
// once and in order, or the case fails. Prints a ratio table (ours / ENet) of the medians.
//
// Ours runs with its default settings (tuned for slow links) and with the settings a user would choose for
// this link of about 1 ms each way (its repair timers at a few round trips), on both ends, through the same
// relay with the same seeds. A paced case has the shape of game traffic instead: 16 connections, each
// sending 60 messages of 100 B per second for 10 s, client to server; it reports the latency only.
#include "BenchMessages.h"
#include "net/channel/RUDPSocketProcessor.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/logging/LogManager.h"
#include "net/message/DefaultMessageChannelProcessor.h"
#include "net/message/MessageChannel.h"
#include "net/message/MessageChannelListener.h"
#include "net/message/ServerMessageChannel.h"
#include "net/message/ServerMessageChannelListener.h"
#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/SerializationManager.h"
#include "net/socket/WinsockGuard.h"
#include "net/stream/MemoryStream.h"
#include "support/LossyUdpRelay.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace nolva::bench
{
namespace
{

using namespace nolva::net;
using nolva::test::LossyUdpRelay;

// The end condition of Transfer's loop and the numerator of the goodput. Indices run from 0 to
// 9999, so they fit the 4-byte index of the stamp.
constexpr std::size_t kMessages = 10000;
// Body sizes in bytes. The ENet cases add 4 to each, giving payloads of 104 and 1028. SeedOf
// multiplies these numbers by 1000, so a much larger size needs a look at the ranges there.
constexpr std::size_t kSizes[] = {100, 1024};
// Per mille, since benchmark arguments are integers: 10 is 1 %. FaultsOf divides by 1000 to get a
// probability, and the tables divide by 10 to print a percentage, so 200 becomes 0.2 for the relay
// and 20.0% in a row.
constexpr int kLossPermille[] = {0, 10, 50, 200};
// Both stacks are offered the same load: this many new messages per pass of the loop.
constexpr std::size_t kSendPerPass = 1;
// Applied in both directions after the handshake; the delay (uniform 0..max) also reorders.
constexpr double kDuplicate = 0.01;
constexpr std::int64_t kMaxDelayMs = 2;
// Counted from the first send. The paced case adds it to the 10 s its schedule takes anyway, so
// that one gives up after 130 s.
constexpr double kGiveUpSeconds = 120;
// Each case runs this often (interleaved with the others); the table shows the medians.
constexpr int kRepetitions = 3;
// After the last delivery the loop keeps running this long, so that a late duplicate would show.
constexpr std::int64_t kDrainMs = 100;
// Index (4 bytes) and send time (8 bytes) at the front of every payload.
constexpr std::size_t kStampBytes = 12;

// The settings of our stack in a case, on both ends: the accepting side announces them in its SYN+ACK and
// the connecting side adopts them. Round trips here are 0 to 4 ms (the relay's delay both ways). The
// keep-alive interval stays at its default: a keep-alive is answered with the whole send window, so at a few
// round trips (20 to 100 ms tried) each one resends thousands of packets under this load, the link chokes
// on the copies and the sender gives up after the idle time-out.
struct OurSettings
{
    // Part of the key under which figures and failures are stored, so it must differ between
    // entries: two settings with one name would be merged into one median. The name "enet" is
    // taken, as the tables treat that row as the baseline.
    const char* stack;
    // Printed above the table and used for nothing else, so it has to be edited by hand whenever
    // the parameters beside it change.
    const char* what;
    channel::ReliabilityParameters parameters;
};
// Sets the three repair timers and leaves the other parameters at their defaults. Repair(20, 2)
// resends after 20 ms, five times the longest round trip the relay's delay makes (4 ms), and holds
// both kinds of acknowledgement back for 2 ms.
constexpr channel::ReliabilityParameters Repair(std::uint16_t retransmitMs, std::uint16_t delayMs)
{
    channel::ReliabilityParameters p;
    p.retransmitTimeout = retransmitMs;
    p.eakDelay = delayMs;
    p.ackDelay = delayMs; // well below retransmitTimeout, or packets are resent before their acknowledgement
    return p;
}
// The position in this array is the benchmark argument "settings": Ours reads it as its fourth
// argument, OursPaced as its second. An entry added here gets its cases in main and its rows in
// both tables without further changes.
const OurSettings kOurSettings[] = {
    {"ours", "defaults: retransmit 250, EAK 20, ack 20, keep-alive 250 ms", {}},
    {"ours-20", "retransmit 20, EAK 2, ack 2 ms; keep-alive 250 ms", Repair(20, 2)},
    {"ours-10", "retransmit 10 (the floor), EAK 1, ack 1 ms; keep-alive 250 ms", Repair(10, 1)},
};

// The paced case: a game's clients sending their state at a fixed rate.
constexpr std::size_t kPacedConnections = 16;
constexpr std::size_t kPacedPerSecond = 60;
// Together with the rate this fixes the length of the schedule: 60 x 10 = 600 messages per
// connection, 9600 over the 16 connections. The run itself lasts until the last of them is
// delivered.
constexpr std::size_t kPacedSeconds = 10;
constexpr std::size_t kPacedSize = 100;
constexpr std::size_t kPacedPerConnection = kPacedPerSecond * kPacedSeconds;
constexpr int kPacedLossPermille[] = {0, 10, 50};
// Connection number, after the stamp.
constexpr std::size_t kPacedStampBytes = kStampBytes + 4;

// A monotonic clock, so a correction of the system time cannot make a latency negative. Sender and
// receiver live in one process, which is why a stamp made by one can be compared directly with the
// time read by the other.
std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t NowMs() { return NowNs() / 1'000'000; }

// One seed per size, loss and direction, shared by ENet and all our settings. The parts do not
// overlap: loss stays below 1000, and the largest size and loss give 1024 x 1000 + 200 = 1 024
// 200, less than the 1 048 576 (0x100000) that marks the down direction. Sizes from 1048 on could
// run into that range.
std::uint32_t SeedOf(std::size_t size, int lossPermille, bool down)
{
    return 0x5eed0000u + static_cast<std::uint32_t>(size) * 1000u + static_cast<std::uint32_t>(lossPermille) +
           (down ? 0x100000u : 0u);
}

// One relay per paced connection, each with its own seed.
std::uint32_t PacedSeedOf(int lossPermille, std::size_t connection)
{
    // The connection number stays below 100, so two losses cannot share a seed: loss 10 with
    // connection 3 adds 1003, while loss 50 starts at 5000.
    return 0x9ace0000u + static_cast<std::uint32_t>(lossPermille) * 100u +
           static_cast<std::uint32_t>(connection);
}

const char* DirectionName(bool down) { return down ? "down" : "up"; }

// Duplicates and delay apply at every loss rate, so a case with loss 0 still has to put datagrams
// back in order and discard second copies.
LossyUdpRelay::Faults FaultsOf(int lossPermille)
{
    LossyUdpRelay::Faults faults;
    faults.loss = lossPermille / 1000.0;
    faults.duplicate = kDuplicate;
    faults.maxDelayMs = kMaxDelayMs;
    return faults;
}

// The payload needs room for kStampBytes: the index goes to bytes 0 to 3, the send time to bytes 4
// to 11. Copied with memcpy because the time is not aligned to 8 bytes there; the host's byte
// order will do, as both ends are in this process.
void Stamp(unsigned char* payload, std::uint32_t index, std::int64_t sentNs)
{
    std::memcpy(payload, &index, sizeof index);
    std::memcpy(payload + sizeof index, &sentNs, sizeof sentNs);
}

// The kernel's count of UDP datagrams dropped for want of receive-buffer room (the whole network
// namespace): drops the relay's seeded faults did not decide.
long long UdpReceiveBufferErrors()
{
    // A Linux file. Where it cannot be opened the loop does not run and the result is 0, so the
    // kernel_drops counter then reads 0 as well.
    std::ifstream snmp("/proc/net/snmp");
    std::string line;
    std::vector<std::string> names;
    while (std::getline(snmp, line))
    {
        // rfind from position 0 tests for a prefix. The colon and space belong to it, so that the
        // "UdpLite: " lines of the same file are not taken for UDP ones.
        if (line.rfind("Udp: ", 0) != 0)
        {
            continue;
        }
        std::istringstream fields(line.substr(5));
        std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
        // The file gives each protocol two lines, first the column names and then the values. The
        // first match is therefore kept as names and the second one is read against it.
        if (names.empty())
        {
            names = values;
            continue;
        }
        // The column is found by its name, as its position is not the same on all kernels. The
        // shorter of the two lines bounds the search.
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
        {
            if (names[i] == "RcvbufErrors")
            {
                return std::stoll(values[i]);
            }
        }
    }
    return 0;
}

// Where a receiving end hands its payloads, and any end its failures.
class Sink
{
public:
    virtual ~Sink() = default;
    // The bytes are lent for the duration of the call: the ENet side destroys its packet straight
    // afterwards, so an implementation must copy what it wants to keep.
    virtual void OnPayload(const unsigned char* data, std::size_t length) = 0;
    // Can be called at any time, also while a connection is being made. The transfer loops test
    // for a recorded error on each pass and stop at the first one.
    virtual void Fail(const std::string& what) = 0;
};

// Checks order and uniqueness of what one receiver gets and collects the latencies.
class Tracker final : public Sink
{
public:
    // `payloadSize` is the exact length each message must have. The latencies get their memory
    // here, so that the vector does not have to grow, and copy itself, inside the timed loop.
    explicit Tracker(std::size_t payloadSize, std::size_t expected = kMessages) : m_payloadSize(payloadSize)
    {
        m_latenciesMs.reserve(expected);
    }

    void OnPayload(const unsigned char* data, std::size_t length) override
    {
        // Read before anything else, so that the checks below do not count as delivery time.
        const std::int64_t now = NowNs();
        // The second test protects the two copies below, which read 12 bytes, in case a tracker
        // was made for payloads shorter than the stamp.
        if (length != m_payloadSize || length < kStampBytes)
        {
            Fail("payload of " + std::to_string(length) + " bytes, expected " +
                 std::to_string(m_payloadSize));
            return;
        }
        std::uint32_t index = 0;
        std::int64_t sent = 0;
        std::memcpy(&index, data, sizeof index);
        std::memcpy(&sent, data + sizeof index, sizeof sent);
        // One comparison catches a loss, a swap and a duplicate. After 0 to 4 were delivered 5 is
        // due: a second 4 fails, and so does a 6. m_next does not move on a failure, so
        // Delivered() remains the count of messages that came in order.
        if (index != m_next)
        {
            Fail("message " + std::to_string(index) + " arrived where " + std::to_string(m_next) +
                 " was due");
            return;
        }
        ++m_next;
        m_lastDeliveryNs = now;
        m_latenciesMs.push_back(static_cast<double>(now - sent) / 1e6);
    }
    void Fail(const std::string& what) override
    {
        // The first failure is kept, since later ones are often its consequences, such as the
        // close that follows a channel error.
        if (m_error.empty())
        {
            m_error = what;
        }
    }

    // The next index due is also the number delivered, because indices start at 0 and are accepted
    // without gaps.
    std::size_t Delivered() const { return m_next; }
    std::int64_t LastDeliveryNs() const { return m_lastDeliveryNs; }
    const std::string& Error() const { return m_error; }
    // Not const, because Percentile reorders the samples in place.
    std::vector<double>& Latencies() { return m_latenciesMs; }

private:
    std::size_t m_payloadSize;
    std::size_t m_next = 0;
    std::int64_t m_lastDeliveryNs = 0;
    std::vector<double> m_latenciesMs;
    std::string m_error;
};

// The paced case's receiving end: one tracker per connection, chosen by the number after the stamp.
class PacedSink final : public Sink
{
public:
    // Each tracker expects its own sequence of 600 messages starting at index 0. Order is thus
    // checked within a connection, while messages of different connections may arrive in any order
    // relative to each other.
    explicit PacedSink(std::size_t payloadSize)
    {
        for (std::size_t i = 0; i < kPacedConnections; ++i)
        {
            m_trackers.emplace_back(payloadSize, kPacedPerConnection);
        }
    }

    void OnPayload(const unsigned char* data, std::size_t length) override
    {
        std::uint32_t connection = 0;
        if (length >= kPacedStampBytes)
        {
            std::memcpy(&connection, data + kStampBytes, sizeof connection);
        }
        // The number comes out of the payload and is used as an index, so it is checked against
        // the 16 trackers first. A payload too short to hold it left `connection` at 0 and must
        // not be credited to that connection.
        if (length < kPacedStampBytes || connection >= m_trackers.size())
        {
            Fail("a payload of no connection");
            return;
        }
        m_trackers[connection].OnPayload(data, length);
    }
    // The callers do not say which connection failed, so the first tracker keeps the text; Error()
    // and the loops' end condition find it there.
    void Fail(const std::string& what) override { m_trackers.front().Fail(what); }

    std::size_t Delivered() const
    {
        std::size_t delivered = 0;
        for (const Tracker& tracker : m_trackers)
        {
            delivered += tracker.Delivered();
        }
        return delivered;
    }
    // The first error by connection number, which need not be the earliest in time; empty when
    // there is none.
    std::string Error() const
    {
        for (std::size_t i = 0; i < m_trackers.size(); ++i)
        {
            if (!m_trackers[i].Error().empty())
            {
                return "connection " + std::to_string(i) + ": " + m_trackers[i].Error();
            }
        }
        return {};
    }
    // A copy of all samples in one vector, so the percentiles cover the 9600 messages of all
    // connections together rather than averaging sixteen separate percentiles.
    std::vector<double> Latencies()
    {
        std::vector<double> all;
        for (Tracker& tracker : m_trackers)
        {
            all.insert(all.end(), tracker.Latencies().begin(), tracker.Latencies().end());
        }
        return all;
    }

private:
    std::vector<Tracker> m_trackers;
};

struct Figures
{
    // Messages per second. Stays 0 in the paced case, where the rate is given by the schedule and
    // says nothing about the stack.
    double goodput = 0;
    double p50 = 0;
    double p99 = 0;
};

// Figures of every run and why runs failed, by case, for the tables.
template <typename Key>
std::map<Key, std::vector<Figures>>& ResultsOf()
{
    // One static map for each key type, made on first use. The two kinds of case stay apart only
    // because ResultKey and PacedKey are different types.
    static std::map<Key, std::vector<Figures>> results;
    return results;
}
template <typename Key>
std::map<Key, std::vector<std::string>>& FailuresOf()
{
    // Kept apart from the figures, so that a case with two good runs and one failed one can show
    // its median and the failure in the same row.
    static std::map<Key, std::vector<std::string>> failures;
    return failures;
}
// (stack, down, size, loss): the transfers of kMessages.
using ResultKey = std::tuple<std::string, bool, std::size_t, int>;
std::map<ResultKey, std::vector<Figures>>& Results() { return ResultsOf<ResultKey>(); }
std::map<ResultKey, std::vector<std::string>>& Failures() { return FailuresOf<ResultKey>(); }
// (stack, loss): the paced case.
using PacedKey = std::tuple<std::string, int>;
std::map<PacedKey, std::vector<Figures>>& PacedResults() { return ResultsOf<PacedKey>(); }
std::map<PacedKey, std::vector<std::string>>& PacedFailures() { return FailuresOf<PacedKey>(); }

// Nearest rank without interpolation: 10 000 samples and 0.50 give rank 5000, counted from 0, and
// the min keeps a fraction of 1 inside the vector. nth_element puts just that rank in its place
// and shuffles the rest, which does no harm to a second call on the same samples. No samples give
// 0.
double Percentile(std::vector<double>& samples, double fraction)
{
    if (samples.empty())
    {
        return 0;
    }
    const auto rank = std::min(samples.size() - 1, static_cast<std::size_t>(fraction * samples.size()));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(rank), samples.end());
    return samples[rank];
}

// One timed transfer: `send(i, nowNs)` submits message i, `pump(nowMs)` runs one pass of the stack after
// the relay has been pumped. Reports the counters and records the figures.
void Transfer(benchmark::State& state, const std::string& stack, LossyUdpRelay& relay, Tracker& tracker,
              const std::function<bool(std::uint32_t, std::int64_t)>& send, const std::function<void()>& pump)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const int loss = static_cast<int>(state.range(1));
    const bool down = state.range(2) != 0;
    const std::uint32_t seed = SeedOf(size, loss, down);
    // The size, loss and direction come from the first three benchmark arguments, which Enet and
    // Ours share. The settings argument of Ours is not read here; the stack's name stands for it
    // in the key.
    const ResultKey key{stack, down, size, loss};
    state.SetLabel("seed " + std::to_string(seed));
    // The relay was built without faults so that the handshake runs undisturbed; from here on it
    // drops, duplicates and delays.
    relay.SetFaults(FaultsOf(loss));
    relay.SetLogging(false);
    // A copy, not a reference: the counters go on running, and the difference at the end leaves
    // out the datagrams of the handshake.
    const LossyUdpRelay::Counters before = relay.GetCounters();
    const long long kernelDropsBefore = UdpReceiveBufferErrors();
    const std::int64_t start = NowNs();
    const std::int64_t giveUp = start + static_cast<std::int64_t>(kGiveUpSeconds * 1e9);
    std::uint32_t next = 0;
    long long passes = 0;
    while (tracker.Delivered() < kMessages && tracker.Error().empty())
    {
        // Submits one new message per pass until all 10 000 are out; later passes just pump. A
        // refused send leaves through the break before `next` is advanced, so the error names the
        // message that was refused.
        for (std::size_t i = 0; i < kSendPerPass && next < kMessages; ++i, ++next)
        {
            // The stamp is taken when the message is handed to the stack, so time spent waiting in
            // the stack's own send queue counts as latency.
            if (!send(next, NowNs()))
            {
                tracker.Fail("send " + std::to_string(next) + " refused");
                break;
            }
        }
        // The relay goes first, so that datagrams sent in the last pass, and delayed ones now due,
        // are on the sockets when the stack looks. What the stack sends in this pass is carried by
        // the next one.
        relay.Pump(NowMs());
        pump();
        ++passes;
        // The mask tests the limit once in 1024 passes, since nothing more precise is needed for a
        // limit of two minutes.
        if ((passes & 1023) == 0 && NowNs() > giveUp)
        {
            tracker.Fail("gave up after " + std::to_string(kGiveUpSeconds) + " s with " +
                         std::to_string(tracker.Delivered()) + " delivered");
        }
    }
    // The moment of the last in-order delivery, so the drain below does not lower the goodput. If
    // nothing was delivered this is 0, but then an error is set and the function returns before
    // using it.
    const std::int64_t end = tracker.LastDeliveryNs();
    // Late copies must not be delivered a second time.
    const std::int64_t drainUntil = NowMs() + kDrainMs;
    // A message delivered twice reaches the tracker here with an index below the 10 000 now due,
    // which records an error and turns the run into a failed one.
    while (tracker.Error().empty() && NowMs() < drainUntil)
    {
        relay.Pump(NowMs());
        pump();
    }
    if (tracker.Error().empty() && tracker.Delivered() != kMessages)
    {
        tracker.Fail(std::to_string(tracker.Delivered()) + " delivered of " + std::to_string(kMessages));
    }
    // A failed run is recorded with its reason and adds no figures, so it cannot pull the case's
    // median. The seed goes into the message so that the run can be repeated.
    if (!tracker.Error().empty())
    {
        Failures()[key].push_back(tracker.Error());
        state.SkipWithError(
            (stack + ": " + tracker.Error() + " (seed " + std::to_string(seed) + ")").c_str());
        return;
    }
    const double seconds = static_cast<double>(end - start) / 1e9;
    Figures figures;
    figures.goodput = seconds > 0 ? static_cast<double>(kMessages) / seconds : 0;
    figures.p50 = Percentile(tracker.Latencies(), 0.50);
    figures.p99 = Percentile(tracker.Latencies(), 0.99);
    // The cases are registered with UseManualTime, so this value is the time the library reports.
    // Making and closing the connection are not part of it.
    state.SetIterationTime(seconds);
    state.counters["goodput"] = figures.goodput;
    state.counters["p50_ms"] = figures.p50;
    state.counters["p99_ms"] = figures.p99;
    const LossyUdpRelay::Counters& after = relay.GetCounters();
    state.counters["datagrams"] = static_cast<double>(after.received - before.received);
    // Counts the passes of the timed loop without the drain: 2 s over 10 000 passes is 200 us. As
    // one message is offered per pass, this is also the interval at which the load arrives.
    state.counters["us_per_pass"] = static_cast<double>(end - start) / 1e3 / static_cast<double>(passes);
    state.counters["relay_drops"] = static_cast<double>(after.dropped - before.dropped);
    state.counters["kernel_drops"] = static_cast<double>(UdpReceiveBufferErrors() - kernelDropsBefore);
    Results()[key].push_back(figures);
}

// The paced case: message k of connection c is due at start + (k + c / connections) / rate, sent by
// `send(c, k, nowNs)`; `pump()` runs one pass of the stack after every relay has been pumped.
void PacedTransfer(benchmark::State& state, const std::string& stack,
                   std::vector<std::unique_ptr<LossyUdpRelay>>& relays, PacedSink& sink,
                   const std::function<bool(std::uint32_t, std::uint32_t, std::int64_t)>& send,
                   const std::function<void()>& pump)
{
    const int loss = static_cast<int>(state.range(0));
    const PacedKey key{stack, loss};
    // Each relay keeps its own counters, so the totals are summed over all of them before and
    // after the run and then subtracted.
    std::size_t datagramsBefore = 0;
    std::size_t dropsBefore = 0;
    for (const auto& relay : relays)
    {
        relay->SetFaults(FaultsOf(loss));
        relay->SetLogging(false);
        datagramsBefore += relay->GetCounters().received;
        dropsBefore += relay->GetCounters().dropped;
    }
    // Rounded down to 16 666 666 ns. Over 600 messages the lost fraction adds up to less than a
    // microsecond.
    constexpr std::int64_t kPeriodNs = 1'000'000'000 / static_cast<std::int64_t>(kPacedPerSecond);
    constexpr std::size_t kTotal = kPacedConnections * kPacedPerConnection;
    const std::int64_t start = NowNs();
    const std::int64_t giveUp = start + static_cast<std::int64_t>((kPacedSeconds + kGiveUpSeconds) * 1e9);
    std::vector<std::uint32_t> next(kPacedConnections, 0);
    while (sink.Delivered() < kTotal && sink.Error().empty())
    {
        const std::int64_t now = NowNs();
        for (std::uint32_t c = 0; c < kPacedConnections; ++c)
        {
            // Spreads the connections evenly over one period, so that they do not all send in the
            // same pass. Connection 8 starts half a period late, 16 666 666 x 8 / 16 = 8 333 333
            // ns.
            const std::int64_t offset = kPeriodNs * c / static_cast<std::int64_t>(kPacedConnections);
            // Due times are counted from the start and not from the last send, so a slow pass is
            // caught up and the rate does not drift. If the first pass came 40 ms after the start,
            // connection 0 would send three messages at once, those due at 0, 16.7 and 33.3 ms.
            // Their stamps hold the actual send time, so this lateness is not in the latency.
            while (next[c] < kPacedPerConnection &&
                   start + offset + kPeriodNs * static_cast<std::int64_t>(next[c]) <= now)
            {
                if (!send(c, next[c], NowNs()))
                {
                    sink.Fail("send " + std::to_string(next[c]) + " refused");
                    // Leaves the loop of this connection only; the others may still send in this
                    // pass, and the outer loop then ends on the recorded error.
                    break;
                }
                ++next[c];
            }
        }
        for (const auto& relay : relays)
        {
            relay->Pump(NowMs());
        }
        pump();
        if (NowNs() > giveUp)
        {
            sink.Fail("gave up with " + std::to_string(sink.Delivered()) + " delivered");
        }
    }
    // The time of leaving the loop is exact enough here, as no goodput is derived from it; it
    // serves as the reported duration.
    const std::int64_t end = NowNs();
    const std::int64_t drainUntil = NowMs() + kDrainMs;
    while (sink.Error().empty() && NowMs() < drainUntil)
    {
        for (const auto& relay : relays)
        {
            relay->Pump(NowMs());
        }
        pump();
    }
    if (sink.Error().empty() && sink.Delivered() != kTotal)
    {
        sink.Fail(std::to_string(sink.Delivered()) + " delivered of " + std::to_string(kTotal));
    }
    if (!sink.Error().empty())
    {
        PacedFailures()[key].push_back(sink.Error());
        state.SkipWithError((stack + ": " + sink.Error()).c_str());
        return;
    }
    std::vector<double> latencies = sink.Latencies();
    Figures figures;
    figures.p50 = Percentile(latencies, 0.50);
    figures.p99 = Percentile(latencies, 0.99);
    state.SetIterationTime(static_cast<double>(end - start) / 1e9);
    state.counters["p50_ms"] = figures.p50;
    state.counters["p99_ms"] = figures.p99;
    std::size_t datagrams = 0;
    std::size_t drops = 0;
    for (const auto& relay : relays)
    {
        datagrams += relay->GetCounters().received;
        drops += relay->GetCounters().dropped;
    }
    state.counters["datagrams"] = static_cast<double>(datagrams - datagramsBefore);
    state.counters["relay_drops"] = static_cast<double>(drops - dropsBefore);
    PacedResults()[key].push_back(figures);
}

// ---- ours -------------------------------------------------------------------------------------------------

class ReceivingListener : public message::MessageChannelListener
{
public:
    // Both ends report an end of the connection to the tracker; only the receiving one its messages.
    ReceivingListener(Sink* tracker, bool receives) : m_tracker(tracker), m_receives(receives) {}
    void OnConnect(const message::MessageChannelEvent&) override { m_connected = true; }
    void OnMessage(const message::MessageChannelMessageEvent& event) override
    {
        // Decided by the flag given at construction, so that the same class serves both ends; the
        // sending end still reports closes and errors.
        if (!m_receives)
        {
            return;
        }
        // The cast yields null for a missing message as well as for one of another class, and both
        // fail the run.
        const auto* bytes = dynamic_cast<const object::ByteArrayObject*>(event.message.get());
        if (bytes == nullptr)
        {
            m_tracker->Fail("a message of another class");
            return;
        }
        m_tracker->OnPayload(bytes->m_value.data(), bytes->m_value.size());
    }
    void OnSend(const message::MessageChannelMessageEvent&) override {}
    // During a transfer any close is a failure. The closes at the end of a case come through here
    // too, but by then Transfer or PacedTransfer has read the sink, so they change no result.
    void OnClose(const message::MessageChannelEvent&) override { m_tracker->Fail("the connection closed"); }
    void OnError(const message::MessageChannelErrorEvent& event) override
    {
        m_tracker->Fail("channel error " + std::to_string(event.code));
    }
    void OnDetach() override {}

    // Not owned. The sink must outlive the listener and the processor that calls it, which is why
    // the cases declare it before both.
    Sink* m_tracker;
    bool m_receives;
    bool m_connected = false;
};

class ServerListener : public message::ServerMessageChannelListener
{
public:
    ServerListener(Sink* tracker, bool receives)
        : m_listener(std::make_shared<ReceivingListener>(tracker, receives))
    {
    }
    // All accepted channels share this one listener. Its m_connected therefore means that at least
    // one client is connected, and it cannot tell which channel a message came through; PacedSink
    // reads that from the payload.
    std::shared_ptr<message::MessageChannelListener> CreateChannelListener() override { return m_listener; }
    void OnListen(const message::ServerMessageChannelEvent&) override {}
    void OnAccept(const message::ServerMessageChannelAcceptEvent& event) override
    {
        // Every accepted channel is held: the last reference to go closes it.
        m_channel = event.channel;
        // m_channel is the channel accepted last, which a down case with its single client sends
        // through. The length of this list tells the paced case how many clients the server has
        // accepted.
        m_accepted.push_back(event.channel);
    }
    void OnClose(const message::ServerMessageChannelEvent&) override {}
    void OnError(const message::ServerMessageChannelErrorEvent&) override {}
    void OnDetach() override {}

    std::shared_ptr<ReceivingListener> m_listener;
    std::shared_ptr<message::MessageChannel> m_channel;
    std::vector<std::shared_ptr<message::MessageChannel>> m_accepted;
};

// The processor returned carries both ends of a case: the server channel and the client channels
// are created from it, so they run with the same settings and one call of Process() drives them
// all.
std::unique_ptr<message::MessageChannelProcessor>
OurProcessor(const channel::ReliabilityParameters& parameters)
{
    socket::WinsockGuard::GetProcessGuard();
    channel::RUDPSettings settings;
    settings.parameters = parameters;
    return std::make_unique<message::DefaultMessageChannelProcessor>(
        std::make_unique<channel::RUDPSocketProcessor>(settings));
}

// A listening server channel of the processor, or null.
std::shared_ptr<message::ServerMessageChannel> OurServer(message::MessageChannelProcessor& processor,
                                                         const std::shared_ptr<ServerListener>& listener)
{
    message::ServerMessageChannelConfig serverConfig;
    serverConfig.m_host = "127.0.0.1";
    serverConfig.m_channelConfig = std::make_shared<message::MessageChannelConfig>();
    auto server = processor.CreateServerChannel(serverConfig, listener);
    // Gives the channel up to 5 s to start listening. No port is asked for in the configuration
    // above; the callers take the actual one from the channel's local address and point their
    // relay at it.
    const std::int64_t deadline = NowMs() + 5000;
    while (!server->IsConnected() && NowMs() < deadline)
    {
        processor.Process();
    }
    return server->IsConnected() ? server : nullptr;
}

void Ours(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const int loss = static_cast<int>(state.range(1));
    const bool down = state.range(2) != 0;
    const OurSettings& settings = kOurSettings[state.range(3)];
    // One message object serves all sends of the case and is stamped anew for each.
    const std::shared_ptr<object::ByteArrayObject> message = MessageWithBody(size);
    for (auto _ : state)
    {
        // Declared first, so it is destroyed after the processor and the listeners, which hold a
        // plain pointer to it.
        Tracker tracker(message->m_value.size());
        std::unique_ptr<message::MessageChannelProcessor> processor = OurProcessor(settings.parameters);
        auto server = std::make_shared<ServerListener>(&tracker, !down);
        auto client = std::make_shared<ReceivingListener>(&tracker, down);
        const auto serverChannel = OurServer(*processor, server);
        if (serverChannel == nullptr)
        {
            state.SkipWithError("ours: not listening");
            break;
        }
        const std::int64_t setupDeadline = NowMs() + 5000;
        // Sits between the two ends: the client connects to the relay's port and the relay
        // forwards to the server's. It starts without faults, and Transfer sets them once both
        // ends are connected.
        LossyUdpRelay relay(serverChannel->GetLocalAddress().GetPort(), {}, SeedOf(size, loss, down));
        message::MessageChannelConfig config;
        config.m_host = "127.0.0.1";
        config.m_port = relay.GetPort();
        const auto channel = processor->CreateChannel(config, client);
        // Both ends must report the connection, as the sender can be either one. The relay has to
        // be pumped here as well, or the handshake would not get through it.
        while (!(client->m_connected && server->m_listener->m_connected) && NowMs() < setupDeadline)
        {
            relay.Pump(NowMs());
            processor->Process();
        }
        if (!client->m_connected || !server->m_listener->m_connected || server->m_channel == nullptr)
        {
            state.SkipWithError("ours: no connection");
            break;
        }
        const std::shared_ptr<message::MessageChannel> sender = down ? server->m_channel : channel;
        Transfer(
            state, settings.stack, relay, tracker,
            [&](std::uint32_t index, std::int64_t nowNs)
            {
                // Overwrites the stamp of the previous message, which needs Send to have taken the
                // bytes by the time it returns. A message held by reference until later would go
                // out with a newer index and fail the tracker's order check.
                Stamp(message->m_value.data(), index, nowNs);
                return sender->Send(message);
            },
            [&] { processor->Process(); });
        channel->Close();
        serverChannel->Close();
        // The closes are exchanged as datagrams through the relay, so both sides get a hundred
        // passes before the objects are destroyed.
        for (int i = 0; i < 100; ++i)
        {
            relay.Pump(NowMs());
            processor->Process();
        }
    }
}

void OursPaced(benchmark::State& state)
{
    const int loss = static_cast<int>(state.range(0));
    const OurSettings& settings = kOurSettings[state.range(1)];
    const std::shared_ptr<object::ByteArrayObject> message = MessageWithBody(kPacedSize);
    for (auto _ : state)
    {
        PacedSink sink(message->m_value.size());
        std::unique_ptr<message::MessageChannelProcessor> processor = OurProcessor(settings.parameters);
        auto server = std::make_shared<ServerListener>(&sink, true);
        const auto serverChannel = OurServer(*processor, server);
        if (serverChannel == nullptr)
        {
            state.SkipWithError("ours: not listening");
            break;
        }
        std::vector<std::unique_ptr<LossyUdpRelay>> relays;
        std::vector<std::shared_ptr<ReceivingListener>> clients;
        std::vector<std::shared_ptr<message::MessageChannel>> channels;
        for (std::size_t c = 0; c < kPacedConnections; ++c)
        {
            // Each connection has its own relay with its own seed, all of them forwarding to the
            // one server port.
            relays.push_back(std::make_unique<LossyUdpRelay>(serverChannel->GetLocalAddress().GetPort(),
                                                             LossyUdpRelay::Faults{}, PacedSeedOf(loss, c)));
            clients.push_back(std::make_shared<ReceivingListener>(&sink, false));
            message::MessageChannelConfig config;
            config.m_host = "127.0.0.1";
            config.m_port = relays.back()->GetPort();
            channels.push_back(processor->CreateChannel(config, clients.back()));
        }
        const auto allConnected = [&]
        {
            // The server side is judged by the number of accepted channels, since the shared
            // listener's flag is set by the first of them.
            return server->m_accepted.size() == kPacedConnections &&
                   std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->m_connected; });
        };
        const std::int64_t setupDeadline = NowMs() + 5000;
        while (!allConnected() && NowMs() < setupDeadline)
        {
            for (const auto& relay : relays)
            {
                relay->Pump(NowMs());
            }
            processor->Process();
        }
        if (!allConnected())
        {
            state.SkipWithError("ours: not every connection was made");
            break;
        }
        PacedTransfer(
            state, settings.stack, relays, sink,
            [&](std::uint32_t connection, std::uint32_t index, std::int64_t nowNs)
            {
                Stamp(message->m_value.data(), index, nowNs);
                // The number goes behind the 12 bytes of the stamp, into bytes 12 to 15, where
                // PacedSink looks for it. All connections share the message, so it has to be
                // rewritten along with the stamp for each send.
                std::memcpy(message->m_value.data() + kStampBytes, &connection, sizeof connection);
                return channels[connection]->Send(message);
            },
            [&] { processor->Process(); });
        for (const auto& channel : channels)
        {
            channel->Close();
        }
        serverChannel->Close();
        for (int i = 0; i < 100; ++i)
        {
            for (const auto& relay : relays)
            {
                relay->Pump(NowMs());
            }
            processor->Process();
        }
    }
}

// ---- ENet -------------------------------------------------------------------------------------------------

struct EnetEnd
{
    // Plain ENet handles without a destructor; the case that created them destroys them.
    ENetHost* host = nullptr;
    // A client gets it from enet_host_connect, the server from the connect event. With several
    // clients the server's field holds the latest one, which is enough because the paced case
    // sends from the clients.
    ENetPeer* peer = nullptr;
    bool connected = false;
    // Total of connect events. The paced server waits for this to reach 16, since `connected` is
    // set by the first client.
    std::size_t connects = 0;
};

// Runs the host's service with a zero time-out until it has no more events. A disconnect fails the
// tracker; payloads go to it when the end receives.
void Service(EnetEnd& end, Sink& tracker, bool receives)
{
    ENetEvent event;
    // The zero time-out keeps the call from blocking the one thread that also drives the relay and
    // the other end. The call sends queued packets and resends too, so an end that only sends must
    // be serviced as well. It returns 0 when idle and a negative number on failure; both end the
    // loop.
    while (enet_host_service(end.host, &event, 0) > 0)
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            end.peer = event.peer;
            end.connected = true;
            ++end.connects;
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (receives)
            {
                tracker.OnPayload(event.packet->data, event.packet->dataLength);
            }
            // A received packet belongs to the application, so it is destroyed on the end that
            // ignores payloads too.
            enet_packet_destroy(event.packet);
            break;
        case ENET_EVENT_TYPE_DISCONNECT:
            end.connected = false;
            tracker.Fail("ENet disconnected");
            break;
        default: break;
        }
    }
}

void Enet(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const int loss = static_cast<int>(state.range(1));
    const bool down = state.range(2) != 0;
    // The bytes our side writes per message: the body plus the 4-byte frame length.
    std::vector<unsigned char> payload(size + 4, 0x5A);
    for (auto _ : state)
    {
        Tracker tracker(payload.size());
        EnetEnd server;
        EnetEnd client;
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        // Port 0 lets the system choose a free one; ENet writes the chosen port back to
        // host->address, where the relay's constructor reads it.
        address.port = 0;
        server.host = enet_host_create(&address, 1, 1, 0, 0);
        // No address makes this a host that accepts no connections. The arguments after it are one
        // peer, one channel and no bandwidth limit in either direction.
        client.host = enet_host_create(nullptr, 1, 1, 0, 0);
        if (server.host == nullptr || client.host == nullptr)
        {
            state.SkipWithError("ENet: no host");
            break;
        }
        LossyUdpRelay relay(server.host->address.port, {}, SeedOf(size, loss, down));
        ENetAddress relayAddress{};
        enet_address_set_host(&relayAddress, "127.0.0.1");
        relayAddress.port = relay.GetPort();
        // Returns a peer at once, before there is a connection; `connected` turns true when the
        // service loop below sees the connect event.
        client.peer = enet_host_connect(client.host, &relayAddress, 1, 0);
        const std::int64_t setupDeadline = NowMs() + 5000;
        while (!(client.connected && server.connected) && NowMs() < setupDeadline)
        {
            Service(client, tracker, false);
            relay.Pump(NowMs());
            Service(server, tracker, false);
        }
        if (!client.connected || !server.connected)
        {
            state.SkipWithError("ENet: no connection");
            break;
        }
        Transfer(
            state, "enet", relay, tracker,
            [&](std::uint32_t index, std::int64_t nowNs)
            {
                Stamp(payload.data(), index, nowNs);
                // With these flags ENet copies the payload into the packet, so the buffer can be
                // stamped again for the next message while this one is still waiting to be
                // acknowledged.
                ENetPacket* packet =
                    enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE);
                return packet != nullptr && enet_peer_send(down ? server.peer : client.peer, 0, packet) == 0;
            },
            [&]
            {
                Service(client, tracker, down);
                Service(server, tracker, !down);
            });
        // Drops the connection without waiting and without an event on this end. The server host
        // is destroyed without being serviced again, so no disconnect reaches the tracker.
        enet_peer_disconnect_now(client.peer, 0);
        enet_host_destroy(client.host);
        enet_host_destroy(server.host);
    }
}

void EnetPaced(benchmark::State& state)
{
    const int loss = static_cast<int>(state.range(0));
    // The bytes our side writes per message: the body plus the 4-byte frame length.
    std::vector<unsigned char> payload(kPacedSize + 4, 0x5A);
    for (auto _ : state)
    {
        PacedSink sink(payload.size());
        EnetEnd server;
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = 0;
        server.host = enet_host_create(&address, kPacedConnections, 1, 0, 0);
        std::vector<EnetEnd> clients(kPacedConnections);
        std::vector<std::unique_ptr<LossyUdpRelay>> relays;
        // Turns false at the first host that cannot be made. The connecting loop and the transfer
        // are then skipped, but control still reaches the clean-up below, which tests each handle
        // for null.
        bool hosts = server.host != nullptr;
        for (std::size_t c = 0; c < kPacedConnections && hosts; ++c)
        {
            clients[c].host = enet_host_create(nullptr, 1, 1, 0, 0);
            hosts = clients[c].host != nullptr;
            if (!hosts)
            {
                break;
            }
            relays.push_back(std::make_unique<LossyUdpRelay>(server.host->address.port,
                                                             LossyUdpRelay::Faults{}, PacedSeedOf(loss, c)));
            ENetAddress relayAddress{};
            enet_address_set_host(&relayAddress, "127.0.0.1");
            relayAddress.port = relays.back()->GetPort();
            clients[c].peer = enet_host_connect(clients[c].host, &relayAddress, 1, 0);
        }
        // One pass over all ENet ends, used both for connecting and as the stack's pass in
        // PacedTransfer. The server can already be marked as receiving while connecting, as no
        // payload is sent before the transfer.
        const auto pump = [&]
        {
            for (EnetEnd& client : clients)
            {
                Service(client, sink, false);
            }
            Service(server, sink, true);
        };
        const auto allConnected = [&]
        {
            return server.connects == kPacedConnections &&
                   std::all_of(clients.begin(), clients.end(), [](const EnetEnd& c) { return c.connected; });
        };
        const std::int64_t setupDeadline = NowMs() + 5000;
        while (hosts && !allConnected() && NowMs() < setupDeadline)
        {
            for (const auto& relay : relays)
            {
                relay->Pump(NowMs());
            }
            pump();
        }
        if (hosts && allConnected())
        {
            PacedTransfer(
                state, "enet", relays, sink,
                [&](std::uint32_t connection, std::uint32_t index, std::int64_t nowNs)
                {
                    Stamp(payload.data(), index, nowNs);
                    std::memcpy(payload.data() + kStampBytes, &connection, sizeof connection);
                    ENetPacket* packet =
                        enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE);
                    return packet != nullptr && enet_peer_send(clients[connection].peer, 0, packet) == 0;
                },
                pump);
        }
        else
        {
            state.SkipWithError(hosts ? "ENet: not every connection was made" : "ENet: no host");
        }
        for (EnetEnd& client : clients)
        {
            if (client.peer != nullptr)
            {
                enet_peer_disconnect_now(client.peer, 0);
            }
            if (client.host != nullptr)
            {
                enet_host_destroy(client.host);
            }
        }
        if (server.host != nullptr)
        {
            enet_host_destroy(server.host);
        }
        // Leaves after a failed setup. The test still works after the clean-up because
        // allConnected reads counts and flags of our own and touches no ENet handle.
        if (!hosts || !allConnected())
        {
            break;
        }
    }
}

// ---- ratio table ------------------------------------------------------------------------------------------

Figures Median(std::vector<Figures> runs)
{
    Figures median;
    if (runs.empty())
    {
        return median;
    }
    // Takes the median of one field on its own, so a row may combine the goodput of one run with
    // the p99 of another. Three runs give the middle value; two, when one has failed, give the
    // larger.
    const auto middle = [&runs](double Figures::*field)
    {
        std::vector<double> values;
        for (const Figures& run : runs)
        {
            values.push_back(run.*field);
        }
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    median.goodput = middle(&Figures::goodput);
    median.p50 = middle(&Figures::p50);
    median.p99 = middle(&Figures::p99);
    return median;
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void Finalize() override
    {
        // The library's own output is finished first. The tables after it are built from the maps
        // the transfers filled, not from the reported runs, so they have each run's figures even
        // though the console shows aggregates.
        ConsoleReporter::Finalize();
        std::printf(
            "\nreliable UDP beside ENet: %zu messages per case, up = client to server, down = server to "
            "client; loss both ways, duplicate %.0f%%, delay 0..%lld ms; medians of the runs\n",
            kMessages, kDuplicate * 100, static_cast<long long>(kMaxDelayMs));
        for (const OurSettings& settings : kOurSettings)
        {
            std::printf("  %-8s %s\n", settings.stack, settings.what);
        }
        std::printf("%-4s %5s %6s %9s %-8s %11s %9s %9s %7s %6s\n", "dir", "size", "loss", "seed", "stack",
                    "msg/s", "p50", "p99", "msg/s x", "p99 x");
        for (const bool down : {false, true})
        {
            for (const std::size_t size : kSizes)
            {
                for (const int loss : kLossPermille)
                {
                    PrintCase(down, size, loss);
                }
            }
        }
        std::printf("x: ours / ENet; targets: goodput ratio >= 1.00, p99 ratio <= 1.50\n");
        PrintPaced();
        std::fflush(stdout);
    }

private:
    static std::string FailureText(const std::vector<std::string>* failures)
    {
        // Shows how often the case failed and the first reason. front() is valid because a list
        // comes into being together with its first entry, and Find looks cases up without creating
        // any.
        return failures == nullptr
                   ? std::string()
                   : "  failed " + std::to_string(failures->size()) + "x: " + failures->front();
    }

    template <typename Key>
    static const std::vector<std::string>* Find(const std::map<Key, std::vector<std::string>>& map,
                                                const Key& key)
    {
        const auto found = map.find(key);
        return found == map.end() ? nullptr : &found->second;
    }

    // One line per stack: ENet first, then each of our settings with its ratios to ENet.
    static void PrintCase(bool down, std::size_t size, int loss)
    {
        const auto enet = Results().find({"enet", down, size, loss});
        const Figures e = enet == Results().end() ? Figures{} : Median(enet->second);
        const auto line = [&](const char* stack)
        {
            // The seed is printed in hexadecimal here, while the benchmark's label gives the same
            // number in decimal.
            std::printf("%-4s %5zu %5.1f%% %9x %-8s ", DirectionName(down), size, loss / 10.0,
                        SeedOf(size, loss, down), stack);
            const ResultKey key{stack, down, size, loss};
            const auto found = Results().find(key);
            const std::string failed = FailureText(Find(Failures(), key));
            // Reached when all runs of the case failed, or when a filter on the command line left
            // it out; in the second case there is no failure text either.
            if (found == Results().end())
            {
                std::printf("(no result)%s\n", failed.c_str());
                return;
            }
            const Figures f = Median(found->second);
            std::printf("%11.0f %7.1fms %7.1fms", f.goodput, f.p50, f.p99);
            // Ratios need a baseline, so they are left out when ENet has no successful run. With
            // 4500 against 5000 messages per second the ratio is 0.90 and the row is marked; a p99
            // of 12 against 10 ms gives 1.20, within the target.
            if (std::string(stack) != "enet" && enet != Results().end())
            {
                const double goodputRatio = e.goodput > 0 ? f.goodput / e.goodput : 0;
                const double p99Ratio = e.p99 > 0 ? f.p99 / e.p99 : 0;
                std::printf(" %7.2f %6.2f%s%s", goodputRatio, p99Ratio,
                            goodputRatio < 1.0 ? "  goodput<1" : "", p99Ratio > 1.5 ? "  p99>1.5x" : "");
            }
            std::printf("%s\n", failed.c_str());
        };
        line("enet");
        for (const OurSettings& settings : kOurSettings)
        {
            line(settings.stack);
        }
    }

    static void PrintPaced()
    {
        std::printf(
            "\npaced game traffic beside ENet: %zu connections, each %zu messages of %zu B per second "
            "for %zu s, client to server; loss both ways, duplicate %.0f%%, delay 0..%lld ms\n",
            kPacedConnections, kPacedPerSecond, kPacedSize, kPacedSeconds, kDuplicate * 100,
            static_cast<long long>(kMaxDelayMs));
        std::printf("%6s %-8s %9s %9s %6s %6s\n", "loss", "stack", "p50", "p99", "p50 x", "p99 x");
        for (const int loss : kPacedLossPermille)
        {
            const auto enet = PacedResults().find({"enet", loss});
            const Figures e = enet == PacedResults().end() ? Figures{} : Median(enet->second);
            std::vector<const char*> stacks{"enet"};
            for (const OurSettings& settings : kOurSettings)
            {
                stacks.push_back(settings.stack);
            }
            for (const char* stack : stacks)
            {
                const PacedKey key{stack, loss};
                const auto found = PacedResults().find(key);
                const std::string failed = FailureText(Find(PacedFailures(), key));
                std::printf("%5.1f%% %-8s ", loss / 10.0, stack);
                if (found == PacedResults().end())
                {
                    std::printf("(no result)%s\n", failed.c_str());
                    continue;
                }
                const Figures f = Median(found->second);
                std::printf("%7.2fms %7.2fms", f.p50, f.p99);
                if (std::string(stack) != "enet" && enet != PacedResults().end())
                {
                    // Compares p50 where the other table compares goodput, because both stacks are
                    // given the same fixed rate here. No targets are applied.
                    std::printf(" %6.2f %6.2f", e.p50 > 0 ? f.p50 / e.p50 : 0, e.p99 > 0 ? f.p99 / e.p99 : 0);
                }
                std::printf("%s\n", failed.c_str());
            }
        }
    }
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kWarn);
    nolva::net::serialization::SerializationManager::GetInstance()->SetEncodingConverter(nullptr);
    // ENet needs this before any of its other calls; the matching enet_deinitialize comes after
    // the last case has run.
    if (enet_initialize() != 0)
    {
        std::fprintf(stderr, "ENet did not initialise\n");
        return 1;
    }
    const auto timed = [](benchmark::internal::Benchmark* b, int repetitions)
    {
        // One iteration is a complete run with a connection of its own, so repetitions and not
        // iterations supply the samples for the medians.
        b->Iterations(1)
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    for (const bool down : {false, true})
    {
        for (const std::size_t size : kSizes)
        {
            for (const int loss : kLossPermille)
            {
                // The order is a contract with the cases, which read the arguments by position:
                // size, loss, direction. Ours finds the settings index appended below in fourth
                // place.
                const std::vector<std::int64_t> args{static_cast<std::int64_t>(size), loss, down ? 1 : 0};
                timed(benchmark::RegisterBenchmark("rudp/enet", Enet)
                          ->Args(args)
                          ->ArgNames({"size", "loss_permille", "down"}),
                      kRepetitions);
                for (std::int64_t settings = 0; settings < static_cast<std::int64_t>(std::size(kOurSettings));
                     ++settings)
                {
                    std::vector<std::int64_t> ours = args;
                    ours.push_back(settings);
                    timed(benchmark::RegisterBenchmark("rudp/ours", Ours)
                              ->Args(ours)
                              ->ArgNames({"size", "loss_permille", "down", "settings"}),
                          kRepetitions);
                }
            }
        }
    }
    // Ten seconds each: once.
    for (const int loss : kPacedLossPermille)
    {
        timed(
            benchmark::RegisterBenchmark("paced/enet", EnetPaced)->Args({loss})->ArgNames({"loss_permille"}),
            1);
        for (std::int64_t settings = 0; settings < static_cast<std::int64_t>(std::size(kOurSettings));
             ++settings)
        {
            // The paced cases have an argument order of their own: loss first, then the settings
            // index.
            timed(benchmark::RegisterBenchmark("paced/ours", OursPaced)
                      ->Args({loss, settings})
                      ->ArgNames({"loss_permille", "settings"}),
                  1);
        }
    }
    // Repetitions of the cases interleaved in random order, so that a change in the shared machine's load
    // falls on both stacks alike; flags given on the command line come later and win.
    std::vector<char*> arguments(argv, argv + argc);
    // A writable array, because benchmark::Initialize takes its arguments as char** and not as
    // const strings.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    // Goes in right after the program's name, ahead of the user's flags; with an empty argv it
    // becomes the first element.
    arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), interleave);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    enet_deinitialize();
    return 0;
}
