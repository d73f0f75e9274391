// Memory per replicated actor, for 10, 100 and 500 actors: the heap bytes and blocks live after spawn and
// initialisation, and the allocations made for them, divided by the count.
//
// Ours: a Blueprint actor over AActor with the replicator component and eight replicated variables (the sync
// batch's kinds), spawned into a running world (begin play gathers the variables into the replicator's
// property sync group), given its network object as the replicator makes it once its room is open (the same
// object and group attachment, made here without a room), and two Blueprint procedures registered for it in a
// procedure table (a room's, without its room). Baselines beside it: the same Blueprint class without the
// replicator (its actor and variables; the difference to ours is what replication adds), and a
// kit network object with a scheduled group of eight kit sync properties over plain fields and the same two
// procedures typed, the replication written against the kit directly.
//
// Counted: every block of the global operator new (the engine's objects and containers allocate through it),
// at its usable size; the procedures' entries in the room's procedure table. Not counted: the room's tables
// of network objects and replicas, which every network object pays alike, plugin or not; what the classes,
// the world and a first pass of the same count leave behind (a warm-up pass runs before each measured one, so
// tables that grow with the count are at size); malloc's own headers.
#include "AllocationCounter.h"
#include "FieldSyncProperties.h"
#include "NetworkObjectDoubles.h"
#include "RunCounters.h"

