// The answer to a search request: the records found.
#pragma once

#include "client/core/message/ParameterResponseMessage.h"
#include "net/object/WrapperObjectImpl.h"

namespace nolva::client::core::message
{

class SearchResponse : public ParameterResponseMessage
{
    NOLVA_OBJECT(SearchResponse)

public:
    // One empty type-parameter slot, which the reader fills.
    SearchResponse() = default;
    // The model class of the request answered becomes the one type parameter.
    explicit SearchResponse(const net::object::MetaClass* modelClass) : ParameterResponseMessage(modelClass)
    {
    }

    // The records in the order the server sent them; held by value.
    net::object::ObjectListObject m_modelCollection;
};

} // namespace nolva::client::core::message
