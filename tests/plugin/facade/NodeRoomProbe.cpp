// The node-room probe's reflection, and the records' base structures while the plugin has none for them.
#include "NodeRoomProbe.h"

#include "nolva/platform/engine/Reflection.h"

UScriptStruct* TBaseStructure<FNolvaNode>::Get()
{
    return nolva::platform::engine::GetNativeStruct<FNolvaNode>(TEXT("FNolvaNode"), TEXT("/Script/NolvaSDK"));
}

UScriptStruct* TBaseStructure<FNolvaNodeRoomInfo>::Get()
{
    return nolva::platform::engine::GetNativeStruct<FNolvaNodeRoomInfo>(TEXT("FNolvaNodeRoomInfo"),
                                                                        TEXT("/Script/NolvaSDK"));
}

IMPLEMENT_NOLVA_CLASS(UNolvaNodeRoomProbe, UObject, "/Script/NolvaSDKTest",
                      [](auto& C)
                      {
                          using P = UNolvaNodeRoomProbe;
                          C.Function(TEXT("OnNodes"), &P::OnNodes, {TEXT("Nodes")});
                          C.Function(TEXT("OnNodeRooms"), &P::OnNodeRooms, {TEXT("NodeRooms")});
                      })