#include "Containers/StringConv.h"
#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "Replication/NolvaBlueprintRpcProcedure.h"
#include "Replication/NolvaPropertySyncGroup.h"
#include "Replication/NolvaReplicatorComponent.h"
#include "Replication/TypedRpcProcedure.h"
#include "client/ingame/rpc/RpcManager.h"
#include "client/ingame/sync/ScheduledSyncGroup.h"
#include "net/logging/LogManager.h"
#include "nolva/platform/engine/BlueprintClassBuilder.h"
#include "nolva/platform/engine/HeadlessGame.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace nolva::bench
{
namespace
{

using client::ingame::rpc::RpcManager;
using platform::engine::FBlueprintClassBuilder;
using platform::engine::FHeadlessGame;
using platform::engine::Param;

constexpr int kRepetitions = 5;
constexpr std::size_t kActorCounts[] = {10, 100, 500};
constexpr std::size_t kVariables = 8;

// The eight variables and the two events, with or without the replicator.
UClass* BuildRacer(const TCHAR* Name, const TCHAR* Path, bool bReplicated)
{
    FBlueprintClassBuilder Builder(Name, AActor::StaticClass(), Path);
    if (bReplicated)
        Builder.Component<UNolvaReplicatorComponent>(TEXT("Replicator"));
    constexpr EPropertyFlags Net = CPF_Edit | CPF_BlueprintVisible | CPF_Net;
    Builder.Variable<int32>(TEXT("Health"), Net);
    Builder.Variable<int32>(TEXT("Ammo"), Net);
    Builder.Variable<float>(TEXT("Speed"), Net);
    Builder.Variable<float>(TEXT("Stamina"), Net);
    Builder.Variable<double>(TEXT("Score"), Net);
    Builder.BoolVariable(TEXT("bAlive"), Net);
    Builder.Variable<uint8>(TEXT("Team"), Net);
    Builder.Variable<int64>(TEXT("Coins"), Net);
    Builder.Event(TEXT("Move"),
                  {Param<FVector>(TEXT("From")), Param<FVector>(TEXT("To")), Param<FQuat>(TEXT("Rotation"))},
                  [](UObject*, void*) {});
    Builder.Event(TEXT("Honk"), {Param<float>(TEXT("Pitch"))}, [](UObject*, void*) {});
    return Builder.GetClass();
}

UClass* ReplicatedClass()
{
    static UClass* const Class =
        BuildRacer(TEXT("BP_Racer_C"), TEXT("/Game/Bench/BP_Racer.BP_Racer_C"), true);
    return Class;
}

UClass* LocalClass()
{
    static UClass* const Class =
        BuildRacer(TEXT("BP_LocalRacer_C"), TEXT("/Game/Bench/BP_LocalRacer.BP_LocalRacer_C"), false);
    return Class;
}

struct Heap
{
    long long bytes = 0;
    long long blocks = 0;
    long long allocations = 0;

    static Heap Now()
    {
        return {g_liveBytes.load(std::memory_order_relaxed), g_liveBlocks.load(std::memory_order_relaxed),
                g_allocations.load(std::memory_order_relaxed)};
    }
    Heap operator-(const Heap& other) const
    {
        return {bytes - other.bytes, blocks - other.blocks, allocations - other.allocations};
    }
};

// Actors of a class spawned into the running world; the vector is reserved before any pass.
class Actors
{
public:
    explicit Actors(UClass* Class) : m_class(Class)
    {
        m_actors.reserve(kActorCounts[std::size(kActorCounts) - 1]);
    }

    bool Spawn(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            AActor* actor = FHeadlessGame::Get()->GetWorld()->SpawnActor(m_class);
            if (actor == nullptr)
                return false;
            m_actors.push_back(actor);
        }
        return true;
    }
    void Destroy()
    {
        for (AActor* actor : m_actors)
            actor->Destroy();
        m_actors.clear();
        FHeadlessGame::Get()->CollectGarbage();
    }
    const std::vector<AActor*>& Get() const { return m_actors; }

private:
    UClass* m_class;
    std::vector<AActor*> m_actors;
};

class ReplicatedActors
{
public:
    bool Make(std::size_t count)
    {
        if (!m_actors.Spawn(count))
            return false;
        for (AActor* actor : m_actors.Get())
        {
            auto* replicator = actor->FindComponentByClass<UNolvaReplicatorComponent>();
            if (replicator == nullptr ||
                replicator->GetPropertySyncGroup()->GetProperties().size() != kVariables)
                return false;
            const auto object = replicator->CreateRemoteNetworkObject();
            if (object == nullptr || object->GetSyncGroups().size() != 1)
                return false;
            const std::int64_t id = ++m_ids;
            for (const TCHAR* function : {TEXT("Move"), TEXT("Honk")})
            {
                auto procedure = std::make_shared<FNolvaBlueprintRpcProcedure>(actor, FString(function));
                if (!procedure->IsInitialized())
                    return false;
                m_rpc.RegisterProcedure(id, std::move(procedure));
            }
        }
        return true;
    }
    void Drop()
    {
        for (std::int64_t id = 1; id <= m_ids; ++id)
            m_rpc.UnregisterProcedures(id);
        m_ids = 0;
        m_actors.Destroy();
    }

private:
    Actors m_actors{ReplicatedClass()};
    RpcManager m_rpc{nullptr, nullptr};
    std::int64_t m_ids = 0;
};

class LocalActors
{
public:
    bool Make(std::size_t count) { return m_actors.Spawn(count); }
    void Drop() { m_actors.Destroy(); }

private:
    Actors m_actors{LocalClass()};
};

// The fields stand for the actor's variables, so they are made before any pass.
class KitObjects
{
public:
    KitObjects()
    {
        m_fields.resize(kActorCounts[std::size(kActorCounts) - 1]);
        m_objects.reserve(m_fields.size());
    }
    bool Make(std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            PlainActor* fields = &m_fields[i];
            auto object = std::make_shared<Object>();
            auto group = std::make_shared<client::ingame::sync::ScheduledSyncGroup>();
            AddFieldProperties(*group, *fields, "BP_Racer_C.");
            object->AddSyncGroup(group);
            const auto id = static_cast<std::int64_t>(i + 1);
            m_rpc.RegisterProcedure(id, MakeTypedRpcProcedure<FVector, FVector, FQuat>(
                                            FString(u"Move"), [fields](FVector From, FVector, FQuat)
                                            { fields->Speed = static_cast<float>(From.X); }));
            m_rpc.RegisterProcedure(id, MakeTypedRpcProcedure<float>(FString(u"Honk"), [fields](float Pitch)
                                                                     { fields->Stamina = Pitch; }));
            m_objects.push_back(std::move(object));
        }
        return m_objects.size() == count &&
               m_objects.back()->GetSyncGroups()[0]->GetProperties().size() == kVariables;
    }
    void Drop()
    {
        for (std::size_t i = 1; i <= m_objects.size(); ++i)
            m_rpc.UnregisterProcedures(static_cast<std::int64_t>(i));
        m_objects.clear();
    }

private:
    std::vector<PlainActor> m_fields;
    std::vector<std::shared_ptr<Object>> m_objects;
    RpcManager m_rpc{nullptr, nullptr};
};

