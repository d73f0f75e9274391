// The failed answer to a search request.
#pragma once

#include "client/core/message/ParameterFailureMessage.h"

namespace nolva::client::core::message
{

class SearchFailedResponse : public ParameterFailureMessage
{
    NOLVA_OBJECT(SearchFailedResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    SearchFailedResponse() = default;
    // The model class of the request answered becomes the one type parameter.
    explicit SearchFailedResponse(const net::object::MetaClass* modelClass)
        : ParameterFailureMessage(modelClass)
    {
    }
};

} // namespace nolva::client::core::message
