// Fake Blueprint classes for tests and demo content. A builder makes a UBlueprintGeneratedClass (a
// UAnimBlueprintGeneratedClass when the parent is a UAnimInstance) that StaticLoadObject and LoadObject find by
// its path. As in the engine, its variables live behind the parent's memory: an instance takes the class's
// full size, the native constructor runs, then each variable is initialised in place in declaration order (a
// component variable gets a new component of its class, named after it, outer the instance); the collector
// destroys the variables in reverse order before the native destructor. Blueprint logic is native thunks.
//
// Classes are reflection data and live for the process: build each one once (a second class of the same path
// is fatal), and add every variable before the class makes its first object or gets a Blueprint child (a
// later one is fatal).
#pragma once

#include <initializer_list>
#include <type_traits>

#include "Engine/BlueprintGeneratedClass.h"
#include "nolva/platform/engine/Reflection.h"

class UActorComponent;

namespace nolva::platform::engine {

class FBlueprintClassBuilder {
 public:
  // Name is the generated class's name ("BP_Avatar_C") and the last part of PathName
  // ("/Game/Avatars/BP_Avatar.BP_Avatar_C"); the part before the last "." is its package.
  FBlueprintClassBuilder(const TCHAR* Name, UClass* NativeParent, const TCHAR* PathName);

  UBlueprintGeneratedClass* GetClass() const { return Class; }

  // A variable of the C++ type T, with the property the engine would choose for it. A RepNotifyFunc adds
  // CPF_RepNotify, as the Blueprint compiler does for a variable replicated with a notify.
  template <typename T>
  FProperty& Variable(const TCHAR* Name, EPropertyFlags Flags = CPF_Edit | CPF_BlueprintVisible,
                      const TCHAR* RepNotifyFunc = nullptr) {
    return Add(MakeProperty<T>(FFieldVariant(Class), FName(Name), Flags), RepNotifyFunc);
  }
  // A Blueprint bool: a native bool of one byte.
  FBoolProperty& BoolVariable(const TCHAR* Name, EPropertyFlags Flags = CPF_Edit | CPF_BlueprintVisible,
                              const TCHAR* RepNotifyFunc = nullptr) {
    return *CastFieldChecked<FBoolProperty>(&Variable<bool>(Name, Flags, RepNotifyFunc));
  }
  // An FObjectProperty pointing at a component of class T made with each instance; actor classes only.
  template <typename T>
  FObjectProperty& Component(const TCHAR* Name) {
    static_assert(std::is_base_of_v<UActorComponent, T>, "a component variable holds an actor component");
    RequireActorParent(Name);
    return *CastFieldChecked<FObjectProperty>(
        &Variable<T*>(Name, CPF_BlueprintVisible | CPF_InstancedReference | CPF_BlueprintReadOnly));
  }
  // The same for a component of a Blueprint component class (one this builder made over an actor component);
  // a class that is no actor component is fatal.
  FObjectProperty& Component(const TCHAR* Name, UClass* ComponentClass);
  // A Blueprint event or function with an explicit layout (parameters aligned in order, the return value
  // last) run by Thunk(Object, Parms); it overrides a parent's function of the same name.
  UFunction& Event(const TCHAR* Name, std::initializer_list<FParamSpec> Params, UFunction::FNativeThunk Thunk,
                   EFunctionFlags Flags = FUNC_Event | FUNC_BlueprintEvent | FUNC_BlueprintCallable | FUNC_Public);

 private:
  FProperty& Add(FProperty* Property, const TCHAR* RepNotifyFunc);
  void RequireActorParent(const TCHAR* Name) const;

  UBlueprintGeneratedClass* Class;
};

}  // namespace nolva::platform::engine
