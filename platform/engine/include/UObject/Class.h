// The reflection types: UStruct (fields, super chain), UScriptStruct, UClass, UFunction and UEnum, all made by
// the registrations of nolva/platform/engine/Reflection.h. Class names drop the C++ prefix; native classes
// have the path "/Script/<Module>.<Name>".
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Math/Transform.h"
#include "Misc/DateTime.h"
#include "Templates/Function.h"
#include "UObject/Object.h"

class FField;
class FProperty;

namespace nolva::platform::engine {
template <typename T>
class TClassBuilder;
class FReflectionAccess;
}  // namespace nolva::platform::engine

class UField : public UObject {
 public:
  static UClass* StaticClass();
};

class UStruct : public UField {
 public:
  static UClass* StaticClass();
  ~UStruct() override;

  UStruct* GetSuperStruct() const { return SuperStruct; }
  bool IsChildOf(const UStruct* SomeBase) const;
  // This struct's own fields in declaration order (then each super's, through TFieldIterator).
  FField* ChildProperties = nullptr;
  // Searches this struct, then its supers, ignoring case.
  FProperty* FindPropertyByName(FName Name) const;
  int32 GetPropertiesSize() const { return PropertiesSize; }
  int32 GetMinAlignment() const { return MinAlignment; }
  // Appends a field this struct then owns.
  void AddField(FField* Field);

 protected:
  friend class nolva::platform::engine::FReflectionAccess;
  UStruct* SuperStruct = nullptr;
  FField* LastChild = nullptr;
  int32 PropertiesSize = 0;
  int32 MinAlignment = 1;
};

class UScriptStruct : public UStruct {
 public:
  static UClass* StaticClass();
  struct ICppStructOps {
    virtual ~ICppStructOps() = default;
    virtual void Construct(void* Dest) const = 0;
    virtual void Destruct(void* Dest) const = 0;
    virtual void Copy(void* Dest, const void* Src) const = 0;
  };
  int32 GetStructureSize() const { return PropertiesSize; }
  void InitializeStruct(void* Dest, int32 ArrayDim = 1) const;
  void DestroyStruct(void* Dest, int32 ArrayDim = 1) const;
  void CopyScriptStruct(void* Dest, const void* Src, int32 ArrayDim = 1) const;
  const ICppStructOps* GetCppStructOps() const { return CppStructOps; }

 private:
  friend class nolva::platform::engine::FReflectionAccess;
  const ICppStructOps* CppStructOps = nullptr;
};

class UFunction : public UStruct {
 public:
  static UClass* StaticClass();
  using FNativeThunk = TFunction<void(UObject* Context, void* Parms)>;

  EFunctionFlags FunctionFlags = FUNC_None;
  uint8 NumParms = 0;
  uint16 ParmsSize = 0;
  uint16 ReturnValueOffset = 0xFFFF;

  bool HasAnyFunctionFlags(EFunctionFlags Flags) const { return (FunctionFlags & Flags) != FUNC_None; }
  UClass* GetOuterUClass() const;
  FProperty* GetReturnProperty() const;
  UFunction* GetSuperFunction() const { return static_cast<UFunction*>(SuperStruct); }
  const FNativeThunk& GetNativeThunk() const { return Thunk; }

 private:
  friend class nolva::platform::engine::FReflectionAccess;
  FNativeThunk Thunk;
};

class UClass : public UStruct {
 public:
  static UClass* StaticClass();
  using FClassConstructor = void (*)(void* Memory);

  UClass* GetSuperClass() const { return static_cast<UClass*>(SuperStruct); }
  // The class default object, made on first request.
  UObject* GetDefaultObject(bool bCreateIfNeeded = true);
  UFunction* FindFunctionByName(FName Name, EIncludeSuperFlag::Type Super = EIncludeSuperFlag::IncludeSuper) const;
  const TArray<UFunction*>& GetFunctions() const { return Functions; }
  EClassFlags ClassFlags = CLASS_None;
  bool HasAnyClassFlags(EClassFlags Flags) const { return (ClassFlags & Flags) != CLASS_None; }
  template <typename T>
  bool IsChildOf() const {
    return UStruct::IsChildOf(T::StaticClass());
  }
  using UStruct::IsChildOf;

 private:
  friend class nolva::platform::engine::FReflectionAccess;
  FClassConstructor ClassConstructor = nullptr;
  UObject* ClassDefaultObject = nullptr;
  TArray<UFunction*> Functions;
  int32 NameCounter = 0;
  // Set by the first object of the class: its layout may not grow after that.
  bool bLayoutSealed = false;
};

class UEnum : public UField {
 public:
  static UClass* StaticClass();
  int32 NumEnums() const { return Names.Num(); }
  FName GetNameByIndex(int32 Index) const;
  int64 GetValueByIndex(int32 Index) const;
  FString GetNameStringByValue(int64 Value) const;
  FName GetNameByValue(int64 Value) const;
  // INDEX_NONE when absent.
  int64 GetValueByName(FName Name) const;
  int32 GetIndexByValue(int64 Value) const;
  bool IsValidEnumValue(int64 Value) const { return GetIndexByValue(Value) != INDEX_NONE; }

 private:
  friend class nolva::platform::engine::FReflectionAccess;
  TArray<TPair<FName, int64>> Names;
};

class UPackage : public UObject {
 public:
  static UClass* StaticClass();
};

// The UClass of T or of one of its subclasses.
template <typename T>
class TSubclassOf {
 public:
  TSubclassOf() = default;
  TSubclassOf(std::nullptr_t) {}
  TSubclassOf(UClass* InClass) : Class(InClass) {}
  template <typename U>
  requires std::is_base_of_v<T, U> TSubclassOf(const TSubclassOf<U>& Other) : Class(Other.Get()) {}
  // Null when the class is not a T.
  UClass* Get() const { return Class != nullptr && Class->IsChildOf(T::StaticClass()) ? Class : nullptr; }
  operator UClass*() const { return Get(); }
  UClass* operator->() const { return Get(); }
  T* GetDefaultObject() const { return Get() != nullptr ? static_cast<T*>(Get()->GetDefaultObject()) : nullptr; }
  friend bool operator==(const TSubclassOf& A, const TSubclassOf& B) { return A.Class == B.Class; }

 private:
  UClass* Class = nullptr;
};

// Defined by IMPLEMENT_NOLVA_ENUM for each registered enum.
template <typename E>
UEnum* StaticEnum();

// The built-in structs of the math types.
template <typename T>
struct TBaseStructure;
#define NOLVA_DECLARE_BASE_STRUCTURE(Type) \
  template <>                              \
  struct TBaseStructure<Type> {            \
    static UScriptStruct* Get();           \
  };
NOLVA_DECLARE_BASE_STRUCTURE(FVector)
NOLVA_DECLARE_BASE_STRUCTURE(FVector3f)
NOLVA_DECLARE_BASE_STRUCTURE(FRotator)
NOLVA_DECLARE_BASE_STRUCTURE(FRotator3f)
NOLVA_DECLARE_BASE_STRUCTURE(FQuat)
NOLVA_DECLARE_BASE_STRUCTURE(FQuat4f)
NOLVA_DECLARE_BASE_STRUCTURE(FTransform)
NOLVA_DECLARE_BASE_STRUCTURE(FTransform3f)
NOLVA_DECLARE_BASE_STRUCTURE(FDateTime)
