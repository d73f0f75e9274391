// The failed answer to a create request; the error code tells why no record was made.
#pragma once

#include "client/core/message/ParameterFailureMessage.h"

namespace nolva::client::core::message
{

class CreateFailedResponse : public ParameterFailureMessage
{
    NOLVA_OBJECT(CreateFailedResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    CreateFailedResponse() = default;
    // The model class of the request answered becomes the one type parameter.
    explicit CreateFailedResponse(const net::object::MetaClass* modelClass)
        : ParameterFailureMessage(modelClass)
    {
    }
};

} // namespace nolva::client::core::message
