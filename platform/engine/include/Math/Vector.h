// TVector: FVector (double) and FVector3f (float), X forward, Y right, Z up. Default construction zeroes.
// Narrowing from the double form is explicit, widening implicit.
#pragma once

#include "Math/UnrealMathUtility.h"
#include "Templates/TypeHash.h"

namespace UE::Math {

// Implements a three-component vector as a plain value: the binary operators return new vectors
// and the compound forms assign their results back. The named products forward to operator| and
// operator^, while Size and the distance methods build on SizeSquared, which spares a square root
// when lengths are only compared. Exact equality goes together with GetTypeHash for hashed
// lookups; Equals and IsNearlyZero compare each component within a tolerance instead.
template <typename T>
struct TVector {
  using FReal = T;
  T X = 0;
  T Y = 0;
  T Z = 0;

  constexpr TVector() = default;
  constexpr TVector(T InX, T InY, T InZ) : X(InX), Y(InY), Z(InZ) {}
  constexpr explicit TVector(T InF) : X(InF), Y(InF), Z(InF) {}
  // The size comparison decides whether a cast is needed: 4-byte float to 8-byte double converts
  // silently, the reverse does not. The requires clause leaves same-type copies to the implicit
  // copy constructor.
  template <typename U>
  requires(!std::is_same_v<T, U>) constexpr explicit(sizeof(U) > sizeof(T)) TVector(const TVector<U>& V)
      : X(static_cast<T>(V.X)), Y(static_cast<T>(V.Y)), Z(static_cast<T>(V.Z)) {}

  static const TVector ZeroVector;
  static const TVector OneVector;
  static const TVector UpVector;
  static const TVector ForwardVector;
  static const TVector RightVector;

  constexpr TVector operator+(const TVector& V) const { return {X + V.X, Y + V.Y, Z + V.Z}; }
  constexpr TVector operator-(const TVector& V) const { return {X - V.X, Y - V.Y, Z - V.Z}; }
  constexpr TVector operator*(const TVector& V) const { return {X * V.X, Y * V.Y, Z * V.Z}; }
  constexpr TVector operator/(const TVector& V) const { return {X / V.X, Y / V.Y, Z / V.Z}; }
  constexpr TVector operator*(T S) const { return {X * S, Y * S, Z * S}; }
  constexpr TVector operator/(T S) const { return {X / S, Y / S, Z / S}; }
  constexpr TVector operator-() const { return {-X, -Y, -Z}; }
  // The whole sum is built before the assignment, so V may be this same vector.
  TVector& operator+=(const TVector& V) { return *this = *this + V; }
  TVector& operator-=(const TVector& V) { return *this = *this - V; }
  TVector& operator*=(T S) { return *this = *this * S; }
  TVector& operator/=(T S) { return *this = *this / S; }
  constexpr bool operator==(const TVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
  friend constexpr TVector operator*(T S, const TVector& V) { return V * S; }
  // Dot and cross product, as the engine spells them.
  constexpr T operator|(const TVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }
  // Operand order sets the sign: (1,0,0) ^ (0,1,0) gives (0,0,1), and swapping the two gives
  // (0,0,-1).
  constexpr TVector operator^(const TVector& V) const {
    return {Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X};
  }
  T& operator[](int32 I) { return I == 0 ? X : (I == 1 ? Y : Z); }
  T operator[](int32 I) const { return I == 0 ? X : (I == 1 ? Y : Z); }

  static constexpr T DotProduct(const TVector& A, const TVector& B) { return A | B; }
  static constexpr TVector CrossProduct(const TVector& A, const TVector& B) { return A ^ B; }
  T Dot(const TVector& V) const { return *this | V; }
  TVector Cross(const TVector& V) const { return *this ^ V; }
  T SizeSquared() const { return X * X + Y * Y + Z * Z; }
  T Size() const { return static_cast<T>(std::sqrt(SizeSquared())); }
  T Size2D() const { return static_cast<T>(std::sqrt(X * X + Y * Y)); }
  static T Dist(const TVector& A, const TVector& B) { return (A - B).Size(); }
  static T DistSquared(const TVector& A, const TVector& B) { return (A - B).SizeSquared(); }
  bool IsZero() const { return X == 0 && Y == 0 && Z == 0; }
  // Tests each axis, not the length: with the default tolerance (0.00009, 0.00009, 0.00009) passes
  // although its length is about 0.00016.
  bool IsNearlyZero(T Tolerance = static_cast<T>(UE_KINDA_SMALL_NUMBER)) const {
    return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance && FMath::Abs(Z) <= Tolerance;
  }
  bool Equals(const TVector& V, T Tolerance = static_cast<T>(UE_KINDA_SMALL_NUMBER)) const {
    return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance;
  }
  // The unit vector, or zero when the squared size is at most Tolerance.
  TVector GetSafeNormal(T Tolerance = static_cast<T>(UE_SMALL_NUMBER)) const {
    // Tolerance is compared with the squared size, so the default 1e-8 rejects lengths up to about
    // 1e-4.
    const T Squared = SizeSquared();
    if (Squared <= Tolerance) return TVector();
    // The reciprocal is computed in double even for float vectors and narrowed once. For (3,0,4)
    // the squared size is 25, the factor 0.2 and the result (0.6,0,0.8).
    return *this * static_cast<T>(1.0 / std::sqrt(static_cast<double>(Squared)));
  }
  // Works in place with the same threshold as GetSafeNormal, but a vector that is too short keeps
  // its value and is reported by false, where GetSafeNormal would return zero.
  bool Normalize(T Tolerance = static_cast<T>(UE_SMALL_NUMBER)) {
    const T Squared = SizeSquared();
    if (Squared <= Tolerance) return false;
    *this = *this * static_cast<T>(1.0 / std::sqrt(static_cast<double>(Squared)));
    return true;
  }
};

// Static members of a template may be defined in a header without duplicate-definition errors. The
// constexpr constructor makes these constants ready before any dynamic initialisation runs, so
// other static initialisers can read them.
template <typename T>
const TVector<T> TVector<T>::ZeroVector(0, 0, 0);
template <typename T>
const TVector<T> TVector<T>::OneVector(1, 1, 1);
template <typename T>
const TVector<T> TVector<T>::UpVector(0, 0, 1);
template <typename T>
const TVector<T> TVector<T>::ForwardVector(1, 0, 0);
template <typename T>
const TVector<T> TVector<T>::RightVector(0, 1, 0);

// -0.0 hashes as 0.0, as they compare equal.
template <typename T>
uint32 GetTypeHash(const TVector<T>& V) {
  // The leading :: is needed: inside this namespace the unqualified name would find this template
  // and hide the global scalar overloads.
  return HashCombine(HashCombine(::GetTypeHash(V.X), ::GetTypeHash(V.Y)), ::GetTypeHash(V.Z));
}

}  // namespace UE::Math

using FVector = UE::Math::TVector<double>;
using FVector3f = UE::Math::TVector<float>;
using FVector3d = UE::Math::TVector<double>;

// Pins the layout to three packed doubles, 3 * 8 = 24 bytes, that can be copied as raw memory.
// Adding a field, a virtual method or a hand-written copy constructor stops the build here.
static_assert(sizeof(FVector) == 24 && std::is_trivially_copyable_v<FVector>);
static_assert(sizeof(FVector3f) == 12 && std::is_trivially_copyable_v<FVector3f>);
