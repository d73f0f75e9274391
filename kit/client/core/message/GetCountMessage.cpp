/*
 * Describes the count request under its wire name, adding the condition that selects the records
 * to the generic request it extends.
 */
#include "client/core/message/GetCountMessage.h"

namespace nolva::client::core::message
{

void GetCountMessage::Describe(net::object::ClassDescription<GetCountMessage>& description)
{
    description.DisplayName("GetCountMessage")
        .Base<ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.core.message.GetCountMessage")
        .Property("m_condition", &GetCountMessage::m_condition);
}

} // namespace nolva::client::core::message
