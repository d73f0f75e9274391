// The in-game client's per-frame cost and its connect, against the devserver on loopback TCP in this one
// binary. Idle Poll: 1, 10 and 100 room-server connections with one room context each, polled with nothing
// due, beside a baseline that calls the same processors' Process and the same connections' request
// dispatchers' ProcessTimeouts directly (target: within 1.5x, and no allocation beyond the baseline's,
// counted per poll). Connect-to-ready: ConnectRoomServer until the connected callback with the
// application-id login, beside the same connect without a login context (the ratio is reported).
// The client's clock is a manual one that stands still while a case is timed, so nothing falls due.
#include "AllocationCounter.h"
#include "RunCounters.h"
#include "client/ingame/network/NolvaClient.h"
#include "client/ingame/network/RoomContext.h"
#include "client/ingame/network/RoomServerConnection.h"
#include "devserver/DevServer.h"
#include "net/logging/LogManager.h"
#include "net/message/ProcessorFactory.h"
#include "net/util/ManualClock.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nolva::bench
{
namespace
{

using client::ingame::network::NolvaClient;
using client::ingame::network::RoomContext;
using client::ingame::network::RoomServerConnectEventArgs;
using client::ingame::network::RoomServerConnection;
using client::ingame::network::ServerConnectFailedEventArgs;

const std::string kApplicationId = "bench-application-id-51c2";
constexpr int kMaxPasses = 200'000;
constexpr int kRepetitions = 5;
constexpr int kConnectsPerRun = 200;
constexpr std::int64_t kConnectionCounts[] = {1, 10, 100};

// A client that keeps a plain pointer to each room processor it makes (it owns them), so that the baseline
// can call them directly.
class BenchClient : public NolvaClient
{
public:
    BenchClient(net::util::Clock clock, bool login) : NolvaClient(std::move(clock))
    {
        if (login)
        {
            UseApplicationId(kApplicationId);
        }
    }

    std::vector<net::message::MessageChannelProcessor*> m_processors;

protected:
    std::unique_ptr<net::message::MessageChannelProcessor> CreateRoomProcessor(int protocol) override
    {
        auto processor = NolvaClient::CreateRoomProcessor(protocol);
        m_processors.push_back(processor.get());
        return processor;
    }
};

// The devserver's room TCP listener and one client, pumped alternately on this thread.
class Session
{
public:
    Session(net::util::Clock clock, bool login)
        : m_client(std::make_shared<BenchClient>(std::move(clock), login))
    {
    }

    bool Start(net::util::Clock serverClock)
    {
        devserver::DevServerConfig config;
        config.m_applicationIds = {kApplicationId};
        config.m_master.m_enabled = false;
        config.m_roomReliableUdp.m_enabled = false;
        config.m_multiPortEnabled = false;
        config.m_clock = std::move(serverClock);
        m_server = devserver::DevServer::Create(std::move(config));
        return m_server->Start();
    }
    ~Session()
    {
        m_contexts.clear();
        m_connections.clear();
        if (m_server != nullptr)
        {
            m_server->Stop();
        }
    }

    void Pass(const std::function<void()>& beforePoll = {})
    {
        if (beforePoll)
        {
            beforePoll();
        }
        m_client->Poll();
        m_server->Process();
    }
    bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& beforePoll = {})
    {
        for (int i = 0; i < kMaxPasses; ++i)
        {
            if (done())
            {
                return true;
            }
            Pass(beforePoll);
        }
        return done();
    }

    // Connects; the connection is appended to m_connections once ready. False on a failure.
    bool Connect(const std::function<void()>& beforePoll = {})
    {
        const std::size_t before = m_connections.size();
        bool failed = false;
        m_client->ConnectRoomServer(
            "127.0.0.1", m_server->GetRoomTcpPort(), net::message::kProtocolTcp,
            [this](RoomServerConnectEventArgs args)
            { m_connections.push_back(std::move(args.m_connection)); },
            [&failed](ServerConnectFailedEventArgs) { failed = true; });
        return PumpUntil([&] { return failed || m_connections.size() > before; }, beforePoll) && !failed;
    }
    // A room created on each connection; the context is kept.
    bool CreateRooms(const std::function<void()>& beforePoll)
    {
        int failures = 0;
        for (const auto& connection : m_connections)
        {
            connection->CreateRoom(
                {}, {}, false,
                [this](std::shared_ptr<RoomContext> context) { m_contexts.push_back(std::move(context)); },
                [&failures](auto) { ++failures; }, nullptr);
        }
        return PumpUntil([&] { return failures > 0 || m_contexts.size() == m_connections.size(); },
                         beforePoll) &&
               failures == 0;
    }

    std::shared_ptr<BenchClient> m_client;
    std::shared_ptr<devserver::DevServer> m_server;
    std::vector<std::shared_ptr<RoomServerConnection>> m_connections;
    std::vector<std::shared_ptr<RoomContext>> m_contexts;
};

// One idle setup per connection count, shared by the poll case and its baseline.
struct IdleSetup
{
    net::util::ManualClock clock;
    Session session{clock.GetClock(), true};
    bool ready = false;

    explicit IdleSetup(std::int64_t connections)
    {
        const auto tick = [this] { clock.AdvanceMilliseconds(1); };
        if (!session.Start(clock.GetClock()))
        {
            return;
        }
        for (std::int64_t i = 0; i < connections; ++i)
        {
            if (!session.Connect(tick))
            {
                return;
            }
        }
        if (!session.CreateRooms(tick))
        {
            return;
        }
        // The room notifications and anything else in flight, then the clock stands still.
        for (int i = 0; i < 200; ++i)
        {
            session.Pass(tick);
        }
        ready = true;
    }
};

// Released at the end of main, before the logging and class registries go.
std::map<std::int64_t, std::unique_ptr<IdleSetup>>& IdleSetups()
{
    static std::map<std::int64_t, std::unique_ptr<IdleSetup>> setups;
    return setups;
}

IdleSetup& IdleSetupFor(std::int64_t connections)
{
    std::unique_ptr<IdleSetup>& setup = IdleSetups()[connections];
    if (setup == nullptr)
    {
        setup = std::make_unique<IdleSetup>(connections);
    }
    return *setup;
}

void SetPollCounters(benchmark::State& state, long long allocations)
{
    state.counters["allocs/poll"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void IdlePoll(benchmark::State& state, std::int64_t connections)
{
    IdleSetup& setup = IdleSetupFor(connections);
    if (!setup.ready)
    {
        state.SkipWithError("the connections or rooms were not made");
        return;
    }
    NolvaClient& client = *setup.session.m_client;
    const long long before = g_allocations.load();
    for (auto _ : state)
    {
        client.Poll();
    }
    SetPollCounters(state, g_allocations.load() - before);
}

void IdleBaseline(benchmark::State& state, std::int64_t connections)
{
    IdleSetup& setup = IdleSetupFor(connections);
    if (!setup.ready)
    {
        state.SkipWithError("the connections or rooms were not made");
        return;
    }
    const std::vector<net::message::MessageChannelProcessor*>& processors =
        setup.session.m_client->m_processors;
    std::vector<std::shared_ptr<client::core::request::RequestDispatcher>> dispatchers;
    for (const auto& connection : setup.session.m_connections)
    {
        dispatchers.push_back(connection->GetRequestDispatcher());
    }
    const long long before = g_allocations.load();
    for (auto _ : state)
    {
        for (net::message::MessageChannelProcessor* processor : processors)
        {
            processor->Process();
        }
        for (const auto& dispatcher : dispatchers)
        {
            dispatcher->ProcessTimeouts();
        }
    }
    SetPollCounters(state, g_allocations.load() - before);
}

// Each iteration one connect until ready; the connection's release and the server's close are untimed.
void ConnectToReady(benchmark::State& state, bool login)
{
    Session session(net::util::Clock{}, login);
    if (!session.Start(net::util::Clock{}))
    {
        state.SkipWithError("the devserver did not start");
        return;
    }
    for (auto _ : state)
    {
        if (!session.Connect())
        {
            state.SkipWithError("a connect failed");
            return;
        }
        state.PauseTiming();
        session.m_connections.clear();
        const bool closed = session.PumpUntil([&] { return session.m_server->GetConnectionCount() == 0; });
        state.ResumeTiming();
        if (!closed)
        {
            state.SkipWithError("the server kept a released connection");
            return;
        }
    }
}

// Prints the ratio table from the medians of the repetitions.
class RatioReporter : public MedianReporter
{
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        std::printf("\n%-12s %12s %12s %7s %7s %12s %12s\n", "connections", "Poll ns", "baseline ns", "ratio",
                    "target", "Poll alloc", "base alloc");
        for (const std::int64_t count : kConnectionCounts)
        {
            const std::string ours = "IdlePoll/" + std::to_string(count);
            const std::string base = "IdleBaseline/" + std::to_string(count);
            const double oursTime = m_counters.RealTime(ours);
            const double baseTime = m_counters.RealTime(base);
            if (oursTime == 0 || baseTime == 0)
            {
                continue;
            }
            const double ratio = oursTime / baseTime;
            const double oursAllocs = m_counters.Get(ours, "allocs/poll");
            const double baseAllocs = m_counters.Get(base, "allocs/poll");
            std::printf("%-12lld %12.1f %12.1f %7.2f %7.1f %12.3f %12.3f%s\n", static_cast<long long>(count),
                        oursTime, baseTime, ratio, 1.5, oursAllocs, baseAllocs,
                        ratio > 1.5 || oursAllocs > baseAllocs ? "  (missed)" : "");
        }
        const double login = m_counters.RealTime("ConnectToReady/login");
        const double plain = m_counters.RealTime("ConnectToReady/no_context");
        if (login > 0 && plain > 0)
        {
            std::printf("\nconnect to ready: login %.1f us, no context %.1f us, ratio %.2f\n", login, plain,
                        login / plain);
        }
        std::fflush(stdout);
    }
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kWarn);
    for (const std::int64_t count : kConnectionCounts)
    {
        const std::string suffix = "/" + std::to_string(count);
        benchmark::RegisterBenchmark(("IdlePoll" + suffix).c_str(),
                                     [count](benchmark::State& state) { IdlePoll(state, count); })
            ->Repetitions(kRepetitions);
        benchmark::RegisterBenchmark(("IdleBaseline" + suffix).c_str(),
                                     [count](benchmark::State& state) { IdleBaseline(state, count); })
            ->Repetitions(kRepetitions);
    }
    for (const bool login : {true, false})
    {
        benchmark::RegisterBenchmark(login ? "ConnectToReady/login" : "ConnectToReady/no_context",
                                     [login](benchmark::State& state) { ConnectToReady(state, login); })
            ->Iterations(kConnectsPerRun)
            ->Repetitions(kRepetitions)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    IdleSetups().clear();
    benchmark::Shutdown();
    return 0;
}
