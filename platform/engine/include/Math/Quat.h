// TRotator (Pitch, Yaw, Roll in degrees) and TQuat (X, Y, Z, W), each as double and float forms.
// Conventions: Z up, left-handed, X forward; yaw +90 turns +X into +Y, pitch +90 turns +X into +Z, roll
// +90 turns +Z towards +Y. A rotator applies roll, then pitch, then yaw. A * B applies B first.
#pragma once

#include "Math/Vector.h"

namespace UE::Math {

// Declared ahead because TRotator's signatures name TQuat. The TRotator members that need its body
// are defined further down, after TQuat is complete.
template <typename T>
struct TQuat;

template <typename T>
struct TRotator {
  using FReal = T;
  T Pitch = 0;
  T Yaw = 0;
  T Roll = 0;

  constexpr TRotator() = default;
  constexpr TRotator(T InPitch, T InYaw, T InRoll) : Pitch(InPitch), Yaw(InYaw), Roll(InRoll) {}
  constexpr explicit TRotator(T InF) : Pitch(InF), Yaw(InF), Roll(InF) {}
  // Widening from float to double converts implicitly. Narrowing from double to float can lose
  // precision, so it has to be written out.
  template <typename U>
  requires(!std::is_same_v<T, U>) constexpr explicit(sizeof(U) > sizeof(T)) TRotator(const TRotator<U>& R)
      : Pitch(static_cast<T>(R.Pitch)), Yaw(static_cast<T>(R.Yaw)), Roll(static_cast<T>(R.Roll)) {}
  explicit TRotator(const TQuat<T>& Q);

  static const TRotator ZeroRotator;

  // Adds angle by angle without unwinding, so 270 + 180 stays 450. This does not compose two
  // rotations; multiply their quaternions for that.
  constexpr TRotator operator+(const TRotator& R) const { return {Pitch + R.Pitch, Yaw + R.Yaw, Roll + R.Roll}; }
  constexpr TRotator operator-(const TRotator& R) const { return {Pitch - R.Pitch, Yaw - R.Yaw, Roll - R.Roll}; }
  constexpr TRotator operator*(T S) const { return {Pitch * S, Yaw * S, Roll * S}; }
  constexpr bool operator==(const TRotator& R) const { return Pitch == R.Pitch && Yaw == R.Yaw && Roll == R.Roll; }
  // Tests the unwound differences, so 359 and -1 match (360 unwinds to 0), while == on the stored
  // angles tells them apart. Each angle is tested by itself, so two spellings of one rotation,
  // such as (100, 0, 0) and (80, 180, 180), do not match.
  bool Equals(const TRotator& R, T Tolerance = static_cast<T>(UE_KINDA_SMALL_NUMBER)) const {
    return FMath::Abs(FMath::UnwindDegrees(Pitch - R.Pitch)) <= Tolerance &&
           FMath::Abs(FMath::UnwindDegrees(Yaw - R.Yaw)) <= Tolerance &&
           FMath::Abs(FMath::UnwindDegrees(Roll - R.Roll)) <= Tolerance;
  }
  bool IsNearlyZero(T Tolerance = static_cast<T>(UE_KINDA_SMALL_NUMBER)) const { return Equals(TRotator(), Tolerance); }
  TRotator GetNormalized() const {
    return {static_cast<T>(FMath::UnwindDegrees(Pitch)), static_cast<T>(FMath::UnwindDegrees(Yaw)),
            static_cast<T>(FMath::UnwindDegrees(Roll))};
  }
  void Normalize() { *this = GetNormalized(); }
  TQuat<T> Quaternion() const;
  // (Roll, Pitch, Yaw).
  TVector<T> Euler() const { return {Roll, Pitch, Yaw}; }
  TVector<T> RotateVector(const TVector<T>& V) const;
  TVector<T> UnrotateVector(const TVector<T>& V) const;
  // The forward (+X) direction after the rotation.
  TVector<T> Vector() const { return RotateVector(TVector<T>(1, 0, 0)); }
};

template <typename T>
const TRotator<T> TRotator<T>::ZeroRotator(0, 0, 0);

template <typename T>
struct TQuat {
  using FReal = T;
  T X = 0;
  T Y = 0;
  T Z = 0;
  // Zero here makes a default quaternion all zeros, which is not Identity (W = 1). A product with
  // it is zero again, and Normalize turns it into Identity.
  T W = 0;

