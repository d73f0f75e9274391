// The delete-by request of the CRUD protocol: delete every record that meets the condition.
#pragma once

#include "client/core/message/ParameterRequestMessage.h"
#include "client/core/model/manager/filter/Condition.h"

#include <memory>

namespace nolva::client::core::message
{

class DeleteByMessage : public ParameterRequestMessage
{
    NOLVA_OBJECT(DeleteByMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    DeleteByMessage() = default;
    // The model class becomes the one type parameter.
    explicit DeleteByMessage(const net::object::MetaClass* modelClass) : ParameterRequestMessage(modelClass)
    {
    }

    // The records to delete.
    std::shared_ptr<model::manager::filter::Condition> m_condition;
};

} // namespace nolva::client::core::message
