// The member comparisons that the query classes' Compare is made of: shared references, texts, enumerations
// and sequences of references, each giving -1, 0 or 1 (or a nested object's own non-zero result).
#pragma once

#include "net/object/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace nolva::client::core::model::manager::filter::detail
{

// Objects of different classes order by metaclass, as Object::Compare does.
inline std::int32_t CompareClasses(const net::object::Object& a, const net::object::Object& b)
{
    return net::object::CompareAddresses(a.GetMetaClass(), b.GetMetaClass());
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

// Byte by byte as unsigned, the shorter first on a common prefix.
inline std::int32_t CompareTexts(const std::string& a, const std::string& b)
{
    const int c = a.compare(b);
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

inline std::int32_t CompareInts(std::int32_t a, std::int32_t b) { return a > b ? 1 : (a < b ? -1 : 0); }

// Element by element from the front; the sequence that runs out first comes first.
template <class Sequence>
std::int32_t CompareSequences(const Sequence& a, const Sequence& b)
{
    auto i = a.begin();
    auto j = b.begin();
    for (; i != a.end() && j != b.end(); ++i, ++j)
    {
        const std::int32_t c = CompareReferences(*i, *j);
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

} // namespace nolva::client::core::model::manager::filter::detail
