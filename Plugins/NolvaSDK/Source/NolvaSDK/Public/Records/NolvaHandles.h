// Handles that carry kit objects through Blueprint graphs: one relay or procedure argument, one query
// condition, one query order. Copies share the object; a default handle holds none (no condition, no order).
#pragma once

#include "CoreMinimal.h"
#include "net/object/Object.h"

#include <memory>

struct FNolvaRelayArg
{
    std::shared_ptr<nolva::net::object::Object> Value;
};

struct FNolvaCondition
{
    std::shared_ptr<nolva::net::object::Object> Condition;
};

struct FNolvaOrder
{
    std::shared_ptr<nolva::net::object::Object> Order;
};
