/*
 * Describes the delete-by request under its wire name, adding the condition that selects the
 * records to the generic request it extends.
 */
#include "client/core/message/DeleteByMessage.h"

namespace nolva::client::core::message
{

void DeleteByMessage::Describe(net::object::ClassDescription<DeleteByMessage>& description)
{
    description.DisplayName("DeleteByMessage")
        .Base<ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.core.message.DeleteByMessage")
        .Property("m_condition", &DeleteByMessage::m_condition);
}

} // namespace nolva::client::core::message
