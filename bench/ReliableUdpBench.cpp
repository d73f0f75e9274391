// Reliable in-order delivery under loss: the kit's reliable UDP (message channels, protocol 1) beside ENet
// (one reliable channel, default settings), both through the same seeded LossyUdpRelay on loopback and
// pumped from this one thread. Each case sends 10 000 messages of one size, client to server (up) or server
// to client (down), at one loss rate (both directions), one new message per pass of the loop, and measures
// goodput (messages per second of wall clock until the last one is delivered in order) and the delivery
// latency (send time, stamped in the payload, to in-order delivery: p50 and p99). Every message must arrive
// once and in order, or the case fails. Prints a ratio table (ours / ENet) of the medians.
#include "BenchMessages.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/logging/LogManager.h"
#include "net/message/MessageChannel.h"
#include "net/message/MessageChannelListener.h"
#include "net/message/ProcessorFactory.h"
#include "net/message/ServerMessageChannel.h"
#include "net/message/ServerMessageChannelListener.h"
#include "net/object/MetaClassT.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/SerializationManager.h"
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

constexpr std::size_t kMessages = 10000;
constexpr std::size_t kSizes[] = {100, 1024};
constexpr int kLossPermille[] = {0, 10, 50, 200};
// Both stacks are offered the same load: this many new messages per pass of the loop.
constexpr std::size_t kSendPerPass = 1;
// Applied in both directions after the handshake; the delay (uniform 0..max) also reorders.
constexpr double kDuplicate = 0.01;
constexpr std::int64_t kMaxDelayMs = 2;
constexpr double kGiveUpSeconds = 120;
// Each case runs this often (interleaved with the others); the table shows the medians.
constexpr int kRepetitions = 3;
// After the last delivery the loop keeps running this long, so that a late duplicate would show.
constexpr std::int64_t kDrainMs = 100;
// Index (4 bytes) and send time (8 bytes) at the front of every payload.
constexpr std::size_t kStampBytes = 12;

std::int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t NowMs() { return NowNs() / 1'000'000; }

std::uint32_t SeedOf(std::size_t size, int lossPermille, bool down)
{
    return 0x5eed0000u + static_cast<std::uint32_t>(size) * 1000u + static_cast<std::uint32_t>(lossPermille) +
           (down ? 0x100000u : 0u);
}

const char* DirectionName(bool down) { return down ? "down" : "up"; }

LossyUdpRelay::Faults FaultsOf(int lossPermille)
{
    LossyUdpRelay::Faults faults;
    faults.loss = lossPermille / 1000.0;
    faults.duplicate = kDuplicate;
    faults.maxDelayMs = kMaxDelayMs;
    return faults;
}

void Stamp(unsigned char* payload, std::uint32_t index, std::int64_t sentNs)
{
    std::memcpy(payload, &index, sizeof index);
    std::memcpy(payload + sizeof index, &sentNs, sizeof sentNs);
}

