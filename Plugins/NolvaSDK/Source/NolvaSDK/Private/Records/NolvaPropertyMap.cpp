// The property-map handle: one heap map per handle, entries copied with their objects shared.
#include "Records/NolvaPropertyMap.h"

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
