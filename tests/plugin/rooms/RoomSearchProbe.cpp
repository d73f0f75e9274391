// Reflection of the room tests' search probe.
#include "nolva/platform/engine/Reflection.h"
#include "plugin/rooms/RoomsTestWorld.h"

IMPLEMENT_NOLVA_CLASS(URoomSearchProbe, UObject, "/Script/NolvaSDKTest",
                      [](auto& C)
                      { C.Function(TEXT("OnRooms"), &URoomSearchProbe::OnRooms, {TEXT("Rooms")}); })
