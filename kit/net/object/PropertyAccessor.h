// Finds one member inside an object, copies values into it, and carries the member type's serializer.
#pragma once

#include "net/serialization/serializer/DynamicSerializerImpl.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace nolva::net::object
{

class PropertyAccessor
{
public:
    virtual ~PropertyAccessor() = default;
    // The object pointer is the subobject of the class that declares the property.
    virtual void* GetPointer(void* object) const = 0;
    virtual void SetValue(void* object, const void* value) const = 0;
    virtual serialization::serializer::DynamicSerializer* GetSerializer() const = 0;
    // The member's byte offset inside the declaring subobject when GetPointer only adds one, else -1: lets
    // the object stream reach members without a call per member.
    virtual std::int32_t GetFixedOffset() const { return -1; }
};

template <class T>
class AbstractPropertyAccessor : public PropertyAccessor
{
public:
    explicit AbstractPropertyAccessor(std::int32_t offset) : m_offset(offset) {}

    void* GetPointer(void* object) const override { return static_cast<char*>(object) + m_offset; }
    serialization::serializer::DynamicSerializer* GetSerializer() const override { return &m_serializer; }
    std::int32_t GetFixedOffset() const override { return m_offset; }
    std::int32_t GetOffset() const { return m_offset; }

protected:
    mutable serialization::serializer::DynamicSerializerImpl<T> m_serializer;
    std::int32_t m_offset;
};

template <class T>
class DefaultPropertyAccessor : public AbstractPropertyAccessor<T>
{
public:
    using AbstractPropertyAccessor<T>::AbstractPropertyAccessor;

    void SetValue(void* object, const void* value) const override
    {
        T& member = *static_cast<T*>(this->GetPointer(object));
        const T& source = *static_cast<const T*>(value);
        if (&member != &source)
        {
            member = source;
        }
    }
};

// An enumeration member stored as a 32-bit int travels as that int.
template <class Stored, class Enum>
class TypedPropertyAccessor : public AbstractPropertyAccessor<Stored>
{
public:
    using AbstractPropertyAccessor<Stored>::AbstractPropertyAccessor;

    void SetValue(void* object, const void* value) const override
    {
        *static_cast<Stored*>(this->GetPointer(object)) = *static_cast<const Stored*>(value);
    }
};

// Byte offset of a data member from the start of its class. On the Itanium C++ ABI (every Linux
// compiler) a data-member pointer is represented as exactly that offset, which, unlike offsetof, is
// defined for classes with virtual functions and bases.
template <class C, class M>
std::int32_t MemberOffset(M C::*member)
{
    static_assert(sizeof(member) == sizeof(std::ptrdiff_t), "data-member pointers must be plain offsets");
    return static_cast<std::int32_t>(std::bit_cast<std::ptrdiff_t>(member));
}

} // namespace nolva::net::object
