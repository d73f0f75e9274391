// FMath and the engine's math constants.
#pragma once

#include <cmath>
#include <type_traits>

#include "CoreTypes.h"

// Supplies numeric tolerances and stateless scalar helpers, built on comparisons and the standard
// math functions, that other code such as TVector calls statically. The templates compute in the
// caller's type, while the plain functions take double apart from one Sqrt overload. The
// trigonometric functions work in radians and UnwindDegrees in degrees, so DegreesToRadians and
// RadiansToDegrees link the two.
#define UE_PI (3.1415926535897932)
#define UE_SMALL_NUMBER (1.e-8)
#define UE_KINDA_SMALL_NUMBER (1.e-4)
#define UE_DOUBLE_SMALL_NUMBER (1.e-8)
#define UE_DOUBLE_KINDA_SMALL_NUMBER (1.e-4)

struct FMath {
  template <typename T>
  static constexpr T Abs(T A) {
    return A < T(0) ? -A : A;
  }
  template <typename T>
  static constexpr T Min(T A, T B) {
    return A < B ? A : B;
  }
  template <typename T>
  static constexpr T Max(T A, T B) {
    return A < B ? B : A;
  }
  template <typename T>
  static constexpr T Clamp(T X, T Lo, T Hi) {
    // A NaN fails both comparisons and comes out as Hi. Lo must not exceed Hi.
    return X < Lo ? Lo : (X < Hi ? X : Hi);
  }
  template <typename T>
  static constexpr T Square(T A) {
    return A * A;
  }
  template <typename T, typename U>
  static constexpr T Lerp(const T& A, const T& B, const U& Alpha) {
    // The cast comes last, so an integer T loses its fraction only at the end: A = 0, B = 5, Alpha
    // = 0.5 gives 2.5, then 2. Alpha is not clamped; values outside 0 to 1 extrapolate.
    return static_cast<T>(A + (B - A) * Alpha);
  }
  static double Sqrt(double V) { return std::sqrt(V); }
  static float Sqrt(float V) { return std::sqrt(V); }
  static double InvSqrt(double V) { return 1.0 / std::sqrt(V); }
  static double Sin(double V) { return std::sin(V); }
  static double Cos(double V) { return std::cos(V); }
  static double Tan(double V) { return std::tan(V); }
  // Rounding can push a computed sine just past 1, where std::asin would give NaN; the clamp turns
  // it into exactly 1.
  static double Asin(double V) { return std::asin(Clamp(V, -1.0, 1.0)); }
  static double Acos(double V) { return std::acos(Clamp(V, -1.0, 1.0)); }
  static double Atan2(double Y, double X) { return std::atan2(Y, X); }
  static double Fmod(double X, double Y) { return std::fmod(X, Y); }
  static int32 FloorToInt(double V) { return static_cast<int32>(std::floor(V)); }
  static int32 CeilToInt(double V) { return static_cast<int32>(std::ceil(V)); }
  // Halves round towards positive infinity: 2.5 gives floor(3.0) = 3, but -2.5 gives floor(-2.0) =
  // -2.
  static int32 RoundToInt(double V) { return static_cast<int32>(std::floor(V + 0.5)); }
  static bool IsNaN(double V) { return std::isnan(V); }
  static bool IsFinite(double V) { return std::isfinite(V); }
  static bool IsNearlyEqual(double A, double B, double Tolerance = UE_SMALL_NUMBER) { return Abs(A - B) <= Tolerance; }
  static bool IsNearlyZero(double V, double Tolerance = UE_SMALL_NUMBER) { return Abs(V) <= Tolerance; }
  template <typename T>
  static constexpr T DegreesToRadians(T Degrees) {
    return static_cast<T>(Degrees * (UE_PI / 180.0));
  }
  template <typename T>
  static constexpr T RadiansToDegrees(T Radians) {
    return static_cast<T>(Radians * (180.0 / UE_PI));
  }
  // Into (-180, 180].
  static double UnwindDegrees(double A) {
    // fmod keeps the sign and leaves a value strictly between -360 and 360, so a single turn added
    // or subtracted is enough: 540 becomes 180 and stays, -190 becomes 170.
    A = std::fmod(A, 360.0);
    if (A > 180.0) A -= 360.0;
    if (A <= -180.0) A += 360.0;
    return A;
  }
};
