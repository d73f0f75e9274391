// The failed answer to a delete-by request: nothing was deleted.
#pragma once

#include "client/core/message/ParameterFailureMessage.h"

namespace nolva::client::core::message
{

class DeleteByFailedResponse : public ParameterFailureMessage
{
    NOLVA_OBJECT(DeleteByFailedResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    DeleteByFailedResponse() = default;
    // The model class of the request answered becomes the one type parameter.
    explicit DeleteByFailedResponse(const net::object::MetaClass* modelClass)
        : ParameterFailureMessage(modelClass)
    {
    }
};

} // namespace nolva::client::core::message
