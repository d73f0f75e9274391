/*
 * Checks the reflection data built for the test types and the operations that run on it. The early
 * tests compare property classes, offsets and sizes with the real C++ members, then read and write
 * members through their properties. Later ones walk fields and functions in order, and call
 * functions through ProcessEvent with a hand-built parameter block. The last ones cover fatal
 * misuse and lookup by path. The expected orders and flags follow the registrations in
 * ReflectionTestTypes.cpp, so a change there has to be matched here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "EngineTestSupport.h"
#include "ReflectionTestTypes.h"
#include "nolva/platform/engine/Reflection.h"

namespace {

// Looks the name up without regard to case and also finds inherited properties, as BaseNumber on
// UTestThing shows. Callers that cannot be sure of a hit test the result for null first.
FProperty* Find(const UStruct* Struct, const TCHAR* Name) { return Struct->FindPropertyByName(FName(Name)); }

TEST(ReflectionTest, PropertyClassesAndOffsetsTable) {
  UClass* Class = UTestThing::StaticClass();
  // Offsets measured on an instance of its own, apart from the default object the builder used.
  UTestThing* Sample = NewObject<UTestThing>();
  // Applies the member pointer to Sample and takes the distance in bytes from the start of the
  // object. C++ has no pointer to a bit-field member, so bFlagA and bFlagB cannot appear in the
  // table.
  auto Off = [Sample](auto Member) {
    return static_cast<size_t>(reinterpret_cast<const uint8*>(&(Sample->*Member)) -
                               reinterpret_cast<const uint8*>(Sample));
  };
  // ElementSize is the size of one element, not of the whole member: Samples holds three doubles
  // but is listed with 8, and its count is checked apart as ArrayDim.
  struct Case {
    const TCHAR* Name;
    FFieldClass* Expected;
    size_t Offset;
    int32 ElementSize;
  };
  // The C++ type of a member picks its property class. Mode and ByteMode both take one byte, yet
  // the enum class gives an enum property and TEnumAsByte a byte property with the enum attached.
  // Held is a TObjectPtr and gets the same class as the raw pointer Child.
  const Case Cases[] = {
      {u"Small", FByteProperty::StaticClass(), Off(&UTestThing::Small), 1},
      {u"bNative", FBoolProperty::StaticClass(), Off(&UTestThing::bNative), 1},
      {u"Wide", FInt16Property::StaticClass(), Off(&UTestThing::Wide), 2},
      {u"Label", FStrProperty::StaticClass(), Off(&UTestThing::Label), sizeof(FString)},
      {u"Tag", FNameProperty::StaticClass(), Off(&UTestThing::Tag), sizeof(FName)},
      {u"Shown", FTextProperty::StaticClass(), Off(&UTestThing::Shown), sizeof(FText)},
      {u"Mode", FEnumProperty::StaticClass(), Off(&UTestThing::Mode), 1},
      {u"ByteMode", FByteProperty::StaticClass(), Off(&UTestThing::ByteMode), 1},
      {u"Samples", FDoubleProperty::StaticClass(), Off(&UTestThing::Samples), 8},
      {u"Items", FArrayProperty::StaticClass(), Off(&UTestThing::Items), sizeof(TArray<UObject*>)},
      {u"Numbers", FSetProperty::StaticClass(), Off(&UTestThing::Numbers), sizeof(TSet<int32>)},
      {u"Named", FMapProperty::StaticClass(), Off(&UTestThing::Named), sizeof(TMap<FString, UObject*>)},
      {u"Child", FObjectProperty::StaticClass(), Off(&UTestThing::Child), 8},
      {u"Held", FObjectProperty::StaticClass(), Off(&UTestThing::Held), 8},
      {u"Watched", FWeakObjectProperty::StaticClass(), Off(&UTestThing::Watched), 8},
      {u"Kind", FClassProperty::StaticClass(), Off(&UTestThing::Kind), 8},
      {u"Point", FStructProperty::StaticClass(), Off(&UTestThing::Point), sizeof(FTestPoint)},
      {u"Facing", FStructProperty::StaticClass(), Off(&UTestThing::Facing), 24},
      {u"OnSignal", FMulticastInlineDelegateProperty::StaticClass(), Off(&UTestThing::OnSignal), sizeof(FOnTestSignal)},
      {u"BaseNumber", FIntProperty::StaticClass(), Off(&UTestThing::BaseNumber), 4},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(FTCHARToUTF8(C.Name).Get());
    FProperty* P = Find(Class, C.Name);
    // Has to stop the test here, since the lines below read through P.
    ASSERT_NE(P, nullptr);
    // Compares the exact class; a CastField check would also accept a subclass.
    EXPECT_EQ(P->GetClass(), C.Expected) << FTCHARToUTF8(*P->GetClass()->GetName()).Get();
    EXPECT_EQ(P->GetOffset_ForInternal(), static_cast<int32>(C.Offset));
    EXPECT_EQ(P->ElementSize, C.ElementSize);
  }
  EXPECT_EQ(Find(Class, u"Samples")->ArrayDim, 3);
  EXPECT_EQ(Find(Class, u"label"), Find(Class, u"Label"));  // names ignore case
  EXPECT_EQ(Find(Class, u"Label")->RepNotifyFunc, FName(u"OnRep_Label"));
  EXPECT_TRUE(Find(Class, u"Label")->HasAllPropertyFlags(CPF_Net | CPF_RepNotify));
  EXPECT_EQ(CastField<FEnumProperty>(Find(Class, u"Mode"))->GetEnum(), StaticEnum<ETestMode>());
  // An enum property wraps a number property that does the storage, here a byte because ETestMode
  // is declared on uint8.
  EXPECT_EQ(CastField<FEnumProperty>(Find(Class, u"Mode"))->GetUnderlyingProperty()->GetClass(),
            FByteProperty::StaticClass());
  EXPECT_EQ(CastField<FByteProperty>(Find(Class, u"ByteMode"))->Enum, StaticEnum<ETestMode>());
  EXPECT_EQ(CastField<FArrayProperty>(Find(Class, u"Items"))->Inner->GetClass(), FObjectProperty::StaticClass());
  EXPECT_EQ(CastField<FMapProperty>(Find(Class, u"Named"))->KeyProp->GetClass(), FStrProperty::StaticClass());
  EXPECT_EQ(CastField<FClassProperty>(Find(Class, u"Kind"))->MetaClass, UTestBase::StaticClass());
  EXPECT_EQ(CastField<FStructProperty>(Find(Class, u"Facing"))->Struct, TBaseStructure<FRotator>::Get());
  EXPECT_EQ(CastField<FObjectProperty>(Find(Class, u"Child"))->PropertyClass, UTestBase::StaticClass());
  // Cast flags: subclasses count.
  EXPECT_NE(CastField<FObjectProperty>(Find(Class, u"Kind")), nullptr);
  // FNumericProperty is a shared base of the number properties, so a byte property casts to it and
  // a string property gives null.
  EXPECT_NE(CastField<FNumericProperty>(Find(Class, u"Small")), nullptr);
  EXPECT_EQ(CastField<FNumericProperty>(Find(Class, u"Label")), nullptr);
  EXPECT_EQ(Find(Class, u"Label")->GetOwnerClass(), UTestThing::StaticClass());
  // An inherited property reports the class that declares it, not the class it was looked up on.
  EXPECT_EQ(Find(Class, u"BaseNumber")->GetOwnerClass(), UTestBase::StaticClass());
  // FTestPoint is a struct, so its properties have no owner class.
  EXPECT_EQ(Find(FTestPoint::StaticStruct(), u"Id")->GetOwnerClass(), nullptr);
}

TEST(ReflectionTest, ValuesTouchExactlyTheirWidthAndBit) {
  auto* Thing = NewObject<UTestThing>();
  UClass* Class = UTestThing::StaticClass();
  // bFlagA and bFlagB share one byte under the masks 0x01 and 0x02, so a write to one must leave
  // the other bit as it was. The checks set and clear bFlagB with bFlagA first 0 and then 1.
  auto* FlagA = CastField<FBoolProperty>(Find(Class, u"bFlagA"));
  auto* FlagB = CastField<FBoolProperty>(Find(Class, u"bFlagB"));
  ASSERT_NE(FlagA, nullptr);
  EXPECT_FALSE(FlagA->IsNativeBool());
  FlagB->SetPropertyValue_InContainer(Thing, true);
  EXPECT_EQ(Thing->bFlagB, 1);
  EXPECT_EQ(Thing->bFlagA, 0);
  EXPECT_FALSE(FlagA->GetPropertyValue_InContainer(Thing));
  Thing->bFlagA = 1;
  EXPECT_TRUE(FlagA->GetPropertyValue_InContainer(Thing));
  FlagB->SetPropertyValue_InContainer(Thing, false);
  EXPECT_EQ(Thing->bFlagA, 1);
  EXPECT_EQ(Thing->bFlagB, 0);

  Thing->Small = 0x11;
  Thing->Wide = 0;
  auto* Wide = CastField<FNumericProperty>(Find(Class, u"Wide"));
  // The value arrives as 64 bits but must be stored in the two bytes of Wide. Read back through
  // the signed getter it is -2, where an unsigned reading of the same bits would give 65534.
  Wide->SetIntPropertyValue(Wide->ContainerPtrToValuePtr(Thing), int64{-2});
  EXPECT_EQ(Thing->Wide, -2);
  EXPECT_EQ(Thing->Small, 0x11);
  EXPECT_EQ(Wide->GetSignedIntPropertyValue(Wide->ContainerPtrToValuePtr(Thing)), -2);
  auto* Samples = CastField<FDoubleProperty>(Find(Class, u"Samples"));
  // The last argument is the index in the fixed array, so this writes 16 bytes past the start of
  // Samples and must leave element 1 alone.
  Samples->SetPropertyValue_InContainer(Thing, 2.5, 2);
  EXPECT_EQ(Thing->Samples[2], 2.5);
  EXPECT_EQ(Thing->Samples[1], 0.0);
  auto* Label = CastField<FStrProperty>(Find(Class, u"Label"));
  Label->SetPropertyValue_InContainer(Thing, FString(u"set"));
  EXPECT_EQ(Thing->Label, FString(u"set"));
  auto* Items = CastField<FArrayProperty>(Find(Class, u"Items"));
  // The returned pointer is to the live member, not to a copy, so the added item shows up in
  // Thing.
  Items->ContainerPtrToValuePtr<TArray<UObject*>>(Thing)->Add(Thing);
  EXPECT_EQ(Thing->Items.Num(), 1);

  // Copy and destroy through the property on a separate block.
  alignas(FString) unsigned char Block[sizeof(FString)];
  // The block is raw memory, so a string has to be constructed in it before the copy can assign to
  // it. Nothing destroys that string by itself, hence DestroyValue at the end.
  Label->InitializeValue(Block);
  Label->CopyCompleteValue(Block, Label->ContainerPtrToValuePtr(Thing));
  EXPECT_EQ(*reinterpret_cast<FString*>(Block), FString(u"set"));
  Label->DestroyValue(Block);
}

// A native bool's byte stays 0 or 1 whatever is written or copied through its property, so a C++ bool read
// of it is defined; any nonzero byte (one written by other means) reads true.
TEST(ReflectionTest, NativeBoolBytesStayZeroOrOne) {
  // The calls below are given the address of the value itself; only the InContainer forms add the
  // property's offset.
  auto* Native = CastField<FBoolProperty>(Find(UTestThing::StaticClass(), u"bNative"));
  ASSERT_NE(Native, nullptr);
  ASSERT_TRUE(Native->IsNativeBool());
  struct Case {
    const char* Name;
    uint8 Before;
    bool bSet;
    uint8 After;
  };
  // The whole byte is replaced, not one bit of it: writing true over 0x40 must give 0x01, where
  // setting a single bit would leave 0x41.
  const Case Cases[] = {
      {"true over 0", 0x00, true, 0x01},   {"true over 1", 0x01, true, 0x01},      {"true over 0x40", 0x40, true, 0x01},
      {"false over 1", 0x01, false, 0x00}, {"false over 0xff", 0xFF, false, 0x00},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    uint8 Byte = C.Before;
    Native->SetPropertyValue(&Byte, C.bSet);
    EXPECT_EQ(Byte, C.After);
    EXPECT_EQ(Native->GetPropertyValue(&Byte), C.bSet);
  }
  // Bytes other than 0 and 1 read as true, and a copy turns them into 1: 0x80 in Raw arrives as
  // 0x01 in Copy.
  for (const uint8 Raw : {uint8{0x01}, uint8{0x02}, uint8{0x80}, uint8{0xFF}}) {
    SCOPED_TRACE(static_cast<int>(Raw));
    EXPECT_TRUE(Native->GetPropertyValue(&Raw));
    uint8 Copy = 0;
    Native->CopyCompleteValue(&Copy, &Raw);
    EXPECT_EQ(Copy, 0x01);
  }
  // Starts from 0xFF so that an initialisation that wrote nothing would be noticed.
  uint8 Initialised = 0xFF;
  Native->InitializeValue(&Initialised);
  EXPECT_EQ(Initialised, 0x00);

  // Through the container and read back as the member it is.
  auto* Thing = NewObject<UTestThing>();
  Native->SetPropertyValue_InContainer(Thing, true);
  uint8 Member = 0;
  // Looks at the stored byte itself, because reading the member as a bool would not show a value
  // other than 0 or 1.
  std::memcpy(&Member, &Thing->bNative, 1);
  EXPECT_EQ(Member, 0x01);
  EXPECT_TRUE(Thing->bNative);
}

TEST(ReflectionTest, FieldIteratorOrders) {
  // Puts a space after each name, the last one included, so the expected strings end in a space.
  auto Names = [](TFieldIterator<FProperty> It) {
    FString All;
    for (; It; ++It) All += It->GetName() + u" ";
    return All;
  };
  EXPECT_EQ(Names(TFieldIterator<FProperty>(UTestBase::StaticClass())), FString(u"BaseNumber BaseRef "));
  // BaseRef is registered with CPF_Deprecated and drops out here; the default flags in the line
  // before keep it.
  EXPECT_EQ(Names(TFieldIterator<FProperty>(UTestBase::StaticClass(), EFieldIteratorFlags::IncludeSuper,
                                            EFieldIteratorFlags::ExcludeDeprecated)),
            FString(u"BaseNumber "));
  const FString Own = Names(TFieldIterator<FProperty>(UTestThing::StaticClass(), EFieldIteratorFlags::ExcludeSuper));
  // The order is that of the registrations. Just the start and the end are compared, so the
  // properties between Samples and Point are left to the other tests.
  EXPECT_TRUE(Own.StartsWith(FString(u"Small bNative bFlagA bFlagB Wide Label Tag Shown Mode ByteMode Samples")));
  EXPECT_TRUE(Own.EndsWith(FString(u"Point Facing OnSignal ")));
  const FString All = Names(TFieldIterator<FProperty>(UTestThing::StaticClass()));
  EXPECT_EQ(All, Own + u"BaseNumber BaseRef ");  // own fields, then the super's
  int32 Objects = 0;
  // The iterator filters by property class and takes subclasses too, so the weak pointer Watched
  // and the class reference Kind count. Items and Named do not: they are containers, and the
  // object properties inside them are not visited. Neither is Ref inside Point.
  for (TFieldIterator<FObjectPropertyBase> It(UTestThing::StaticClass()); It; ++It) ++Objects;
  EXPECT_EQ(Objects, 5);  // Child, Held, Watched, Kind, BaseRef

  UFunction* Add = UTestThing::StaticClass()->FindFunctionByName(FName(u"Add"));
  ASSERT_NE(Add, nullptr);
  // Parameters come in the order of the signature, and the return value comes last under the fixed
  // name ReturnValue.
  EXPECT_EQ(Names(TFieldIterator<FProperty>(Add)), FString(u"A B Out ReturnValue "));
  FString Functions;
  for (TFieldIterator<UFunction> It(UTestThing::StaticClass()); It; ++It) Functions += It->GetName() + u" ";
  // Poke appears twice because UTestThing registers a function of that name itself and the one
  // from UTestBase follows it.
  EXPECT_EQ(Functions, FString(u"OnSignalHandler OnOther OnFloat Add Join Poke Poke "));
  UFunction* Poke = UTestThing::StaticClass()->FindFunctionByName(FName(u"Poke"));
  EXPECT_EQ(Poke->GetOuter(), UTestThing::StaticClass());
  // A function with the same name in the super class becomes the super function, which is how the
  // two Poke entries are linked.
  EXPECT_EQ(Poke->GetSuperFunction(), UTestBase::StaticClass()->FindFunctionByName(FName(u"Poke")));
  EXPECT_EQ(Names(TFieldIterator<FProperty>(Poke)), FString(u"By By "));  // then the overridden function's
}

TEST(ReflectionTest, FunctionLayoutAndCalls) {
  UFunction* Add = UTestThing::StaticClass()->FindFunctionByName(FName(u"add"));
  ASSERT_NE(Add, nullptr);
  FProperty* A = Find(Add, u"A");
  FProperty* B = Find(Add, u"B");
  FProperty* Out = Find(Add, u"Out");
  FProperty* Ret = Add->GetReturnProperty();
  // The flags come from the C++ signature. A is passed by value and is a plain parameter. B is a
  // const reference, so it is marked out and reference like Out, and CPF_ConstParm is what tells
  // the two apart.
  EXPECT_EQ(A->PropertyFlags, CPF_Parm);
  EXPECT_EQ(B->PropertyFlags, CPF_Parm | CPF_OutParm | CPF_ReferenceParm | CPF_ConstParm);
  EXPECT_EQ(Out->PropertyFlags, CPF_Parm | CPF_OutParm | CPF_ReferenceParm);
  EXPECT_EQ(Ret->PropertyFlags, CPF_Parm | CPF_OutParm | CPF_ReturnParm);
  EXPECT_EQ(A->GetOffset_ForInternal(), 0);
  // A fills bytes 0 to 3, and the next four are padding.
  EXPECT_EQ(B->GetOffset_ForInternal(), 8);  // aligned for FString
  EXPECT_EQ(Out->GetOffset_ForInternal(), 8 + static_cast<int32>(sizeof(FString)));
  EXPECT_EQ(Ret->GetOffset_ForInternal(), 8 + 2 * static_cast<int32>(sizeof(FString)));
  EXPECT_EQ(Add->ReturnValueOffset, Ret->GetOffset_ForInternal());
  EXPECT_EQ(Add->NumParms, 4);
  // The return value is an int32, and the last 8 covers its four bytes plus padding to the block's
  // alignment. If FString takes 16 bytes, Out is at 24, the return value at 40, and the block is
  // 48 bytes long.
  EXPECT_EQ(Add->ParmsSize, 8 + 2 * sizeof(FString) + 8);
  EXPECT_TRUE(Add->HasAnyFunctionFlags(FUNC_BlueprintCallable | FUNC_Native));
  EXPECT_TRUE(Add->HasAnyFunctionFlags(FUNC_HasOutParms));
  EXPECT_EQ(A->GetOwnerClass(), UTestThing::StaticClass());

  auto* Thing = NewObject<UTestThing>();
  // The caller owns the parameter block: it must be large enough for ParmsSize and suitably
  // aligned, each parameter is initialised before it is assigned, and each is destroyed once the
  // results have been read.
  alignas(16) unsigned char Block[64] = {};
  for (TFieldIterator<FProperty> It(Add); It; ++It) It->InitializeValue_InContainer(Block);
  *A->ContainerPtrToValuePtr<int32>(Block) = 40;
  *B->ContainerPtrToValuePtr<FString>(Block) = u"ab";
  // Add returns 40 plus the length of "ab", which is 42, and writes "ab!" to Out. Both results are
  // left in the block at their properties' offsets.
  Thing->ProcessEvent(Add, Block);
  EXPECT_EQ(*Ret->ContainerPtrToValuePtr<int32>(Block), 42);
  EXPECT_EQ(*Out->ContainerPtrToValuePtr<FString>(Block), FString(u"ab!"));
  for (TFieldIterator<FProperty> It(Add); It; ++It) It->DestroyValue_InContainer(Block);

  // Join is static but is still found and called through an object, with the same kind of block.
  // Its inputs "n" and 7 give "n7".
  UFunction* Join = Thing->FindFunction(FName(u"Join"));
  ASSERT_NE(Join, nullptr);
  EXPECT_TRUE(Join->HasAnyFunctionFlags(FUNC_Static));
  alignas(16) unsigned char JoinBlock[64] = {};
  for (TFieldIterator<FProperty> It(Join); It; ++It) It->InitializeValue_InContainer(JoinBlock);
  *Find(Join, u"A")->ContainerPtrToValuePtr<FString>(JoinBlock) = u"n";
  *Find(Join, u"B")->ContainerPtrToValuePtr<int32>(JoinBlock) = 7;
  Thing->ProcessEvent(Join, JoinBlock);
  EXPECT_EQ(*Join->GetReturnProperty()->ContainerPtrToValuePtr<FString>(JoinBlock), FString(u"n7"));
  for (TFieldIterator<FProperty> It(Join); It; ++It) It->DestroyValue_InContainer(JoinBlock);
  EXPECT_EQ(Thing->FindFunction(FName(u"Missing")), nullptr);
  // The search starts at the object's own class, so the Poke of UTestThing is found before the one
  // in UTestBase.
  EXPECT_EQ(Thing->FindFunction(FName(u"poke"))->GetOuter(), UTestThing::StaticClass());
}

TEST(ReflectionTest, ProcessEventMisuseIsFatal) {
  auto* Thing = NewObject<UTestThing>();
  auto* Base = NewObject<UTestBase>();
  UFunction* Add = UTestThing::StaticClass()->FindFunctionByName(FName(u"Add"));
  EXPECT_ENGINE_FATAL(Thing->ProcessEvent(Add, nullptr), "without its parameter block");
  // A real block is passed, so the failure below must come from the object's class and not from a
  // missing block.
  alignas(16) unsigned char Block[64] = {};
  EXPECT_ENGINE_FATAL(Base->ProcessEvent(Add, Block), "which is not a TestThing");
  EXPECT_ENGINE_FATAL(Thing->FindFunctionChecked(FName(u"Nope")), "no function Nope");
  // The class given at run time has to be the template type or derive from it, as the result is
  // returned as that type.
  EXPECT_ENGINE_FATAL(NewObject<UTestThing>(nullptr, UTestBase::StaticClass()), "not a TestThing");
  // Where Cast returns null for a wrong type, CastChecked stops the engine.
  EXPECT_ENGINE_FATAL(CastChecked<UTestThing>(Base), "CastChecked");
}

TEST(ReflectionTest, NamesPathsAndLookups) {
  EXPECT_EQ(UTestThing::StaticClass()->GetName(), FString(u"TestThing"));
  EXPECT_TRUE(UTestThing::StaticClass()->GetPathName().Equals(FString(u"/Script/EngineTest.TestThing"),
                                                              ESearchCase::CaseSensitive));
  EXPECT_EQ(UTestThing::StaticClass()->GetSuperClass(), UTestBase::StaticClass());
  EXPECT_EQ(UObject::StaticClass()->GetSuperClass(), nullptr);
  // UClass is described by itself, so code that follows GetClass upwards ends in a loop here and
  // not at null.
  EXPECT_EQ(UClass::StaticClass()->GetClass(), UClass::StaticClass());
  EXPECT_EQ(UTestThing::StaticClass()->GetClass(), UClass::StaticClass());
  EXPECT_EQ(UTestThing::StaticClass()->GetPathName(), FString(u"/Script/EngineTest.TestThing"));
  // Object paths are found without regard to case, like names, while GetPathName keeps the
  // registered spelling.
  EXPECT_EQ(LoadObject<UClass>(nullptr, u"/script/enginetest.testthing"), UTestThing::StaticClass());
  EXPECT_EQ(StaticLoadObject(UScriptStruct::StaticClass(), nullptr, u"/Script/CoreUObject.Vector"),
            TBaseStructure<FVector>::Get());
  // A path that leads nowhere gives null and is not fatal, and so does an object of another type,
  // as the next line shows.
  EXPECT_EQ(LoadObject<UClass>(nullptr, u"/Script/EngineTest.Missing"), nullptr);
  EXPECT_EQ(LoadObject<UClass>(nullptr, u"/Script/CoreUObject.Vector"), nullptr);  // a struct, not a class

  UScriptStruct* Transform = TBaseStructure<FTransform>::Get();
  EXPECT_EQ(Transform->GetStructureSize(), static_cast<int32>(sizeof(FTransform)));
  EXPECT_EQ(CastField<FStructProperty>(Find(Transform, u"Rotation"))->Struct, TBaseStructure<FQuat>::Get());
  // The rotation takes four doubles (32 bytes) and the translation three (24), which puts the
  // scale at 56.
  EXPECT_EQ(Find(Transform, u"Scale3D")->GetOffset_ForInternal(), 56);
  EXPECT_EQ(Find(TBaseStructure<FQuat4f>::Get(), u"W")->GetClass(), FFloatProperty::StaticClass());
  // Roll is the third double, after Pitch at 0 and Yaw at 8.
  EXPECT_EQ(Find(TBaseStructure<FRotator>::Get(), u"Roll")->GetOffset_ForInternal(), 16);
  UScriptStruct* DateTime = TBaseStructure<FDateTime>::Get();
  EXPECT_EQ(DateTime->GetPathName(), FString(u"/Script/CoreUObject.DateTime"));
  EXPECT_EQ(DateTime->GetStructureSize(), static_cast<int32>(sizeof(FDateTime)));
  EXPECT_EQ(Find(DateTime, u"Ticks")->GetClass(), FInt64Property::StaticClass());

  UEnum* Mode = StaticEnum<ETestMode>();
  // Exactly the three registered entries are counted, with no extra one for a maximum.
  EXPECT_EQ(Mode->NumEnums(), 3);
  EXPECT_EQ(Mode->GetValueByName(FName(u"auto")), 7);
  EXPECT_EQ(Mode->GetNameStringByValue(1), FString(u"On"));
  // 2 lies between On (1) and Auto (7) but belongs to no entry, so validity goes by the listed
  // values and not by their range.
  EXPECT_FALSE(Mode->IsValidEnumValue(2));
  // An enum keeps its leading E in its reflected name, while classes and structs drop the U or F.
  EXPECT_EQ(Mode->GetPathName(), FString(u"/Script/EngineTest.ETestMode"));
}

}  // namespace
