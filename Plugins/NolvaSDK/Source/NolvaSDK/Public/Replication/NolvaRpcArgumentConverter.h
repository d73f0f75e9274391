// Turning one received kit value object into the value of one parameter of an engine function, for the
// Blueprint remote procedures. A converter is chosen from the parameter's engine property once, when the
// procedure is registered, and used for every call.
//
// Outcomes of Convert(value, destination), exactly one:
//   value is (a subclass of) the converter's kit class    the engine value is assigned at destination; true
//   another class, null, or the rejecting converter       nothing written; false (the call is dropped)
// Nothing is ever reported.
//
// Outcomes of the factories:
//   a type with a conversion                               a new converter
//   an element type the kit has no container class for    the rejecting converter: the procedure registers,
//   (double arrays, sets and map values; quaternion sets)  every call to it fails
//   any other type                                         null: the procedure does not register
#pragma once

#include "CoreMinimal.h"
#include "UObject/UnrealType.h"
#include "net/object/Object.h"

#include <memory>

class FNolvaRpcArgumentConverter
{
public:
    virtual ~FNolvaRpcArgumentConverter() = default;
    // Destination: the parameter inside the call's parameter block, already initialised by its property.
    virtual bool Convert(std::shared_ptr<nolva::net::object::Object> Value, void* Destination) const = 0;

    // A parameter that is not an array, set or map: bool, byte (with or without an enum), int32, float,
    // double (from a float object), FString, FText, the engine vectors, rotators, quaternions and
    // transforms, FNolvaRpcContext (from the call context; a context without a sender fails) and
    // FNolvaNetworkId.
    static std::shared_ptr<FNolvaRpcArgumentConverter> CreateForProperty(const FProperty* Property);
    static std::shared_ptr<FNolvaRpcArgumentConverter> CreateForArrayElement(const FProperty* Element);
    static std::shared_ptr<FNolvaRpcArgumentConverter> CreateForSetElement(const FProperty* Element);
    // Keys of int32 or FString only.
    static std::shared_ptr<FNolvaRpcArgumentConverter> CreateForMap(const FProperty* Key,
                                                                    const FProperty* Value);
    // Any parameter: an array, set or map by its element (or key and value) property, else by itself.
    static std::shared_ptr<FNolvaRpcArgumentConverter> CreateForParameter(const FProperty* Parameter);
    // False for every value.
    static std::shared_ptr<FNolvaRpcArgumentConverter> Reject();
};
