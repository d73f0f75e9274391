// Primitive, capsule, child-actor and skeletal-mesh components: stored physics state, capsule sizes and
// bounds, the child actor's life with its component, and the anim instance's with its mesh.
#include <gtest/gtest.h>

#include "Animation/AnimInstance.h"
#include "Components/CapsuleComponent.h"
#include "Components/ChildActorComponent.h"
#include "Components/SkeletalMeshComponent.h"
#include "Containers/StringConv.h"
#include "Engine/World.h"
#include "EngineTestSupport.h"
#include "nolva/platform/engine/Reflection.h"

class AChildActor : public AActor {
  GENERATED_BODY()
 public:
  AChildActor() { Root = CreateDefaultSubobject<USceneComponent>(FName(u"Root")); }
  USceneComponent* Root = nullptr;
};

// Derives from AChildActor, so a cast to AChildActor accepts both classes. The replacement test
// therefore casts to this one, which proves that the component really made a new child of the new
// class.
class AOtherChildActor : public AChildActor {
  GENERATED_BODY()
};

// Carries the three components under test as public pointers, so a test spawns one actor and
// reaches straight into the part it needs. The capsule is created first and serves as the actor's
// root: moving the actor moves the capsule, which the location and bounds checks rely on.
class AParentActor : public AActor {
  GENERATED_BODY()
 public:
  AParentActor() {
    Capsule = CreateDefaultSubobject<UCapsuleComponent>(FName(u"Capsule"));
    Child = CreateDefaultSubobject<UChildActorComponent>(FName(u"Child"));
    // Set during construction, so the class is known before the component registers and a child
    // already exists when SpawnActor returns.
    Child->SetChildActorClass(AChildActor::StaticClass());
    // No anim class is given here. The anim test sets one itself between a deferred spawn and its
    // finish, to see both sides of registration.
    Mesh = CreateDefaultSubobject<USkeletalMeshComponent>(FName(u"Mesh"));
  }
  UCapsuleComponent* Capsule = nullptr;
  UChildActorComponent* Child = nullptr;
  USkeletalMeshComponent* Mesh = nullptr;
};

class UTestAnimInstance : public UAnimInstance {
  GENERATED_BODY()
};

// A sibling of UTestAnimInstance rather than a subclass, so an IsA check on this class cannot be
// met by an instance of the other.
class UOtherAnimInstance : public UAnimInstance {
  GENERATED_BODY()
};

IMPLEMENT_NOLVA_CLASS(AChildActor, AActor, "/Script/EngineTest",
                      [](auto& C) { C.Property(TEXT("Root"), &AChildActor::Root); })
IMPLEMENT_NOLVA_CLASS(AOtherChildActor, AChildActor, "/Script/EngineTest")
IMPLEMENT_NOLVA_CLASS(AParentActor, AActor, "/Script/EngineTest", [](auto& C) {
  C.Property(TEXT("Capsule"), &AParentActor::Capsule);
  C.Property(TEXT("Child"), &AParentActor::Child);
  C.Property(TEXT("Mesh"), &AParentActor::Mesh);
})
IMPLEMENT_NOLVA_CLASS(UTestAnimInstance, UAnimInstance, "/Script/EngineTest")
IMPLEMENT_NOLVA_CLASS(UOtherAnimInstance, UAnimInstance, "/Script/EngineTest")

