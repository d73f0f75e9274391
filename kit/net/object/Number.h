// A number that can stand wherever an Object is expected: its type index, its value in each of the
// twelve number types, and a numeric comparison across types.
#pragma once

#include "net/object/MetaClassT.h"
#include "net/object/Object.h"

#include <cstdint>

namespace nolva::net::object
{

class Number : public Object
{
public:
    NOLVA_OBJECT(Number)

    virtual void* GetValuePointer() = 0;
    // Position in the table of number types, 0 (int8) to 11 (double).
    virtual std::int32_t GetNumberType() const = 0;
    virtual signed char ToInt8() const = 0;
    virtual unsigned char ToUInt8() const = 0;
    virtual short ToInt16() const = 0;
    virtual unsigned short ToUInt16() const = 0;
    virtual int ToInt32() const = 0;
    virtual unsigned int ToUInt32() const = 0;
    // 32-bit values on every platform.
    virtual long ToLong() const = 0;
    virtual unsigned long ToULong() const = 0;
    virtual long long ToInt64() const = 0;
    virtual unsigned long long ToUInt64() const = 0;
    virtual float ToFloat() const = 0;
    virtual double ToDouble() const = 0;
    // Compares the values as numbers, whatever the two classes.
    virtual std::int32_t CompareNumber(const Number& other) const = 0;
};

inline void Number::Describe(ClassDescription<Number>& description)
{
    description.DisplayName("Number").Base<Object>();
}

// A number holding a T as the property "m_value".
template <class T>
class NumberT : public Number
{
public:
    NOLVA_OBJECT(NumberT)

    NumberT() = default;
    explicit NumberT(T value) : m_value(value) {}

    T m_value{};
};

template <class T>
void NumberT<T>::Describe(ClassDescription<NumberT>& description)
{
    description.DisplayName("NumberT").template Base<Number>().Property("m_value", &NumberT::m_value);
}

} // namespace nolva::net::object
