// One value that a query looks at, read from a record's field or taken from a query constant, reduced to
// the kinds that queries compare, and the two comparisons of the store: the one conditions use, which can
// refuse a pair, and the total one that sorts.
#pragma once

#include "net/object/Object.h"

#include <cstdint>
#include <string_view>

namespace nolva::devserver::store
{

enum class ValueKind
{
    kNull,
    kBool,
    kSigned,
    kUnsigned,
    kReal,
    kText,
    // Any other object (an identifier, a record, a container object), compared by its class's own Compare.
    kObject,
    // A plain member of a type queries do not look into (a container, a byte array).
    kOpaque,
};

struct FieldValue
{
    ValueKind kind = ValueKind::kNull;
    bool boolean = false;
    std::int64_t signedValue = 0;
    std::uint64_t unsignedValue = 0;
    double real = 0.0;
    // Points into the record or the constant it was read from, which must outlive the value.
    std::string_view text;
    const net::object::Object* object = nullptr;

    // Numbers, bools and texts held as objects are unwrapped; null gives the null value.
    static FieldValue Of(const net::object::Object* object);

    bool IsNumber() const
    {
        return kind == ValueKind::kSigned || kind == ValueKind::kUnsigned || kind == ValueKind::kReal;
    }
};

// The outcome of comparing two non-null values as a condition does.
enum class ValueOrder
{
    kLess,
    kEqual,
    kGreater,
    // A NaN on either side: equal to nothing, ordered against nothing.
    kUnordered,
    // Two objects of different classes: unequal, but not ordered against each other.
    kDifferentClass,
    // Kinds that do not compare (a number and a text, a bool and a number, ...).
    kIncomparable,
};

// Numbers compare by value across every width and kind, exactly (no rounding of large integers through
// double); texts byte by byte as unsigned bytes, the shorter first; false before true; objects of one class
// by their class's Compare. Both values must be non-null.
ValueOrder CompareValues(const FieldValue& a, const FieldValue& b);

// A strict total order for sorting: null, then bools, numbers (NaN after every number), texts, objects
// (by class name, then their Compare), opaque values last and all equal. -1, 0 or 1.
int OrderValues(const FieldValue& a, const FieldValue& b);

// "a number", "a text", ... for log lines.
const char* DescribeKind(ValueKind kind);

} // namespace nolva::devserver::store
