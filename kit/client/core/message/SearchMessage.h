// The search request of the CRUD protocol: at most m_limit records that meet the condition, skipping the
// first m_offset, in the given order.
#pragma once

#include "client/core/message/ParameterRequestMessage.h"
#include "client/core/model/manager/filter/Condition.h"
#include "client/core/model/manager/filter/Order.h"

#include <cstdint>
#include <memory>

namespace nolva::client::core::message
{

class SearchMessage : public ParameterRequestMessage
{
    NOLVA_OBJECT(SearchMessage)

public:
    // One empty type-parameter slot, which the reader fills.
    SearchMessage() = default;
    // The model class becomes the one type parameter.
    explicit SearchMessage(const net::object::MetaClass* modelClass) : ParameterRequestMessage(modelClass) {}

    // At most this many records; sent unchecked.
    std::int32_t m_limit = 0;
    // Skipping this many first; sent unchecked.
    std::int32_t m_offset = 0;
    // Empty selects every record.
    std::shared_ptr<model::manager::filter::Condition> m_condition;
    // Empty leaves the order to the server.
    std::shared_ptr<model::manager::filter::Order> m_order;
};

} // namespace nolva::client::core::message
