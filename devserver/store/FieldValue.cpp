/*
 * Reduces objects to plain values and compares them in two ways. FieldValue::Of unwraps an object
 * into one of the value kinds, and both comparisons then work on those kinds alone. CompareValues
 * answers a condition and may say that a pair has no order, whereas OrderValues gives an answer
 * for every pair so that a sort can rely on it. Both use CompareNumbers for numbers, so a filter
 * and a sort agree on them except for NaN, which OrderValues places itself.
 */
#include "devserver/store/FieldValue.h"

#include "net/object/MetaClass.h"
#include "net/object/MetaClassT.h"
#include "net/object/Number.h"
#include "net/object/WrapperObjectImpl.h"

#include <cmath>
#include <utility>

namespace nolva::devserver::store
{

namespace
{

using net::object::Number;

// Both bounds are powers of two and therefore exact as doubles. The largest 64-bit integers are
// not and would round up to these bounds, so the upper range checks below use >= against the
// bound.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// Reports equal when neither side is less than the other. A NaN would pass for equal that way, so
// it has to be ruled out before the call.
template <class T>
ValueOrder Sign(const T& a, const T& b)
{
    return a < b ? ValueOrder::kLess : (b < a ? ValueOrder::kGreater : ValueOrder::kEqual);
}

// Gives the outcome for swapped operands. Equal and unordered read the same from either side and
// stay as they are.
ValueOrder Reverse(ValueOrder order)
{
    switch (order)
    {
    case ValueOrder::kLess: return ValueOrder::kGreater;
    case ValueOrder::kGreater: return ValueOrder::kLess;
    default: return order;
    }
}

// The integer part of d is exact in a double and, inside the range, in the integer type, so comparing
// integer parts and then the fraction never rounds.
ValueOrder CompareSignedReal(std::int64_t i, double d)
{
    if (std::isnan(d))
    {
        return ValueOrder::kUnordered;
    }
    // Values outside the range, infinities included, are settled before the cast below, which
    // would be undefined for them. The lower bound itself fits the integer type and is let
    // through.
    if (d >= kTwoTo63)
    {
        return ValueOrder::kLess;
    }
    if (d < -kTwoTo63)
    {
        return ValueOrder::kGreater;
    }
    const double whole = std::trunc(d);
    const auto t = static_cast<std::int64_t>(whole);
    if (i != t)
    {
        return i < t ? ValueOrder::kLess : ValueOrder::kGreater;
    }
    // Truncation goes toward zero, so the fraction has the sign of d: 3 against 3.5 leaves 0.5 and
    // is less, while -3 against -3.5 leaves -0.5 and is greater.
    const double fraction = d - whole;
    return fraction > 0 ? ValueOrder::kLess : (fraction < 0 ? ValueOrder::kGreater : ValueOrder::kEqual);
}

ValueOrder CompareUnsignedReal(std::uint64_t u, double d)
{
    if (std::isnan(d))
    {
        return ValueOrder::kUnordered;
    }
    if (d >= kTwoTo64)
    {
        return ValueOrder::kLess;
    }
    // This also catches -0.5, which truncates to zero and would otherwise compare equal to 0 at
    // the end.
    if (d < 0)
    {
        return ValueOrder::kGreater;
    }
    const double whole = std::trunc(d);
    const auto t = static_cast<std::uint64_t>(whole);
    if (u != t)
    {
        return u < t ? ValueOrder::kLess : ValueOrder::kGreater;
    }
    return d > whole ? ValueOrder::kLess : ValueOrder::kEqual;
}

ValueOrder CompareNumbers(const FieldValue& a, const FieldValue& b)
{
    using enum ValueKind;
    if (a.kind == kReal && b.kind == kReal)
    {
        if (std::isnan(a.real) || std::isnan(b.real))
        {
            return ValueOrder::kUnordered;
        }
        return Sign(a.real, b.real);
    }
    if (a.kind == kReal)
    {
        // Puts the real operand on the right, where the two mixed comparisons expect it. b is not
        // real at this point, so the recursion goes one level deep.
        return Reverse(CompareNumbers(b, a));
    }
    if (b.kind == kReal)
    {
        return a.kind == kSigned ? CompareSignedReal(a.signedValue, b.real)
                                 : CompareUnsignedReal(a.unsignedValue, b.real);
    }
    // The std::cmp functions compare by mathematical value whatever the signedness. The built-in <
    // would convert -1 to 18446744073709551615 against an unsigned 64-bit 1 and take it for the
    // larger.
    const auto three = [](auto x, auto y)
    {
        return std::cmp_less(x, y) ? ValueOrder::kLess
                                   : (std::cmp_greater(x, y) ? ValueOrder::kGreater : ValueOrder::kEqual);
    };
    if (a.kind == kSigned)
    {
        return b.kind == kSigned ? three(a.signedValue, b.signedValue)
                                 : three(a.signedValue, b.unsignedValue);
    }
    return b.kind == kSigned ? three(a.unsignedValue, b.signedValue)
                             : three(a.unsignedValue, b.unsignedValue);
}

int ToInt(ValueOrder order)
{
    return order == ValueOrder::kLess ? -1 : (order == ValueOrder::kGreater ? 1 : 0);
}

// The three number kinds share a rank, so a signed 2 and a real 2.5 are ordered by value.
// Different ranks decide the order without a look at the values.
int Rank(ValueKind kind)
{
    switch (kind)
    {
    case ValueKind::kNull: return 0;
    case ValueKind::kBool: return 1;
    case ValueKind::kSigned:
    case ValueKind::kUnsigned:
    case ValueKind::kReal: return 2;
    case ValueKind::kText: return 3;
    case ValueKind::kObject: return 4;
    case ValueKind::kOpaque: return 5;
    }
    return 5;
}

bool IsNaN(const FieldValue& value) { return value.kind == ValueKind::kReal && std::isnan(value.real); }

} // namespace

FieldValue FieldValue::Of(const net::object::Object* object)
{
    FieldValue value;
    if (object == nullptr)
    {
        return value;
    }
    // Texts first, by their exact class: a failed cross cast costs a search far more than the match.
    if (object->GetMetaClass() == net::object::MetaClassT<net::object::StringObject>::GetInstance())
    {
        value.kind = ValueKind::kText;
        value.text = static_cast<const net::object::StringObject*>(object)->m_value;
        return value;
    }
    if (const auto* number = dynamic_cast<const Number*>(object))
    {
        const std::int32_t type = number->GetNumberType();
        // The number type selects the conversion: 10 and 11 are read as double, even types from 0
        // to 8 as signed and odd ones from 1 to 9 as unsigned. Type 4 thus goes through ToInt64
        // and type 7 through ToUInt64, while a type outside 0 to 11 stays an object.
        if (type == 10 || type == 11)
        {
            value.kind = ValueKind::kReal;
            value.real = number->ToDouble();
        }
        else if (type >= 0 && type <= 9 && type % 2 == 0)
        {
            value.kind = ValueKind::kSigned;
            value.signedValue = number->ToInt64();
        }
        else if (type >= 0 && type <= 9)
        {
            value.kind = ValueKind::kUnsigned;
            value.unsignedValue = number->ToUInt64();
        }
        else
        {
            value.kind = ValueKind::kObject;
            value.object = object;
        }
        return value;
    }
    if (const auto* boolean = dynamic_cast<const net::object::BoolObject*>(object))
    {
        value.kind = ValueKind::kBool;
        value.boolean = boolean->m_value;
        return value;
    }
    // Catches a class derived from StringObject, which the exact test at the top passes over.
    if (const auto* text = dynamic_cast<const net::object::StringObject*>(object))
    {
        value.kind = ValueKind::kText;
        value.text = text->m_value;
        return value;
    }
    if (const auto* character = dynamic_cast<const net::object::CharObject*>(object))
    {
        value.kind = ValueKind::kSigned;
        value.signedValue = static_cast<signed char>(character->m_value);
        return value;
    }
    value.kind = ValueKind::kObject;
    value.object = object;
    return value;
}

ValueOrder CompareValues(const FieldValue& a, const FieldValue& b)
{
    // Numbers come first because their kinds may differ and still compare; for everything else the
    // kinds must match.
    if (a.IsNumber() && b.IsNumber())
    {
        return CompareNumbers(a, b);
    }
    if (a.kind != b.kind)
    {
        return ValueOrder::kIncomparable;
    }
    switch (a.kind)
    {
    case ValueKind::kBool: return Sign(a.boolean, b.boolean);
    case ValueKind::kText:
    {
        // char_traits<char> compares as unsigned char.
        const int c = a.text.compare(b.text);
        return c < 0 ? ValueOrder::kLess : (c > 0 ? ValueOrder::kGreater : ValueOrder::kEqual);
    }
    case ValueKind::kObject:
    {
        // Checked before the call so that Compare meets only an object of its own class.
        if (a.object->GetMetaClass() != b.object->GetMetaClass())
        {
            return ValueOrder::kDifferentClass;
        }
        const std::int32_t c = a.object->Compare(*b.object);
        return c < 0 ? ValueOrder::kLess : (c > 0 ? ValueOrder::kGreater : ValueOrder::kEqual);
    }
    // Two nulls or two opaque values end here as well: they share a kind but have no comparison.
    default: return ValueOrder::kIncomparable;
    }
}

int OrderValues(const FieldValue& a, const FieldValue& b)
{
    const int rankA = Rank(a.kind);
    const int rankB = Rank(b.kind);
    if (rankA != rankB)
    {
        return rankA < rankB ? -1 : 1;
    }
    switch (a.kind)
    {
    case ValueKind::kNull:
    case ValueKind::kOpaque: return 0;
    case ValueKind::kSigned:
    case ValueKind::kUnsigned:
    case ValueKind::kReal:
        // CompareNumbers would make NaN come out as 0 against every number. Then 1 and 2 would
        // both equal NaN and still differ from each other, a contradiction that a sort's ordering
        // must not contain.
        if (IsNaN(a) || IsNaN(b))
        {
            return IsNaN(a) == IsNaN(b) ? 0 : (IsNaN(a) ? 1 : -1);
        }
        return ToInt(CompareNumbers(a, b));
    case ValueKind::kObject:
    {
        const net::object::MetaClass* classA = a.object->GetMetaClass();
        const net::object::MetaClass* classB = b.object->GetMetaClass();
        if (classA != classB)
        {
            // The name gives an order that does not depend on where the classes lie in memory. The
            // address only separates two classes that share a name, so that they do not count as
            // equal.
            const int c = classA->GetName().compare(classB->GetName());
            if (c != 0)
            {
                return c < 0 ? -1 : 1;
            }
            return net::object::CompareAddresses(classA, classB);
        }
        const std::int32_t c = a.object->Compare(*b.object);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Bools and texts are what remains, and two values of either kind always have an order, so
    // ToInt loses nothing here.
    default: return ToInt(CompareValues(a, b));
    }
}

const char* DescribeKind(ValueKind kind)
{
    switch (kind)
    {
    case ValueKind::kNull: return "null";
    case ValueKind::kBool: return "a bool";
    case ValueKind::kSigned:
    case ValueKind::kUnsigned:
    case ValueKind::kReal: return "a number";
    case ValueKind::kText: return "a text";
    case ValueKind::kObject: return "an object";
    case ValueKind::kOpaque: return "a container";
    }
    return "a value";
}

} // namespace nolva::devserver::store
