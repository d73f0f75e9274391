// The count request of the CRUD protocol: count the records that meet the condition.
#pragma once

#include "client/core/message/ParameterRequestMessage.h"
#include "client/core/model/manager/filter/Condition.h"

#include <memory>

namespace nolva::client::core::message
{

class GetCountMessage : public ParameterRequestMessage
{
    NOLVA_OBJECT(GetCountMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    GetCountMessage() = default;
    // The model class becomes the one type parameter.
    explicit GetCountMessage(const net::object::MetaClass* modelClass) : ParameterRequestMessage(modelClass)
    {
    }

    // Empty selects every record.
    std::shared_ptr<model::manager::filter::Condition> m_condition;
};

} // namespace nolva::client::core::message
