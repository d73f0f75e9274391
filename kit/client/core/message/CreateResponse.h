// The answer to a create request: the record the server made.
#pragma once

#include "client/core/message/ParameterResponseMessage.h"

#include <memory>

namespace nolva::client::core::message
{

class CreateResponse : public ParameterResponseMessage
{
    NOLVA_OBJECT(CreateResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    CreateResponse() = default;
    // The model class of the request answered becomes the one type parameter.
    explicit CreateResponse(const net::object::MetaClass* modelClass) : ParameterResponseMessage(modelClass)
    {
    }

    // The created record, an instance of the model class; empty when missing.
    std::shared_ptr<net::object::Object> m_model;
};

} // namespace nolva::client::core::message
