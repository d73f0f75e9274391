// The answer to a count request: the number of records that meet its condition.
#pragma once

#include "client/core/message/ParameterResponseMessage.h"

namespace nolva::client::core::message
{

class GetCountResponse : public ParameterResponseMessage
{
    NOLVA_OBJECT(GetCountResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    GetCountResponse() = default;
    // The model class of the request answered becomes the one type parameter.
    explicit GetCountResponse(const net::object::MetaClass* modelClass) : ParameterResponseMessage(modelClass)
    {
    }

    long long m_count = 0;
};

} // namespace nolva::client::core::message
