// The engine-side handle of a kit property map: it always owns one map of its own, so records handed to
// Blueprint content never share a map with each other or with the kit; the property objects are shared.
// Blueprint sees no field of it; the library's Set and TryGet functions write and read its entries.
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "client/core/util/PropertyMap.h"

#include <memory>
#include <set>
#include <string>

#include "NolvaPropertyMap.generated.h"

USTRUCT(BlueprintType)
struct FNolvaPropertyMap
{
    GENERATED_BODY()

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

// The map of a kit create, join or set request: an entry whose name is in the reserved set stays under its
// name (it sets a field of the model), every other entry goes, keyed by a string object of its name, into the
// object map added as "properties", which is there also when it is empty. Values are shared, not copied.
nolva::client::core::util::PropertyMap ToKitPropertyMap(const FNolvaPropertyMap& Properties,
                                                        const std::set<std::string>& ReservedNames);
