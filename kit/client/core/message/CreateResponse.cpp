/*
 * Describes the create answer to the object system: its base, its wire name and m_model, the one
 * property added here.
 */
#include "client/core/message/CreateResponse.h"

namespace nolva::client::core::message
{

void CreateResponse::Describe(net::object::ClassDescription<CreateResponse>& description)
{
    description.DisplayName("CreateResponse")
        .Base<ParameterResponseMessage>()
        .WireName("kestrune.nolva.server.core.message.CreateResponse")
        .Property("m_model", &CreateResponse::m_model);
}

} // namespace nolva::client::core::message
