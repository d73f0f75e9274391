// USkeletalMeshComponent: a mesh that holds an anim instance of its anim class, made when it registers and
// remade when the class changes while registered. Nothing is drawn or animated.
#pragma once

#include "Components/PrimitiveComponent.h"

class UAnimInstance;

class USkeletalMeshComponent : public UPrimitiveComponent {
  GENERATED_BODY()
 public:
  USkeletalMeshComponent();

  void SetAnimInstanceClass(UClass* NewClass);
  UClass* GetAnimClass() const { return AnimClass; }
  UAnimInstance* GetAnimInstance() const { return AnimScriptInstance; }

  void OnRegister() override;
  void OnUnregister() override;

 private:
  friend class nolva::platform::engine::FEngineAccess;
  void InitAnim();
  UClass* AnimClass = nullptr;
  UAnimInstance* AnimScriptInstance = nullptr;
};
