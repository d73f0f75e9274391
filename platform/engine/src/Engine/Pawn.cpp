/*
 * Implements controllers, pawns and the movement of characters. Possession links a controller and
 * a pawn in both directions, and either side can be released through UnPossess. Each tick the
 * movement component turns jump input, gravity and velocity into a new location, checks it against
 * an optional floor and switches between walking and falling. Mode changes go to the owning
 * character, which broadcasts them.
 */
#include "GameFramework/Pawn.h"

#include "AIController.h"
#include "EngineAccess.h"
#include "nolva/platform/engine/FloorPlane.h"
#include "nolva/platform/engine/Reflection.h"

IMPLEMENT_NOLVA_CLASS(AController, AActor, "/Script/Engine",
                      [](auto& C) { C.Property(TEXT("Pawn"), nolva::platform::engine::FEngineAccess::PawnMember()); })
IMPLEMENT_NOLVA_CLASS(APlayerController, AController, "/Script/Engine")
IMPLEMENT_NOLVA_CLASS(AAIController, AController, "/Script/AIModule")
IMPLEMENT_NOLVA_CLASS(APawn, AActor, "/Script/Engine", [](auto& C) {
  C.Property(TEXT("AIControllerClass"), &APawn::AIControllerClass);
  C.Property(TEXT("Controller"), &APawn::Controller);
})
IMPLEMENT_NOLVA_CLASS(UMovementComponent, UActorComponent, "/Script/Engine", [](auto& C) {
  C.Property(TEXT("UpdatedComponent"), &UMovementComponent::UpdatedComponent);
  C.Property(TEXT("Velocity"), &UMovementComponent::Velocity);
})
IMPLEMENT_NOLVA_CLASS(UPawnMovementComponent, UMovementComponent, "/Script/Engine")
IMPLEMENT_NOLVA_CLASS(UCharacterMovementComponent, UPawnMovementComponent, "/Script/Engine", [](auto& C) {
  C.Property(TEXT("MaxWalkSpeed"), &UCharacterMovementComponent::MaxWalkSpeed);
  C.Property(TEXT("MaxAcceleration"), &UCharacterMovementComponent::MaxAcceleration);
  C.Property(TEXT("JumpZVelocity"), &UCharacterMovementComponent::JumpZVelocity);
})
IMPLEMENT_NOLVA_ENUM(EMovementMode, "/Script/Engine",
                     {{TEXT("MOVE_None"), 0},
                      {TEXT("MOVE_Walking"), 1},
                      {TEXT("MOVE_NavWalking"), 2},
                      {TEXT("MOVE_Falling"), 3},
                      {TEXT("MOVE_Swimming"), 4},
                      {TEXT("MOVE_Flying"), 5},
                      {TEXT("MOVE_Custom"), 6}})
IMPLEMENT_NOLVA_CLASS(ACharacter, APawn, "/Script/Engine", [](auto& C) {
  using nolva::platform::engine::FEngineAccess;
  C.Property(TEXT("CapsuleComponent"), FEngineAccess::CapsuleComponentMember());
  C.Property(TEXT("CharacterMovement"), FEngineAccess::CharacterMovementMember());
  C.Property(TEXT("Mesh"), FEngineAccess::MeshMember());
  C.Property(TEXT("MovementModeChangedDelegate"), &ACharacter::MovementModeChangedDelegate);
})

using nolva::platform::engine::FEngineAccess;

// Null or the pawn already held changes nothing. Otherwise both old links are cut first, this
// controller's former pawn and the new pawn's former controller, so that no third party keeps a
// pointer to either.
void AController::Possess(APawn* InPawn) {
  if (InPawn == nullptr || InPawn == Pawn) return;
  UnPossess();
  if (AController* Previous = InPawn->GetController()) Previous->UnPossess();
  Pawn = InPawn;
  InPawn->PossessedBy(this);
}

void AController::UnPossess() {
  APawn* Previous = Pawn;
  // Cleared before the pawn is told, so a nested UnPossess finds nothing left to release. The pawn
  // is told only while it still names this controller, which protects a link it may have to
  // another one.
  Pawn = nullptr;
  if (Previous != nullptr && Previous->GetController() == this) Previous->UnPossessed();
}