template <class Case>
void PerActor(benchmark::State& state, std::size_t count)
{
    Case actors;
    bool made = actors.Make(count);
    actors.Drop();
    Heap used;
    for (auto _ : state)
    {
        const Heap before = Heap::Now();
        made = made && actors.Make(count);
        used = Heap::Now() - before;
        actors.Drop();
    }
    if (!made)
    {
        state.SkipWithError("an actor was not made as described");
        return;
    }
    const auto perActor = [count](long long value) { return static_cast<double>(value) / count; };
    state.counters["bytes/actor"] = perActor(used.bytes);
    state.counters["blocks/actor"] = perActor(used.blocks);
    state.counters["allocs/actor"] = perActor(used.allocations);
}

class MemoryReporter : public MedianReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        MedianReporter::ReportRuns(runs);
        for (const Run& run : runs)
            m_failed = m_failed || run.error_occurred;
    }
    void Finalize() override
    {
        MedianReporter::Finalize();
        std::printf("\n%-22s %11s %11s %11s %11s %7s\n", "per actor, live", "replicated", "local",
                    "replication", "kit object", "ratio");
        for (const std::size_t count : kActorCounts)
        {
            for (const char* counter : {"bytes/actor", "blocks/actor"})
                PrintRow(count, counter);
        }
        std::printf(
            "replication: the replicated actor less the local one; ratio: replication / kit object\n");
    }
    bool Failed() const { return m_failed; }

private:
    void PrintRow(std::size_t count, const std::string& counter)
    {
        const std::string suffix = "/" + std::to_string(count);
        const double ours = m_counters.Get("ReplicatedActor" + suffix, counter);
        const double local = m_counters.Get("LocalActor" + suffix, counter);
        const double kit = m_counters.Get("KitObject" + suffix, counter);
        const std::string label = std::to_string(count) + " actors, " + counter.substr(0, counter.find('/'));
        if (ours == 0 || local == 0 || kit == 0)
        {
            std::printf("%-22s  (no result)\n", label.c_str());
            return;
        }
        std::printf("%-22s %11.0f %11.0f %11.0f %11.0f %7.2f\n", label.c_str(), ours, local, ours - local,
                    kit, (ours - local) / kit);
    }

    bool m_failed = false;
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kFatal + 1);
    // No facade: the replicator stays local, and nothing reads the project's Config.
    FHeadlessGame Game(FString(UTF8_TO_TCHAR(std::filesystem::temp_directory_path().string().c_str())));
    Game.StartWorld();
    const auto add = [](const char* name, void (*run)(benchmark::State&, std::size_t), std::size_t count)
    {
        const std::string full = std::string(name) + "/" + std::to_string(count);
        benchmark::RegisterBenchmark(full.c_str(),
                                     [run, count](benchmark::State& state) { run(state, count); })
            ->Iterations(1)
            ->Repetitions(kRepetitions);
    };
    for (const std::size_t count : kActorCounts)
    {
        add("ReplicatedActor", &PerActor<ReplicatedActors>, count);
        add("LocalActor", &PerActor<LocalActors>, count);
        add("KitObject", &PerActor<KitObjects>, count);
    }
    MemoryReporter reporter;
    const int result = RunRegistered(argc, argv, reporter);
    return reporter.Failed() ? 1 : result;
}
