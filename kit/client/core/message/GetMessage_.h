// The get request of the CRUD protocol: fetch the record with this primary key. The class is named
// GetMessage_ in code and "...GetMessage" on the wire.
#pragma once

#include "client/core/message/ParameterRequestMessage.h"

namespace nolva::client::core::message
{

class GetMessage_ : public ParameterRequestMessage
{
    NOLVA_OBJECT(GetMessage_)

public:
    // One empty type-parameter slot, which the reader fills.
    GetMessage_() = default;
    // The model class becomes the one type parameter.
    explicit GetMessage_(const net::object::MetaClass* modelClass) : ParameterRequestMessage(modelClass) {}

    long long m_primaryKey = 0;
};

} // namespace nolva::client::core::message
