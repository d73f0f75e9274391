// The answer to a set request: the primary key of the record that was set.
#pragma once

#include "client/core/message/ParameterResponseMessage.h"

namespace nolva::client::core::message
{

class SetResponse : public ParameterResponseMessage
{
    NOLVA_OBJECT(SetResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    SetResponse() = default;
    // The model class of the request answered becomes the one type parameter.
    explicit SetResponse(const net::object::MetaClass* modelClass) : ParameterResponseMessage(modelClass) {}

    // The record that was set.
    long long m_primaryKey = 0;
};

} // namespace nolva::client::core::message
