// Pawns and controllers, the kinematic character movement driven by world ticks of fixed length, and the
// floor-plane trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AIController.h"
#include "EngineTestSupport.h"
#include "GameFramework/Character.h"
#include "GameFramework/PlayerController.h"
#include "nolva/platform/engine/FloorPlane.h"
#include "nolva/platform/engine/Reflection.h"

// Records each mode change as the delegate delivers it, with the jump flag as it was then.
class UModeListener : public UObject {
  // The entries read "previous>new:previous custom mode", with " jump" behind them while the jump
  // flag is set. A jump off the floor gives "1>3:0 jump", where 1 is walking and 3 is falling.
  GENERATED_BODY()
 public:
  void OnModeChanged(ACharacter* Character, EMovementMode PrevMovementMode, uint8 PreviousCustomMode) {
    Changes.push_back(std::to_string(PrevMovementMode) + ">" +
                      std::to_string(Character->GetCharacterMovement()->MovementMode) + ":" +
                      std::to_string(PreviousCustomMode) + (Character->bPressedJump ? " jump" : ""));
  }
  std::vector<std::string> Changes;
};

// Asks for the first player as soon as it is spawned, which the possession test uses to move one
// controller from pawn to pawn.
class APlayerPawn : public APawn {
  GENERATED_BODY()
 public:
  APlayerPawn() { AutoPossessPlayer = EAutoReceiveInput::Player0; }
};

// The function is registered by name together with its parameters, so that the dynamic delegate in
// SpawnAt has a reflected function to bind to.
IMPLEMENT_NOLVA_CLASS(UModeListener, UObject, "/Script/EngineTest", [](auto& C) {
  C.Function(TEXT("OnModeChanged"), &UModeListener::OnModeChanged,
             {TEXT("Character"), TEXT("PrevMovementMode"), TEXT("PreviousCustomMode")});
})
IMPLEMENT_NOLVA_CLASS(APlayerPawn, APawn, "/Script/EngineTest")