namespace {

using nolva::platform::engine::FHeadlessGame;
using nolva::platform::engine::test::FTestProject;
using nolva::platform::engine::test::WithoutPlugin;

class ComponentsTest : public ::testing::Test {
 protected:
  FTestProject Project;
  // Must stay declared after Project: its initializer reads Project.Dir(), and members are
  // destroyed in reverse order, so the game goes down before the project it was started from.
  FHeadlessGame Game{Project.Dir(), WithoutPlugin()};
};

TEST_F(ComponentsTest, PrimitivePhysicsStateIsStoredAsSet) {
  UWorld* World = Game.StartWorld();
  UCapsuleComponent* Body = World->SpawnActor<AParentActor>()->Capsule;
  FBodyInstance* Instance = Body->GetBodyInstance(NAME_None, true, INDEX_NONE);
  // The returned pointer is the component's own member, not a copy, so what is set through Body
  // below can be read back through Instance.
  ASSERT_EQ(Instance, &Body->BodyInstance);
  EXPECT_FALSE(Instance->bSimulatePhysics);
  Body->SetSimulatePhysics(true);
  EXPECT_TRUE(Instance->bSimulatePhysics);
  EXPECT_TRUE(Body->IsSimulatingPhysics());
  // Turning simulation on leaves the collision object type as it was.
  EXPECT_EQ(Body->GetCollisionObjectType(), ECC_WorldStatic);

  struct Case {
    const char* Name;
    FVector Degrees;
    bool bAddToCurrent;
    FVector ExpectedRadians;
  };
  // The cases share one body and build on each other, so their order matters. "added" puts (180,
  // 90, 0) on top of the (180, 0, -90) left by "set", which gives (360, 90, -90) degrees, or (2
  // pi, pi/2, -pi/2) radians. "replaced" then drops that sum.
  const Case Cases[] = {
      {"set", FVector(180, 0, -90), false, FVector(UE_PI, 0, -UE_PI / 2)},
      {"added", FVector(180, 90, 0), true, FVector(2 * UE_PI, UE_PI / 2, -UE_PI / 2)},
      {"replaced", FVector(0, 0, 360), false, FVector(0, 0, 2 * UE_PI)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Body->SetPhysicsAngularVelocityInDegrees(C.Degrees, C.bAddToCurrent);
    EXPECT_TRUE(Body->GetPhysicsAngularVelocityInRadians().Equals(C.ExpectedRadians, 1e-12));
  }
  // A whole second passes with simulation on and a spin stored, yet neither the velocity nor the
  // location may change.
  Game.Tick(1.0f);  // never simulated
  EXPECT_TRUE(Body->GetPhysicsAngularVelocityInRadians().Equals(FVector(0, 0, 2 * UE_PI), 1e-12));
  EXPECT_EQ(Body->GetComponentLocation(), FVector(0, 0, 0));
}

TEST_F(ComponentsTest, CapsuleSizesAndBoundsFollowScaleAndPlace) {
  UWorld* World = Game.StartWorld();
  UCapsuleComponent* Capsule = World->SpawnActor<AParentActor>()->Capsule;
  EXPECT_EQ(Capsule->GetUnscaledCapsuleRadius(), 34.f);
  EXPECT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), 88.f);
  // The box is radius by radius by half height. The half height includes the round caps, so the
  // farthest point from the centre is a tip, and the sphere radius is 88 rather than the length of
  // the box's diagonal.
  EXPECT_EQ(Capsule->Bounds.BoxExtent, FVector(34, 34, 88));
  EXPECT_EQ(Capsule->Bounds.SphereRadius, 88.0);

  struct Case {
    const char* Name;
    float Radius, HalfHeight;
    FVector Scale;
    float ScaledRadius, ScaledHalfHeight;
  };
  // The radius takes the smaller of the X and Y scales and the half height takes Z, both without
  // sign. With scale (2, 0.5, 3), radius 40 becomes 40 * 0.5 = 20 and half height 100 becomes 300.
  // A half height of 10 under a radius of 50 is raised to 50, since a capsule cannot be shorter
  // than its two caps.
  const Case Cases[] = {
      {"unscaled", 40, 100, FVector(1, 1, 1), 40, 100},
      {"radius by the smaller of X and Y", 40, 100, FVector(2, 0.5, 3), 20, 300},
      {"half height at least the radius", 50, 10, FVector(1, 1, 1), 50, 50},
      {"mirrored", 40, 100, FVector(-1, 1, -2), 40, 200},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Each case sets both the scale and the size, so nothing carries over from the case before it.
    Capsule->SetWorldScale3D(C.Scale);
    Capsule->SetCapsuleSize(C.Radius, C.HalfHeight);
    EXPECT_FLOAT_EQ(Capsule->GetScaledCapsuleRadius(), C.ScaledRadius);
    EXPECT_FLOAT_EQ(Capsule->GetScaledCapsuleHalfHeight(), C.ScaledHalfHeight);
    EXPECT_EQ(Capsule->Bounds.BoxExtent, FVector(C.ScaledRadius, C.ScaledRadius, C.ScaledHalfHeight));
  }
  Capsule->GetOwner()->SetActorLocation(FVector(5, 6, 7));  // the capsule is its actor's root
  // The bounds follow within the call, with no tick in between.
  EXPECT_EQ(Capsule->Bounds.Origin, FVector(5, 6, 7));
}

