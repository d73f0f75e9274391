// Root of every object that crosses the wire: its metaclass, a three-way comparison and the dynamic type
// test.
#pragma once

#include <cstdint>

namespace nolva::net::object
{

class MetaClass;

class Object
{
public:
    virtual const MetaClass* GetMetaClass() const;
    // 1, -1 or 0. Different classes order by metaclass address; plain objects of one class by identity.
    virtual std::int32_t Compare(const Object& other) const;
    virtual ~Object() = default;

    bool IsInstanceOf(const MetaClass* metaClass) const;

    template <class Description>
    static void Describe(Description& description)
    {
        description.ClassId(-21);
    }
};

// Three-way comparison of two addresses as unsigned numbers.
inline std::int32_t CompareAddresses(const void* a, const void* b)
{
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    return x > y ? 1 : (x < y ? -1 : 0);
}

} // namespace nolva::net::object
