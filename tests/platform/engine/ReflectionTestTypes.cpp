/*
 * Registers the shared test types with the reflection system by listing their properties and
 * functions under the names the tests look up. Each macro is given a lambda that fills in the
 * class or struct. TestFlagByte supplies the one piece of layout a member pointer cannot give, the
 * byte that holds the bit-fields. The order of the entries is the order in which field iterators
 * return them, and the tests depend on it.
 */
#include "ReflectionTestTypes.h"

#include <cstring>

#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_ENUM(ETestMode, "/Script/EngineTest", {{TEXT("Off"), 0}, {TEXT("On"), 1}, {TEXT("Auto"), 7}})

IMPLEMENT_NOLVA_STRUCT(FTestPoint, "/Script/EngineTest", [](auto& S) {
  S.Property(TEXT("Id"), &FTestPoint::Id);
  S.Property(TEXT("Where"), &FTestPoint::Where);
  S.Property(TEXT("Ref"), &FTestPoint::Ref);
})

IMPLEMENT_NOLVA_CLASS(UTestBase, UObject, "/Script/EngineTest", [](auto& C) {
  C.Property(TEXT("BaseNumber"), &UTestBase::BaseNumber, CPF_Edit);
  C.Property(TEXT("BaseRef"), &UTestBase::BaseRef, CPF_Deprecated);
  // The list names the parameters in signature order; their types come from the function pointer.
  C.Function(TEXT("Poke"), &UTestBase::Poke, {TEXT("By")});
})

int32 TestFlagByte() {
  // Set one flag on a zeroed object and find the byte that changed.
  alignas(UTestThing) unsigned char Probe[sizeof(UTestThing)] = {};
  // Called from inside UTestThing's own registration, so objects of the class must be
  // constructible before its properties are complete.
  auto* Thing = NewObject<UTestThing>();
  const int32 Size = static_cast<int32>(sizeof(UTestThing));
  std::memcpy(Probe, static_cast<void*>(Thing), sizeof(Probe));
  Thing->bFlagB = 1;
  // Points at the live object, while Probe keeps the bytes from before the flag was set. The loop
  // finds the byte that differs, or leaves INDEX_NONE if none does.
  const auto* After = reinterpret_cast<const unsigned char*>(Thing);
  int32 Found = INDEX_NONE;
  for (int32 I = 0; I < Size; ++I)
    if (Probe[I] != After[I]) Found = I;
  Thing->bFlagB = 0;
  // Lets the next collection take the probe object; until then it is still counted as live.
  Thing->MarkAsGarbage();
  return Found;
}

IMPLEMENT_NOLVA_CLASS(UTestThing, UTestBase, "/Script/EngineTest", [](auto& C) {
  C.Property(TEXT("Small"), &UTestThing::Small);
  C.Property(TEXT("bNative"), &UTestThing::bNative);
  // Both flags ask for the byte separately, which makes two probe objects. The masks follow the
  // order of declaration, with bFlagA in the lowest bit.
  C.BoolBitfield(TEXT("bFlagA"), TestFlagByte(), 0x01);
  C.BoolBitfield(TEXT("bFlagB"), TestFlagByte(), 0x02);
  C.Property(TEXT("Wide"), &UTestThing::Wide);
  C.Property(TEXT("Label"), &UTestThing::Label, CPF_Net | CPF_RepNotify, TEXT("OnRep_Label"));
  C.Property(TEXT("Tag"), &UTestThing::Tag);
  C.Property(TEXT("Shown"), &UTestThing::Shown);
  C.Property(TEXT("Mode"), &UTestThing::Mode);
  C.Property(TEXT("ByteMode"), &UTestThing::ByteMode);
  C.Property(TEXT("Samples"), &UTestThing::Samples);
  C.Property(TEXT("Items"), &UTestThing::Items);
  C.Property(TEXT("Numbers"), &UTestThing::Numbers);
  C.Property(TEXT("Named"), &UTestThing::Named);
  C.Property(TEXT("Child"), &UTestThing::Child);
  C.Property(TEXT("Held"), &UTestThing::Held);
  C.Property(TEXT("Watched"), &UTestThing::Watched);
  C.Property(TEXT("Kind"), &UTestThing::Kind);
  C.Property(TEXT("Point"), &UTestThing::Point);
  C.Property(TEXT("Facing"), &UTestThing::Facing);
  C.Property(TEXT("OnSignal"), &UTestThing::OnSignal, CPF_BlueprintAssignable);
  C.Function(TEXT("OnSignalHandler"), &UTestThing::OnSignalHandler, {TEXT("Count"), TEXT("Text")});
  C.Function(TEXT("OnOther"), &UTestThing::OnOther, {TEXT("Count")});
  C.Function(TEXT("OnFloat"), &UTestThing::OnFloat, {TEXT("Value")});
  C.Function(TEXT("Add"), &UTestThing::Add, {TEXT("A"), TEXT("B"), TEXT("Out")}, FUNC_BlueprintCallable);
  C.Function(TEXT("Join"), &UTestThing::Join, {TEXT("A"), TEXT("B")});
  // UTestThing inherits Poke without overriding it in C++, yet registers it under its own class,
  // which gives the tests a function with a super function.
  C.Function(TEXT("Poke"), &UTestBase::Poke, {TEXT("By")});
})
