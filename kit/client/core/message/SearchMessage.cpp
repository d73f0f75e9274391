/*
 * Describes the search request: paging, condition and order are registered here, while the request
 * id comes from the ParameterRequestMessage base.
 */
#include "client/core/message/SearchMessage.h"

namespace nolva::client::core::message
{

void SearchMessage::Describe(net::object::ClassDescription<SearchMessage>& description)
{
    // Both pointers are registered as they are, so an empty condition or order is a valid state.
    description.DisplayName("SearchMessage")
        .Base<ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.core.message.SearchMessage")
        .Property("m_limit", &SearchMessage::m_limit)
        .Property("m_offset", &SearchMessage::m_offset)
        .Property("m_condition", &SearchMessage::m_condition)
        .Property("m_order", &SearchMessage::m_order);
}

} // namespace nolva::client::core::message
