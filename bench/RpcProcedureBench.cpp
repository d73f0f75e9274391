// One remote procedure call of a reflected function (FVector, FVector, FQuat) as a Blueprint procedure --
// a converter per parameter into a parameter block, then ProcessEvent -- against a typed procedure that
// converts the same three objects and calls the same function directly. The ratio is what reflection and
// the block cost per call.
#include "Replication/NolvaBlueprintRpcProcedure.h"
#include "Replication/TypedRpcProcedure.h"

#include "RunCounters.h"

#include "CoreMinimal.h"
#include "UObject/UObjectGlobals.h"
#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/StructWrapperObjects.h"
#include "net/logging/LogManager.h"
#include "nolva/platform/engine/Reflection.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

// Measures one call of the same three-argument function through two kinds of procedure, one built
// from the function's name and one from a lambda. Both cases build the same target and arguments
// before the timed loop, so that only Call is measured, and the function leaves a sum and a call
// count on the target. The median times are kept by case name and divided at the end, so the names
// registered in main must match those looked up in Finalize.
class URpcBenchTarget : public UObject
{
    GENERATED_BODY()
public:
    void Move(FVector From, FVector To, FQuat Rotation)
    {
        // Reads one member of each argument, so that each converted value is used; a call with
        // MoveArguments adds 1 + 5 + 0.8 = 6.8.
        Sum += From.X + To.Y + Rotation.W;
        ++Calls;
    }
    double Sum = 0;
    int64 Calls = 0;
};

IMPLEMENT_NOLVA_CLASS(
    URpcBenchTarget, UObject, "/Script/RpcBench",
    [](auto& C) {
        C.Function(TEXT("Move"), &URpcBenchTarget::Move, {TEXT("From"), TEXT("To"), TEXT("Rotation")});
    })

namespace nolva::bench
{
namespace
{

using FVectorObject = net::object::ComparableWrapperObjectImpl<FVector, -36>;

net::object::ObjectVector MoveArguments()
{
    return {std::make_shared<FVectorObject>(FVector(1, 2, 3)),
            std::make_shared<FVectorObject>(FVector(4, 5, 6)),
            std::make_shared<FQuatObject>(FQuat(0, 0.6, 0, 0.8))};
}

URpcBenchTarget* MakeTarget()
{
    URpcBenchTarget* Target = NewObject<URpcBenchTarget>();
    // Only a raw pointer refers to the target, so it is rooted against garbage collection until
    // DropTarget.
    Target->AddToRoot();
    return Target;
}

void DropTarget(benchmark::State& state, URpcBenchTarget* Target)
{
    if (Target->Calls == 0)
        state.SkipWithError("the procedure never ran");
    // The root must go first, since a rooted object survives the collection.
    Target->RemoveFromRoot();
    Target->MarkAsGarbage();
    CollectGarbage();
}

void CallBlueprint(benchmark::State& state)
{
    URpcBenchTarget* Target = MakeTarget();
    FNolvaBlueprintRpcProcedure Procedure(Target, FString(u"Move"));
    const net::object::ObjectVector Arguments = MoveArguments();
    for (auto _ : state)
        Procedure.Call(Arguments);
    benchmark::DoNotOptimize(Target->Sum);
    DropTarget(state, Target);
}

void CallTyped(benchmark::State& state)
{
    URpcBenchTarget* Target = MakeTarget();
    // The lambda holds the raw target pointer, so the target is dropped only after the last call.
    const auto Procedure = MakeTypedRpcProcedure<FVector, FVector, FQuat>(
        FString(u"Move"),
        [Target](FVector From, FVector To, FQuat Rotation) { Target->Move(From, To, Rotation); });
    const net::object::ObjectVector Arguments = MoveArguments();
    for (auto _ : state)
        Procedure->Call(Arguments);
    benchmark::DoNotOptimize(Target->Sum);
    DropTarget(state, Target);
}

constexpr int kRepetitions = 9;

class RatioReporter : public MedianReporter
{
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        const double ours = m_counters.RealTime("CallBlueprint");
        const double baseline = m_counters.RealTime("CallTyped");
        // RealTime gives 0 for a case that failed or was filtered out; there is then no ratio to
        // print.
        if (ours == 0 || baseline == 0)
            return;
        std::printf("\n%-36s %12s %12s %8s %7s\n", "procedure call", "ours", "baseline", "ratio", "target");
        std::printf("%-36s %12.1f %12.1f %8.2f %7.1f%s\n", "(FVector, FVector, FQuat) (ns)", ours, baseline,
                    ours / baseline, 2.0, ours / baseline > 2.0 ? "  (missed)" : "");
    }
};

} // namespace
} // namespace nolva::bench

int main(int argc, char** argv)
{
    using namespace nolva::bench;
    nolva::net::logging::LogManager::GetInstance().SetLevel(nolva::net::logging::kFatal + 1);
    // MedianReporter keeps only median aggregates, which exist only for repeated runs; without
    // repetitions the table would be left out.
    benchmark::RegisterBenchmark("CallBlueprint", &CallBlueprint)->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark("CallTyped", &CallTyped)->Repetitions(kRepetitions);
    RatioReporter reporter;
    return RunRegistered(argc, argv, reporter);
}
