// The plugin's sync properties over reflected engine variables against kit sync properties over plain C++
// fields, in one sync batch of 10, 100 and 500 actors of 8 variables each: every actor's group is collected
// against its last sent values with one variable changed, as the kit collects a replica update. Both sides
// send the same value kinds, so the ratio is what reflection, the weak object check and the cache cost.
// Also reports the bytes per second of a 100-element int array read and written to the object stream.
#include "Replication/UESyncPropertyUtils.h"

#include "FieldSyncProperties.h"
#include "RunCounters.h"

#include "CoreMinimal.h"
#include "Replication/UESyncValueKinds.h"
#include "UObject/UObjectGlobals.h"
#include "client/ingame/sync/ManualSyncGroup.h"
#include "client/ingame/sync/PropertyMap.h"
#include "net/io/msgpack/MessagePackEncoder.h"
#include "net/logging/LogManager.h"
#include "net/object/SuperFastHash.h"
#include "net/serialization/Serialization.h"
#include "net/serialization/SerializationManager.h"
#include "net/stream/MemoryStream.h"
#include "nolva/platform/engine/Reflection.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Times the collection of changed variables for batches of actors, once over reflected object
// properties and once over plain fields, and separately the encoding of one int array. Both batch
// cases add their properties to one group per actor, record the starting values and then run the
// same timed loop, which differs only in the function that changes a variable. The reporter keeps
// median times by case name and prints a ratio for each actor count, so the names built in main
// and in Finalize must agree.
class USyncBenchActor : public UObject
{
    GENERATED_BODY()
public:
    int32 Health = 100;
    int32 Ammo = 30;
    float Speed = 600;
    float Stamina = 1;
    double Score = 0;
    bool bAlive = true;
    uint8 Team = 2;
    int64 Coins = 0;
    TArray<int32> Samples;
};

IMPLEMENT_NOLVA_CLASS(USyncBenchActor, UObject, "/Script/SyncBench",
                      [](auto& C)
                      {
                          C.Property(TEXT("Health"), &USyncBenchActor::Health, CPF_Net);
                          C.Property(TEXT("Ammo"), &USyncBenchActor::Ammo, CPF_Net);
                          C.Property(TEXT("Speed"), &USyncBenchActor::Speed, CPF_Net);
                          C.Property(TEXT("Stamina"), &USyncBenchActor::Stamina, CPF_Net);
                          C.Property(TEXT("Score"), &USyncBenchActor::Score, CPF_Net);
                          C.Property(TEXT("bAlive"), &USyncBenchActor::bAlive, CPF_Net);
                          C.Property(TEXT("Team"), &USyncBenchActor::Team, CPF_Net);
                          C.Property(TEXT("Coins"), &USyncBenchActor::Coins, CPF_Net);
                          // Registered like the scalars, so the property iterator in SyncBatchOurs
                          // meets it too and has to skip it by name.
                          C.Property(TEXT("Samples"), &USyncBenchActor::Samples, CPF_Net);
                      })

namespace nolva::bench
{
namespace
{

using client::ingame::sync::ChangeCollector;
using client::ingame::sync::ManualSyncGroup;
using client::ingame::sync::PropertyMap;

// One actor's group and the values last sent for it.
struct Synced
{
    std::shared_ptr<ManualSyncGroup> group = std::make_shared<ManualSyncGroup>();
    PropertyMap sent;

    // Records the starting values as already sent, so that the timed passes compare against them.
    // Call it after all properties have been added to the group.
    void Prime() { group->Sync(sent); }
};

// One iteration is a pass over all the actors, so the reported time is that of a whole batch, not
// of one actor. The call through std::function is paid by both sides.
void RunBatch(benchmark::State& state, std::vector<Synced>& actors,
              const std::function<void(std::size_t)>& change)
{
    ChangeCollector collector;
    std::size_t changes = 0;
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < actors.size(); ++i)
        {
            change(i);
            // One collector serves all actors in turn. Begin binds it to this actor's sent values,
            // and the changes are counted before End closes the collection.
            collector.Begin(actors[i].sent);
            actors[i].group->SyncChanges(collector);
            changes += collector.Changes().size();
            collector.End();
        }
    }
    benchmark::DoNotOptimize(changes);
}

void SyncBatchOurs(benchmark::State& state, std::size_t count)
{
    std::vector<USyncBenchActor*> objects;
    // The objects and actors vectors run in parallel: index i names the same actor in both, which
    // the change function below relies on.
    std::vector<Synced> actors(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        auto* object = NewObject<USyncBenchActor>();
        // The vector of raw pointers does not keep the objects alive for the garbage collector, so
        // each is rooted until the batch is over.
        object->AddToRoot();
        objects.push_back(object);
        for (TFieldIterator<FProperty> it(USyncBenchActor::StaticClass()); it; ++it)
        {
            // The eight scalars; the array has a benchmark of its own.
            if (it->GetFName() != FName(u"Samples"))
            {
                UESyncPropertyUtils::AddUESyncProperty(*it, object, actors[i].group);
            }
        }
        actors[i].Prime();
    }
    // Each pass raises Health again (100, 101, 102 and so on), so that every collection finds a
    // value that differs from the last one sent.
    RunBatch(state, actors, [&](std::size_t i) { ++objects[i]->Health; });
    for (USyncBenchActor* object : objects)
    {
        object->RemoveFromRoot();
        object->MarkAsGarbage();
    }
    // One collection after the loop frees the whole batch, so that its objects do not pile up over
    // the repetitions.
    CollectGarbage();
}

