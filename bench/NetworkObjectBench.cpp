// Networked objects on the game thread, each beside a baseline in the same binary:
// - SyncOwnedObjects over 1000 owned objects of 10 properties (nothing due; all due with 10 % changed; all
//   changed) beside building and encoding the same ReplicaSetMessages from prepared maps (targets: all
//   changed within 2x; nothing due allocates nothing per object);
// - incoming sets through the replica client and the manager into the groups beside Apply directly (1.5x);
// - an incoming call from the room client's relay event to the procedure, 1000 objects registered, beside
//   calling the procedure directly (2x);
// - Sample and Step of the movement buffer with 2 and 5 snapshots beside a linear interpolation over the
//   same snapshots (4x, the same at 2 and 5, no allocation), and the worst accelerated extrapolation.
#include "BenchChannel.h"
#include "NetworkObjectDoubles.h"
#include "client/core/UserUID.h"
#include "client/core/request/RequestDispatcher.h"
#include "client/ingame/network/RegisterIngameClasses.h"
#include "client/ingame/object/NetworkObjectManager.h"
#include "client/ingame/rpc/RpcManager.h"
#include "client/ingame/rpc/message/RpcMessage.h"
#include "client/ingame/sync/MovementSnapshotBuffer.h"
#include "client/ingame/sync/ScheduledSyncGroup.h"
#include "client/match/CustomizableMatchRoomClient.h"
#include "client/match/room/model/CustomizableMatchRoom.h"
#include "client/match/room/model/CustomizableMatchRoomMember.h"
#include "client/replica/ReplicaClient.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/logging/LogManager.h"
#include "net/message/MessageChannel.h"
#include "net/object/SuperFastHash.h"
#include "net/serialization/SerializationManager.h"
#include "net/stream/MemoryStream.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <string>

