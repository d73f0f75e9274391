/*
 * Checks how objects are named and nested, what keeps them alive through a collection, how their
 * destruction is routed, and that construction outside NewObject stops the engine. The tests build
 * small graphs of UTestBase and UTestThing, collect, and then look at the survivors through weak
 * pointers, since raw pointers to collected objects must not be read. The object table and the
 * name counters are shared by the process, so tests that depend on them start from
 * DestroyAllObjects.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "ReflectionTestTypes.h"
#include "UObject/UObjectGlobals.h"
#include "nolva/platform/engine/GarbageCollection.h"

namespace {

using nolva::platform::engine::DestroyAllObjects;

// Destroys the objects after each test, so a later test does not see leftovers and no pointer may
// be carried from one test to the next.
class ObjectLifetimeTest : public ::testing::Test {
 protected:
  void TearDown() override { DestroyAllObjects(); }
};

TEST_F(ObjectLifetimeTest, NamesPathsAndDefaults) {
  DestroyAllObjects();  // name counters restart
  auto* First = NewObject<UTestBase>();
  auto* Second = NewObject<UTestBase>();
  EXPECT_EQ(First->GetName(), FString(u"TestBase_0"));
  EXPECT_EQ(Second->GetName(), FString(u"TestBase_1"));
  EXPECT_EQ(First->GetOuter(), GetTransientPackage());
  // Paths are joined outward from the package: /Engine/Transient, then TestBase_0, and for an
  // object inside that one another dot and its name.
  EXPECT_TRUE(First->GetPathName().Equals(FString(u"/Engine/Transient.TestBase_0"), ESearchCase::CaseSensitive));
  auto* Named = NewObject<UTestThing>(First, UTestThing::StaticClass(), FName(u"Door_3"));
  EXPECT_EQ(Named->GetPathName(), FString(u"/Engine/Transient.TestBase_0.Door_3"));
  EXPECT_EQ(Named->Child->GetName(), FString(u"Child"));  // a default subobject takes its name
  EXPECT_EQ(Named->Child->GetOuter(), Named);
  EXPECT_TRUE(Named->Child->HasAnyFlags(RF_DefaultSubObject));
  const UTestThing* Default = GetDefault<UTestThing>();
  EXPECT_TRUE(Default->HasAnyFlags(RF_ClassDefaultObject));
  EXPECT_EQ(Default, GetMutableDefault<UTestThing>());
  EXPECT_EQ(Default->GetName(), FString(u"Default__TestThing"));
  EXPECT_TRUE(Named->IsA<UTestBase>());
  EXPECT_FALSE(First->IsA<UTestThing>());
  EXPECT_EQ(Cast<UTestThing>(First), nullptr);
  EXPECT_EQ(Cast<UTestBase>(Named), Named);
  EXPECT_EQ(Cast<UTestBase>(static_cast<UObject*>(nullptr)), nullptr);
  EXPECT_EQ(Named->Samples[0], 0.0);
  EXPECT_EQ(Named->BaseNumber, 5);
}

TEST_F(ObjectLifetimeTest, CollectionFollowsReflectedReferencesOnly) {
  // Root is the one object here put in the root set. The others need a path from it, and each kind
  // of reference gets its own object so that a failure shows which kind was not followed.
  auto* Root = NewObject<UTestThing>();
  Root->AddToRoot();
  auto* ViaArray = NewObject<UTestBase>();
  auto* ViaMap = NewObject<UTestBase>();
  auto* ViaStruct = NewObject<UTestBase>();
  auto* ViaBaseRef = NewObject<UTestBase>();
  auto* Outer = NewObject<UTestBase>();
  auto* Inner = NewObject<UTestBase>(Outer);
  auto* OnlyWeak = NewObject<UTestBase>();
  auto* Loose = NewObject<UTestBase>();
  Root->Items.Add(ViaArray);
  Root->Named.Add(FString(u"k"), ViaMap);
  Root->Point.Ref = ViaStruct;
  // BaseRef is registered with CPF_Deprecated, and the collector must follow it all the same.
  Root->BaseRef = ViaBaseRef;
  Root->Held = Inner;  // an inner keeps its outer
  Root->Watched = OnlyWeak;
  // Taken before the collection, because afterwards Loose and OnlyWeak point to freed objects and
  // only the weak pointers can be asked about them.
  const TWeakObjectPtr<UTestBase> WeakLoose(Loose);
  const TWeakObjectPtr<UTestBase> WeakOnly(OnlyWeak);
  const TWeakObjectPtr<UTestBase> WeakArray(ViaArray);
  const TWeakObjectPtr<UTestBase> WeakOuter(Outer);
  CollectGarbage();
  EXPECT_FALSE(WeakLoose.IsValid());
  // Stale means the pointer once had an object that is now gone, which a never-set pointer would
  // not report.
  EXPECT_TRUE(WeakLoose.IsStale());
  EXPECT_FALSE(WeakOnly.IsValid());
  EXPECT_EQ(Root->Watched.Get(), nullptr);
  EXPECT_TRUE(WeakArray.IsValid());
  EXPECT_TRUE(WeakOuter.IsValid());
  EXPECT_EQ(Root->Named.FindRef(FString(u"k")), ViaMap);
  EXPECT_EQ(Root->Point.Ref, ViaStruct);
  EXPECT_EQ(Root->BaseRef, ViaBaseRef);
  EXPECT_EQ(Root->Held.Get(), Inner);
  EXPECT_TRUE(IsValid(Root->Child));

  // Marked as garbage: invalid at once, gone at the next collection, references nulled.
  ViaArray->MarkAsGarbage();
  EXPECT_FALSE(IsValid(ViaArray));
  EXPECT_FALSE(WeakArray.IsValid());
  CollectGarbage();
  // The slot is nulled, not removed, so code that walks such an array must expect null entries.
  ASSERT_EQ(Root->Items.Num(), 1);
  EXPECT_EQ(Root->Items[0], nullptr);

  Root->RemoveFromRoot();
  const TWeakObjectPtr<UTestThing> WeakRoot(Root);
  CollectGarbage(RF_Transient);  // keep flags make roots
  EXPECT_FALSE(WeakRoot.IsValid());
}

TEST_F(ObjectLifetimeTest, DestructionOrderAndRouting) {
  (void)UTestThing::StaticClass();  // runs the registrations, which make and drop objects of their own
  // Registering UTestThing makes probe objects whose destruction would be counted. They are
  // cleared first, and the default object is made before the counter is reset, so the count of 2
  // comes from the two objects below alone.
  DestroyAllObjects();
  (void)GetDefault<UTestThing>();
  UTestThing::DestroyedCount() = 0;
  NewObject<UTestThing>();
  NewObject<UTestThing>();
  CollectGarbage();
  EXPECT_EQ(UTestThing::DestroyedCount(), 2);

  auto* Bad = NewObject<UTestThing>();
  // Makes the override leave out UObject::BeginDestroy, which the collector checks for. The flag
  // has to be cleared again before the next collection, or that one would fail as well.
  Bad->bSkipBaseBeginDestroy = true;
  EXPECT_ENGINE_FATAL(CollectGarbage(), "failed to route BeginDestroy");
  Bad->bSkipBaseBeginDestroy = false;  // still unreached: the next collection finishes it
  CollectGarbage();
  // Counted after the collection, so Bad is no longer included, while the default object still is.
  // That is why the count after shutdown may fall below this one.
  const int32 Before = nolva::platform::engine::GetLiveObjectCount();
  auto* Rooted = NewObject<UTestThing>();
  Rooted->AddToRoot();
  EXPECT_EQ(nolva::platform::engine::GetLiveObjectCount(), Before + 2);  // with its default subobject
  DestroyAllObjects();  // shutdown: roots and defaults go too; reflection stays
  EXPECT_LE(nolva::platform::engine::GetLiveObjectCount(), Before);
  // Passing false asks for the default object without creating it; GetDefault below does create
  // it.
  EXPECT_EQ(UTestThing::StaticClass()->GetDefaultObject(false), nullptr);
  EXPECT_NE(UTestThing::StaticClass()->FindPropertyByName(FName(u"Label")), nullptr);
  EXPECT_NE(GetDefault<UTestThing>(), nullptr);  // made again on request
}

TEST_F(ObjectLifetimeTest, ConstructionOutsideNewObjectIsFatal) {
  EXPECT_ENGINE_FATAL(UTestBase Stray, "NewObject");
  EXPECT_ENGINE_FATAL(NewObject<UTestBase>(nullptr, static_cast<UClass*>(nullptr)), "null class");
}

}  // namespace