// The kernel's count of UDP datagrams dropped for want of receive-buffer room (the whole network
// namespace): drops the relay's seeded faults did not decide.
long long UdpReceiveBufferErrors()
{
    std::ifstream snmp("/proc/net/snmp");
    std::string line;
    std::vector<std::string> names;
    while (std::getline(snmp, line))
    {
        if (line.rfind("Udp: ", 0) != 0)
        {
            continue;
        }
        std::istringstream fields(line.substr(5));
        std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
        if (names.empty())
        {
            names = values;
            continue;
        }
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

// Checks order and uniqueness of what one receiver gets and collects the latencies.
class Tracker
{
public:
    explicit Tracker(std::size_t payloadSize) : m_payloadSize(payloadSize)
    {
        m_latenciesMs.reserve(kMessages);
    }

    void OnPayload(const unsigned char* data, std::size_t length)
    {
        const std::int64_t now = NowNs();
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
    void Fail(const std::string& what)
    {
        if (m_error.empty())
        {
            m_error = what;
        }
    }

    std::size_t Delivered() const { return m_next; }
    std::int64_t LastDeliveryNs() const { return m_lastDeliveryNs; }
    const std::string& Error() const { return m_error; }
    std::vector<double>& Latencies() { return m_latenciesMs; }

private:
    std::size_t m_payloadSize;
    std::size_t m_next = 0;
    std::int64_t m_lastDeliveryNs = 0;
    std::vector<double> m_latenciesMs;
    std::string m_error;
};

struct Figures
{
    double goodput = 0;
    double p50 = 0;
    double p99 = 0;
};

// (stack, down, size, loss) -> figures of every run, for the ratio table.
using ResultKey = std::tuple<std::string, bool, std::size_t, int>;
std::map<ResultKey, std::vector<Figures>>& Results()
{
    static std::map<ResultKey, std::vector<Figures>> results;
    return results;
}
// (stack, down, size, loss) -> why runs failed, for the ratio table.
std::map<ResultKey, std::vector<std::string>>& Failures()
{
    static std::map<ResultKey, std::vector<std::string>> failures;
    return failures;
}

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
    const ResultKey key{stack, down, size, loss};
    state.SetLabel("seed " + std::to_string(seed));
    relay.SetFaults(FaultsOf(loss));
    relay.SetLogging(false);
    const LossyUdpRelay::Counters before = relay.GetCounters();
    const long long kernelDropsBefore = UdpReceiveBufferErrors();
    const std::int64_t start = NowNs();
    const std::int64_t giveUp = start + static_cast<std::int64_t>(kGiveUpSeconds * 1e9);
    std::uint32_t next = 0;
    long long passes = 0;
    while (tracker.Delivered() < kMessages && tracker.Error().empty())
    {
        for (std::size_t i = 0; i < kSendPerPass && next < kMessages; ++i, ++next)
        {
            if (!send(next, NowNs()))
            {
                tracker.Fail("send " + std::to_string(next) + " refused");
                break;
            }
        }
        relay.Pump(NowMs());
        pump();
        ++passes;
        if ((passes & 1023) == 0 && NowNs() > giveUp)
        {
            tracker.Fail("gave up after " + std::to_string(kGiveUpSeconds) + " s with " +
                         std::to_string(tracker.Delivered()) + " delivered");
        }
    }
    const std::int64_t end = tracker.LastDeliveryNs();
    // Late copies must not be delivered a second time.
    const std::int64_t drainUntil = NowMs() + kDrainMs;
    while (tracker.Error().empty() && NowMs() < drainUntil)
    {
        relay.Pump(NowMs());
        pump();
    }
    if (tracker.Error().empty() && tracker.Delivered() != kMessages)
    {
        tracker.Fail(std::to_string(tracker.Delivered()) + " delivered of " + std::to_string(kMessages));
    }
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
    state.SetIterationTime(seconds);
    state.counters["goodput"] = figures.goodput;
    state.counters["p50_ms"] = figures.p50;
    state.counters["p99_ms"] = figures.p99;
    const LossyUdpRelay::Counters& after = relay.GetCounters();
    state.counters["datagrams"] = static_cast<double>(after.received - before.received);
    state.counters["us_per_pass"] = static_cast<double>(end - start) / 1e3 / static_cast<double>(passes);
    state.counters["relay_drops"] = static_cast<double>(after.dropped - before.dropped);
    state.counters["kernel_drops"] = static_cast<double>(UdpReceiveBufferErrors() - kernelDropsBefore);
    Results()[key].push_back(figures);
}

// ---- ours -------------------------------------------------------------------------------------------------

class ReceivingListener : public message::MessageChannelListener
{
public:
    // Both ends report an end of the connection to the tracker; only the receiving one its messages.
    ReceivingListener(Tracker* tracker, bool receives) : m_tracker(tracker), m_receives(receives) {}
    void OnConnect(const message::MessageChannelEvent&) override { m_connected = true; }
    void OnMessage(const message::MessageChannelMessageEvent& event) override
    {
        if (!m_receives)
        {
            return;
        }
        const auto* bytes = dynamic_cast<const object::ByteArrayObject*>(event.message.get());
        if (bytes == nullptr)
        {
            m_tracker->Fail("a message of another class");
            return;
        }
        m_tracker->OnPayload(bytes->m_value.data(), bytes->m_value.size());
    }
    void OnSend(const message::MessageChannelMessageEvent&) override {}
    void OnClose(const message::MessageChannelEvent&) override { m_tracker->Fail("the connection closed"); }
    void OnError(const message::MessageChannelErrorEvent& event) override
    {
        m_tracker->Fail("channel error " + std::to_string(event.code));
    }
    void OnDetach() override {}

    Tracker* m_tracker;
    bool m_receives;
    bool m_connected = false;
};

class ServerListener : public message::ServerMessageChannelListener
{
public:
    ServerListener(Tracker* tracker, bool receives)
        : m_listener(std::make_shared<ReceivingListener>(tracker, receives))
    {
    }
    std::shared_ptr<message::MessageChannelListener> CreateChannelListener() override { return m_listener; }
    void OnListen(const message::ServerMessageChannelEvent&) override {}
    void OnAccept(const message::ServerMessageChannelAcceptEvent& event) override
    {
        m_channel = event.channel;
    }
    void OnClose(const message::ServerMessageChannelEvent&) override {}
    void OnError(const message::ServerMessageChannelErrorEvent&) override {}
    void OnDetach() override {}

    std::shared_ptr<ReceivingListener> m_listener;
    std::shared_ptr<message::MessageChannel> m_channel;
};

void Ours(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const int loss = static_cast<int>(state.range(1));
    const bool down = state.range(2) != 0;
    const std::shared_ptr<object::ByteArrayObject> message = MessageWithBody(size);
    for (auto _ : state)
    {
        Tracker tracker(message->m_value.size());
        std::unique_ptr<message::MessageChannelProcessor> processor =
            message::MessageChannelProcessorFactory(message::kProtocolReliableUdp);
        auto server = std::make_shared<ServerListener>(&tracker, !down);
        auto client = std::make_shared<ReceivingListener>(&tracker, down);
        message::ServerMessageChannelConfig serverConfig;
        serverConfig.m_host = "127.0.0.1";
        serverConfig.m_channelConfig = std::make_shared<message::MessageChannelConfig>();
        const auto serverChannel = processor->CreateServerChannel(serverConfig, server);
        const std::int64_t setupDeadline = NowMs() + 5000;
        while (!serverChannel->IsConnected() && NowMs() < setupDeadline)
        {
            processor->Process();
        }
        LossyUdpRelay relay(serverChannel->GetLocalAddress().GetPort(), {}, SeedOf(size, loss, down));
        message::MessageChannelConfig config;
        config.m_host = "127.0.0.1";
        config.m_port = relay.GetPort();
        const auto channel = processor->CreateChannel(config, client);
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
            state, "ours", relay, tracker,
            [&](std::uint32_t index, std::int64_t nowNs)
            {
                Stamp(message->m_value.data(), index, nowNs);
                return sender->Send(message);
            },
            [&] { processor->Process(); });
        channel->Close();
        serverChannel->Close();
        for (int i = 0; i < 100; ++i)
        {
            relay.Pump(NowMs());
            processor->Process();
        }
    }
}

// ---- ENet -------------------------------------------------------------------------------------------------

struct EnetEnd
{
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
};

// Runs the host's service with a zero time-out until it has no more events. A disconnect fails the
// tracker; payloads go to it when the end receives.
void Service(EnetEnd& end, Tracker& tracker, bool receives)
{
    ENetEvent event;
    while (enet_host_service(end.host, &event, 0) > 0)
    {
        switch (event.type)
        {
        case ENET_EVENT_TYPE_CONNECT:
            end.peer = event.peer;
            end.connected = true;
            break;
        case ENET_EVENT_TYPE_RECEIVE:
            if (receives)
            {
                tracker.OnPayload(event.packet->data, event.packet->dataLength);
            }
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
        address.port = 0;
        server.host = enet_host_create(&address, 1, 1, 0, 0);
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
                ENetPacket* packet =
                    enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE);
                return packet != nullptr && enet_peer_send(down ? server.peer : client.peer, 0, packet) == 0;
            },
            [&]
            {
                Service(client, tracker, down);
                Service(server, tracker, !down);
            });
        enet_peer_disconnect_now(client.peer, 0);
        enet_host_destroy(client.host);
        enet_host_destroy(server.host);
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
        ConsoleReporter::Finalize();
        std::printf(
            "\nreliable UDP beside ENet: %zu messages per case, up = client to server, down = server to "
            "client; loss both ways, duplicate %.0f%%, delay 0..%lld ms; medians of the runs\n",
            kMessages, kDuplicate * 100, static_cast<long long>(kMaxDelayMs));
        std::printf("%-4s %5s %6s %9s %11s %11s %6s %9s %9s %9s %9s %6s\n", "dir", "size", "loss", "seed",
                    "ours msg/s", "ENet msg/s", "ratio", "ours p50", "ours p99", "ENet p50", "ENet p99",
                    "p99 x");
        for (const bool down : {false, true})
        {
            for (const std::size_t size : kSizes)
            {
                for (const int loss : kLossPermille)
                {
                    PrintRow(down, size, loss);
                }
            }
        }
        std::printf("targets: goodput ratio (ours / ENet) >= 1.00, p99 ratio <= 1.50\n");
        std::fflush(stdout);
    }

