// The demo game mode's reflection: the functions its delegates are bound to.
#include "demo/DemoGameMode.h"

#include "nolva/platform/engine/Reflection.h"

// Registers the game mode's handlers by name, so that a delegate bound through Bind's
// BindUFunction can find them. The strings must match those passed to Mode->Bind in Instance.cpp;
// a renamed handler has to change in both places.
IMPLEMENT_NOLVA_CLASS(UNolvaDemoGameMode, UObject, "/Script/NolvaDemo",
                      [](auto& C)
                      {
                          using M = UNolvaDemoGameMode;
                          C.Function(TEXT("OnMasterConnected"), &M::OnMasterConnected, {});
                          C.Function(TEXT("OnNodes"), &M::OnNodes, {TEXT("Nodes")});
                          C.Function(TEXT("OnRoomServerConnected"), &M::OnRoomServerConnected,
                                     {TEXT("ChannelId")});
                          C.Function(TEXT("OnRoomOpen"), &M::OnRoomOpen, {TEXT("ChannelId")});
                          C.Function(TEXT("OnRoomLeft"), &M::OnRoomLeft, {TEXT("ChannelId")});
                          C.Function(TEXT("OnRelayed"), &M::OnRelayed, {TEXT("ChannelId")});
                          // The names stand in the order of OnFailure's parameters, code first,
                          // then category.
                          C.Function(TEXT("OnFailure"), &M::OnFailure, {TEXT("ErrorCode"), TEXT("Category")});
                      })