namespace {

using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::GetLastLineTrace;
using nolva::platform::engine::SetFloorHeight;
using nolva::platform::engine::test::FTestProject;
using nolva::platform::engine::test::WithoutPlugin;

// At the default gravity of -980 one step changes the vertical speed by 98 and moves the character
// by a tenth of its speed. The tick counts expected below rest on this length.
constexpr float Step = 0.1f;

class CharacterTest : public ::testing::Test {
 protected:
  // Z is the centre of the capsule, so a character stands on a floor at 0 when Z is 88. The
  // listener is attached after spawning and does not hear of mode changes made while play begins.
  // It is rooted because the delegate does not keep it alive.
  ACharacter* SpawnAt(double Z) {
    auto* Character = World->SpawnActor<ACharacter>(FTransform(FVector(0, 0, Z)));
    Listener = NewObject<UModeListener>();
    Listener->AddToRoot();
    Character->MovementModeChangedDelegate.AddDynamic(Listener, &UModeListener::OnModeChanged);
    return Character;
  }
  // Ticks until the character walks again; the number of ticks, or -1 after Limit.
  int32 TicksToLand(ACharacter* Character, int32 Limit = 100) {
    // The mode is looked at after the tick, so the result is at least 1, even for a character that
    // was walking already.
    for (int32 Ticks = 1; Ticks <= Limit; ++Ticks) {
      Game.Tick(Step);
      if (Character->GetCharacterMovement()->IsMovingOnGround()) return Ticks;
    }
    return -1;
  }
  // Each spawned character has a listener of its own.
  void ReleaseListener() {
    // Must run before SpawnAt is called again: that call overwrites the pointer, and the earlier
    // listener would stay rooted with nobody left to release it. Calling this twice does no harm.
    if (Listener != nullptr) Listener->RemoveFromRoot();
    Listener = nullptr;
  }
  void TearDown() override { ReleaseListener(); }
  FTestProject Project;
  // The order of these members matters. The game needs the project's directory and the world needs
  // the game, and on destruction the game goes before the directory.
  FHeadlessGame Game{Project.Dir(), WithoutPlugin()};
  UWorld* World = Game.StartWorld();
  UModeListener* Listener = nullptr;
};

// No floor is set, yet the character starts out walking and can jump. The limits checked here are
// the defaults that the other tests calculate with.
TEST_F(CharacterTest, ACharacterIsACapsuleWithMovementAndMesh) {
  ACharacter* Character = SpawnAt(0);
  EXPECT_EQ(Character->GetRootComponent(), Character->GetCapsuleComponent());
  EXPECT_EQ(Character->GetMovementComponent(), Character->GetCharacterMovement());
  EXPECT_NE(Character->GetMesh(), nullptr);
  UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
  EXPECT_EQ(Movement->UpdatedComponent, Character->GetCapsuleComponent());
  EXPECT_EQ(Movement->MovementMode, MOVE_Walking);  // begun play walking
  EXPECT_EQ(Movement->MaxWalkSpeed, 600.f);
  EXPECT_EQ(Movement->MaxAcceleration, 2048.f);
  EXPECT_EQ(Movement->JumpZVelocity, 420.f);
  EXPECT_EQ(Movement->GetGravityZ(), -980.f);
  EXPECT_TRUE(Character->CanJump());
}

TEST_F(CharacterTest, AJumpFromTheFloorRisesFallsAndLandsByTicks) {
  SetFloorHeight(World, 0);
  ACharacter* Character = SpawnAt(88);  // the capsule's bottom on the floor
  UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
  Character->Jump();
  Game.Tick(Step);
  EXPECT_TRUE(Movement->IsFalling());
  EXPECT_FALSE(Character->bPressedJump);  // cleared after the tick that handled it
  // Gravity is applied before the move: the speed drops from 420 to 322 first, and 0.1 s at 322
  // then gives the rise of 32.2 in the next check.
  EXPECT_NEAR(Movement->Velocity.Z, 420.0 - 98.0, 1e-3);
  EXPECT_NEAR(Character->GetActorLocation().Z, 88.0 + 32.2, 1e-3);
  EXPECT_EQ(Character->GetVelocity(), Movement->Velocity);
  EXPECT_FALSE(Character->CanJump());
  Character->Jump();  // in the air: nothing, and the press does not wait for the landing
  // Rise and fall by v(n) = 420 - 98 n per 0.1 s: the bottom is back at the floor in the eighth tick.
  EXPECT_EQ(1 + TicksToLand(Character), 8);
  // Compared exactly, because landing puts the capsule on the floor and does not leave it at the
  // calculated depth of -16.8.
  EXPECT_EQ(Character->GetActorLocation().Z, 88.0);
  EXPECT_EQ(Movement->Velocity.Z, 0.0);
  // The first change still shows the jump flag, since it is cleared only after the movement has
  // handled it. The landing shows none, so the press made in the air was dropped.
  const std::vector<std::string> Expected = {"1>3:0 jump", "3>1:0"};
  EXPECT_EQ(Listener->Changes, Expected);
}

TEST_F(CharacterTest, MovementModesFollowTheFloor) {
  struct Case {
    const char* Name;
    bool bFloor;
    double StartZ;
    int32 ExpectedTicks;  // to walk again; -1 never within the limit
  };
  const Case Cases[] = {
      // Falls in the first tick (no gravity yet), then drops 4.9 n (n + 1) cm: 112 cm in five more.
      {"walks off above the floor", true, 200, 6},
      {"stands on the floor", true, 88, 0},
      {"no floor: walks on", false, 200, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new level for each case, so that no floor is carried over. World has to be replaced as
    // well, because SpawnAt spawns into it.
    World = Game.ChangeLevel();
    if (C.bFloor) SetFloorHeight(World, 0);
    ACharacter* Character = SpawnAt(C.StartZ);
    Game.Tick(Step);
    const bool bWalking = Character->GetCharacterMovement()->IsMovingOnGround();
    // Zero expected ticks means the character must still be walking after this first tick. In the
    // first case the tick only switches it to falling.
    EXPECT_EQ(bWalking, C.ExpectedTicks == 0);
    if (C.ExpectedTicks > 0) {
      EXPECT_EQ(1 + TicksToLand(Character), C.ExpectedTicks);
    }
    // Both floor cases end at the same height, whether the character fell from 200 or never left
    // the floor.
    if (C.bFloor) {
      EXPECT_EQ(Character->GetActorLocation().Z, 88.0);
    }
    ReleaseListener();
  }

  ACharacter* Character = SpawnAt(500);  // no floor in the last level: a fall never ends
  Character->GetCharacterMovement()->SetMovementMode(MOVE_Falling);
  EXPECT_EQ(TicksToLand(Character, 20), -1);
  Character->GetCharacterMovement()->SetMovementMode(MOVE_Falling);  // no change, no broadcast
  // The custom number 3 is reported with the change away from this mode, not with the change into
  // it. That is why the list has "3>6:0" and then "6>5:3".
  Character->GetCharacterMovement()->SetMovementMode(MOVE_Custom, 3);
  Character->GetCharacterMovement()->SetMovementMode(MOVE_Flying);
  const std::vector<std::string> Expected = {"1>3:0", "3>6:0", "6>5:3"};
  EXPECT_EQ(Listener->Changes, Expected);
}

// There is no floor in this world, so the characters keep walking without gravity and the tick
// moves them by velocity times time alone.
TEST_F(CharacterTest, DirectMovesAreLimitedToTheMaxSpeed) {
  struct Case {
    const char* Name;
    FVector Request;
    bool bForce;
    FVector Expected;
  };
  // The limit is 600 and the vertical part is dropped. Forcing scales the request to full speed:
  // (3, 4, 0) has length 5, so the factor is 120 and the result (360, 480, 0). A zero request has
  // no direction to scale and stays zero.
  const Case Cases[] = {
      {"limited", FVector(1000, 0, 50), false, FVector(600, 0, 0)},
      {"below the limit", FVector(100, -100, 0), false, FVector(100, -100, 0)},
      {"forced to the max", FVector(3, 4, 0), true, FVector(360, 480, 0)},
      {"zero stays zero", FVector(0, 0, 0), true, FVector(0, 0, 0)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ACharacter* Character = SpawnAt(0);
    UCharacterMovementComponent* Movement = Character->GetCharacterMovement();
    Movement->RequestDirectMove(C.Request, C.bForce);
    EXPECT_TRUE(Movement->Velocity.Equals(C.Expected, 1e-9));
    Game.Tick(0.5f);
    // Half a second of movement: the first case ends at 300 on the x axis.
    EXPECT_TRUE(Character->GetActorLocation().Equals(C.Expected * 0.5, 1e-9));
    EXPECT_TRUE(Character->GetCapsuleComponent()->ComponentVelocity.Equals(C.Expected, 1e-9));
    ReleaseListener();
  }
}

TEST(CharacterGravityTest, GravityIsAGameSetting) {
  const FTestProject Project;
  auto Settings = WithoutPlugin();
  Settings.GravityZ = -100.f;
  FHeadlessGame Game(Project.Dir(), Settings);
  UWorld* World = Game.StartWorld();
  auto* Character = World->SpawnActor<ACharacter>();
  // Set by hand so that gravity acts in the very first tick. A walking character without a floor
  // would not fall at all.
  Character->GetCharacterMovement()->SetMovementMode(MOVE_Falling);
  Game.Tick(0.5f);
  EXPECT_EQ(World->GetGravityZ(), -100.f);
  // With -100 over 0.5 s the speed becomes -50, and moving with that new speed for 0.5 s gives the
  // -25 below.
  EXPECT_NEAR(Character->GetCharacterMovement()->Velocity.Z, -50.0, 1e-6);
  EXPECT_NEAR(Character->GetActorLocation().Z, -25.0, 1e-6);
}

TEST_F(CharacterTest, PawnsArePossessedByOneControllerEach) {
  auto* First = World->SpawnActor<APlayerPawn>();
  APlayerController* Player = World->GetFirstPlayerController();
  ASSERT_NE(Player, nullptr);
  EXPECT_EQ(First->GetController(), Player);
  EXPECT_EQ(Player->GetPawn(), First);
  // Possession is exclusive on both sides: the player lets go of the first pawn when it takes the
  // second, and no second player controller is made.
  auto* Second = World->SpawnActor<APlayerPawn>();  // takes the player from the first
  EXPECT_EQ(World->GetFirstPlayerController(), Player);
  EXPECT_EQ(Player->GetPawn(), Second);
  EXPECT_EQ(First->GetController(), nullptr);

  auto* Unpossessed = World->SpawnActor<APawn>();  // AutoPossessPlayer Disabled by default
  EXPECT_EQ(Unpossessed->GetController(), nullptr);
  EXPECT_EQ(Unpossessed->AIControllerClass.Get(), AAIController::StaticClass());
  EXPECT_EQ(Unpossessed->GetMovementComponent(), nullptr);
  Unpossessed->SpawnDefaultController();
  auto* AI = Cast<AAIController>(Unpossessed->GetController());
  ASSERT_NE(AI, nullptr);
  EXPECT_EQ(AI->GetPawn(), Unpossessed);
  Unpossessed->SpawnDefaultController();  // has one: nothing
  EXPECT_EQ(Unpossessed->GetController(), AI);
  // Two links break at once: the player loses this pawn, and the AI controller leaves the one it
  // held. Destroying the pawn afterwards clears the controller's side too.
  AI->Possess(Second);  // from the player
  EXPECT_EQ(Player->GetPawn(), nullptr);
  EXPECT_EQ(Unpossessed->GetController(), nullptr);
  Second->Destroy();
  EXPECT_EQ(AI->GetPawn(), nullptr);

  // A destroyed controller lets its pawn go, which can then take a default controller again.
  Unpossessed->SpawnDefaultController();
  auto* Gone = Cast<AAIController>(Unpossessed->GetController());
  ASSERT_NE(Gone, nullptr);
  Gone->Destroy();
  EXPECT_EQ(Unpossessed->GetController(), nullptr);
  Unpossessed->SpawnDefaultController();
  EXPECT_NE(Unpossessed->GetController(), nullptr);
  EXPECT_NE(Unpossessed->GetController(), Gone);
  // Runs a tick and a collection after the destroyed pawn and controller, to show that neither
  // stumbles over leftover links.
  Game.Tick(Step);
  Game.CollectGarbage();
}

TEST_F(CharacterTest, TheFloorPlaneIsTheOnlyGeometry) {
  FHitResult Hit;
  EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, FVector(0, 0, 100), FVector(0, 0, -100), ECC_Visibility));
  EXPECT_FALSE(Hit.bBlockingHit);
  SetFloorHeight(World, 10);
  struct Case {
    const char* Name;
    FVector Start, End;
    bool bHit;
    FVector Point;
    float Time, Distance;
  };
  // Time is the fraction of the way to the plane at height 10. The slanted line falls from 20 to 0
  // and meets it halfway, at half of its length of 44.72. A line that ends on the plane hits at 1,
  // and one that runs along it hits at its start.
  const Case Cases[] = {
      {"down through", FVector(0, 0, 110), FVector(0, 0, 10 - 100), true, FVector(0, 0, 10), 0.5f, 100},
      {"slanted", FVector(0, 0, 20), FVector(40, 0, 0), true, FVector(20, 0, 10), 0.5f, 22.36068f},
      {"up from below", FVector(5, 5, 0), FVector(5, 5, 40), true, FVector(5, 5, 10), 0.25f, 10},
      {"ends on it", FVector(0, 0, 30), FVector(0, 0, 10), true, FVector(0, 0, 10), 1.f, 20},
      {"above it", FVector(0, 0, 30), FVector(100, 0, 11), false, FVector(), 1.f, 0},
      {"along it", FVector(0, 0, 10), FVector(50, 0, 10), true, FVector(0, 0, 10), 0.f, 0},
  };
  // Read after the trace above, which is already counted. From here each case must add exactly
  // one, whether it hits or misses.
  int32 Traces = GetLastLineTrace(World).Count;
  const AActor* Ignored = World->SpawnActor<APawn>();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const FCollisionQueryParams Params(FName(u"Probe"), false, Ignored);
    EXPECT_EQ(World->LineTraceSingleByChannel(Hit, C.Start, C.End, ECC_WorldStatic, Params), C.bHit);
    EXPECT_EQ(Hit.bBlockingHit, C.bHit);
    EXPECT_EQ(Hit.GetActor(), nullptr);
    if (C.bHit) {
      EXPECT_TRUE(Hit.ImpactPoint.Equals(C.Point, 1e-9));
      EXPECT_EQ(Hit.Location, Hit.ImpactPoint);
      // The normal points up even for the line that comes from below.
      EXPECT_EQ(Hit.ImpactNormal, FVector(0, 0, 1));
      EXPECT_FLOAT_EQ(Hit.Time, C.Time);
      EXPECT_NEAR(Hit.Distance, C.Distance, 1e-4);
    }
    // The record keeps the line, the parameters and the result of the latest trace, also for a
    // miss.
    const auto& Last = GetLastLineTrace(World);
    EXPECT_EQ(Last.Count, ++Traces);
    EXPECT_EQ(Last.Start, C.Start);
    EXPECT_EQ(Last.End, C.End);
    EXPECT_EQ(Last.Params.TraceTag, FName(u"Probe"));
    EXPECT_EQ(Last.Params.IgnoreActor, Ignored);
    EXPECT_EQ(Last.bHit, C.bHit);
  }
}

}  // namespace
