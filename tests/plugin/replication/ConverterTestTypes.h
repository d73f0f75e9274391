// The parameters the converter tests fill: one member per engine type a procedure parameter may have,
// including the containers and the types that have no conversion.
#pragma once

#include "Containers/EnumAsByte.h"
#include "CoreMinimal.h"
#include "Records/NolvaRpcContext.h"
#include "SyncTestTypes.h"
#include "UObject/UnrealType.h"

// Gives each parameter type a named, typed slot in one object, so a test can fill a slot and read
// it back. It has no methods of its own. Built-in scalars, the enum Mode and the raw pointer start
// at explicit defaults, while strings, math types and containers rely on their own constructors.
class USyncConverterTarget : public UObject
{
    GENERATED_BODY()
public:
    bool B = false;
    uint8 Byte = 0;
    // TEnumAsByte stores an unscoped enum in one byte, so this slot differs from both the plain
    // Byte and the scoped enum Mode.
    TEnumAsByte<ESyncTestLegacy> LegacyByte;
    int32 I = 0;
    float F = 0;
    double D = 0;
    FString S;
    FText T;
    FVector V;
    // Float precision beside the double precision of FVector, so the two widths stay separate
    // cases.
    FVector3f V3f;
    FRotator R;
    FRotator3f R3f;
    FTransform X;
    FTransform3f X3f;
    FQuat Q;
    FQuat4f Q4f;
    FNolvaRpcContext Context;
    TArray<bool> BoolArray;
    TArray<uint8> ByteArray;
    TArray<int32> IntArray;
    TArray<float> FloatArray;
    TArray<double> DoubleArray;
    TArray<FString> StringArray;
    TArray<FText> TextArray;
    TArray<FVector> VectorArray;
    TArray<FQuat4f> Quat4fArray;
    TArray<FTransform> TransformArray;
    TSet<int32> IntSet;
    TSet<FVector3f> Vector3fSet;
    TSet<double> DoubleSet;
    TSet<FQuat> QuatSet;
    TSet<bool> BoolSet;
    TMap<int32, bool> IntBoolMap;
    TMap<FString, FRotator> StringRotatorMap;
    TMap<int32, double> IntDoubleMap;
    TMap<FName, int32> NameIntMap;
    TMap<int64, int32> Int64IntMap;
    TMap<int32, FName> IntNameMap;
    // No conversion.
    int8 I8 = 0;
    int16 I16 = 0;
    uint16 U16 = 0;
    uint32 U32 = 0;
    int64 I64 = 0;
    uint64 U64 = 0;
    FName N;
    ESyncTestMode Mode = ESyncTestMode::Idle;
    UObject* Ref = nullptr;
    TWeakObjectPtr<UObject> Weak;
    FSyncTestStats Stats;
    TArray<int64> Int64Array;
    TArray<FName> NameArray;
};
