/*
 * Describes the delete-by answer under its wire name, adding the list of deleted primary keys to
 * the generic response it extends.
 */
#include "client/core/message/DeleteByResponse.h"

namespace nolva::client::core::message
{

void DeleteByResponse::Describe(net::object::ClassDescription<DeleteByResponse>& description)
{
    description.DisplayName("DeleteByResponse")
        .Base<ParameterResponseMessage>()
        .WireName("kestrune.nolva.server.core.message.DeleteByResponse")
        .Property("m_primaryKeys", &DeleteByResponse::m_primaryKeys);
}

} // namespace nolva::client::core::message