namespace
{
std::atomic<std::int64_t> g_allocations{0};
} // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
    {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace nolva::bench
{
namespace
{

using namespace nolva::client;
using ingame::sync::PropertyMap;
using net::object::ObjectPtr;

constexpr int kObjects = 1000;
constexpr int kProperties = 10;

// Encodes every message it is given, as a connection would, into one reused stream.
class EncodingChannel final : public BenchChannel
{
public:
    using BenchChannel::Send;
    bool Send(const std::shared_ptr<net::object::Object>& message, bool) override
    {
        Encode(*message);
        return true;
    }
    void Encode(const net::object::Object& message)
    {
        m_stream.Clear();
        m_encoder.SetStream(&m_stream);
        net::serialization::SerializationManager::GetInstance()->WriteObject(
            m_encoder, message.GetMetaClass(), &message);
        ++sent;
        bytes += static_cast<std::int64_t>(m_stream.Size());
    }

    std::int64_t sent = 0;
    std::int64_t bytes = 0;

private:
    net::stream::MemoryStream m_stream{4096};
    net::io::msgpack::MessagePackEncoder m_encoder;
};

std::shared_ptr<core::UID> Uid(std::uint8_t id)
{
    return std::make_shared<core::UserUID>(std::vector<std::uint8_t>{id});
}

// A room with 1000 objects, made as copies and handed to the local member, so they are owned and share
// the replicas the replica client stores.
struct Room
{
    Room()
    {
        ingame::network::RegisterIngameClasses();
        net::logging::LogManager::GetInstance().SetLevel(net::logging::kError);
        roomClient->Initialize(channel, dispatcher);
        auto room = std::make_shared<match::room::model::CustomizableMatchRoom>();
        room->m_primaryKey = 7;
        room->m_ownerUid = Uid(1);
        auto member = std::make_shared<match::room::model::CustomizableMatchRoomMember>();
        member->m_uid = Uid(2);
        member->m_roomId = 7;
        roomClient->GetMatchRoomData()->SetMatchRoom(room);
        roomClient->GetMatchRoomData()->SetJoinedMatchRoomMember(member);
        replicaClient->Initialize(channel, dispatcher);
        manager = std::make_shared<ingame::object::NetworkObjectManager>(roomClient, replicaClient, false);
        manager->RegisterSpawner(
            Object::kType,
            std::make_shared<Spawner>(net::util::Clock{[this] { return now; }, {}}, kProperties));
        const auto* replicaClass = net::object::MetaClassT<replica::model::Replica>::GetInstance();
        for (int id = 1; id <= kObjects; ++id)
        {
            auto create = std::make_shared<replica::message::ReplicaCreateNotification>(replicaClass);
            create->m_replica = std::make_shared<replica::model::Replica>();
            create->m_replica->m_primaryKey = id;
            create->m_replica->m_objectType = Object::kType;
            create->m_replica->m_roomId = 7;
            create->m_replica->m_ownerUid = Uid(1);
            for (int p = 0; p < kProperties; ++p)
            {
                create->m_replica->m_properties[net::object::SuperFastHash("p" + std::to_string(p))] =
                    net::object::ToObject(p);
            }
            create->m_replica->m_properties[0] = net::object::ToObject(5);
            replicaClient->OnReplicaCreateNotification(channel, create);
            auto owner = std::make_shared<replica::message::ReplicaChangeOwnerNotification>(replicaClass);
            owner->m_replicaId = id;
            owner->m_ownerUid = Uid(2);
            replicaClient->OnReplicaChangeOwnerNotification(channel, owner);
        }
        // First sync stamps every group; the stored values equal the properties' now.
        manager->SyncOwnedObjects();
        dispatcher->FailAll(0);
    }

    // Each property of every object holds a value equal to, or (for `changedEvery`-th ones) other than,
    // the stored one. Values are made here, outside the timing.
    void SetChanges(int changedEvery)
    {
        int n = 0;
        for (const auto& [id, object] : manager->GetNetworkObjects())
        {
            for (const auto& property : object->GetSyncGroups()[0]->GetProperties())
            {
                auto& p = static_cast<Property&>(*property);
                const int stored =
                    static_cast<int>(&property - &object->GetSyncGroups()[0]->GetProperties()[0]);
                p.value = net::object::ToObject(changedEvery > 0 && n++ % changedEvery == 0 ? stored + 1000
                                                                                            : stored);
            }
        }
    }

    std::int64_t now = 1'000'000'000'000;
    std::shared_ptr<EncodingChannel> channel = std::make_shared<EncodingChannel>();
    std::shared_ptr<core::request::RequestDispatcher> dispatcher =
        std::make_shared<core::request::RequestDispatcher>();
    std::shared_ptr<match::CustomizableMatchRoomClient> roomClient =
        std::make_shared<match::CustomizableMatchRoomClient>();
    std::shared_ptr<replica::DefaultReplicaClient> replicaClient = replica::DefaultReplicaClient::Make();
    std::shared_ptr<ingame::object::NetworkObjectManager> manager;
};

Room& SharedRoom()
{
    static Room room;
    return room;
}

// 0: nothing due; 1: all due, one property in ten changed; 2: all due, all changed.
void SyncOwnedObjectsBench(benchmark::State& state)
{
    Room& room = SharedRoom();
    const int mode = static_cast<int>(state.range(0));
    room.SetChanges(mode == 0 ? 0 : (mode == 1 ? 10 : 1));
    const std::int64_t sentBefore = room.channel->sent;
    const std::int64_t bytesBefore = room.channel->bytes;
    std::int64_t allocations = 0;
    for (auto _ : state)
    {
        if (mode != 0)
        {
            room.now += 1'000'000'000;
        }
        const std::int64_t before = g_allocations.load(std::memory_order_relaxed);
        room.manager->SyncOwnedObjects();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        state.PauseTiming();
        room.dispatcher->FailAll(0);
        state.ResumeTiming();
    }
    state.counters["objects"] = kObjects;
    state.counters["sets"] =
        static_cast<double>(room.channel->sent - sentBefore) / static_cast<double>(state.iterations());
    // Beside the baseline's: the same messages encoded, but for the request ids given here.
    state.counters["bytes"] =
        static_cast<double>(room.channel->bytes - bytesBefore) / static_cast<double>(state.iterations());
    state.counters["allocs_per_object"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations()) / kObjects;
}

// The same messages built from prepared maps and encoded.
void SetMessagesBaseline(benchmark::State& state)
{
    Room& room = SharedRoom();
    const int mode = static_cast<int>(state.range(0));
    std::vector<std::pair<std::int64_t, PropertyMap>> prepared;
    if (mode != 0)
    {
        room.SetChanges(mode == 1 ? 10 : 1);
        for (const auto& [id, object] : room.manager->GetNetworkObjects())
        {
            PropertyMap changes = object->CollectProperties(true);
            ingame::sync::RemoveUnchangedProperties(changes, object->GetReplica()->m_properties);
            if (!changes.empty())
            {
                prepared.emplace_back(id, std::move(changes));
            }
        }
    }
    const auto* replicaClass = net::object::MetaClassT<replica::model::Replica>::GetInstance();
    EncodingChannel channel;
    std::int64_t allocations = 0;
    for (auto _ : state)
    {
        const std::int64_t before = g_allocations.load(std::memory_order_relaxed);
        for (const auto& [id, map] : prepared)
        {
            auto message = std::make_shared<replica::message::ReplicaSetMessage>(replicaClass);
            message->m_primaryKey = id;
            message->m_properties = map;
            channel.Encode(*message);
        }
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
    }
    state.counters["objects"] = kObjects;
    state.counters["sets"] = static_cast<double>(prepared.size());
    state.counters["bytes"] = static_cast<double>(channel.bytes) / static_cast<double>(state.iterations());
    state.counters["allocs_per_object"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations()) / kObjects;
}

// A set notification of all ten properties for one of the 1000 objects.
void IncomingSetBench(benchmark::State& state)
{
    Room& room = SharedRoom();
    auto notification = std::make_shared<replica::message::ReplicaSetNotification>(
        net::object::MetaClassT<replica::model::Replica>::GetInstance());
    notification->m_replicaId = kObjects / 2;
    for (int p = 0; p < kProperties; ++p)
    {
        notification->m_properties[net::object::SuperFastHash("p" + std::to_string(p))] =
            net::object::ToObject(p);
    }
    for (auto _ : state)
    {
        room.replicaClient->OnReplicaSetNotification(room.channel, notification);
    }
}

void IncomingSetBaseline(benchmark::State& state)
{
    Room& room = SharedRoom();
    PropertyMap map;
    for (int p = 0; p < kProperties; ++p)
    {
        map[net::object::SuperFastHash("p" + std::to_string(p))] = net::object::ToObject(p);
    }
    const auto& group = room.manager->FindByInstanceId(kObjects / 2)->GetSyncGroups()[0];
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(group->Apply(map));
    }
}

class Procedure final : public ingame::rpc::RpcProcedure
{
public:
    Procedure() { m_hash = 77; }
    bool WantsContext() const override { return false; }
    // Reads three numbers, as a converting engine procedure would.
    void Call(const net::object::ObjectVector& arguments) override
    {
        for (const auto& argument : arguments)
        {
            if (const auto* number = dynamic_cast<const net::object::Number*>(argument.get()))
            {
                sum += number->ToDouble();
            }
        }
    }
    double sum = 0;
};

struct Calls
{
    Calls()
    {
        for (int id = 1; id <= kObjects; ++id)
        {
            rpc.RegisterProcedure(id, id == kObjects / 2 ? procedure : std::make_shared<Procedure>());
        }
        auto call = std::make_shared<ingame::rpc::message::RpcMessage>();
        call->m_instanceId = kObjects / 2;
        call->m_procedureHash = 77;
        call->m_arguments.m_value = arguments;
        notification->m_fromUid = Uid(1);
        notification->m_roomId = 7;
        notification->m_messageToRelay = call;
    }
    Room& room = SharedRoom();
    ingame::rpc::RpcManager rpc{room.roomClient, room.manager};
    std::shared_ptr<Procedure> procedure = std::make_shared<Procedure>();
    net::object::ObjectVector arguments{net::object::ToObject(1.0f), net::object::ToObject(2.0f),
                                        net::object::ToObject(3.0f)};
    std::shared_ptr<room::message::RoomDirectRelayNotification> notification =
        std::make_shared<room::message::RoomDirectRelayNotification>();
};

void IncomingCallBench(benchmark::State& state)
{
    Calls calls;
    for (auto _ : state)
    {
        calls.room.roomClient->OnRoomDirectRelayNotification(calls.room.channel, calls.notification);
    }
    benchmark::DoNotOptimize(calls.procedure->sum);
}

void IncomingCallBaseline(benchmark::State& state)
{
    Calls calls;
    for (auto _ : state)
    {
        calls.procedure->Call(calls.arguments);
    }
    benchmark::DoNotOptimize(calls.procedure->sum);
}

using ingame::sync::MovementSnapshot;
using ingame::sync::MovementSnapshotBuffer;
using ingame::sync::MovementVector;

constexpr std::int64_t kSecond = 1'000'000'000;

// A buffer of n snapshots along x, one a second, the cursor on the first. The times sampled sweep the
// span after the cursor, where a receiver's clock stands in steady state; the snapshots further ahead
// must cost nothing.
MovementSnapshotBuffer MakeBuffer(int snapshots, std::int64_t& now)
{
    MovementSnapshotBuffer buffer({0, 0, 0}, net::util::Clock{[&now] { return now; }, {}});
    buffer.m_historyCount = 1;
    buffer.Reset({{0, 0, 0}, {1, 0, 0}, 0});
    for (int i = 1; i < snapshots; ++i)
    {
        buffer.Push({{static_cast<float>(i), 0, 0}, {1, 0, 0}, i * kSecond});
    }
    return buffer;
}

std::int64_t SweepTime(std::int64_t i, int) { return 1 + (i * 7919) % (kSecond - 1); }

void SampleBench(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::int64_t now = 0;
    const MovementSnapshotBuffer buffer = MakeBuffer(n, now);
    std::int64_t i = 0;
    const std::int64_t before = g_allocations.load();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(buffer.Sample(SweepTime(++i, n)));
    }
    state.counters["allocs"] = static_cast<double>(g_allocations.load() - before);
}

void StepBench(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::int64_t now = 0;
    MovementSnapshotBuffer buffer = MakeBuffer(n, now);
    // Kept out of reach so the cursor stays and each step samples the same span.
    buffer.m_nearDistance = 0;
    buffer.m_staleTimeMs = 1'000'000'000;
    // Behind the target and moving toward it: not reached, so the cursor stays.
    MovementVector position{-1, 0, 0};
    std::int64_t i = 0;
    const std::int64_t before = g_allocations.load();
    for (auto _ : state)
    {
        now = SweepTime(++i, n);
        benchmark::DoNotOptimize(buffer.Step(position, {1, 0, 0}, 0.016f));
    }
    state.counters["allocs"] = static_cast<double>(g_allocations.load() - before);
}

// Linear interpolation over the same snapshots: the search and a lerp.
void LinearBaseline(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<MovementSnapshot> snapshots;
    for (int i = 0; i < n; ++i)
    {
        snapshots.push_back({{static_cast<float>(i), 0, 0}, {1, 0, 0}, i * kSecond});
    }
    std::int64_t i = 0;
    for (auto _ : state)
    {
        const std::int64_t t = SweepTime(++i, n);
        std::size_t k = 1;
        while (k + 1 < snapshots.size() && t >= snapshots[k].time)
        {
            ++k;
        }
        const MovementSnapshot& a = snapshots[k - 1];
        const MovementSnapshot& b = snapshots[k];
        const float u =
            static_cast<float>(static_cast<double>(t - a.time) / static_cast<double>(b.time - a.time));
        benchmark::DoNotOptimize(a.position + (b.position - a.position) * u);
    }
}

// Past the newest snapshot with a speed change: 100 sub-steps every call.
void AcceleratedExtrapolationWorstCase(benchmark::State& state)
{
    std::int64_t now = 0;
    MovementSnapshotBuffer buffer({0, 0, 0}, net::util::Clock{[&now] { return now; }, {}});
    // Low enough that the speed change of 4.5 over 8 s calls for acceleration (it must reach half of
    // acceleration × seconds), and 8 s are more than 100 steps of 1/60 s.
    buffer.m_acceleration = 1.0f;
    buffer.Push({{0, 0, 0}, {0.5f, 0, 0}, kSecond});
    buffer.Push({{1, 0, 0}, {5, 0, 0}, 2 * kSecond});
    const MovementSnapshot plain = buffer.Sample(10 * kSecond);
    if (plain.position.x == 1 + 5 * 8.0f)
    {
        state.SkipWithError("the extrapolation was not accelerated");
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(buffer.Sample(10 * kSecond));
    }
}

BENCHMARK(SyncOwnedObjectsBench)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(SetMessagesBaseline)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(IncomingSetBench);
BENCHMARK(IncomingSetBaseline);
BENCHMARK(IncomingCallBench);
BENCHMARK(IncomingCallBaseline);
BENCHMARK(SampleBench)->Arg(2)->Arg(5);
BENCHMARK(StepBench)->Arg(2)->Arg(5);
BENCHMARK(LinearBaseline)->Arg(2)->Arg(5);
BENCHMARK(AcceleratedExtrapolationWorstCase);

// ---- the ratio table --------------------------------------------------------------------------------------

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the case, not whichever repetition came last.
        for (const Run& run : runs)
        {
            if (run.error_occurred)
            {
                continue;
            }
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            {
                m_times[name] = run.GetAdjustedRealTime();
                m_medians.insert(name);
            }
            else if (run.run_type == Run::RT_Iteration && m_medians.count(name) == 0)
            {
                m_times[name] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-44s %12s %12s %8s %7s\n", "case", "ours", "baseline", "ratio", "target");
        Row("SyncOwnedObjects, nothing due (us)", "SyncOwnedObjectsBench/0", "SetMessagesBaseline/0", 0);
        Row("SyncOwnedObjects, all due, 10% changed (us)", "SyncOwnedObjectsBench/1", "SetMessagesBaseline/1",
            0);
        Row("SyncOwnedObjects, all changed (us)", "SyncOwnedObjectsBench/2", "SetMessagesBaseline/2", 2.0);
        Row("incoming set (ns)", "IncomingSetBench", "IncomingSetBaseline", 1.5);
        Row("incoming call (ns)", "IncomingCallBench", "IncomingCallBaseline", 2.0);
        Row("Sample, 2 snapshots (ns)", "SampleBench/2", "LinearBaseline/2", 4.0);
        Row("Sample, 5 snapshots (ns)", "SampleBench/5", "LinearBaseline/5", 4.0);
        Row("Step, 2 snapshots (ns)", "StepBench/2", "LinearBaseline/2", 4.0);
        Row("Step, 5 snapshots (ns)", "StepBench/5", "LinearBaseline/5", 4.0);
        Row("Sample at 5 against at 2", "SampleBench/5", "SampleBench/2", 1.25);
        Row("Step at 5 against at 2", "StepBench/5", "StepBench/2", 1.25);
        Row("accelerated extrapolation, 100 steps (ns)", "AcceleratedExtrapolationWorstCase", "SampleBench/2",
            0);
    }

private:
    void Row(const char* name, const std::string& ours, const std::string& baseline, double target)
    {
        const double a = m_times.count(ours) != 0 ? m_times[ours] : 0;
        const double b = m_times.count(baseline) != 0 ? m_times[baseline] : 0;
        const double ratio = b > 0 ? a / b : 0;
        std::printf("%-44s %12.1f %12.1f %8.2f %7s%s\n", name, a, b, ratio,
                    target > 0 ? std::to_string(target).substr(0, 4).c_str() : "-",
                    target > 0 && ratio > target ? "  (over target)" : "");
    }

    std::map<std::string, double> m_times;
    std::set<std::string> m_medians;
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    nolva::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
