/*
 * Checks the native and the dynamic delegates, single and multicast, from binding through calling
 * to removal. Native ones hold a callable, and dynamic ones hold an object and a function name and
 * call through reflection. Bindings to engine objects are weak in both kinds: once the object is
 * marked as garbage they count as unbound and are skipped. Calling an unbound single delegate with
 * Execute is fatal, whereas ExecuteIfBound just returns false.
 */
#include <gtest/gtest.h>

#include "Delegates/Delegate.h"
#include "EngineTestSupport.h"
#include "ReflectionTestTypes.h"
#include "nolva/platform/engine/GarbageCollection.h"

DECLARE_DELEGATE_RetVal_OneParam(int32, FTestNativeDouble, int32);
DECLARE_MULTICAST_DELEGATE_OneParam(FTestNativeEvent, int32);

namespace {

// A plain struct outside the object system. A raw binding to it is recognised by its address,
// which is what RemoveAll is given later.
struct FRawTarget {
  int32 Sum = 0;
  void Take(int32 V) { Sum += V; }
};

class DelegateTest : public ::testing::Test {
 protected:
  // Objects made by one test are destroyed before the next one starts, so no test sees another's.
  void TearDown() override { nolva::platform::engine::DestroyAllObjects(); }
};

TEST_F(DelegateTest, NativeSingleCast) {
  FTestNativeDouble D;
  EXPECT_FALSE(D.IsBound());
  EXPECT_ENGINE_FATAL(D.Execute(1), "unbound");
  D.BindLambda([](int32 V) { return V * 2; });
  EXPECT_EQ(D.Execute(21), 42);
  // The plus sign turns the lambda into a plain function pointer, the form a static binding takes.
  // Binding again replaces the earlier lambda.
  D.BindStatic(+[](int32 V) { return V + 1; });
  EXPECT_EQ(D.Execute(1), 2);
  TDelegate<void(int32)> V;
  EXPECT_FALSE(V.ExecuteIfBound(3));
  auto* Thing = NewObject<UTestThing>();
  V.BindUObject(Thing, &UTestBase::Poke);
  EXPECT_TRUE(V.ExecuteIfBound(3));
  EXPECT_EQ(Thing->BaseNumber, 8);
  Thing->MarkAsGarbage();
  EXPECT_FALSE(V.IsBound());  // weak: the object is gone
  EXPECT_FALSE(V.ExecuteIfBound(3));
}

TEST_F(DelegateTest, NativeMulticastOrderAndSnapshot) {
  FTestNativeEvent Event;
  TArray<int32> Calls;
  FDelegateHandle Second;
  FDelegateHandle Third;
  // Captures by reference, so it sees the handle that Third receives further down. The handle must
  // be filled in before the broadcast, or there would be nothing to remove.
  Event.AddLambda([&](int32 V) {
    Calls.Add(10 + V);
    Event.Remove(Third);                                   // removed during the broadcast: not called
    Event.AddLambda([&](int32 W) { Calls.Add(90 + W); });  // added during it: from the next one
  });
  Second = Event.AddLambda([&](int32 V) { Calls.Add(20 + V); });
  Third = Event.AddLambda([&](int32 V) { Calls.Add(30 + V); });
  FRawTarget Raw;
  Event.AddRaw(&Raw, &FRawTarget::Take);
  Event.Broadcast(1);
  EXPECT_EQ(Calls, (TArray<int32>{11, 21}));
  EXPECT_EQ(Raw.Sum, 1);
  EXPECT_TRUE(Event.Remove(Second));
  EXPECT_FALSE(Event.Remove(Second));
  EXPECT_EQ(Event.RemoveAll(&Raw), 1);
  Calls.Reset();
  Event.Broadcast(2);
  // Second is gone, so 22 is missing. 92 comes from the lambda added during the first broadcast,
  // and the one added during this broadcast stays silent.
  EXPECT_EQ(Calls, (TArray<int32>{12, 92}));
  auto* Thing = NewObject<UTestThing>();
  Event.Clear();
  Event.AddUObject(Thing, &UTestBase::Poke);
  Event.Broadcast(1);
  EXPECT_EQ(Thing->BaseNumber, 6);
  Thing->MarkAsGarbage();
  Event.Broadcast(1);  // skipped once gone
  // The binding was never removed by hand, but its object is dead, so the event counts as unbound.
  EXPECT_FALSE(Event.IsBound());
}

TEST_F(DelegateTest, DynamicBindingsCallThroughReflection) {
  auto* Thing = NewObject<UTestThing>();
  FOnTestSingle Single;
  EXPECT_FALSE(Single.IsBound());
  EXPECT_FALSE(Single.ExecuteIfBound(1));
  EXPECT_ENGINE_FATAL(Single.Execute(1), "unbound");
  Single.BindDynamic(Thing, &UTestThing::OnOther);
  EXPECT_EQ(Single.GetFunctionName(), FName(u"OnOther"));
  EXPECT_EQ(Single.GetUObject(), Thing);
  EXPECT_TRUE(Single.ExecuteIfBound(2));
  EXPECT_EQ(Thing->Calls, 200);
  // The copy has its own binding and survives the Unbind of the original.
  const FOnTestSingle Copy = Single;
  Single.Unbind();
  EXPECT_TRUE(Copy.IsBound());
  // Binding a name that the object lacks is not fatal by itself; the delegate simply stays
  // unbound.
  Single.BindUFunction(Thing, FName(u"NoSuchFunction"));
  EXPECT_FALSE(Single.IsBound());

  Thing->Calls = 0;
  Thing->OnSignal.AddDynamic(Thing, &UTestThing::OnSignalHandler);
  Thing->OnSignal.AddDynamic(Thing, &UTestThing::OnSignalHandler);  // twice, called twice
  Thing->OnSignal.AddUniqueDynamic(Thing, &UTestThing::OnSignalHandler);
  // AddDynamic accepts duplicates and AddUniqueDynamic finds one already there, so two entries
  // remain and a broadcast of 3 adds 3 + 3 = 6.
  EXPECT_EQ(Thing->OnSignal.GetInvocationList().Num(), 2);
  EXPECT_TRUE(Thing->OnSignal.Contains(Thing, FName(u"OnSignalHandler")));
  Thing->OnSignal.Broadcast(3, FString(u"hi"));
  EXPECT_EQ(Thing->Calls, 6);
  EXPECT_EQ(Thing->LastText, FString(u"hi"));
  Thing->OnSignal.RemoveDynamic(Thing, &UTestThing::OnSignalHandler);
  // One RemoveDynamic takes away one of the two equal entries, not both.
  EXPECT_EQ(Thing->OnSignal.GetInvocationList().Num(), 1);
  FOnTestSignal Copied;
  Copied = Thing->OnSignal;  // copy assignment copies the invocation list
  EXPECT_TRUE(Copied.IsBound());
  auto* Other = NewObject<UTestThing>();
  Copied.AddDynamic(Other, &UTestThing::OnSignalHandler);
  Other->MarkAsGarbage();
  Copied.Broadcast(1, FString(u"x"));  // the dead binding is skipped
  // The one live entry adds 1 to the earlier 6.
  EXPECT_EQ(Thing->Calls, 7);
  EXPECT_EQ(Other->Calls, 0);
  Copied.RemoveAll(Thing);
  EXPECT_FALSE(Copied.IsBound());
  EXPECT_EQ(FOnTestSignal::ParamNames[1], std::u16string_view(u"Text"));
}

TEST_F(DelegateTest, DynamicMisuseIsFatal) {
  auto* Thing = NewObject<UTestThing>();
  FOnTestSingle Single;
  // The member exists in C++ but is not registered.
  EXPECT_ENGINE_FATAL(Single.BindDynamic(Thing, &UTestThing::OnOtherUnregistered), "not a registered function");
  // Bound by name to a function whose parameters differ from the signature.
  Single.BindUFunction(Thing, FName(u"OnFloat"));
  // The binding by name was accepted; the parameters are compared only when the delegate is
  // called.
  EXPECT_ENGINE_FATAL(Single.Execute(1), "differ from the delegate's signature");
  Single.BindUFunction(Thing, FName(u"OnSignalHandler"));
  EXPECT_ENGINE_FATAL(Single.Execute(1), "differ from the delegate's signature");
  // The mismatch is caught before the call, so neither handler ran.
  EXPECT_EQ(Thing->Calls, 0);
}

}  // namespace
