// The answer to a set-by request: the records after the change.
#pragma once

#include "client/core/message/ParameterResponseMessage.h"
#include "net/object/WrapperObjectImpl.h"

namespace nolva::client::core::message
{

class SetByResponse : public ParameterResponseMessage
{
    NOLVA_OBJECT(SetByResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    SetByResponse() = default;
    // The model class of the request answered becomes the one type parameter.
    explicit SetByResponse(const net::object::MetaClass* modelClass) : ParameterResponseMessage(modelClass) {}

    // The records after the change; held by value, so never written as nil.
    net::object::ObjectVectorObject m_models;
};

} // namespace nolva::client::core::message