  constexpr TQuat() = default;
  constexpr TQuat(T InX, T InY, T InZ, T InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
  template <typename U>
  requires(!std::is_same_v<T, U>) constexpr explicit(sizeof(U) > sizeof(T)) TQuat(const TQuat<U>& Q)
      : X(static_cast<T>(Q.X)), Y(static_cast<T>(Q.Y)), Z(static_cast<T>(Q.Z)), W(static_cast<T>(Q.W)) {}
  explicit TQuat(const TRotator<T>& R) : TQuat(R.Quaternion()) {}
  // A rotation by AngleRadians about the (unit) axis, right-handed in the axis' frame.
  TQuat(const TVector<T>& Axis, T AngleRadians) {
    // The axis is not normalised here: a longer or shorter one gives a quaternion that is not
    // unit. A quarter turn about +Z gives (0, 0, 0.7071, 0.7071), the same as yaw +90, but a
    // quarter turn about +Y is pitch -90, since pitch turns about -Y.
    const double S = std::sin(AngleRadians * 0.5);
    X = static_cast<T>(Axis.X * S);
    Y = static_cast<T>(Axis.Y * S);
    Z = static_cast<T>(Axis.Z * S);
    W = static_cast<T>(std::cos(AngleRadians * 0.5));
  }

  static const TQuat Identity;

  // B first, then this.
  constexpr TQuat operator*(const TQuat& B) const {
    return {W * B.X + X * B.W + Y * B.Z - Z * B.Y, W * B.Y - X * B.Z + Y * B.W + Z * B.X,
            W * B.Z + X * B.Y - Y * B.X + Z * B.W, W * B.W - X * B.X - Y * B.Y - Z * B.Z};
  }
  // B is applied before the rotation already held. To add a turn after it, write Q = B * Q.
  TQuat& operator*=(const TQuat& B) { return *this = *this * B; }
  constexpr TQuat operator*(T S) const { return {X * S, Y * S, Z * S, W * S}; }
  constexpr TQuat operator+(const TQuat& Q) const { return {X + Q.X, Y + Q.Y, Z + Q.Z, W + Q.W}; }
  constexpr TQuat operator-(const TQuat& Q) const { return {X - Q.X, Y - Q.Y, Z - Q.Z, W - Q.W}; }
  constexpr bool operator==(const TQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
  bool Equals(const TQuat& Q, T Tolerance = static_cast<T>(UE_KINDA_SMALL_NUMBER)) const {
    auto Near = [Tolerance](const TQuat& A, const TQuat& B) {
      return FMath::Abs(A.X - B.X) <= Tolerance && FMath::Abs(A.Y - B.Y) <= Tolerance &&
             FMath::Abs(A.Z - B.Z) <= Tolerance && FMath::Abs(A.W - B.W) <= Tolerance;
    };
    return Near(*this, Q) || Near(*this, Q * T(-1));  // q and -q are the same rotation
  }
  T SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
  T Size() const { return static_cast<T>(std::sqrt(SizeSquared())); }
  // The tolerance is on the squared size, so it accepts lengths from about 0.995 to 1.005.
  bool IsNormalized() const { return FMath::Abs(1.0 - SizeSquared()) < 0.01; }
  // A squared size below Tolerance gives the identity.
  void Normalize(T Tolerance = static_cast<T>(UE_SMALL_NUMBER)) {
    const T Squared = SizeSquared();
    // Tolerance is compared with the squared size: the default 1e-8 means a length of 0.0001. A
    // NaN size fails the comparison too and ends as Identity.
    if (Squared >= Tolerance) {
      *this = *this * static_cast<T>(1.0 / std::sqrt(static_cast<double>(Squared)));
    } else {
      *this = Identity;
    }
  }
  TQuat GetNormalized(T Tolerance = static_cast<T>(UE_SMALL_NUMBER)) const {
    TQuat Result(*this);
    Result.Normalize(Tolerance);
    return Result;
  }
  // The conjugate: the inverse of a unit quaternion.
  TQuat Inverse() const { return {-X, -Y, -Z, W}; }
  // Expands the product of the quaternion, V and the conjugate into two cross products. This is a
  // pure rotation for a unit quaternion; nothing here normalises, so another length distorts the
  // result.
  TVector<T> RotateVector(const TVector<T>& V) const {
    const TVector<T> Q(X, Y, Z);
    const TVector<T> Twice = (Q ^ V) * T(2);
    return V + Twice * W + (Q ^ Twice);
  }
  TVector<T> UnrotateVector(const TVector<T>& V) const { return Inverse().RotateVector(V); }
  TRotator<T> Rotator() const;
  TVector<T> Euler() const { return Rotator().Euler(); }
  // Takes degrees in the order Euler() returns them and reorders them for TRotator: (10, 20, 30)
  // means roll 10, pitch 20, yaw 30.
  static TQuat MakeFromEuler(const TVector<T>& Euler) { return TRotator<T>(Euler.Y, Euler.Z, Euler.X).Quaternion(); }
  TVector<T> GetForwardVector() const { return RotateVector(TVector<T>(1, 0, 0)); }
  TVector<T> GetRightVector() const { return RotateVector(TVector<T>(0, 1, 0)); }
  TVector<T> GetUpVector() const { return RotateVector(TVector<T>(0, 0, 1)); }
  // Along the shortest arc, normalised; Alpha above 1 extrapolates.
  static TQuat Slerp(const TQuat& A, const TQuat& B, T Alpha) {
    // For unit inputs this is the cosine of half the angle between the two rotations. From the
    // identity to yaw 90 it is 0.7071, so Omega is 45 degrees; at Alpha 0.5 both scales are
    // 0.5412, which gives Z 0.3827 and W 0.9239, a yaw of 45.
    double Cos = double(A.X) * B.X + double(A.Y) * B.Y + double(A.Z) * B.Z + double(A.W) * B.W;
    const double Sign = Cos < 0 ? -1.0 : 1.0;
    Cos *= Sign;
    double ScaleA = 1.0 - Alpha;
    double ScaleB = Alpha;
    // Nearly equal rotations keep the linear weights: sin(Omega) goes to 0 there, and dividing by
    // it would blow up.
    if (Cos < 0.9999) {
      const double Omega = std::acos(Cos);
      const double InvSin = 1.0 / std::sin(Omega);
      ScaleA = std::sin((1.0 - Alpha) * Omega) * InvSin;
      ScaleB = std::sin(Alpha * Omega) * InvSin;
    }
    // Flipping B when the dot product was negative picks the shorter way round. At Alpha 1 the
    // result may therefore be -B, which is the same rotation.
    ScaleB *= Sign;
    TQuat Result(static_cast<T>(ScaleA * A.X + ScaleB * B.X), static_cast<T>(ScaleA * A.Y + ScaleB * B.Y),
                 static_cast<T>(ScaleA * A.Z + ScaleB * B.Z), static_cast<T>(ScaleA * A.W + ScaleB * B.W));
    // Linear weights cut across the arc and leave the result slightly short of unit length.
    Result.Normalize();
    return Result;
  }
};

template <typename T>
const TQuat<T> TQuat<T>::Identity(0, 0, 0, 1);

template <typename T>
TQuat<T> TRotator<T>::Quaternion() const {
  auto Half = [](T Degrees) { return FMath::DegreesToRadians(static_cast<double>(Degrees)) * 0.5; };
  const double P = Half(Pitch), Yw = Half(Yaw), R = Half(Roll);
  // Yaw about +Z; pitch and roll about -Y and -X, which gives the engine's senses.
  const TQuat<double> QYaw(0, 0, std::sin(Yw), std::cos(Yw));
  const TQuat<double> QPitch(0, -std::sin(P), 0, std::cos(P));
  const TQuat<double> QRoll(-std::sin(R), 0, 0, std::cos(R));
  // The rightmost factor acts first, which gives roll, then pitch, then yaw. Changing the order
  // changes the rotation, and Rotator() would no longer undo it.
  const TQuat<double> Q = QYaw * QPitch * QRoll;
  return {static_cast<T>(Q.X), static_cast<T>(Q.Y), static_cast<T>(Q.Z), static_cast<T>(Q.W)};
}

template <typename T>
TRotator<T>::TRotator(const TQuat<T>& Q) : TRotator(Q.Rotator()) {}

// Each call rebuilds the quaternion with its sines and cosines. To rotate many vectors, convert
// once and use the TQuat.
template <typename T>
TVector<T> TRotator<T>::RotateVector(const TVector<T>& V) const {
  return Quaternion().RotateVector(V);
}

template <typename T>
TVector<T> TRotator<T>::UnrotateVector(const TVector<T>& V) const {
  return Quaternion().UnrotateVector(V);
}

// Reads the angles off the rotated axes and expects a unit quaternion. Horizontal is not negative,
// so pitch stays within -90 to 90: a rotator with pitch 100 comes back as pitch 80 with yaw and
// roll a half turn away.
template <typename T>
TRotator<T> TQuat<T>::Rotator() const {
  const TQuat<double> Q(X, Y, Z, W);
  const TVector<double> Forward = Q.RotateVector({1, 0, 0});
  const TVector<double> Right = Q.RotateVector({0, 1, 0});
  const TVector<double> Up = Q.RotateVector({0, 0, 1});
  const double Horizontal = std::sqrt(Forward.X * Forward.X + Forward.Y * Forward.Y);
  const double Pitch = std::atan2(Forward.Z, Horizontal);
  double Yaw = 0;
  double Roll = 0;
  if (Horizontal > 1e-9) {
    Yaw = std::atan2(Forward.Y, Forward.X);
    // Right.Z and Up.Z are both scaled by the cosine of the pitch, which is positive in this
    // branch and cancels out in atan2.
    Roll = std::atan2(-Right.Z, Up.Z);
  } else {
    // Forward has no heading here, so the yaw is taken from Right and Roll stays 0. Pitch 90, yaw
    // 40, roll 30 comes back as pitch 90, yaw 10, roll 0.
    Yaw = std::atan2(-Right.X, Right.Y);  // straight up or down: the roll folds into the yaw
  }
  return {static_cast<T>(FMath::RadiansToDegrees(Pitch)), static_cast<T>(FMath::RadiansToDegrees(Yaw)),
          static_cast<T>(FMath::RadiansToDegrees(Roll))};
}

template <typename T>
uint32 GetTypeHash(const TRotator<T>& R) {
  return HashCombine(HashCombine(::GetTypeHash(R.Pitch), ::GetTypeHash(R.Yaw)), ::GetTypeHash(R.Roll));
}
// Hashes the components as stored, so q and -q go in as different values although Equals treats
// them as one rotation.
template <typename T>
uint32 GetTypeHash(const TQuat<T>& Q) {
  return HashCombine(HashCombine(::GetTypeHash(Q.X), ::GetTypeHash(Q.Y)),
                     HashCombine(::GetTypeHash(Q.Z), ::GetTypeHash(Q.W)));
}

}  // namespace UE::Math

using FRotator = UE::Math::TRotator<double>;
using FRotator3f = UE::Math::TRotator<float>;
using FQuat = UE::Math::TQuat<double>;
using FQuat4f = UE::Math::TQuat<float>;

// These pin the packed layouts, 3 or 4 components with no padding, and allow bytewise copies.
// Another field or a virtual function would break them.
static_assert(sizeof(FRotator) == 24 && std::is_trivially_copyable_v<FRotator>);
static_assert(sizeof(FRotator3f) == 12 && std::is_trivially_copyable_v<FRotator3f>);
static_assert(sizeof(FQuat) == 32 && std::is_trivially_copyable_v<FQuat>);
static_assert(sizeof(FQuat4f) == 16 && std::is_trivially_copyable_v<FQuat4f>);
