// The nine built-in wrapper classes with their fixed class ids, and the object form of plain values.
#pragma once

#include "net/object/NumberImpl.h"
#include "net/object/ObjectCompare.h"
#include "net/object/PointerValueComparator.h"
#include "net/object/TimePoint.h"
#include "net/object/WrapperObject.h"

#include <iterator>
#include <string>

namespace nolva::net::object
{

namespace detail
{

// The container overloads below join the shared ones.
using object::CompareValues;

// Containers compare element by element by the addresses of the objects they hold.
inline std::int32_t CompareElement(const ObjectPtr& a, const ObjectPtr& b)
{
    // Identity, not content: two distinct StringObjects holding the same text differ here. The
    // order follows allocation, so it can change from run to run.
    return CompareAddresses(a.get(), b.get());
}

// The value's address decides only when both entries share the same key object.
inline std::int32_t CompareEntry(const ObjectMap::value_type& a, const ObjectMap::value_type& b)
{
    const std::int32_t c = CompareAddresses(a.first.get(), b.first.get());
    return c != 0 ? c : CompareAddresses(a.second.get(), b.second.get());
}

inline std::int32_t CompareValues(const ObjectVector& a, const ObjectVector& b)
{
    return CompareSequences(a, b, &CompareElement);
}
inline std::int32_t CompareValues(const ObjectList& a, const ObjectList& b)
{
    return CompareSequences(a, b, &CompareElement);
}
// Each set is walked in its own order, which PointerValueComparator sets by content, yet the
// elements met at each position are compared by address.
inline std::int32_t CompareValues(const ObjectSet& a, const ObjectSet& b)
{
    return CompareSequences(a, b, &CompareElement);
}
inline std::int32_t CompareValues(const ObjectMap& a, const ObjectMap& b)
{
    return CompareSequences(a, b, &CompareEntry);
}

} // namespace detail

// The concrete wrapper around one T. The base supplies the value and its property; this class adds
// the fixed class id, public constructors and the comparison.
template <class T, int ClassIdValue>
class WrapperObjectImpl final : public WrapperObjectT<T>
{
public:
    NOLVA_OBJECT(WrapperObjectImpl)

    static constexpr std::int32_t kClassId = ClassIdValue;

    // The value starts out value-initialized: false, zero or an empty container.
    WrapperObjectImpl() = default;
    explicit WrapperObjectImpl(T value) : WrapperObjectT<T>(std::move(value)) {}

    std::int32_t Compare(const Object& other) const override
    {
        // A differing metaclass settles the order, and an equal one makes the cast below valid.
        const std::int32_t byClass = CompareAddresses(GetMetaClass(), other.GetMetaClass());
        if (byClass != 0)
        {
            return byClass;
        }
        // The overload follows T: char compares as signed, so '\xE9' sorts before 'a', texts and
        // bytes compare as unsigned bytes, object containers by held addresses, and bool and
        // TimePoint with the plain operators.
        return detail::CompareValues(this->m_value, static_cast<const WrapperObjectImpl&>(other).m_value);
    }
};

template <class T, int ClassIdValue>
void WrapperObjectImpl<T, ClassIdValue>::Describe(ClassDescription<WrapperObjectImpl>& description)
{
    description.DisplayName("WrapperObjectImpl").template Base<WrapperObjectT<T>>().ClassId(ClassIdValue);
}

using BoolObject = WrapperObjectImpl<bool, -13>;
using CharObject = WrapperObjectImpl<char, -14>;
using StringObject = WrapperObjectImpl<std::string, -15>;
using ByteArrayObject = WrapperObjectImpl<ByteArray, -16>;
using ObjectVectorObject = WrapperObjectImpl<ObjectVector, -17>;
using ObjectListObject = WrapperObjectImpl<ObjectList, -18>;
using ObjectSetObject = WrapperObjectImpl<ObjectSet, -19>;
using ObjectMapObject = WrapperObjectImpl<ObjectMap, -20>;
using TimePointObject = WrapperObjectImpl<TimePoint, -23>;

// The object form of a plain value: numbers become number objects, bool, char and text wrappers.
inline ObjectPtr ToObject(signed char v) { return std::make_shared<Int8Number>(v); }
// These overloads pick the class by exact type. A long matches none of them exactly and is
// ambiguous among them, so cast it to a listed type first.
inline ObjectPtr ToObject(unsigned char v) { return std::make_shared<UInt8Number>(v); }
inline ObjectPtr ToObject(short v) { return std::make_shared<Int16Number>(v); }
inline ObjectPtr ToObject(unsigned short v) { return std::make_shared<UInt16Number>(v); }
inline ObjectPtr ToObject(int v) { return std::make_shared<Int32Number>(v); }
inline ObjectPtr ToObject(unsigned int v) { return std::make_shared<UInt32Number>(v); }
inline ObjectPtr ToObject(long long v) { return std::make_shared<Int64Number>(v); }
inline ObjectPtr ToObject(unsigned long long v) { return std::make_shared<UInt64Number>(v); }
inline ObjectPtr ToObject(float v) { return std::make_shared<FloatNumber>(v); }
inline ObjectPtr ToObject(double v) { return std::make_shared<DoubleNumber>(v); }
inline ObjectPtr ToObject(bool v) { return std::make_shared<BoolObject>(v); }
// char is a type apart from signed char and unsigned char, so 'A' becomes a CharObject while a
// signed char of 65 becomes an Int8Number.
inline ObjectPtr ToObject(char v) { return std::make_shared<CharObject>(v); }
inline ObjectPtr ToObject(std::string v) { return std::make_shared<StringObject>(std::move(v)); }
// Without this overload a string literal would turn into a BoolObject, because the built-in
// pointer-to-bool conversion is preferred over constructing a std::string. The pointer must not be
// null.
inline ObjectPtr ToObject(const char* v) { return std::make_shared<StringObject>(std::string(v)); }

// An array of plain values becomes a vector wrapper of their object forms, in order.
template <class T>
ObjectPtr ToObject(const std::vector<T>& values)
{
    // An empty input still yields a wrapper, holding an empty vector, and not a null pointer.
    ObjectVector objects;
    objects.reserve(values.size());
    for (const T& v : values)
    {
        // T selects the overload for each element, so a vector of unsigned char becomes a vector
        // of UInt8Number objects and not a ByteArrayObject.
        objects.push_back(ToObject(v));
    }
    return std::make_shared<ObjectVectorObject>(std::move(objects));
}

} // namespace nolva::net::object
