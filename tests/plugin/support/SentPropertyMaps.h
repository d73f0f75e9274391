// What a create or join request carried of a property map: its top-level names, and the custom names inside
// its "properties" object map, read from the message the server received.
#pragma once

#include "client/core/util/PropertyMap.h"
#include "net/object/WrapperObjectImpl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace nolva::plugin::test
{

inline std::string StringOf(const std::shared_ptr<nolva::net::object::Object>& Value)
{
    const auto* String = dynamic_cast<const nolva::net::object::StringObject*>(Value.get());
    return String ? String->m_value : "<not a string>";
}

struct FSentMap
{
    std::vector<std::string> fields;
    std::vector<std::string> custom;
};

inline FSentMap Sent(const nolva::client::core::util::PropertyMap& Map)
{
    FSentMap Result;
    for (const auto& [Name, Value] : Map)
    {
        Result.fields.push_back(Name);
        if (Name != "properties")
            continue;
        const auto* Custom = dynamic_cast<const nolva::net::object::ObjectMapObject*>(Value.get());
        if (Custom == nullptr)
            ADD_FAILURE() << "\"properties\" is not an object map";
        else
            for (const auto& [Key, Entry] : Custom->m_value)
                Result.custom.push_back(StringOf(Key));
    }
    return Result;
}

} // namespace nolva::plugin::test