APawn::APawn() { AIControllerClass = AAIController::StaticClass(); }

void APawn::SpawnDefaultController() {
  if (Controller != nullptr || AIControllerClass.Get() == nullptr || GetWorld() == nullptr) return;
  FActorSpawnParameters Parameters;
  Parameters.Instigator = this;
  // If the spawn yields no controller, the pawn stays without one.
  if (auto* NewController = Cast<AController>(GetWorld()->SpawnActor(AIControllerClass.Get(), nullptr, Parameters)))
    NewController->Possess(this);
}

UPawnMovementComponent* APawn::GetMovementComponent() const { return FindComponentByClass<UPawnMovementComponent>(); }

void APawn::BeginPlay() {
  // Possession comes before the base begin play, so the controller is already in place when that
  // runs. Every setting other than Disabled leads to the world's one local player controller,
  // which is spawned here if need be.
  if (AutoPossessPlayer != EAutoReceiveInput::Disabled && GetWorld() != nullptr)
    FEngineAccess::LocalPlayerController(GetWorld())->Possess(this);
  AActor::BeginPlay();
}

void APawn::EndPlay(const EEndPlayReason::Type EndPlayReason) {
  AActor::EndPlay(EndPlayReason);
  // Released after the base end play, which can therefore still reach the controller.
  if (Controller != nullptr) Controller->UnPossess();
}

UMovementComponent::UMovementComponent() { PrimaryComponentTick.bCanEverTick = true; }

float UMovementComponent::GetGravityZ() const {
  const UWorld* World = GetWorld();
  return World != nullptr ? World->GetGravityZ() : 0.f;
}

void UMovementComponent::UpdateComponentVelocity() {
  if (UpdatedComponent != nullptr) UpdatedComponent->ComponentVelocity = Velocity;
}

void UMovementComponent::OnRegister() {
  UActorComponent::OnRegister();
  // A component chosen earlier is kept. Otherwise the root at the time of registration is taken,
  // and a later change of root is not followed here.
  if (UpdatedComponent == nullptr && GetOwner() != nullptr) UpdatedComponent = GetOwner()->GetRootComponent();
}

UCharacterMovementComponent::UCharacterMovementComponent() = default;

ACharacter* UCharacterMovementComponent::GetCharacterOwner() const { return Cast<ACharacter>(GetOwner()); }

void UCharacterMovementComponent::SetMovementMode(EMovementMode NewMovementMode, uint8 NewCustomMode) {
  // The custom number counts only with MOVE_Custom. Zeroing it lets the next test see walking with
  // 3 and walking with 0 as the same mode, so no change is reported.
  if (NewMovementMode != MOVE_Custom) NewCustomMode = 0;
  if (NewMovementMode == MovementMode && NewCustomMode == CustomMovementMode) return;
  const EMovementMode Previous = MovementMode;
  const uint8 PreviousCustom = CustomMovementMode;
  MovementMode = NewMovementMode;
  CustomMovementMode = NewCustomMode;
  // Both mode fields are already new and the vertical speed is settled before the character hears
  // of the change, so its listeners see the finished state.
  if (IsMovingOnGround()) Velocity.Z = 0.0;
  if (ACharacter* Character = GetCharacterOwner()) Character->OnMovementModeChanged(Previous, PreviousCustom);
}

float UCharacterMovementComponent::GetMaxSpeed() const { return MovementMode == MOVE_None ? 0.f : MaxWalkSpeed; }

