// The answer to a delete-by request: the primary keys of the deleted records.
#pragma once

#include "client/core/message/ParameterResponseMessage.h"

#include <vector>

namespace nolva::client::core::message
{

class DeleteByResponse : public ParameterResponseMessage
{
    NOLVA_OBJECT(DeleteByResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    DeleteByResponse() = default;
    // The model class of the request answered becomes the one type parameter.
    explicit DeleteByResponse(const net::object::MetaClass* modelClass) : ParameterResponseMessage(modelClass)
    {
    }

    // The deleted records.
    std::vector<long long> m_primaryKeys;
};

} // namespace nolva::client::core::message
