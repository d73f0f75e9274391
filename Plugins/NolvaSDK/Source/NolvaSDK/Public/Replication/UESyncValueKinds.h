// The kit value object each synchronised value type travels as, and the one way a received object is read
// back: only from an object of the expected kind, never converted between kinds.
#pragma once

#include "net/object/NumberImpl.h"
#include "net/object/WrapperObjectImpl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace nolva::net::object
{

template <class T>
struct TSyncValueKind;

template <class T, class O>
struct TSyncValueKindOf
{
    using Type = O;
};

// int8_t is signed char and uint8_t unsigned char here; char is a kind of its own (bytes travel as it).
template <>
struct TSyncValueKind<signed char> : TSyncValueKindOf<signed char, Int8Number>
{
};
template <>
struct TSyncValueKind<unsigned char> : TSyncValueKindOf<unsigned char, UInt8Number>
{
};
template <>
struct TSyncValueKind<char> : TSyncValueKindOf<char, CharObject>
{
};
template <>
struct TSyncValueKind<short> : TSyncValueKindOf<short, Int16Number>
{
};
template <>
struct TSyncValueKind<unsigned short> : TSyncValueKindOf<unsigned short, UInt16Number>
{
};
template <>
struct TSyncValueKind<int> : TSyncValueKindOf<int, Int32Number>
{
};
template <>
struct TSyncValueKind<unsigned int> : TSyncValueKindOf<unsigned int, UInt32Number>
{
};
template <>
struct TSyncValueKind<long long> : TSyncValueKindOf<long long, Int64Number>
{
};
template <>
struct TSyncValueKind<unsigned long long> : TSyncValueKindOf<unsigned long long, UInt64Number>
{
};
template <>
struct TSyncValueKind<float> : TSyncValueKindOf<float, FloatNumber>
{
};
template <>
struct TSyncValueKind<double> : TSyncValueKindOf<double, DoubleNumber>
{
};
template <>
struct TSyncValueKind<bool> : TSyncValueKindOf<bool, BoolObject>
{
};
template <>
struct TSyncValueKind<std::string> : TSyncValueKindOf<std::string, StringObject>
{
};

// A new object of T's kind; every call allocates.
template <class T>
std::shared_ptr<Object> MakeSyncValue(const T& value)
{
    return std::make_shared<typename TSyncValueKind<T>::Type>(value);
}

namespace detail
{
template <class X>
inline constexpr bool kHasNumberForm =
    std::is_arithmetic_v<X> && !std::is_same_v<X, bool> && !std::is_same_v<X, char>;
template <class X>
inline constexpr bool kHasStructForm = std::is_class_v<X> && !std::is_same_v<X, std::string>;
} // namespace detail

// True and the value when the object is (a subclass of) the number, the wrapper or the struct wire object
// of X, in that order; otherwise false with the value untouched. Null is no instance of anything.
template <class X>
bool TryGetValue(const Object* object, X& value)
{
    if (object == nullptr)
    {
        return false;
    }
    if constexpr (detail::kHasNumberForm<X>)
    {
        if (const auto* number = dynamic_cast<const NumberT<X>*>(object))
        {
            value = number->m_value;
            return true;
        }
    }
    if (const auto* wrapper = dynamic_cast<const WrapperObjectT<X>*>(object))
    {
        value = wrapper->m_value;
        return true;
    }
    if constexpr (detail::kHasStructForm<X>)
    {
        if (const auto* wire = dynamic_cast<const StructWrapperObjectT<X>*>(object))
        {
            value = wire->ToStruct();
            return true;
        }
    }
    return false;
}

template <class X>
bool TryGetValue(const std::shared_ptr<Object>& object, X& value)
{
    return TryGetValue(object.get(), value);
}

} // namespace nolva::net::object
