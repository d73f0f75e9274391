// Reads one named field of a record for the query evaluation of the record store: the property found by
// name on the model class (or a base) and how its member is turned into a FieldValue.
#pragma once

#include "devserver/store/FieldValue.h"
#include "net/object/MetaClass.h"
#include "net/object/Object.h"

#include <cstdint>
#include <string>

namespace nolva::devserver::store
{

// What a field can hold, as far as the model class tells before any record is read.
enum class FieldType
{
    kNumber,
    kBool,
    kText,
    // A shared pointer to a class that is none of the number, bool or text objects (an identifier, ...).
    kObject,
    // A shared pointer to Object or a wrapper base: any kind, known per record.
    kDynamic,
    // A container or any other plain type that queries do not look into.
    kOpaque,
};

class FieldAccess
{
public:
    // Looks the name up as given, then with "m_" before it (as property maps do), among the class's own
    // properties first and then through its bases in order, depth first. False when neither names one.
    bool Resolve(const net::object::MetaClass* modelClass, const std::string& name);

    FieldType GetType() const { return m_type; }
    // The property's own name ("m_level" for a field asked for as "level").
    const std::string& GetPropertyName() const;
    // The field of a record of the class given to Resolve (or a subclass of it).
    FieldValue Read(const net::object::Object& record) const;

private:
    using Reader = FieldValue (*)(const void* member);

    const net::object::Property* m_property = nullptr;
    // Where the declaring class's part lies inside the record.
    std::int64_t m_offset = 0;
    FieldType m_type = FieldType::kOpaque;
    Reader m_reader = nullptr;
};

const char* DescribeType(FieldType type);

} // namespace nolva::devserver::store
