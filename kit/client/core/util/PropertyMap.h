// Applies a property map (property name to value object) to any object of the object model: the step with
// which the room clients bring their local room or member up to date after the server accepted a set
// request. Numbers are converted to the property's number type; values of any other wrong type are refused.
#pragma once

#include "net/object/MetaClass.h"
#include "net/object/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace nolva::client::core::util
{

using PropertyMap = std::map<std::string, std::shared_ptr<net::object::Object>>;

// What one entry did to its target.
enum class PropertyUpdate
{
    // The value (or its conversion) was written into the property.
    Applied,
    // The property was found but left as it was: an empty value, or a number for a property without a type.
    Kept,
    // Neither the name nor "m_" followed by it names a property.
    NotFound,
    // The value's class does not fit the property's type; nothing was written.
    Rejected,
};

// Applies every entry in map order. An entry that names no property, or whose value does not fit, is
// skipped with the WARN line `Field "<name>" not found in <wire class name>` on "nolva.client.core.util";
// an empty value is skipped silently. A null target changes nothing.
void SetProperties(const std::shared_ptr<net::object::Object>& target, PropertyMap properties);

// True when the name names a property of the metaclass (the target's), whether or not it was changed.
bool SetPropertyByName(const std::shared_ptr<net::object::Object>& target,
                       const net::object::MetaClass* metaClass, const std::string& name,
                       const std::shared_ptr<net::object::Object>& value);

// A property found on a class or one of its bases, with the place of that base inside the object, which
// the accessor's member offset is relative to.
struct FoundProperty
{
    const net::object::Property* property = nullptr;
    std::int64_t offset = 0;
};

// Looks the name up as given, then with "m_" before it, among the class's own properties first and then
// through its bases in order, depth first. False (and `found` untouched) when neither names one, or for a
// null class.
bool FindPropertyByName(const net::object::MetaClass* metaClass, const std::string& name,
                        FoundProperty& found);

// The same step, telling what it did. The name is looked up as FindPropertyByName does.
PropertyUpdate UpdatePropertyByName(const std::shared_ptr<net::object::Object>& target,
                                    const net::object::MetaClass* metaClass, const std::string& name,
                                    const std::shared_ptr<net::object::Object>& value);

} // namespace nolva::client::core::util
