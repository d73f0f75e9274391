// The failed answer to a set request: the primary key of the record that was not set.
#pragma once

#include "client/core/message/ParameterFailureMessage.h"

namespace nolva::client::core::message
{

class SetFailedResponse : public ParameterFailureMessage
{
    NOLVA_OBJECT(SetFailedResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    SetFailedResponse() = default;
    // The model class of the request answered becomes the one type parameter.
    explicit SetFailedResponse(const net::object::MetaClass* modelClass) : ParameterFailureMessage(modelClass)
    {
    }

    // The record that was not set.
    long long m_primaryKey = 0;
};

} // namespace nolva::client::core::message
