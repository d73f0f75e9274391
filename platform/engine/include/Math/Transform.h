// TTransform: rotation, translation and 3D scale, stored as given and never normalised. FTransform() is
// the identity. TBoxSphereBounds: origin, box extent and sphere radius.
#pragma once

#include "Math/Quat.h"

namespace UE::Math {

template <typename T>
struct TTransform {
  using FReal = T;

  TTransform() = default;
  explicit TTransform(const TVector<T>& InTranslation) : Translation(InTranslation) {}
  TTransform(const TQuat<T>& InRotation, const TVector<T>& InTranslation,
             const TVector<T>& InScale3D = TVector<T>(1, 1, 1))
      : Rotation(InRotation), Translation(InTranslation), Scale3D(InScale3D) {}
  // The angles are kept as a quaternion, so Rotator() may return a different triple for the same
  // rotation.
  TTransform(const TRotator<T>& InRotation, const TVector<T>& InTranslation,
             const TVector<T>& InScale3D = TVector<T>(1, 1, 1))
      : Rotation(InRotation.Quaternion()), Translation(InTranslation), Scale3D(InScale3D) {}
  template <typename U>
  requires(!std::is_same_v<T, U>) explicit(sizeof(U) > sizeof(T)) TTransform(const TTransform<U>& Other)
      : Rotation(TQuat<T>(Other.GetRotation())),
        Translation(TVector<T>(Other.GetTranslation())),
        Scale3D(TVector<T>(Other.GetScale3D())) {}

  static const TTransform Identity;

  // The getters return references into this transform: they show later Set calls and must not
  // outlive it.
  const TQuat<T>& GetRotation() const { return Rotation; }
  const TVector<T>& GetTranslation() const { return Translation; }
  const TVector<T>& GetLocation() const { return Translation; }
  const TVector<T>& GetScale3D() const { return Scale3D; }
  TRotator<T> Rotator() const { return Rotation.Rotator(); }
  void SetRotation(const TQuat<T>& Value) { Rotation = Value; }
  void SetTranslation(const TVector<T>& Value) { Translation = Value; }
  void SetLocation(const TVector<T>& Value) { Translation = Value; }
  void SetScale3D(const TVector<T>& Value) { Scale3D = Value; }
  // Scale, then rotation, then translation.
  TVector<T> TransformPosition(const TVector<T>& V) const { return Rotation.RotateVector(V * Scale3D) + Translation; }
  // Leaves out the translation, as suits directions and offsets, but still scales. With scale (2,
  // 1, 1), yaw 90 and translation (10, 0, 0), the vector (1, 0, 0) becomes (0, 2, 0), while
  // TransformPosition gives (10, 2, 0).
  TVector<T> TransformVector(const TVector<T>& V) const { return Rotation.RotateVector(V * Scale3D); }
  // One tolerance serves quaternion components, distances and scale factors alike. Rotations
  // stored as q and -q count as equal.
  bool Equals(const TTransform& Other, T Tolerance = static_cast<T>(UE_KINDA_SMALL_NUMBER)) const {
    return Rotation.Equals(Other.Rotation, Tolerance) && Translation.Equals(Other.Translation, Tolerance) &&
           Scale3D.Equals(Other.Scale3D, Tolerance);
  }

 private:
  // The identity has to be spelled out, because a default TQuat is all zeros.
  TQuat<T> Rotation{0, 0, 0, 1};
  TVector<T> Translation{0, 0, 0};
  TVector<T> Scale3D{1, 1, 1};

  template <typename>
  friend struct TTransform;
  // Gives the reflection helper below access to the private fields; other code goes through the
  // accessors.
  friend struct TTransformMembers;
};

template <typename T>
const TTransform<T> TTransform<T>::Identity{};

// The members' pointers, for the reflection of the built-in Transform structs.
struct TTransformMembers {
  // Returns a pointer to member, not a value, so it needs no transform object; the caller names T
  // explicitly, as in Rotation<double>().
  template <typename T>
  static constexpr auto Rotation() {
    return &TTransform<T>::Rotation;
  }
  template <typename T>
  static constexpr auto Translation() {
    return &TTransform<T>::Translation;
  }
  template <typename T>
  static constexpr auto Scale3D() {
    return &TTransform<T>::Scale3D;
  }
};

// The box and the sphere share one origin. The radius is stored as passed and is not checked
// against the extent, so whoever changes one must keep the other in step.
template <typename T>
struct TBoxSphereBounds {
  TVector<T> Origin;
  TVector<T> BoxExtent;
  T SphereRadius = 0;
  TBoxSphereBounds() = default;
  TBoxSphereBounds(const TVector<T>& InOrigin, const TVector<T>& InBoxExtent, T InSphereRadius)
      : Origin(InOrigin), BoxExtent(InBoxExtent), SphereRadius(InSphereRadius) {}
};

}  // namespace UE::Math

using FTransform = UE::Math::TTransform<double>;
using FTransform3f = UE::Math::TTransform<float>;
using FBoxSphereBounds = UE::Math::TBoxSphereBounds<double>;
