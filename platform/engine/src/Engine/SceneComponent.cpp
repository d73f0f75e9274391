#include "Components/SceneComponent.h"

#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_CLASS(USceneComponent, UActorComponent, "/Script/Engine",
                      [](auto& C) { C.Property(TEXT("ComponentVelocity"), &USceneComponent::ComponentVelocity); });

USceneComponent::USceneComponent() = default;