TEST_F(ComponentsTest, AChildActorLivesWithItsComponent) {
  UWorld* World = Game.StartWorld();
  auto* Parent = World->SpawnActor<AParentActor>(FTransform(FVector(1, 2, 3)));
  auto* Child = Cast<AChildActor>(Parent->Child->GetChildActor());
  ASSERT_NE(Child, nullptr);
  EXPECT_EQ(Child->GetOwner(), Parent);
  // The world is already playing, so the child begins play inside its parent's spawn.
  EXPECT_TRUE(Child->HasActorBegunPlay());
  // At its component's place: without attachment only the capsule root took the spawn place.
  EXPECT_EQ(Parent->GetActorLocation(), FVector(1, 2, 3));
  EXPECT_EQ(Child->GetActorLocation(), FVector(0, 0, 0));

  Parent->Child->SetChildActorClass(AOtherChildActor::StaticClass());  // replaced while registered
  auto* Other = Cast<AOtherChildActor>(Parent->Child->GetChildActor());
  ASSERT_NE(Other, nullptr);
  // The old child is destroyed inside the SetChildActorClass call. Its pointer can still be read
  // here because the test asks for no garbage collection before its last line.
  EXPECT_TRUE(Child->IsActorBeingDestroyed());
  EXPECT_FALSE(IsValid(Child));
  // A null class removes the child and puts nothing in its place. The component stays usable, as
  // setting a class again below shows.
  Parent->Child->SetChildActorClass(nullptr);
  EXPECT_EQ(Parent->Child->GetChildActor(), nullptr);
  EXPECT_FALSE(IsValid(Other));

  Parent->Child->SetChildActorClass(AChildActor::StaticClass());
  AActor* Last = Parent->Child->GetChildActor();
  ASSERT_NE(Last, nullptr);
  Parent->Destroy();
  EXPECT_TRUE(Last->IsActorBeingDestroyed());
  // The destroyed parent is still readable too, and its component must have let go of the child by
  // now.
  EXPECT_EQ(Parent->Child->GetChildActor(), nullptr);
  Game.Tick(0.1f);
  Game.CollectGarbage();  // nothing left that reaches a dead child
}

TEST_F(ComponentsTest, ChildActorsEndWithTheirLevel) {
  AParentActor* Parent = nullptr;
  // The parent is spawned in the callback, before the world begins play, so this test covers the
  // other order of events from the one above.
  Game.StartWorld([&](UWorld& World) { Parent = World.SpawnActor<AParentActor>(); });
  // Held weakly because the level change ends the child, and a raw pointer could not be asked
  // afterwards whether it still lives.
  const TWeakObjectPtr<AActor> Child(Parent->Child->GetChildActor());
  ASSERT_TRUE(Child.IsValid());
  EXPECT_TRUE(Child->HasActorBegunPlay());  // with the world, after its parent
  Game.ChangeLevel();
  EXPECT_FALSE(Child.IsValid());
  // These two calls have no expectation of their own: they pass by running to the end after the
  // old level is gone.
  Game.CollectGarbage();
  Game.Tick(0.1f);
}

TEST_F(ComponentsTest, AnAnimInstanceIsMadeAtRegistrationAndRemadeOnANewClass) {
  UWorld* World = Game.StartWorld();
  FActorSpawnParameters Deferred;
  // Deferring leaves a gap between creating the actor and registering its components, which is the
  // only moment when a class can be set with no instance made.
  Deferred.bDeferConstruction = true;
  auto* Actor = World->SpawnActor<AParentActor>(Deferred);
  Actor->Mesh->SetAnimInstanceClass(UTestAnimInstance::StaticClass());
  EXPECT_EQ(Actor->Mesh->GetAnimInstance(), nullptr);  // not registered yet
  Actor->FinishSpawning(FTransform::Identity);
  auto* First = Cast<UTestAnimInstance>(Actor->Mesh->GetAnimInstance());
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->GetOuter(), Actor->Mesh);
  EXPECT_EQ(First->GetOwningComponent(), Actor->Mesh);
  EXPECT_EQ(First->GetOwningActor(), Actor);

  Actor->Mesh->SetAnimInstanceClass(UTestAnimInstance::StaticClass());  // the same class keeps it
  EXPECT_EQ(Actor->Mesh->GetAnimInstance(), First);
  // Taken before the class changes, so the collection below can show that the replaced instance is
  // really freed and not just unlinked.
  const TWeakObjectPtr<UAnimInstance> WeakFirst(First);
  Actor->Mesh->SetAnimInstanceClass(UOtherAnimInstance::StaticClass());
  auto* Second = Actor->Mesh->GetAnimInstance();
  ASSERT_NE(Second, nullptr);
  EXPECT_TRUE(Second->IsA(UOtherAnimInstance::StaticClass()));
  const TWeakObjectPtr<UAnimInstance> WeakSecond(Second);
  Game.CollectGarbage();
  EXPECT_FALSE(WeakFirst.IsValid());  // only the mesh held it
  EXPECT_TRUE(WeakSecond.IsValid());

  Actor->Mesh->SetAnimInstanceClass(AChildActor::StaticClass());  // not an anim instance class
  // A wrong class does not leave the previous instance running: the mesh ends up with none.
  EXPECT_EQ(Actor->Mesh->GetAnimInstance(), nullptr);
}

}  // namespace
