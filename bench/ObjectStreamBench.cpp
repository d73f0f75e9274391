// Object stream speed against msgpack-c on the same values: encode and decode of a 10-property message, a
// vector of 1000 small objects and a map of 100 string keys to numbers. The baseline packs the same values,
// held as plain C++ data, with msgpack::pack into an sbuffer and reads them with msgpack::unpack into an
// object_handle; it writes no object headers, so its bytes are fewer. Prints a ratio table
// (ours / baseline), the bytes per message and the heap allocations per message (a counting global operator
// new; the allocations of a decode include the objects it makes). A third run per decode case, "floor", only
// builds and frees the objects a decode makes, without reading anything: the part of a decode that the
// object model itself costs, which the baseline (a msgpack-c object tree in one zone) does not pay.
#include "net/io/msgpack/MessagePackDecoder.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/logging/LogManager.h"
#include "net/object/MetaClassT.h"
#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"
#include "net/serialization/Serialization.h"
#include "net/serialization/SerializationManager.h"
#include "net/stream/MemoryStream.h"

#include "ObjectStreamRuns.h"

#include <benchmark/benchmark.h>
#include <msgpack.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace nolva::bench
{
namespace
{

using namespace nolva::net::object;
namespace serialization = nolva::net::serialization;
using net::stream::MemoryStream;

// ---- the messages -----------------------------------------------------------------------------------------

class BenchMessage final : public Object
{
public:
    NOLVA_OBJECT(BenchMessage)
    int m_id = 0;
    long long m_time = 0;
    double m_x = 0;
    float m_y = 0;
    bool m_flag = false;
    std::string m_name;
    std::string m_text;
    unsigned char m_kind = 0;
    short m_level = 0;
    ObjectPtr m_payload;
};

void BenchMessage::Describe(ClassDescription<BenchMessage>& d)
{
    d.WireName("bench.Message").Base<Object>();
    d.Property("m_id", &BenchMessage::m_id).Property("m_time", &BenchMessage::m_time);
    d.Property("m_x", &BenchMessage::m_x).Property("m_y", &BenchMessage::m_y);
    d.Property("m_flag", &BenchMessage::m_flag).Property("m_name", &BenchMessage::m_name);
    d.Property("m_text", &BenchMessage::m_text).Property("m_kind", &BenchMessage::m_kind);
    d.Property("m_level", &BenchMessage::m_level).Property("m_payload", &BenchMessage::m_payload);
}

class BenchPoint final : public Object
{
public:
    NOLVA_OBJECT(BenchPoint)
    int m_x = 0;
    int m_y = 0;
};

void BenchPoint::Describe(ClassDescription<BenchPoint>& d)
{
    d.WireName("bench.Point")
        .Base<Object>()
        .Property("m_x", &BenchPoint::m_x)
        .Property("m_y", &BenchPoint::m_y);
}

class BenchTable final : public Object
{
public:
    NOLVA_OBJECT(BenchTable)
    std::map<std::string, ObjectPtr> m_entries;
};

void BenchTable::Describe(ClassDescription<BenchTable>& d)
{
    d.WireName("bench.Table").Base<Object>().Property("m_entries", &BenchTable::m_entries);
}

std::string Key(int i) { return "key-" + std::to_string(i); }

ObjectPtr MakeTable()
{
    auto table = std::make_shared<BenchTable>();
    for (int i = 0; i < 100; ++i)
    {
        table->m_entries.emplace(Key(i), std::make_shared<Int32Number>(i * 1000));
    }
    return table;
}

// ---- the baseline: msgpack-c on the same values as plain C++ data
// -------------------------------------------

// The message's values in the order the stream carries them (sorted by name), as one MessagePack array.
struct PlainMessage
{
    bool flag = false;
    int id = 0;
    unsigned char kind = 0;
    short level = 0;
    std::string name;
    int payload = 0;
    std::string text;
    long long time = 0;
    double x = 0;
    float y = 0;
    MSGPACK_DEFINE(flag, id, kind, level, name, payload, text, time, x, y)
};

struct PlainPoint
{
    int x = 0;
    int y = 0;
    MSGPACK_DEFINE(x, y)
};

PlainMessage ToPlain(const BenchMessage& m)
{
    return {m.m_flag,  m.m_id,   m.m_kind,
            m.m_level, m.m_name, static_cast<const Int32Number&>(*m.m_payload).m_value,
            m.m_text,  m.m_time, m.m_x,
            m.m_y};
}

std::vector<PlainPoint> ToPlain(const ObjectVectorObject& v)
{
    std::vector<PlainPoint> points;
    for (const ObjectPtr& element : v.m_value)
    {
        const auto& point = static_cast<const BenchPoint&>(*element);
        points.push_back({point.m_x, point.m_y});
    }
    return points;
}

std::map<std::string, int> ToPlain(const BenchTable& t)
{
    std::map<std::string, int> entries;
    for (const auto& [key, value] : t.m_entries)
    {
        entries.emplace(key, static_cast<const Int32Number&>(*value).m_value);
    }
    return entries;
}

template <class Plain>
std::function<void(msgpack::sbuffer&)> Packing(Plain plain)
{
    return [plain](msgpack::sbuffer& buffer) { msgpack::pack(buffer, plain); };
}

// The objects a decode of each case makes, built directly: shared instances, keys in wire order. The message
// and the vector are also what their cases encode.
Object* BuildMessage()
{
    static const std::string name = "player-17";
    static const std::string text = "a chat line that is longer than the short-string buffer";
    auto* message = new BenchMessage();
    message->m_id = 123456;
    message->m_time = 1'700'000'000'000LL;
    message->m_x = 12.5;
    message->m_y = -3.25F;
    message->m_flag = true;
    message->m_name = name;
    message->m_text = text;
    message->m_kind = 7;
    message->m_level = 300;
    message->m_payload = std::make_shared<Int32Number>(42);
    return message;
}

Object* BuildVector()
{
    auto* vector = new ObjectVectorObject();
    vector->m_value.resize(1000);
    for (int i = 0; i < 1000; ++i)
    {
        auto point = std::make_shared<BenchPoint>();
        point->m_x = i;
        point->m_y = i * 7 - 3000;
        vector->m_value[static_cast<std::size_t>(i)] = std::move(point);
    }
    return vector;
}

Object* BuildTable()
{
    static const std::vector<std::string> keys = []
    {
        std::vector<std::string> sorted;
        for (int i = 0; i < 100; ++i)
        {
            sorted.push_back(Key(i));
        }
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }();
    auto* table = new BenchTable();
    for (const std::string& key : keys)
    {
        std::string copy;
        copy.assign(key.data(), key.size());
        table->m_entries.emplace_hint(table->m_entries.end(), std::move(copy),
                                      std::make_shared<Int32Number>(1));
    }
    return table;
}

struct Case
{
    const char* name;
    ObjectPtr object;
    std::function<void(msgpack::sbuffer&)> pack;
    Object* (*build)();
};

std::vector<Case>& Cases()
{
    static std::vector<Case> cases = []
    {
        std::vector<Case> made;
        const ObjectPtr message(BuildMessage());
        made.push_back({"message (10 properties)", message,
                        Packing(ToPlain(static_cast<const BenchMessage&>(*message))), BuildMessage});
        const ObjectPtr vector(BuildVector());
        made.push_back({"vector of 1000 objects", vector,
                        Packing(ToPlain(static_cast<const ObjectVectorObject&>(*vector))), BuildVector});
        const ObjectPtr table = MakeTable();
        made.push_back({"map of 100 string keys", table,
                        Packing(ToPlain(static_cast<const BenchTable&>(*table))), BuildTable});
        return made;
    }();
    return cases;
}

// ---- the benchmarks ---------------------------------------------------------------------------------------

void EncodeOursBench(benchmark::State& state, const Case* c) { RunEncode(state, *c->object, 2048); }

void EncodeBaselineBench(benchmark::State& state, const Case* c) { RunPack(state, c->pack, 2048); }

void DecodeOursBench(benchmark::State& state, const Case* c) { RunDecode(state, *c->object, ReadAs::kRaw); }

void DecodeFloorBench(benchmark::State& state, const Case* c)
{
    const long long before = g_allocations.load();
    for (auto _ : state)
    {
        Object* object = c->build();
        benchmark::DoNotOptimize(object);
        delete object;
    }
    SetCounters(state, g_allocations.load() - before, 0);
}

void DecodeBaselineBench(benchmark::State& state, const Case* c)
{
    msgpack::sbuffer buffer;
    c->pack(buffer);
    const long long before = g_allocations.load();
    for (auto _ : state)
    {
        msgpack::object_handle handle = msgpack::unpack(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(handle.get());
    }
    SetCounters(state, g_allocations.load() - before, buffer.size());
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
            // Names are "<operation>/<case>/<ours|baseline|floor>".
            FileRun(m_rows, run);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-36s %10s %10s %7s %7s %10s %10s %11s %11s %11s\n", "case (ns per message)", "ours",
                    "msgpack-c", "ratio", "target", "bytes ours", "bytes base", "allocs ours", "allocs base",
                    "floor ratio");
        for (const auto& [name, row] : m_rows)
        {
            const double target = name.rfind("encode", 0) == 0 ? 1.5 : 2.0;
            const double ratio = row.baseline > 0 ? row.ours / row.baseline : 0;
            char floor[16] = "-";
            if (row.floor > 0 && row.baseline > 0)
            {
                std::snprintf(floor, sizeof floor, "%.2f", row.floor / row.baseline);
            }
            std::printf("%-36s %10.0f %10.0f %7.2f %7.1f %10.0f %10.0f %11.1f %11.1f %11s%s\n", name.c_str(),
                        row.ours, row.baseline, ratio, target, row.bytes, row.baselineBytes, row.oursAllocs,
                        row.baselineAllocs, floor, ratio > target ? "  (over target)" : "");
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, RatioRow> m_rows;
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kWarn);
    // The engine plugin runs without a converter; the kit's default converter is measured apart.
    nolva::net::serialization::SerializationManager::GetInstance()->SetEncodingConverter(nullptr);
    for (const Case& c : Cases())
    {
        const std::string name = c.name;
        benchmark::RegisterBenchmark(("encode/" + name + "/ours").c_str(), EncodeOursBench, &c);
        benchmark::RegisterBenchmark(("encode/" + name + "/baseline").c_str(), EncodeBaselineBench, &c);
        benchmark::RegisterBenchmark(("decode/" + name + "/ours").c_str(), DecodeOursBench, &c);
        benchmark::RegisterBenchmark(("decode/" + name + "/baseline").c_str(), DecodeBaselineBench, &c);
        benchmark::RegisterBenchmark(("decode/" + name + "/floor").c_str(), DecodeFloorBench, &c);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