void SyncBatchBaseline(benchmark::State& state, std::size_t count)
{
    // Sized once and not resized afterwards, so that the elements stay at the same addresses while
    // the properties and the change function use them.
    std::vector<PlainActor> fields(count);
    std::vector<Synced> actors(count);
    const std::string prefix = "SyncBenchActor.";
    for (std::size_t i = 0; i < count; ++i)
    {
        AddFieldProperties(*actors[i].group, fields[i], prefix);
        actors[i].Prime();
    }
    RunBatch(state, actors, [&](std::size_t i) { ++fields[i].Health; });
}

// A 100-element int array read and written to the object stream, in bytes per second.
void ArrayToStream(benchmark::State& state)
{
    auto* object = NewObject<USyncBenchActor>();
    object->AddToRoot();
    for (int i = 0; i < 100; ++i)
    {
        // The values run from 0 to 99000, so they range from one that fits in a single byte to
        // ones that need more than 16 bits.
        object->Samples.Add(i * 1000);
    }
    auto group = std::make_shared<ManualSyncGroup>();
    UESyncPropertyUtils::AddUESyncProperty(
        USyncBenchActor::StaticClass()->FindPropertyByName(FName(u"Samples")), object, group);
    const auto& samples = group->GetProperties().front();
    net::stream::MemoryStream stream(4096);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        // Emptied on each pass, so that Available below gives the bytes of this pass alone.
        stream.Clear();
        net::io::msgpack::MessagePackEncoder encoder;
        encoder.SetStream(&stream);
        // Reading the array into a value object is inside the timed loop, as is the making of the
        // encoder.
        const auto value = samples->GetValue();
        benchmark::DoNotOptimize(net::serialization::Serialize(encoder, value->GetMetaClass(), value.get()));
        // Counts encoded bytes, so the reported rate is that of the stream and not of the array's
        // 400 bytes in memory.
        bytes += stream.Available();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    object->RemoveFromRoot();
    object->MarkAsGarbage();
    CollectGarbage();
}

constexpr int kRepetitions = 9;
// Used by main to register the cases and by Finalize to look them up, so a count added here
// appears in both.
constexpr std::size_t kActorCounts[] = {10, 100, 500};

class RatioReporter : public MedianReporter
{
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        std::printf("\n%-36s %12s %12s %8s %7s\n", "sync batch, 8 variables each", "ours", "baseline",
                    "ratio", "target");
        for (const std::size_t count : kActorCounts)
        {
            const double ours = m_counters.RealTime("SyncBatchOurs/" + std::to_string(count));
            const double baseline = m_counters.RealTime("SyncBatchBaseline/" + std::to_string(count));
            // A count with either side missing is left out, while the other counts still get their
            // row.
            if (ours == 0 || baseline == 0)
            {
                continue;
            }
            // The times are per batch: 60000 ns against 50000 ns gives 1.20, within the target,
            // and 80000 ns gives 1.60, marked as missed.
            std::printf("%-36s %12.0f %12.0f %8.2f %7.1f%s\n",
                        (std::to_string(count) + " actors (ns)").c_str(), ours, baseline, ours / baseline,
                        1.5, ours / baseline > 1.5 ? "  (missed)" : "");
        }
    }
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kFatal + 1);
    nolva::net::serialization::SerializationManager::GetInstance();
    for (const std::size_t count : kActorCounts)
    {
        // The count is made part of the name instead of a benchmark argument, because
        // MedianReporter keeps runs by function name alone; with arguments the three sizes would
        // overwrite each other.
        const std::string suffix = "/" + std::to_string(count);
        // The count is captured by value, since the case runs after this loop has ended.
        benchmark::RegisterBenchmark(("SyncBatchOurs" + suffix).c_str(),
                                     [count](benchmark::State& state) { SyncBatchOurs(state, count); })
            ->Repetitions(kRepetitions);
        benchmark::RegisterBenchmark(("SyncBatchBaseline" + suffix).c_str(),
                                     [count](benchmark::State& state) { SyncBatchBaseline(state, count); })
            ->Repetitions(kRepetitions);
    }
    benchmark::RegisterBenchmark("ArrayToStream", &ArrayToStream)->Repetitions(kRepetitions);
    RatioReporter reporter;
    return RunRegistered(argc, argv, reporter);
}
