// Request dispatch cost as pending requests grow: one round trip (send, answer, callback) through the
// request dispatcher over an in-memory channel with 1, 256 and 10 000 requests pending, and the sweep of
// ProcessTimeouts over 100 and 10 000 expired deadlines. There is no external baseline: the figure is the
// cost per request at each size against the smallest size, which should stay within 2x (constant time per
// request, up to the logarithm of the id table and of the deadline heap).
#include "BenchChannel.h"
#include "client/core/message/DefaultRequestMessage.h"
#include "client/core/message/DefaultResponseMessage.h"
#include "client/core/request/RequestDispatcher.h"
#include "net/logging/LogManager.h"
#include "net/message/MessageChannel.h"
#include "net/object/MetaClassT.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nolva::bench
{
namespace
{

using namespace nolva::client::core;
using net::message::MessageChannel;

class BenchRequest final : public message::DefaultRequestMessage
{
    NOLVA_OBJECT(BenchRequest)
};

void BenchRequest::Describe(net::object::ClassDescription<BenchRequest>& description)
{
    description.DisplayName("BenchRequest")
        .Base<message::DefaultRequestMessage>()
        .WireName("bench.client.BenchRequest");
}

// Keeps the last message sent; nothing else.
class InMemoryChannel final : public BenchChannel
{
public:
    using BenchChannel::Send;
    bool Send(const std::shared_ptr<net::object::Object>& message, bool) override
    {
        m_last = message;
        return true;
    }

private:
    std::shared_ptr<net::object::Object> m_last;
};

void RoundTripBench(benchmark::State& state)
{
    const auto pending = static_cast<int>(state.range(0));
    auto dispatcher = std::make_shared<request::RequestDispatcher>();
    const std::shared_ptr<MessageChannel> channel = std::make_shared<InMemoryChannel>();
    std::int64_t answered = 0;
    const request::ResponseCallback onSuccess = [&answered](request::ResponseResult) { ++answered; };
    // The others wait for answers that never come during the run.
    for (int i = 1; i < pending; ++i)
    {
        dispatcher->Send(channel, true, std::make_shared<BenchRequest>(), onSuccess, nullptr, nullptr);
    }
    const auto request = std::make_shared<BenchRequest>();
    const auto response = std::make_shared<message::DefaultResponseMessage>();
    for (auto _ : state)
    {
        response->m_requestId = dispatcher->Send(channel, true, request, onSuccess, nullptr, nullptr);
        dispatcher->OnMessage(channel, response);
    }
    if (answered != static_cast<std::int64_t>(state.iterations()))
    {
        state.SkipWithError("an answer was not paired");
    }
    state.counters["items"] = 1;
}

void ProcessTimeoutsBench(benchmark::State& state)
{
    const auto deadlines = static_cast<int>(state.range(0));
    const std::shared_ptr<MessageChannel> channel = std::make_shared<InMemoryChannel>();
    std::int64_t now = 1'000'000'000;
    std::int64_t failed = 0;
    const request::FailureCallback onFailure = [&failed](request::FailureResult) { ++failed; };
    const auto timeout = request::MakeTimeout(1);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto dispatcher =
            std::make_shared<request::RequestDispatcher>(net::util::Clock{[&now] { return now; }, {}});
        for (int i = 0; i < deadlines; ++i)
        {
            // A new deadline every ten requests, so that the heap is not one tie.
            now += i % 10 == 0 ? 1 : 0;
            dispatcher->Send(channel, true, std::make_shared<BenchRequest>(), nullptr, onFailure, timeout);
        }
        now += 2'000'000;
        state.ResumeTiming();
        dispatcher->ProcessTimeouts();
        state.PauseTiming();
        dispatcher.reset();
        state.ResumeTiming();
    }
    if (failed != static_cast<std::int64_t>(state.iterations()) * deadlines)
    {
        state.SkipWithError("a deadline did not expire");
    }
    state.counters["items"] = deadlines;
}

// ---- the ratio table --------------------------------------------------------------------------------------

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
            {
                continue;
            }
            // Names are "<operation>/<size>".
            const std::string name = run.benchmark_name();
            const auto slash = name.find('/');
            const int size = std::stoi(name.substr(slash + 1));
            // With repetitions, the fastest run: the others measured the shared machine's load as well.
            const double perItem = run.GetAdjustedRealTime() / run.counters.at("items");
            double& cell = m_rows[name.substr(0, slash)][size];
            cell = cell == 0 ? perItem : std::min(cell, perItem);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-22s %8s %14s %14s %8s %7s\n", "operation", "size", "ns per item", "ns smallest",
                    "ratio", "target");
        for (const auto& [operation, sizes] : m_rows)
        {
            const double smallest = sizes.begin()->second;
            for (const auto& [size, perItem] : sizes)
            {
                const double ratio = smallest > 0 ? perItem / smallest : 0;
                std::printf("%-22s %8d %14.1f %14.1f %8.2f %7.1f%s\n", operation.c_str(), size, perItem,
                            smallest, ratio, 2.0, ratio > 2.0 ? "  (over target)" : "");
            }
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::map<int, double>> m_rows;
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kWarn);
    nolva::net::object::MetaClassT<BenchRequest>::GetInstance();
    benchmark::RegisterBenchmark("RoundTrip", RoundTripBench)->Arg(1)->Arg(256)->Arg(10000);
    benchmark::RegisterBenchmark("ProcessTimeouts", ProcessTimeoutsBench)->Arg(100)->Arg(10000);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
