// Helpers shared by the query, builder and CRUD message tests: the wire-byte helpers with class ids from
// filter names, and a short text form of condition trees for failure messages.
#pragma once

#include "client/core/RegisterCoreClasses.h"
#include "client/core/model/manager/filter/And.h"
#include "client/core/model/manager/filter/Equals.h"
#include "client/core/model/manager/filter/Field.h"
#include "client/core/model/manager/filter/GreaterThan.h"
#include "client/core/model/manager/filter/GreaterThanEquals.h"
#include "client/core/model/manager/filter/IsNotNull.h"
#include "client/core/model/manager/filter/IsNull.h"
#include "client/core/model/manager/filter/LessThan.h"
#include "client/core/model/manager/filter/LessThanEquals.h"
#include "client/core/model/manager/filter/Like.h"
#include "client/core/model/manager/filter/NotEquals.h"
#include "client/core/model/manager/filter/NotLike.h"
#include "client/core/model/manager/filter/Or.h"
#include "client/core/model/manager/filter/Order.h"
#include "client/core/model/manager/filter/TextFilter.h"
#include "client/core/model/manager/filter/Value.h"
#include "net/object/SuperFastHash.h"
#include "net/object/WrapperObjectImpl.h"
#include "support/WireBytes.h"

#include <memory>
#include <string>

namespace nolva::client::test
{

namespace filter = core::model::manager::filter;

using nolva::test::Bytes;
using nolva::test::Decode;
using nolva::test::Decoded;
using nolva::test::Encode;
using nolva::test::ExpectBothWays;
using nolva::test::ExpectEveryPrefixFails;
using nolva::test::FromHex;
using nolva::test::IdHex;
using nolva::test::NormalHex;
using nolva::test::ObjectPtr;
using nolva::test::ToHex;

// The four big-endian bytes of the class id hashed from a wire name, as the object header carries them.
inline std::string IdHex(const std::string& wireName) { return IdHex(net::object::SuperFastHash(wireName)); }

// Takes only the last part of the class name, such as "Equals", and hashes it behind the fixed
// prefix. Nothing here checks that such a class exists, so a misspelt name yields a different id
// instead of an error.
inline std::string FilterIdHex(const std::string& className)
{
    return IdHex("kestrune.nolva.server.core.model.manager.filter." + className);
}

// Declared ahead because ShowAll and the shared-pointer overload below call it, while its body in
// turn calls ShowAll for nested lists.
std::string Show(const net::object::Object* object);

inline std::string Show(const ObjectPtr& object) { return Show(object.get()); }

// Works for any sequence whose elements have get() returning a pointer to an Object or a class
// derived from it. Element order is kept, so two lists with the same elements in another order
// read differently.
template <class Sequence>
std::string ShowAll(const Sequence& elements)
{
    std::string text;
    for (const auto& element : elements)
    {
        // The separator goes before every element but the first: "any" and then "'x'" give "any,
        // 'x'". A null element still shows, as "null".
        text += (text.empty() ? "" : ", ") + Show(element.get());
    }
    // An empty sequence gives "[]".
    return "[" + text + "]";
}

// A compact text form for readable failures: "Or[Equals(f, Value(0)), And[...]]", "Like(n, [any, 'x'])".
inline std::string Show(const net::object::Object* object)
{
    // Must come before the metaclass call, which dereferences the object. It also lets the
    // branches below pass on unset operands unchecked.
    if (object == nullptr)
    {
        return "null";
    }
    const std::string name = object->GetMetaClass()->GetDisplayName();
    // The casts test for shared base classes, so one branch serves several conditions and the
    // display name tells them apart.
    if (const auto* junction = dynamic_cast<const filter::JunctionCondition*>(object))
    {
        return name + ShowAll(junction->m_conditions);
    }
    if (const auto* comparison = dynamic_cast<const filter::ComparisonCondition*>(object))
    {
        return name + "(" + Show(comparison->m_left.get()) + ", " + Show(comparison->m_right.get()) + ")";
    }
    if (const auto* test = dynamic_cast<const filter::NullTestCondition*>(object))
    {
        return name + "(" + Show(test->m_field.get()) + ")";
    }
    if (const auto* pattern = dynamic_cast<const filter::PatternCondition*>(object))
    {
        return name + "(" + Show(pattern->m_field.get()) + ", " + ShowAll(pattern->m_textFilters) + ")";
    }
    if (const auto* field = dynamic_cast<const filter::Field*>(object))
    {
        return field->m_fieldName;
    }
    // A Value holding no object reads "Value(null)", while one holding the string null reads
    // "Value("null")".
    if (const auto* value = dynamic_cast<const filter::Value*>(object))
    {
        return "Value(" + Show(value->m_value.get()) + ")";
    }
    if (const auto* textFilter = dynamic_cast<const filter::TextFilter*>(object))
    {
        // For AnyText the stored m_value is left out. Other text is in single quotes, which sets
        // it apart from the double quotes of a StringObject.
        return textFilter->m_type == filter::TextFilterType::AnyText ? std::string("any")
                                                                     : "'" + textFilter->m_value + "'";
    }
    if (const auto* number = dynamic_cast<const net::object::Number*>(object))
    {
        // Numbers of different classes read the same when their ToInt64 results are equal.
        return std::to_string(number->ToInt64());
    }
    if (const auto* text = dynamic_cast<const net::object::StringObject*>(object))
    {
        return "\"" + text->m_value + "\"";
    }
    if (const auto* flag = dynamic_cast<const net::object::BoolObject*>(object))
    {
        return flag->m_value ? "true" : "false";
    }
    // An object that matches no branch shows its display name alone, so differences in its members
    // stay hidden.
    return name;
}

} // namespace nolva::client::test
