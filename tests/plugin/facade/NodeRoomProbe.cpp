// The node-room probe's reflection.
#include "NodeRoomProbe.h"

#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_CLASS(UNolvaNodeRoomProbe, UObject, "/Script/NolvaSDKTest",
                      [](auto& C)
                      {
                          using P = UNolvaNodeRoomProbe;
                          // BindUFunction looks a handler up by name, so the text given to the
                          // probe's Bind must match one of the two registered here.
                          C.Function(TEXT("OnNodes"), &P::OnNodes, {TEXT("Nodes")});
                          C.Function(TEXT("OnNodeRooms"), &P::OnNodeRooms, {TEXT("NodeRooms")});
                      })
