// The property-map handle: one heap map per handle, entries copied with their objects shared.
#include "Records/NolvaPropertyMap.h"

#include "net/object/WrapperObjectImpl.h"

using nolva::client::core::util::PropertyMap;

FNolvaPropertyMap::FNolvaPropertyMap() : Map(std::make_unique<PropertyMap>()) {}

FNolvaPropertyMap::FNolvaPropertyMap(const PropertyMap& Entries) : Map(std::make_unique<PropertyMap>(Entries))
{
}

FNolvaPropertyMap::FNolvaPropertyMap(const FNolvaPropertyMap& Other)
    : Map(std::make_unique<PropertyMap>(*Other.Map))
{
}

FNolvaPropertyMap& FNolvaPropertyMap::operator=(const FNolvaPropertyMap& Other)
{
    if (this != &Other)
    {
        *Map = *Other.Map;
    }
    return *this;
}

FNolvaPropertyMap::~FNolvaPropertyMap() = default;

PropertyMap ToKitPropertyMap(const FNolvaPropertyMap& Properties, const std::set<std::string>& ReservedNames)
{
    using namespace nolva::net::object;
    PropertyMap Result;
    auto Custom = std::make_shared<ObjectMapObject>();
    // The entries come in byte order, which string objects keep, so each one goes in at the end.
    for (const auto& [Name, Value] : Properties.Get())
    {
        if (ReservedNames.contains(Name))
        {
            Result.emplace_hint(Result.end(), Name, Value);
        }
        else
        {
            Custom->m_value.emplace_hint(Custom->m_value.end(), std::make_shared<StringObject>(Name), Value);
        }
    }
    Result.emplace("properties", std::move(Custom));
    return Result;
}
