// The answer to a get request: the fetched record.
#pragma once

#include "client/core/message/ParameterResponseMessage.h"

#include <memory>

namespace nolva::client::core::message
{

class GetResponse : public ParameterResponseMessage
{
    NOLVA_OBJECT(GetResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    GetResponse() = default;
    // The model class of the request answered becomes the one type parameter.
    explicit GetResponse(const net::object::MetaClass* modelClass) : ParameterResponseMessage(modelClass) {}

    // The fetched record.
    std::shared_ptr<net::object::Object> m_model;
};

} // namespace nolva::client::core::message
