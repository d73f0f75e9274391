// The three-way comparisons that the Compare of value-like classes is made of: classes, plain values, texts,
// bytes, shared references and sequences, each giving -1, 0 or 1 (or a nested object's own non-zero result).
#pragma once

#include "net/object/PointerValueComparator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace nolva::net::object
{

// Objects of different classes order by metaclass, as Object::Compare does.
inline std::int32_t CompareClasses(const Object& a, const Object& b)
{
    return CompareAddresses(a.GetMetaClass(), b.GetMetaClass());
}

template <class T>
std::int32_t CompareValues(const T& a, const T& b)
{
    return a > b ? 1 : (a < b ? -1 : 0);
}

inline std::int32_t CompareValues(char a, char b)
{
    return CompareValues(static_cast<signed char>(a), static_cast<signed char>(b));
}

inline std::int32_t CompareValues(const std::string& a, const std::string& b)
{
    const int c = a.compare(b); // bytewise as unsigned, the shorter first
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

inline std::int32_t CompareValues(const ByteArray& a, const ByteArray& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        if (a[i] != b[i])
        {
            return a[i] > b[i] ? 1 : -1;
        }
    }
    return CompareValues(a.size(), b.size());
}

// An empty reference comes first; two empty ones are equal.
template <class X>
std::int32_t CompareReferences(const std::shared_ptr<X>& a, const std::shared_ptr<X>& b)
{
    if (a == nullptr)
    {
        return b == nullptr ? 0 : -1;
    }
    if (b == nullptr)
    {
        return 1;
    }
    return a->Compare(*b);
}

// Element by element from the front with `key`; the sequence that runs out first comes first.
template <class Container, class Key>
std::int32_t CompareSequences(const Container& a, const Container& b, Key key)
{
    auto i = a.begin();
    auto j = b.begin();
    for (; i != a.end() && j != b.end(); ++i, ++j)
    {
        const std::int32_t c = key(*i, *j);
        if (c != 0)
        {
            return c;
        }
    }
    if (i == a.end())
    {
        return j == b.end() ? 0 : -1;
    }
    return 1;
}

} // namespace nolva::net::object
