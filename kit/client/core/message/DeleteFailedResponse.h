// The failed answer to a delete request: the primary key of the record that was not deleted.
#pragma once

#include "client/core/message/ParameterFailureMessage.h"

namespace nolva::client::core::message
{

class DeleteFailedResponse : public ParameterFailureMessage
{
    NOLVA_OBJECT(DeleteFailedResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    DeleteFailedResponse() = default;
    // The model class of the request answered becomes the one type parameter.
    explicit DeleteFailedResponse(const net::object::MetaClass* modelClass)
        : ParameterFailureMessage(modelClass)
    {
    }

    // The record that was not deleted.
    long long m_primaryKey = 0;
};

} // namespace nolva::client::core::message
