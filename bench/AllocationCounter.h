// Heap allocations of a benchmark program, counted by a replaced global operator new (the plain and the
// aligned forms: the engine containers allocate aligned) with the bytes and blocks live, and the rows of its
// ratio table (ours against the baseline, with bytes and allocations per message). Replacement operators may
// be defined once per program: include this from exactly one source.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <new>
#include <string>

namespace nolva::bench
{

inline std::atomic<long long> g_allocations{0};
// Of the blocks operator new handed out and delete has not taken back; bytes as malloc_usable_size says.
inline std::atomic<long long> g_liveBytes{0};
inline std::atomic<long long> g_liveBlocks{0};

inline void* Counted(void* p)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}
inline void Release(void* p) noexcept
{
    if (p == nullptr)
    {
        return;
    }
    g_liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

// "allocs/msg" (allocations per iteration) and "bytes/msg".
inline void SetCounters(benchmark::State& state, long long allocations, std::size_t bytes)
{
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["allocs/msg"] = static_cast<double>(allocations) / iterations;
    state.counters["bytes/msg"] = static_cast<double>(bytes);
}

// The runs a ratio table takes: single runs, or with repetitions the median, which then stands for the case.
inline bool IsTableRun(const benchmark::BenchmarkReporter::Run& run)
{
    using Run = benchmark::BenchmarkReporter::Run;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    return !run.error_occurred && (run.run_type == Run::RT_Iteration || median);
}

struct RatioRow
{
    double ours = 0;
    double baseline = 0;
    double oursAllocs = 0;
    double baselineAllocs = 0;
    double bytes = 0;
    double baselineBytes = 0;
    // Only building and freeing what a decode makes, where a program measures it.
    double floor = 0;
};

// Files a run named "<operation>/<case>/<ours|baseline|floor>" into the row of "<operation>/<case>".
inline void FileRun(std::map<std::string, RatioRow>& rows, const benchmark::BenchmarkReporter::Run& run)
{
    const std::string& name = run.run_name.function_name;
    const auto last = name.rfind('/');
    RatioRow& row = rows[name.substr(0, last)];
    const double time = run.GetAdjustedRealTime();
    const double allocs = run.counters.at("allocs/msg");
    const double bytes = run.counters.at("bytes/msg");
    const std::string variant = name.substr(last + 1);
    if (variant == "ours")
    {
        row.ours = time;
        row.oursAllocs = allocs;
        row.bytes = bytes;
    }
    else if (variant == "floor")
    {
        row.floor = time;
    }
    else
    {
        row.baseline = time;
        row.baselineAllocs = allocs;
        row.baselineBytes = bytes;
    }
}

} // namespace nolva::bench

[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (void* p = std::malloc(size == 0 ? 1 : size))
    {
        return nolva::bench::Counted(p);
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return ::operator new(size); }
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment)
{
    void* p = nullptr;
    const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (posix_memalign(&p, align, size == 0 ? 1 : size) == 0)
    {
        return nolva::bench::Counted(p);
    }
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { nolva::bench::Release(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { nolva::bench::Release(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { nolva::bench::Release(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { nolva::bench::Release(p); }
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept { nolva::bench::Release(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    nolva::bench::Release(p);
}
