// The start-up list of the engine value classes, in the order the network facade builds them.
#include "Values/EngineValueClasses.h"

#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/StructWrapperObjects.h"

namespace nolva::net::object
{

namespace
{

// The comma fold runs left to right, so the argument order is the build order. GetInstance is
// called for its effect alone; the cast to void drops the result.
template <class... C>
void Build()
{
    ((void)MetaClassT<C, 1>::GetInstance(), ...);
}

// Pairs a value type with the class id it is registered under. No id passed through this alias
// below occurs twice, and a new entry needs an unused one.
template <class X, int Id>
using W = ComparableWrapperObjectImpl<X, Id>;
using uint8 = unsigned char;
using ObjectPtr = std::shared_ptr<Object>;

} // namespace

void BuildEngineValueClasses()
{
    // The classes listed without W are not given an id here.
    Build<FTransformObject, FQuatObject, W<FVector, -36>, W<FRotator, -37>, W<FString, -33>, FTextObject,
          FTransform3fObject, FQuat4fObject, W<FVector3f, -30>, W<FRotator3f, -31>,
          W<FNolvaNetworkId, -90>>();
    // Transforms and texts are held as their wire object classes, which the call above has already
    // built.
    Build<W<TArray<bool>, -40>, W<TArray<uint8>, -41>, W<TArray<int>, -42>, W<TArray<float>, -43>,
          W<TArray<FVector>, -81>, W<TArray<FQuat>, -83>, W<TArray<FRotator>, -82>,
          W<TArray<FTransformObject>, -84>, W<TArray<ObjectPtr>, -46>, W<TArray<FString>, -47>,
          W<TArray<FTextObject>, -80>, W<TArray<FVector3f>, -44>, W<TArray<FQuat4f>, -48>,
          W<TArray<FRotator3f>, -45>, W<TArray<FTransform3fObject>, -49>>();
    Build<W<TSet<uint8>, -50>, W<TSet<int>, -51>, W<TSet<float>, -52>, W<TSet<FVector>, -55>,
          W<TSet<FString>, -54>, W<TSet<FVector3f>, -53>>();
    // The string-keyed maps below repeat these value types in the same order, each id lower by 10:
    // FVector has -68 here and -78 there.
    Build<W<TMap<int, bool>, -60>, W<TMap<int, uint8>, -61>, W<TMap<int, int>, -62>, W<TMap<int, float>, -63>,
          W<TMap<int, FVector>, -68>, W<TMap<int, FRotator>, -69>, W<TMap<int, ObjectPtr>, -66>,
          W<TMap<int, FString>, -67>, W<TMap<int, FVector3f>, -64>, W<TMap<int, FRotator3f>, -65>>();
    Build<W<TMap<FString, bool>, -70>, W<TMap<FString, uint8>, -71>, W<TMap<FString, int>, -72>,
          W<TMap<FString, float>, -73>, W<TMap<FString, FVector>, -78>, W<TMap<FString, FRotator>, -79>,
          W<TMap<FString, ObjectPtr>, -76>, W<TMap<FString, FString>, -77>, W<TMap<FString, FVector3f>, -74>,
          W<TMap<FString, FRotator3f>, -75>>();
}

} // namespace nolva::net::object
