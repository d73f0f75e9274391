/*
 * Checks classes built at run time by FBlueprintClassBuilder: where their variables lie in memory,
 * how values, events and components are reached through reflection, and in which order objects are
 * constructed and destroyed. Helper functions build a class on first use and keep it in a static,
 * since building one again under the same name and path is fatal. The tests make objects of these
 * classes over small native parents and read them through PropertyOf. Lifetimes and event calls go
 * into two shared logs, Events() and Calls(), which SetUp clears once the classes exist.
 * BlueprintActorTest adds a running world for spawned actors.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Animation/AnimBlueprintGeneratedClass.h"
#include "Animation/AnimInstance.h"
#include "Components/SceneComponent.h"
#include "Components/SkeletalMeshComponent.h"
#include "EngineTestSupport.h"
#include "UObject/UObjectGlobals.h"
#include "nolva/platform/engine/BlueprintClassBuilder.h"
#include "nolva/platform/engine/GarbageCollection.h"

// Records its construction and destruction with a serial number, so that a test sees the order of both.
struct FLifeMark {
  GENERATED_BODY()
  FLifeMark() : Serial(++Counter()) { nolva::platform::engine::test::Events().push_back(Say("construct")); }
  // A copy keeps the serial of its source and records nothing here, while its destructor still
  // records. A stray copy would therefore show up as a second "destroy mark" line with the same
  // number and break the exact event lists.
  FLifeMark(const FLifeMark& Other) : Serial(Other.Serial) {}
  FLifeMark& operator=(const FLifeMark&) = default;
  ~FLifeMark() { nolva::platform::engine::test::Events().push_back(Say("destroy")); }
  std::string Say(const char* What) const { return std::string(What) + " mark " + std::to_string(Serial); }
  // The constructor increments this before reading it, so the first mark after a reset to 0 is
  // "mark 1". The tests set it back to 0 before they expect fixed numbers.
  static int32& Counter() {
    static int32 Count = 0;
    return Count;
  }
  int32 Serial;
};

// Stands at the bottom of the lifetime chain: its constructor and destructor record "native"
// lines, which the tests place before the first mark and after the last one.
class UBlueprintLifeParent : public UObject {
  GENERATED_BODY()
 public:
  // Default objects are made and destroyed by other tests' games too: they do not record.
  UBlueprintLifeParent() {
    // The flag is read inside the constructor, so the object's flags must already be set when the
    // C++ constructor runs.
    if (!HasAnyFlags(RF_ClassDefaultObject)) nolva::platform::engine::test::Events().push_back("construct native");
  }
  ~UBlueprintLifeParent() override {
    if (!HasAnyFlags(RF_ClassDefaultObject)) nolva::platform::engine::test::Events().push_back("destroy native");
  }
  int32 NativeNumber = 7;
};

// Native parent of the avatar and holder classes. It brings one component and one wide number of
// its own, so that the tests can tell inherited members from those the builder adds.
class ABlueprintTestActor : public AActor {
  GENERATED_BODY()
 public:
  // Nothing here names Root as the root component. The component tests still expect
  // GetRootComponent() to return it, also after a Blueprint component has been added.
  ABlueprintTestActor() { Root = CreateDefaultSubobject<USceneComponent>(FName(u"Root")); }
  USceneComponent* Root = nullptr;
  // The last native member, directly in front of the memory where Blueprint variables may begin. A
  // variable laid out too early would overwrite it, which the test with the value -5 would notice.
  int64 NativeWide = 0;
};

class UBlueprintTestAnim : public UAnimInstance {
  GENERATED_BODY()
 public:
  float Speed = 0.f;
};

// Carries a skeletal mesh, because the anim test lets a mesh component create the anim instance
// instead of making it with NewObject.
class ABlueprintMeshActor : public AActor {
  GENERATED_BODY()
 public:
  ABlueprintMeshActor() { Mesh = CreateDefaultSubobject<USkeletalMeshComponent>(FName(u"Mesh")); }
  USkeletalMeshComponent* Mesh = nullptr;
};

// The registrations give the native types their reflection data. The names passed to Property are
// the ones later lookups use, such as "NativeWide" and "Speed", so renaming one here means
// changing those lookups too.
IMPLEMENT_NOLVA_STRUCT(FLifeMark, "/Script/EngineTest")
IMPLEMENT_NOLVA_CLASS(UBlueprintLifeParent, UObject, "/Script/EngineTest",
                      [](auto& C) { C.Property(TEXT("NativeNumber"), &UBlueprintLifeParent::NativeNumber); })
IMPLEMENT_NOLVA_CLASS(ABlueprintTestActor, AActor, "/Script/EngineTest", [](auto& C) {
  C.Property(TEXT("Root"), &ABlueprintTestActor::Root);
  C.Property(TEXT("NativeWide"), &ABlueprintTestActor::NativeWide);
})
IMPLEMENT_NOLVA_CLASS(UBlueprintTestAnim, UAnimInstance, "/Script/EngineTest",
                      [](auto& C) { C.Property(TEXT("Speed"), &UBlueprintTestAnim::Speed, CPF_Net); })
IMPLEMENT_NOLVA_CLASS(ABlueprintMeshActor, AActor, "/Script/EngineTest",
                      [](auto& C) { C.Property(TEXT("Mesh"), &ABlueprintMeshActor::Mesh); })

namespace {

using nolva::platform::engine::DestroyAllObjects;
using nolva::platform::engine::FBlueprintClassBuilder;
using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::FHeadlessGameSettings;
using nolva::platform::engine::Param;
using nolva::platform::engine::test::Events;
using nolva::platform::engine::test::FTestProject;

// The calls the avatar's events received.
std::vector<std::string>& Calls() {
  // A function-local static, because the event lambdas capture nothing and belong to classes that
  // outlive a single test. They can reach the log only through a function like this one.
  static std::vector<std::string> Log;
  return Log;
}

// Built once per process: classes are reflection data.
UClass* AvatarClass() {
  static UClass* Class = [] {
    // The object path has to end in the class name, here BP_Avatar_C after the dot. MisuseIsFatal
    // shows that the builder refuses a path that ends otherwise.
    FBlueprintClassBuilder B(u"BP_Avatar_C", ABlueprintTestActor::StaticClass(),
                             u"/Game/Avatars/BP_Avatar.BP_Avatar_C");
    // A one-byte variable in front of a four-byte one makes alignment matter: the layout test
    // would fail if Score followed Level directly at an odd offset.
    B.Variable<uint8>(u"Level");
    // The notify is given by name before its event exists; OnRep_Score is added further down.
    // CPF_RepNotify is not passed here, yet ReplicationFlagsAndRepNotifyNames expects it on the
    // property, so the builder has to derive it from the name.
    B.Variable<int32>(u"Score", CPF_Edit | CPF_BlueprintVisible | CPF_Net, u"OnRep_Score");
    B.Variable<FString>(u"Title", CPF_Net);
    B.BoolVariable(u"bReady", CPF_Net);
    B.Variable<TArray<int32>>(u"Stats", CPF_Net);
    B.Variable<FVector>(u"Home");
    B.Variable<FText>(u"Motto");
    B.Variable<UObject*>(u"Target");
    // A component also takes up an object property in the class, so the layout test lists Marker
    // last, behind the plain variables.
    B.Component<USceneComponent>(u"Marker");
    B.Event(u"OnRep_Score", {}, [](UObject*, void*) { Calls().push_back("OnRep_Score"); });
    // Runs when a spawned actor begins play. Avatars made with NewObject outside a world never get
    // there, so their tests see no "begin" entry in Calls().
    B.Event(u"ReceiveBeginPlay", {}, [](UObject* Self, void*) {
      Calls().push_back("begin " + std::string(FTCHARToUTF8(*Self->GetName()).Get()));
    });
    // The return value is an ordinary entry of the parameter list, marked by its flags. It
    // therefore has its own place in the block and counts towards NumParms, which makes three.
    B.Event(
        u"AddPoints",
        {Param<int32>(u"Points"), Param<FString>(u"Why"), Param<int32>(u"ReturnValue", CPF_OutParm | CPF_ReturnParm)},
        [](UObject* Self, void* Parms) {
          // Score has no C++ member, so its place is looked up by name on the class of the object.
          // The lookup happens at call time because the lambda cannot capture the class that is
          // still being built.
          auto* Score = CastField<FIntProperty>(Self->GetClass()->FindPropertyByName(FName(u"Score")));
          // The function is found again for its parameter properties, which know the offsets
          // inside Parms.
          UFunction* Function = Self->FindFunction(FName(u"AddPoints"));
          const int32 Points = *CastField<FIntProperty>(Function->FindPropertyByName(FName(u"Points")))
                                    ->ContainerPtrToValuePtr<int32>(Parms);
          // A reference into the caller's block, not a copy. It is valid for the whole body
          // because the caller destroys the block only after ProcessEvent returns.
          const FString& Why = *Function->FindPropertyByName(FName(u"Why"))->ContainerPtrToValuePtr<FString>(Parms);
          // The total builds up over calls: a fresh avatar starts at 0, so adding 10 gives 10, and
          // adding 20 after that gives 30.
          const int32 Total = Score->GetPropertyValue_InContainer(Self) + Points;
          Score->SetPropertyValue_InContainer(Self, Total);
          *Function->GetReturnProperty()->ContainerPtrToValuePtr<int32>(Parms) = Total;
          Calls().push_back("AddPoints " + std::string(FTCHARToUTF8(*Why).Get()));
        });
    // The builder ends here while the class lives on through the static pointer. Nothing can be
    // added to it from outside afterwards.
    return B.GetClass();
  }();
  return Class;
}

// Two marks with a string between them. The marks make the order of construction and destruction
// visible, and the string holds heap memory that has to be released with the object.
UClass* LifeClass() {
  static UClass* Class = [] {
    FBlueprintClassBuilder B(u"BP_Life_C", UBlueprintLifeParent::StaticClass(), u"/Game/Test/BP_Life.BP_Life_C");
    B.Variable<FLifeMark>(u"First");
    B.Variable<FString>(u"Text");
    B.Variable<FLifeMark>(u"Second");
    return B.GetClass();
  }();
  return Class;
}

// A Blueprint over a Blueprint: its variables follow the parent's.
UClass* LifeChildClass() {
  static UClass* Class = [] {
    // Calling LifeClass() here finishes the parent first. Once this subclass exists, the parent
    // takes no more variables, as MisuseIsFatal shows for another pair.
    FBlueprintClassBuilder B(u"BP_LifeChild_C", LifeClass(), u"/Game/Test/BP_LifeChild.BP_LifeChild_C");
    B.Variable<FLifeMark>(u"Third");
    return B.GetClass();
  }();
  return Class;
}

UClass* AnimClass() {
  static UClass* Class = [] {
    // The builder is used as for other classes. That the result is a UAnimBlueprintGeneratedClass
    // follows from the parent being an anim instance, and the anim test checks it.
    FBlueprintClassBuilder B(u"ABP_Avatar_C", UBlueprintTestAnim::StaticClass(),
                             u"/Game/Avatars/ABP_Avatar.ABP_Avatar_C");
    B.Variable<float>(u"Lean", CPF_Net, u"OnRep_Lean");
    B.BoolVariable(u"bCrouched", CPF_Net);
    return B.GetClass();
  }();
  return Class;
}

// A Blueprint component class and an actor that carries one, as a Blueprint adds it to its components.
UClass* GadgetClass() {
  static UClass* Class = [] {
    FBlueprintClassBuilder B(u"BP_Gadget_C", USceneComponent::StaticClass(), u"/Game/Avatars/BP_Gadget.BP_Gadget_C");
    B.Variable<int32>(u"Charge", CPF_Net);
    return B.GetClass();
  }();
  return Class;
}

UClass* HolderClass() {
  static UClass* Class = [] {
    FBlueprintClassBuilder B(u"BP_Holder_C", ABlueprintTestActor::StaticClass(),
                             u"/Game/Avatars/BP_Holder.BP_Holder_C");
    // This form takes the component class as a value, since a class built at run time has no C++
    // type to pass as a template argument.
    B.Component(u"Gadget", GadgetClass());
    return B.GetClass();
  }();
  return Class;
}

// Gives null when no property has that name or when it is of another kind than P. Callers below
// often dereference the result at once, so a wrong name or type ends in a crash and not in a
// failed expectation. Inherited properties are found too.
template <typename P>
P* PropertyOf(const UStruct* Struct, const char16_t* Name) {
  return CastField<P>(Struct->FindPropertyByName(FName(Name)));
}

class BlueprintClassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Built first: registrations make the native parents' default objects, which record too.
    (void)AvatarClass();
    (void)LifeChildClass();
    (void)AnimClass();
    // Marks do not check for default objects, so one constructed during the setup above would be
    // logged and numbered. Clearing the logs and the counter must therefore come after the classes
    // are built.
    Events().clear();
    Calls().clear();
    FLifeMark::Counter() = 0;
  }
  // Destroys what the test left behind. The classes stay in use through the static pointers of
  // their helpers, so later tests rely on them surviving this call.
  void TearDown() override { DestroyAllObjects(); }
};

TEST_F(BlueprintClassTest, VariablesLieBehindTheNativeParentAndAreFoundByPath) {
  UClass* Class = AvatarClass();
  EXPECT_TRUE(Class->IsA<UBlueprintGeneratedClass>());
  EXPECT_FALSE(Class->IsA<UAnimBlueprintGeneratedClass>());
  EXPECT_TRUE(Class->HasAnyClassFlags(CLASS_CompiledFromBlueprint));
  EXPECT_FALSE(Class->HasAnyClassFlags(CLASS_Native));
  EXPECT_EQ(Class->GetSuperClass(), ABlueprintTestActor::StaticClass());
  EXPECT_EQ(Class->GetName(), FString(u"BP_Avatar_C"));
  // The comparison is case sensitive on purpose, because FString's own == ignores case. The class
  // keeps the spelling of its path, while the lookups below accept another one.
  EXPECT_TRUE(Class->GetPathName().Equals(FString(u"/Game/Avatars/BP_Avatar.BP_Avatar_C"), ESearchCase::CaseSensitive));
  EXPECT_EQ(LoadObject<UClass>(nullptr, u"/Game/Avatars/BP_Avatar.BP_Avatar_C"), Class);
  EXPECT_EQ(LoadObject<UClass>(nullptr, u"/game/avatars/bp_avatar.bp_avatar_c"), Class);
  EXPECT_EQ(StaticLoadObject(UClass::StaticClass(), nullptr, u"/Game/Avatars/BP_Avatar.BP_Avatar_C"), Class);
  EXPECT_EQ(LoadObject<UClass>(nullptr, u"/Game/Avatars/BP_Avatar"), nullptr);  // the package is no class

  // Declaration order, aligned, after the parent's memory, not overlapping.
  struct Case {
    const char16_t* Name;
    FFieldClass* FieldClass;
  };
  const Case Cases[] = {
      {u"Level", FByteProperty::StaticClass()},    {u"Score", FIntProperty::StaticClass()},
      {u"Title", FStrProperty::StaticClass()},     {u"bReady", FBoolProperty::StaticClass()},
      {u"Stats", FArrayProperty::StaticClass()},   {u"Home", FStructProperty::StaticClass()},
      {u"Motto", FTextProperty::StaticClass()},    {u"Target", FObjectProperty::StaticClass()},
      {u"Marker", FObjectProperty::StaticClass()},
  };
  // End is the first byte that the next variable may use. It starts at the size of the parent, so
  // the first variable cannot reach into native memory.
  int32 End = ABlueprintTestActor::StaticClass()->GetPropertiesSize();
  // Without ExcludeSuper the walk would go on into Root, NativeWide and the properties of AActor,
  // and the final check that nothing is left would fail.
  TFieldIterator<FProperty> It(Class, EFieldIteratorFlags::ExcludeSuper);
  for (const Case& C : Cases) {
    SCOPED_TRACE(FTCHARToUTF8(C.Name).Get());
    // An assertion and not an expectation, because the lines below dereference the iterator.
    ASSERT_TRUE(It);
    EXPECT_EQ(It->GetFName(), FName(C.Name));
    EXPECT_EQ(It->GetClass(), C.FieldClass);
    EXPECT_EQ(It->GetOwnerClass(), Class);
    EXPECT_GE(It->GetOffset_ForInternal(), End);
    EXPECT_EQ(It->GetOffset_ForInternal() % It->GetMinAlignment(), 0);
    // Each variable moves the limit past itself. With Level at offset 200, for example, End
    // becomes 201, and Score with an alignment of 4 could begin at 204 at the earliest.
    End = It->GetOffset_ForInternal() + It->GetSize();
    ++It;
  }
  EXPECT_FALSE(It);
  EXPECT_GE(Class->GetPropertiesSize(), End);
  // A native bool fills its own bytes, where a bitfield would share them with neighbours behind a
  // mask.
  EXPECT_TRUE(PropertyOf<FBoolProperty>(Class, u"bReady")->IsNativeBool());
  // The parent's properties stay reachable through the class.
  EXPECT_EQ(Class->FindPropertyByName(FName(u"NativeWide")),
            PropertyOf<FProperty>(ABlueprintTestActor::StaticClass(), u"NativeWide"));
}

TEST_F(BlueprintClassTest, VariablesAreReadAndWrittenThroughTheirProperties) {
  UClass* Class = AvatarClass();
  auto* Avatar = NewObject<ABlueprintTestActor>(GetTransientPackage(), Class);
  // A guard value: it is read back after all the writes, to show that none of them landed in the
  // native part of the object.
  Avatar->NativeWide = -5;
  PropertyOf<FByteProperty>(Class, u"Level")->SetPropertyValue_InContainer(Avatar, 200);
  PropertyOf<FIntProperty>(Class, u"Score")->SetPropertyValue_InContainer(Avatar, 1234567);
  PropertyOf<FStrProperty>(Class, u"Title")
      ->SetPropertyValue_InContainer(Avatar, FString(u"a title long enough to live on the heap"));
  PropertyOf<FBoolProperty>(Class, u"bReady")->SetPropertyValue_InContainer(Avatar, true);
  // The array is changed in place through its address. Three elements are appended to an empty
  // array, which is why Num() is 3 below.
  PropertyOf<FArrayProperty>(Class, u"Stats")->ContainerPtrToValuePtr<TArray<int32>>(Avatar)->Append({4, 5, 6});
  *PropertyOf<FStructProperty>(Class, u"Home")->ContainerPtrToValuePtr<FVector>(Avatar) = FVector(1, 2, 3);

  // Each value where its property says, the native member untouched.
  EXPECT_EQ(Avatar->NativeWide, -5);
  EXPECT_EQ(PropertyOf<FByteProperty>(Class, u"Level")->GetPropertyValue_InContainer(Avatar), 200);
  // The numeric base class reads from the address of the value itself, not from the object, so the
  // offset has to be applied first with ContainerPtrToValuePtr.
  EXPECT_EQ(
      PropertyOf<FNumericProperty>(Class, u"Score")
          ->GetSignedIntPropertyValue(PropertyOf<FProperty>(Class, u"Score")->ContainerPtrToValuePtr<void>(Avatar)),
      1234567);
  EXPECT_EQ(PropertyOf<FStrProperty>(Class, u"Title")->GetPropertyValue_InContainer(Avatar),
            FString(u"a title long enough to live on the heap"));
  EXPECT_TRUE(PropertyOf<FBoolProperty>(Class, u"bReady")->GetPropertyValue_InContainer(Avatar));
  EXPECT_EQ(PropertyOf<FArrayProperty>(Class, u"Stats")->ContainerPtrToValuePtr<TArray<int32>>(Avatar)->Num(), 3);
  EXPECT_EQ(PropertyOf<FStructProperty>(Class, u"Home")->ContainerPtrToValuePtr<FVector>(Avatar)->Y, 2.0);
  EXPECT_TRUE(PropertyOf<FTextProperty>(Class, u"Motto")->GetPropertyValue_InContainer(Avatar).IsEmpty());

  // A second instance starts from the defaults.
  auto* Other = NewObject<ABlueprintTestActor>(GetTransientPackage(), Class);
  // The first avatar holds 1234567 at this point. Reading 0 here shows that its writes reached
  // only that object and not the defaults of the class.
  EXPECT_EQ(PropertyOf<FIntProperty>(Class, u"Score")->GetPropertyValue_InContainer(Other), 0);
  EXPECT_TRUE(PropertyOf<FStrProperty>(Class, u"Title")->GetPropertyValue_InContainer(Other).IsEmpty());
}

// The three cases cover replicated with a notify, replicated without one, and not replicated at
// all.
TEST_F(BlueprintClassTest, ReplicationFlagsAndRepNotifyNames) {
  struct Case {
    const char16_t* Name;
    bool bNet;
    const char16_t* Notify;
  };
  const Case Cases[] = {{u"Score", true, u"OnRep_Score"}, {u"Title", true, nullptr}, {u"Home", false, nullptr}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(FTCHARToUTF8(C.Name).Get());
    FProperty* Property = PropertyOf<FProperty>(AvatarClass(), C.Name);
    EXPECT_EQ(Property->HasAnyPropertyFlags(CPF_Net), C.bNet);
    EXPECT_EQ(Property->HasAnyPropertyFlags(CPF_RepNotify), C.Notify != nullptr);
    EXPECT_EQ(Property->RepNotifyFunc, C.Notify != nullptr ? FName(C.Notify) : FName());
  }
  // The notify is a function of the class, callable without parameters.
  auto* Avatar = NewObject<ABlueprintTestActor>(GetTransientPackage(), AvatarClass());
  UFunction* Notify = Avatar->FindFunction(PropertyOf<FProperty>(AvatarClass(), u"Score")->RepNotifyFunc);
  ASSERT_NE(Notify, nullptr);
  // With no parameters there is no block to pass, which is what makes the nullptr in the next call
  // valid.
  EXPECT_EQ(Notify->ParmsSize, 0);
  Avatar->ProcessEvent(Notify, nullptr);
  EXPECT_EQ(Calls(), std::vector<std::string>{"OnRep_Score"});
}

TEST_F(BlueprintClassTest, EventsRunThroughProcessEventWithTheirParameterBlock) {
  auto* Avatar = NewObject<ABlueprintTestActor>(GetTransientPackage(), AvatarClass());
  // Written in lower case to show that functions are found by FName, whose comparison ignores
  // case.
  UFunction* Add = Avatar->FindFunction(FName(u"addpoints"));
  ASSERT_NE(Add, nullptr);
  EXPECT_EQ(Add->GetOuterUClass(), AvatarClass());
  EXPECT_TRUE(Add->HasAnyFunctionFlags(FUNC_BlueprintEvent));
  EXPECT_FALSE(Add->HasAnyFunctionFlags(FUNC_Native));
  EXPECT_EQ(Add->NumParms, 3);
  EXPECT_NE(Add->ReturnValueOffset, 0xFFFF);

  // As a caller does it: each parameter initialised by its property, filled, the block destroyed after.
  for (int32 Round = 1; Round <= 2; ++Round) {
    TArray<uint8> Block;
    // Zeroed memory alone is not a constructed parameter block. The properties initialise their
    // values on top of it before the string is assigned.
    Block.SetNumZeroed(Add->ParmsSize);
    for (TFieldIterator<FProperty> It(Add); It; ++It) It->InitializeValue_InContainer(Block.GetData());
    *PropertyOf<FIntProperty>(Add, u"Points")->ContainerPtrToValuePtr<int32>(Block.GetData()) = 10 * Round;
    *PropertyOf<FStrProperty>(Add, u"Why")->ContainerPtrToValuePtr<FString>(Block.GetData()) =
        FString(u"a reason long enough for the heap");
    Avatar->ProcessEvent(Add, Block.GetData());
    // Round 1 adds 10 to 0. Round 2 adds 20 to the 10 kept in Score, giving 30, so the sum also
    // proves that the variable lasts between calls.
    EXPECT_EQ(*Add->GetReturnProperty()->ContainerPtrToValuePtr<int32>(Block.GetData()), Round == 1 ? 10 : 30);
    // The array frees only its raw bytes and knows nothing of the FString inside. Without this
    // loop the heap memory of Why would leak.
    for (TFieldIterator<FProperty> It(Add); It; ++It) It->DestroyValue_InContainer(Block.GetData());
  }
  EXPECT_EQ(PropertyOf<FIntProperty>(AvatarClass(), u"Score")->GetPropertyValue_InContainer(Avatar), 30);
  EXPECT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls().back(), "AddPoints a reason long enough for the heap");
  // An event of the Blueprint class on an object of its parent is the engine's misuse.
  auto* Native = NewObject<ABlueprintTestActor>();
  // Zeroed bytes are enough here, since the call is expected to be fatal before the event reads
  // its parameters.
  TArray<uint8> Block;
  Block.SetNumZeroed(Add->ParmsSize);
  EXPECT_ENGINE_FATAL(Native->ProcessEvent(Add, Block.GetData()), "which is not a");
}

TEST_F(BlueprintClassTest, ConstructionAndDestructionOrder) {
  auto* Life = NewObject<UBlueprintLifeParent>(GetTransientPackage(), LifeClass());
  EXPECT_EQ(Life->NativeNumber, 7);  // the native constructor ran
  PropertyOf<FStrProperty>(LifeClass(), u"Text")
      ->SetPropertyValue_InContainer(Life, FString(u"heap text that a leak check would see"));
  // The native constructor comes first, then the variables in order of declaration. Text lies
  // between the marks but records nothing, so First is mark 1 and Second is mark 2.
  EXPECT_EQ(Events(), (std::vector<std::string>{"construct native", "construct mark 1", "construct mark 2"}));
  Events().clear();
  Life->MarkAsGarbage();
  CollectGarbage();
  // The exact reverse of construction. The variables must go before the native destructor, because
  // they lie in memory behind the native part of the same object.
  EXPECT_EQ(Events(), (std::vector<std::string>{"destroy mark 2", "destroy mark 1", "destroy native"}));

  // A Blueprint child: the parent Blueprint's variables first, and last to go.
  Events().clear();
  FLifeMark::Counter() = 0;
  auto* Child = NewObject<UBlueprintLifeParent>(GetTransientPackage(), LifeChildClass());
  // Third begins no earlier than the end of the parent Blueprint's memory, so LifeClass variables
  // keep the same offsets in both classes.
  EXPECT_GE(PropertyOf<FProperty>(LifeChildClass(), u"Third")->GetOffset_ForInternal(),
            LifeClass()->GetPropertiesSize());
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"construct native", "construct mark 1", "construct mark 2", "construct mark 3"}));
  Events().clear();
  Child->MarkAsGarbage();
  CollectGarbage();
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"destroy mark 3", "destroy mark 2", "destroy mark 1", "destroy native"}));
}

// The avatar is rooted and the target is not, so the variable is the only thing that can keep the
// target alive through the first collection.
TEST_F(BlueprintClassTest, ObjectVariablesKeepTheirTargetsForTheCollector) {
  auto* Avatar = NewObject<ABlueprintTestActor>(GetTransientPackage(), AvatarClass());
  Avatar->AddToRoot();
  auto* Target = NewObject<UBlueprintLifeParent>();
  FObjectProperty* Slot = PropertyOf<FObjectProperty>(AvatarClass(), u"Target");
  Slot->SetObjectPropertyValue(Slot->ContainerPtrToValuePtr<void>(Avatar), Target);
  // A weak pointer lets the test watch the target without holding it.
  const TWeakObjectPtr<UObject> Weak(Target);
  CollectGarbage();
  EXPECT_TRUE(Weak.IsValid());
  // Marking as garbage outweighs the reference: the second collection takes the target although
  // the variable still points to it.
  Target->MarkAsGarbage();
  CollectGarbage();
  EXPECT_FALSE(Weak.IsValid());
  EXPECT_EQ(Slot->GetObjectPropertyValue_InContainer(Avatar), nullptr);  // nulled, not left dangling
  Avatar->RemoveFromRoot();
}

class BlueprintActorTest : public BlueprintClassTest {
 protected:
  // The base setup runs first, so the classes exist and the logs are empty before the game starts.
  void SetUp() override {
    BlueprintClassTest::SetUp();
    FHeadlessGameSettings Settings;
    Settings.StartupModules.Empty();
    Game.emplace(Project.Dir(), Settings);
    Game->StartWorld();
  }
  void TearDown() override {
    // The game ends before the base class destroys the remaining objects, so its world is closed
    // while its objects still exist.
    Game.reset();
    BlueprintClassTest::TearDown();
  }
  // Declared before Game, which runs in this project's directory. Members are destroyed in reverse
  // order, so the directory object also outlives the game.
  FTestProject Project;
  // Optional, because the game needs settings that SetUp prepares and has to end at a chosen point
  // in TearDown.
  std::optional<FHeadlessGame> Game;
};

TEST_F(BlueprintActorTest, EachInstanceGetsItsOwnComponentsAndBeginsPlay) {
  UWorld* World = Game->GetWorld();
  AActor* First = World->SpawnActor(AvatarClass());
  AActor* Second = World->SpawnActor(AvatarClass());
  ASSERT_NE(First, nullptr);
  ASSERT_NE(Second, nullptr);
  FObjectProperty* Marker = PropertyOf<FObjectProperty>(AvatarClass(), u"Marker");
  EXPECT_TRUE(Marker->HasAnyPropertyFlags(CPF_InstancedReference));
  auto* FirstMarker = Cast<USceneComponent>(Marker->GetObjectPropertyValue_InContainer(First));
  auto* SecondMarker = Cast<USceneComponent>(Marker->GetObjectPropertyValue_InContainer(Second));
  ASSERT_NE(FirstMarker, nullptr);
  ASSERT_NE(SecondMarker, nullptr);
  EXPECT_NE(FirstMarker, SecondMarker);
  EXPECT_EQ(FirstMarker->GetName(), FString(u"Marker"));
  EXPECT_EQ(FirstMarker->GetOwner(), First);
  EXPECT_TRUE(FirstMarker->IsRegistered());
  EXPECT_TRUE(FirstMarker->HasBegunPlay());
  // After the native default subobject, which stays the root.
  const TArray<UActorComponent*> Components = First->GetComponents().Array();
  ASSERT_EQ(Components.Num(), 2);
  EXPECT_EQ(Components[0], static_cast<ABlueprintTestActor*>(First)->Root);
  EXPECT_EQ(Components[1], FirstMarker);
  EXPECT_EQ(First->GetRootComponent(), static_cast<ABlueprintTestActor*>(First)->Root);
  // One entry for each spawned actor, in the order of spawning. It also shows that play begins
  // during SpawnActor, since no tick has run yet.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"begin " + std::string(FTCHARToUTF8(*First->GetName()).Get()),
                                               "begin " + std::string(FTCHARToUTF8(*Second->GetName()).Get())}));

  // The component goes with its actor.
  const TWeakObjectPtr<UObject> WeakMarker(FirstMarker);
  First->Destroy();
  // Destroying the actor does not free it. The tick lets the world finish its work before the
  // collection, after which only the second actor's marker remains.
  Game->Tick(0.01f);
  Game->CollectGarbage();
  EXPECT_FALSE(WeakMarker.IsValid());
  EXPECT_TRUE(IsValid(SecondMarker));
}

// Each instance gets its own component of the Blueprint class, with that class's variables.
TEST_F(BlueprintActorTest, AComponentOfABlueprintClassIsMadeWithEachInstance) {
  FObjectProperty* Gadget = PropertyOf<FObjectProperty>(HolderClass(), u"Gadget");
  ASSERT_NE(Gadget, nullptr);
  EXPECT_EQ(Gadget->PropertyClass, GadgetClass());
  EXPECT_TRUE(Gadget->HasAnyPropertyFlags(CPF_InstancedReference));
  AActor* First = Game->GetWorld()->SpawnActor(HolderClass());
  AActor* Second = Game->GetWorld()->SpawnActor(HolderClass());
  ASSERT_NE(First, nullptr);
  ASSERT_NE(Second, nullptr);
  UObject* FirstGadget = Gadget->GetObjectPropertyValue_InContainer(First);
  UObject* SecondGadget = Gadget->GetObjectPropertyValue_InContainer(Second);
  ASSERT_NE(FirstGadget, nullptr);
  ASSERT_NE(SecondGadget, nullptr);
  EXPECT_NE(FirstGadget, SecondGadget);
  EXPECT_EQ(FirstGadget->GetClass(), GadgetClass());
  // The gadget is a scene component as well. Getting Root back shows that the native component
  // stands ahead of it in the search.
  EXPECT_EQ(First->FindComponentByClass<USceneComponent>(), static_cast<ABlueprintTestActor*>(First)->Root);
  EXPECT_TRUE(First->GetComponents().Contains(Cast<UActorComponent>(FirstGadget)));
  EXPECT_TRUE(Cast<UActorComponent>(FirstGadget)->HasBegunPlay());
  FIntProperty* Charge = PropertyOf<FIntProperty>(GadgetClass(), u"Charge");
  // Only the first gadget is written. The second still reads 0, so the two do not share storage
  // for Charge.
  Charge->SetPropertyValue_InContainer(FirstGadget, 40);
  EXPECT_EQ(Charge->GetPropertyValue_InContainer(FirstGadget), 40);
  EXPECT_EQ(Charge->GetPropertyValue_InContainer(SecondGadget), 0);
}

TEST_F(BlueprintActorTest, AnimBlueprintClassesAreMadeByTheirMesh) {
  UClass* Class = AnimClass();
  EXPECT_TRUE(Class->IsA<UAnimBlueprintGeneratedClass>());
  EXPECT_TRUE(Class->IsChildOf(UAnimInstance::StaticClass()));
  EXPECT_EQ(LoadObject<UClass>(nullptr, u"/Game/Avatars/ABP_Avatar.ABP_Avatar_C"), Class);
  EXPECT_EQ(PropertyOf<FProperty>(Class, u"Lean")->RepNotifyFunc, FName(u"OnRep_Lean"));

  auto* Actor = Game->GetWorld()->SpawnActor<ABlueprintMeshActor>();
  ASSERT_NE(Actor, nullptr);
  // The instance is read directly after this call without a tick, so setting the class has to
  // create it at once.
  Actor->Mesh->SetAnimInstanceClass(Class);
  auto* Anim = Cast<UBlueprintTestAnim>(Actor->Mesh->GetAnimInstance());
  ASSERT_NE(Anim, nullptr);
  EXPECT_EQ(Anim->GetClass(), Class);
  EXPECT_EQ(Anim->GetOwningComponent(), Actor->Mesh);
  EXPECT_EQ(Anim->GetOwningActor(), Actor);
  PropertyOf<FFloatProperty>(Class, u"Lean")->SetPropertyValue_InContainer(Anim, 0.5f);
  Anim->Speed = 3.f;
  EXPECT_EQ(PropertyOf<FFloatProperty>(Class, u"Lean")->GetPropertyValue_InContainer(Anim), 0.5f);
  // Speed is a native member, found through the Blueprint class and read at the same place that
  // the line above wrote in C++.
  EXPECT_EQ(PropertyOf<FFloatProperty>(Class, u"Speed")->GetPropertyValue_InContainer(Anim), 3.f);
  EXPECT_FALSE(PropertyOf<FBoolProperty>(Class, u"bCrouched")->GetPropertyValue_InContainer(Anim));
}

// Each block uses class names of its own, because the builders that succeed leave their classes
// behind for the rest of the process.
TEST_F(BlueprintClassTest, MisuseIsFatal) {
  (void)AvatarClass();
  EXPECT_ENGINE_FATAL(
      FBlueprintClassBuilder(u"BP_Avatar_C", AActor::StaticClass(), u"/Game/Avatars/BP_Avatar.BP_Avatar_C"),
      "exists already");
  // The path ends in BP_Other_C while the name is BP_Wrong_C, so a lookup by path could not agree
  // with the class name.
  EXPECT_ENGINE_FATAL(FBlueprintClassBuilder(u"BP_Wrong_C", AActor::StaticClass(), u"/Game/Test/BP_Other.BP_Other_C"),
                      "does not end in its name");
  EXPECT_ENGINE_FATAL(FBlueprintClassBuilder(u"BP_Loose_C", nullptr, u"/Game/Test/BP_Loose.BP_Loose_C"),
                      "parent that can be constructed");
  {
    // The first object fixes the size of the class. A variable added later would lie behind the
    // memory that this object was given.
    FBlueprintClassBuilder Late(u"BP_Late_C", UBlueprintLifeParent::StaticClass(), u"/Game/Test/BP_Late.BP_Late_C");
    (void)NewObject<UObject>(GetTransientPackage(), Late.GetClass());
    EXPECT_ENGINE_FATAL(Late.Variable<int32>(u"TooLate"), "after its first object");
  }
  {
    FBlueprintClassBuilder Parent(u"BP_Base_C", UBlueprintLifeParent::StaticClass(), u"/Game/Test/BP_Base.BP_Base_C");
    FBlueprintClassBuilder Child(u"BP_Derived_C", Parent.GetClass(), u"/Game/Test/BP_Derived.BP_Derived_C");
    // The child's variables begin where the parent's memory ends, so a parent that grew now would
    // run into them.
    EXPECT_ENGINE_FATAL(Parent.Variable<int32>(u"UnderTheChild"), "after its first object or subclass");
  }
  {
    FBlueprintClassBuilder Plain(u"BP_Plain_C", UBlueprintLifeParent::StaticClass(), u"/Game/Test/BP_Plain.BP_Plain_C");
    // Components belong to actors, and this parent is a plain UObject.
    EXPECT_ENGINE_FATAL(Plain.Component<USceneComponent>(u"Lost"), "needs an actor class");
  }
  {
    FBlueprintClassBuilder Holder(u"BP_BadHolder_C", AActor::StaticClass(), u"/Game/Test/BP_BadHolder.BP_BadHolder_C");
    // AActor is a valid class but no component. It gets the same message as the null class on the
    // next line.
    EXPECT_ENGINE_FATAL(Holder.Component(u"NoComponent", AActor::StaticClass()), "needs an actor component class");
    EXPECT_ENGINE_FATAL(Holder.Component(u"NoClass", nullptr), "needs an actor component class");
  }
}

}  // namespace
