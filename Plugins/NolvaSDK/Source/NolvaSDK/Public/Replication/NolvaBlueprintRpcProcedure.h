// A function of an engine object, found by name, as a remote procedure of a network object. Its argument
// list is read once, from the function's reflected parameters: the parameters before the first one that is
// no parameter or the return value, of which an array always takes an argument and any other one unless it
// is an out (or by-reference) parameter. A parameter named "context" (any letter case) of the struct
// FNolvaRpcContext, taken by value, receives the caller from the call context the kit appends.
//
// Outcomes of a call, all silent:
//   target gone, no such function, a parameter without a conversion   nothing
//   argument count other than the parameters that take one            nothing
//   an empty element, an object of the wrong class, a context
//   without a sender                                                  nothing (the function is not called)
//   otherwise                                                         the function runs through ProcessEvent
// Every parameter of the call's block is initialised by its property first and destroyed after the call
// or the failed conversion.
#pragma once

#include "CoreMinimal.h"
#include "UObject/WeakObjectPtrTemplates.h"
#include "client/ingame/rpc/RpcProcedure.h"

#include <memory>
#include <vector>

class FNolvaRpcArgumentConverter;
class UFunction;
class UObject;

class FNolvaBlueprintRpcProcedure final : public nolva::client::ingame::rpc::RpcProcedure
{
public:
    FNolvaBlueprintRpcProcedure(UObject* Target, FString FunctionName);

    bool WantsContext() const override { return bPassContext; }
    void Call(const nolva::net::object::ObjectVector& Arguments) override;

    // Null when the target had no function of that name.
    const UFunction* GetFunction() const { return Function; }
    // Every parameter that takes an argument received a converter.
    bool IsInitialized() const { return bInitialized; }
    // Among the parameters that take an argument; -1 without a context parameter.
    int32 GetContextIndex() const { return ContextIndex; }
    // The converters, in parameter order (the context's included).
    const std::vector<std::shared_ptr<FNolvaRpcArgumentConverter>>& GetConverters() const
    {
        return Converters;
    }

private:
    void Initialize(UObject* InTarget, const FString& FunctionName);

    bool bPassContext = false;
    std::vector<std::shared_ptr<FNolvaRpcArgumentConverter>> Converters;
    // Checked at each call: a procedure left under an id may outlive its actor.
    TWeakObjectPtr<UObject> Target;
    UFunction* Function = nullptr;
    bool bInitialized = false;
    int32 ContextIndex = -1;
};
