/*
 * Lets a function of a UObject, found by name, be called as a remote procedure. The constructor
 * derives the procedure id from the name and prepares one converter per argument; Call puts the
 * arguments in the function's order, converts them into a parameter block and runs the function.
 * Both go through ForEachArgument, which keeps converter and argument positions in step. If the
 * setup does not complete, Call does nothing.
 */
#include "Replication/NolvaBlueprintRpcProcedure.h"

#include "NolvaNetworkFacade.h"
#include "Records/NolvaRpcContext.h"
#include "Replication/NolvaRpcArgumentConverter.h"
#include "UObject/Class.h"
#include "UObject/Object.h"
#include "UObject/UnrealType.h"

#include <cstring>
#include <new>

namespace
{

// The function's own parameters: an overriding function repeats them at the same offsets.
TFieldIterator<FProperty> OwnFields(const UFunction* Function)
{
    return TFieldIterator<FProperty>(Function, EFieldIteratorFlags::ExcludeSuper);
}

// Parameters come before local variables in a function's fields, so the first field that is not a
// parameter, or the return value, ends the list.
bool EndsArgumentList(const FProperty* Property)
{
    return !Property->HasAnyPropertyFlags(CPF_Parm) || Property->HasAnyPropertyFlags(CPF_ReturnParm);
}

// An array takes an argument even when flagged as an out parameter, as arrays passed by reference
// are. Other out parameters get none and keep their initialised value.
bool TakesArgument(const FProperty* Property)
{
    return CastField<FArrayProperty>(Property) != nullptr || !Property->HasAnyPropertyFlags(CPF_OutParm);
}

// Visit(Property) for each parameter that takes an argument, in order, until it returns false.
template <class F>
void ForEachArgument(const UFunction* Function, F&& Visit)
{
    for (TFieldIterator<FProperty> It = OwnFields(Function); It && !EndsArgumentList(*It); ++It)
        if (TakesArgument(*It) && !Visit(*It))
            return;
}

// Both the struct type and the name must match. FName comparison ignores case, so "Context" counts
// too.
bool IsContextParameter(const FProperty* Property)
{
    static const FName ContextName(TEXT("context"));
    const auto* Struct = CastField<FStructProperty>(Property);
    return Struct != nullptr && Struct->Struct == FNolvaRpcContext::StaticStruct() &&
           Property->GetFName() == ContextName;
}

// The call's parameter block: zeroed, every parameter initialised by its property, all of them destroyed
// and the memory freed at the end of the call whatever its outcome.
class FParameterBlock
{
public:
    explicit FParameterBlock(const UFunction* InFunction)
        : Function(InFunction), Alignment(static_cast<size_t>(InFunction->GetMinAlignment()))
    {
        // A function without parameters needs no block; Memory stays null and so does Get().
        if (Function->ParmsSize == 0)
            return;
        Memory = ::operator new (Function->ParmsSize, std::align_val_t{Alignment});
        std::memset(Memory, 0, Function->ParmsSize);
        for (TFieldIterator<FProperty> It = OwnFields(Function); It; ++It)
            if (It->HasAnyPropertyFlags(CPF_Parm))
                It->InitializeValue_InContainer(Memory);
    }
    ~FParameterBlock()
    {
        if (Memory == nullptr)
            return;
        // The same filter as in the constructor, so exactly the values initialised there are
        // destroyed. The memory must then be released with the alignment it was allocated with.
        for (TFieldIterator<FProperty> It = OwnFields(Function); It; ++It)
            if (It->HasAnyPropertyFlags(CPF_Parm))
                It->DestroyValue_InContainer(Memory);
        ::operator delete (Memory, std::align_val_t{Alignment});
    }
    // A copy would destroy the values and free the memory a second time.
    FParameterBlock(const FParameterBlock&) = delete;
    FParameterBlock& operator=(const FParameterBlock&) = delete;

    void* Get() const { return Memory; }

private:
    const UFunction* Function;
    size_t Alignment;
    void* Memory = nullptr;
};

} // namespace

// The id is set even when the function is not found; such a procedure exists but ignores its
// calls.
FNolvaBlueprintRpcProcedure::FNolvaBlueprintRpcProcedure(UObject* InTarget, FString FunctionName)
{
    m_hash = UNolvaNetworkFacade::ProcedureIdOf(FunctionName);
    m_permission = 0;
    Initialize(InTarget, FunctionName);
}

void FNolvaBlueprintRpcProcedure::Initialize(UObject* InTarget, const FString& FunctionName)
{
    const FName Name(*FunctionName);
    if (InTarget == nullptr)
        return;
    UFunction* Found = InTarget->FindFunction(Name);
    if (Found == nullptr)
        return;
    Target = InTarget;
    Function = Found;
    bool bComplete = true;
    int32 Position = 0;
    ForEachArgument(Function,
                    [&](const FProperty* Parameter)
                    {
                        auto Converter = FNolvaRpcArgumentConverter::CreateForParameter(Parameter);
                        if (IsContextParameter(Parameter))
                        {
                            // The context has a converter and a position like the other arguments:
                            // for F(A, context, B) the index is 1 and three converters are made.
                            ContextIndex = Position;
                            bPassContext = true;
                        }
                        if (Converter == nullptr)
                        {
                            // One parameter without a converter makes the whole function
                            // uncallable, as its arguments could not all be filled.
                            bComplete = false;
                            return false;
                        }
                        Converters.push_back(std::move(Converter));
                        ++Position;
                        return true;
                    });
    bInitialized = bComplete;
}

void FNolvaBlueprintRpcProcedure::Call(const nolva::net::object::ObjectVector& Arguments)
{
    UObject* Object = Target.Get();
    // The count includes the context if the function takes one. With ContextIndex set there is at
    // least one converter, so the list is not empty when back() is read below.
    if (Object == nullptr || Function == nullptr || !bInitialized || Arguments.size() != Converters.size())
        return;
    // The kit appends the context last; the function takes it at its own position.
    nolva::net::object::ObjectVector Ordered = Arguments;
    if (ContextIndex != -1)
    {
        // For F(A, context, B) the kit's [a, b, ctx] becomes [a, b], then [a, ctx, b] with the
        // insert at index 1.
        auto Context = std::move(Ordered.back());
        Ordered.pop_back();
        Ordered.insert(Ordered.begin() + ContextIndex, std::move(Context));
    }
    const FParameterBlock Block(Function);
    size_t Index = 0;
    bool bConverted = true;
    ForEachArgument(Function,
                    [&](const FProperty* Parameter)
                    {
                        const auto& Value = Ordered[Index];
                        // The first null value or failed conversion stops the walk.
                        bConverted = Value != nullptr &&
                                     Converters[Index]->Convert(
                                         Value, Parameter->ContainerPtrToValuePtr<void>(Block.Get()));
                        ++Index;
                        return bConverted;
                    });
    // The function runs only with a full set of arguments; otherwise the values converted so far
    // are just destroyed with Block.
    if (bConverted)
        Object->ProcessEvent(Function, Block.Get());
}
