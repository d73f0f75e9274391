// One member of a class that travels: its name, the metaclass of its declared type and its accessor.
#pragma once

#include <memory>
#include <string>

namespace nolva::net::object
{

class MetaClass;
class PropertyAccessor;

class Property
{
public:
    Property(std::string name, const MetaClass* valueMetaClass, std::shared_ptr<PropertyAccessor> accessor)
        : m_name(std::move(name)), m_valueMetaClass(valueMetaClass), m_accessor(std::move(accessor))
    {
    }

    const std::string& GetName() const { return m_name; }
    const MetaClass* GetValueMetaClass() const { return m_valueMetaClass; }
    const std::shared_ptr<PropertyAccessor>& GetAccessor() const { return m_accessor; }

private:
    std::string m_name;
    const MetaClass* m_valueMetaClass;
    std::shared_ptr<PropertyAccessor> m_accessor;
};

} // namespace nolva::net::object
