// The library's relay-argument conversions of 1000-element containers against making the same wrapper from
// the container directly (the baseline: one copy into a new object), timed in alternating batches, and the
// conversion of a 100-entry property map into a request's map, reported beside a plain copy of the same map.
// Prints the medians of the repetitions and the ratios (ours / baseline); the conversions' target is 1.2.
#include "NolvaBlueprintFunctionLibrary.h"
#include "NolvaSDKTables.h"
#include "Records/NolvaPropertyMap.h"
#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/EngineValueClasses.h"
#include "net/object/NumberImpl.h"

#include "RunCounters.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nolva::bench
{
namespace
{

using namespace nolva::net::object;
using L = UNolvaBlueprintFunctionLibrary;
template <class X, int Id>
using W = ComparableWrapperObjectImpl<X, Id>;

constexpr int kElements = 1000;
constexpr int kRepetitions = 9;
constexpr double kTarget = 1.2;

FString NameAt(int I) { return FString(("player-" + std::to_string(I) + "-of-the-room").c_str()); }

template <class X>
X Filled();
template <>
TArray<int32> Filled()
{
    TArray<int32> Values;
    for (int I = 0; I < kElements; ++I)
        Values.Add(I * 7919);
    return Values;
}
template <>
TArray<FVector> Filled()
{
    TArray<FVector> Values;
    for (int I = 0; I < kElements; ++I)
        Values.Add(FVector(I, -I * 0.5, I * 0.25));
    return Values;
}
template <>
TArray<FString> Filled()
{
    TArray<FString> Values;
    for (int I = 0; I < kElements; ++I)
        Values.Add(NameAt(I));
    return Values;
}
template <>
TMap<int32, FVector> Filled()
{
    TMap<int32, FVector> Values;
    for (int I = 0; I < kElements; ++I)
        Values.Add(I, FVector(I, I, I));
    return Values;
}
template <>
TMap<FString, int32> Filled()
{
    TMap<FString, int32> Values;
    for (int I = 0; I < kElements; ++I)
        Values.Add(NameAt(I), I);
    return Values;
}

// Ours is the library function with an lvalue container, as a Blueprint graph calls it; the baseline makes
// the same wrapper from the container. The two run in alternating batches inside one case, so that the load
// of a shared machine falls on both alike; the ratio of their summed times is the case's counter.
constexpr int kBatch = 16;
using Clock = std::chrono::steady_clock;

template <class F>
double Timed(F&& Run)
{
    const auto Start = Clock::now();
    for (int I = 0; I < kBatch; ++I)
        Run();
    return std::chrono::duration<double, std::nano>(Clock::now() - Start).count();
}

template <class X, int Id>
void ConvBench(benchmark::State& State, FNolvaRelayArg (*Convert)(X))
{
    const X Container = Filled<X>();
    const auto Ours = [&]
    {
        FNolvaRelayArg Arg = Convert(Container);
        benchmark::DoNotOptimize(Arg.Value.get());
    };
    const auto Baseline = [&]
    {
        std::shared_ptr<Object> Value = std::make_shared<W<X, Id>>(Container);
        benchmark::DoNotOptimize(Value.get());
    };
    double OursTime = 0;
    double BaselineTime = 0;
    bool OursFirst = true;
    for (auto _ : State)
    {
        if (OursFirst)
        {
            OursTime += Timed(Ours);
            BaselineTime += Timed(Baseline);
        }
        else
        {
            BaselineTime += Timed(Baseline);
            OursTime += Timed(Ours);
        }
        OursFirst = !OursFirst;
    }
    const double Runs = static_cast<double>(State.iterations()) * kBatch;
    State.counters["ours_ns"] = OursTime / Runs;
    State.counters["baseline_ns"] = BaselineTime / Runs;
    State.counters["ratio"] = BaselineTime > 0 ? OursTime / BaselineTime : 0;
}

template <class X, int Id>
void RegisterConversion(const std::string& Name, FNolvaRelayArg (*Convert)(X))
{
    benchmark::RegisterBenchmark(("conv/" + Name).c_str(), ConvBench<X, Id>, Convert)
        ->Repetitions(kRepetitions);
}

// 100 entries: the 14 reserved room names and 86 custom properties.
FNolvaPropertyMap HundredEntries()
{
    FNolvaPropertyMap Map;
    for (const std::string& Name : NolvaSDKTables::ReservedRoomPropertyNames)
        Map.Get()[Name] = std::make_shared<Int32Number>(1);
    for (int I = 0; Map.Get().size() < 100; ++I)
        Map.Get()["custom-" + std::to_string(I)] = std::make_shared<Int32Number>(I);
    return Map;
}

void ToKitBench(benchmark::State& State)
{
    const FNolvaPropertyMap Map = HundredEntries();
    for (auto _ : State)
    {
        auto Kit = ToKitPropertyMap(Map, NolvaSDKTables::ReservedRoomPropertyNames);
        benchmark::DoNotOptimize(Kit.size());
    }
}

void CopyMapBench(benchmark::State& State)
{
    const FNolvaPropertyMap Map = HundredEntries();
    for (auto _ : State)
    {
        auto Copy = Map.Get();
        benchmark::DoNotOptimize(Copy.size());
    }
}

class RatioReporter : public MedianReporter
{
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        std::printf("\n%-44s %12s %12s %7s %7s\n", "case (ns, median)", "ours", "baseline", "ratio",
                    "target");
        for (const std::string& Name : m_names)
        {
            const std::string Run = "conv/" + Name;
            const double Ratio = m_counters.Get(Run, "ratio");
            std::printf("%-44s %12.0f %12.0f %7.2f %7.1f%s\n", Name.c_str(), m_counters.Get(Run, "ours_ns"),
                        m_counters.Get(Run, "baseline_ns"), Ratio, kTarget,
                        Ratio > kTarget ? "  (over target)" : "");
        }
        Row("ToKitPropertyMap of 100 / copy of the map", "tokit/100/ours", "tokit/100/copy");
        std::fflush(stdout);
    }

    std::vector<std::string> m_names;

private:
    // Reported only, with no target.
    void Row(const std::string& Name, const std::string& Ours, const std::string& Baseline)
    {
        const double A = m_counters.RealTime(Ours);
        const double B = m_counters.RealTime(Baseline);
        std::printf("%-44s %12.0f %12.0f %7.2f %7s\n", Name.c_str(), A, B, B > 0 ? A / B : 0, "-");
    }
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    BuildEngineValueClasses();
    RatioReporter Reporter;
    const auto Add = [&](const std::string& Name, auto Register)
    {
        Register(Name);
        Reporter.m_names.push_back(Name);
    };
    Add("-42 TArray<int32>", [](const std::string& N)
        { RegisterConversion<TArray<int32>, -42>(N, &L::Conv_IntArrayToNolvaRelayArg); });
    Add("-81 TArray<FVector>", [](const std::string& N)
        { RegisterConversion<TArray<FVector>, -81>(N, &L::Conv_VectorArrayToNolvaRelayArg); });
    Add("-47 TArray<FString>", [](const std::string& N)
        { RegisterConversion<TArray<FString>, -47>(N, &L::Conv_StringArrayToNolvaRelayArg); });
    Add("-68 TMap<int32, FVector>", [](const std::string& N)
        { RegisterConversion<TMap<int32, FVector>, -68>(N, &L::Conv_IntKeyVectorMapToNolvaRelayArg); });
    Add("-72 TMap<FString, int32>", [](const std::string& N)
        { RegisterConversion<TMap<FString, int32>, -72>(N, &L::Conv_StringKeyIntMapToNolvaRelayArg); });
    benchmark::RegisterBenchmark("tokit/100/ours", ToKitBench)->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("tokit/100/copy", CopyMapBench)->Repetitions(kRepetitions);
    return RunRegistered(argc, argv, Reporter);
}
