// Reflection of NolvaNetworkFacade.h, as the engine's header tool would generate it.
#include "NolvaNetworkFacade.h"

#include "nolva/platform/engine/Reflection.h"

struct FNolvaNetworkFacadeReflection
{
    static constexpr auto SpawnerClassesMember() { return &UNolvaNetworkFacade::m_spawnerClasses; }
};

IMPLEMENT_NOLVA_CLASS(UNolvaNetworkFacade, UObject, "/Script/NolvaSDK",
                      [](auto& C) {
                          C.Property(TEXT("m_spawnerClasses"),
                                     FNolvaNetworkFacadeReflection::SpawnerClassesMember());
                      })
