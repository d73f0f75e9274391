/*
 * Builds a Blueprint class at run time on top of a native parent. The constructor creates the
 * class object, and the other methods add variables, components and events to it through the
 * reflection layer. They all work on the one Class pointer, so the parent chosen at the start
 * settles the kind of class and whether RequireActorParent accepts it.
 */
#include "nolva/platform/engine/BlueprintClassBuilder.h"

#include "Animation/AnimBlueprintGeneratedClass.h"
#include "Animation/AnimInstance.h"
#include "Components/ActorComponent.h"
#include "GameFramework/Actor.h"
#include "Misc/AssertionMacros.h"

IMPLEMENT_NOLVA_CLASS(UBlueprintGeneratedClass, UClass, "/Script/Engine")
IMPLEMENT_NOLVA_CLASS(UAnimBlueprintGeneratedClass, UBlueprintGeneratedClass, "/Script/Engine")

namespace nolva::platform::engine {

FBlueprintClassBuilder::FBlueprintClassBuilder(const TCHAR* Name, UClass* NativeParent, const TCHAR* PathName) {
  const FString Path(PathName);
  // The path must end in a dot and the exact name: "/Game/BP_Door.BP_Door_C" fits BP_Door_C, but
  // not BP_Door or bp_door_c.
  if (Name == nullptr || *Name == u'\0' || !Path.EndsWith(FString(u".") + Name, ESearchCase::CaseSensitive))
    LowLevelFatalError(TEXT("the Blueprint class path %s does not end in its name"), PathName);
  // A null parent takes the plain Blueprint metaclass.
  UClass* MetaClass = NativeParent != nullptr && NativeParent->IsChildOf(UAnimInstance::StaticClass())
                          ? UAnimBlueprintGeneratedClass::StaticClass()
                          : UBlueprintGeneratedClass::StaticClass();
  Class =
      static_cast<UBlueprintGeneratedClass*>(FReflectionAccess::CreateScriptClass(MetaClass, PathName, NativeParent));
}

FProperty& FBlueprintClassBuilder::Add(FProperty* Property, const TCHAR* RepNotifyFunc) {
  if (RepNotifyFunc != nullptr) {
    Property->RepNotifyFunc = FName(RepNotifyFunc);
    Property->SetPropertyFlags(CPF_RepNotify);
  }
  FReflectionAccess::AddScriptVariable(Class, Property);
  return *Property;
}

void FBlueprintClassBuilder::RequireActorParent(const TCHAR* Name) const {
  if (!Class->IsChildOf(AActor::StaticClass()))
    LowLevelFatalError(TEXT("the component %s needs an actor class, and %s is none"), Name, *Class->GetName());
}

FObjectProperty& FBlueprintClassBuilder::Component(const TCHAR* Name, UClass* ComponentClass) {
  if (ComponentClass == nullptr || !ComponentClass->IsChildOf(UActorComponent::StaticClass()))
    LowLevelFatalError(TEXT("the component %s needs an actor component class, and %s is none"), Name,
                       ComponentClass != nullptr ? *ComponentClass->GetName() : TEXT("null"));
  // The template knows just the base component type at compile time, so PropertyClass is narrowed
  // afterwards to the class asked for.
  FObjectProperty& Property = Component<UActorComponent>(Name);
  Property.PropertyClass = ComponentClass;
  return Property;
}

UFunction& FBlueprintClassBuilder::Event(const TCHAR* Name, std::initializer_list<FParamSpec> Params,
                                         UFunction::FNativeThunk Thunk, EFunctionFlags Flags) {
  // Borrows the builder used for registering functions; FUNC_Native comes off afterwards even if
  // the caller passed it in Flags.
  UFunction& Function = TClassBuilder<UObject>(Class).Function(Name, Params, std::move(Thunk), Flags);
  // Script, not native code, as far as anyone reading the flags can tell.
  Function.FunctionFlags &= ~FUNC_Native;
  return Function;
}

}  // namespace nolva::platform::engine
