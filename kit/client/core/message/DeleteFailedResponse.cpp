/*
 * Describes the failed delete answer, adding the record's primary key to the request id and error
 * code that its base already describes.
 */
#include "client/core/message/DeleteFailedResponse.h"

namespace nolva::client::core::message
{

void DeleteFailedResponse::Describe(net::object::ClassDescription<DeleteFailedResponse>& description)
{
    description.DisplayName("DeleteFailedResponse")
        .Base<ParameterFailureMessage>()
        .WireName("kestrune.nolva.server.core.message.DeleteFailedResponse")
        .Property("m_primaryKey", &DeleteFailedResponse::m_primaryKey);
}

} // namespace nolva::client::core::message
