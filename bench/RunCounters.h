// The counters of the runs a benchmark program has reported, kept by name, for the ratio table that its
// reporter prints at the end; and a console reporter that keeps the median of each case's repetitions.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace nolva::bench
{

class RunCounters
{
public:
    using Run = benchmark::BenchmarkReporter::Run;

    void Keep(const std::string& name, const Run& run) { m_runs[name] = run; }

    // 0 when no run of that name, or no such counter, was kept.
    double Get(const std::string& name, const std::string& counter) const
    {
        const auto run = m_runs.find(name);
        if (run == m_runs.end())
        {
            return 0;
        }
        const auto value = run->second.counters.find(counter);
        return value != run->second.counters.end() ? static_cast<double>(value->second) : 0;
    }
    // The run's real time per iteration in its unit; 0 when no run of that name was kept.
    double RealTime(const std::string& name) const
    {
        const auto run = m_runs.find(name);
        return run != m_runs.end() ? run->second.GetAdjustedRealTime() : 0;
    }

private:
    std::map<std::string, Run> m_runs;
};

// Keeps the median run of each case by its function name; a subclass prints its table in Finalize.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            {
                m_counters.Keep(run.run_name.function_name, run);
            }
        }
    }

protected:
    RunCounters m_counters;
};

// A case that times one whole run itself: one iteration per repetition, on the wall clock, in ms.
inline void WholeRuns(benchmark::internal::Benchmark* benchmark, int repetitions)
{
    benchmark->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Runs the registered cases with the reporter, as each benchmark program's main ends.
inline int RunRegistered(int argc, char** argv, benchmark::BenchmarkReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace nolva::bench
