// Handles that carry kit objects through Blueprint graphs: one relay or procedure argument, one query
// condition, one query order. Blueprint sees no field of them; it passes them from the library's builders to
// its operations. Copies share the object; a default handle holds none (no condition, no order).
#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"
#include "client/core/model/manager/filter/Condition.h"
#include "client/core/model/manager/filter/Order.h"
#include "net/object/Object.h"

#include <memory>

#include "NolvaHandles.generated.h"

USTRUCT(BlueprintType)
struct FNolvaRelayArg
{
    GENERATED_BODY()

    std::shared_ptr<nolva::net::object::Object> Value;
};

USTRUCT(BlueprintType)
struct FNolvaCondition
{
    GENERATED_BODY()

    std::shared_ptr<nolva::client::core::model::manager::filter::Condition> Condition;
};

USTRUCT(BlueprintType)
struct FNolvaOrder
{
    GENERATED_BODY()

    std::shared_ptr<nolva::client::core::model::manager::filter::Order> Order;
};
