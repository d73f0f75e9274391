// The counters of the runs a benchmark program has reported, kept by name, for the ratio table that its
// reporter prints at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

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

private:
    std::map<std::string, Run> m_runs;
};

} // namespace nolva::bench
