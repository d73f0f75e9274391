// The process-wide maps from wire name and class id to metaclass. Entries are never removed except
// when a registered metaclass moves to a new id.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace nolva::net::object
{

class MetaClass;

class MetaClassRegistry
{
public:
    static MetaClassRegistry& GetInstance();

    bool Register(MetaClass* metaClass, std::int32_t classId);
    const MetaClass* FindByClassId(std::int32_t classId) const;

private:
    MetaClassRegistry() = default;

    std::map<std::string, MetaClass*> m_byName;
    std::map<std::int32_t, MetaClass*> m_byClassId;
};

} // namespace nolva::net::object
