// The engine-side handle of a kit property map: it always owns one map of its own, so records handed to
// Blueprint content never share a map with each other or with the kit; the property objects are shared.
#pragma once

#include "client/core/util/PropertyMap.h"

#include <memory>

struct FNolvaPropertyMap
{
    FNolvaPropertyMap();
    explicit FNolvaPropertyMap(const nolva::client::core::util::PropertyMap& Entries);
    // No move: a moved record still owns a map, so a move copies the entries.
    FNolvaPropertyMap(const FNolvaPropertyMap& Other);
    FNolvaPropertyMap& operator=(const FNolvaPropertyMap& Other);
    ~FNolvaPropertyMap();

    nolva::client::core::util::PropertyMap& Get() { return *Map; }
    const nolva::client::core::util::PropertyMap& Get() const { return *Map; }

private:
    std::unique_ptr<nolva::client::core::util::PropertyMap> Map;
};
