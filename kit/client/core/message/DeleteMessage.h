// The delete request of the CRUD protocol: delete the record with this primary key.
#pragma once

#include "client/core/message/ParameterRequestMessage.h"

namespace nolva::client::core::message
{

class DeleteMessage : public ParameterRequestMessage
{
    NOLVA_OBJECT(DeleteMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    DeleteMessage() = default;
    // The model class becomes the one type parameter.
    explicit DeleteMessage(const net::object::MetaClass* modelClass) : ParameterRequestMessage(modelClass) {}

    long long m_primaryKey = 0;
};

} // namespace nolva::client::core::message
