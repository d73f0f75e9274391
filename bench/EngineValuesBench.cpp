// Engine value wrappers on the object stream against msgpack-c on the same values: an FVector array (-81) of
// 10 000 vectors against one array of 30 000 doubles, an FString array (-47) of 1000 strings of 32 characters
// against the same UTF-8 strings, and the "Move" argument list (a -17 of two -36 and one -39) against nested
// arrays of its ten doubles. The baseline packs plain C++ data with msgpack::pack and decodes with
// msgpack::unpack plus the conversion into that plain data (ours ends in engine values, UTF-16 included).
// Prints a ratio table (ours / baseline) with bytes and heap allocations per message (a counting global
// operator new), then what Compare costs on equal values, where the value test runs to the end.
// msgpack-c comes before the engine headers, whose assertion macro "check" would break it.
#include <msgpack.hpp>

#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/EngineValueClasses.h"
#include "Values/StructWrapperObjects.h"

#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/logging/LogManager.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/Serialization.h"
#include "net/serialization/SerializationManager.h"
#include "net/stream/MemoryStream.h"

#include "ObjectStreamRuns.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nolva::bench
{
namespace
{

using namespace nolva::net::object;
namespace serialization = nolva::net::serialization;
using net::stream::MemoryStream;
using VectorArray = ComparableWrapperObjectImpl<TArray<FVector>, -81>;
using StringArray = ComparableWrapperObjectImpl<TArray<FString>, -47>;
using VectorObject = ComparableWrapperObjectImpl<FVector, -36>;

constexpr int kVectors = 10'000;
constexpr int kStrings = 1000;

FVector VectorAt(int i) { return FVector(i * 0.5, -i * 0.25, i + 0.125); }

// 32 ASCII characters, each string different.
std::string TextAt(int i)
{
    std::string text = "player-name-" + std::to_string(i);
    text.resize(32, 'x');
    return text;
}

struct Case
{
    const char* name;
    ObjectPtr object;
    std::function<void(msgpack::sbuffer&)> pack;
    // Unpacks the bytes and converts them into the plain data they were packed from.
    std::function<void(const msgpack::sbuffer&)> unpack;
};

template <class Plain>
Case MakeCase(const char* name, ObjectPtr object, Plain plain)
{
    return Case{name, std::move(object), [plain](msgpack::sbuffer& buffer) { msgpack::pack(buffer, plain); },
                [](const msgpack::sbuffer& buffer)
                {
                    msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
                    Plain back = handle.get().as<Plain>();
                    benchmark::DoNotOptimize(back);
                }};
}

ObjectPtr MakeMove()
{
    const FVector position(120.5, -40.25, 88.0);
    const FVector velocity(3.5, 0.0, -9.75);
    const FQuat rotation(0.1, 0.2, 0.3, 0.9);
    return std::make_shared<ObjectVectorObject>(ObjectVector{std::make_shared<VectorObject>(position),
                                                             std::make_shared<VectorObject>(velocity),
                                                             std::make_shared<FQuatObject>(rotation)});
}

std::vector<Case>& Cases()
{
    static std::vector<Case> cases = []
    {
        std::vector<Case> made;
        TArray<FVector> vectors;
        std::vector<double> doubles;
        for (int i = 0; i < kVectors; ++i)
        {
            const FVector v = VectorAt(i);
            vectors.Add(v);
            doubles.insert(doubles.end(), {v.X, v.Y, v.Z});
        }
        made.push_back(MakeCase("-81 of 10000 FVector", std::make_shared<VectorArray>(vectors), doubles));

        TArray<FString> strings;
        std::vector<std::string> texts;
        for (int i = 0; i < kStrings; ++i)
        {
            texts.push_back(TextAt(i));
            strings.Add(FString(texts.back().c_str()));
        }
        made.push_back(MakeCase("-47 of 1000 strings of 32", std::make_shared<StringArray>(strings), texts));

        // The wire order of the quaternion is W, X, Y, Z (properties sorted by name).
        const std::vector<std::vector<double>> move{
            {120.5, -40.25, 88.0}, {3.5, 0.0, -9.75}, {0.9, 0.1, 0.2, 0.3}};
        made.push_back(MakeCase("Move (-17 of -36, -36, -39)", MakeMove(), move));
        return made;
    }();
    return cases;
}

// ---- the benchmarks ---------------------------------------------------------------------------------------

void EncodeOursBench(benchmark::State& state, const Case* c) { RunEncode(state, *c->object, 1 << 20); }

void EncodeBaselineBench(benchmark::State& state, const Case* c) { RunPack(state, c->pack, 1 << 20); }

// Shared, as a channel holds what it reads: the object and its control block in one allocation.
void DecodeOursBench(benchmark::State& state, const Case* c)
{
    RunDecode(state, *c->object, ReadAs::kShared);
}

void DecodeBaselineBench(benchmark::State& state, const Case* c)
{
    msgpack::sbuffer buffer;
    c->pack(buffer);
    const long long before = g_allocations.load();
    for (auto _ : state)
    {
        c->unpack(buffer);
    }
    SetCounters(state, g_allocations.load() - before, buffer.size());
}

// Compare of two distinct wrappers holding equal values: the value test reads everything.
void CompareBench(benchmark::State& state, std::function<std::pair<ObjectPtr, ObjectPtr>()> make)
{
    const auto [a, b] = make();
    const long long before = g_allocations.load();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a->Compare(*b));
    }
    state.counters["allocs/msg"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}

template <class W>
std::pair<ObjectPtr, ObjectPtr> TwoOf(const ObjectPtr& source)
{
    const auto& typed = static_cast<const W&>(*source);
    return {std::make_shared<W>(typed.m_value), std::make_shared<W>(typed.m_value)};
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
            if (!IsTableRun(run))
            {
                continue;
            }
            // Names are "<operation>/<case>/<ours|baseline>" and "compare/<case>".
            const std::string& name = run.run_name.function_name;
            if (name.rfind("compare/", 0) == 0)
            {
                m_compares[name] = run.GetAdjustedRealTime();
                continue;
            }
            FileRun(m_rows, run);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-40s %10s %10s %7s %7s %10s %10s %11s %11s\n", "case (ns per message)", "ours",
                    "msgpack-c", "ratio", "target", "bytes ours", "bytes base", "allocs ours", "allocs base");
        for (const auto& [name, row] : m_rows)
        {
            const bool encode = name.rfind("encode", 0) == 0;
            const double target = encode ? 1.5 : (name.find("strings") != std::string::npos ? 2.5 : 2.0);
            const double ratio = row.baseline > 0 ? row.ours / row.baseline : 0;
            std::printf("%-40s %10.0f %10.0f %7.2f %7.1f %10.0f %10.0f %11.1f %11.1f%s\n", name.c_str(),
                        row.ours, row.baseline, ratio, target, row.bytes, row.baselineBytes, row.oursAllocs,
                        row.baselineAllocs, ratio > target ? "  (over target)" : "");
        }
        std::printf("\n%-40s %10s\n", "Compare of equal values", "ns");
        for (const auto& [name, time] : m_compares)
        {
            std::printf("%-40s %10.1f\n", name.c_str(), time);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, RatioRow> m_rows;
    std::map<std::string, double> m_compares;
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kWarn);
    // The engine plugin runs without a converter.
    nolva::net::serialization::SerializationManager::GetInstance()->SetEncodingConverter(nullptr);
    nolva::net::object::BuildEngineValueClasses();
    for (const Case& c : Cases())
    {
        const std::string name = c.name;
        benchmark::RegisterBenchmark(("encode/" + name + "/ours").c_str(), EncodeOursBench, &c);
        benchmark::RegisterBenchmark(("encode/" + name + "/baseline").c_str(), EncodeBaselineBench, &c);
        benchmark::RegisterBenchmark(("decode/" + name + "/ours").c_str(), DecodeOursBench, &c);
        benchmark::RegisterBenchmark(("decode/" + name + "/baseline").c_str(), DecodeBaselineBench, &c);
    }
    const std::vector<Case>& cases = Cases();
    benchmark::RegisterBenchmark("compare/-36 FVector", CompareBench,
                                 []
                                 {
                                     return std::pair<ObjectPtr, ObjectPtr>{
                                         std::make_shared<VectorObject>(VectorAt(3)),
                                         std::make_shared<VectorObject>(VectorAt(3))};
                                 });
    benchmark::RegisterBenchmark(
        "compare/-33 FString of 32, other case", CompareBench,
        []
        {
            FString upper(TextAt(7).c_str());
            return std::pair<ObjectPtr, ObjectPtr>{
                std::make_shared<ComparableWrapperObjectImpl<FString, -33>>(FString(TextAt(7).c_str())),
                std::make_shared<ComparableWrapperObjectImpl<FString, -33>>(upper.ToUpper())};
        });
    benchmark::RegisterBenchmark("compare/-81 of 10000 FVector", CompareBench,
                                 [&cases] { return TwoOf<VectorArray>(cases[0].object); });
    benchmark::RegisterBenchmark("compare/-47 of 1000 strings of 32", CompareBench,
                                 [&cases] { return TwoOf<StringArray>(cases[1].object); });
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
