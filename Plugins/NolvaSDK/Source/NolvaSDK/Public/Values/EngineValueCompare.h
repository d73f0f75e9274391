// The three-way value orders of the engine values that the value wrappers compare by: vectors, rotators,
// strings and arrays of them. Object maps key by these, and keys come from peers, so every order here is a
// strict weak ordering whose 0 is exactly the wrappers' value equality.
#pragma once

#include "CoreMinimal.h"
#include "net/object/Object.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace nolva::net::object::engine_compare
{

// As the kit's numbers: 0.0 equals -0.0, NaN equals NaN and comes after every number.
template <class T>
std::int32_t CompareComponent(T a, T b)
{
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    if (nanA || nanB)
    {
        return nanA == nanB ? 0 : (nanA ? 1 : -1);
    }
    return a > b ? 1 : (a < b ? -1 : 0);
}

// The first component that differs decides, in wire order.
template <class T, class... Rest>
std::int32_t CompareComponents(T a, T b, Rest... rest)
{
    const std::int32_t c = CompareComponent(a, b);
    if constexpr (sizeof...(Rest) == 0)
    {
        return c;
    }
    else
    {
        return c != 0 ? c : CompareComponents(rest...);
    }
}

template <class T>
std::int32_t CompareValue(const UE::Math::TVector<T>& a, const UE::Math::TVector<T>& b)
{
    return CompareComponents(a.X, b.X, a.Y, b.Y, a.Z, b.Z);
}

template <class T>
std::int32_t CompareValue(const UE::Math::TRotator<T>& a, const UE::Math::TRotator<T>& b)
{
    return CompareComponents(a.Pitch, b.Pitch, a.Yaw, b.Yaw, a.Roll, b.Roll);
}

template <class T>
std::int32_t CompareValue(const UE::Math::TQuat<T>& a, const UE::Math::TQuat<T>& b)
{
    return CompareComponents(a.W, b.W, a.X, b.X, a.Y, b.Y, a.Z, b.Z);
}

inline char16_t FoldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// By code units with ASCII letters folded, a prefix first; an empty string equals one without storage.
inline std::int32_t CompareValue(const FString& a, const FString& b)
{
    const TCHAR* x = *a;
    const TCHAR* y = *b;
    const int32 lengthA = a.Len();
    const int32 lengthB = b.Len();
    const int32 common = lengthA < lengthB ? lengthA : lengthB;
    for (int32 i = 0; i < common; ++i)
    {
        const char16_t p = FoldAscii(x[i]);
        const char16_t q = FoldAscii(y[i]);
        if (p != q)
        {
            return p > q ? 1 : -1;
        }
    }
    return lengthA > lengthB ? 1 : (lengthA < lengthB ? -1 : 0);
}

// Arrays compared as their bytes, so for floats 0.0 and -0.0 differ.
template <class E>
inline constexpr bool kRawElement =
    std::is_same_v<E, uint8> || std::is_same_v<E, bool> || std::is_same_v<E, int> || std::is_same_v<E, float>;

template <class A, class B>
std::int32_t CompareCounts(const A& a, const B& b)
{
    return a.Num() > b.Num() ? 1 : (a.Num() < b.Num() ? -1 : 0);
}

template <class E>
requires kRawElement<E> std::int32_t CompareValue(const TArray<E>& a, const TArray<E>& b)
{
    const std::int32_t byCount = CompareCounts(a, b);
    if (byCount != 0 || a.Num() == 0)
    {
        return byCount;
    }
    const int c = std::memcmp(a.GetData(), b.GetData(), static_cast<std::size_t>(a.Num()) * sizeof(E));
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

// Object references by the objects they hold (null first), never by their contents.
inline std::int32_t CompareElement(const std::shared_ptr<Object>& a, const std::shared_ptr<Object>& b)
{
    return CompareAddresses(a.get(), b.get());
}

// Wire objects held by value, by their own comparison.
template <class E>
requires std::is_base_of_v<Object, E> std::int32_t CompareElement(const E& a, const E& b)
{
    return a.Compare(b);
}

template <class E>
requires(!std::is_base_of_v<Object, E>) && requires(const E& e) { CompareValue(e, e); }
std::int32_t CompareElement(const E& a, const E& b) { return CompareValue(a, b); }

// Count first, then element by element.
template <class E>
requires(!kRawElement<E>) && requires(const E& e) { CompareElement(e, e); }
std::int32_t CompareValue(const TArray<E>& a, const TArray<E>& b)
{
    const std::int32_t byCount = CompareCounts(a, b);
    for (int32 i = 0; byCount == 0 && i < a.Num(); ++i)
    {
        const std::int32_t c = CompareElement(a.GetData()[i], b.GetData()[i]);
        if (c != 0)
        {
            return c;
        }
    }
    return byCount;
}

// Maps, sets and the network id have no value order: their wrappers order by position.
template <class X>
concept HasValueOrder = requires(const X& x)
{
    CompareValue(x, x);
};

} // namespace nolva::net::object::engine_compare
