// The twelve concrete number classes, each with its type index and fixed class id.
#pragma once

#include "net/object/Number.h"
#include "net/object/NumberConversion.h"

#include <cmath>
#include <memory>

namespace nolva::net::object
{

// A number object holding one T. TypeIndex is what GetNumberType reports and what CompareNumber
// switches on, so the aliases at the end of the file and the switch cases must agree: Int16Number
// has index 2, and case 2 reads the other operand with ToInt16. Types of equal size, such as long
// and long long on 64-bit Linux, still keep separate indexes and class ids.
template <class T, int TypeIndex, int ClassIdValue>
class NumberImpl final : public NumberT<T>
{
public:
    NOLVA_OBJECT(NumberImpl)

    static constexpr std::int32_t kTypeIndex = TypeIndex;
    static constexpr std::int32_t kClassId = ClassIdValue;

    NumberImpl() = default;
    explicit NumberImpl(T value) : NumberT<T>(value) {}

    std::int32_t Compare(const Object& other) const override
    {
        // Equal metaclasses are what make the static_cast below valid. It also means that an
        // Int32Number 5 and an Int64Number 5 are not equal here; comparing across number types is
        // the job of CompareNumber.
        const std::int32_t byClass = CompareAddresses(GetMetaClass(), other.GetMetaClass());
        if (byClass != 0)
        {
            return byClass;
        }
        const auto a = CanonicalValue(this->m_value);
        const auto b = CanonicalValue(static_cast<const NumberImpl&>(other).m_value);
        if constexpr (std::is_floating_point_v<T>)
        {
            // Sets and maps order by this comparison, so it must stay a strict weak ordering:
            // NaN is equal only to NaN and comes after every other value.
            const bool nanA = std::isnan(a);
            const bool nanB = std::isnan(b);
            if (nanA || nanB)
            {
                // NaN against 1.0 gives 1, 1.0 against NaN gives -1, and two NaNs give 0. Left to
                // the last line, NaN would tie with 1.0 and with 2.0 although those two differ,
                // which breaks the ordering.
                return nanA == nanB ? 0 : (nanA ? 1 : -1);
            }
        }
        // Comparing instead of subtracting keeps the extreme values of T from overflowing.
        return a > b ? 1 : (a < b ? -1 : 0);
    }

    // Points at the live member, so a write through it changes this number; the pointer is good
    // only while the object lives.
    void* GetValuePointer() override { return &this->m_value; }
    std::int32_t GetNumberType() const override { return TypeIndex; }
    signed char ToInt8() const override { return ConvertNumber<signed char>(this->m_value); }
    unsigned char ToUInt8() const override { return ConvertNumber<unsigned char>(this->m_value); }
    short ToInt16() const override { return ConvertNumber<short>(this->m_value); }
    unsigned short ToUInt16() const override { return ConvertNumber<unsigned short>(this->m_value); }
    int ToInt32() const override { return ConvertNumber<int>(this->m_value); }
    unsigned int ToUInt32() const override { return ConvertNumber<unsigned int>(this->m_value); }
    long ToLong() const override { return ConvertNumber<long>(this->m_value); }
    unsigned long ToULong() const override { return ConvertNumber<unsigned long>(this->m_value); }
    long long ToInt64() const override { return ConvertNumber<long long>(this->m_value); }
    unsigned long long ToUInt64() const override { return ConvertNumber<unsigned long long>(this->m_value); }
    float ToFloat() const override { return ConvertNumber<float>(this->m_value); }
    double ToDouble() const override { return ConvertNumber<double>(this->m_value); }

    // Compares by value across number classes. The other operand is fetched in its own type,
    // chosen by its type index, so it is not narrowed to T before CompareNumbers sees both values.
    std::int32_t CompareNumber(const Number& other) const override
    {
        const T value = this->m_value;
        switch (other.GetNumberType())
        {
        case 0: return CompareNumbers(value, other.ToInt8());
        case 1: return CompareNumbers(value, other.ToUInt8());
        case 2: return CompareNumbers(value, other.ToInt16());
        case 3: return CompareNumbers(value, other.ToUInt16());
        case 4: return CompareNumbers(value, other.ToInt32());
        case 5: return CompareNumbers(value, other.ToUInt32());
        case 6: return CompareNumbers(value, other.ToLong());
        case 7: return CompareNumbers(value, other.ToULong());
        case 8: return CompareNumbers(value, other.ToInt64());
        case 9: return CompareNumbers(value, other.ToUInt64());
        case 10: return CompareNumbers(value, other.ToFloat());
        case 11: return CompareNumbers(value, other.ToDouble());
        // An index outside 0 to 11 counts as equal.
        default: return 0;
        }
    }
};

template <class T, int TypeIndex, int ClassIdValue>
void NumberImpl<T, TypeIndex, ClassIdValue>::Describe(ClassDescription<NumberImpl>& description)
{
    // The fixed negative id is registered here, so it does not depend on a hash of the class name.
    description.DisplayName("NumberImpl").template Base<NumberT<T>>().ClassId(ClassIdValue);
}

using Int8Number = NumberImpl<signed char, 0, -1>;
using UInt8Number = NumberImpl<unsigned char, 1, -2>;
using Int16Number = NumberImpl<short, 2, -3>;
using UInt16Number = NumberImpl<unsigned short, 3, -4>;
using Int32Number = NumberImpl<int, 4, -5>;
using UInt32Number = NumberImpl<unsigned int, 5, -6>;
using LongNumber = NumberImpl<long, 6, -7>;
using ULongNumber = NumberImpl<unsigned long, 7, -8>;
using Int64Number = NumberImpl<long long, 8, -9>;
using UInt64Number = NumberImpl<unsigned long long, 9, -10>;
using FloatNumber = NumberImpl<float, 10, -11>;
using DoubleNumber = NumberImpl<double, 11, -12>;

} // namespace nolva::net::object
