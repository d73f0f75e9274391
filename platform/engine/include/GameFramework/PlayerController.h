// APlayerController: the headless game's local player; one per world, spawned when a pawn first asks for it.
#pragma once

#include "GameFramework/Controller.h"

class APlayerController : public AController {
  GENERATED_BODY()
};
