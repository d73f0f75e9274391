/*
 * Describes the delete request under its wire name, adding the primary key of the record to the
 * generic request it extends.
 */
#include "client/core/message/DeleteMessage.h"

namespace nolva::client::core::message
{

void DeleteMessage::Describe(net::object::ClassDescription<DeleteMessage>& description)
{
    description.DisplayName("DeleteMessage")
        .Base<ParameterRequestMessage>()
        .WireName("kestrune.nolva.server.core.message.DeleteMessage")
        .Property("m_primaryKey", &DeleteMessage::m_primaryKey);
}

} // namespace nolva::client::core::message
