/*
 * Checks rotations, quaternions, transforms and dates against values worked out by hand, and at
 * compile time which conversions are implicit. Rotations are mostly compared by what they do to a
 * vector, because q and -q, or two different sets of angles, can be the same rotation. The date
 * test replaces the global clock with a fixed one and must put it back, or later code would go on
 * reading the fixed time.
 */
#include <gtest/gtest.h>

#include "HAL/PlatformTime.h"
#include "Math/Transform.h"
#include "Misc/DateTime.h"
#include "nolva/platform/engine/DateTimeClock.h"

namespace {

// The tolerance is absolute and per component. It is needed because sines and cosines of angles
// such as 90 degrees are not exact in floating point.
void ExpectNear(const FVector& Actual, const FVector& Expected) {
  EXPECT_NEAR(Actual.X, Expected.X, 1e-9);
  EXPECT_NEAR(Actual.Y, Expected.Y, 1e-9);
  EXPECT_NEAR(Actual.Z, Expected.Z, 1e-9);
}

TEST(MathTimeTest, RotationConventionsTable) {
  struct Case {
    const char* Name;
    FRotator Rotation;
    FVector Input;
    FVector Expected;
  };
  // Rotations are given as pitch, yaw, roll in degrees and applied as roll, pitch, yaw. For {90,
  // 90, 0}, pitch takes +X to +Z and yaw leaves it there; yaw first would end at +Y. For {0, 90,
  // 90}, roll takes +Z to +Y and yaw takes that to -X.
  const Case Cases[] = {
      {"yaw +90 turns +X into +Y", {0, 90, 0}, {1, 0, 0}, {0, 1, 0}},
      {"pitch +90 turns +X into +Z", {90, 0, 0}, {1, 0, 0}, {0, 0, 1}},
      {"roll +90 turns +Z into +Y", {0, 0, 90}, {0, 0, 1}, {0, 1, 0}},
      {"roll +90 turns +Y into -Z", {0, 0, 90}, {0, 1, 0}, {0, 0, -1}},
      {"roll, then pitch, then yaw", {90, 90, 0}, {1, 0, 0}, {0, 0, 1}},
      {"yaw after pitch", {45, 90, 0}, {1, 0, 0}, {0, std::sqrt(0.5), std::sqrt(0.5)}},
      {"roll then yaw", {0, 90, 90}, {0, 0, 1}, {-1, 0, 0}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ExpectNear(C.Rotation.RotateVector(C.Input), C.Expected);
    ExpectNear(FQuat(C.Rotation).RotateVector(C.Input), C.Expected);
    ExpectNear(C.Rotation.UnrotateVector(C.Expected), C.Input);
    // The angles may come back different, above all at a pitch of 90, where yaw and roll turn
    // about the same axis, so only the effect on the vector is compared.
    const FRotator Back = C.Rotation.Quaternion().Rotator();
    ExpectNear(Back.RotateVector(C.Input), C.Expected);
  }
}

TEST(MathTimeTest, QuaternionOperations) {
  const FQuat Yaw = FRotator(0, 90, 0).Quaternion();
  const FQuat Pitch = FRotator(90, 0, 0).Quaternion();
  ExpectNear((Yaw * Pitch).RotateVector({1, 0, 0}), Yaw.RotateVector(Pitch.RotateVector({1, 0, 0})));  // B first
  ExpectNear((Yaw * Yaw.Inverse()).RotateVector({1, 2, 3}), {1, 2, 3});
  const FRotator R(10, 20, 30);
  EXPECT_TRUE(R.Quaternion().Rotator().Equals(R, 1e-9));
  EXPECT_TRUE(FQuat::MakeFromEuler(R.Euler()).Equals(R.Quaternion(), 1e-12));
  // Euler puts roll, pitch and yaw into X, Y and Z, while the constructor takes pitch, yaw, roll:
  // (10, 20, 30) becomes (30, 10, 20).
  EXPECT_EQ(R.Euler(), FVector(30, 10, 20));
  // The squared length is 1e-10, too small to divide by, so Normalize falls back to the identity.
  // The quaternion of length 2 below is simply scaled to 1.
  FQuat Tiny(1e-5, 0, 0, 0);
  Tiny.Normalize();
  EXPECT_EQ(Tiny, FQuat::Identity);
  FQuat Scaled(0, 0, 2, 0);
  Scaled.Normalize();
  EXPECT_EQ(Scaled, FQuat(0, 0, 1, 0));
  // Half of a 90 degree yaw is 45 degrees, which gives +X equal parts of X and Y.
  const FQuat Half = FQuat::Slerp(FQuat::Identity, Yaw, 0.5);
  ExpectNear(Half.RotateVector({1, 0, 0}), {std::sqrt(0.5), std::sqrt(0.5), 0});
  const FQuat Far = FQuat::Slerp(FQuat::Identity, Yaw * -1.0, 0.5);  // -q is the same rotation: shortest arc
  ExpectNear(Far.RotateVector({1, 0, 0}), {std::sqrt(0.5), std::sqrt(0.5), 0});
  // The factor is not clamped to 1: twice a 45 degree yaw carries on to 90 degrees, so +X ends at
  // +Y.
  const FQuat Beyond = FQuat::Slerp(FQuat::Identity, FRotator(0, 45, 0).Quaternion(), 2.0);
  ExpectNear(Beyond.RotateVector({1, 0, 0}), {0, 1, 0});
  EXPECT_EQ(FQuat(), FQuat(0, 0, 0, 0));  // zeroed, not the identity
  EXPECT_EQ(FVector(), FVector(0, 0, 0));
}

TEST(MathTimeTest, TransformsAndNarrowing) {
  const FTransform Identity;
  EXPECT_EQ(Identity.GetRotation(), FQuat::Identity);
  EXPECT_EQ(Identity.GetScale3D(), FVector(1, 1, 1));
  const FQuat Unnormalised(0, 0, 2, 0);
  FTransform T(Unnormalised, FVector(1, 2, 3), FVector(2, 2, 2));
  EXPECT_EQ(T.GetRotation(), Unnormalised);  // stored as given
  T.SetScale3D(FVector(1, 1, 1));
  T.SetRotation(FRotator(0, 90, 0).Quaternion());
  // The rotation takes +X to +Y, then the translation (1, 2, 3) is added, giving (1, 3, 3).
  ExpectNear(T.TransformPosition({1, 0, 0}), {1, 3, 3});
  // 1.5 and -2.25 are exact as floats, so X and Y can be compared without a tolerance after
  // narrowing and widening.
  const FVector Wide(1.5, -2.25, 1e300);
  const FVector3f Narrow(Wide);  // explicit only
  EXPECT_EQ(Narrow.X, 1.5f);
  const FVector Widened = Narrow;
  EXPECT_EQ(Widened.Y, -2.25);
  static_assert(!std::is_convertible_v<FVector, FVector3f>);
  static_assert(std::is_convertible_v<FVector3f, FVector>);
  static_assert(!std::is_convertible_v<FQuat, FQuat4f>);
  static_assert(!std::is_convertible_v<FTransform, FTransform3f>);
  EXPECT_NEAR(FVector(3, 4, 0).Size(), 5.0, 1e-12);
  // A vector this short has no usable direction, so the result is the zero vector instead of a
  // division by almost nothing.
  EXPECT_EQ(FVector(0, 0, 1e-9).GetSafeNormal(), FVector());
  EXPECT_EQ(FVector(1, 0, 0).Cross(FVector(0, 1, 0)), FVector(0, 0, 1));
}

TEST(MathTimeTest, DateTimeTable) {
  struct Case {
    int32 Y, M, D, H, Mi, S, Ms;
    int64 Ticks;
  };
  // A tick is 100 nanoseconds, counted from the start of year 1. One second and one millisecond
  // after the Unix epoch is 10000000 + 10000 ticks, hence the 10010000 at the end of the third
  // row.
  const Case Cases[] = {
      {1, 1, 1, 0, 0, 0, 0, 0},
      {1970, 1, 1, 0, 0, 0, 0, 621355968000000000},
      {1970, 1, 1, 0, 0, 1, 1, 621355968010010000},
      {2000, 2, 29, 12, 0, 0, 0, 630874224000000000},
      {9999, 12, 31, 23, 59, 59, 999, 3155378975999990000},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Y << "-" << C.M << "-" << C.D);
    const FDateTime Date(C.Y, C.M, C.D, C.H, C.Mi, C.S, C.Ms);
    EXPECT_EQ(Date.GetTicks(), C.Ticks);
    int32 Y, M, D;
    Date.GetDate(Y, M, D);
    EXPECT_EQ(Y, C.Y);
    EXPECT_EQ(M, C.M);
    EXPECT_EQ(D, C.D);
  }
  EXPECT_EQ(FDateTime::UnixEpochTicks, 621355968000000000);
  EXPECT_EQ((FDateTime(1970, 1, 2) - FDateTime(1970, 1, 1)).GetTotalSeconds(), 86400.0);
  // Unix time is in whole seconds, so 1.5 becomes 1.
  EXPECT_EQ((FDateTime(1970, 1, 1) + FTimespan::FromSeconds(1.5)).ToUnixTimestamp(), 1);
  EXPECT_FALSE(FDateTime::Validate(2001, 2, 29, 0, 0, 0, 0));

  nolva::platform::engine::SetDateTimeClock([] { return FDateTime(2024, 5, 6, 7, 8, 9); });
  EXPECT_EQ(FDateTime::UtcNow(), FDateTime(2024, 5, 6, 7, 8, 9));
  // An empty function brings the system clock back.
  nolva::platform::engine::SetDateTimeClock({});
  EXPECT_GT(FDateTime::UtcNow().GetYear(), 2020);
  const double A = FPlatformTime::Seconds();
  // Two readings may be equal, so the later one only has to be no smaller.
  EXPECT_LE(A, FPlatformTime::Seconds());
}

}  // namespace
