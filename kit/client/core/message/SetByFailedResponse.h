// The failed answer to a set-by request: nothing was set.
#pragma once

#include "client/core/message/ParameterFailureMessage.h"

namespace nolva::client::core::message
{

class SetByFailedResponse : public ParameterFailureMessage
{
    NOLVA_OBJECT(SetByFailedResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    SetByFailedResponse() = default;
    // The model class of the request answered becomes the one type parameter.
    explicit SetByFailedResponse(const net::object::MetaClass* modelClass)
        : ParameterFailureMessage(modelClass)
    {
    }
};

} // namespace nolva::client::core::message