void UCharacterMovementComponent::RequestDirectMove(const FVector& MoveVelocity, bool bForceMaxSpeed) {
  const FVector Horizontal(MoveVelocity.X, MoveVelocity.Y, 0.0);
  const double MaxSpeed = GetMaxSpeed();
  const double Size = Horizontal.Size();
  FVector Move = Horizontal;
  // With a maximum of 600, a request of (600, 800) has size 1000 and shrinks by 0.6 to (360, 480).
  // A request of (300, 400) has size 500 and stays, unless bForceMaxSpeed stretches it by 1.2 to
  // the same (360, 480). A size near zero is left alone, which avoids dividing by it. Velocity.Z
  // is not touched, so a fall goes on.
  if (Size > UE_SMALL_NUMBER && (bForceMaxSpeed || Size > MaxSpeed)) Move = Horizontal * (MaxSpeed / Size);
  Velocity.X = Move.X;
  Velocity.Y = Move.Y;
}

void UCharacterMovementComponent::BeginPlay() {
  UPawnMovementComponent::BeginPlay();
  // A mode set before begin play is kept.
  if (MovementMode == MOVE_None) SetMovementMode(MOVE_Walking);
}

void UCharacterMovementComponent::TickComponent(float DeltaTime, ELevelTick, FActorComponentTickFunction*) {
  ACharacter* Character = GetCharacterOwner();
  if (UpdatedComponent == nullptr || MovementMode == MOVE_None) return;
  if (Character != nullptr && Character->bPressedJump && IsMovingOnGround()) {
    // The speed survives the mode change, because SetMovementMode clears Velocity.Z only for modes
    // on the ground.
    Velocity.Z = JumpZVelocity;
    SetMovementMode(MOVE_Falling);
  }
  // Gravity changes the velocity before the location uses it. A jump at 420 with gravity -980 and
  // a step of 0.1 s leaves 322, so the first tick rises by 32.2.
  if (IsFalling()) Velocity.Z += GetGravityZ() * DeltaTime;
  FVector Location = UpdatedComponent->GetComponentLocation() + Velocity * DeltaTime;
  double FloorZ = 0.0;
  if (GetWorld() != nullptr && nolva::platform::engine::GetFloorHeight(GetWorld(), FloorZ)) {
    const auto* Capsule = Cast<UCapsuleComponent>(UpdatedComponent);
    // Without a capsule the component's own origin is what rests on the floor.
    const double HalfHeight = Capsule != nullptr ? Capsule->GetScaledCapsuleHalfHeight() : 0.0;
    const double Bottom = Location.Z - HalfHeight;
    // Landing needs a speed that is not upward, or a jump could end on its first tick. With the
    // floor at 0, a half height of 88 and Location.Z at 85, the bottom is at -3 and the location
    // is lifted to 88.
    if (IsFalling() && Velocity.Z <= 0.0 && Bottom <= FloorZ) {
      Location.Z = FloorZ + HalfHeight;
      SetMovementMode(MOVE_Walking);
    } else if (IsMovingOnGround() && Bottom > FloorZ + UE_KINDA_SMALL_NUMBER) {
      // The tolerance keeps rounding errors from counting as a gap. Gravity starts with the next
      // tick, as this tick's velocity step is past.
      SetMovementMode(MOVE_Falling);
    }
  }
  UpdatedComponent->SetWorldLocation(Location);
  UpdateComponentVelocity();
  // A press lasts one tick whether or not it led to a jump, so pressing in mid-air does not cause
  // a jump after landing.
  if (Character != nullptr) Character->bPressedJump = false;
}

ACharacter::ACharacter() {
  CapsuleComponent = CreateDefaultSubobject<UCapsuleComponent>(FName(u"CollisionCylinder"));
  // As the root, the capsule becomes the movement component's UpdatedComponent by default, and the
  // floor test takes its half height from there.
  RootComponent = CapsuleComponent;
  CharacterMovement = CreateDefaultSubobject<UCharacterMovementComponent>(FName(u"CharMoveComp"));
  Mesh = CreateDefaultSubobject<USkeletalMeshComponent>(FName(u"CharacterMesh0"));
}

bool ACharacter::CanJump() const { return CharacterMovement != nullptr && CharacterMovement->IsMovingOnGround(); }

void ACharacter::OnMovementModeChanged(EMovementMode PrevMovementMode, uint8 PreviousCustomMode) {
  MovementModeChangedDelegate.Broadcast(this, PrevMovementMode, PreviousCustomMode);
}
