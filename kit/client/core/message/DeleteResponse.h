// The answer to a delete request: the primary key of the deleted record.
#pragma once

#include "client/core/message/ParameterResponseMessage.h"

namespace nolva::client::core::message
{

class DeleteResponse : public ParameterResponseMessage
{
    NOLVA_OBJECT(DeleteResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    DeleteResponse() = default;
    // The model class of the request answered becomes the one type parameter.
    explicit DeleteResponse(const net::object::MetaClass* modelClass) : ParameterResponseMessage(modelClass)
    {
    }

    // The deleted record.
    long long m_primaryKey = 0;
};

} // namespace nolva::client::core::message
