/*
 * Pins down what callers may rely on in the array, map and set: exact capacities, element order,
 * how equal keys are merged, and which misuses are fatal. Capacity is tested as a contract of its
 * own, because it decides when an array's elements move to another buffer. The map and the set
 * treat strings that differ only in ASCII case as one key, and a later equal entry overwrites the
 * earlier one without changing its position.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/UnrealString.h"
#include "EngineTestSupport.h"
#include "Math/Vector.h"

namespace {

// A polymorphic element: relocation must use its move constructor, never a byte copy.
struct FTracked {
  FTracked() = default;
  // Each constructor records the address it runs at. If an element were moved by copying bytes,
  // Self would still hold the address of its old slot.
  explicit FTracked(int32 InValue) : Value(InValue), Self(this) {}
  FTracked(const FTracked& O) : Value(O.Value), Self(this) {}
  FTracked(FTracked&& O) noexcept : Value(O.Value), Self(this) { O.Value = -1; }
  // Assignment leaves Self alone, because the target stays where it is and only takes over the
  // value.
  FTracked& operator=(const FTracked& O) {
    Value = O.Value;
    return *this;
  }
  FTracked& operator=(FTracked&& O) noexcept {
    Value = O.Value;
    O.Value = -1;
    return *this;
  }
  virtual ~FTracked() = default;
  bool operator==(const FTracked& O) const { return Value == O.Value; }
  int32 Value = 0;
  FTracked* Self = this;
};

TEST(ContainersTest, ArrayCapacityTable) {
  struct Case {
    const char* Name;
    int32 Added;
    int32 Reserved;
    int32 ExpectedMax;
  };
  const Case Cases[] = {
      {"reserve on empty is exact", 0, 10, 10},
      {"reserve above max is exact", 3, 40, 40},
      {"reserve below max keeps max", 3, 1, 17},  // the first add grew to 1 + 16
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TArray<int32> A;
    for (int32 I = 0; I < C.Added; ++I) A.Add(I);
    A.Reserve(C.Reserved);
    EXPECT_EQ(A.Max(), C.ExpectedMax);
    EXPECT_EQ(A.Num(), C.Added);
  }
  TArray<int32> Big;
  Big.Reserve(100);
  for (int32 I = 0; I < 5; ++I) Big.Add(I);
  const TArray<int32> Copy(Big);
  // A copy is sized by the five elements, not by the 100 slots of its source.
  EXPECT_EQ(Copy.Max(), 5);
  TArray<int32> Assigned;
  Assigned = Big;
  EXPECT_EQ(Assigned.Max(), 5);
  // Reset drops the elements but keeps the buffer for reuse, while Empty gives the buffer up as
  // well.
  Big.Reset();
  EXPECT_EQ(Big.Max(), 100);
  Big.Empty();
  EXPECT_EQ(Big.Max(), 0);
  TArray<int32> Moved(std::move(Assigned));
  EXPECT_EQ(Assigned.Num(), 0);  // NOLINT: moved-from arrays are empty
  EXPECT_EQ(Moved.Num(), 5);
}

TEST(ContainersTest, ArrayEditing) {
  TArray<int32> A{5, 1, 5, 3, 5};
  EXPECT_EQ(A.Remove(5), 3);  // every equal element goes
  EXPECT_EQ(A, (TArray<int32>{1, 3}));
  EXPECT_EQ(A.Insert(9, 1), 1);
  EXPECT_EQ(A, (TArray<int32>{1, 9, 3}));
  A.RemoveAt(0);
  EXPECT_EQ(A, (TArray<int32>{9, 3}));
  A.Append({4, 4});
  A.Sort();
  EXPECT_EQ(A, (TArray<int32>{3, 4, 4, 9}));
  // Sorted, the array is 3, 4, 4, 9, and the first of the two equal elements is the one reported.
  EXPECT_EQ(A.Find(4), 1);
  EXPECT_EQ(A.Find(7), INDEX_NONE);
  // Growing fills with zeros, giving 3, 4, 4, 9, 0, 0, and shrinking cuts from the end.
  A.SetNum(6);
  EXPECT_EQ(A.Last(), 0);
  A.SetNum(1);
  EXPECT_EQ(A, (TArray<int32>{3}));
  A.Add(A[0]);  // an element of the array itself, while the buffer may move
  EXPECT_EQ(A, (TArray<int32>{3, 3}));
  // The source is the array's own buffer, so it must still be readable if the append has to grow.
  A.Append(A.GetData(), A.Num());
  EXPECT_EQ(A.Num(), 4);
  EXPECT_ENGINE_FATAL((void)A[4], "out of range");
  EXPECT_ENGINE_FATAL((void)A[-1], "out of range");
  // Index 3 exists, but two elements from there would end at 5 in an array of 4: the whole range
  // is checked, not just its start.
  EXPECT_ENGINE_FATAL(A.RemoveAt(3, 2), "out of range");
  EXPECT_ENGINE_FATAL(A.Reserve(-1), "negative");
}

TEST(ContainersTest, ElementsMoveByConstruction) {
  TArray<FTracked> A;
  // A hundred additions without a reserve force the buffer to grow, and the insert and removal
  // below then shift elements both ways within it.
  for (int32 I = 0; I < 100; ++I) A.Emplace(I);
  A.Insert(FTracked(-5), 0);
  A.RemoveAt(10, 3);
  for (const FTracked& E : A) EXPECT_EQ(E.Self, &E);
  EXPECT_EQ(A[0].Value, -5);
  // With -5 in front, index 10 holds 9. Removing three takes away 9, 10 and 11, so 12 moves into
  // that place.
  EXPECT_EQ(A[10].Value, 12);
}

TEST(ContainersTest, MapReplacesTheWholePairInPlace) {
  TMap<FString, int32> M;
  M.Add(FString(u"Key"), 1);
  M.Add(FString(u"other"), 7);
  M.Add(FString(u"key"), 2);
  ASSERT_EQ(M.Num(), 2);
  const TPair<FString, int32>* First = M.begin();
  EXPECT_TRUE(First->Key.Equals(FString(u"key"), ESearchCase::CaseSensitive));  // the new spelling
  EXPECT_EQ(First->Value, 2);
  EXPECT_EQ(*M.Find(FString(u"KEY")), 2);
  EXPECT_EQ(M.Find(FString(u"missing")), nullptr);

  TMap<int32, int32> Order;
  // 7 and 50 share no factor, so the 50 keys are all different but come in scattered order, which
  // tells insertion order apart from sorted order.
  for (int32 I = 0; I < 50; ++I) Order.Add(I * 7 % 50, I);
  EXPECT_EQ(Order.Remove(14), 1);
  EXPECT_EQ(Order.Remove(14), 0);
  TArray<int32> Keys;
  Order.GetKeys(Keys);
  TArray<int32> Expected;
  for (int32 I = 0; I < 50; ++I)
    if (I * 7 % 50 != 14) Expected.Add(I * 7 % 50);
  EXPECT_EQ(Keys, Expected);  // insertion order, kept by removal
  // Every remaining key must still be found after the removal, wherever its pair now sits.
  for (int32 K : Expected) EXPECT_NE(Order.Find(K), nullptr);
  Order.FindOrAdd(14) = 99;
  EXPECT_EQ(Order.FindRef(14), 99);
  EXPECT_EQ(Order.Num(), 50);
  EXPECT_ENGINE_FATAL((void)Order[1000], "absent key");
}

TEST(ContainersTest, SetFoldsSignedZeroAndKeepsEachNan) {
  struct Case {
    const char* Name;
    std::initializer_list<double> Values;
    int32 ExpectedNum;
  };
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  const Case Cases[] = {
      {"plus and minus zero are one", {0.0, -0.0}, 1},
      {"minus zero first", {-0.0, 0.0, -0.0}, 1},
      {"each NaN its own", {NaN, NaN, 1.0}, 3},
      {"plain duplicates", {2.5, 2.5, 3.5}, 2},
  };
  // Zeros of either sign compare equal and must also hash alike, or both would be kept. NaN is not
  // equal even to itself, so adding it twice leaves two entries.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSet<double> S;
    for (double V : C.Values) S.Add(V);
    EXPECT_EQ(S.Num(), C.ExpectedNum);
  }
  TSet<FVector3f> Vectors;
  // The same zero rule must hold inside a vector, one component at a time.
  Vectors.Add(FVector3f(0.0f, -0.0f, 1.0f));
  Vectors.Add(FVector3f(-0.0f, 0.0f, 1.0f));
  EXPECT_EQ(Vectors.Num(), 1);
  EXPECT_TRUE(Vectors.Contains(FVector3f(0.0f, 0.0f, 1.0f)));
  TSet<FString> Names{FString(u"Door"), FString(u"DOOR"), FString(u"\u00e9"), FString(u"\u00c9")};
  // "Door" and "DOOR" merge, but the accented pair stays as two entries because case is ignored
  // for ASCII letters only.
  EXPECT_EQ(Names.Num(), 3);
  EXPECT_TRUE(Names.begin()->Equals(FString(u"DOOR"), ESearchCase::CaseSensitive));  // replaced in place
}

}  // namespace
