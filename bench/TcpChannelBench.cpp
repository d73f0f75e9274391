// Message channels over loopback TCP against a plain POSIX non-blocking socket pair with the same 4-byte
// length framing, both ends driven from one thread. Latency: one small message out and echoed back
// (p50 and p99 of the round trip). Throughput: a batch of 256 messages one way, for 64 B, 1 KiB and 64 KiB
// bodies, against two baselines: one send call per framed message, and the whole batch framed first and
// sent in as few calls as possible. Our side encodes and decodes each message (object stream) and runs every
// completion through Process; the baselines only move the same bytes with send and recv. Prints a ratio
// table (ours / baseline).
#include "BenchMessages.h"
#include "RunCounters.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/logging/LogManager.h"
#include "net/message/DefaultMessageChannelProcessor.h"
#include "net/message/MessageChannel.h"
#include "net/message/MessageChannelListener.h"
#include "net/message/ServerMessageChannel.h"
#include "net/message/ServerMessageChannelListener.h"
#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/SerializationManager.h"
#include "net/stream/MemoryStream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace nolva::bench
{
namespace
{

using namespace nolva::net;
using Clock = std::chrono::steady_clock;

// Measures round-trip latency and one-way throughput of message channels and of plain sockets,
// with client and server of each pair in the same thread. On the channel side, listeners count
// arriving messages while Pump turns the processor until an expected count is reached; on the
// socket side, the benchmark loop calls Send and Receive on both ends by turns. Each case connects
// its pair before the timed loop and leaves its results in benchmark counters. The reporter keeps
// the runs by full name and sets the two sides against each other at the end.
constexpr int kBatch = 256;
// Body sizes in bytes, without the length prefix. Both main and the ratio table go through this
// list, so the registered names and the lookups stay in step.
constexpr std::size_t kSizes[] = {64, 1024, 65536};

// ---- our side ---------------------------------------------------------------------------------------------

// Counts messages; echoes them when asked.
class CountingListener : public message::MessageChannelListener
{
public:
    explicit CountingListener(bool echo) : m_echo(echo) {}
    void OnConnect(const message::MessageChannelEvent&) override { m_connected = true; }
    void OnMessage(const message::MessageChannelMessageEvent& event) override
    {
        // The count is never reset, so a benchmark waits for the count it saw before sending plus
        // the number of messages it sends.
        ++m_messages;
        if (m_echo)
        {
            // The echo is sent from inside the callback, so the server side needs no loop of its
            // own; pumping the processor is enough.
            event.channel->Send(event.message);
        }
    }
    void OnSend(const message::MessageChannelMessageEvent&) override {}
    void OnClose(const message::MessageChannelEvent&) override {}
    void OnError(const message::MessageChannelErrorEvent&) override {}
    void OnDetach() override {}

    bool m_echo;
    bool m_connected = false;
    long long m_messages = 0;
};

// Gives the same counting listener to every channel it is asked for. As a pair has a single
// client, the count is that of its one connection.
class ServerListener : public message::ServerMessageChannelListener
{
public:
    explicit ServerListener(bool echo) : m_listener(std::make_shared<CountingListener>(echo)) {}
    std::shared_ptr<message::MessageChannelListener> CreateChannelListener() override { return m_listener; }
    void OnListen(const message::ServerMessageChannelEvent&) override {}
    void OnAccept(const message::ServerMessageChannelAcceptEvent& event) override
    {
        // Keeps the accepted channel alive for as long as the pair, and tells the constructor of
        // OurPair that the accept has happened.
        m_channel = event.channel;
    }
    void OnClose(const message::ServerMessageChannelEvent&) override {}
    void OnError(const message::ServerMessageChannelErrorEvent&) override {}
    void OnDetach() override {}

    std::shared_ptr<CountingListener> m_listener;
    std::shared_ptr<message::MessageChannel> m_channel;
};

// A processor with a server and one connected client, both on loopback.
struct OurPair
{
    // Connects the pair in a fixed order: the server has to be listening before its port can be
    // read, and the client needs that port to connect.
    explicit OurPair(bool echo)
        : server(std::make_shared<ServerListener>(echo)), client(std::make_shared<CountingListener>(false))
    {
        message::ServerMessageChannelConfig serverConfig;
        serverConfig.m_host = "127.0.0.1";
        serverConfig.m_channelConfig = std::make_shared<message::MessageChannelConfig>();
        serverChannel = processor.CreateServerChannel(serverConfig, server);
        Pump([&] { return serverChannel->IsConnected(); });
        message::MessageChannelConfig config;
        config.m_port = serverChannel->GetLocalAddress().GetPort();
        channel = processor.CreateChannel(config, client);
        Pump(
            [&] {
                // The client can learn of its connection before the server has handled the accept,
                // so all three signs are awaited; otherwise set-up work could fall into the first
                // timed iteration.
                return client->m_connected && server->m_channel != nullptr && server->m_listener->m_connected;
            });
    }
    ~OurPair()
    {
        channel->Close();
        serverChannel->Close();
        // Closing is followed by a fixed number of turns, so that completions still pending can be
        // handled while the listeners and channels exist.
        for (int i = 0; i < 1000; ++i)
        {
            processor.Process();
        }
    }
    // Turns the processor until the condition holds. It is tested before each turn, so one that
    // already holds costs no turn. The loop spins without sleeping, which keeps wake-up delays out
    // of the latency, and its limit of 100 million turns makes a lost message end in false instead
    // of an endless wait.
    bool Pump(const std::function<bool()>& done)
    {
        for (long long i = 0; i < 100000000LL; ++i)
        {
            if (done())
            {
                return true;
            }
            processor.Process();
        }
        return false;
    }

    // Declared first and so destroyed last, after the channels and listeners that were used with
    // it.
    message::DefaultMessageChannelProcessor processor;
    std::shared_ptr<ServerListener> server;
    std::shared_ptr<CountingListener> client;
    std::shared_ptr<message::ServerMessageChannel> serverChannel;
    std::shared_ptr<message::MessageChannel> channel;
};

// ---- baseline: plain non-blocking sockets with the same framing
// --------------------------------------------

int Listener(std::uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which asks the system for any free port; getsockname reads back the one it
    // chose, so that runs do not collide on a fixed number.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 4);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Turns off Nagle's algorithm, which could hold back a small frame until earlier data is
// acknowledged and so spoil the latency figures. Non-blocking mode is needed because one thread
// drives both ends: a send that blocked on a full buffer would wait for a reader that could never
// run.
void Tune(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// One framed stream end: what is still to be sent, and a receive buffer cut into frames.
struct FramedEnd
{
    int fd = -1;
    std::vector<char> out;
    // Bytes of out before this index have been handed to the socket; those from it on are still to
    // be sent.
    std::size_t outStart = 0;
    std::vector<char> in;
    // Bytes of in before this index have been delivered as frames; a partly received frame may
    // follow.
    std::size_t inStart = 0;

    // Only appends to the buffer; nothing leaves before Send, which lets a caller frame a whole
    // batch first.
    void Queue(const char* body, std::size_t length)
    {
        const auto n = static_cast<std::uint32_t>(length);
        // The length goes out with its highest byte first and does not count the header itself: a
        // body of 1024 bytes gets the header 0, 0, 4, 0.
        const char header[4] = {static_cast<char>(n >> 24), static_cast<char>(n >> 16),
                                static_cast<char>(n >> 8), static_cast<char>(n)};
        out.insert(out.end(), header, header + 4);
        out.insert(out.end(), body, body + length);
    }
    void Send()
    {
        while (outStart < out.size())
        {
            const ssize_t sent = ::send(fd, out.data() + outStart, out.size() - outStart, MSG_NOSIGNAL);
            // Usually the socket buffer is full. What is left stays queued from outStart on, and
            // the next Send goes on from there.
            if (sent <= 0)
            {
                break;
            }
            outStart += static_cast<std::size_t>(sent);
        }
        // The buffer is emptied only once all of it is sent. Moving an index after a partial send
        // avoids shifting the remaining bytes, and clear keeps the capacity for the next batch.
        if (outStart == out.size())
        {
            out.clear();
            outStart = 0;
        }
    }
    // Reads what is there and calls `frame` for every whole frame.
    void Receive(const std::function<void(const char*, std::size_t)>& frame)
    {
        char chunk[65536];
        for (;;)
        {
            const ssize_t received = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            // Nothing to read, a closed peer and an error all end the reading here; the bytes
            // gathered so far are still cut into frames.
            if (received <= 0)
            {
                break;
            }
            in.insert(in.end(), chunk, chunk + received);
        }
        while (in.size() - inStart >= 4)
        {
            // Read as unsigned, since a plain char of 0x80 or more could turn negative and spoil
            // the length.
            const auto* b = reinterpret_cast<const unsigned char*>(in.data() + inStart);
            const std::size_t length = (std::size_t{b[0]} << 24) | (std::size_t{b[1]} << 16) |
                                       (std::size_t{b[2]} << 8) | std::size_t{b[3]};
            // The frame is not complete, so it waits for a later call. With 64-byte bodies a frame
            // takes 68 bytes: of 150 buffered bytes two frames are delivered, inStart ends at 136
            // and the last 14 bytes stay.
            if (in.size() - inStart < length + 4)
            {
                break;
            }
            // The pointer leads into the receive buffer and holds only during the call, so a
            // callback that needs the bytes later must copy them, as Queue does.
            frame(in.data() + inStart + 4, length);
            inStart += length + 4;
        }
        if (inStart == in.size())
        {
            in.clear();
            inStart = 0;
        }
    }
};

struct BaselinePair
{
    BaselinePair()
    {
        std::uint16_t port = 0;
        const int listener = Listener(port);
        // This socket is still blocking, yet connect returns before accept is called, because the
        // system completes the handshake for a listening socket's backlog. That is what lets one
        // thread set up both ends.
        client.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        ::connect(client.fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        server.fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(listener);
        // Done only after connect and accept, which rely on blocking mode to return with a
        // finished connection.
        Tune(client.fd);
        Tune(server.fd);
    }
    ~BaselinePair()
    {
        ::close(client.fd);
        ::close(server.fd);
    }
    FramedEnd client;
    FramedEnd server;
};

// ---- benchmarks -------------------------------------------------------------------------------------------

void Percentiles(benchmark::State& state, std::vector<double>& samples)
{
    // Without samples, as when the first round trip fails, there is no element to index and no
    // counter is set.
    if (samples.empty())
    {
        return;
    }
    std::sort(samples.begin(), samples.end());
    // Picks a sample by its rank without interpolation: of 1000 sorted samples, p50 is the one at
    // index 500 and p99 the one at index 990. The caller's vector is left sorted.
    state.counters["p50_us"] = samples[samples.size() / 2];
    state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
}

std::shared_ptr<object::Object> SmallMessage() { return std::make_shared<object::Int32Number>(123456); }

void LatencyOurs(benchmark::State& state)
{
    OurPair pair(true);
    const auto message = SmallMessage();
    std::vector<double> samples;
    // Room for about a million samples up front, so that the vector does not reallocate between
    // round trips until that many are taken.
    samples.reserve(1 << 20);
    for (auto _ : state)
    {
        const long long expected = pair.client->m_messages + 1;
        const auto start = Clock::now();
        pair.channel->Send(message);
        if (!pair.Pump([&] { return pair.client->m_messages == expected; }))
        {
            state.SkipWithError("no echo");
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
        // Each round trip is timed on its own, because the library's own time is a mean over the
        // iterations and gives no percentiles.
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    Percentiles(state, samples);
}

void LatencyBaseline(benchmark::State& state)
{
    BaselinePair pair;
    // As long as the body our side sends for the small message.
    const std::vector<char> body(EncodedSize(SmallMessage()), 0x11);
    std::vector<double> samples;
    samples.reserve(1 << 20);
    for (auto _ : state)
    {
        bool echoed = false;
        const auto start = Clock::now();
        pair.client.Queue(body.data(), body.size());
        pair.client.Send();
        // Both ends are non-blocking, so a turn may find nothing to read; the turns go on until
        // the client has the whole echo.
        while (!echoed)
        {
            pair.server.Receive([&](const char* data, std::size_t length)
                                { pair.server.Queue(data, length); });
            pair.server.Send();
            pair.client.Receive([&](const char*, std::size_t) { echoed = true; });
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    Percentiles(state, samples);
}

void ThroughputOurs(benchmark::State& state)
{
    const auto bodySize = static_cast<std::size_t>(state.range(0));
    OurPair pair(false);
    // Built once and sent for every message, so that making the object is not part of the time.
    const auto message = MessageWithBody(bodySize);
    for (auto _ : state)
    {
        const long long expected = pair.server->m_listener->m_messages + kBatch;
        for (int i = 0; i < kBatch; ++i)
        {
            pair.channel->Send(message);
        }
        // All 256 messages have been handed to the channel by now; the iteration ends when the
        // server's listener has counted the last of them.
        if (!pair.Pump([&] { return pair.server->m_listener->m_messages == expected; }))
        {
            state.SkipWithError("messages lost");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    // The 4-byte length prefix is counted on both sides alike: with 64-byte bodies an iteration is
    // 256 * 68 = 17408 bytes.
    state.SetBytesProcessed(state.iterations() * kBatch * static_cast<long long>(bodySize + 4));
}

// range(1) 0: each frame is sent as it is made (one send call per message, as our Send does);
// 1: the whole batch is framed first and sent in as few calls as the socket allows.
void ThroughputBaseline(benchmark::State& state)
{
    const auto bodySize = static_cast<std::size_t>(state.range(0));
    const bool batched = state.range(1) != 0;
    BaselinePair pair;
    const std::vector<char> body(bodySize, 0x5A);
    for (auto _ : state)
    {
        int received = 0;
        for (int i = 0; i < kBatch; ++i)
        {
            pair.client.Queue(body.data(), body.size());
            if (!batched)
            {
                pair.client.Send();
            }
        }
        // Sending and receiving take turns because a batch can be larger than the socket buffers:
        // 256 bodies of 64 KiB come to over 16 MB with their headers. Send also carries on what
        // the per-message sends above could not place.
        while (received < kBatch)
        {
            pair.client.Send();
            pair.server.Receive([&](const char*, std::size_t) { ++received; });
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetBytesProcessed(state.iterations() * kBatch * static_cast<long long>(bodySize + 4));
}

// ---- ratio table ------------------------------------------------------------------------------------------

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            // Only plain runs are kept; the aggregates of repeated runs are passed over.
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
            {
                continue;
            }
            // The full name includes the arguments, such as throughput/baseline/1024/1, so that
            // each size and variant has its own entry.
            m_counters.Keep(run.benchmark_name(), run);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %14s %14s %8s %16s\n", "figure", "ours", "baseline", "ratio", "target");
        for (const char* percentile : {"p50_us", "p99_us"})
        {
            const double ours = m_counters.Get("latency/ours", percentile);
            const double base = m_counters.Get("latency/baseline", percentile);
            // Get gives 0 for a case that was not run, and the ratio is then set to 0 instead of
            // dividing by zero. For latency a lower ratio is better.
            const double ratio = base > 0 ? ours / base : 0;
            std::printf("%-28s %12.2fus %12.2fus %8.2f %16s%s\n",
                        (std::string("round trip ") + percentile).c_str(), ours, base, ratio, "<= 1.5 x",
                        ratio > 1.5 ? "  (missed)" : "");
        }
        for (const char* variant : {"per-message", "batched"})
        {
            for (std::size_t size : kSizes)
            {
                // The flag is the second argument of the baseline case. Our side has no such
                // variant, so the same figure of ours is set against both baselines.
                const std::string batchedFlag = std::string(variant) == "batched" ? "1" : "0";
                const double ours =
                    m_counters.Get("throughput/ours/" + std::to_string(size), "items_per_second");
                const double base = m_counters.Get(
                    "throughput/baseline/" + std::to_string(size) + "/" + batchedFlag, "items_per_second");
                // A ratio of messages per second, so here higher is better and the target is a
                // lower bound.
                const double ratio = base > 0 ? ours / base : 0;
                // Megabytes per message with its prefix: at 1024 B and 100000 messages per second
                // the row shows 102.8 MB/s.
                const double megabytes = static_cast<double>(size + 4) / 1e6;
                const std::string figure = std::to_string(size) + " B, " + variant;
                std::printf("%-28s %10.0f msg/s %8.0f msg/s %8.2f %16s%s\n", figure.c_str(), ours, base,
                            ratio, ">= 0.6 x", ratio < 0.6 ? "  (missed)" : "");
                std::printf("%-28s %11.1f MB/s %9.1f MB/s\n", "", ours * megabytes, base * megabytes);
            }
        }
        std::fflush(stdout);
    }

private:
    RunCounters m_counters;
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kWarn);
    // The engine plugin runs without a converter; strings are not part of these messages anyway.
    nolva::net::serialization::SerializationManager::GetInstance()->SetEncodingConverter(nullptr);
    // The unit affects only the times on the console; the ratio table reads counters, which do not
    // depend on it.
    benchmark::RegisterBenchmark("latency/ours", LatencyOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("latency/baseline", LatencyBaseline)->Unit(benchmark::kMicrosecond);
    for (std::size_t size : kSizes)
    {
        const auto arg = static_cast<std::int64_t>(size);
        benchmark::RegisterBenchmark("throughput/ours", ThroughputOurs)
            ->Arg(arg)
            ->Unit(benchmark::kMillisecond);
        // The second argument picks the variant: 0 sends each frame as it is made, 1 frames the
        // batch first.
        benchmark::RegisterBenchmark("throughput/baseline", ThroughputBaseline)
            ->Args({arg, 0})
            ->Args({arg, 1})
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
