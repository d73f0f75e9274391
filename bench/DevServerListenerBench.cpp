// How many datagrams a second the devserver's reliable-UDP listener takes in from 32 senders, beside a plain
// recvfrom loop on a UDP socket with the same 4 MiB receive buffer, in this one binary. Each case floods
// its port for a fixed time from 32 sockets on 4 sender threads (32-byte datagrams that form no packet),
// while the receiver runs on a thread of its own (the devserver in its own Run loop); when the flood ends
// it waits until the socket's queue is empty. Taken in = sent - the socket's drops (read from
// /proc/net/udp), over the time from the first datagram to the empty queue. The devserver case also times
// a good client's handshake started during the flood. Prints the ratio (ours / plain loop).
#include "RunCounters.h"
#include "SilentListener.h"
#include "devserver/DevServer.h"
#include "net/logging/LogManager.h"
#include "net/message/MessageChannel.h"
#include "net/message/MessageChannelListener.h"
#include "net/message/ProcessorFactory.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace nolva::bench
{
namespace
{

using Clock = std::chrono::steady_clock;

constexpr int kSenders = 32;
constexpr int kSenderThreads = 4;
constexpr std::size_t kDatagramBytes = 32;
constexpr auto kFlood = std::chrono::milliseconds(500);
// The client starts its handshake this far into the flood, when the listener's queue is full.
constexpr auto kHandshakeAfter = std::chrono::milliseconds(100);
constexpr auto kGiveUp = std::chrono::seconds(20);
constexpr int kSocketBufferBytes = 4 * 1024 * 1024;
constexpr int kRepetitions = 3;

sockaddr_in Loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// The receive queue (bytes) and the drops of the IPv4 UDP socket bound to the loopback port.
struct SocketCounts
{
    bool found = false;
    std::uint64_t queuedBytes = 0;
    std::uint64_t drops = 0;
};

SocketCounts ReadCounts(std::uint16_t port)
{
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream file("/proc/net/udp");
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line))
    {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues;
        fields >> slot >> address >> remote >> state >> queues;
        if (address != local)
        {
            continue;
        }
        std::string field, last;
        while (fields >> field)
        {
            last = field;
        }
        SocketCounts counts;
        counts.found = true;
        counts.queuedBytes = std::stoull(queues.substr(queues.find(':') + 1), nullptr, 16);
        counts.drops = std::stoull(last);
        return counts;
    }
    return {};
}

struct FloodResult
{
    bool ok = false;
    double perSecond = 0;
    double handshakeMs = -1;
    double droppedShare = 0;
};

// Floods the port from 32 sockets; `during` runs on this thread while the flood goes on.
FloodResult Flood(std::uint16_t port, const std::function<void()>& during)
{
    const SocketCounts before = ReadCounts(port);
    if (!before.found)
    {
        return {};
    }
    std::vector<int> senders;
    for (int i = 0; i < kSenders; ++i)
    {
        senders.push_back(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    }
    const sockaddr_in to = Loopback(port);
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> sent{0};
    const Clock::time_point start = Clock::now();
    // Several threads, so that the senders outrun either receiver and the figure is the receiver's.
    std::vector<std::thread> threads;
    for (int t = 0; t < kSenderThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                std::uint8_t datagram[kDatagramBytes] = {0xff, 0xff, 0xff, 0xff};
                std::uint64_t count = 0;
                while (!stop.load(std::memory_order_relaxed))
                {
                    for (int i = t; i < kSenders; i += kSenderThreads)
                    {
                        count += ::sendto(senders[static_cast<std::size_t>(i)], datagram, sizeof datagram, 0,
                                          reinterpret_cast<const sockaddr*>(&to),
                                          sizeof to) == static_cast<ssize_t>(sizeof datagram);
                    }
                }
                sent += count;
            });
    }
    if (during)
    {
        during();
    }
    std::this_thread::sleep_until(start + kFlood);
    stop = true;
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    SocketCounts after = ReadCounts(port);
    while (after.queuedBytes > 0 && Clock::now() < start + kGiveUp)
    {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        after = ReadCounts(port);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const int fd : senders)
    {
        ::close(fd);
    }
    FloodResult result;
    result.ok = after.queuedBytes == 0;
    const std::uint64_t dropped = after.drops - before.drops;
    const std::uint64_t total = sent.load();
    result.perSecond = static_cast<double>(total > dropped ? total - dropped : 0) / seconds;
    result.droppedShare = total > 0 ? static_cast<double>(dropped) / static_cast<double>(total) : 0;
    return result;
}