private:
    static void PrintRow(bool down, std::size_t size, int loss)
    {
        std::printf("%-4s %5zu %5.1f%% %9x ", DirectionName(down), size, loss / 10.0,
                    SeedOf(size, loss, down));
        const auto ours = Results().find({"ours", down, size, loss});
        const auto enet = Results().find({"enet", down, size, loss});
        std::string failed;
        for (const char* stack : {"ours", "enet"})
        {
            const auto failure = Failures().find({stack, down, size, loss});
            if (failure != Failures().end())
            {
                failed += std::string("  ") + (stack == std::string("ours") ? "ours" : "ENet") + " failed " +
                          std::to_string(failure->second.size()) + "x: " + failure->second.front();
            }
        }
        if (ours == Results().end() || enet == Results().end())
        {
            std::printf("(no ratio)%s\n", failed.c_str());
            return;
        }
        const Figures o = Median(ours->second);
        const Figures e = Median(enet->second);
        const double goodputRatio = e.goodput > 0 ? o.goodput / e.goodput : 0;
        const double p99Ratio = e.p99 > 0 ? o.p99 / e.p99 : 0;
        std::printf("%11.0f %11.0f %6.2f %7.1fms %7.1fms %7.1fms %7.1fms %6.2f%s%s%s\n", o.goodput, e.goodput,
                    goodputRatio, o.p50, o.p99, e.p50, e.p99, p99Ratio,
                    goodputRatio < 1.0 ? "  goodput<1" : "", p99Ratio > 1.5 ? "  p99>1.5x" : "",
                    failed.c_str());
    }
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kWarn);
    nolva::net::serialization::SerializationManager::GetInstance()->SetEncodingConverter(nullptr);
    if (enet_initialize() != 0)
    {
        std::fprintf(stderr, "ENet did not initialise\n");
        return 1;
    }
    for (const bool down : {false, true})
    {
        for (const std::size_t size : kSizes)
        {
            for (const int loss : kLossPermille)
            {
                const std::vector<std::int64_t> args{static_cast<std::int64_t>(size), loss, down ? 1 : 0};
                for (const auto& [name, function] :
                     {std::pair<const char*, void (*)(benchmark::State&)>{"rudp/ours", Ours},
                      std::pair<const char*, void (*)(benchmark::State&)>{"rudp/enet", Enet}})
                {
                    benchmark::RegisterBenchmark(name, function)
                        ->Args(args)
                        ->ArgNames({"size", "loss_permille", "down"})
                        ->Iterations(1)
                        ->Repetitions(kRepetitions)
                        ->ReportAggregatesOnly(true)
                        ->UseManualTime()
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
    // Repetitions of the cases interleaved in random order, so that a change in the shared machine's load
    // falls on both stacks alike; flags given on the command line come later and win.
    std::vector<char*> arguments(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), interleave);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    enet_deinitialize();
    return 0;
}
