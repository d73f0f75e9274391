// AAIController: the default controller class of a pawn. No AI runs.
#pragma once

#include "GameFramework/Controller.h"

class AAIController : public AController {
  GENERATED_BODY()
};
