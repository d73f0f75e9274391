/*
 * Describes the delete answer under its wire name, adding the primary key of the deleted record to
 * the generic response it extends.
 */
#include "client/core/message/DeleteResponse.h"

namespace nolva::client::core::message
{

void DeleteResponse::Describe(net::object::ClassDescription<DeleteResponse>& description)
{
    description.DisplayName("DeleteResponse")
        .Base<ParameterResponseMessage>()
        .WireName("kestrune.nolva.server.core.message.DeleteResponse")
        .Property("m_primaryKey", &DeleteResponse::m_primaryKey);
}

} // namespace nolva::client::core::message
