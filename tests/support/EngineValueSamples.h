// Objects of each of the plugin's 52 engine value classes as the plugin writes them, for the tests that
// carry them: per class an object with no elements, one, and several, the containers of objects holding
// nested objects.
#pragma once

#include "Values/ComparableWrapperObjectImpl.h"
#include "Values/StructWrapperObjects.h"

#include <memory>
#include <tuple>

namespace nolva::test::engine_values
{

using namespace nolva::net::object;
using ObjectPtr = std::shared_ptr<Object>;
using uint8 = unsigned char;

// The id is part of the type, so the same value type with another id is a different class. Ids
// used for nested objects below must match those in Classes.
template <class X, int Id>
using Wrapper = ComparableWrapperObjectImpl<X, Id>;

// Distinct element values for index i, in several MessagePack forms.
template <class E>
E Element(int i);

// Gives 3, 100, 197 and, after wrapping at 256, 38 for i from 0 to 3. Because 97 is odd, no value
// repeats within 256 indices.
template <>
inline uint8 Element<uint8>(int i)
{
    return static_cast<uint8>(i * 97 + 3);
}
// Gives -7, 99996, 199999 and 300002, so there is a small negative number and others too large for
// 16 bits. The product overflows from i = 21475 on.
template <>
inline int Element<int>(int i)
{
    return i * 100003 - 7;
}
// Steps of one half (-1, -0.5, 0, 0.5) are exact in binary, so values can be compared for equality
// after a round trip.
template <>
inline float Element<float>(int i)
{
    return 0.5f * static_cast<float>(i) - 1.0f;
}
// Only two values exist, so unlike the other elements these repeat from i = 2.
template <>
inline bool Element<bool>(int i)
{
    return i % 2 == 0;
}
template <>
inline FString Element<FString>(int i)
{
    // The empty string, a two-byte character, an astral one, and one long enough for a str 8 header.
    const char16_t* texts[] = {u"", u"\u00e9", u"A\U0001F600", u"a string of more than thirty-one bytes"};
    // The texts repeat from i = 4, so a set or a map keyed by strings cannot hold more than four
    // entries. A negative i would read outside the array.
    return FString(texts[i % 4]);
}
// The components differ, so a swapped order shows. At i = 0 the last one is -0.0, because the
// negation follows the conversion to float.
template <>
inline FVector3f Element<FVector3f>(int i)
{
    return FVector3f(static_cast<float>(i), 0.5f, -static_cast<float>(i));
}
template <>
inline FRotator3f Element<FRotator3f>(int i)
{
    return FRotator3f(static_cast<float>(i), 0.25f, 2.0f);
}
// Here the int is negated before it is converted, so i = 0 gives plain 0 and not -0.0.
template <>
inline FVector Element<FVector>(int i)
{
    return FVector(i, 0.5, -i);
}
template <>
inline FRotator Element<FRotator>(int i)
{
    return FRotator(i, 0.25, 2);
}
// Not of unit length except at i = 0. The values are there to be carried, not used as rotations,
// so normalising them on the way would change them.
template <>
inline FQuat4f Element<FQuat4f>(int i)
{
    return FQuat4f(static_cast<float>(i), 0, 0, 1);
}
template <>
inline FQuat Element<FQuat>(int i)
{
    return FQuat(i, 0, 0, 1);
}
// Gives -1, 299, 599 and so on, which includes a negative id.
template <>
inline FNolvaNetworkId Element<FNolvaNetworkId>(int i)
{
    return FNolvaNetworkId(i * 300 - 1);
}
// Uses the same texts as the strings, so the empty, accented and long cases are covered here too.
template <>
inline FTextObject Element<FTextObject>(int i)
{
    return FTextObject(FText::FromString(Element<FString>(i)));
}
// Only the X of the translation depends on i. Rotation and scale are the same for every element.
template <>
inline FTransformObject Element<FTransformObject>(int i)
{
    return FTransformObject(FTransform(FQuat(0.1, 0.2, 0.3, 0.9), FVector(i, 5, 6), FVector(1, 2, 3)));
}
// The fields are set one by one, and the rotation's X and Y keep their defaults.
template <>
inline FTransform3fObject Element<FTransform3fObject>(int i)
{
    FTransform3fObject element;
    element.m_rotW = 1;
    element.m_rotZ = static_cast<float>(i);
    element.m_scale = FVector3f(1, 1, 1);
    element.m_translation = Element<FVector3f>(i);
    return element;
}
// Objects nested in objects: a vector, a null, and an array of objects holding wire-object arrays.
template <>
inline ObjectPtr Element<ObjectPtr>(int i)
{
    // An array of three elements uses i = 0, 1, 2 and so meets all three cases. A map takes its
    // values from i + 1, so one pair holds a null, and three pairs hold a null, an array and a
    // vector.
    switch (i % 3)
    {
    case 0: return std::make_shared<Wrapper<FVector, -36>>(Element<FVector>(i));
    case 1: return nullptr;
    default:
    {
        TArray<ObjectPtr> inner;
        inner.Add(std::make_shared<Wrapper<TArray<FTextObject>, -80>>(
            TArray<FTextObject>{Element<FTextObject>(1), Element<FTextObject>(3)}));
        inner.Add(std::make_shared<FTransformObject>(Element<FTransformObject>(i)));
        // An array inside an array, so that reading has to recurse through the same class more
        // than once.
        inner.Add(std::make_shared<Wrapper<TArray<ObjectPtr>, -46>>(
            TArray<ObjectPtr>{std::make_shared<Wrapper<FString, -33>>(Element<FString>(2))}));
        return std::make_shared<Wrapper<TArray<ObjectPtr>, -46>>(inner);
    }
    }
}

template <>
inline FQuat4fObject Element<FQuat4fObject>(int i)
{
    FQuat4fObject q;
    q.m_rotW = 1;
    q.m_rotX = static_cast<float>(i);
    return q;
}
template <>
inline FQuatObject Element<FQuatObject>(int i)
{
    return FQuatObject(Element<FQuat>(i));
}

// A value with n elements (a single value for n > 0 differs from the default).
template <class X>
struct Sample
{
    // Here n is an index and not a count: sizes 1 and 3 give Element(1) and Element(3).
    static X Make(int n) { return n == 0 ? X() : Element<X>(n); }
};
// Needed because the size selects a text, not a length: 0 is the empty string, 1 the accented
// letter and 3 the long text.
template <>
struct Sample<FString>
{
    static FString Make(int n) { return Element<FString>(n); }
};
// Arrays and sets: n elements.
template <class C, class E>
struct Filled
{
    static C Make(int n)
    {
        C elements;
        for (int i = 0; i < n; ++i)
        {
            // Indices start at 0, so a container of one holds Element(0). A set drops equal
            // elements, so it reaches n only while Element gives distinct values.
            elements.Add(Element<E>(i));
        }
        return elements;
    }
};
template <class E>
struct Sample<TArray<E>> : Filled<TArray<E>, E>
{
};
template <class E>
struct Sample<TSet<E>> : Filled<TSet<E>, E>
{
};
template <class K, class V>
struct Sample<TMap<K, V>>
{
    static TMap<K, V> Make(int n)
    {
        TMap<K, V> pairs;
        for (int i = 0; i < n; ++i)
        {
            // The value is one index ahead of its key, so the two differ even when their types are
            // the same. With three pairs of int the map is -7 to 99996, 99996 to 199999 and 199999
            // to 300002.
            pairs.Add(Element<K>(i), Element<V>(i + 1));
        }
        return pairs;
    }
};

// An empty tag type with three static members. WireClass offers the same three, so a visitor
// handles both kinds without telling them apart.
template <class X, int Id>
struct WrapperClass
{
    static constexpr int kId = Id;
    static const MetaClass* Class() { return MetaClassT<Wrapper<X, Id>>::GetInstance(); }
    static ObjectPtr Make(int n) { return std::make_shared<Wrapper<X, Id>>(Sample<X>::Make(n)); }
};

// For classes that are wire objects themselves and need no wrapper. The id comes from the class,
// so it is not repeated in the list.
template <class W>
struct WireClass
{
    static constexpr int kId = W::kClassId;
    static const MetaClass* Class() { return MetaClassT<W>::GetInstance(); }
    static ObjectPtr Make(int n)
    {
        // As in Sample, n is an index: 0 gives a default object, and 3 gives Element(3).
        return n == 0 ? std::make_shared<W>() : std::make_shared<W>(Element<W>(n));
    }
};

// The plugin's 52 engine value classes.
using Classes =
    std::tuple<WrapperClass<FVector3f, -30>, WrapperClass<FRotator3f, -31>, WrapperClass<FString, -33>,
               WrapperClass<FVector, -36>, WrapperClass<FRotator, -37>, WrapperClass<TArray<bool>, -40>,
               WrapperClass<TArray<uint8>, -41>, WrapperClass<TArray<int>, -42>,
               WrapperClass<TArray<float>, -43>, WrapperClass<TArray<FVector3f>, -44>,
               WrapperClass<TArray<FRotator3f>, -45>, WrapperClass<TArray<ObjectPtr>, -46>,
               WrapperClass<TArray<FString>, -47>, WrapperClass<TArray<FQuat4f>, -48>,
               WrapperClass<TArray<FTransform3fObject>, -49>, WrapperClass<TSet<uint8>, -50>,
               WrapperClass<TSet<int>, -51>, WrapperClass<TSet<float>, -52>,
               WrapperClass<TSet<FVector3f>, -53>, WrapperClass<TSet<FString>, -54>,
               WrapperClass<TSet<FVector>, -55>, WrapperClass<TMap<int, bool>, -60>,
               WrapperClass<TMap<int, uint8>, -61>, WrapperClass<TMap<int, int>, -62>,
               WrapperClass<TMap<int, float>, -63>, WrapperClass<TMap<int, FVector3f>, -64>,
               WrapperClass<TMap<int, FRotator3f>, -65>, WrapperClass<TMap<int, ObjectPtr>, -66>,
               WrapperClass<TMap<int, FString>, -67>, WrapperClass<TMap<int, FVector>, -68>,
               WrapperClass<TMap<int, FRotator>, -69>, WrapperClass<TMap<FString, bool>, -70>,
               WrapperClass<TMap<FString, uint8>, -71>, WrapperClass<TMap<FString, int>, -72>,
               WrapperClass<TMap<FString, float>, -73>, WrapperClass<TMap<FString, FVector3f>, -74>,
               WrapperClass<TMap<FString, FRotator3f>, -75>, WrapperClass<TMap<FString, ObjectPtr>, -76>,
               WrapperClass<TMap<FString, FString>, -77>, WrapperClass<TMap<FString, FVector>, -78>,
               WrapperClass<TMap<FString, FRotator>, -79>, WrapperClass<TArray<FTextObject>, -80>,
               WrapperClass<TArray<FVector>, -81>, WrapperClass<TArray<FRotator>, -82>,
               WrapperClass<TArray<FQuat>, -83>, WrapperClass<TArray<FTransformObject>, -84>,
               WrapperClass<FNolvaNetworkId, -90>, WireClass<FQuat4fObject>, WireClass<FQuatObject>,
               WireClass<FTextObject>, WireClass<FTransform3fObject>, WireClass<FTransformObject>>;

template <class F>
void ForEachClass(F&& visit)
{
    // The comma fold calls visit once per entry, in list order. Each argument is an empty tag
    // passed by value, so a visitor reaches the members through its type.
    std::apply([&](auto... classes) { (visit(classes), ...); }, Classes{});
}

inline void RegisterAll()
{
    // The returned pointer is discarded, as the call is made for its effect alone.
    ForEachClass([](auto c) { (void)decltype(c)::Class(); });
}

// The sizes each class is sampled at: empty, one element, several.
inline constexpr int kSampleSizes[] = {0, 1, 3};

} // namespace nolva::test::engine_values
