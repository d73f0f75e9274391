// Engine enums shared by actors and components.
#pragma once

#include "CoreTypes.h"
#include "Engine/EngineBaseTypes.h"

namespace EEndPlayReason {
enum Type : int { Destroyed, LevelTransition, EndPlayInEditor, RemovedFromWorld, Quit };
}

enum class ETeleportType : uint8 { None, TeleportPhysics, ResetPhysics };

enum class ESpawnActorCollisionHandlingMethod : uint8 {
  Undefined,
  AlwaysSpawn,
  AdjustIfPossibleButAlwaysSpawn,
  AdjustIfPossibleButDontSpawnIfColliding,
  DontSpawnIfColliding,
};

// How a spawn transform's scale meets the root's own scale.
enum class ESpawnActorScaleMethod : uint8 { OverrideRootScale, MultiplyWithRoot, SelectDefaultAtRuntime };

namespace EAutoReceiveInput {
enum Type : int { Disabled, Player0, Player1, Player2, Player3, Player4, Player5, Player6, Player7 };
}

// The engine's first channels; nothing but the floor plane answers a query on any of them.
enum ECollisionChannel : int {
  ECC_WorldStatic,
  ECC_WorldDynamic,
  ECC_Pawn,
  ECC_Visibility,
  ECC_Camera,
  ECC_PhysicsBody,
};

enum EMovementMode : uint8 {
  MOVE_None = 0,
  MOVE_Walking = 1,
  MOVE_NavWalking = 2,
  MOVE_Falling = 3,
  MOVE_Swimming = 4,
  MOVE_Flying = 5,
  MOVE_Custom = 6,
};

enum class EAutoPossessAI : uint8 { Disabled, PlacedInWorld, Spawned, PlacedInWorldOrSpawned };
