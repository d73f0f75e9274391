// Reflection markers and flag words. UCLASS() and friends expand to nothing (no header tool runs);
// GENERATED_BODY() declares StaticClass() and StaticStruct() for every type and leaves access public, so a
// type whose registration is missing fails to link instead of silently naming its base class.
#pragma once

#include "CoreTypes.h"

// Supplies the macros and flag words that reflected types are declared with. The marker macros
// vanish at compile time, so what is written inside them has no effect on the program.
// GENERATED_BODY adds the two static lookups to a type. Each flag enum is one word of single bits
// with zero as its empty value, and NOLVA_ENUM_FLAGS gives it typed bit operators, so the has-any
// tests in the object, class and property types can compare the masked result with that empty
// value.
#define UCLASS(...)
#define USTRUCT(...)
#define UENUM(...)
#define UPROPERTY(...)
#define UFUNCTION(...)
#define UPARAM(...)
#define UMETA(...)
#define UINTERFACE(...)
// Naming the types with the class keyword lets a header use this macro before UClass and
// UScriptStruct are defined, because only pointers to them appear here.
#define GENERATED_BODY(...)           \
 public:                              \
  static class UClass* StaticClass(); \
  static class UScriptStruct* StaticStruct();
#define GENERATED_UCLASS_BODY(...) GENERATED_BODY()
#define GENERATED_USTRUCT_BODY(...) GENERATED_BODY()

// Int must be the enum's underlying type. The casts to it select the built-in operators, so these
// overloads do not call themselves, and a narrower type would drop the high bits of a 64-bit flag
// word.
#define NOLVA_ENUM_FLAGS(Enum, Int)                                                           \
  inline constexpr Enum operator|(Enum A, Enum B) {                                           \
    return static_cast<Enum>(static_cast<Int>(A) | static_cast<Int>(B));                      \
  }                                                                                           \
  inline constexpr Enum operator&(Enum A, Enum B) {                                           \
    return static_cast<Enum>(static_cast<Int>(A) & static_cast<Int>(B));                      \
  }                                                                                           \
  inline constexpr Enum operator~(Enum A) { return static_cast<Enum>(~static_cast<Int>(A)); } \
  inline Enum& operator|=(Enum& A, Enum B) { return A = A | B; }                              \
  inline Enum& operator&=(Enum& A, Enum B) { return A = A & B; }

enum EObjectFlags : uint32 {
  RF_NoFlags = 0,
  RF_Public = 0x1,
  RF_Standalone = 0x2,
  RF_Transactional = 0x8,
  RF_ClassDefaultObject = 0x10,
  RF_ArchetypeObject = 0x20,
  RF_Transient = 0x40,
  RF_MarkAsRootSet = 0x80,
  RF_BeginDestroyed = 0x8000,
  RF_FinishDestroyed = 0x10000,
  // CreateDefaultSubobject sets this. For a transient subobject made by a class default object it
  // passes 0x40000 | 0x40 | 0x20 = 0x40060.
  RF_DefaultSubObject = 0x40000,
  RF_WasLoaded = 0x80000,
};
NOLVA_ENUM_FLAGS(EObjectFlags, uint32)
#define GARBAGE_COLLECTION_KEEPFLAGS RF_NoFlags

enum EPropertyFlags : uint64 {
  CPF_None = 0,
  CPF_Edit = 0x1,
  CPF_ConstParm = 0x2,
  CPF_BlueprintVisible = 0x4,
  CPF_BlueprintReadOnly = 0x10,
  CPF_Net = 0x20,
  CPF_Parm = 0x80,
  CPF_OutParm = 0x100,
  CPF_ZeroConstructor = 0x200,
  CPF_ReturnParm = 0x400,
  CPF_Transient = 0x2000,
  CPF_Config = 0x4000,
  CPF_EditConst = 0x20000,
  CPF_InstancedReference = 0x80000,
  CPF_ReferenceParm = 0x8000000,
  CPF_BlueprintAssignable = 0x10000000,
  CPF_Deprecated = 0x20000000,
  CPF_RepSkip = 0x80000000,
  // This and the larger values need the 64-bit word. Entries are not in numeric order, so check
  // the whole list before taking a bit.
  CPF_RepNotify = 0x100000000,
  CPF_SaveGame = 0x1000000,
  CPF_BlueprintCallable = 0x100000000000,
  CPF_ExposeOnSpawn = 0x1000000000000,
};
NOLVA_ENUM_FLAGS(EPropertyFlags, uint64)

enum EFunctionFlags : uint32 {
  FUNC_None = 0,
  FUNC_Final = 0x1,
  FUNC_Net = 0x40,
  FUNC_NetReliable = 0x80,
  FUNC_Native = 0x400,
  FUNC_Event = 0x800,
  FUNC_Static = 0x2000,
  FUNC_NetMulticast = 0x4000,
  FUNC_MulticastDelegate = 0x10000,
  FUNC_Public = 0x20000,
  FUNC_Delegate = 0x100000,
  FUNC_NetServer = 0x200000,
  FUNC_HasOutParms = 0x400000,
  FUNC_NetClient = 0x1000000,
  FUNC_BlueprintCallable = 0x4000000,
  FUNC_BlueprintEvent = 0x8000000,
  FUNC_BlueprintPure = 0x10000000,
  FUNC_Const = 0x40000000,
};
NOLVA_ENUM_FLAGS(EFunctionFlags, uint32)

enum EClassFlags : uint32 {
  CLASS_None = 0,
  CLASS_Abstract = 0x1,
  CLASS_Native = 0x80,
  CLASS_CompiledFromBlueprint = 0x40000,
};
NOLVA_ENUM_FLAGS(EClassFlags, uint32)

namespace EFieldIteratorFlags {
enum SuperClassFlags { ExcludeSuper = 0, IncludeSuper };
enum DeprecatedPropertyFlags { ExcludeDeprecated = 0, IncludeDeprecated };
enum InterfaceClassFlags { ExcludeInterfaces = 0, IncludeInterfaces };
}  // namespace EFieldIteratorFlags

namespace EIncludeSuperFlag {
// A separate type from SuperClassFlags above with the same enumerator names:
// UClass::FindFunctionByName takes this one, TFieldIterator the other.
enum Type { ExcludeSuper = 0, IncludeSuper };
}
