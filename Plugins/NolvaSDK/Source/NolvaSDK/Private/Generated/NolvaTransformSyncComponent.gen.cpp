// Reflection of NolvaTransformSyncComponent.h, as the engine's header tool would generate it.
#include "Replication/NolvaTransformSyncComponent.h"

#include "nolva/platform/engine/Reflection.h"

// Registers the component as a class derived from UActorComponent, pairing each property name with
// a pointer to its member. Names and pointers are separate arguments, so a renamed member has to
// be changed in both places to keep its pair together.
IMPLEMENT_NOLVA_CLASS(UNolvaTransformSyncComponent, UActorComponent, "/Script/NolvaSDK",
                      [](auto& C)
                      {
                          using R = UNolvaTransformSyncComponent;
                          // One flag set serves the eight properties: the editor's details panel
                          // can change them, while Blueprint graphs can read but not set them.
                          constexpr auto Shown = CPF_Edit | CPF_BlueprintVisible | CPF_BlueprintReadOnly;
                          C.Property(TEXT("SyncPosition"), &R::SyncPosition, Shown);
                          C.Property(TEXT("SyncRotation"), &R::SyncRotation, Shown);
                          C.Property(TEXT("SyncScale"), &R::SyncScale, Shown);
                          C.Property(TEXT("SyncVelocity"), &R::SyncVelocity, Shown);
                          C.Property(TEXT("SyncAngularVelocity"), &R::SyncAngularVelocity, Shown);
                          C.Property(TEXT("UseInterpolation"), &R::UseInterpolation, Shown);
                          C.Property(TEXT("InterpolationFactor"), &R::InterpolationFactor, Shown);
                          C.Property(TEXT("TeleportDistance"), &R::TeleportDistance, Shown);
                      })