void Report(benchmark::State& state, const FloodResult& result)
{
    if (!result.ok)
    {
        state.SkipWithError("the receiver did not empty its queue");
        return;
    }
    state.counters["datagrams_per_second"] = result.perSecond;
    state.counters["dropped_share"] = result.droppedShare;
    if (result.handshakeMs >= 0)
    {
        state.counters["handshake_ms"] = result.handshakeMs;
    }
}

void PlainLoop(benchmark::State& state)
{
    for (auto _ : state)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kSocketBufferBytes, sizeof kSocketBufferBytes);
        sockaddr_in address = Loopback(0);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        std::atomic<bool> stop{false};
        std::thread receiver(
            [&]
            {
                std::uint8_t buffer[1500];
                sockaddr_storage from{};
                while (!stop.load(std::memory_order_relaxed))
                {
                    socklen_t fromLength = sizeof from;
                    if (::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                                   &fromLength) < 0 &&
                        errno == EAGAIN)
                    {
                        pollfd entry{fd, POLLIN, 0};
                        ::poll(&entry, 1, 1);
                    }
                }
            });
        const FloodResult result = Flood(ntohs(address.sin_port), {});
        stop = true;
        receiver.join();
        ::close(fd);
        Report(state, result);
    }
}

void DevServerListener(benchmark::State& state)
{
    for (auto _ : state)
    {
        devserver::DevServerConfig config;
        config.m_master.m_enabled = false;
        config.m_roomTcp.m_enabled = false;
        config.m_multiPortEnabled = false;
        const std::shared_ptr<devserver::DevServer> server = devserver::DevServer::Create(config);
        if (!server->Start())
        {
            state.SkipWithError("the devserver did not start");
            return;
        }
        const std::uint16_t port = server->GetRoomReliableUdpPort();
        std::atomic<bool> stop{false};
        std::thread loop([&] { server->Run(stop); });
        double handshakeMs = -1;
        FloodResult result =
            Flood(port,
                  [&]
                  {
                      std::this_thread::sleep_for(kHandshakeAfter);
                      const auto processor =
                          net::message::MessageChannelProcessorFactory(net::message::kProtocolReliableUdp);
                      net::message::MessageChannelConfig channelConfig;
                      channelConfig.m_host = "127.0.0.1";
                      channelConfig.m_port = port;
                      const Clock::time_point begin = Clock::now();
                      const auto channel =
                          processor->CreateChannel(channelConfig, std::make_shared<SilentListener>());
                      while (!channel->IsConnected() && Clock::now() < begin + kFlood)
                      {
                          processor->Process();
                          std::this_thread::sleep_for(std::chrono::microseconds(100));
                      }
                      if (channel->IsConnected())
                      {
                          handshakeMs =
                              std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
                      }
                      channel->Close();
                      for (int pass = 0; pass < 10; ++pass)
                      {
                          processor->Process();
                      }
                  });
        stop = true;
        loop.join();
        server->Stop();
        for (int pass = 0; pass < 10; ++pass)
        {
            server->Process();
        }
        // A handshake that did not finish within the flood shows as the whole flood.
        result.handshakeMs =
            handshakeMs >= 0 ? handshakeMs : std::chrono::duration<double, std::milli>(kFlood).count();
        Report(state, result);
    }
}

class RatioReporter : public MedianReporter
{
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        const double ours = m_counters.Get("listener/devserver", "datagrams_per_second");
        const double base = m_counters.Get("listener/plain_recvfrom", "datagrams_per_second");
        const double ratio = base > 0 ? ours / base : 0;
        std::printf("\n%-36s %14s %14s %8s %10s\n", "figure (medians)", "ours", "baseline", "ratio",
                    "target");
        std::printf("%-36s %10.0f dg/s %8.0f dg/s %8.2f %10s%s\n", "datagrams taken in from 32 senders", ours,
                    base, ratio, ">= 0.3 x", ratio < 0.3 ? "  (missed)" : "");
        std::printf("%-36s %11.1f ms\n", "good client's handshake in the flood",
                    m_counters.Get("listener/devserver", "handshake_ms"));
        std::fflush(stdout);
    }
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kWarn);
    // The plain loop first, then the devserver; the table shows the median of each case.
    using Case = std::pair<const char*, void (*)(benchmark::State&)>;
    for (const auto& [name, function] :
         {Case{"listener/plain_recvfrom", PlainLoop}, Case{"listener/devserver", DevServerListener}})
    {
        WholeRuns(benchmark::RegisterBenchmark(name, function), kRepetitions);
    }
    RatioReporter reporter;
    return RunRegistered(argc, argv, reporter);
}
