// Reflected classes and structs the stand-in's reflection, lifetime and delegate tests share.
#pragma once

#include "CoreMinimal.h"
#include "Delegates/Delegate.h"
#include "UObject/UnrealType.h"

// The gap between On and Auto lets tests tell a listed value from one that is merely in range.
enum class ETestMode : uint8 { Off = 0, On = 1, Auto = 7 };

// Ref sits one level down when the struct is a member, so the collector has to look inside struct
// properties to find it.
struct FTestPoint {
  GENERATED_BODY()
  int32 Id = 0;
  FVector Where;
  UObject* Ref = nullptr;
};

// Dynamic delegates bind by function name, so a handler has to be registered with its class to be
// found.
DECLARE_DYNAMIC_MULTICAST_DELEGATE_TwoParams(FOnTestSignal, int32, Count, const FString&, Text);
DECLARE_DYNAMIC_DELEGATE_OneParam(FOnTestSingle, int32, Count);

class UTestBase : public UObject {
  GENERATED_BODY()
 public:
  int32 BaseNumber = 5;
  UObject* BaseRef = nullptr;
  void Poke(int32 By) { BaseNumber += By; }
};

class UTestThing : public UTestBase {
  GENERATED_BODY()
 public:
  // Each UTestThing brings a second object with it, which matters wherever live objects are
  // counted.
  UTestThing() { Child = CreateDefaultSubobject<UTestBase>(FName(u"Child")); }
  // Counts first, so objects that skip the base call are counted too. The base call is required:
  // the collector treats an object that did not reach UObject::BeginDestroy as a fatal error.
  void BeginDestroy() override {
    ++DestroyedCount();
    if (!bSkipBaseBeginDestroy) UObject::BeginDestroy();
  }
  // One counter for the whole process, returned by reference so that a test can reset it by
  // assignment. Default and probe objects count as well.
  static int32& DestroyedCount() {
    static int32 Count = 0;
    return Count;
  }

  uint8 Small = 0;
  bool bNative = false;
  uint8 bFlagA : 1 = 0;
  uint8 bFlagB : 1 = 0;
  int16 Wide = 0;
  FString Label;
  FName Tag;
  FText Shown;
  ETestMode Mode = ETestMode::Off;
  TEnumAsByte<ETestMode> ByteMode;
  double Samples[3] = {};
  TArray<UObject*> Items;
  TSet<int32> Numbers;
  TMap<FString, UObject*> Named;
  UTestBase* Child = nullptr;
  TObjectPtr<UObject> Held;
  TWeakObjectPtr<UObject> Watched;
  TSubclassOf<UTestBase> Kind;
  FTestPoint Point;
  FRotator Facing;
  FOnTestSignal OnSignal;
  bool bSkipBaseBeginDestroy = false;

  int32 Calls = 0;
  FString LastText;
  void OnSignalHandler(int32 Count, const FString& Text) {
    Calls += Count;
    LastText = Text;
  }
  // The factor shows which handler ran: a Count of 3 adds 300 here but 3 in OnSignalHandler.
  void OnOther(int32 Count) { Calls += Count * 100; }
  void OnOtherUnregistered(int32 Count) { Calls += Count; }
  void OnFloat(float Value) { Calls += static_cast<int32>(Value); }
  // The length of B is read after Out is written, so one string passed for both would be counted
  // with the added mark.
  int32 Add(int32 A, const FString& B, FString& Out) const {
    Out = B + u"!";
    return A + B.Len();
  }
  static FString Join(const FString& A, int32 B) { return A + FString::FromInt(B); }
};

// The byte of the bit-field bools, found at run time: the layout of bit-fields is the compiler's.
int32 TestFlagByte();
